#pragma once
// For the tests of the backstop: every script of the process gets a global function stuck()
// that loops in native code for ever and hears neither the stop nor the limit, as a library
// loop that no checkpoint reaches would, and stuckPastLimit(), which first makes its run's limit
// pass (the run's limit becomes 1 ms), then does the same: the run is past its limit only once
// it cannot hear it, however long a loaded machine takes to get there, so a test of the limit's
// road never sees the limit heard instead. Only the test programs call them.

#include <atomic>
#include <chrono>
#include <thread>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"

namespace qm::test {

[[noreturn]] inline int StuckForEver(lua_State*)
{
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// When a run last made its limit pass in stuckPastLimit(); the clock's epoch before any did.
inline std::atomic<std::chrono::steady_clock::time_point> GLimitPassedAt{};

// Upvalue 1: the runtime, as a light userdata.
[[noreturn]] inline int StuckPastLimit(lua_State* AThread)
{
    static_cast<TLuaRuntime*>(LuaApi.lua_touserdata(AThread, lua_upvalueindex(1)))->SetTimeoutMs(1);
    GLimitPassedAt.store(std::chrono::steady_clock::now());
    StuckForEver(AThread);
}

inline void GiveScriptsAStuckFunction()
{
    SetRuntimeSetupForTesting([](TLuaRuntime& ARuntime) {
        LuaApi.lua_pushcclosure(ARuntime.State(), StuckForEver, 0);
        LuaApi.lua_setglobal(ARuntime.State(), "stuck");
        LuaApi.lua_pushlightuserdata(ARuntime.State(), &ARuntime);
        LuaApi.lua_pushcclosure(ARuntime.State(), StuckPastLimit, 1);
        LuaApi.lua_setglobal(ARuntime.State(), "stuckPastLimit");
    });
}

} // namespace qm::test
