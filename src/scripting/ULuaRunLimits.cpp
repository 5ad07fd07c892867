#include "scripting/ULuaRunLimits.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "scripting/ULuaApi.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// Holds no C++ object: the Lua error it raises unwinds nothing of ours. Once a run is stopped
// the hook fires at every instruction and every call of the threads that reach it, so a
// protected call that catches the stop is stopped again at its next instruction or call and the
// stop unwinds to the job.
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

// What the hook hears at ACount. Armed at every instruction, it also hears every call of a
// function, a C function's too: a loop inside the library's C code (a sort, a concatenation, a
// reader of load) that calls only C functions (a comparator, a metamethod, a host object's
// index handler) runs no instruction the count could see, but each of its calls is heard.
int HookMask(int ACount) { return ACount == 1 ? (LUA_MASKCOUNT | LUA_MASKCALL) : LUA_MASKCOUNT; }

// Arms AThread's hook at ACount unless it runs at that count already, and answers whether it
// did: setting a hook marks every Lua frame of the thread's call stack, so what it costs grows
// with the depth of the stack (hundreds of thousands of frames in a deep recursion). Reading the
// count and the mask only reads the thread, so a signal handler may call this too. Every
// thread's hook is this one once armed (a coroutine takes it from the thread that creates it),
// and a thread whose hook is off reads a count of 0.
bool SetHookCount(lua_State* AThread, int ACount)
{
    const int mask = HookMask(ACount);
    if (L_.lua_gethookcount(AThread) == ACount && L_.lua_gethookmask(AThread) == mask) return false;
    L_.lua_sethook(AThread, LuaCountHook, mask, ACount);
    return true;
}

int WatchSignal() { return SIGRTMIN + 7; }

// The limits whose Lua code runs on this thread (the innermost, when runs nest).
thread_local TLuaRunLimits* GRunning = nullptr;

void OnWatchSignal(int)
{
    if (TLuaRunLimits* limits = GRunning) limits->ArmHookFromSignal();
}

// The thread that looks at the runs in progress; it sleeps while none runs.
class TRunWatchdog {
public:
    TRunWatchdog()
    {
        struct sigaction action {};
        action.sa_handler = OnWatchSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(WatchSignal(), &action, nullptr);
        pthread_atfork([] { Instance().FMutex.lock(); }, [] { Instance().FMutex.unlock(); },
                       [] { Instance().AfterForkInChild(); });
    }
    ~TRunWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        if (FThread && FThread->joinable()) FThread->join();
    }

    static TRunWatchdog& Instance()
    {
        static TRunWatchdog watchdog;
        return watchdog;
    }

    void Add(TLuaRunLimits* ALimits)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRuns.push_back(ALimits);
        if (!FThread) FThread = std::make_unique<std::thread>([this] { Run(); });
        FWake.notify_all();
    }
    void Remove(TLuaRunLimits* ALimits)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        std::erase(FRuns, ALimits);
    }

private:
    // A child keeps only the forking thread: runs of other threads and the watchdog stay behind.
    // The condition still counts the parent's watchdog among its waiters, and waking it would
    // wait for that thread forever: the child starts from a fresh one.
    void AfterForkInChild()
    {
        std::erase_if(FRuns, [](TLuaRunLimits* ALimits) { return !pthread_equal(ALimits->WatchedThread(), pthread_self()); });
        (void)FThread.release();
        new (&FWake) std::condition_variable();
        FMutex.unlock();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        while (!FQuit) {
            if (FRuns.empty()) {
                FWake.wait(lock);
                continue;
            }
            FWake.wait_for(lock, std::chrono::milliseconds(TLuaRunLimits::kWatchMs / 2));
            const uint64_t now = TickCountMs();
            for (TLuaRunLimits* limits : FRuns)
                if (limits->WatchdogShouldKick(now)) pthread_kill(limits->WatchedThread(), WatchSignal());
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::vector<TLuaRunLimits*> FRuns;
    std::unique_ptr<std::thread> FThread;
    bool FQuit = false;
};

} // namespace

TLuaRunLimits::TWatchScope::TWatchScope(TLuaRunLimits& ALimits) : FLimits(ALimits), FPrevious(GRunning)
{
    GRunning = &ALimits;
    if (ALimits.FWatchDepth++ > 0) return;
    // A thread started with the signal blocked would never be woken.
    static thread_local bool unblocked = false;
    if (!unblocked) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, WatchSignal());
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        unblocked = true;
    }
    ALimits.FWatchedThread = pthread_self();
    TRunWatchdog::Instance().Add(&ALimits);
}

TLuaRunLimits::TWatchScope::~TWatchScope()
{
    if (--FLimits.FWatchDepth == 0) {
        TRunWatchdog::Instance().Remove(&FLimits);
        FLimits.FThreads.clear();
        FLimits.FRunningThread.store(nullptr, std::memory_order_relaxed);
    }
    GRunning = FPrevious;
}

bool TLuaRunLimits::WatchdogShouldKick(uint64_t ANow)
{
    if (FInProgress.load(std::memory_order_relaxed)) return false;
    const uint64_t last = FLastCheck.load(std::memory_order_relaxed);
    if (ANow < last + kWatchMs || ANow < FLastKick + kWatchMs) return false;
    FLastKick = ANow;
    return true;
}

void TLuaRunLimits::ArmHookFromSignal()
{
    if (FState) SetHookCount(FState, 1);
    if (lua_State* thread = FRunningThread.load(std::memory_order_relaxed)) SetHookCount(thread, 1);
}

void TLuaRunLimits::EnterThread(lua_State* AThread)
{
    // Closing handlers that close other coroutines nest as deep as the C stack allows, so the
    // list grows at any depth; no exception may leave through Lua's frames, and a list that
    // cannot grow leaves the watchdog arming the main thread and the outer coroutines only.
    try {
        FThreads.push_back(AThread);
    } catch (const std::bad_alloc&) {
        return;
    }
    FRunningThread.store(AThread, std::memory_order_relaxed);
}

void TLuaRunLimits::LeaveThread(lua_State* AThread)
{
    if (FThreads.empty() || FThreads.back() != AThread) return;
    FThreads.pop_back();
    FRunningThread.store(FThreads.empty() ? nullptr : FThreads.back(), std::memory_order_relaxed);
}

bool TLuaRunLimits::PollFromNative()
{
    if (FStopped) return true;
    if (TickCountMs() - FLastCheck.load(std::memory_order_relaxed) < kSlowStretchMs) return false;
    return CheckStop();
}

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
    FThreads.reserve(256);
}

void TLuaRunLimits::ArmHook() { SetHookCount(FState, kHookCount); }

void TLuaRunLimits::BeginRun()
{
    FStopped = false;
    FThreads.clear();
    FRunningThread.store(nullptr, std::memory_order_relaxed);
    ArmHook();
    FStartTick = FLastProgress = FPreviousCheck = TickCountMs();
    FLastCheck.store(FStartTick, std::memory_order_relaxed);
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
    if (FEnforceCap && ASize >= 65536 && FState &&
        TickCountMs() - FLastCheck.load(std::memory_order_relaxed) >= kSlowStretchMs)
        ArmHookFromSignal();
}

void TLuaRunLimits::TightenHook(lua_State* AThread)
{
    SetHookCount(AThread, 1);
    if (AThread != FState) SetHookCount(FState, 1);
}

void TLuaRunLimits::AdaptHook(lua_State* AThread)
{
    // CheckStop has just set FLastCheck; FPreviousCheck is the check before it. The count is
    // the thread's own: the watchdog may have armed this one and not the others.
    // A quick stretch goes back to the full count at once, in one change: the watchdog and the
    // allocator arm the hook again when slow instructions follow.
    const uint64_t stretch = FLastCheck.load(std::memory_order_relaxed) - FPreviousCheck;
    const int32_t current = L_.lua_gethookcount(AThread);
    int32_t count = current;
    if (stretch >= kSlowStretchMs) count = 1;
    else if (stretch == 0) count = kHookCount;
    // Most firings leave the count as it is and touch nothing. A change marks the thread's
    // frames, whose time is not the script's: the next stretch counts from its end.
    if (count != current && SetHookCount(AThread, count))
        FLastCheck.store(TickCountMs(), std::memory_order_relaxed);
}

bool TLuaRunLimits::CheckStop()
{
    FPreviousCheck = FLastCheck.load(std::memory_order_relaxed);
    FLastCheck.store(TickCountMs(), std::memory_order_relaxed);
    if (FStopped) return true;
    if (FInterrupt) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped = true;
        return true;
    }
    const uint64_t tick = FLastCheck.load(std::memory_order_relaxed);
    if (FTimeoutMs > 0 && tick - FStartTick > FTimeoutMs) {
        FStop = TLuaErrorKind::Timeout;
        FStopped = true;
        return true;
    }
    if (FOnProgress && tick - FLastProgress >= kProgressMs) {
        FLastProgress = tick;
        bool stop = false;
        FInProgress.store(true, std::memory_order_relaxed);
        try {
            FOnProgress(stop);
        } catch (...) {
            stop = true;
        }
        FInProgress.store(false, std::memory_order_relaxed);
        // The handler's own time is not the script's: the stretch the hook adapts to leaves
        // it out, and the watchdog counts from its end.
        const uint64_t end = TickCountMs();
        FPreviousCheck += end - tick;
        FLastCheck.store(end, std::memory_order_relaxed);
        if (stop || FInterrupt) {
            FStop = TLuaErrorKind::Interrupted;
            FStopped = true;
            return true;
        }
    }
    return false;
}

} // namespace qm
