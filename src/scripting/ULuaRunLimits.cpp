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
#include "scripting/URunBackstop.h"

namespace qm {

namespace {

const TLuaApi& L_ = LuaApi;

// Holds no C++ object: the Lua error it raises unwinds nothing of ours. Once a run is stopped
// the hook fires at every instruction and every call of the threads that reach it, so a
// protected call that catches the stop is stopped again at its next instruction or call and the
// stop unwinds to the job; a check that does not stop the run takes the hook off again. On a
// thread with a small C stack it also hears every call while it is not armed, for the stack left
// (see TLuaRunLimits::Attach).
void LuaHook(lua_State* AThread, lua_Debug* ADebug)
{
    TLuaRunLimits& limits = TLuaRunLimits::Of(AThread);
    if (ADebug->event != LUA_HOOKCOUNT) {
        if (limits.CStackNearlySpent()) {
            L_.luaL_where(AThread, 1);
            L_.lua_pushstring(AThread, "C stack overflow");
            L_.lua_concat(AThread, 2);
            L_.lua_error(AThread);
        }
        // Calls count for the stop only once the hook is armed at every instruction.
        if (L_.lua_gethookcount(AThread) != 1) return;
    }
    if (!limits.CheckStop()) {
        limits.Heard(AThread);
        return;
    }
    limits.TightenHook(AThread);
    const std::string& marker = TLuaRunLimits::StopMarker();
    L_.lua_pushlstring(AThread, marker.data(), marker.size());
    L_.lua_error(AThread);
}

// What the hook hears at ACount (0: off). Armed at every instruction, it also hears every call
// of a function, a C function's too: a loop inside the library's C code (a sort, a
// concatenation, a reader of load) that calls only C functions (a comparator, a metamethod, a
// host object's index handler) runs no instruction the count could see, but each of its calls is
// heard.
int HookMask(int ACount)
{
    if (ACount == 1) return LUA_MASKCOUNT | LUA_MASKCALL;
    return ACount > 0 ? LUA_MASKCOUNT : 0;
}

// Sets AThread's hook to run at ACount (0: off) unless it runs so already, and answers whether
// it did: setting a hook marks every Lua frame of the thread's call stack, so what it costs
// grows with the depth of the stack (hundreds of thousands of frames in a deep recursion);
// taking it off marks nothing. Reading the count and the mask only reads the thread, so a
// signal handler may call this too. Every thread's hook is this one while set, with the same
// events (a coroutine takes it from the thread that creates it), and a thread whose hook is off
// reads a count of 0.
bool SetHookCount(lua_State* AThread, int ACount)
{
    const int mask = HookMask(ACount) | (TLuaRunLimits::Of(AThread).HearsCalls() ? LUA_MASKCALL : 0);
    if (L_.lua_gethookcount(AThread) == ACount && L_.lua_gethookmask(AThread) == mask) return false;
    L_.lua_sethook(AThread, mask != 0 ? LuaHook : nullptr, mask, ACount);
    return true;
}

int WatchSignal() { return SIGRTMIN + 7; }

// The limits whose Lua code runs on this thread (the innermost, when runs nest).
thread_local TLuaRunLimits* GRunning = nullptr;

// A thread a user waits on, and what it is told as its outermost run begins and ends.
struct TInteractiveThread {
    bool Marked = false;
    std::function<void()> Enter, Leave;
};
thread_local TInteractiveThread GInteractive;

// Set while a backstop has claimed a run: no progress handler is called any more.
std::atomic<bool> GEnding{false};
std::mutex GEndingMutex;
std::condition_variable GEndingOver;

// Waits until no backstop holds a claim (for ever, when it ends the process).
void WaitWhileEnding()
{
    std::unique_lock<std::mutex> lock(GEndingMutex);
    GEndingOver.wait(lock, [] { return !GEnding.load(); });
}

void OnWatchSignal(int)
{
    if (TLuaRunLimits* limits = GRunning) limits->ArmHookFromSignal();
}

// Set by tests only (HoldRunWatchdogForTesting, SetBeforeRunListedForTesting).
std::atomic<bool> GWatchdogHeld{false};
thread_local std::function<void()> GBeforeRunListed;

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
        pthread_atfork(
            [] {
                Instance().FMutex.lock();
                Instance().FAskMutex.lock();
            },
            [] {
                Instance().FAskMutex.unlock();
                Instance().FMutex.unlock();
            },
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
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FRuns.push_back(ALimits);
            if (!FThread) FThread = std::make_unique<std::thread>([this] { Run(); });
            FWake.notify_all();
        }
        std::lock_guard<std::mutex> ask(FAskMutex);
        FWatched.push_back(ALimits);
    }
    void Remove(TLuaRunLimits* ALimits)
    {
        {
            std::lock_guard<std::mutex> ask(FAskMutex);
            std::erase(FWatched, ALimits);
        }
        std::lock_guard<std::mutex> lock(FMutex);
        std::erase(FRuns, ALimits);
    }

    // Signals, from the calling thread and at once, the thread of every run whose Lua code runs
    // now and that AMatches: its hook is armed there, as the watchdog's turn arms it. A lock of
    // its own, held only for this short loop and while a run is listed or unlisted: the
    // watchdog's is held through its turns and the backstop's work, which an asking window must
    // not wait for. A listed run's thread is alive and inside its watch scope.
    template <typename TMatches>
    void ArmWhere(TMatches AMatches)
    {
        std::lock_guard<std::mutex> ask(FAskMutex);
        for (TLuaRunLimits* limits : FWatched)
            if (AMatches(*limits)) pthread_kill(limits->WatchedThread(), WatchSignal());
    }
    void SetBackstop(std::function<void(TStuckRun&)> AHandler)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FBackstop = std::move(AHandler);
    }

private:
    // A child keeps only the forking thread: runs of other threads and the watchdog stay behind.
    // The condition still counts the parent's watchdog among its waiters, and waking it would
    // wait for that thread forever: the child starts from a fresh one.
    void AfterForkInChild()
    {
        const auto elsewhere = [](TLuaRunLimits* ALimits) { return !pthread_equal(ALimits->WatchedThread(), pthread_self()); };
        std::erase_if(FRuns, elsewhere);
        std::erase_if(FWatched, elsewhere);
        (void)FThread.release();
        new (&FWake) std::condition_variable();
        FAskMutex.unlock();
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
            if (GWatchdogHeld.load()) continue;
            const uint64_t now = TickCountMs();
            for (TLuaRunLimits* limits : FRuns)
                if (limits->WatchdogShouldKick(now)) pthread_kill(limits->WatchedThread(), WatchSignal());
            if (FBackstop) Backstop(now);
        }
    }

    // Hands every run whose backstop is due to the program's backstop, under the lock: the run
    // cannot end meanwhile. A backstop that returns is asked again a grace period later.
    void Backstop(uint64_t ANow)
    {
        for (size_t i = 0; i < FRuns.size(); ++i) {
            TLuaRunLimits* limits = FRuns[i];
            int32_t why = 0, seconds = 0;
            uint32_t calls = 0;
            if (!limits->BackstopTurn(ANow, why, seconds, calls)) continue;
            TStuckRun run(*limits, static_cast<TStuckRun::TWhy>(why), seconds, calls);
            try {
                FBackstop(run);
            } catch (...) {
                // A backstop that fails leaves the run as it is; it is asked again later.
            }
            if (run.Claimed()) {
                // A backstop that claimed the run and came back gives it up.
                GEnding.store(false);
                GEndingOver.notify_all();
            }
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::vector<TLuaRunLimits*> FRuns;
    // The same runs, for the threads that ask a stop (ArmWhere).
    std::mutex FAskMutex;
    std::vector<TLuaRunLimits*> FWatched;
    std::unique_ptr<std::thread> FThread;
    std::function<void(TStuckRun&)> FBackstop;
    bool FQuit = false;
};

} // namespace

void SetRunBackstop(std::function<void(TStuckRun&)> AHandler) { TRunWatchdog::Instance().SetBackstop(std::move(AHandler)); }

void HoldRunWatchdogForTesting(bool AHeld) { GWatchdogHeld.store(AHeld); }

void SetBeforeRunListedForTesting(std::function<void()> ACall) { GBeforeRunListed = std::move(ACall); }

// A stop asked from another thread is armed by the asking thread itself: it signals the run's
// thread, whose handler sets the hook there (ArmHookFromSignal), the case Lua documents as safe.
// The asking thread does not call lua_sethook itself: setting a hook marks the frames of the
// running thread's call stack, a list that thread changes at every call and return (and frees
// as it shrinks), which no lock of Lua's guards.
//
// Memory order: the flag (or the interrupt) is stored with release before pthread_kill; the
// hook that the handler arms reads it with acquire (CheckStop). The kernel queues the signal
// under the target's signal lock and the target takes that lock to deliver it, which orders
// the store before the handler in practice; the C++ model has no edge through a signal, so the
// watchdog stays the backstop: should a check ever miss the store, its next turn sees the
// flag (HasNews) and arms the hook again.
void TLuaRunLimits::SetInterrupt(bool AValue)
{
    FInterrupt.store(AValue, std::memory_order_release);
    if (AValue) ArmNow();
}

void TLuaRunLimits::ArmNow()
{
    TRunWatchdog::Instance().ArmWhere([this](const TLuaRunLimits& ALimits) { return &ALimits == this; });
}

void TLuaRunLimits::RaiseStopFlag(std::atomic<bool>& AFlag)
{
    AFlag.store(true, std::memory_order_release);
    TRunWatchdog::Instance().ArmWhere(
        [&AFlag](const TLuaRunLimits& ALimits) { return ALimits.FStopFlag.load(std::memory_order_relaxed) == &AFlag; });
}

void WatchInteractiveThread(std::function<void()> AEnter, std::function<void()> ALeave)
{
    GInteractive.Marked = AEnter || ALeave;
    GInteractive.Enter = std::move(AEnter);
    GInteractive.Leave = std::move(ALeave);
}

const std::string& TStuckRun::Script() const { return FLimits.RunName(); }

pthread_t TStuckRun::Thread() const { return FLimits.WatchedThread(); }

bool TStuckRun::Claim()
{
    if (FClaimed) return true;
    // Either the run's thread sees the claim before it calls its progress handler, or the claim
    // sees the thread in it (both sides store, then load, in one total order).
    GEnding.store(true);
    if (FLimits.FInProgress.load()) {
        std::lock_guard<std::mutex> lock(GEndingMutex);
        GEnding.store(false);
        GEndingOver.notify_all();
        return false;
    }
    FClaimed = true;
    return true;
}

TLuaRunLimits::TWatchScope::TWatchScope(TLuaRunLimits& ALimits)
    : FLimits(ALimits), FPrevious(GRunning), FHost(ALimits.FInHost.exchange(0))
{
    // Lua code runs from here, also inside a native function of the host.
    ALimits.FLastHeard.store(TickCountMs());
    if (!FPrevious && GInteractive.Enter) {
        try {
            GInteractive.Enter();
        } catch (...) {
        }
    }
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
    ALimits.FInteractive = GInteractive.Marked;
    ALimits.FStopSeen = ALimits.FBackstopNext = 0;
    ALimits.FBackstopCalls = 0;
    if (GBeforeRunListed) GBeforeRunListed();
    TRunWatchdog::Instance().Add(&ALimits);
    // A stop asked since the run began found it unlisted, and no thread armed it. Add takes the
    // lock an asking thread takes to look for runs: either that thread finds the run listed and
    // signals it, or its request is seen here and armed on this thread, as the signal would.
    // A run that began stopped goes on hearing that stop at the hook's count.
    if (!ALimits.Stopped() && ALimits.StopAsked()) ALimits.ArmHookFromSignal();
}

TLuaRunLimits::TWatchScope::~TWatchScope()
{
    if (--FLimits.FWatchDepth == 0) {
        TRunWatchdog::Instance().Remove(&FLimits);
        FLimits.FThreads.clear();
        FLimits.FRunningThread.store(nullptr, std::memory_order_relaxed);
    }
    FLimits.FInHost.store(FHost);
    FLimits.FLastHeard.store(TickCountMs());
    GRunning = FPrevious;
    if (!FPrevious && GInteractive.Leave) {
        try {
            GInteractive.Leave();
        } catch (...) {
        }
    }
}

void TLuaRunLimits::EnterHost() { FInHost.fetch_add(1); }

void TLuaRunLimits::LeaveHost()
{
    FInHost.fetch_sub(1);
    FLastHeard.store(TickCountMs());
}

bool TLuaRunLimits::BackstopTurn(uint64_t ANow, int32_t& AWhy, int32_t& ASeconds, uint32_t& ACalls)
{
    // The progress handler is the host's code, and the run answers in it.
    if (FInProgress.load()) {
        FStopSeen = 0;
        return false;
    }
    uint64_t due = 0, since = 0;
    const auto consider = [&](uint64_t ADue, TStuckRun::TWhy AReason, uint64_t ASince) {
        if (due == 0 || ADue < due) {
            due = ADue;
            AWhy = static_cast<int32_t>(AReason);
            since = ASince;
        }
    };
    const std::atomic<bool>* flag = FStopFlag.load(std::memory_order_relaxed);
    if (FStopped.load(std::memory_order_relaxed) || FInterrupt.load(std::memory_order_relaxed) || (flag && flag->load())) {
        if (FStopSeen == 0) FStopSeen = ANow;
        consider(FStopSeen + TStuckRun::kGraceMs, TStuckRun::TWhy::Stopped, FStopSeen);
    } else {
        FStopSeen = 0;
    }
    if (const uint32_t timeout = FTimeoutMs.load(std::memory_order_relaxed); timeout > 0) {
        const uint64_t limit = FStartTick.load(std::memory_order_relaxed) + timeout;
        consider(limit + TStuckRun::kGraceMs, TStuckRun::TWhy::Limit, limit);
    }
    if (FInteractive && FInHost.load() == 0) {
        const uint64_t heard = std::max(FLastCheck.load(std::memory_order_relaxed), FLastHeard.load());
        consider(heard + TStuckRun::kUnheardMs, TStuckRun::TWhy::Unheard, heard);
    }
    if (due == 0 || ANow < due || ANow < FBackstopNext) return false;
    FBackstopNext = ANow + TStuckRun::kGraceMs;
    ASeconds = static_cast<int32_t>((ANow - since) / 1000);
    ACalls = ++FBackstopCalls;
    return true;
}

bool TLuaRunLimits::StopAsked() const
{
    if (FInterrupt.load(std::memory_order_acquire)) return true;
    const std::atomic<bool>* flag = FStopFlag.load(std::memory_order_relaxed);
    return flag && flag->load(std::memory_order_acquire);
}

bool TLuaRunLimits::HasNews(uint64_t ANow) const
{
    if (StopAsked()) return true;
    // The run's thread may have read the clock after ANow.
    const uint32_t timeout = FTimeoutMs.load(std::memory_order_relaxed);
    if (timeout > 0 && ANow > FStartTick.load(std::memory_order_relaxed) + timeout) return true;
    if (FHasProgress.load(std::memory_order_relaxed) && ANow >= FLastProgress.load(std::memory_order_relaxed) + kProgressMs)
        return true;
    return FInteractive && ANow >= FLastCheck.load(std::memory_order_relaxed) + kHeartbeatMs;
}

bool TLuaRunLimits::WatchdogShouldKick(uint64_t ANow)
{
    if (FInProgress.load(std::memory_order_relaxed)) return false;
    if (ANow < FLastKick + kWatchMs) return false;
    // A stopped run keeps its hook armed: it is armed again only on a thread that has not heard
    // it for a while (a coroutine entered since, a loop of the library).
    if (FStopped.load(std::memory_order_relaxed) ? ANow < FLastCheck.load(std::memory_order_relaxed) + kWatchMs
                                                 : !HasNews(ANow))
        return false;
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
    if (Stopped()) return true;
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
    // Lua lets 200 C calls nest (a chain of pcalls, metamethods, sorts, loaders) and takes the C
    // stack they need for granted: joining texts through __index, or formatting through
    // __tostring, takes some 250 KiB at 200 levels. A thread whose stack is smaller than
    // kSmallStack hears every call and fails one that would leave less than kCallReserve
    // with Lua's own "C stack overflow".
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &address, &size) == 0 && size < kSmallStack)
        FCallsFloor = reinterpret_cast<uintptr_t>(address) + kCallReserve;
    pthread_attr_destroy(&attributes);
}

bool TLuaRunLimits::CStackNearlySpent() const
{
    return FCallsFloor != 0 && reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < FCallsFloor;
}

void TLuaRunLimits::DisarmHook() { SetHookCount(FState, 0); }

void TLuaRunLimits::BeginRun()
{
    FStopped.store(false, std::memory_order_relaxed);
    FThreads.clear();
    FRunningThread.store(nullptr, std::memory_order_relaxed);
    const uint64_t now = TickCountMs();
    FPreviousCheck = now;
    FLastProgress.store(now, std::memory_order_relaxed);
    FStartTick.store(now, std::memory_order_relaxed);
    FLastCheck.store(now, std::memory_order_relaxed);
    // Stopped before it began: heard at the hook's count, so a run too short to reach it
    // still ends as it would have without the stop.
    if (StopAsked()) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped.store(true, std::memory_order_relaxed);
        SetHookCount(FState, kHookCount);
    } else {
        DisarmHook();
    }
}

void TLuaRunLimits::BeginClose(uint32_t ATimeoutMs)
{
    SetOnProgress(nullptr);
    SetTimeoutMs(ATimeoutMs);
    FStopped.store(false, std::memory_order_relaxed);
    const uint64_t now = TickCountMs();
    FLastProgress.store(now, std::memory_order_relaxed);
    FStartTick.store(now, std::memory_order_relaxed);
    FLastCheck.store(now, std::memory_order_relaxed);
    FEnforceCap = true;
    FResident = true;
    SetHookCount(FState, kHookCount);
}

void TLuaRunLimits::NoteLargeAllocation()
{
    if (!FEnforceCap || !FState) return;
    const uint64_t now = TickCountMs();
    if (FResident ? now - FLastCheck.load(std::memory_order_relaxed) >= kSlowStretchMs
                  : FWatchDepth > 0 && !Stopped() && HasNews(now))
        ArmHookFromSignal();
}

void TLuaRunLimits::Heard(lua_State* AThread)
{
    if (FResident) {
        AdaptHook(AThread);
        return;
    }
    // Off on every thread the watchdog arms; another coroutine that the hook reached (one made
    // while it was armed) takes it off when it fires there.
    SetHookCount(AThread, 0);
    if (AThread != FState) SetHookCount(FState, 0);
    if (lua_State* running = FRunningThread.load(std::memory_order_relaxed); running && running != AThread)
        SetHookCount(running, 0);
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
    if (Stopped()) return true;
    if (Interrupt()) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped.store(true, std::memory_order_relaxed);
        return true;
    }
    const uint64_t tick = FLastCheck.load(std::memory_order_relaxed);
    const uint32_t timeout = TimeoutMs();
    if (timeout > 0 && tick - FStartTick.load(std::memory_order_relaxed) > timeout) {
        FStop = TLuaErrorKind::Timeout;
        FStopped.store(true, std::memory_order_relaxed);
        return true;
    }
    // The caller's own Stop, which its progress handler would read at its next report.
    if (const std::atomic<bool>* flag = FStopFlag.load(std::memory_order_relaxed); flag && flag->load(std::memory_order_acquire)) {
        FStop = TLuaErrorKind::Interrupted;
        FStopped.store(true, std::memory_order_relaxed);
        return true;
    }
    if (FOnProgress && tick - FLastProgress.load(std::memory_order_relaxed) >= kProgressMs) {
        FLastProgress.store(tick, std::memory_order_relaxed);
        bool stop = false;
        // The handler is the host's code (the window's events): never once a backstop has
        // claimed a run, for the program is ending and its state is the backstop's.
        for (;;) {
            FInProgress.store(true);
            if (!GEnding.load()) break;
            FInProgress.store(false);
            WaitWhileEnding();
        }
        try {
            FOnProgress(stop);
        } catch (...) {
            stop = true;
        }
        FInProgress.store(false);
        // The handler's own time is not the script's: the stretch the hook adapts to leaves
        // it out, and the watchdog counts from its end.
        const uint64_t end = TickCountMs();
        FPreviousCheck += end - tick;
        FLastCheck.store(end, std::memory_order_relaxed);
        if (stop || Interrupt()) {
            FStop = TLuaErrorKind::Interrupted;
            FStopped.store(true, std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

} // namespace qm
