// What the canvas's document overlays draw, without a window: peering sub-cells and the
// terrains they show, outline sides, sheet gaps, animation frame cells, grid line ranges and
// zoom thresholds, occluder polygons, the shown tileset and the plane label.

#include <gtest/gtest.h>

#include <algorithm>

#include "model/UGridSettings.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tools/UToolContext.h"
#include "views/core/UCanvasOverlayGeometry.h"

using namespace qm;

TEST(CanvasOverlayGeometry, PeeringSubCellsCutACellIntoThirds)
{
    const TPeeringSubCells wide = PeeringSubCells(TRect::FromSize(32, 16, 16, 16));
    EXPECT_EQ(wide.Columns, (std::array<int32_t, 4>{32, 37, 43, 48}));  // the middle third is 6 wide
    EXPECT_EQ(wide.Rows, (std::array<int32_t, 4>{16, 21, 27, 32}));
    EXPECT_EQ(wide.Cell(2, 1), (TRect{43, 21, 48, 27}));

    // A 2 x 2 cell: w3 = 1, so the sub-cells are 1, 0 and 1 wide.
    const TPeeringSubCells tiny = PeeringSubCells(TRect::FromSize(0, 0, 2, 2));
    EXPECT_EQ(tiny.Columns, (std::array<int32_t, 4>{0, 1, 1, 2}));
    EXPECT_TRUE(tiny.Cell(1, 1).IsEmpty());

    EXPECT_EQ(PeeringSubCellOf(TPeeringBit::Right), (TPoint{2, 1}));
    EXPECT_EQ(PeeringSubCellOf(TPeeringBit::BottomLeft), (TPoint{0, 2}));
    EXPECT_EQ(PeeringSubCellOf(TPeeringBit::TopRight), (TPoint{2, 0}));
}

TEST(CanvasOverlayGeometry, TerrainTableHoldsOnlyTheBitsTheModeUsesAndValidTerrains)
{
    TTerrainSet set(TTerrainMode::Corners);
    set.Terrains() = {TTerrain::Create("a", 0), TTerrain::Create("b", 3)};
    TTileInfo tile;
    tile.TerrainSet = 0;
    tile.Terrain = 1;
    tile.Bits = {0, 0, 0, 0, 0, 0, 0, 0};
    const TTerrainTable corners = TileTerrainTable(tile, set);
    EXPECT_EQ(corners, (TTerrainTable{{{0, -1, 0}, {-1, 1, -1}, {0, -1, 0}}}));

    set.SetMode(TTerrainMode::Sides);
    tile.Bits[static_cast<size_t>(TPeeringBit::Top)] = 5;  // no such terrain
    EXPECT_EQ(TileTerrainTable(tile, set), (TTerrainTable{{{-1, -1, -1}, {0, 1, 0}, {-1, 0, -1}}}));

    EXPECT_EQ(TerrainSlotColor(set, 1), SlotColors[3]);
    set.Terrains()[0].Color = 9;  // outside the eight slots
    EXPECT_EQ(TerrainSlotColor(set, 0), 0u);
    EXPECT_EQ(TerrainSlotColor(set, -1), 0u);
}

TEST(CanvasOverlayGeometry, OutlineSidesFollowTerrainBoundaries)
{
    // One terrain everywhere: only the table's border is outlined, one square round the cell.
    TTerrainTable one;
    for (auto& row : one) row.fill(2);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            uint8_t expected = 0;
            if (c == 0) expected |= OutlineLeft;
            if (c == 2) expected |= OutlineRight;
            if (r == 0) expected |= OutlineTop;
            if (r == 2) expected |= OutlineBottom;
            EXPECT_EQ(TerrainOutlineSides(one, c, r), expected) << c << "," << r;
        }
    // A corners set: the side sub-cells hold nothing, so corners and centre are separate squares.
    const TTerrainTable corners{{{0, -1, 0}, {-1, 0, -1}, {0, -1, 0}}};
    const uint8_t all = OutlineLeft | OutlineTop | OutlineRight | OutlineBottom;
    EXPECT_EQ(TerrainOutlineSides(corners, 0, 0), all);
    EXPECT_EQ(TerrainOutlineSides(corners, 1, 1), all);
    EXPECT_EQ(TerrainOutlineSides(corners, 1, 0), 0);
}

TEST(CanvasOverlayGeometry, SheetGapsAreExactlyTheComplementOfTheCells)
{
    const TSheetLayout sheet = TSheetLayout::Create(5, 4, 3, 2, 1, 2);
    const int32_t w = sheet.SheetWidth(), h = sheet.SheetHeight();
    std::vector<int32_t> cover(static_cast<size_t>(w * h), 0);
    const auto add = [&](const TRect& R) {
        for (int32_t y = R.Top; y < R.Bottom; ++y)
            for (int32_t x = R.Left; x < R.Right; ++x) ++cover[static_cast<size_t>(y * w + x)];
    };
    for (int32_t i = 0; i < sheet.Count(); ++i) add(sheet.CellRect(i));
    for (const TRect& gap : SheetGapRects(sheet, w, h)) add(gap);
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int32_t c) { return c == 1; }));

    EXPECT_TRUE(SheetGapRects(TSheetLayout::Create(5, 4, 3, 2, 0, 0), 15, 8).empty());
    EXPECT_TRUE(SheetGapRects(TSheetLayout::None(), 15, 8).empty());
}

TEST(CanvasOverlayGeometry, AnimationFrameCellsStopAtTheLastColumn)
{
    const TSheetLayout sheet = TSheetLayout::Create(4, 4, 8, 2, 0, 0);
    TTileset tileset;
    tileset.EnsureTile(5, 0).SetFrames(3, 100);
    std::vector<TTileFrameCell> cells = TileFrameCells(tileset, sheet);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].Cell, sheet.CellRect(6, 0));
    EXPECT_EQ(cells[0].Frame, 2);
    EXPECT_EQ(cells[1].Cell, sheet.CellRect(7, 0));
    EXPECT_EQ(cells[1].Frame, 3);

    tileset.RemoveTile(5, 0);
    tileset.EnsureTile(6, 1).SetFrames(3, 100);
    cells = TileFrameCells(tileset, sheet);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].Cell, sheet.CellRect(7, 1));
}

TEST(CanvasOverlayGeometry, OnlyTilesOnTheSheetAreShown)
{
    // A sheet of 4 x 2 cells whose tileset still holds entries past its last column and row.
    const TSheetLayout sheet = TSheetLayout::Create(4, 4, 4, 2, 0, 0);
    TTileset tileset;
    for (const TPoint& cell : {TPoint{0, 0}, TPoint{3, 1}, TPoint{4, 0}, TPoint{1, 2}, TPoint{6, 5}})
        tileset.EnsureTile(cell.X, cell.Y).SetFrames(2, 100);
    const std::vector<TPoint> shown = SheetTilePositions(tileset, sheet);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (TPoint{0, 0}));
    EXPECT_EQ(shown[1], (TPoint{3, 1}));
    EXPECT_TRUE(SheetTilePositions(tileset, TSheetLayout::None()).empty());

    // Later frames are shown only for tiles on the sheet, and only in its columns.
    const std::vector<TTileFrameCell> frames = TileFrameCells(tileset, sheet);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Cell, sheet.CellRect(1, 0));
}

TEST(CanvasOverlayGeometry, GridRangesAndZoomThresholds)
{
    // 10 pixels of 4-pixel cells: lines or dots 0..3, the last one cell past the border.
    const TGridIndexRange dots = GridIndexRange(4, 0, 10);
    EXPECT_EQ(dots.First, 0);
    EXPECT_EQ(dots.Last, 3);
    const TGridIndexRange offset = GridIndexRange(4, 3, 10);  // lines at -1, 3, 7, 11
    EXPECT_EQ(offset.First, -1);
    EXPECT_EQ(offset.Last, 2);

    TGridDef grid = TGridDef::Create(2, 2);
    EXPECT_FALSE(GridShowsAtZoom(grid, 1));
    EXPECT_TRUE(GridShowsAtZoom(grid, 2));
    grid.Visible = false;
    EXPECT_FALSE(GridShowsAtZoom(grid, 64));
}

TEST(CanvasOverlayGeometry, OccludersOfSpritesFollowTheFrameAndOfTilesetsEveryCell)
{
    TSpriteDocument sprite(TDocumentKind::Animation, 8, 8);
    sprite.Palette().Add(0xFFFF0000, "");
    sprite.AddFrame(-1, 100);
    for (int32_t y = 2; y < 5; ++y)
        for (int32_t x = 2; x < 5; ++x) sprite.Cel(0, 1).SetPixel(x, y, 1);
    EXPECT_TRUE(CanvasOccluders(sprite, 0, TOccluderSource::Collisions, 0).empty());
    const std::vector<TPolygon> second = CanvasOccluders(sprite, 1, TOccluderSource::Collisions, 0);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].size(), 4u);
    for (const TPoint& p : second[0]) {
        EXPECT_TRUE(p.X == 2 || p.X == 5);
        EXPECT_TRUE(p.Y == 2 || p.Y == 5);
    }

    // A tileset with source None is traced from alpha; polygons land in their cells.
    TSpriteDocument tiles(TDocumentKind::Static, 8, 4);
    tiles.Palette().Add(0xFF00FF00, "");
    const TSheetLayout sheet = TSheetLayout::Create(4, 4, 2, 1, 0, 0);
    tiles.SetSheet(sheet);
    TTileset tileset;
    tiles.SetTileset(&tileset);
    tiles.Cel(0, 0).SetPixel(5, 1, 1);
    const std::vector<TPolygon> cells = CanvasOccluders(tiles, 0, TOccluderSource::None, 0);
    ASSERT_EQ(cells.size(), 1u);
    for (const TPoint& p : cells[0]) {
        EXPECT_TRUE(p.X == 5 || p.X == 6);
        EXPECT_TRUE(p.Y == 1 || p.Y == 2);
    }
    EXPECT_TRUE(CanvasOccluders(tiles, 0, TOccluderSource::Collisions, 0).empty());
}

TEST(CanvasOverlayGeometry, ShownTilesetAndPlaneLabel)
{
    TSpriteDocument doc(TDocumentKind::Static, 8, 4);
    THistory history(1 << 20);
    TToolContext context(&history);
    EXPECT_EQ(ShownTileset(doc, &context), nullptr);
    doc.SetSheet(TSheetLayout::Create(4, 4, 2, 1, 0, 0));
    TTileset tileset;
    doc.SetTileset(&tileset);
    EXPECT_EQ(ShownTileset(doc, nullptr), doc.Tileset());
    TTileset preview;
    context.SetPreviewTileset(&preview);
    EXPECT_EQ(ShownTileset(doc, &context), &preview);
    context.SetPreviewTileset(nullptr);

    EXPECT_EQ(IsoPlaneLabel(TIsoPlane::Top, 2), "Piano superiore · livello 2");
    EXPECT_EQ(IsoPlaneLabel(TIsoPlane::Left, -1), "Piano sinistro · livello -1");
    EXPECT_EQ(IsoPlaneLabel(TIsoPlane::Right, 0), "Piano destro · livello 0");
}
