// Export hot paths: an animated GIF of 64 frames of 256 x 256 (frames per second), a packed
// sheet of 500 frames of 64 x 64 (time and sheet size), and every export target of a sample
// animation and of a sample tileset run through the export runner, staging folder included. Each runs with all cores and with one
// thread (oneTBB's global limit), so the speed-up of rendering and compressing independent
// frames in parallel shows in one run; the bytes written do not depend on the thread count,
// which the setup checks.

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "export/UExportRunner.h"
#include "export/UGifWriter.h"
#include "export/USpriteSheet.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"

using namespace qm;

namespace {

// Sprite-like frames: a moving ball with an outline over a dithered ground, a few colours.
std::unique_ptr<TSpriteDocument> MakeAnimation(int32_t ASide, int32_t AFrames)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, ASide, ASide);
    for (uint32_t i = 1; i <= 16; ++i) document->Palette().Add(0xFF000000u | (i * 0x0F0B07u), "c");
    for (int32_t f = 1; f < AFrames; ++f) document->AddFrame(-1, 40 + f % 7);
    for (int32_t f = 0; f < AFrames; ++f) {
        TPixelBuffer& cel = document->Cel(0, f);
        const int32_t cx = (f * 7) % ASide, cy = ASide / 2, r = ASide / 5;
        for (int32_t y = 0; y < ASide; ++y)
            for (int32_t x = 0; x < ASide; ++x) {
                const int32_t d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                uint8_t index = y > ASide * 3 / 4 ? static_cast<uint8_t>(2 + ((x ^ y) & 1)) : 0;
                if (d < r * r) index = static_cast<uint8_t>(5 + (x + y + f) % 6);
                if (d >= r * r && d < (r + 2) * (r + 2)) index = 1;
                cel.SetPixel(x, y, index);
            }
    }
    return document;
}

std::string GifBytes(const TSpriteDocument& ADocument)
{
    std::ostringstream stream;
    ExportGifToStream(ADocument, 0, ADocument.FrameCount() - 1, 1, stream);
    return stream.str();
}

const TSpriteDocument& GifDocument()
{
    static const std::unique_ptr<TSpriteDocument> document = [] {
        auto made = MakeAnimation(256, 64);
        const std::string parallel = GifBytes(*made);
        tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        if (GifBytes(*made) != parallel) throw std::logic_error("GIF bytes depend on the thread count");
        return made;
    }();
    return *document;
}

const TSpriteDocument& SheetDocument()
{
    static const std::unique_ptr<TSpriteDocument> document = MakeAnimation(64, 500);
    return *document;
}

void BM_Gif64Frames256(benchmark::State& AState)
{
    const TSpriteDocument& document = GifDocument();
    const int32_t threads = AState.range(0) == 0 ? tbb::info::default_concurrency() : 1;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    size_t bytes = 0;
    for (auto _ : AState) {
        const std::string gif = GifBytes(document);
        bytes = gif.size();
        benchmark::DoNotOptimize(gif.data());
    }
    AState.SetItemsProcessed(AState.iterations() * document.FrameCount());  // frames per second
    AState.counters["threads"] = threads;
    AState.counters["gif_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Gif64Frames256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackSheet500Frames64(benchmark::State& AState)
{
    const TSpriteDocument& document = SheetDocument();
    const int32_t threads = AState.range(0) == 0 ? tbb::info::default_concurrency() : 1;
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
    TSheetExportOptions options = TSheetExportOptions::Default(document);
    options.Layout = TExportSheetLayout::AutoPack;
    options.Trim = true;
    options.Extrude = 1;
    options.Spacing = 1;
    TRgbaImage sheet;
    for (auto _ : AState) {
        std::vector<TPackedFrame> packed;
        sheet = PackFrames(document, options, packed);
        benchmark::DoNotOptimize(sheet.Pixels.data());
    }
    AState.SetItemsProcessed(AState.iterations() * document.FrameCount());
    AState.counters["threads"] = threads;
    AState.counters["sheet_w"] = sheet.Width;
    AState.counters["sheet_h"] = sheet.Height;
}
BENCHMARK(BM_PackSheet500Frames64)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Export targets writing into a fresh temporary folder, removed with the object.
class TSampleTargets {
public:
    TSampleTargets()
    {
        char pattern[] = "/tmp/qm-bench-export-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        FFolder = pattern;
        // The records of the writes in progress go to a settings folder of the benchmark's own.
        ::setenv("XDG_CONFIG_HOME", (FFolder + "/settings").c_str(), 1);
    }
    ~TSampleTargets() { std::filesystem::remove_all(FFolder); }
    TSampleTargets(const TSampleTargets&) = delete;
    TSampleTargets& operator=(const TSampleTargets&) = delete;

    TExportTarget& Add(TExportKind AKind, const std::string& AName)
    {
        FTargets.push_back(TExportTarget::Default(AKind));
        FTargets.back().Path = FFolder + "/" + AName;
        return FTargets.back();
    }
    // Every target through the runner once per iteration; a failure stops the benchmark. The
    // document has no project file to mark its files with, so each run replaces what the one
    // before it wrote as on the user's word.
    void Run(benchmark::State& AState, TSpriteDocument& ADocument) const
    {
        TExportWriteRules rules;
        rules.ReplaceAny = true;
        size_t files = 0;
        for (auto _ : AState) {
            files = 0;
            for (const TExportTarget& target : FTargets) {
                const TExportOutcome outcome = RunExportTarget(ADocument, target, "", 0, rules);
                if (!outcome.Ok()) throw std::runtime_error(outcome.Error);
                files += outcome.Files.size();
            }
        }
        AState.counters["targets"] = static_cast<double>(FTargets.size());
        AState.counters["files"] = static_cast<double>(files);
    }

private:
    std::string FFolder;
    std::vector<TExportTarget> FTargets;
};

// A 64 x 64 animation of 24 frames with two palette variants, a palette group and a tag,
// exported as a PNG, an indexed PNG, a spritesheet of every variant, a GIF, a PNG sequence of
// the tag, Godot SpriteFrames, animations with the palette shader, a palette target with its
// demo scene, a parallax background and a StyleBox.
void BM_AllTargetsOfASampleAnimation(benchmark::State& AState)
{
    auto document = MakeAnimation(64, 24);
    document->Palette().AddVariant("notte", -1);
    document->Palette().AddVariant("tramonto", -1);
    document->AddTag("corsa", 4, 15, TAnimDirection::Forward);
    document->Palette().AddGroup("palla", {5, 6, 7, 8, 9, 10});
    document->SetNineSlices({TNineSlice::Create(-1, 8, 8, 8, 8)});
    TSampleTargets targets;
    targets.Add(TExportKind::Png, "still.png").Scale = 4;
    targets.Add(TExportKind::Png, "indexed.png").Indexed = true;
    TExportTarget& sheet = targets.Add(TExportKind::Sheet, "sheet.png");
    sheet.Variants = TExportVariants::All;
    sheet.Layout = TExportSheetLayout::AutoPack;
    targets.Add(TExportKind::Gif, "anim.gif").Scale = 2;
    targets.Add(TExportKind::Sequence, "run.png").TagName = "corsa";
    targets.Add(TExportKind::GodotFrames, "frames.tres").Scale = 2;
    TExportTarget& animations = targets.Add(TExportKind::GodotAnimations, "hero.tres");
    animations.PaletteShader = true;
    animations.Cycles = {{"palla", 80}};
    TExportTarget& palette = targets.Add(TExportKind::GodotPalette, "colours.tres");
    palette.Variants = TExportVariants::All;
    palette.Cycles = {{"palla", -120}};
    targets.Add(TExportKind::GodotParallax, "background.tscn").Scale = 2;
    targets.Add(TExportKind::GodotStyleBox, "panel.tres");
    targets.Run(AState, *document);
}
BENCHMARK(BM_AllTargetsOfASampleAnimation)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tileset of 8 x 8 tiles of 16 x 16 with terrains, collisions and a full 64 x 64 test map,
// exported as a Godot TileSet with its map scene, again with the palette shader and alpha
// occluders, and as a map picture.
void BM_AllTargetsOfASampleTileset(benchmark::State& AState)
{
    auto document = MakeAnimation(128, 1);
    document->ConvertToStatic();
    document->SetSheet(TSheetLayout::Create(16, 16, 8, 8, 0, 0));
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    set->Terrains().push_back(TTerrain::Create("erba", 0));
    set->Terrains().push_back(TTerrain::Create("acqua", 1));
    tileset.TerrainSets().push_back(std::move(set));
    tileset.PhysicsLayers().push_back(TPhysicsLayer::Create("muri", 1, 1));
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            TTileInfo& info = tileset.EnsureTile(c, r);
            info.TerrainSet = 0;
            info.Terrain = (c + r) % 2;
            info.Bits.fill(c % 2);
            info.Collisions.push_back({0, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}});
        }
    tileset.Map().Resize(64, 64);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            tileset.Map().SetCell(x, y, TMapCell::Create(static_cast<int16_t>(x % 8), static_cast<int16_t>(y % 8),
                                                         static_cast<uint8_t>((x + y) % 8)));
    document->SetTileset(&tileset);
    TSampleTargets targets;
    targets.Add(TExportKind::GodotTileset, "tiles.tres").Scale = 2;
    TExportTarget& shaded = targets.Add(TExportKind::GodotTileset, "shaded.tres");
    shaded.PaletteShader = true;
    shaded.Occluders = TOccluderSource::Alpha;
    shaded.OccluderTolerance = 1;
    targets.Add(TExportKind::MapPng, "map.png");
    targets.Add(TExportKind::Tiled, "tiles.tsx");
    targets.Add(TExportKind::Ldtk, "tiles.ldtk");
    targets.Run(AState, *document);
}
BENCHMARK(BM_AllTargetsOfASampleTileset)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
