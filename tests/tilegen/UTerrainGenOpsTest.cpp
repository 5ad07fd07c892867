/*
 * Tests GenerateTerrain, which rebuilds a tileset document's sheet, palette, terrain set and map
 * from terrain parameters as one undoable history step, and also tests CopyTilePixels. Most tests
 * build a small Sides document through TTileDoc and generate into it. They then check the
 * document's size, sheet layout, tileset and map, or compare each cell with what RenderTerrainTile
 * draws from the same ramps and tile bits. Other tests cover refusals that must leave the document
 * untouched, palette preservation, kept spacing and margin, and identical output on one thread and
 * on many.
 */
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteFrame.h"
#include "model/USpriteLayer.h"
#include "tilegen/TerrainTestSupport.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTerrainGenOps.h"

namespace qm {
namespace {

using namespace qm::test;

// A still, transparent-outside terrain without variants.
TTerrainGenParams StillParams()
{
    // With zero variants the sheet holds only the template's base tiles, so the expected sheet
    // sizes below follow from the template alone.
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    p.Outside = TTerrainOutside::Transparent;
    p.Variants = 0;
    p.Decorations = 60;
    return p;
}

// The first style whose inside material is animated.
TTerrainGenParams AnimatedParams(int32_t AFrames)
{
    // A still style reports fewer frames than requested, so it is skipped. If no style matches,
    // the test is marked failed but carries on with still parameters.
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        TTerrainGenParams p = TTerrainGenParams::Default(static_cast<TTerrainStyle>(s));
        p.Frames = AFrames;
        if (p.FrameCount() == AFrames) return p;
    }
    ADD_FAILURE() << "no animated material";
    return StillParams();
}

std::unique_ptr<TPixelBuffer> CellPixels(const TSpriteDocument& ADocument, int32_t AColumn, int32_t ARow)
{
    // Reads the cell through the sheet's CellRect so that margin and spacing are skipped. The cel
    // is layer 0, frame 0.
    return ADocument.Cel(0, 0).CopyRect(ADocument.Sheet().CellRect(AColumn, ARow));
}

class GenerateTerrainTest : public ::testing::Test {
protected:
    // Sides mode with 16x16 cells in a 2x2 sheet gives a 32-pixel-wide document whose terrain set
    // has two terrains, as the undo checks below rely on.
    TTileDoc Doc{TTerrainMode::Sides, 16, 16, 2, 2};

    void Generate(TTileTemplate ATemplate, const TTerrainGenParams& AParams, int32_t ALayer = 0)
    {
        // The terrain is named "Prato" and the history step is named "Genera terreno".
        GenerateTerrain(Doc.Document, Doc.History, ALayer, ATemplate, "Prato", AParams, "Genera terreno");
    }
};

TEST_F(GenerateTerrainTest, Blob47BuildsTheWholeAtlasAsOneUndoableStep)
{
    // Drawing and the changed map give undo something to restore.
    Doc.Draw(0, 0, 3);
    Doc.Prepare([](TTileset& ATileset) {
        ATileset.Map().Resize(10, 7);
        ATileset.Map().SetSeed(99);
        ATileset.Map().SetCell(2, 2, TMapCell::Create(1, 0, 0));
    });
    // This extra colour lets the test detect that the palette was replaced rather than extended.
    Doc.Document.Palette().Add(0xFF123456, "");
    const auto cellBefore = Doc.Document.Cel(0, 0).Clone();

    const TTerrainGenParams p = StillParams();
    Generate(TTileTemplate::Blob47, p);
    TSpriteDocument& d = Doc.Document;
    // Blob47 lays 47 tiles out in 12 columns by 4 rows, which is 48 cells, so 12*16 = 192 by 4*16
    // = 64 pixels.
    EXPECT_EQ(d.Width(), 192);
    EXPECT_EQ(d.Height(), 64);
    EXPECT_EQ(d.Sheet(), TSheetLayout::Create(16, 16, 12, 4, 0, 0));
    const TTileset& tileset = *d.Tileset();
    ASSERT_EQ(tileset.TerrainSets().size(), 1u);
    EXPECT_EQ(tileset.TerrainSets()[0]->Mode(), TTerrainMode::CornersAndSides);
    EXPECT_EQ(tileset.TerrainSets()[0]->Terrains()[0].Name, "Prato");
    EXPECT_EQ(tileset.TilePositions().size(), 47u);
    // Map size and seed survive generation; only the cells are rewritten.
    EXPECT_EQ(tileset.Map().Width(), 10);
    EXPECT_EQ(tileset.Map().Seed(), 99u);
    // The old cells are gone: the map shows the test map's island on a transparent outside.
    EXPECT_NE(tileset.Map().GetCell(2, 2), TMapCell::Create(1, 0, 0));
    EXPECT_TRUE(tileset.Map().GetCell(0, 0).IsEmpty());
    EXPECT_EQ(d.Palette().IndexOf(0xFF123456), -1);  // the palette was replaced
    EXPECT_TRUE(Doc.History.CanUndo());
    EXPECT_EQ(Doc.History.UndoDescription(), "Genera terreno");

    // The preview's way (plan, ramps, one tile) gives the generated pixels.
    auto palette = TPalette::Create();
    // The ramps are resolved against a fresh palette and must produce the same colour indices the
    // generation wrote.
    const TRampTable ramps = ResolveRamps(*palette, p, true);
    for (const TPoint& at : tileset.TilePositions()) {
        const auto tile = RenderTerrainTile(p, ramps, TTerrainMode::CornersAndSides, 0, tileset.Tile(at.X, at.Y)->Bits,
                                            16, 16, at.X + at.Y * 12, false, 0, 0);
        ASSERT_TRUE(CellPixels(d, at.X, at.Y)->SameAs(tile.get())) << at.X << "," << at.Y;
    }

    const auto after = d.Cel(0, 0).Clone();
    // One undo must restore every part that generation changed: size, layout, both terrains, map
    // cells, pixels and palette.
    Doc.History.Undo();
    EXPECT_EQ(d.Width(), 32);
    EXPECT_EQ(d.Sheet(), TSheetLayout::Create(16, 16, 2, 2, 0, 0));
    EXPECT_EQ(d.Tileset()->TerrainSets()[0]->Terrains().size(), 2u);
    EXPECT_EQ(d.Tileset()->Map().GetCell(2, 2).X, 1);
    EXPECT_TRUE(d.Cel(0, 0).SameAs(cellBefore.get()));
    EXPECT_EQ(d.Palette().Count(), 1);
    Doc.History.Redo();
    EXPECT_EQ(d.Width(), 192);
    EXPECT_TRUE(d.Cel(0, 0).SameAs(after.get()));
    EXPECT_EQ(d.Tileset()->TilePositions().size(), 47u);
}

TEST_F(GenerateTerrainTest, OuterTileFillsTheMapAroundTheIslandAndVariantsGrowTheSheet)
{
    TTerrainGenParams p = StillParams();
    // Fill puts the outer tile in every non-island cell. Two variants need a fifth sheet row, so
    // the height becomes 5*16 = 80.
    p.Outside = TTerrainOutside::Fill;
    p.Variants = 2;
    Generate(TTileTemplate::Blob47, p);
    const TSpriteDocument& d = Doc.Document;
    EXPECT_EQ(d.Sheet().Rows, 5);
    EXPECT_EQ(d.Height(), 80);
    const TTileMap& map = d.Tileset()->Map();
    const std::vector<std::string>& pattern = TerrainTestMapPattern();
    int32_t island = 0;
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) {
            // The map may be larger than the 15x10 pattern, and cells beyond it count as outside.
            const bool terrain = x < 15 && y < 10 && pattern[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
            if (terrain) ++island;
            // Each outside cell must hold the outer tile at (11,3) and have no terrain (-1). Each
            // island cell must hold something else and have terrain 0.
            ASSERT_EQ(map.GetCell(x, y) == TMapCell::Create(11, 3, 0), !terrain) << x << "," << y;
            ASSERT_EQ(map.GetCellTerrain(x, y), terrain ? 0 : -1) << x << "," << y;
        }
    EXPECT_GT(island, 50);
    EXPECT_FALSE(CellPixels(d, 11, 3)->IsEmpty());
    // The tile at (1,4) sits in the row added for variants.
    EXPECT_DOUBLE_EQ(d.Tileset()->Tile(1, 4)->Probability, 0.25);
}

TEST_F(GenerateTerrainTest, AnimatedMaterialSpreadsFramesAcrossColumns)
{
    TTerrainGenParams p = AnimatedParams(4);
    p.Outside = TTerrainOutside::Transparent;
    p.FrameDuration = 10;
    // With four frames, the Sides16 template widens the sheet to 16 columns, because each animated
    // tile takes one column per frame.
    Generate(TTileTemplate::Sides16, p);
    const TSpriteDocument& d = Doc.Document;
    EXPECT_EQ(d.Sheet().Columns, 16);
    const TTileset& tileset = *d.Tileset();
    // Column 1 is covered by an animated tile's frames, so it owns no tile of its own.
    EXPECT_EQ(tileset.Tile(1, 0), nullptr);
    const TTileInfo* info = tileset.Tile(4, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Frames, 4);
    EXPECT_EQ(info->Durations, (std::vector<int32_t>{50, 50, 50, 50}));
    // Columns 4 to 7 hold the frames of the tile at (4,0), so column 6 reports that tile as its
    // owner.
    EXPECT_EQ(tileset.FrameOwner(6, 0), (TPoint{4, 0}));

    auto palette = TPalette::Create();
    const TRampTable ramps = ResolveRamps(*palette, p, true);
    for (int32_t f = 0; f < 4; ++f) {
        // Frame f of the tile must match the pixels in column 4+f.
        const auto tile =
            RenderTerrainTile(p, ramps, TTerrainMode::Sides, 0, info->Bits, 16, 16, 1, false, 0, f);
        EXPECT_TRUE(CellPixels(d, 4 + f, 0)->SameAs(tile.get())) << f;
    }
    // Requested durations of 10 and 5000 come out as 50 and 2000.
    p.FrameDuration = 5000;
    Generate(TTileTemplate::Sides16, p);
    EXPECT_EQ(d.Tileset()->Tile(4, 0)->Durations[0], 2000);
}

TEST_F(GenerateTerrainTest, RefusalsLeaveTheDocumentAlone)
{
    // English is selected so the refusal texts can be compared, and Italian is restored at the
    // end.
    SetLanguage("en");
    const TTerrainGenParams p = StillParams();
    EXPECT_EQ(RefusalOf([&] { Generate(TTileTemplate::PiecesBlob, p); }), "Choose a terrain");
    // The fixture document has a single layer, so both -1 and 5 are out of range.
    EXPECT_EQ(RefusalOf([&] { Generate(TTileTemplate::Blob47, p, -1); }), "Choose a colour layer");
    EXPECT_EQ(RefusalOf([&] { Generate(TTileTemplate::Blob47, p, 5); }), "Choose a colour layer");
    Doc.Document.GetLayer(0).SetLocked(true);
    EXPECT_EQ(RefusalOf([&] { Generate(TTileTemplate::Blob47, p); }), "The layer is locked");
    Doc.Document.GetLayer(0).SetLocked(false);

    // 64-pixel cells, 12 columns and 8 frames: 6144 pixels across.
    TTileDoc big(TTerrainMode::Sides, 64, 64, 2, 2);
    const TTerrainGenParams animated = AnimatedParams(8);
    EXPECT_EQ(RefusalOf([&] {
                  GenerateTerrain(big.Document, big.History, 0, TTileTemplate::Blob47, "Prato", animated, "x");
              }),
              "There is no room in the sheet for the extra tiles");
    EXPECT_EQ(big.Document.Width(), 128);
    EXPECT_EQ(big.Document.Tileset()->TerrainSets()[0]->Terrains().size(), 2u);
    EXPECT_FALSE(big.History.CanUndo());

    // A static document with no tileset is refused outright.
    TSpriteDocument plain(TDocumentKind::Static, 16, 16);
    THistory history(1 << 20);
    EXPECT_EQ(RefusalOf([&] { GenerateTerrain(plain, history, 0, TTileTemplate::Blob47, "Prato", p, "x"); }),
              "The document is not a tileset");
    SetLanguage("it");
    EXPECT_FALSE(Doc.History.CanUndo());
    EXPECT_EQ(Doc.Document.Width(), 32);
}

TEST_F(GenerateTerrainTest, ExistingOrLockedPaletteKeepsItsColours)
{
    TPalette& palette = Doc.Document.Palette();
    palette.Add(0xFF000000, "");
    palette.Add(0xFF40A040, "");
    palette.Add(0xFFFFFFFF, "");
    TTerrainGenParams p = StillParams();
    // With existing colours, no palette entries are added and every pixel index stays at 3 or
    // below.
    p.UseExistingColors = true;
    // The Night atmosphere adds one palette variant. Generating again with the same atmosphere
    // replaces it instead of adding a second.
    p.Atmospheres = {TTerrainAtmosphere::Night};
    Generate(TTileTemplate::Corners16, p);
    ASSERT_EQ(palette.Count(), 3);
    EXPECT_EQ(palette.GetColor(2), 0xFF40A040u);
    EXPECT_EQ(palette.VariantCount(), 1);
    for (int32_t y = 0; y < Doc.Document.Height(); ++y)
        for (int32_t x = 0; x < Doc.Document.Width(); ++x) ASSERT_LE(Doc.Document.Cel(0, 0).GetPixel(x, y), 3);
    // The same atmosphere again refreshes its variant.
    Generate(TTileTemplate::Corners16, p);
    EXPECT_EQ(palette.VariantCount(), 1);

    p.UseExistingColors = false;
    // A locked palette also keeps its colours in place, even with UseExistingColors off.
    palette.SetLocked(true);
    Generate(TTileTemplate::Sides16, p);
    EXPECT_EQ(palette.Count(), 3);
    EXPECT_EQ(palette.GetColor(3), 0xFFFFFFFFu);
    EXPECT_EQ(palette.VariantCount(), 1);
}

TEST_F(GenerateTerrainTest, OtherLayersBecomeTransparentInFrameZeroOnly)
{
    Doc.Document.AddLayer("Sopra", 1);
    Doc.Draw(0, 0, 2, 1);
    // Generating into the new layer 1 empties layer 0's frame-0 cel, while the target layer
    // receives pixels.
    Generate(TTileTemplate::Corners16, StillParams(), 1);
    EXPECT_TRUE(Doc.Document.Cel(0, 0).IsEmpty());
    EXPECT_FALSE(Doc.Document.Cel(1, 0).IsEmpty());
}

TEST(GenerateTerrainLayout, KeepsCellSizeSpacingAndMargin)
{
    // Margin 2 on both sides plus 3 cells of 12 plus 2 spacings of 1 gives 42. The height is 4 +
    // 2*10 + 1 = 25.
    TSpriteDocument document(TDocumentKind::Static, 2 * 2 + 3 * 12 + 2, 2 * 2 + 2 * 10 + 1);
    document.SetSheet(TSheetLayout::Create(12, 10, 3, 2, 1, 2));
    const auto empty = TTileset::Create();
    document.SetTileset(empty.get());
    THistory history(int64_t{1} << 30);
    GenerateTerrain(document, history, 0, TTileTemplate::Corners16, "Prato", StillParams(), "x");
    // Corners16 needs a 4x4 sheet, and cell size, spacing and margin carry over: 4 + 48 + 3 = 55
    // wide, 4 + 40 + 3 = 47 high.
    EXPECT_EQ(document.Sheet(), TSheetLayout::Create(12, 10, 4, 4, 1, 2));
    EXPECT_EQ(document.Width(), 2 * 2 + 4 * 12 + 3);
    EXPECT_EQ(document.Height(), 2 * 2 + 4 * 10 + 3);
    // Spacing and margin stay transparent.
    for (int32_t x = 0; x < document.Width(); ++x) EXPECT_EQ(document.Cel(0, 0).GetPixel(x, 1), 0) << x;
    // Row 1 lies in the top margin. Column 14 (margin 2 plus one 12-pixel cell) is the spacing
    // between the first two columns.
    for (int32_t y = 0; y < document.Height(); ++y) EXPECT_EQ(document.Cel(0, 0).GetPixel(14, y), 0) << y;
}

TEST(GenerateTerrainThreads, OneCoreAndAllCoresGiveTheSameSheet)
{
    TTerrainGenParams p = AnimatedParams(3);
    p.Outside = TTerrainOutside::Fill;
    p.Variants = 4;
    p.Decorations = 100;
    TTileDoc all(TTerrainMode::Sides, 16, 16, 1, 1);
    GenerateTerrain(all.Document, all.History, 0, TTileTemplate::Blob47, "Prato", p, "x");
    TTileDoc one(TTerrainMode::Sides, 16, 16, 1, 1);
    // An arena with one thread forces serial generation, and the result must match the default
    // parallel run pixel for pixel.
    tbb::task_arena single(1);
    single.execute([&] { GenerateTerrain(one.Document, one.History, 0, TTileTemplate::Blob47, "Prato", p, "x"); });
    EXPECT_TRUE(one.Document.Cel(0, 0).SameAs(&all.Document.Cel(0, 0)));
}

TEST(CopyTilePixels, CopiesTheCommonAreaTransparencyIncluded)
{
    const auto source = DigitBuffer({"120", "345"});
    auto dest = DigitBuffer({"9999", "9999", "9999"});
    // The rectangles are left, top, right, bottom. The 3x2 source and the 2x2 destination at (1,1)
    // share a 2x2 area, so "12" and "34" land at (1,1) and (1,2).
    CopyTilePixels(*source, {0, 0, 3, 2}, *dest, {1, 1, 3, 3});
    EXPECT_TRUE(dest->SameAs(DigitBuffer({"9999", "9129", "9349"}).get()));
    // The source rectangle runs past the 3-pixel-wide buffer, so only source column 2 is copied.
    // Its 0 overwrites the 9 at (0,0) and its 5 lands at (0,1).
    CopyTilePixels(*source, {2, 0, 6, 2}, *dest, {0, 0, 4, 2});
    EXPECT_TRUE(dest->SameAs(DigitBuffer({"0999", "5129", "9349"}).get()));
}

} // namespace
} // namespace qm
