// Scripts against the same work written in C++: a command that sets every pixel of a 512 x 512
// cel, an exporter that writes 100 frames, and an effect rendered over 16 frames of 128 x 128.
// Plain Lua code and the library calls scripts make most, run by the program (as an exporter of
// the console, and through the runtime) against the same Lua library run bare.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchFolder.h"
#include "algorithms/UCompositor.h"
#include "algorithms/UPngWriter.h"
#include "export/UExportRunner.h"
#include "model/UHistory.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptCommand.h"
#include "scripting/UScriptEffect.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"

namespace {

namespace fs = std::filesystem;

const std::string& Folder() { return qm::bench::BenchFolder(); }

std::string WriteScript(const std::string& AName, const std::string& ACode)
{
    const std::string path = (fs::path(Folder()) / AName).string();
    std::ofstream(path, std::ios::trunc) << ACode;
    return path;
}

qm::TScriptInfo ScriptInfo(const std::string& AId, const std::string& ACode)
{
    qm::TScriptInfo info;
    info.Id = AId;
    info.FileName = WriteScript(AId + ".lua", ACode);
    info.Reload();
    return info;
}

std::unique_ptr<qm::TSpriteDocument> Canvas()
{
    auto doc = std::make_unique<qm::TSpriteDocument>(qm::TDocumentKind::Static, 512, 512);
    for (int i = 0; i < 8; ++i) doc->Palette().Add(0xFF000000u + static_cast<uint32_t>(i * 0x1F1F1F), "");
    return doc;
}

void BM_ScriptCommandSetPixel(benchmark::State& AState)
{
    const qm::TScriptInfo info = ScriptInfo("fill", R"lua(return { kind = "command", run = function(doc)
        for y = 0, 511 do for x = 0, 511 do doc:setPixel(1, 1, x, y, 1 + (x + y) % 8) end end end })lua");
    for (auto _ : AState) {
        auto doc = Canvas();
        qm::THistory history(int64_t{1} << 30);
        benchmark::DoNotOptimize(qm::RunScriptCommand(*doc, history, info, "", {}, nullptr, 0));
    }
}
BENCHMARK(BM_ScriptCommandSetPixel)->Unit(benchmark::kMillisecond);

// The pattern functions as a tokenizer uses them: 100,000 searches through a 64 KiB text, a
// substitution by a function over 10,000 words and a walk over them with gmatch.
void BM_ScriptPatternCalls(benchmark::State& AState)
{
    qm::TLuaRuntime runtime;
    runtime.Run("text = ('word, ' ):rep(10000):sub(1, 65536)", "setup.lua", 0);
    for (auto _ : AState) {
        benchmark::DoNotOptimize(runtime.Evaluate(R"lua(
            local n, i = 0, 1
            for k = 1, 100000 do
                local a, b = text:find('%a+', i)
                if not a then i = 1 else i = b + 1 n = n + 1 end
            end
            local s = text:gsub('%a+', function(w) return w:upper() end)
            for w in s:gmatch('%a+') do n = n + 1 end
            return n)lua"));
    }
}
BENCHMARK(BM_ScriptPatternCalls)->Unit(benchmark::kMillisecond);

void BM_CppSetPixel(benchmark::State& AState)
{
    for (auto _ : AState) {
        auto doc = Canvas();
        qm::TPixelBuffer& cel = doc->Cel(0, 0);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) cel.SetPixel(x, y, static_cast<uint8_t>(1 + (x + y) % 8));
        doc->NotifyPixelsChanged(0, 0, cel.Bounds());
        benchmark::DoNotOptimize(cel.GetPixel(5, 5));
    }
}
BENCHMARK(BM_CppSetPixel)->Unit(benchmark::kMillisecond);

std::unique_ptr<qm::TSpriteDocument> Animation()
{
    auto doc = std::make_unique<qm::TSpriteDocument>(qm::TDocumentKind::Animation, 32, 32);
    doc->Palette().Add(0xFFFF0000u, "");
    for (int i = 1; i < 100; ++i) doc->AddFrame(-1, 100);
    for (int i = 0; i < 100; ++i) doc->Cel(0, i).SetPixel(i % 32, i / 4, 1);
    return doc;
}

void BM_ScriptExport100Frames(benchmark::State& AState)
{
    WriteScript("frames.lua", R"lua(return { kind = "exporter", export = function(doc, out, params)
        for i = 1, #doc.frames do out:png(params.baseName .. "_" .. i .. ".png", doc:compose(i)) end end })lua");
    qm::ScriptLibrary().Configure(Folder(), "", {});
    auto doc = Animation();
    qm::TExportTarget target;
    target.Kind = qm::TExportKind::Script;
    target.Script = "frames";
    const std::string output = (fs::path(Folder()) / "out" / "anim.png").string();
    fs::create_directories(fs::path(output).parent_path());
    for (auto _ : AState) benchmark::DoNotOptimize(qm::RunScriptExport(*doc, target, output));
}
BENCHMARK(BM_ScriptExport100Frames)->Unit(benchmark::kMillisecond);

void BM_CppExport100Frames(benchmark::State& AState)
{
    auto doc = Animation();
    const fs::path folder = fs::path(Folder()) / "cpp";
    fs::create_directories(folder);
    for (auto _ : AState)
        for (int i = 0; i < 100; ++i) {
            const qm::TRgbaImage image = qm::RenderFrame(*doc, i);
            std::ofstream out(folder / ("anim_" + std::to_string(i + 1) + ".png"), std::ios::binary | std::ios::trunc);
            qm::WritePngRgba(out, image.Width, image.Height, image.Pixels);
        }
}
BENCHMARK(BM_CppExport100Frames)->Unit(benchmark::kMillisecond);

std::unique_ptr<qm::TEffectInput> EffectInput(const qm::TPalette& APalette)
{
    auto area = qm::TPixelBuffer::Create(128, 128);
    area->Clear(1);
    auto source = qm::TPixelBuffer::Create(128, 128);
    source->FillRect({32, 32, 96, 96}, 1);
    auto input = std::make_unique<qm::TEffectInput>(qm::TRect{0, 0, 128, 128}, std::move(area), std::move(source),
                                                    APalette, false);
    input->Settings.Frames = 16;
    return input;
}

void BM_ScriptEffect16Frames(benchmark::State& AState)
{
    const qm::TScriptInfo info = ScriptInfo("ring", R"lua(return { kind = "effect", animated = true, frames = 16,
      render = function(input, frame, out)
        for y = 0, input.height - 1 do for x = 0, input.width - 1 do
          local d = input:distance(x, y)
          if d > 0 and d <= 1 + frame % 4 then out:paint(x, y, 1) end
        end end end })lua");
    const qm::TScriptEffect effect(info);
    qm::TPalette palette;
    palette.Add(0xFFFF0000u, "");
    const auto input = EffectInput(palette);
    for (auto _ : AState)
        for (int frame = 0; frame < 16; ++frame) {
            qm::TEffectOutput output(128, 128);
            effect.Render(*input, frame, output);
            benchmark::DoNotOptimize(output.Clipped);
        }
}
BENCHMARK(BM_ScriptEffect16Frames)->Unit(benchmark::kMillisecond);

void BM_CppEffect16Frames(benchmark::State& AState)
{
    qm::TPalette palette;
    palette.Add(0xFFFF0000u, "");
    const auto input = EffectInput(palette);
    for (auto _ : AState)
        for (int frame = 0; frame < 16; ++frame) {
            qm::TEffectOutput output(128, 128);
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) {
                    const float d = input->Distance(x, y);
                    if (d > 0 && d <= 1 + frame % 4) qm::PaintIndex(*input, output, x, y, 1);
                }
            benchmark::DoNotOptimize(output.Clipped);
        }
}
BENCHMARK(BM_CppEffect16Frames)->Unit(benchmark::kMillisecond);

// ---- Lua's own speed

// Each case is timed by the script itself with os.clock (the process's time, as a console run
// is measured), from after its setup and a full collection to its end. Without the collection
// the timed part pays for whatever the collector's cycle still owes for the setup's objects, and
// that depends on the heap the state had before the setup (the exporter's has the API and the
// document), not on the calls timed: after the million texts of the concat cases it was some
// 90 ms of a timed part of 130.
struct TSpeedCase {
    const char* Name;
    const char* Setup;
    const char* Timed;
};

const TSpeedCase kSpeedCases[] = {
    {"10M additions", "local s = 0", "for i = 1, 10000000 do s = s + i end"},
    {"table.concat 1M texts", "local t = {} for i = 1, 1000000 do t[i] = 'text' .. i end", "local s = table.concat(t)"},
    {"table.concat 1M texts, separator", "local t = {} for i = 1, 1000000 do t[i] = 'text' .. i end",
     "local s = table.concat(t, ', ')"},
    {"table.insert/remove 1M at the end", "local t = {}",
     "for i = 1, 1000000 do table.insert(t, i) end for i = 1, 1000000 do table.remove(t) end"},
    {"string.format 1M", "local f = string.format",
     "for i = 1, 1000000 do local s = f('%d: %s %5.2f', i, 'item', i / 3) end"},
    {"string.format 1M, one text", "", "for i = 1, 1000000 do local s = string.format('%s', 'item') end"},
    // Library calls that do little work each: the runtime's guarded functions leave them to the
    // library's own.
    {"table.unpack of 8 values 1M", "local t = {1, 2, 3, 4, 5, 6, 7, 8}",
     "for i = 1, 1000000 do local a, b, c, d, e, f, g, h = table.unpack(t) end"},
    {"string.upper/lower of short texts 1M", "local s, u = 'Hello, World', 'MIXED case Text'",
     "for i = 1, 1000000 do local a, b = s:upper(), u:lower() end"},
    {"string.rep('ab', 8) 1M", "", "for i = 1, 1000000 do local s = string.rep('ab', 8) end"},
    {"table.insert 1M at the end", "local t = {}", "for i = 1, 1000000 do table.insert(t, i) end"},
    {"table.remove 1M at the end", "local t = {} for i = 1, 1000000 do t[i] = i end",
     "for i = 1, 1000000 do table.remove(t) end"},
    {"os.date 200k", "", "for i = 1, 200000 do local s = os.date('%Y-%m-%d %H:%M:%S', i) end"},
    {"table.sort 1000 numbers 300 times, order function",
     "local function less(a, b) return a < b end local t = {}",
     "for k = 1, 300 do for i = 1, 1000 do t[i] = (i * 7919 + k) % 1009 end table.sort(t, less) end"},
    // The additions at the bottom of a recursion 190,000 calls deep: setting a hook marks every
    // frame of the stack.
    {"10M additions 190000 calls deep",
     "local function deep(n, f) if n == 0 then return f() end return deep(n - 1, f) + 0 end",
     "deep(190000, function() local s = 0 for i = 1, 10000000 do s = s + i end return s end)"},
};

std::string SpeedChunk(const TSpeedCase& ACase)
{
    return std::string(ACase.Setup) + "\ncollectgarbage()\nlocal c0 = os.clock()\n" + ACase.Timed + "\nreturn os.clock() - c0\n";
}

// The same Lua library, bare: its standard libraries, with no hook at all (the yardstick), or with a
// C count hook every 10,000 instructions that only looks at a flag, as a host that keeps a hook
// set to stop a script would need at least.
std::atomic<bool> GBareStop{false};

void BareHook(lua_State* AThread, lua_Debug*)
{
    if (!GBareStop.load(std::memory_order_relaxed)) return;
    qm::LuaApi.lua_pushstring(AThread, "stopped");
    qm::LuaApi.lua_error(AThread);
}

void* BareAllocate(void*, void* ABlock, size_t, size_t ANewSize)
{
    if (ANewSize == 0) {
        std::free(ABlock);
        return nullptr;
    }
    return std::realloc(ABlock, ANewSize);
}

double RunBare(const std::string& AChunk, bool AHooked)
{
    const qm::TLuaApi& lua = qm::LuaApi;
    lua_State* state = lua.lua_newstate(BareAllocate, nullptr);
    const struct {
        const char* Name;
        lua_CFunction Open;
    } libraries[] = {{"_G", lua.luaopen_base},       {"coroutine", lua.luaopen_coroutine}, {"table", lua.luaopen_table},
                     {"os", lua.luaopen_os},         {"string", lua.luaopen_string},       {"utf8", lua.luaopen_utf8},
                     {"math", lua.luaopen_math}};
    for (const auto& library : libraries) {
        lua.luaL_requiref(state, library.Name, library.Open, 1);
        lua.lua_settop(state, 0);
    }
    if (AHooked) lua.lua_sethook(state, BareHook, LUA_MASKCOUNT, 10000);
    double seconds = -1;
    if (lua.luaL_loadbufferx(state, AChunk.data(), AChunk.size(), "=speed", "t") == LUA_OK &&
        lua.lua_pcallk(state, 0, 1, 0, 0, nullptr) == LUA_OK)
        seconds = lua.lua_tonumberx(state, -1, nullptr);
    lua.lua_close(state);
    if (seconds < 0) throw std::runtime_error("the bare run failed");
    return seconds;
}

// AProgress: with a progress handler that does nothing, as the window's runs have one (it is
// called every 50 ms).
double RunThroughRuntime(const std::string& AChunk, bool AProgress)
{
    qm::TLuaRuntime runtime;
    runtime.SetTimeoutMs(60000);
    if (AProgress) runtime.SetOnProgress([](qm::TLuaRuntime&, bool&) {});
    return std::stod(runtime.Evaluate(AChunk));
}

// As the console runs an export target of kind Script: the exporter prints its time.
double RunAsExporter(const std::string& AChunk)
{
    WriteScript("speed.lua", "return { kind = 'exporter', export = function(doc, out) print((function()\n" + AChunk +
                                 "\nend)()) end }");
    qm::ScriptLibrary().Configure(Folder(), "", {});
    qm::TSpriteDocument doc(qm::TDocumentKind::Static, 8, 8);
    qm::TExportTarget target;
    target.Kind = qm::TExportKind::Script;
    target.Script = "speed";
    const std::string output = (fs::path(Folder()) / "out" / "speed.txt").string();
    fs::create_directories(fs::path(output).parent_path());
    const std::vector<std::string> lines = qm::RunScriptExport(doc, target, output);
    if (lines.empty()) throw std::runtime_error("the exporter printed nothing");
    return std::stod(lines.back());
}

enum TWay : int64_t { BareHooked, Runtime, Exporter, Bare, RuntimeWithProgress };

const char* WayName(int64_t AWay)
{
    switch (AWay) {
    case BareHooked: return "bare with a count hook";
    case Runtime: return "runtime";
    case Exporter: return "exporter";
    case Bare: return "bare";
    default: return "runtime with progress reports";
    }
}

// One row per case and way of running it: the time is the minimum over the runs of the timed
// part; bare_ms is the minimum of the bare library without any hook, measured in the same rows
// (the runs alternate), ratio the one over the other. Goal: ratio at most 1.1 for the runtime
// and the exporter.
void BM_LuaSpeed(benchmark::State& AState)
{
    std::string missing;
    if (!qm::EnsureLuaLibrary(missing)) {
        AState.SkipWithError(missing.c_str());
        return;
    }
    const TSpeedCase& speedCase = kSpeedCases[AState.range(0)];
    const int64_t way = AState.range(1);
    const std::string chunk = SpeedChunk(speedCase);
    double best = 1e9, bestBare = 1e9;
    for (auto _ : AState) {
        const double bare = RunBare(chunk, false);
        bestBare = std::min(bestBare, bare);
        double seconds = bare;
        switch (way) {
        case BareHooked: seconds = RunBare(chunk, true); break;
        case Runtime: seconds = RunThroughRuntime(chunk, false); break;
        case Exporter: seconds = RunAsExporter(chunk); break;
        case RuntimeWithProgress: seconds = RunThroughRuntime(chunk, true); break;
        default: break;
        }
        best = std::min(best, seconds);
        AState.SetIterationTime(seconds);
    }
    AState.SetLabel(std::string(speedCase.Name) + ", " + WayName(way));
    AState.counters["min_ms"] = best * 1000;
    AState.counters["bare_ms"] = bestBare * 1000;
    AState.counters["ratio"] = best / bestBare;
}
BENCHMARK(BM_LuaSpeed)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kSpeedCases)) - 1, 1),
                   {Bare, BareHooked, Runtime, Exporter, RuntimeWithProgress}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
