// From Stop to the script's end, for every kind of host call, on a 4096 x 4096 document: the
// script calls one host function in an endless loop, another thread asks for the stop as the
// Stop button does (the progress handler sees the request), and the time from the request to
// the end of the run is measured: the time the script's thread ran in it (the benchmark's
// time; a loaded machine does not stretch it) and the wall-clock time. The end includes
// closing the state and rolling the document back. Goal: under 100 ms for every kind.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <time.h>

#include "BenchFolder.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"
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
};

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
};

struct TLatency {
    double Wall = 0;  // seconds from the request to the end of the run
    double Cpu = 0;   // of them, the seconds the script's thread ran: what a loaded machine
                      // cannot stretch
};

double Seconds(const timespec& A) { return static_cast<double>(A.tv_sec) + static_cast<double>(A.tv_nsec) / 1e9; }

// Runs the command of AKind on a thread of its own until a stop asked after AAfterMs.
TLatency StopLatency(const TKind& AKind, int32_t AAfterMs)
{
    const std::string file = Folder() + "/stop.lua";
    std::ofstream(file) << "return { kind = 'command', run = function(doc) " << AKind.Setup << " while true do "
                        << AKind.Call << " end end }";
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
    timespec endCpu{};
    std::thread script([&] {
        try {
            qm::RunScriptCommand(document, history, info, "", {true, 0, 0, 1, 2},
                                 [&](qm::TLuaRuntime&, bool& AStop) { AStop = requested.load(); }, 0);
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
    requested = true;
    script.join();
    return {std::chrono::duration<double>(endWall - askedWall).count(), Seconds(endCpu) - Seconds(askedCpu)};
}

void BM_StopDuringHostCall(benchmark::State& AState)
{
    const TKind& kind = kKinds[AState.range(0)];
    AState.SetLabel(kind.Name);
    double worstWall = 0, worstCpu = 0;
    for (auto _ : AState) {
        const TLatency latency = StopLatency(kind, 400);
        worstWall = std::max(worstWall, latency.Wall);
        worstCpu = std::max(worstCpu, latency.Cpu);
        AState.SetIterationTime(latency.Cpu);
    }
    AState.counters["worst_cpu_ms"] = worstCpu * 1000;
    AState.counters["worst_wall_ms"] = worstWall * 1000;
}
BENCHMARK(BM_StopDuringHostCall)
    ->DenseRange(0, static_cast<int>(std::size(kKinds)) - 1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
