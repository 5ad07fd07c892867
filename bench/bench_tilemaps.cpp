// Autotiling a 256 x 256 map with a Blob 47 terrain set (one terrain, corners and sides, a
// tile for every combination, each with two equally good variants): a random terrain fill, a
// full retile of every cell, and one terrain stroke of 100 cells repainted the way the terrain
// brush does it (back to the stroke's starting map, then the whole stroke).
// Also the test map that an RPG Maker import paints, and a whole import of a sheet (read, atlas,
// document, test map, Godot and project files written), and the later-frame question a sheet's
// cells are asked, and the Godot TileSet text of such a sheet.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <vector>

#include "BenchFolder.h"
#include "algorithms/UPngWriter.h"

#include "export/UGodotTileset.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/UAutotiler.h"
#include "tilegen/UMapTerrain.h"
#include "tilemaps/URpgMakerImport.h"
#include "tilemaps/URpgMakerSheets.h"
#include "tilemaps/UTileChecks.h"

using namespace qm;

namespace {

constexpr int32_t kSide = 256;

std::unique_ptr<TTileset> Blob47()
{
    auto tileset = TTileset::Create();
    auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    set->Terrains().push_back(TTerrain::Create("Erba", 0));
    tileset->TerrainSets().push_back(std::move(set));
    bool truncated = false;
    int32_t index = 0;
    for (const TTileCombination& combination : RequiredCombinations(TTerrainMode::CornersAndSides, 1, truncated))
        for (int32_t variant = 0; variant < 2; ++variant, ++index)
            ApplyTileCombination(tileset->EnsureTile(index % 16, index / 16), 0, combination);
    tileset->Map().Resize(kSide, kSide);
    return tileset;
}

void BM_FillMap(benchmark::State& AState)
{
    auto tileset = Blob47();
    uint32_t seed = 1;
    for (auto _ : AState) {
        FillMapWithTerrains(tileset->Map(), tileset.get(), 0, seed++);
        benchmark::DoNotOptimize(tileset->Map().CellData().data());
    }
    AState.SetItemsProcessed(AState.iterations() * kSide * kSide);
}
BENCHMARK(BM_FillMap)->Unit(benchmark::kMillisecond);

void BM_RetileWholeMap(benchmark::State& AState)
{
    auto tileset = Blob47();
    FillMapWithTerrains(tileset->Map(), tileset.get(), 0, 7);
    std::vector<int32_t> terrains = tileset->Map().CellTerrainData();
    for (int32_t& value : terrains) value = value < 0 ? -1 : value % 256;
    for (auto _ : AState) {
        TAutotiler autotiler(tileset.get(), 0);
        const auto choices = ChooseTileGrid(autotiler, kSide, kSide, terrains, 7);
        benchmark::DoNotOptimize(choices.data());
    }
    AState.SetItemsProcessed(AState.iterations() * kSide * kSide);
}
BENCHMARK(BM_RetileWholeMap)->Unit(benchmark::kMillisecond);

void BM_TerrainStroke100(benchmark::State& AState)
{
    auto tileset = Blob47();
    FillMapWithTerrains(tileset->Map(), tileset.get(), 0, 3);
    const std::unique_ptr<TTileMap> start = tileset->Map().Clone();
    std::vector<TPoint> stroke;
    for (int32_t i = 0; i < 100; ++i) stroke.push_back({20 + i, 100 + i / 3});
    for (auto _ : AState) {
        tileset->Map().Assign(*start);
        PaintMapTerrain(tileset->Map(), tileset.get(), 0, 0, stroke, false);
        benchmark::DoNotOptimize(tileset->Map().CellData().data());
    }
}
BENCHMARK(BM_TerrainStroke100)->Unit(benchmark::kMicrosecond);

// The test map an RPG Maker import paints into the tileset it makes: a patch of every terrain of
// an A1 sheet (animated water, sixteen terrains) and of an A2 sheet (thirty-two floors), from
// art with a colour in every block.
// Asking every cell of a 64 x 64 sheet for the animated tile that shows it as a later frame,
// as the exports and the map do: every cell has an entry (an import's sheet), one row in eight
// holds animations of 3 frames.
void BM_TilesetFrameOwner(benchmark::State& AState)
{
    constexpr int32_t side = 64;
    TTileset tileset;
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) {
            TTileInfo& tile = tileset.EnsureTile(c, r);
            tile.Terrain = 0;
            if (r % 8 == 0 && c % 3 == 0) tile.SetFrames(3, 100);
        }
    for (auto _ : AState) {
        int32_t later = 0;
        for (int32_t r = 0; r < side; ++r)
            for (int32_t c = 0; c < side; ++c) later += tileset.FrameOwner(c, r).X >= 0 ? 1 : 0;
        benchmark::DoNotOptimize(later);
    }
    AState.SetItemsProcessed(AState.iterations() * side * side);
}
BENCHMARK(BM_TilesetFrameOwner)->Unit(benchmark::kMicrosecond);

// The Godot TileSet text of a 64 x 64 sheet of 16-pixel tiles, each with its terrain and its
// peering bits (an import's tileset): tens of thousands of lines.
void BM_GodotTileSetText(benchmark::State& AState)
{
    constexpr int32_t side = 64;
    auto tileset = Blob47();
    const TTileInfo pattern = *tileset->Tile(5, 1);
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c) tileset->EnsureTile(c, r).Assign(pattern);
    tileset->Map().Resize(8, 8);
    TSpriteDocument document(TDocumentKind::Static, side * 16, side * 16);
    document.SetSheet(TSheetLayout::Create(16, 16, side, side, 0, 0));
    document.SetTileset(tileset.get());
    size_t length = 0;
    for (auto _ : AState) length = GodotTileSetText(document, 1, "tiles.png", "", TOccluderSource::None, 0).size();
    AState.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_GodotTileSetText)->Unit(benchmark::kMillisecond);

void BM_RpgImportTestMap(benchmark::State& AState)
{
    const auto type = static_cast<TRpgTileType>(AState.range(0));
    AState.SetLabel(type == TRpgTileType::A1 ? "A1" : "A2");
    constexpr int32_t cell = 16;
    const TPoint size = RpgSheetSize(type);
    TRgbaImage image(size.X * cell, size.Y * cell);
    for (int32_t y = 0; y < image.Height; ++y)
        for (int32_t x = 0; x < image.Width; ++x)
            image.Pixels[static_cast<size_t>(y) * static_cast<size_t>(image.Width) + static_cast<size_t>(x)] =
                0xFF000000u | static_cast<uint32_t>((x / 8) * 40503u + (y / 8) * 9973u);
    const TRpgTileset converted = BuildRpgTileset(image, type, cell, TRpgNames::Default());
    const std::unique_ptr<TSpriteDocument> document = BuildRpgDocument(converted.Atlas, cell, *converted.Tileset, "bench");
    for (auto _ : AState) {
        BuildRpgTestMap(*document);
        benchmark::DoNotOptimize(document->Tileset()->Map().CellData().data());
    }
}
BENCHMARK(BM_RpgImportTestMap)->Arg(static_cast<int>(TRpgTileType::A1))->Arg(static_cast<int>(TRpgTileType::A2))->Unit(benchmark::kMillisecond);

// A whole import of an A1 or A2 sheet of 32-pixel cells whose art has a colour in every block of
// 4 x 4 pixels, written as Godot files and a project.
void BM_RpgImportSheet(benchmark::State& AState)
{
    const auto type = static_cast<TRpgTileType>(AState.range(0));
    AState.SetLabel(type == TRpgTileType::A1 ? "A1" : "A2");
    constexpr int32_t cell = 32;
    const TPoint size = RpgSheetSize(type);
    const int32_t width = size.X * cell, height = size.Y * cell;
    std::vector<TAlphaColor> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                0xFF000000u | static_cast<uint32_t>((x / 4) * 40503u + (y / 4) * 9973u) % 7u * 0x243F6Au;
    const std::string file = bench::BenchFolder() + (type == TRpgTileType::A1 ? "/World_A1.png" : "/World_A2.png");
    {
        std::ofstream out(file, std::ios::binary);
        WritePngRgba(out, width, height, pixels);
    }
    TRpgImportOptions options;
    options.WriteGodot = options.WriteQuillmere = options.WriteScene = true;
    options.ReplaceAny = true;
    for (auto _ : AState) {
        const TRpgImportResult result = ImportRpgMakerSheet(file, TRpgTileType::Unknown, options,
                                                            bench::BenchFolder() + "/out/sheet", nullptr);
        if (result.Status != TRpgImportStatus::Written) AState.SkipWithError(result.Error.c_str());
    }
}
BENCHMARK(BM_RpgImportSheet)->Arg(static_cast<int>(TRpgTileType::A1))->Arg(static_cast<int>(TRpgTileType::A2))->Unit(benchmark::kMillisecond);

} // namespace
