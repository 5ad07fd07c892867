// The source folder, the test data, the build folder and the programs the tests run, as string
// literals (QM_SOURCE_DIR, QM_BINARY_DIR, QM_CLI_PROGRAM, ...). Include this only where a path is
// used: the values come from a header in the build folder, so a source that leaves it out
// compiles the same in every clone.
#pragma once

#include "TestPathsValues.h"
