// Reading a large Aseprite file: 200 frames of 20 layers at 512 x 512, written by our own
// writer. Two animations: one whose layers hold each drawing for ten frames (linked cels, as
// animators do), and one in which every cel is a drawing of its own. Time per read, and the
// peak resident memory of the read (VmHWM from /proc/self/status, reset before reading):
// what the document itself needs (one byte per pixel of every distinct cel) plus what the
// reader holds on the way, on top of the program and the file bytes (before_MB).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/UAsepriteReader.h"
#include "files/UAsepriteWriter.h"
#include "model/USpriteDocument.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 512;
constexpr int32_t kFrames = 200;
constexpr int32_t kLayers = 20;

// Kilobytes of a line of /proc/self/status ("VmHWM:", "VmRSS:").
double StatusKb(const std::string& AKey)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(AKey, 0) == 0) return std::stod(line.substr(AKey.size()));
    return 0;
}

// Hands freed memory back to the system, then lets VmHWM start again from the resident size.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A sprite-like drawing: a 96 x 96 block of a few colours with an outline, placed by the
// layer and the drawing's number.
void Draw(TPixelBuffer& ACel, int32_t ALayer, int32_t AKey)
{
    const int32_t left = (ALayer * 23 + AKey * 7) % (kSide - 96), top = (ALayer * 17 + AKey * 11) % (kSide - 96);
    for (int32_t y = 0; y < 96; ++y) {
        uint8_t* row = ACel.RowData(top + y) + left;
        for (int32_t x = 0; x < 96; ++x) {
            const bool edge = x == 0 || y == 0 || x == 95 || y == 95;
            row[x] = static_cast<uint8_t>(edge ? 1 : 2 + ((x / 8 + y / 8 + ALayer + AKey) % 12));
        }
    }
}

// The file bytes; AHold frames share each drawing through linked cels.
std::vector<uint8_t> MakeFile(int32_t AHold)
{
    TSpriteDocument document(TDocumentKind::Animation, kSide, kSide);
    for (int32_t i = 0; i < 16; ++i) document.Palette().Add(0xFF000000u | TAlphaColor(i * 0x0F0D0B), "");
    for (int32_t l = 1; l < kLayers; ++l) document.AddLayer("Livello " + std::to_string(l + 1), -1);
    for (int32_t f = 0; f < kFrames; ++f) {
        if (f > 0) document.AddFrame(-1, 100);
        for (int32_t l = 0; l < kLayers; ++l) {
            if (f % AHold != 0)
                document.LinkCels(l, {f}, f - f % AHold);
            else
                Draw(document.Cel(l, f), l, f / AHold);
        }
    }
    return EncodeAseprite(document);
}

void ReadLarge(benchmark::State& AState, int32_t AHold)
{
    const std::vector<uint8_t> file = MakeFile(AHold);
    double peakMb = 0, baseMb = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        ResetPeak();
        baseMb = StatusKb("VmRSS:") / 1024;
        AState.ResumeTiming();
        std::vector<TAsepriteNote> notes;
        auto document = ReadAsepriteBytes(file, "bench", notes);
        benchmark::DoNotOptimize(document);
        AState.PauseTiming();
        peakMb = std::max(peakMb, StatusKb("VmHWM:") / 1024);
        document.reset();
        AState.ResumeTiming();
    }
    AState.counters["file_MB"] = static_cast<double>(file.size()) / (1024 * 1024);
    AState.counters["before_MB"] = baseMb;  // the program and the file bytes
    AState.counters["peak_MB"] = peakMb;
    AState.counters["distinct_cels"] = kLayers * ((kFrames + AHold - 1) / AHold);
}

void BM_AsepriteRead_HeldTenFrames(benchmark::State& AState) { ReadLarge(AState, 10); }
void BM_AsepriteRead_EveryCelDistinct(benchmark::State& AState) { ReadLarge(AState, 1); }

} // namespace

BENCHMARK(BM_AsepriteRead_HeldTenFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AsepriteRead_EveryCelDistinct)->Unit(benchmark::kMillisecond)->Iterations(2);
