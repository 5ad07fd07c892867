#pragma once
// How many steps a history can undo, for every test program.

#include <cstdint>

#include "model/UHistory.h"

namespace qm::test {

// Undoes them all and redoes them again to count them.
inline int32_t UndoSteps(THistory& AHistory)
{
    int32_t steps = 0;
    while (AHistory.CanUndo()) {
        AHistory.Undo();
        ++steps;
    }
    for (int32_t i = 0; i < steps; ++i) AHistory.Redo();
    return steps;
}

} // namespace qm::test
