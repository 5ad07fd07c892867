// From Stop to the script's end, for every kind of host call and for loops over the slow
// functions of Lua's own library, on a 4096 x 4096 document: the script calls one function in
// an endless loop, another thread asks for the stop as a caller with a Stop flag of its own asks
// it (the run reads the flag and the asking thread arms the run at once; the progress handler
// sees it too, as it sees the Stop button), and the time from the request to the end of the run
// is measured:
// the time the script's thread ran in it (the benchmark's time; a loaded machine does not
// stretch it) and the wall-clock time. The end includes closing the state and rolling the
// document back. Goal: under 100 ms for every kind. worst_heard_cpu_ms: of the script thread's
// time, the part before the run saw the request (the progress handler sees it at most every
// 50 ms); the rest is the end of the call, the unwinding and the clean-up.
//
// BM_ProgressGap: the longest time between two progress reports while such a loop runs, which
// is how long the window goes without events (it pumps them in the report): the time of the
// script's thread (the benchmark's time) and the wall-clock time. Goal: under 100 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <time.h>

#include "BenchFolder.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptCommand.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int32_t kSide = 4096;

const std::string& Folder() { return qm::bench::BenchFolder(); }

struct TKind {
    const char* Name;
    const char* Setup;  // Lua run once before the loop
    const char* Call;   // Lua called in the loop
    int32_t AfterMs = 400;  // when the stop is asked, after the run's start
};

// A table of 2,000,000 numbers out of order: one sort of it is a long call; and one of 20,000,
// sorted in a few milliseconds, hundreds of times between two counts of the instruction hook.
#define QM_BIG_TABLE "local t = {} for i = 1, 2000000 do t[i] = (i * 7919) % 1000003 end "
#define QM_SMALL_TABLE "local t = {} for i = 1, 20000 do t[i] = (i * 7919) % 20011 end "
// A value whose __close handler loops for ever, and a coroutine suspended with one open.
#define QM_CLOSING(LOOP) "setmetatable({}, {__close = function() " LOOP " end})"
#define QM_SUSPENDED(LOOP) \
    "local co = coroutine.create(function() local x <close> = " QM_CLOSING(LOOP) " coroutine.yield() end) " \
    "coroutine.resume(co) "

// top: a chain of 1990 tables whose index and assignment lead to ABase, each a table walk of
// its own for every element read or written.
#define QM_CHAIN(ABase) \
    "local top = " ABase " for d = 1, 1990 do top = setmetatable({}, {__index = top, __newindex = top}) end "

// nest(): ADepth suspended coroutines, each closing handler closing the one made before it; the
// first one's handler runs LOOP.
#define QM_NESTED(ADepth, LOOP) \
    "local function nest() local last for i = 1, " ADepth " do local previous = last " \
    "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() " \
    "if previous then local ok, e = coroutine.close(previous) if not ok then error(e, 0) end else " LOOP " end " \
    "end}) coroutine.yield() end) coroutine.resume(co) last = co end local ok, e = coroutine.close(last) " \
    "if not ok then error(e, 0) end end "

// deep(ADepth, ALoop): the nesting of QM_NESTED with its depth and loop as arguments; deepest:
// the deepest nesting that does not fail with "C stack overflow".
#define QM_DEEPEST \
    "local function deep(depth, loop) local last for i = 1, depth do local previous = last " \
    "local co = coroutine.create(function() local x <close> = setmetatable({}, {__close = function() " \
    "if previous then local ok, e = coroutine.close(previous) if not ok then error(e, 0) end " \
    "elseif loop then while true do end end end}) coroutine.yield() end) coroutine.resume(co) last = co end " \
    "local ok, e = coroutine.close(last) if not ok then error(e, 0) end end " \
    "local low, high = 1, 60000 while low < high do local mid = (low + high + 1) // 2 " \
    "if pcall(deep, mid, false) then low = mid else high = mid - 1 end collectgarbage() end local deepest = low "

const TKind kKinds[] = {
    {"image", "", "quillmere.image(4096, 4096, 'indexed')"},
    {"clone", "local a = quillmere.image(4096, 4096, 'indexed')", "a:clone()"},
    {"sub", "local a = quillmere.image(4096, 4096, 'indexed')", "a:sub(1, 1, 4095, 4095)"},
    {"put", "local a, b = quillmere.image(4096, 4096, 'indexed'), quillmere.image(4096, 4096, 'indexed')",
     "a:put(b, 1, 1)"},
    {"rotated", "local a = quillmere.image(4096, 4096, 'indexed')", "a:rotated(90)"},
    {"flipped", "local a = quillmere.image(4096, 4096)", "a:flipped('v')"},
    {"scaled", "local a = quillmere.image(2048, 2048)", "a:scaled(2)"},
    {"row", "local a = quillmere.image(4096, 4096)", "a:row(7)"},
    {"json.decode", "local s = '[' .. ('1,'):rep(4000000) .. '0]'", "quillmere.json.decode(s)"},
    {"json.encode", "local t = {} for i = 1, 1000000 do t[i] = i end", "quillmere.json.encode(t)"},
    {"doc:cel", "", "doc:cel(1, 1)"},
    {"doc:compose", "", "doc:compose(1)"},
    {"doc:packSheet", "", "doc:packSheet()"},
    {"doc:setCel", "local a = quillmere.image(4096, 4096, 'indexed')", "doc:setCel(1, 1, a)"},
    {"doc:addFrame", "", "doc:addFrame() doc:deleteFrame(2)"},
    {"string.find", "local s = ('a'):rep(20000)", "string.find(s, '.-.-.-b')"},
    {"string.gsub", "local s = ('a'):rep(20000)", "string.gsub(s, '.-.-.-b', function() end)"},
    {"table.sort", QM_BIG_TABLE, "table.sort(t) t[1], t[#t] = t[#t], t[1]", 1000},
    {"table.sort small", QM_SMALL_TABLE, "table.sort(t)", 1000},
    {"table.sort reversed", QM_SMALL_TABLE, "table.sort(t, function(a, b) return a > b end)", 1000},
    {"table.concat", "local t = {} for i = 1, 1000000 do t[i] = 'ab' end", "table.concat(t)"},
    {"table.move", "local t = {}", "table.move(t, 1, 100000000, 2)"},
    {"table.insert", "local t = {} for i = 1, 4000000 do t[i] = i end", "table.insert(t, 1, 0) table.remove(t, 1)",
     1000},
    {"string.rep", "", "string.rep('a', 100000000)"},
    {"string.rep sep", "", "string.rep('a', 50000000, 'b')"},
    {"utf8.len", "local s = ('\\u{E9}'):rep(40000000)", "utf8.len(s)", 1000},
    {"utf8.codes", "local s = ('\\u{E9}'):rep(1000)", "for _, c in utf8.codes(s) do end"},
    {"string.byte", "local s = ('a'):rep(100000)", "string.byte(s, 1, -1)"},
    {"string.upper", "local s = ('a'):rep(50000000)", "s:upper()", 1000},
    {"load", "local s = ('x = 1 '):rep(2000000)", "load(s)", 1000},
    {"compare", "local a, b = ('a'):rep(50000000) .. 'a', ('a'):rep(50000000) .. 'b'", "local _ = a < b", 1000},
    // Script code that Lua runs on its own: closing handlers, message handlers, metamethods
    // called from the library, coroutines inside coroutines.
    {"__close at coroutine.close", "", QM_SUSPENDED("while true do end") "coroutine.close(co)"},
    {"__close at coroutine.close, concat", "local t = {} for i = 1, 1000000 do t[i] = 'ab' end",
     QM_SUSPENDED("while true do table.concat(t) end") "coroutine.close(co)"},
    {"__close at a block's end", "", "do local x <close> = " QM_CLOSING("while true do end") " end"},
    {"__close on an error", "",
     "pcall(function() local x <close> = " QM_CLOSING("while true do end") " error('x') end)"},
    {"message handler", "", "xpcall(error, function() while true do end end)"},
    {"metamethod from the library", "",
     "tostring(setmetatable({}, {__tostring = function() while true do end end}))"},
    {"coroutine three deep", "",
     "coroutine.wrap(function() coroutine.wrap(function() coroutine.wrap(function() while true do end end)() end)() "
     "end)()"},
    {"os.date", "local f = ('%c'):rep(1000000)", "os.date(f)"},
    {"collectgarbage", "local t = {} for i = 1, 3000000 do t[i] = {} end", "collectgarbage()", 1500},
    // The same heap without a collection in the loop: what closing the state costs.
    {"large heap", "local t = {} for i = 1, 3000000 do t[i] = {} end", "local _ = t", 1500},
    {"endless recursion", "local function f(n) return f(n + 1) + 1 end", "pcall(f, 1)"},
    // Library loops with nothing to allocate, the collector in its generational mode, and
    // closing handlers nested deeply.
    {"string.rep empty", "", "string.rep('', math.maxinteger)"},
    {"string.rep empty sep", "", "string.rep('', 1 << 62, '')"},
    {"table.insert made-up length", "local t = setmetatable({}, {__len = function() return 1 << 40 end})",
     "table.insert(t, 1, 0)"},
    {"table.move host object", "local img = quillmere.image(1, 1)", "table.move(img, 1, 1 << 40, 1, {})"},
    {"collectgarbage generational", "collectgarbage('generational') local t = {} for i = 1, 3000000 do t[i] = {} end",
     "collectgarbage()", 1500},
    {"collectgarbage step", "local t = {} for i = 1, 3000000 do t[i] = {} end", "collectgarbage('step', 1 << 30)", 1500},
    {"__close 300 closings deep, concat", "local t = {} for i = 1, 1000000 do t[i] = 'ab' end " QM_NESTED("300", "while true do table.concat(t) end"),
     "pcall(nest)"},
    {"closings nested to C stack overflow", QM_NESTED("30000", ""), "pcall(nest)"},
    // As deep as the C stack guard lets closings nest, found by halving, the innermost handler
    // looping: the stop is heard at the bottom and unwinds through every level.
    {"closings nested as deep as the guard allows", QM_DEEPEST, "pcall(deep, deepest, true)", 8000},
    // Library loops that call only C functions, or walk long chains of index tables: lengths
    // that __len makes up (negative ones too), C functions as metamethods and orders, chains of
    // 1990 tables in front of the elements.
    {"table.insert negative __len", "local t = setmetatable({}, {__len = function() return -2 end})",
     "table.insert(t, math.mininteger + 1, 0)"},
    {"table.remove negative __len", "local t = setmetatable({}, {__len = function() return -2 end})",
     "table.remove(t, math.mininteger)"},
    {"table.sort C metamethods", "local t = setmetatable({}, {__len = function() return (1 << 31) - 2 end, "
     "__index = rawlen, __newindex = rawequal})", "table.sort(t)"},
    {"table.sort rawequal order", "local t = {} for i = 1, 8000000 do t[i] = i end", "table.sort(t, rawequal)", 1500},
    {"table.sort with NaN", "local t = {} for i = 1, 1000000 do t[i] = (i * 7919) % 1000003 end t[7] = 0/0",
     "table.sort(t)", 1000},
    {"table.sort through a chain", "local base = {} for i = 1, 100000 do base[i] = (i * 7919) % 100003 end "
     QM_CHAIN("base") "local t = setmetatable({}, {__index = top, __newindex = top, __len = function() return 100000 end})",
     "table.sort(t)", 600},
    {"table.concat C __index", "local t = setmetatable({}, {__len = function() return 1 << 40 end, __index = rawlen})",
     "table.concat(t)"},
    {"table.concat through a chain", "local base = {} for i = 1, 100000 do base[i] = 'ab' end " QM_CHAIN("base")
     "local t = setmetatable({}, {__index = top, __len = function() return 100000 end})", "table.concat(t)", 600},
    {"table.concat of numbers", "local t = {} for i = 1, 4000000 do t[i] = i + 0.5 end", "table.concat(t)", 1000},
    {"table.unpack through a chain", "local base = {} for i = 1, 400000 do base[i] = i end " QM_CHAIN("base"),
     "table.unpack(top, 1, 400000)", 800},
    {"table.move through a chain", "local base = {} " QM_CHAIN("base"), "table.move(top, 1, 60000, 2)", 600},
    {"table.insert through a chain", "local base = {} for i = 1, 60000 do base[i] = i end " QM_CHAIN("base")
     "local t = setmetatable({}, {__index = top, __newindex = top, __len = function() return 60000 end})",
     "table.insert(t, 1, 0)", 600},
    {"load of a reader's long piece", "local s = ('x = 1 '):rep(8000000)",
     "local r = s load(function() local p = r r = nil return p end)", 1000},
    {"load of a C reader", "", "load(os.time)"},
    {"string.format long", "local f = ('x'):rep(40000000)", "string.format(f)", 1000},
    {"string.format many arguments", "local t = {} for i = 1, 900000 do t[i] = 0.5 end local f = ('%.40f'):rep(900000)",
     "string.format(f, table.unpack(t))", 1000},
    {"os.date long UTC", "local f = '!' .. ('%c!*t'):rep(1000000)", "os.date(f)"},
    {"table.move between tables equal by __eq", "local mt = {__eq = function() return true end} "
     "local a, b = setmetatable({}, mt), setmetatable({}, mt)", "table.move(a, 1, 1 << 40, 2, b)"},
    {"string.packsize long", "local f = (' '):rep(40000000)", "string.packsize(f)", 1000},
    {"string.pack long", "local f = (' '):rep(40000000)", "string.pack(f)", 1000},
    {"tonumber with a base", "local s = ('1'):rep(60000000)", "tonumber(s, 10)", 1000},
    {"utf8.offset", "local s = ('\\u{E9}'):rep(50000000)", "utf8.offset(s, 50000000)", 1000},
    {"utf8.codes continuation run", "local s = ('\\x80'):rep(100000000)", "for _ in utf8.codes(s) do end", 1000},
    {"collectgarbage incremental step size", "collectgarbage('incremental', 200, 100, 40) local t = {} "
     "for i = 1, 3000000 do t[i] = {} end", "for i = 1, 1000 do local _ = {} end", 1500},
    // One call over a table emptied of 8 million elements, and the dump of a function of
    // 2 million constants.
    {"next over an emptied table", "local t = {} for i = 1, 1 << 23 do t[i] = true end for i = 1, 1 << 23 do t[i] = nil end",
     "next(t)", 1000},
    {"string.dump long", "local p = {} for i = 1, 2000000 do p[i] = i + 0.5 end local s = table.concat(p, ',') p = nil "
     "collectgarbage() local f = assert(load('return {' .. s .. '}')) s = nil", "string.dump(f)", 6000},
};

// Calls that write one long text, where a single step of the library would be long: slow
// conversions of string.format (fixed-point numbers of 300 digits, numbers with an exponent and
// 99 digits), control bytes that "%q" writes as numbers (short texts in many arguments, long
// ones in a call of a few), and long repetitions and mappings.
const TKind kWritingKinds[] = {
    {"string.format %f of 1e308, 99,000", "local f = ('%f'):rep(99000) local t = {} for i = 1, 99000 do t[i] = 1e308 end",
     "string.format(f, table.unpack(t))", 1000},
    {"string.format %.99f of -1.8e308, 60,000",
     "local f = ('%.99f'):rep(60000) local t = {} for i = 1, 60000 do t[i] = -1.7976931348623157e308 end",
     "string.format(f, table.unpack(t))", 1000},
    {"string.format %.99e of 1e308, 50,000", "local f = ('%.99e'):rep(50000) local t = {} for i = 1, 50000 do t[i] = 1e308 end",
     "string.format(f, table.unpack(t))", 1000},
    {"string.format %q of 4,096 control texts of 8 KiB",
     "local s = ('\\1'):rep(8192) local f = ('%q'):rep(4096) local t = {} for i = 1, 4096 do t[i] = s end",
     "string.format(f, table.unpack(t))", 1000},
    {"string.format %q of 8 control texts of 4 MiB", "local s = ('\\1'):rep((4 << 20) - 1)",
     "string.format('%q%q%q%q%q%q%q%q', s, s, s, s, s, s, s, s)", 1000},
    {"string.rep of a 1 MiB text", "local s = ('ab'):rep(1 << 19)", "string.rep(s, 80)", 1000},
    {"string.upper of a 3 MiB text", "local s = ('ab'):rep(3 << 19)", "s:upper()", 1000},
};

// Run as exporters: out is the output folder.
const TKind kExportKinds[] = {
    {"out:text", "local s = ('x'):rep(100000000)", "out:text('big.txt', s)", 1000},
    {"out:bytes", "local s = ('x'):rep(100000000)", "out:bytes('big.bin', s)", 1000},
};

struct TLatency {
    double Wall = 0;  // seconds from the request to the end of the run
    double Cpu = 0;   // of them, the seconds the script's thread ran: what a loaded machine
                      // cannot stretch
    double HeardCpu = 0;  // of those, the ones before the run saw the request
};

double Seconds(const timespec& A) { return static_cast<double>(A.tv_sec) + static_cast<double>(A.tv_nsec) / 1e9; }

// Runs the command (or exporter) of AKind on a thread of its own until a stop asked after
// AAfterMs.
TLatency StopLatency(const TKind& AKind, int32_t AAfterMs, bool AExporter = false)
{
    const std::string file = Folder() + "/stop.lua";
    std::ofstream(file) << "return { kind = '" << (AExporter ? "exporter', export = function(doc, out) "
                                                                   : "command', run = function(doc) ")
                        << AKind.Setup << " while true do " << AKind.Call << " end end }";
    qm::TScriptInfo info;
    info.Id = "stop";
    info.FileName = file;
    info.Reload();
    if (!info.Error.empty()) throw std::runtime_error(info.Error);
    qm::TSpriteDocument document(qm::TDocumentKind::Animation, kSide, kSide);
    document.Palette().Add(0xFFFF0000u, "");
    qm::THistory history(1 << 24);
    std::atomic<bool> requested{false};
    TClock::time_point endWall;
    timespec endCpu{}, heardCpu{};
    const qm::TLuaProgressEvent progress = [&](qm::TLuaRuntime&, bool& AStop) {
        AStop = requested.load();
        if (AStop && heardCpu.tv_sec == 0 && heardCpu.tv_nsec == 0) ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &heardCpu);
    };
    if (AExporter) qm::ScriptLibrary().Configure("", Folder(), {});
    // The run reads the caller's flag (the exporter's through its scope).
    qm::SetRuntimeSetupForTesting([&](qm::TLuaRuntime& ARuntime) { ARuntime.SetStopFlag(&requested); });
    std::thread script([&] {
        try {
            if (AExporter) {
                const qm::TScriptExportScope scope({progress, &requested, 0});
                qm::TExportTarget target = qm::TExportTarget::Default(qm::TExportKind::Script);
                target.Script = "stop";
                qm::RunScriptExport(document, target, Folder() + "/out/stop.txt");
            } else {
                qm::RunScriptCommand(document, history, info, "", {true, 0, 0, 1, 2}, progress, 0);
            }
        } catch (const std::exception&) {
        }
        endWall = TClock::now();
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &endCpu);
    });
    clockid_t cpuClock{};
    ::pthread_getcpuclockid(script.native_handle(), &cpuClock);
    std::this_thread::sleep_for(std::chrono::milliseconds(AAfterMs));
    timespec askedCpu{};
    ::clock_gettime(cpuClock, &askedCpu);
    const TClock::time_point askedWall = TClock::now();
    qm::TLuaRuntime::RaiseStopFlag(requested);
    script.join();
    qm::SetRuntimeSetupForTesting(nullptr);
    return {std::chrono::duration<double>(endWall - askedWall).count(), Seconds(endCpu) - Seconds(askedCpu),
            heardCpu.tv_sec == 0 && heardCpu.tv_nsec == 0 ? 0 : Seconds(heardCpu) - Seconds(askedCpu)};
}

void MeasureStop(benchmark::State& AState, const TKind& AKind, bool AExporter)
{
    AState.SetLabel(AKind.Name);
    double worstWall = 0, worstCpu = 0, worstHeard = 0;
    for (auto _ : AState) {
        const TLatency latency = StopLatency(AKind, AKind.AfterMs, AExporter);
        worstWall = std::max(worstWall, latency.Wall);
        worstCpu = std::max(worstCpu, latency.Cpu);
        worstHeard = std::max(worstHeard, latency.HeardCpu);
        AState.SetIterationTime(latency.Cpu);
    }
    AState.counters["worst_cpu_ms"] = worstCpu * 1000;
    AState.counters["worst_wall_ms"] = worstWall * 1000;
    AState.counters["worst_heard_cpu_ms"] = worstHeard * 1000;
}

void BM_StopDuringHostCall(benchmark::State& AState) { MeasureStop(AState, kKinds[AState.range(0)], false); }
void BM_StopDuringExport(benchmark::State& AState) { MeasureStop(AState, kExportKinds[AState.range(0)], true); }
void BM_StopDuringWriting(benchmark::State& AState) { MeasureStop(AState, kWritingKinds[AState.range(0)], false); }

double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return Seconds(now);
}

// The longest time between two progress reports while the loop of AKind runs for about a second
// after its setup, before the stop: wall-clock and of the script's thread (the reports run on
// it), in milliseconds.
TLatency LongestProgressGap(const TKind& AKind)
{
    const std::string file = Folder() + "/gap.lua";
    std::ofstream(file) << "return { kind = 'command', run = function(doc) " << AKind.Setup
                        << " doc:setPixel(1, 1, 0, 0, 1) while true do " << AKind.Call << " end end }";
    qm::TScriptInfo info;
    info.Id = "gap";
    info.FileName = file;
    info.Reload();
    if (!info.Error.empty()) throw std::runtime_error(info.Error);
    qm::TSpriteDocument document(qm::TDocumentKind::Animation, 64, 64);
    document.Palette().Add(0xFFFF0000u, "");
    qm::THistory history(1 << 24);
    TClock::time_point last{}, started{}, begun{};
    double lastCpu = 0;
    TLatency longest;
    try {
        qm::RunScriptCommand(document, history, info, "", {true, 0, 0, 1, 2},
                             [&](qm::TLuaRuntime&, bool& AStop) {
                                 const TClock::time_point now = TClock::now();
                                 const double cpu = ThreadSeconds();
                                 if (started == TClock::time_point{}) {
                                     // The setup ends by setting a pixel (a loop that replaces the
                                     // cel hides it: then the gaps count from the third second).
                                     if (begun == TClock::time_point{}) begun = now;
                                     if (document.Cel(0, 0).GetPixel(0, 0) == 1 || now - begun > std::chrono::seconds(3)) {
                                         started = last = now;
                                         lastCpu = cpu;
                                     }
                                     return;
                                 }
                                 longest.Wall = std::max(longest.Wall, std::chrono::duration<double>(now - last).count());
                                 longest.Cpu = std::max(longest.Cpu, cpu - lastCpu);
                                 last = now;
                                 lastCpu = cpu;
                                 AStop = now - started > std::chrono::milliseconds(1000);
                             },
                             0);
    } catch (const std::exception&) {
    }
    return longest;
}

void MeasureGap(benchmark::State& AState, const TKind& AKind)
{
    AState.SetLabel(AKind.Name);
    TLatency worst;
    for (auto _ : AState) {
        const TLatency gap = LongestProgressGap(AKind);
        worst.Wall = std::max(worst.Wall, gap.Wall);
        worst.Cpu = std::max(worst.Cpu, gap.Cpu);
        AState.SetIterationTime(gap.Cpu);
    }
    AState.counters["worst_gap_cpu_ms"] = worst.Cpu * 1000;
    AState.counters["worst_gap_wall_ms"] = worst.Wall * 1000;
}

void BM_ProgressGap(benchmark::State& AState) { MeasureGap(AState, kKinds[AState.range(0)]); }

// Loops at the bottom of a recursion 190,000 calls deep: arming the hook marks every frame of
// the stack, at the stop and at every progress report. Stop latency and progress gaps as above.
const TKind kDeepKinds[] = {
    {"empty loop 190000 calls deep",
     "local function g(n) if n == 0 then while true do end end return g(n - 1) + 1 end", "g(190000)", 1000},
    {"additions 190000 calls deep",
     "local function g(n) if n == 0 then local s = 0 while true do s = s + 1 end end return g(n - 1) + 1 end",
     "g(190000)", 1000},
};

void BM_StopDeepInRecursion(benchmark::State& AState) { MeasureStop(AState, kDeepKinds[AState.range(0)], false); }

void BM_ProgressGapDeepInRecursion(benchmark::State& AState) { MeasureGap(AState, kDeepKinds[AState.range(0)]); }

BENCHMARK(BM_StopDeepInRecursion)
    ->DenseRange(0, static_cast<int>(std::size(kDeepKinds)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ProgressGapDeepInRecursion)
    ->DenseRange(0, static_cast<int>(std::size(kDeepKinds)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A recursion: an endless one until Lua's "stack overflow" ends the run (under a limit of 10 s,
// which it must never reach), and one of 190,000 levels with the runtime's hook and without any
// hook. Goal: the endless one well under a second, the deep one as quick with the hook as
// without.
const char kEndlessRecursion[] = "local function f(n) return f(n + 1) + 1 end f(1)";
const char kDeepRecursion[] =
    "local function g(n) if n == 0 then return 0 end return g(n - 1) + 1 end return g(190000)";

void BM_Recursion(benchmark::State& AState)
{
    const int64_t which = AState.range(0);
    std::string outcome;
    for (auto _ : AState) {
        qm::TLuaRuntime runtime;
        runtime.SetTimeoutMs(10000);
        const TClock::time_point start = TClock::now();
        try {
            if (which < 2) {
                runtime.Run(which == 0 ? kEndlessRecursion : kDeepRecursion, "recursion.lua", 0);
                outcome = "ran";
            } else {
                const qm::TLuaApi& lua = qm::LuaApi;
                lua_State* state = runtime.State();
                lua.luaL_loadbufferx(state, kDeepRecursion, sizeof(kDeepRecursion) - 1, "=recursion", "t");
                lua.lua_sethook(state, nullptr, 0, 0);
                outcome = lua.lua_pcallk(state, 0, 0, 0, 0, nullptr) == LUA_OK ? "ran" : "failed";
            }
        } catch (const std::exception& E) {
            outcome = E.what();
        }
        AState.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count());
    }
    // The label says how the run ended: "ran", a stack overflow or the limit's message.
    AState.SetLabel(std::string(which == 0 ? "endless" : which == 1 ? "190000 levels" : "190000 levels, no hook") +
                    ": " + (outcome.find("stack overflow") != std::string::npos ? "stack overflow" : outcome));
}

BENCHMARK(BM_Recursion)->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// From a caller's Stop to the end of a plain loop of Lua code in a small state, where the end is
// the stop's hearing: the flag set alone, heard at the watchdog's next turn (way 0), or raised
// with TLuaRuntime::RaiseStopFlag, which arms the run at once from the asking thread (way 1).
// Wall-clock milliseconds, the median and the worst of the runs; on a loaded machine the
// watchdog's turn waits for a core.
void BM_StopHeard(benchmark::State& AState)
{
    const bool armed = AState.range(0) == 1;
    qm::TLuaRuntime runtime;
    runtime.SetTimeoutMs(0);
    std::atomic<bool> flag{false}, started{false};
    runtime.SetStopFlag(&flag);
    runtime.Register("started", [&](qm::TLuaRuntime&) {
        started = true;
        return 0;
    });
    std::vector<double> latencies;
    for (auto _ : AState) {
        flag = false;
        started = false;
        TClock::time_point asked;
        std::thread asker([&] {
            while (!started) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            asked = TClock::now();
            if (armed) qm::TLuaRuntime::RaiseStopFlag(flag);
            else flag = true;
        });
        try {
            runtime.Run("started() local n = 0 while true do n = n + 1 end", "heard.lua", 0);
        } catch (const std::exception&) {
        }
        const TClock::time_point ended = TClock::now();
        asker.join();
        const double seconds = std::chrono::duration<double>(ended - asked).count();
        latencies.push_back(seconds * 1000);
        AState.SetIterationTime(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    AState.SetLabel(armed ? "armed by the asking thread" : "flag alone, the watchdog's turn");
    AState.counters["median_wall_ms"] = latencies[latencies.size() / 2];
    AState.counters["worst_wall_ms"] = latencies.back();
}

BENCHMARK(BM_StopHeard)->DenseRange(0, 1)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StopDuringHostCall)
    ->DenseRange(0, static_cast<int>(std::size(kKinds)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StopDuringExport)
    ->DenseRange(0, static_cast<int>(std::size(kExportKinds)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StopDuringWriting)
    ->DenseRange(0, static_cast<int>(std::size(kWritingKinds)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ProgressGap)
    ->DenseRange(0, static_cast<int>(std::size(kKinds)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
