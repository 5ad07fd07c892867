#pragma once
// The last road for a script run that cannot be ended: a loop of native code that hears neither
// the stop nor the limit would hold the program for ever. The run watchdog (ULuaRunLimits.h)
// finds such runs and hands them to the backstop the program installs: the console discards
// the run's staged files and ends with a message, the window saves recovery copies and ends.

#include <cstdint>
#include <functional>
#include <string>

#include <pthread.h>

namespace qm {

class TLuaRunLimits;

// A run that cannot be ended: a loop of native code that hears neither the stop nor the limit.
// The watchdog hands it to the program's backstop (SetRunBackstop) when its stop (asked, or its
// limit passed) has gone unheard for kGraceMs, or, on a thread a user waits on (the window's),
// when it has heard nothing of its limits for kUnheardMs while it ran Lua: the window does not
// answer meanwhile and its Stop cannot even be pressed. The silence of the host's own native
// functions and of the progress handler does not count: they check the limits themselves.
class TStuckRun {
public:
    enum class TWhy { Stopped, Limit, Unheard };
    static constexpr uint64_t kGraceMs = 5000;
    static constexpr uint64_t kUnheardMs = 5000;

    TStuckRun(TLuaRunLimits& ALimits, TWhy AWhy, int32_t ASeconds, uint32_t ACalls)
        : FLimits(ALimits), FWhy(AWhy), FSeconds(ASeconds), FCalls(ACalls)
    {
    }
    TWhy Why() const { return FWhy; }
    // How long the run has gone on since its stop or limit, or without hearing anything.
    int32_t Seconds() const { return FSeconds; }
    // The script's file name, possibly empty.
    const std::string& Script() const;
    pthread_t Thread() const;
    // 1 the first time; while the run goes on the backstop is called again every kGraceMs.
    uint32_t Calls() const { return FCalls; }
    // Takes the run for the backstop, which then ends the process: from here on no progress
    // handler of any run is called (a thread about to call one waits for ever), and no run
    // begins or ends while the backstop works. False when the run turns out to be in its
    // progress handler after all (it answers): nothing has changed, and the backstop returns.
    bool Claim();
    bool Claimed() const { return FClaimed; }

private:
    TLuaRunLimits& FLimits;
    TWhy FWhy;
    int32_t FSeconds;
    uint32_t FCalls;
    bool FClaimed = false;
};

// What the program does with a run that cannot be ended; called on the watchdog thread while
// every run's start and end waits, so the run it names is still going on throughout (a backstop
// must not start a run of its own). It ends the process, or returns and is called again later.
// Empty (the default): such runs go on.
void SetRunBackstop(std::function<void(TStuckRun& ARun)> AHandler);

// Marks the calling thread as one a user waits on (the window's; see TStuckRun) and gives it two
// calls made on it as its outermost run begins (before any Lua code) and after it ends. Empty
// functions unmark it.
void WatchInteractiveThread(std::function<void()> AEnter, std::function<void()> ALeave);

} // namespace qm
