#pragma once
// The console program's entry and command dispatch: language choice, the two line lists, the
// five commands, the error lines of the dispatch and the exit code (0 success, 1 a job failed
// or an unexpected error, 2 wrong arguments or a file or folder that cannot be used).

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "export/UExportFolderLock.h"

namespace qm {

class TConsoleLines;

// Errors other than usage errors and the per-file errors pass out of it. AFolderLockLimit is how
// long the command waits in all for destination folders that other runs hold.
int RunCli(const std::vector<std::string>& AArguments, TConsoleLines& AOutput, TConsoleLines& AErrors,
           std::chrono::milliseconds AFolderLockLimit = kFolderLockWaitLimit);

// The whole program after main(): returns the exit code. AOutput and AErrors replace the
// standard streams when given.
int CliMain(const std::vector<std::string>& AArguments, std::ostream* AOutput = nullptr,
            std::ostream* AErrors = nullptr, std::chrono::milliseconds AFolderLockLimit = kFolderLockWaitLimit);

// True when the program was started in a terminal of its own (it leads the terminal's session,
// as when a desktop launcher opens a terminal for it), not from a shell or a script.
bool IsOwnConsole();

// The first two characters of the user's locale name (LC_ALL, LC_MESSAGES, LANG); "en" when
// none is set.
std::string UserLanguage();

} // namespace qm
