// Procedural terrain: one tile per style at the usual tile sizes, and a whole generation of a
// Blob 47 terrain with animation frames, variants and full decorations (what the terrain
// generator's preview rebuilds at 16-pixel tiles).

#include <benchmark/benchmark.h>

#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "tilegen/UTerrainGenDialog.h"
#include "tilegen/UTerrainGenOps.h"

namespace {

using namespace qm;

const TPeeringBits kEdgeBits = {0, 0, 0, -1, -1, -1, 0, 0};

void BM_RenderTerrainTile(benchmark::State& AState)
{
    const auto style = static_cast<TTerrainStyle>(AState.range(0));
    const int32_t size = static_cast<int32_t>(AState.range(1));
    TTerrainGenParams params = TTerrainGenParams::Default(style);
    params.Decorations = std::max(params.Decorations, 40);
    auto palette = TPalette::Create();
    const TRampTable ramps = ResolveRamps(*palette, params, true);
    for (auto _ : AState) {
        auto tile = RenderTerrainTile(params, ramps, TTerrainMode::CornersAndSides, 0, kEdgeBits, size, size, 3, false,
                                      0, 0);
        benchmark::DoNotOptimize(tile->Data());
    }
    AState.SetLabel(TerrainStyleName(style));
}

void TerrainTileArgs(benchmark::internal::Benchmark* ABench)
{
    for (int32_t style = 0; style < kTerrainStyleCount; ++style)
        for (int32_t size : {16, 32, 64}) ABench->Args({style, size});
}
BENCHMARK(BM_RenderTerrainTile)->Apply(TerrainTileArgs)->MinTime(0.02)->Unit(benchmark::kMicrosecond);

// The first style with an animated material, so the atlas gets its frames.
TTerrainGenParams AnimatedParams()
{
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        TTerrainGenParams p = TTerrainGenParams::Default(static_cast<TTerrainStyle>(s));
        p.Frames = 8;
        if (p.FrameCount() == 8) return p;
    }
    return TTerrainGenParams::Default(TTerrainStyle::Water);
}

void BM_GenerateTerrain(benchmark::State& AState)
{
    const int32_t cell = static_cast<int32_t>(AState.range(0));
    TTerrainGenParams params = AnimatedParams();
    params.Outside = TTerrainOutside::Fill;
    params.Variants = 8;
    params.Decorations = 100;
    for (auto _ : AState) {
        AState.PauseTiming();
        TSpriteDocument document(TDocumentKind::Static, cell * 2, cell * 2);
        document.SetSheet(TSheetLayout::Create(cell, cell, 2, 2, 0, 0));
        auto tileset = TTileset::Create();
        document.SetTileset(tileset.get());
        THistory history(int64_t{1} << 30);
        AState.ResumeTiming();
        GenerateTerrain(document, history, 0, TTileTemplate::Blob47, "Prato", params, "Genera terreno");
        benchmark::DoNotOptimize(document.Cel(0, 0).Data());
    }
}
BENCHMARK(BM_GenerateTerrain)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// The generator dialog's live preview, as its worker renders it: at the settings the window
// proposes first (Blob 47, "Erba su terra", the test map) and at the largest the dialog allows
// (moving material, 8 frames, 8 variants, full decorations, roughness and contrast, a filled
// outside, the atlas and an atmosphere map); the second argument is the tile size.
void BM_TerrainPreview(benchmark::State& AState)
{
    const bool largest = AState.range(0) != 0;
    const int32_t cell = static_cast<int32_t>(AState.range(1));
    TSpriteDocument document(TDocumentKind::Static, cell * 2, cell * 2);
    document.SetSheet(TSheetLayout::Create(cell, cell, 2, 2, 0, 0));
    auto tileset = TTileset::Create();
    document.SetTileset(tileset.get());

    TTerrainPreviewInput input;
    input.Params = InitialTerrainGenParams(false, {}, document);
    input.View = static_cast<int32_t>(AState.range(2));
    if (largest) {
        input.Params = AnimatedParams();
        input.Params.Variants = 8;
        input.Params.Decorations = 100;
        input.Params.Roughness = 100;
        input.Params.Contrast = 100;
        input.Params.Density = 100;
        input.Params.Outside = TTerrainOutside::Fill;
        input.Params.Atmospheres = {TTerrainAtmosphere::Autumn, TTerrainAtmosphere::Night, TTerrainAtmosphere::Horror};
    }
    input.Template = TTileTemplate::Blob47;
    input.TerrainName = "Prato";
    input.Tileset = std::shared_ptr<const TTileset>(document.Tileset()->Clone());
    input.Palette = std::shared_ptr<const TPalette>(document.Palette().Clone());
    input.CellWidth = input.CellHeight = cell;
    for (auto _ : AState) {
        const TTerrainPreview preview = RenderTerrainPreview(input);
        benchmark::DoNotOptimize(preview.Pictures.data());
    }
    AState.SetLabel(std::string(largest ? "largest" : "default") + (input.View == 1 ? ", atlas" : ", test map"));
}
BENCHMARK(BM_TerrainPreview)
    ->Args({0, 16, 0})
    ->Args({0, 32, 0})
    ->Args({1, 16, 0})
    ->Args({1, 16, 1})
    ->Args({1, 16, 3})
    ->Args({1, 32, 0})
    ->Args({1, 64, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
