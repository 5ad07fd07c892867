#pragma once
// For the tests of the backstop: every script of the process gets a global function stuck()
// that loops in native code for ever and hears neither the stop nor the limit, as a library
// loop that no checkpoint reaches would. Only the test programs call it.

#include <chrono>
#include <thread>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"

namespace qm::test {

[[noreturn]] inline int StuckForEver(lua_State*)
{
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

inline void GiveScriptsAStuckFunction()
{
    SetRuntimeSetupForTesting([](TLuaRuntime& ARuntime) {
        LuaApi.lua_pushcclosure(ARuntime.State(), StuckForEver, 0);
        LuaApi.lua_setglobal(ARuntime.State(), "stuck");
    });
}

} // namespace qm::test
