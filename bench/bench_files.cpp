// Saving and loading a 64-frame, 8-layer, 512 x 512 project: the cels are compressed at zlib
// level 9 in parallel, so the save is timed with one thread and with every core; the load
// inflates on the calling thread. The file size is reported as a counter. Also the question
// every export asks of a file in an output's place, whether it holds a project, of a 256 MiB
// JSON file that holds none.

#include <benchmark/benchmark.h>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include <fstream>
#include <memory>
#include <string>

#include "BenchFolder.h"
#include "files/UProjectFile.h"
#include "model/USpriteDocument.h"

using namespace qm;

namespace {

constexpr int32_t kFrames = 64;
constexpr int32_t kLayers = 8;
constexpr int32_t kSide = 512;

// Sprite-like cels: flat shapes that move from frame to frame, outlines and a sparse dither,
// on a mostly transparent background; every tenth cel is linked to the one before.
const TSpriteDocument& Project()
{
    static const std::unique_ptr<TSpriteDocument> document = [] {
        auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, kSide, kSide);
        for (int i = 1; i <= 32; ++i) doc->Palette().Add(0xFF000000u | uint32_t(i * 0x07050301u & 0xFFFFFF), "");
        for (int32_t l = 1; l < kLayers; ++l) doc->AddLayer("L" + std::to_string(l), -1);
        for (int32_t f = 1; f < kFrames; ++f) doc->AddFrame(-1, 100);
        for (int32_t f = 0; f < kFrames; ++f)
            for (int32_t l = 0; l < kLayers; ++l) {
                TPixelBuffer& cel = doc->Cel(l, f);
                const int32_t cx = 64 + l * 48 + f * 3;
                const int32_t cy = 96 + l * 40 - f * 2;
                for (int32_t y = 0; y < kSide; ++y) {
                    uint8_t* row = cel.RowData(y);
                    for (int32_t x = 0; x < kSide; ++x) {
                        const int32_t dx = x - cx;
                        const int32_t dy = y - cy;
                        const int32_t d = dx * dx + dy * dy;
                        if (d < 90 * 90) row[x] = static_cast<uint8_t>(1 + (l * 4 + (d >> 9) % 4));
                        else if (d < 92 * 92) row[x] = 32;
                        else if (((x ^ y) & 7) == 0 && y > 400) row[x] = static_cast<uint8_t>(20 + (x + f) % 3);
                    }
                }
            }
        for (int32_t f = 10; f < kFrames; f += 10) doc->LinkCels(f % kLayers, {f}, f - 1);
        return doc;
    }();
    return *document;
}

void SaveProject(benchmark::State& AState)
{
    const TSpriteDocument& doc = Project();
    const auto threads = static_cast<size_t>(AState.range(0) > 0 ? AState.range(0) : tbb::info::default_concurrency());
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    size_t bytes = 0;
    for (auto _ : AState) {
        const std::string text = TProjectSerializer::SaveToText(doc, {});
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    AState.counters["threads"] = static_cast<double>(threads);
    AState.counters["fileMB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void LoadProject(benchmark::State& AState)
{
    const std::string text = TProjectSerializer::SaveToText(Project(), {});
    for (auto _ : AState) {
        auto doc = LoadProjectText(text, {});
        benchmark::DoNotOptimize(doc.get());
    }
    AState.counters["fileMB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}

// A 256 MiB JSON object of numbers with no project header (a game's data file).
const std::string& LargeJsonFile()
{
    static const std::string path = [] {
        const std::string file = bench::BenchFolder() + "/data.json";
        std::ofstream out(file, std::ios::binary);
        const std::string row = "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16],\n";
        out << "{\"rows\": [\n";
        for (size_t written = 0; written < (size_t{256} << 20); written += row.size()) out << row;
        out << "[0]], \"name\": \"data\"}\n";
        return file;
    }();
    return path;
}

void FileHoldsProjectOnLargeJson(benchmark::State& AState)
{
    const std::string& file = LargeJsonFile();
    for (auto _ : AState) benchmark::DoNotOptimize(FileHoldsProject(file));
}

} // namespace

BENCHMARK(FileHoldsProjectOnLargeJson)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 0: every core the thread pool sees.
BENCHMARK(SaveProject)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(LoadProject)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
