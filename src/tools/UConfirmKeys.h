#pragma once
// The keys of a shape built over several gestures: Enter confirms it, Escape abandons it.

#include <cstdint>

#include "tools/UToolTypes.h"

namespace qm {

// Runs AConfirm for Enter and AAbandon for Escape; true exactly when the key was one of them.
template <typename TConfirm, typename TAbandon>
bool ConfirmOrAbandon(uint16_t AKey, TConfirm&& AConfirm, TAbandon&& AAbandon)
{
    if (AKey == ToolKeys::Enter) {
        AConfirm();
        return true;
    }
    if (AKey == ToolKeys::Escape) {
        AAbandon();
        return true;
    }
    return false;
}

} // namespace qm
