#include "scripting/ULuaRunLimits.h"

#include <algorithm>
#include <chrono>

#include "scripting/ULuaApi.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// Holds no C++ object: the Lua error it raises unwinds nothing of ours. Once a run is stopped
// the hook fires at every instruction of the threads that reach it, so a protected call that
// catches the stop is stopped again at its next instruction and the stop unwinds to the job.
void LuaCountHook(lua_State* AThread, lua_Debug*)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (!limits.CheckStop()) {
        limits.AdaptHook(AThread);
        return;
    }
    limits.TightenHook(AThread);
    const std::string& marker = TLuaRunLimits::StopMarker();
    L_.lua_pushlstring(AThread, marker.data(), marker.size());
    L_.lua_error(AThread);
}

} // namespace

uint64_t TickCountMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

const std::string& TLuaRunLimits::StopMarker()
{
    static const std::string marker = "\x01quillmere-stop";
    return marker;
}

TLuaRunLimits& TLuaRunLimits::Of(lua_State* AThread) { return **static_cast<TLuaRunLimits**>(lua_getextraspace(AThread)); }

void TLuaRunLimits::Attach(lua_State* AState)
{
    *static_cast<TLuaRunLimits**>(lua_getextraspace(AState)) = this;
    FState = AState;
}

void TLuaRunLimits::ArmHook() { L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, kHookCount); }

void TLuaRunLimits::BeginRun()
{
    FStopped = false;
    FHookCount = kHookCount;
    ArmHook();
    FStartTick = FLastProgress = FLastCheck = FPreviousCheck = TickCountMs();
    if (FInterrupt) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped = true;
    }
}

void TLuaRunLimits::BeginClose(uint32_t ATimeoutMs)
{
    FOnProgress = nullptr;
    FTimeoutMs = ATimeoutMs;
    FStopped = false;
    FStartTick = FLastProgress = TickCountMs();
    FEnforceCap = true;
    ArmHook();
}

void TLuaRunLimits::NoteAllocation(size_t ASize)
{
    if (FEnforceCap && ASize >= 65536 && FState && TickCountMs() - FLastCheck >= kSlowStretchMs)
        L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, 1);
}

void TLuaRunLimits::TightenHook(lua_State* AThread)
{
    L_.lua_sethook(AThread, LuaCountHook, LUA_MASKCOUNT, 1);
    if (AThread != FState) L_.lua_sethook(FState, LuaCountHook, LUA_MASKCOUNT, 1);
}

void TLuaRunLimits::AdaptHook(lua_State* AThread)
{
    // CheckStop has just set FLastCheck; FPreviousCheck is the check before it.
    const uint64_t stretch = FLastCheck - FPreviousCheck;
    int32_t count = FHookCount;
    if (stretch >= kSlowStretchMs) count = 1;
    else if (stretch == 0) count = std::min(kHookCount, count * 8);
    FHookCount = count;
    L_.lua_sethook(AThread, LuaCountHook, LUA_MASKCOUNT, count);
}

bool TLuaRunLimits::CheckStop()
{
    FPreviousCheck = FLastCheck;
    FLastCheck = TickCountMs();
    if (FStopped) return true;
    if (FInterrupt) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped = true;
        return true;
    }
    const uint64_t tick = FLastCheck;
    if (FTimeoutMs > 0 && tick - FStartTick > FTimeoutMs) {
        FStop = TLuaErrorKind::Timeout;
        FStopped = true;
        return true;
    }
    if (FOnProgress && tick - FLastProgress >= kProgressMs) {
        FLastProgress = tick;
        bool stop = false;
        try {
            FOnProgress(stop);
        } catch (...) {
            stop = true;
        }
        if (stop || FInterrupt) {
            FStop = TLuaErrorKind::Interrupted;
            FStopped = true;
            return true;
        }
    }
    return false;
}

} // namespace qm
