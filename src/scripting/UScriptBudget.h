#pragma once
// What one runtime's memory cap counts: the Lua heap and what the host holds on the script's
// behalf. Shared, so that a host object charged to a script may outlive its runtime.

#include <cstdint>

namespace qm {

struct TScriptBudget {
    uint64_t Lua = 0;
    uint64_t Host = 0;
    uint64_t Limit = 268435456;
    uint64_t Total() const { return Lua + Host; }
};

} // namespace qm
