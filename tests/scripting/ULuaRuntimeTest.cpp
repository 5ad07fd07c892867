#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "scripting/ULuaApi.h"
#include "scripting/ULuaRunLimits.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/URunBackstop.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

// Runs ACode in a fresh runtime and answers the failure's kind and message ("" on success).
struct TOutcome {
    bool Failed = false;
    TLuaErrorKind Kind = TLuaErrorKind::Runtime;
    std::string Message;
    std::string Script;
    int32_t Line = 0;
};

TOutcome RunIn(TLuaRuntime& ARuntime, const std::string& ACode, const std::string& AName = "s.lua",
               int32_t AResults = 0)
{
    TOutcome outcome;
    try {
        ARuntime.Run(ACode, AName, AResults);
    } catch (const ELuaScriptError& E) {
        outcome = {true, E.Kind(), E.what(), E.Script(), E.Line()};
    }
    return outcome;
}

TOutcome RunFresh(const std::string& ACode, uint32_t ATimeoutMs = 2000)
{
    TLuaRuntime runtime;
    runtime.SetTimeoutMs(ATimeoutMs);
    return RunIn(runtime, ACode, "a.lua");
}

TEST(LuaRuntime, PrintCollectsDisplayTexts)
{
    TLuaRuntime runtime;
    ASSERT_FALSE(RunIn(runtime, "print(1, 2.5, nil, true, {}) print(4.0) print() print(1e100, -0.1)").Failed);
    ASSERT_EQ(runtime.Output().size(), 4u);
    EXPECT_EQ(runtime.Output()[0], "1\t2.5\tnil\ttrue\ttable");
    EXPECT_EQ(runtime.Output()[1], "4");
    EXPECT_EQ(runtime.Output()[2], "");
    EXPECT_EQ(runtime.Output()[3], "1e+100\t-0.1");
    EXPECT_EQ(runtime.Evaluate("return 2^53"), "9.00719925474099e+15");
    EXPECT_EQ(runtime.Evaluate("return 7 // 2"), "3");
}

TEST(LuaRuntime, ErrorsNameTheFileAndLine)
{
    TOutcome outcome = RunFresh("local x = 1\n\nerror('boom')\n");
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Runtime);
    EXPECT_EQ(outcome.Message, "a.lua, riga 3: boom");
    EXPECT_EQ(outcome.Script, "a.lua");
    EXPECT_EQ(outcome.Line, 3);

    outcome = RunFresh("error('bare', 0)");
    EXPECT_EQ(outcome.Message, "bare");
    EXPECT_EQ(outcome.Line, 0);
    EXPECT_TRUE(outcome.Script.empty());

    EXPECT_EQ(RunFresh("error({})").Message, "(error object is not a string)");

    outcome = RunFresh("x = = 1");
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Syntax);
    EXPECT_EQ(outcome.Line, 1);

    TLuaRuntime runtime;
    try {
        runtime.Compile("local a = \n\n end", "c.lua");
        FAIL();
    } catch (const ELuaScriptError& E) {
        EXPECT_EQ(E.Kind(), TLuaErrorKind::Syntax);
        EXPECT_EQ(E.Script(), "c.lua");
        EXPECT_EQ(E.Line(), 3);
    }
}

TEST(LuaRuntime, Utf8AndByteOrderMark)
{
    EXPECT_FALSE(RunFresh("\xEF\xBB\xBFprint('ok')").Failed);
    const TOutcome outcome = RunFresh("print('\xC0\x80')");
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Syntax);
    EXPECT_EQ(outcome.Message, "a.lua: il file non è in UTF-8");
    EXPECT_EQ(outcome.Script, "a.lua");
}

TEST(LuaRuntime, RunFileReadsTheFileAndReportsUnreadableOnes)
{
    TTempFolder folder;
    WriteFile(folder / "s.lua", "return 41 + 1");
    TLuaRuntime runtime;
    runtime.RunFile(folder / "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "42");
    try {
        runtime.RunFile(folder / "missing.lua", 0);
        FAIL();
    } catch (const ELuaScriptError& E) {
        EXPECT_EQ(E.Kind(), TLuaErrorKind::Missing);
        EXPECT_EQ(std::string(E.what()).rfind("Impossibile leggere lo script missing.lua: ", 0), 0u) << E.what();
    }
}

TEST(LuaRuntime, TimeLimitStopsLoopsEvenInsidePcall)
{
    TOutcome outcome = RunFresh("while true do end", 100);
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Timeout);
    EXPECT_EQ(outcome.Message, "Lo script ha superato il tempo massimo");
    outcome = RunFresh("pcall(function() while true do end end) local n = 0 while true do n = n + 1 end", 100);
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Timeout);
    // A coroutine that catches the stop is stopped again on the main thread.
    outcome = RunFresh("local co = coroutine.create(function() while true do end end)\n"
                  "print(coroutine.resume(co)) while true do end",
                  100);
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Timeout);
}

TEST(LuaRuntime, StopRequestsAndProgressHandlers)
{
    TLuaRuntime runtime;
    int calls = 0;
    runtime.SetOnProgress([&](TLuaRuntime&, bool& AStop) { AStop = ++calls >= 2; });
    TOutcome outcome = RunIn(runtime, "while true do end");
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Interrupted);
    EXPECT_EQ(outcome.Message, "Script interrotto");
    EXPECT_EQ(calls, 2);

    runtime.SetOnProgress([](TLuaRuntime&, bool&) { throw std::runtime_error("handler"); });
    EXPECT_EQ(RunIn(runtime, "while true do end").Kind, TLuaErrorKind::Interrupted);

    TLuaRuntime second;
    second.SetInterrupt(true);
    EXPECT_EQ(RunIn(second, "local n = 0 for i = 1, 100000 do n = n + i end").Kind, TLuaErrorKind::Interrupted);
    // A short run that never reaches the hook is not stopped.
    EXPECT_FALSE(RunIn(second, "local n = 1").Failed);
}

// While a run goes well no hook is set, on the main thread or in a coroutine (Lua traces every
// instruction while one is set): a native function that the script calls looks. What the run
// must hear is still heard inside a coroutine: progress reports, a stop asked from another
// thread (through the runtime or through the caller's own flag, which no progress handler reads
// here), the time limit and the memory cap.
TEST(LuaRuntime, NoHookIsSetWhileARunGoesWellYetItsLimitsAreHeard)
{
    const TLuaApi& lua = LuaApi;
    TLuaRuntime runtime;
    runtime.SetTimeoutMs(20000);
    int32_t samples = 0, hooked = 0;
    std::atomic<bool> started{false};
    runtime.Register("sample", [&](TLuaRuntime& ARuntime) {
        ++samples;
        if (lua.lua_gethookmask(ARuntime.Current()) != 0 || lua.lua_gethookmask(ARuntime.State()) != 0) ++hooked;
        return 0;
    });
    runtime.Register("started", [&](TLuaRuntime&) {
        started = true;
        return 0;
    });
    const std::string loop = "local s = 0 for i = 1, 3000000 do s = s + i if i % 1000 == 0 then sample() end end ";
    ASSERT_FALSE(RunIn(runtime, loop + "coroutine.wrap(function() " + loop + " end)()").Failed);
    EXPECT_EQ(samples, 6000);
    EXPECT_EQ(hooked, 0);

    const std::string endless = "coroutine.wrap(function() started() while true do end end)()";
    int32_t reports = 0;
    runtime.SetOnProgress([&](TLuaRuntime&, bool& AStop) { AStop = ++reports == 3; });
    EXPECT_EQ(RunIn(runtime, endless).Kind, TLuaErrorKind::Interrupted);
    EXPECT_EQ(reports, 3);
    runtime.SetOnProgress(nullptr);

    std::atomic<bool> flag{false};
    runtime.SetStopFlag(&flag);
    for (const bool byFlag : {false, true}) {
        SCOPED_TRACE(byFlag ? "the caller's flag" : "the runtime's interrupt");
        started = false;
        std::thread asker([&] {
            for (int32_t i = 0; i < 20000 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (byFlag) flag = true;
            else runtime.SetInterrupt(true);
        });
        const TOutcome outcome = RunIn(runtime, endless);
        asker.join();
        EXPECT_EQ(outcome.Kind, TLuaErrorKind::Interrupted) << outcome.Message;
        runtime.SetInterrupt(false);
        flag = false;
    }

    runtime.SetTimeoutMs(100);
    EXPECT_EQ(RunIn(runtime, endless).Kind, TLuaErrorKind::Timeout);
    runtime.SetTimeoutMs(20000);
    runtime.SetMemoryLimit(runtime.MemoryUsed() + (8 << 20));
    EXPECT_EQ(RunIn(runtime, "coroutine.wrap(function() local t = {} while true do t[#t + 1] = {} end end)()").Kind,
              TLuaErrorKind::Memory);
}

// A stop asked from another thread, through the runtime or through the caller's own flag, is
// armed by the asking thread itself: the run hears it with the watchdog held back, in plain code
// and inside a coroutine. Only when the run has not ended long after the request is the
// watchdog let go, so that it ends all the same and the test fails instead of waiting.
TEST(LuaRuntime, AStopAskedFromAnotherThreadIsArmedByTheAskingThread)
{
    struct THeld {
        THeld() { HoldRunWatchdogForTesting(true); }
        ~THeld() { HoldRunWatchdogForTesting(false); }
    } held;
    TLuaRuntime runtime;
    runtime.SetTimeoutMs(0);
    std::atomic<bool> flag{false};
    runtime.SetStopFlag(&flag);
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, ended = false;
    runtime.Register("started", [&](TLuaRuntime&) {
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
        return 0;
    });
    for (const char* code : {"started() while true do end", "coroutine.wrap(function() started() while true do end end)()"})
        for (const bool byFlag : {false, true}) {
            SCOPED_TRACE(std::string(code) + (byFlag ? ", the caller's flag" : ", the runtime's interrupt"));
            started = ended = false;
            bool letGo = false;
            std::thread asker([&] {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return started || ended; });
                if (ended) return;
                if (byFlag) TLuaRuntime::RaiseStopFlag(flag);
                else runtime.SetInterrupt(true);
                if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended; })) {
                    letGo = true;
                    HoldRunWatchdogForTesting(false);
                }
            });
            const TOutcome outcome = RunIn(runtime, code);
            {
                std::lock_guard<std::mutex> lock(mutex);
                ended = true;
                changed.notify_all();
            }
            asker.join();
            HoldRunWatchdogForTesting(true);
            EXPECT_EQ(outcome.Kind, TLuaErrorKind::Interrupted) << outcome.Message;
            EXPECT_FALSE(letGo) << "heard only once the watchdog was let go";
            runtime.SetInterrupt(false);
            flag = false;
        }
}

// Holds the watchdog back while it lives, so that a run hears only what another road armed.
struct THeldWatchdog {
    THeldWatchdog() { HoldRunWatchdogForTesting(true); }
    ~THeldWatchdog() { HoldRunWatchdogForTesting(false); }
    THeldWatchdog(const THeldWatchdog&) = delete;
    THeldWatchdog& operator=(const THeldWatchdog&) = delete;
};

// Asks, from another thread, the runtime's interrupt or the caller's flag, as a window's Stop does.
void AskStopFromAnotherThread(TLuaRuntime& ARuntime, std::atomic<bool>& AFlag, bool AByFlag)
{
    std::thread([&] {
        if (AByFlag) TLuaRuntime::RaiseStopFlag(AFlag);
        else ARuntime.SetInterrupt(true);
    }).join();
}

// A stop asked after a run is called but before the run is listed for the watchdog (asked from
// another thread while the run waits at that point of its road) is heard at once, as one asked
// while it runs: with the watchdog held, the loop never starts. A run is listed before its chunk
// is compiled, before the chunk is called, and before a function the chunk returned is called
// (an exporter's second call).
TEST(LuaRuntime, AStopAskedAsARunBeginsIsHeardAtOnce)
{
    const THeldWatchdog held;
    for (const bool byFlag : {false, true})
        for (const int32_t at : {0, 1, 2}) {
            SCOPED_TRACE(std::string(byFlag ? "the caller's flag" : "the runtime's interrupt") + ", before listing " +
                         std::to_string(at));
            TLuaRuntime runtime;
            runtime.SetTimeoutMs(0);
            std::atomic<bool> flag{false};
            runtime.SetStopFlag(&flag);
            int32_t listings = 0;
            SetBeforeRunListedForTesting([&] {
                if (listings++ == at) AskStopFromAnotherThread(runtime, flag, byFlag);
            });
            TOutcome outcome;
            try {
                runtime.Run("return function() n = 0 while n < 3000000 do n = n + 1 end end", "s.lua", 1);
                runtime.CallProtected(0, 0);
            } catch (const ELuaScriptError& E) {
                outcome.Failed = true;
                outcome.Kind = E.Kind();
                outcome.Message = E.what();
            }
            SetBeforeRunListedForTesting(nullptr);
            EXPECT_TRUE(outcome.Failed);
            EXPECT_EQ(outcome.Kind, TLuaErrorKind::Interrupted) << outcome.Message;
            runtime.SetInterrupt(false);
            flag = false;
            EXPECT_EQ(runtime.Evaluate("return n"), "nil") << "the loop ran";
        }
}

// The other side. A stop asked before a run is called, the interrupt or the caller's flag, holds
// as the run begins, heard at the hook's count: a run too short to reach it ends as it would have,
// a longer one is stopped. Taken back by the caller, as callers do once a run has ended, it stops
// no later run, also after a run it stopped at once.
TEST(LuaRuntime, AStopAskedBeforeARunOrAfterItEndedKeepsItsRule)
{
    const THeldWatchdog held;
    const std::string longRun = "local n = 0 while n < 3000000 do n = n + 1 end";
    for (const bool byFlag : {false, true}) {
        SCOPED_TRACE(byFlag ? "the caller's flag" : "the runtime's interrupt");
        TLuaRuntime runtime;
        runtime.SetTimeoutMs(0);
        std::atomic<bool> flag{false};
        runtime.SetStopFlag(&flag);
        const auto takeBack = [&] {
            runtime.SetInterrupt(false);
            flag = false;
        };
        AskStopFromAnotherThread(runtime, flag, byFlag);
        EXPECT_FALSE(RunIn(runtime, "local n = 1").Failed);
        EXPECT_EQ(RunIn(runtime, longRun).Kind, TLuaErrorKind::Interrupted);
        takeBack();
        EXPECT_FALSE(RunIn(runtime, longRun).Failed);

        SetBeforeRunListedForTesting([&] { AskStopFromAnotherThread(runtime, flag, byFlag); });
        EXPECT_EQ(RunIn(runtime, longRun).Kind, TLuaErrorKind::Interrupted);
        SetBeforeRunListedForTesting(nullptr);
        AskStopFromAnotherThread(runtime, flag, byFlag);
        takeBack();
        EXPECT_FALSE(RunIn(runtime, longRun).Failed);
    }
}

// On a thread a user waits on, a run that goes well for longer than the backstop's silence is
// not taken for one that cannot hear, though it needs no hook for any limit meanwhile.
TEST(LuaRuntime, AQuietRunOnAWaitedThreadIsNotTakenForAStuckOne)
{
    std::atomic<int32_t> unheard{0};
    SetRunBackstop([&](TStuckRun& ARun) {
        if (ARun.Why() == TStuckRun::TWhy::Unheard) ++unheard;
    });
    WatchInteractiveThread([] {}, [] {});
    TLuaRuntime runtime;
    runtime.SetTimeoutMs(TStuckRun::kUnheardMs + 1500);
    const TOutcome outcome = RunIn(runtime, "while true do end");
    WatchInteractiveThread(nullptr, nullptr);
    SetRunBackstop(nullptr);
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Timeout);
    EXPECT_EQ(unheard.load(), 0);
}

TEST(LuaRuntime, MemoryCapHoldsPerRuntime)
{
    TLuaRuntime runtime;
    EXPECT_EQ(runtime.MemoryLimit(), 268435456u);
    TOutcome outcome = RunIn(runtime, "local s = string.rep('x', 2^28 + 1)");
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Memory);
    EXPECT_EQ(outcome.Message, "Lo script ha superato la memoria disponibile");
    EXPECT_GT(runtime.MemoryUsed(), 0u);

    TLuaRuntime small;
    small.SetMemoryLimit(4 << 20);
    outcome = RunIn(small, "local t = {} for i = 1, 1e9 do t[i] = {i} end");
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Memory);
    EXPECT_LE(small.MemoryUsed(), small.MemoryLimit());
    // Printed lines count against the cap as well.
    outcome = RunIn(small, "local s = string.rep('y', 1 << 20) for i = 1, 100 do print(s) end");
    EXPECT_EQ(outcome.Kind, TLuaErrorKind::Memory);
}

TEST(LuaRuntime, SandboxHidesFilesProgramsAndBinaryChunks)
{
    TLuaRuntime runtime;
    runtime.Run("return dofile == nil and loadfile == nil and package == nil and io == nil and debug == nil "
                "and os.execute == nil and os.exit == nil and os.getenv == nil and os.remove == nil "
                "and os.clock ~= nil and os.time ~= nil and os.date ~= nil and os.difftime ~= nil",
                "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "true");
    runtime.Run("local f, err = load(string.dump(function() return 1 end), 'x', 'b') return f == nil and "
                "type(err) == 'string'",
                "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "true");
    runtime.Run("return load('return 5')()", "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "5");
}

TEST(LuaRuntime, RequireLoadsModulesOfTheScriptFolderOnce)
{
    TTempFolder folder;
    WriteFile(folder / "lib/util.lua", "count = (count or 0) + 1 return { n = 7 }");
    WriteFile(folder / "empty.lua", "local x = 1");
    WriteFile(folder / "bom.lua", "\xEF\xBB\xBFreturn 1");
    TLuaRuntime runtime;
    runtime.SetScriptFolder(folder.Path());
    runtime.Run("local a = require('lib.util') local b = require('lib.util') "
                "return a == b and a.n == 7 and count == 1 and require('empty') == true",
                "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "true");
    EXPECT_EQ(RunIn(runtime, "require('../x')").Message, "s.lua, riga 1: Nome di modulo non valido: ../x");
    EXPECT_EQ(RunIn(runtime, "require('/etc/passwd')").Message,
              "s.lua, riga 1: Nome di modulo non valido: /etc/passwd");
    EXPECT_EQ(RunIn(runtime, "require('.x')").Message, "s.lua, riga 1: Nome di modulo non valido: .x");
    EXPECT_EQ(RunIn(runtime, "require('nope')").Message,
              "s.lua, riga 1: Modulo non trovato nella cartella dello script: nope");
    // Modules get no byte-order-mark allowance.
    EXPECT_EQ(RunIn(runtime, "require('bom')").Kind, TLuaErrorKind::Runtime);
    TLuaRuntime without;
    EXPECT_EQ(RunIn(without, "require('empty')").Message,
              "s.lua, riga 1: Modulo non trovato nella cartella dello script: empty");
}

TEST(LuaRuntime, NativeFunctionsReadTheirCallersThread)
{
    TLuaRuntime runtime;
    bool onCoroutine = false;
    runtime.Register("probe.where", [&](TLuaRuntime& ARuntime) {
        onCoroutine = ARuntime.Current() != ARuntime.State();
        ARuntime.PushInteger(ARuntime.ArgInteger(1) * 2);
        return 1;
    });
    runtime.Run("return coroutine.wrap(function() return probe.where(21) end)()", "s.lua", 1);
    EXPECT_TRUE(onCoroutine);
    EXPECT_EQ(runtime.DisplayAt(-1), "42");
    EXPECT_EQ(runtime.Current(), runtime.State());
}

TEST(LuaRuntime, ArgumentAndFieldReaders)
{
    TLuaRuntime runtime;
    runtime.Register("t.int", [](TLuaRuntime& ARuntime) {
        ARuntime.PushInteger(ARuntime.ArgInteger(1));
        return 1;
    });
    runtime.Register("t.field", [](TLuaRuntime& ARuntime) {
        ARuntime.PushBoolean(ARuntime.TableBoolean(1, "flag", false));
        ARuntime.PushInteger(ARuntime.TableInteger(1, "n", -1));
        ARuntime.PushString(ARuntime.TableString(1, "s", "default"));
        return 3;
    });
    runtime.Run("return t.int(2.0)", "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "2");
    EXPECT_EQ(RunIn(runtime, "t.int(2.5)").Message, "s.lua, riga 1: argomento 1: atteso integer, trovato number");
    EXPECT_EQ(RunIn(runtime, "t.int()").Message, "s.lua, riga 1: argomento 1: atteso integer, trovato no value");
    EXPECT_EQ(RunIn(runtime, "t.int('3')").Message, "s.lua, riga 1: argomento 1: atteso integer, trovato string");
    runtime.Run("local a, b, c = t.field({flag = 0}) return tostring(a) .. b .. c", "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "true-1default");
    EXPECT_EQ(RunIn(runtime, "t.field({n = 2.5})").Message, "s.lua, riga 1: campo «n»: atteso un intero");
    EXPECT_EQ(RunIn(runtime, "t.field({s = 5})").Message, "s.lua, riga 1: campo «s»: atteso un testo");
    // A native error raised inside the script's own pcall is caught there.
    runtime.Run("local ok, err = pcall(t.int, 'x') return ok", "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "false");
}

TEST(LuaRuntime, RegisterReplacesNonTablesOnTheWay)
{
    TLuaRuntime runtime;
    runtime.Run("a = 5", "s.lua", 0);
    runtime.Register("a.b.c", [](TLuaRuntime& ARuntime) {
        ARuntime.PushString("ok");
        return 1;
    });
    runtime.Run("return a.b.c()", "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "ok");
}

struct TCounted {
    explicit TCounted(int& ALive) : Live(ALive) { ++Live; }
    ~TCounted() { --Live; }
    int& Live;
};

TEST(LuaRuntime, ObjectsOfClassesAreCheckedAndOwnedOnesCollected)
{
    int live = 0;
    TCounted kept(live);
    {
        TLuaRuntime runtime;
        runtime.DefineClass("thing",
                            [](TLuaRuntime& ARuntime) {
                                ARuntime.ObjectAt<TCounted>(1, "thing");
                                ARuntime.PushString("field:" + ARuntime.ArgString(2));
                                return 1;
                            },
                            {TLuaMethod::Make("ping", [](TLuaRuntime& ARuntime) {
                                ARuntime.ObjectAt<TCounted>(1, "thing");
                                ARuntime.PushString("pong");
                                return 1;
                            })});
        runtime.Register("make", [&](TLuaRuntime& ARuntime) {
            ARuntime.PushObject(new TCounted(live), "thing", true);
            return 1;
        });
        runtime.Register("borrow", [&](TLuaRuntime& ARuntime) {
            ARuntime.PushObject(&kept, "thing", false);
            return 1;
        });
        runtime.Run("local t = make() return t:ping() .. t.name", "s.lua", 1);
        EXPECT_EQ(runtime.DisplayAt(-1), "pongfield:name");
        EXPECT_EQ(RunIn(runtime, "local t = make() t.ping({})").Message,
                  "s.lua, riga 1: argomento 1: atteso thing, trovato table");
        runtime.Run("collectgarbage() collectgarbage()", "s.lua", 0);
        EXPECT_EQ(live, 1);
        runtime.Run("local t = borrow() t = nil collectgarbage()", "s.lua", 0);
        EXPECT_EQ(live, 1);
        // The metatable is out of the scripts' reach.
        runtime.Run("local t = make() return getmetatable(t)", "s.lua", 1);
        EXPECT_EQ(runtime.DisplayAt(-1), "thing");
        EXPECT_NE(RunIn(runtime, "local t = make() getmetatable(t).__gc = print").Message, "");
        runtime.Run("collectgarbage() collectgarbage() held = make()", "s.lua", 0);
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 1);
}

// The library functions that check the limits as they go answer what Lua's own answer: sorts of
// numbers (integers beside floats, near 2^53), of texts (with embedded zeros) and of anything
// else; moves of long ranges, overlapping both ways; long repetitions; and the same errors, at
// the calling line.
TEST(LuaRuntime, GuardedLibraryFunctionsAnswerAsLuasOwn)
{
    TLuaRuntime runtime;
    runtime.Run(R"(
        function reference(t, less)
          less = less or function(a, b) return a < b end
          local u = table.move(t, 1, #t, 1, {})
          for i = 2, #u do
            local v, j = u[i], i - 1
            while j >= 1 and less(v, u[j]) do u[j + 1] = u[j] j = j - 1 end
            u[j + 1] = v
          end
          return u
        end
        function same(a, b)
          if #a ~= #b then return false end
          for i = 1, #a do if a[i] ~= b[i] or math.type(a[i]) ~= math.type(b[i]) then return false end end
          return true
        end
        function sorted(t) local u = reference(t) table.sort(t) return same(t, u) end
        function random(n, f) local t = {} for i = 1, n do t[i] = f((i * 7919) % 1009) end return t end
    )", "setup.lua", 0);
    for (const char* check : {
             "sorted(random(800, function(x) return x - 500 end))",
             "sorted(random(800, function(x) return x / 7 end))",
             "sorted(random(800, function(x) if x % 2 == 0 then return x // 2 else return x / 2 end end))",
             "sorted({2^53, 2^53 + 1, 2^53 - 1, 9007199254740993, 9007199254740995, 0, math.huge, -math.huge, "
             "math.mininteger, math.maxinteger, 2^63})",
             "sorted(random(800, function(x) return tostring(x) end))",
             "sorted({'b\\0a', 'b\\0', 'b', 'a\\0\\0', '', 'a\\0b', 'ab'})",
             "sorted({})",
             "sorted({5})",
             "(function() local t = setmetatable(random(300, function(x) return x end), {}) "
             "local u = reference(t) table.sort(t) return same(t, u) end)()",
             "(function() local t = random(300, function(x) return x end) local u = reference(t, function(a, b) return a > b end) "
             "table.sort(t, function(a, b) return a > b end) return same(t, u) end)()",
             "(function() local t = random(300000, function(x) return x end) table.sort(t) "
             "for i = 2, #t do if t[i - 1] > t[i] then return false end end return #t == 300000 end)()",
             // Moves of long ranges: forwards, backwards over themselves, into another table.
             "(function() local t = {} for i = 1, 200000 do t[i] = i end table.move(t, 1, 150000, 50001) "
             "for i = 1, 50000 do if t[i] ~= i then return false end end "
             "for i = 50001, 200000 do if t[i] ~= i - 50000 then return false end end return true end)()",
             "(function() local t = {} for i = 1, 200000 do t[i] = i end table.move(t, 50001, 200000, 1) "
             "for i = 1, 150000 do if t[i] ~= i + 50000 then return false end end return t[200000] == 200000 end)()",
             "(function() local t, u = {}, {} for i = 1, 100000 do t[i] = -i end "
             "local r = table.move(t, 1, 100000, 3, u) return r == u and u[3] == -1 and u[100002] == -100000 and u[2] == nil end)()",
             // Long repetitions.
             "(function() local s = string.rep('ab', 700001, ',') return #s == 700001 * 3 - 1 and s:sub(1, 7) == 'ab,ab,a' "
             "and s:sub(-4) == 'b,ab' and not s:find('ab,ab,ab,abab') and select(2, s:gsub(',', ',')) == 700000 end)()",
             "(function() local s = ('xyz'):rep(1000000) return #s == 3000000 and s:sub(-6) == 'xyzxyz' and s:find('zx', 1, true) == 3 end)()",
             "string.rep('a', 0) == '' and string.rep('a', -3, 'b') == '' and string.rep('ab', 1, 'c') == 'ab'",
             // Long texts counted.
             "(function() local s = ('a\\u{E9}\\u{10348}'):rep(1000000) return utf8.len(s) == 3000000 "
             "and utf8.len(s, 2) == 2999999 and utf8.len(s, 1, -5) == 2999999 and utf8.len(s, -4) == 1 end)()",
             "(function() local s = ('\\u{E9}'):rep(3000000) .. '\\xff' .. 'abc' local n, at = utf8.len(s) "
             "return n == nil and at == 6000001 and select(2, utf8.len(s, 2)) == 2 end)()",
             // Insertions and removals far from the end of long tables.
             "(function() local t = {} for i = 1, 200000 do t[i] = i end table.insert(t, 3, 'x') "
             "if t[2] ~= 2 or t[3] ~= 'x' or t[4] ~= 3 or #t ~= 200001 or t[200001] ~= 200000 then return false end "
             "local r = table.remove(t, 2) return r == 2 and t[2] == 'x' and t[3] == 3 and #t == 200000 and t[200001] == nil end)()",
             "(function() local t = setmetatable({}, {__newindex = function() error('full', 0) end}) "
             "for i = 1, 100000 do rawset(t, i, i) end local ok, e = pcall(table.insert, t, 1, 0) "
             "return not ok and e == 'full' and t[1] == 1 and #t == 100000 end)()",
             "(function() local t = {} for i = 1, 100000 do t[i] = i end "
             "return table.remove(t, 1) == 1 and t[1] == 2 and t[99999] == 100000 and t[100000] == nil end)()",
             // Long texts in upper and lower case and reversed, as the library does them a piece at a time.
             "(function() local s = ('aBc\\0\\xe9\\xC9z'):rep(1000000) "
             "local function pieces(f) local p = {} for i = 1, #s, 7000 do p[#p + 1] = f(s:sub(i, i + 6999)) end return p end "
             "local r = pieces(string.reverse) for i = 1, #r // 2 do r[i], r[#r + 1 - i] = r[#r + 1 - i], r[i] end "
             "return s:upper() == table.concat(pieces(string.upper)) and s:lower() == table.concat(pieces(string.lower)) "
             "and s:reverse() == table.concat(r) end)()",
             // A long text quoted as the library quotes it whole (halves shorter than the guard's
             // slices are the library's own quoting): quotes, escapes, and controls before digits
             // where pieces end; inside a longer format too.
             "(function() local s = (('x'):rep(1048570) .. '\"\\\\\\n\\r\\0\\1' .. '2'):rep(5) local q = string.format('%q', s) "
             "return q == string.format('%q', s:sub(1, 3000000)):sub(1, -2) .. string.format('%q', s:sub(3000001)):sub(2) "
             "and load('return ' .. q)() == s and string.format('<%q|%d>', s, 7) == '<' .. q .. '|7>' end)()",
             // Long formats written a piece at a time: every conversion with its own argument, and
             // the errors of an argument named by its place in the whole call.
             R"lua((function() local p = '%5.2f|%-4d|%s|%%|%q|%x ' local args, want = {}, {}
                 for i = 1, 20000 do local a, b, c, d, e = i + 0.25, i, 'x' .. i, i % 3 == 0 and 'q' .. i or i, i * 3
                   args[#args + 1] = a args[#args + 1] = b args[#args + 1] = c args[#args + 1] = d args[#args + 1] = e
                   want[i] = string.format(p, a, b, c, d, e) end
                 return string.format(p:rep(20000), table.unpack(args)) == table.concat(want) end)())lua",
             R"lua((function() local args = {} for i = 1, 100000 do args[i] = i end args[70000] = 'x'
                 local _, e1 = pcall(function() return string.format(('%d'):rep(100000), table.unpack(args)) end)
                 local _, e2 = pcall(function() return string.format(('%d'):rep(100000), 1, 2, 3) end)
                 local _, e3 = pcall(function() return string.format(('x'):rep(300000) .. '%y', 1) end)
                 return e1 == "evaluate:2: bad argument #70001 to 'format' (number expected, got string)"
                   and e2 == "evaluate:3: bad argument #5 to 'format' (no value)"
                   and e3 == "evaluate:4: invalid conversion '%y' to 'format'" end)())lua",
             // Long formats of pack, packsize and unpack, and long numerals in a base, run apart:
             // the library's answers and messages.
             R"lua((function() local pad = (' '):rep(5 << 20)
                 local _, e = pcall(function() return string.pack(pad .. 'i17', 1) end)
                 local _, f = pcall(function() return string.pack(pad .. 'i4', {}) end)
                 local _, g = pcall(function() return string.pack('i4', {}) end)
                 local n, a, b = select('#', string.unpack(pad .. 'i4i4', string.pack('i4i4', 1, 2))), string.unpack(pad .. 'i4i4', string.pack('i4i4', 1, 2))
                 return string.pack(pad .. 'i4', 7) == string.pack('i4', 7) and string.packsize(pad .. 'i4d') == string.packsize('i4d')
                   and n == 3 and a == 1 and b == 2 and e == 'evaluate:2: integral size (17) out of limits [1,16]'
                   and f == "evaluate:3: bad argument #2 to 'pack' (number expected, got table)"
                   and g == "evaluate:4: bad argument #2 to 'pack' (number expected, got table)" end)())lua",
             R"lua((function() local ones = ('1'):rep(5 << 20)
                 local _, e = pcall(function() return tonumber(ones, 99) end)
                 return tonumber(ones, 2) == -1 and tonumber(ones .. 'z', 10) == nil
                   and tonumber('  ' .. ('0'):rep(5 << 20) .. '12  ', 10) == 12
                   and e == "evaluate:2: bad argument #2 to 'tonumber' (base out of range)"
                   and select(2, pcall(function() return string.find(1, {}) end)) ==
                     "evaluate:6: bad argument #2 to 'find' (string expected, got table)" end)())lua",
             // Long ranges of a table without metamethods joined in slices: the whole, its
             // separators, a bad element named with its index.
             R"lua((function() local t, want = {}, {} for i = 1, 200000 do t[i] = i % 7 == 0 and i + 0.5 or tostring(i) end
                 for i = 3, 199990 do want[#want + 1] = tostring(t[i]) end
                 local ok = table.concat(t, ', ', 3, 199990) == table.concat(want, ', ') and table.concat(t) == table.concat(t, '', 1, #t)
                 t[150000] = {}
                 local _, e = pcall(function() return table.concat(t) end)
                 return ok and e == "evaluate:5: invalid value (table) at index 150000 in table for 'concat'" end)())lua",
             // Tables whose elements and length are their metatable's: insert, remove, move,
             // concat, unpack and sort read and write them through it, in the library's order,
             // and answer with the tables themselves.
             R"lua((function() local log = {}
                 local function logged(store, n) return setmetatable({}, {
                   __index = function(_, k) log[#log + 1] = 'r' .. k return store[k] end,
                   __newindex = function(_, k, v) log[#log + 1] = 'w' .. k store[k] = v end,
                   __len = function() log[#log + 1] = 'n' return n end}) end
                 local store = {'a', 'b', 'c'} local t = logged(store, 3)
                 table.insert(t, 2, 'x') local inserted = table.concat(log, ' ') log = {}
                 local removed = table.remove(t, 1) local removing = table.concat(log, ' ') log = {}
                 local u = logged({}, 0) local moved = table.move(t, 1, 3, 2, u) local moving = table.concat(log, ' ') log = {}
                 return inserted == 'n r3 w4 r2 w3 w2' and removed == 'a' and store[1] == 'x'
                   and removing == 'n r1 r2 w1 r3 w2 w3' and moved == u and moving == 'r1 w2 r2 w3 r3 w4'
                   and table.concat(logged({'p', 'q'}, 2), '-') == 'p-q' and select('#', table.unpack(logged({1, 2, 3}, 3))) == 3
                   and table.move(t, 1, 2, 1) == t end)())lua",
             R"lua((function() local store = {} for i = 1, 300 do store[i] = (i * 7919) % 1009 end local want = reference(store)
                 local top = store for d = 1, 100 do top = setmetatable({}, {__index = top, __newindex = top}) end
                 table.sort(setmetatable({}, {__index = top, __newindex = top, __len = function() return 300 end}))
                 local texts = setmetatable({}, {__index = {'b', 'a\0', 'a'}, __newindex = rawset, __len = function() return 3 end})
                 table.sort(texts) local _, e = pcall(table.sort, setmetatable({}, {__index = {3, {}, 1}, __len = function() return 3 end}))
                 return same(store, want) and texts[1] == 'a' and texts[2] == 'a\0' and texts[3] == 'b'
                   and e:find('attempt to compare') ~= nil end)())lua",
             // A reader of load that hands over a long text at once: the chunk as compiled whole.
             "(function() x = 0 local c = ('x = x + 1\\n'):rep(100000) .. 'return x' "
             "local f = load(function() local d = c c = nil return d end) return f() == 100000 end)()",
             // Long chunks loaded: what they do, their names, their messages.
             "(function() x = 0 local f = load(('x = x + 1\\n'):rep(100000) .. 'return x') return f() == 100000 end)()",
             "(function() local e = {y = 7} local f = load(('a = 1\\n'):rep(50000) .. 'return y', 'n', 't', e) return f() == 7 and e.a == 1 end)()",
             "(function() local c = ('x = 1\\n'):rep(100000) .. '?' local once = c "
             "local e1 = select(2, load(c)) local e2 = select(2, load(function() local d = once once = nil return d end, c)) "
             "return e1 == e2 and e1 == '[string \"x = 1...\"]:100001: unexpected symbol near \\'?\\'' end)()",
             "select(2, load('\\27Lua' .. ('x'):rep(300000))) == \"attempt to load a binary chunk (mode is 't')\"",
             // Coroutines: values through resume and yield, errors, where a yield is refused.
             "(function() local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) "
             "local d, e = coroutine.yield(c * 2) return d + e, 'end' end) "
             "local r1 = table.pack(coroutine.resume(co, 1, 2)) local r2 = table.pack(coroutine.resume(co, 10)) "
             "local r3 = table.pack(coroutine.resume(co, 5, 6)) local r4 = table.pack(coroutine.resume(co)) "
             "return r1.n == 2 and r1[2] == 3 and r2[2] == 20 and r3.n == 3 and r3[2] == 11 and r3[3] == 'end' "
             "and not r4[1] and r4[2] == 'cannot resume dead coroutine' and coroutine.status(co) == 'dead' end)()",
             "(function() local f = coroutine.wrap(function() error('boom') end) local _, e1 = pcall(f) "
             "local g = coroutine.wrap(function() error('boom') end) local _, e2 = pcall(function() g() end) "
             "return e1 == 'evaluate:1: boom' and e2 == 'evaluate:1: evaluate:1: boom' end)()",
             "(function() local f = coroutine.wrap(function() local ok, v = pcall(coroutine.yield, 5) "
             "return ok, v, coroutine.isyieldable(), coroutine.running() ~= nil end) "
             "local a = f() local ok, v, y, r = f('back') return a == 5 and ok and v == 'back' and y and r end)()",
             "select(2, pcall(coroutine.yield, 1)) == 'attempt to yield from outside a coroutine'",
             "select(2, coroutine.wrap(function() return pcall(table.sort, {3, 2, 1}, function(a, b) coroutine.yield() "
             "return a < b end) end)()) == 'attempt to yield across a C-call boundary'",
             "select(2, pcall(function() coroutine.create(1) end)) == "
             "\"evaluate:1: bad argument #1 to 'create' (function expected, got number)\"",
             // Closing a coroutine: its closing handlers run, in order, and a failing one answers.
             "(function() local log = {} local co = coroutine.create(function() "
             "local a <close> = setmetatable({}, {__close = function() log[#log + 1] = 'a' end}) "
             "local b <close> = setmetatable({}, {__close = function() log[#log + 1] = 'b' end}) coroutine.yield() end) "
             "coroutine.resume(co) local ok = coroutine.close(co) return ok and table.concat(log) == 'ba' "
             "and coroutine.status(co) == 'dead' end)()",
             "(function() local co = coroutine.create(function() local a <close> = setmetatable({}, {__close = "
             "function() error('late', 0) end}) coroutine.yield() end) coroutine.resume(co) "
             "local ok, e = coroutine.close(co) return not ok and e == 'late' and select(2, pcall(coroutine.close, "
             "coroutine.running())) == 'cannot close a running coroutine' end)()",
             // Dates of long formats, as the library writes them a piece at a time.
             "(function() local p = '%Y-%m-%d %H:%M:%S %% %Ec %Oy|' local f = p:rep(5000) "
             "return os.date(f, 86400) == os.date(p, 86400):rep(5000) and os.date('!' .. f, 0) == os.date('!' .. p, 0):rep(5000) "
             "and os.date(('x'):rep(100000), 0) == ('x'):rep(100000) and os.date('*t' .. f, 0) == '*t' .. os.date(f, 0) end)()",
             // Called by pcall, the function has no name of the calling code's: Lua names it
             // by its library.
             "select(2, pcall(os.date, ('%Y'):rep(40000) .. '%Ez', 0)) == "
             "\"bad argument #1 to 'os.date' (invalid conversion specifier '%Ez')\"",
             // A full collection of a large heap, in steps: what was garbage is gone.
             "(function() local t = {} for i = 1, 1000000 do t[i] = {} end local weak = setmetatable({}, {__mode = 'k'}) "
             "weak[t[1]] = true t = nil local r = collectgarbage() return r == 0 and next(weak) == nil "
             "and collectgarbage('count') < 16384 end)()",
         }) {
        EXPECT_EQ(runtime.Evaluate(std::string("return ") + check), "true") << check;
    }
    for (const auto& [code, message] : std::vector<std::pair<std::string, std::string>>{
             {"\n table.sort(nil)", "t.lua, riga 2: bad argument #1 to 'sort' (table expected, got nil)"},
             {"table.sort({3, 'x', 1})", "attempt to compare"},
             {"table.sort({1, 2}, 3)", "t.lua, riga 1: bad argument #2 to 'sort' (function expected, got number)"},
             {"\n\n table.move({}, 1, 1 << 20, 'x')", "t.lua, riga 3: bad argument #4 to 'move' (number expected, got string)"},
             {"table.move({}, -10, math.maxinteger, 1)", "t.lua, riga 1: bad argument #3 to 'move' (too many elements to move)"},
             {"string.rep('x', math.maxinteger, 'y')", "t.lua, riga 1: resulting string too large"},
         }) {
        const TOutcome outcome = RunIn(runtime, code, "t.lua");
        EXPECT_TRUE(outcome.Failed) << code;
        EXPECT_NE(outcome.Message.find(message), std::string::npos) << code << ": " << outcome.Message;
    }
}

TEST(LuaRuntime, HostileScriptsFailCleanly)
{
    // Deep recursion: Lua's own stack limit, or first the memory cap.
    TLuaRuntime small;
    small.SetMemoryLimit(4 << 20);
    EXPECT_EQ(RunIn(small, "local function f() return 1 + f() end f()").Kind, TLuaErrorKind::Memory);
    const TOutcome big = RunFresh("local s = string.rep('ab', 1 << 29)");
    EXPECT_EQ(big.Kind, TLuaErrorKind::Memory) << big.Message << big.Script;
    // A coroutine cannot yield across the native require.
    TTempFolder folder;
    WriteFile(folder / "y.lua", "coroutine.yield(1) return 2");
    TLuaRuntime runtime;
    runtime.SetScriptFolder(folder.Path());
    runtime.Run("local co = coroutine.create(function() return require('y') end) "
                "local ok, err = coroutine.resume(co) return ok == false and err ~= nil",
                "s.lua", 1);
    EXPECT_EQ(runtime.DisplayAt(-1), "true");
    // Lua runs finalisers without hooks, so no limit could stop one: they are refused.
    EXPECT_EQ(RunFresh("keep = setmetatable({}, {__gc = function() while true do end end})").Message,
              "a.lua, riga 1: gli script non possono usare __gc");
    EXPECT_EQ(RunFresh("local ok = pcall(setmetatable, {}, {__gc = print}) assert(not ok) "
                       "local t = setmetatable({}, {__index = {a = 1}}) assert(t.a == 1) "
                       "local p = setmetatable({}, {__metatable = 'no'}) setmetatable(p, {})")
                  .Message,
              "a.lua, riga 1: cannot change a protected metatable");
    EXPECT_EQ(RunFresh("string.format('%d', 'x')").Kind, TLuaErrorKind::Runtime);
}

TEST(LuaRuntime, LocatedErrorsCarryTheScriptPosition)
{
    const ELuaScriptError lua(TLuaErrorKind::Runtime, "a.lua, riga 5: x", "a.lua", 5);
    const EScriptLocatedError located = EScriptLocatedError::CreateFrom("Mio", lua);
    EXPECT_STREQ(located.what(), "Mio: a.lua, riga 5: x");
    EXPECT_EQ(located.Script(), "a.lua");
    EXPECT_EQ(located.Line(), 5);
    const EScriptLocatedError again = EScriptLocatedError::CreateFrom("", located);
    EXPECT_STREQ(again.what(), "Mio: a.lua, riga 5: x");
    EXPECT_EQ(again.Line(), 5);
    const EScriptLocatedError plain = EScriptLocatedError::CreateFrom("P", std::runtime_error("y"));
    EXPECT_STREQ(plain.what(), "P: y");
    EXPECT_EQ(plain.Line(), 0);
}

} // namespace
} // namespace qm::test
