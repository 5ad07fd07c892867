#pragma once
// The limits one Lua state runs under and the checks that hold a run to them: the memory
// budget and whether its cap is enforced, the stop request, the time limit and progress
// reports, and the hook that checks them. The state's extra space points here, so that every
// C callback of the state (the runtime's, and the guarded pattern functions of ULuaPatterns.h)
// finds the limits of the state it runs in.
//
// While a run goes well no hook is set: Lua traces every instruction for as long as a count
// hook is set, whatever its count. The watchdog thread arms the hook from outside when the run
// has something to hear (a stop asked, the time limit passed, a progress report due), the hook
// fires at the next instruction or call, checks the limits and is taken off again unless the
// run is stopped. A stopped run keeps it armed at every instruction and call. A stop asked from
// another thread (SetInterrupt, RaiseStopFlag) is armed at once by the asking thread; the
// watchdog stays the backstop for it.
//
// Only the scripting sources include this header.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>

#include "scripting/ULuaScriptError.h"
#include "scripting/UScriptBudget.h"

struct lua_State;

namespace qm {

class TPatternSandbox;
class TStuckRun;

// For tests only: while held, the watchdog thread arms no run and calls no backstop, so that a
// test can show what is heard without it. Never held in the programs.
void HoldRunWatchdogForTesting(bool AHeld);
// For tests only: called on the calling thread each time one of its runs is about to be listed
// for the watchdog and for the threads that ask a stop, so that a test can ask one there. Empty
// unless set here; never set in the programs.
void SetBeforeRunListedForTesting(std::function<void()> ACall);

// The millisecond tick count of the steady clock.
uint64_t TickCountMs();

class TLuaRunLimits {
public:
    // The count of the hook that stays set while the state closes (its finalisers and closing
    // handlers run outside any run the watchdog looks at), and of a run that begins already
    // stopped: the hook fires only at this count, and each firing reads the clock once. While
    // the state closes, after a slow stretch (joining long texts, comparing them) it fires at
    // every instruction, after a quick one at this count again.
    // A hook is set again only when it changes: setting one walks the thread's whole call stack.
    static constexpr int32_t kHookCount = 10000;
    // A stretch of this many milliseconds without a check makes the resident hook fire at every
    // instruction until the script is quick again; native loops check at most this often.
    static constexpr uint64_t kSlowStretchMs = 10;
    static constexpr uint64_t kProgressMs = 50;
    // While Lua code runs, a watchdog thread looks at the run every kWatchMs / 2 and arms the
    // hook at the next instruction and the next call of any function when the run has
    // something to hear; it arms it again every kWatchMs for as long as that stays unheard: a
    // loop over library calls that run few instructions (a sort, a long text's comparison), and
    // a loop inside one library call that calls only C functions (a comparator, a metamethod),
    // still hear the stop and the limit.
    static constexpr uint64_t kWatchMs = 20;
    // On a thread a user waits on, the hook is armed at least this often, so that the backstop
    // (TStuckRun::kUnheardMs) does not take a quiet run for one that cannot hear.
    static constexpr uint64_t kHeartbeatMs = 1000;
    // The error value of a stop: the byte 1 and "quillmere-stop".
    static const std::string& StopMarker();
    // A thread whose C stack is smaller than this hears every call of its scripts, and a call
    // that would leave less than kCallReserve of it fails (the host's native functions, the
    // error's message handler and the watchdog's signal use that much at most).
    static constexpr size_t kSmallStack = size_t{1} << 20;
    static constexpr size_t kCallReserve = size_t{96} << 10;

    TLuaRunLimits() = default;
    TLuaRunLimits(const TLuaRunLimits&) = delete;
    TLuaRunLimits& operator=(const TLuaRunLimits&) = delete;

    // The limits of the state AThread belongs to.
    static TLuaRunLimits& Of(lua_State* AThread);
    // Makes AState's extra space point here; AState is the main thread whose hook the checks
    // arm. Call on the thread that runs the state.
    void Attach(lua_State* AState);
    // The hook hears every call (a small C stack), and the C stack left is below the reserve.
    bool HearsCalls() const { return FCallsFloor != 0; }
    bool CStackNearlySpent() const;
    // Where the string library's pattern functions of this state run; set by the runtime
    // that owns both before any script runs.
    TPatternSandbox& Patterns() const { return *FPatterns; }
    void SetPatterns(TPatternSandbox* AValue) { FPatterns = AValue; }

    const std::shared_ptr<TScriptBudget>& Budget() const { return FBudget; }
    // The cap is enforced while Lua code runs. Inside native code an allocation is never
    // refused (a refusal would unwind the native frames without their destructors): native
    // code charges what it holds and polls the cap, and the boundary checks the cap when the
    // native function returns.
    bool EnforceCap() const { return FEnforceCap; }
    void SetEnforceCap(bool AValue) { FEnforceCap = AValue; }
    bool Interrupt() const { return FInterrupt.load(std::memory_order_acquire); }
    // Any thread may ask: a stop asked while the run's Lua code runs arms its hook at once from
    // the asking thread (ArmNow), without waiting for the watchdog's turn.
    void SetInterrupt(bool AValue);
    uint32_t TimeoutMs() const { return FTimeoutMs.load(std::memory_order_relaxed); }
    void SetTimeoutMs(uint32_t AValue) { FTimeoutMs.store(AValue, std::memory_order_relaxed); }
    // Called from CheckStop at most every kProgressMs; setting AStop stops the run.
    void SetOnProgress(std::function<void(bool& AStop)> AValue)
    {
        FOnProgress = std::move(AValue);
        FHasProgress.store(static_cast<bool>(FOnProgress), std::memory_order_relaxed);
    }
    // The Stop of whoever started the run, when it keeps one of its own (the progress handler
    // reads it too): the watchdog reads it to know that the run was asked to stop, and a check
    // of the limits takes it for an interrupt. Set before the run; the flag outlives it.
    void SetStopFlag(const std::atomic<bool>* AFlag) { FStopFlag.store(AFlag, std::memory_order_relaxed); }
    // Sets AFlag and arms at once, from the calling thread, every run whose Lua code runs now and
    // reads that flag (SetStopFlag): what the caller's Stop does. Any thread may call it.
    static void RaiseStopFlag(std::atomic<bool>& AFlag);
    // The script the run loaded (its file name), for the backstop's message. Set outside runs.
    void SetRunName(std::string AName) { FRunName = std::move(AName); }
    const std::string& RunName() const { return FRunName; }
    bool Stopped() const { return FStopped.load(std::memory_order_relaxed); }
    // Interrupted or Timeout, once Stopped.
    TLuaErrorKind StopKind() const { return FStop; }

    // A run starts: the stop is cleared (a stop asked before, the interrupt or the caller's
    // flag, still holds: the hook is then set at its count), the clocks start, and otherwise no
    // hook is set. A stop asked from here on is heard at once (see TWatchScope).
    void BeginRun();
    // The state closes: finalisers are script code and run with the hook set at its count,
    // under the cap and a short limit of their own, without progress reports.
    void BeginClose(uint32_t ATimeoutMs);
    // Takes the hook off the main thread (on a small C stack it goes on hearing every call).
    void DisarmHook();
    // True when the run is stopped (asked, timed out, or stopped by the progress handler);
    // may call the progress handler.
    bool CheckStop();
    // After a check of the hook on AThread that did not stop the run: the hook is taken off
    // the threads the watchdog arms, or, while the state closes, runs at its next count.
    void Heard(lua_State* AThread);
    // Arms the hook of AThread (and of the main thread) to fire at every instruction and every
    // call, so a stopped run cannot go on inside a protected call or a library loop.
    void TightenHook(lua_State* AThread);
    // After the allocator handed out ASize bytes: large blocks mean slow instructions (long
    // texts joined or repeated), so when the run has something to hear (or, while the state
    // closes, when the limits have not been checked for a while) the hook fires at the next
    // instruction (as ArmHookFromSignal arms it), before the watchdog's next look. Setting a
    // hook is all Lua allows inside the allocator; it is what a signal handler does too.
    // Most blocks are small: they cost one comparison here.
    void NoteAllocation(size_t ASize)
    {
        if (ASize >= kLargeAllocation) NoteLargeAllocation();
    }
    static constexpr size_t kLargeAllocation = 65536;
    // A long loop of native code (a library function of Lua's or the host's) calls this as it
    // goes: when the limits have gone kSlowStretchMs unchecked they are checked now (the
    // progress handler may run). True when the run is stopped; the caller then leaves and
    // raises the stop (TightenHook first).
    bool PollFromNative();
    // A native function of the host runs (nested calls count): its own loops check the limits
    // where they can (ScriptCheckpoint), so the watchdog does not take its silence for a run
    // that cannot hear.
    void EnterHost();
    void LeaveHost();

    // Lua code of this state runs on the calling thread while it lives: the watchdog looks at
    // the run, and a stop asked from another thread arms it. A stop asked before the run is
    // listed here (after it began, or between two of its calls) found no run to arm: the
    // outermost scope arms it as it lists the run. Scopes nest.
    class TWatchScope {
    public:
        explicit TWatchScope(TLuaRunLimits& ALimits);
        ~TWatchScope();
        TWatchScope(const TWatchScope&) = delete;
        TWatchScope& operator=(const TWatchScope&) = delete;

    private:
        TLuaRunLimits& FLimits;
        TLuaRunLimits* FPrevious;
        int32_t FHost;  // the host native functions the scope runs inside
    };

    // The watchdog's side (its own thread): true when the thread running this state should be
    // signalled now, for its hook to be armed.
    bool WatchdogShouldKick(uint64_t ANow);
    // The watchdog's side: true when the backstop is to be called for this run now (see
    // TStuckRun), with the reason (a TStuckRun::TWhy), the seconds since the stop, the limit or
    // the last thing heard, and the how-manieth call it is.
    bool BackstopTurn(uint64_t ANow, int32_t& AWhy, int32_t& ASeconds, uint32_t& ACalls);
    pthread_t WatchedThread() const { return FWatchedThread; }
    // Called by the signal handler on the thread that runs the state: the hook fires at the
    // next instruction or call of the main thread and of the coroutine running now. Lua allows
    // setting a hook from a signal handler.
    void ArmHookFromSignal();
    // Signals the thread that runs this state's Lua code now, from the calling thread, as the
    // watchdog's turn does: its hook is armed at once. Nothing when no Lua code of it runs.
    void ArmNow();

    // The coroutines of the state that are running, the innermost last: a coroutine enters as
    // it starts or goes on after a yield, and leaves as it yields, ends or fails. Every entry
    // is alive while it is listed (a running coroutine is held by the one that resumed it).
    void EnterThread(lua_State* AThread);
    // Leaves only when AThread is the innermost entry.
    void LeaveThread(lua_State* AThread);

private:
    friend class TStuckRun;

    void NoteLargeAllocation();
    void AdaptHook(lua_State* AThread);
    // Something for the hook to hear now: a stop asked, the limit passed, a progress report
    // due, or on a thread a user waits on a long silence. Any thread may ask.
    bool HasNews(uint64_t ANow) const;
    // The interrupt, or the caller's own Stop, is asked.
    bool StopAsked() const;

    lua_State* FState = nullptr;
    // On a small C stack: the address below which no call is made (0: every call is made).
    uintptr_t FCallsFloor = 0;
    std::shared_ptr<TScriptBudget> FBudget = std::make_shared<TScriptBudget>();
    TPatternSandbox* FPatterns = nullptr;
    bool FEnforceCap = false;
    // Written on the run's thread, read by the watchdog too.
    std::atomic<bool> FInterrupt{false};
    TLuaErrorKind FStop = TLuaErrorKind::Interrupted;
    std::atomic<bool> FStopped{false};
    std::atomic<uint32_t> FTimeoutMs{0};
    std::atomic<uint64_t> FStartTick{0};
    std::atomic<const std::atomic<bool>*> FStopFlag{nullptr};
    std::string FRunName;
    std::atomic<uint64_t> FLastProgress{0};
    std::function<void(bool&)> FOnProgress;
    std::atomic<bool> FHasProgress{false};
    // The hook stays set (while the state closes).
    bool FResident = false;
    // When the hook or a native call last checked the limits, and the count the hook runs at.
    // The watchdog reads the last check, and knows whether the progress handler runs (the
    // window's events, perhaps a message box: not a stall).
    std::atomic<uint64_t> FLastCheck{0};
    std::atomic<bool> FInProgress{false};
    uint64_t FLastKick = 0;  // the watchdog's own
    // Host native functions running, and when the run last came back from one or checked its
    // limits: what the watchdog counts a run's silence from.
    std::atomic<int32_t> FInHost{0};
    std::atomic<uint64_t> FLastHeard{0};
    // The backstop's state, the watchdog's own: when it first saw the stop asked, and when it
    // calls the backstop again for a run still going on.
    uint64_t FStopSeen = 0;
    uint64_t FBackstopNext = 0;
    uint32_t FBackstopCalls = 0;
    // The run's thread is one a user waits on (see WatchInteractiveThread).
    bool FInteractive = false;
    int32_t FWatchDepth = 0;
    pthread_t FWatchedThread{};
    uint64_t FPreviousCheck = 0;
    std::vector<lua_State*> FThreads;
    std::atomic<lua_State*> FRunningThread{nullptr};
};

} // namespace qm
