// What the map views compute before painting: fitting, wheel zoom, visible cells, where a
// picture is placed, which cells the tile preview and the tile picker show; and the window-free
// side of the test-map commands (cursor text, picked brush, coverage rows, free cell).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/ULocalization.h"
#include "tilemaps/UMapCommands.h"
#include "tilemaps/UMapViewRules.h"
#include "tilemaps/UTileReport.h"
#include "tools/TilesetTestDocs.h"

namespace qm {
namespace {

using test::TTilesetDocFixture;

TEST(MapViewRules, FittingCentresTheMapKeepsItsFirstRowsInViewAndTheZoomWithin1To64)
{
    struct TCase {
        double Width, Height;
        int32_t Columns, Rows, Zoom;
        double X, Y;
    };
    const TCase cases[] = {
        {400, 300, 100, 100, 1, 16, 16},      // too large: zoom 1, its first rows and columns shown
        {2000, 300, 100, 100, 1, 200, 16},    // too tall only: centred across
        {800, 600, 10, 8, 4, 80, 44},          // 768/160 = 4.8, 568/128 = 4.4375
        {100000, 100000, 1, 1, 64, 49488, 49488},
    };
    for (const TCase& c : cases) {
        TMapViewport viewport;
        ASSERT_TRUE(FitMapViewport(c.Width, c.Height, 16, 16, c.Columns, c.Rows, viewport));
        EXPECT_EQ(viewport.Zoom, c.Zoom) << c.Width;
        EXPECT_EQ(viewport.OriginX, c.X) << c.Width;
        EXPECT_EQ(viewport.OriginY, c.Y) << c.Width;
    }
    TMapViewport viewport;
    EXPECT_FALSE(FitMapViewport(0, 300, 16, 16, 10, 10, viewport));
    EXPECT_FALSE(FitMapViewport(400, 300, 16, 16, 0, 10, viewport));
}

TEST(MapViewRules, WheelStepsFollowTheFixedLaddersAndClampAWideZoom)
{
    std::vector<int32_t> in{1};
    while (in.back() < 64) in.push_back(MapWheelZoom(in.back(), true));
    EXPECT_EQ(in, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 18, 22, 27, 33, 41, 51, 63, 64}));
    std::vector<int32_t> out{64};
    while (out.back() > 1) out.push_back(MapWheelZoom(out.back(), false));
    EXPECT_EQ(out, (std::vector<int32_t>{64, 52, 42, 34, 28, 23, 19, 16, 13, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(MapWheelZoom(100, true), 64);  // a viewport set beyond the range
    EXPECT_EQ(MapWheelZoom(1, false), 1);

    // The document point under the pointer stays in place.
    TMapViewport viewport{4, 10, 20};
    ZoomMapAround(viewport, 5, 110, 60);  // pixel (25, 10) under the pointer
    EXPECT_EQ(viewport.Zoom, 5);
    EXPECT_EQ(viewport.OriginX, 110 - 25 * 5);
    EXPECT_EQ(viewport.OriginY, 60 - 10 * 5);
}

TEST(MapViewRules, VisibleCellsPixelsGridAndTileKeys)
{
    const TMapViewport viewport{2, -100, 8};
    // Columns from floor(100 / 32) = 3 to floor((300 + 100) / 32) = 12; rows 0 to floor(192 / 32) = 6.
    const TRect cells = VisibleMapCells(viewport, 300, 200, 16, 16, 20, 5);
    EXPECT_EQ(cells.Left, 3);
    EXPECT_EQ(cells.Right, 13);
    EXPECT_EQ(cells.Top, 0);
    EXPECT_EQ(cells.Bottom, 5);  // clipped to the map
    EXPECT_TRUE(VisibleMapCells(TMapViewport{1, 500, 0}, 300, 200, 16, 16, 20, 5).IsEmpty());
    EXPECT_EQ(MapDocumentPixel(viewport, -101, 8), (TPoint{-1, 0}));
    EXPECT_EQ(MapDocumentPixel(viewport, 0, 9), (TPoint{50, 0}));
    EXPECT_FALSE(MapGridVisible(4, 4, 1));  // 4 device pixels
    EXPECT_TRUE(MapGridVisible(4, 4, 2));   // 8
    EXPECT_EQ(MapTileKey(TMapCell::Create(3, 2, 5)), 5u + 3u * 65536u + 2ull * 4294967296ull);
}

TEST(MapViewRules, APictureIsEnlargedByWholeStepsOrShrunkToFitAndCentred)
{
    TPlacedPicture shrunk = PlaceMapPicture(200, 150, 1, 512, 384);
    EXPECT_FALSE(shrunk.Sharp);
    EXPECT_DOUBLE_EQ(shrunk.Width, 200);
    EXPECT_DOUBLE_EQ(shrunk.Height, 150);
    TPlacedPicture doubled = PlaceMapPicture(1100, 800, 1, 512, 384);
    EXPECT_TRUE(doubled.Sharp);
    EXPECT_DOUBLE_EQ(doubled.Width, 1024);
    EXPECT_DOUBLE_EQ(doubled.Left, 38);
    EXPECT_DOUBLE_EQ(doubled.Top, 16);
    EXPECT_DOUBLE_EQ(PlaceMapPicture(100, 100, 1, 0, 10).Width, 0);
}

TEST(MapViewRules, ThePickerPacksRowsWithoutLaterAnimationFramesAndScales)
{
    TTilesetDocFixture docs;
    docs.Document.SetSheet(TSheetLayout::Create(8, 24, 8, 2, 0, 0));
    docs.Prepare([](TTileset& ATileset) { ATileset.EnsureTile(2, 0).SetFrames(3, 100); });
    const auto rows = TilePickerColumns(&docs.Document);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<int32_t>{0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(rows[1].size(), 8u);
    EXPECT_TRUE(TilePickerColumns(nullptr).empty());

    // A 10-column 16-pixel atlas in panels of 200, 100 and 50 units.
    EXPECT_DOUBLE_EQ(TilePickerZoom(160, 200, 1), 1);
    EXPECT_DOUBLE_EQ(TilePickerZoom(160, 100, 1), 0.625);
    EXPECT_DOUBLE_EQ(TilePickerZoom(160, 50, 1), 0.3125);
    EXPECT_DOUBLE_EQ(TilePickerZoom(160, 1, 1), 0.05);
    EXPECT_DOUBLE_EQ(TilePickerZoom(0, 200, 1), 1);
    EXPECT_EQ(TilePickerHeight(0, 1, 1), 32);
    EXPECT_EQ(TilePickerHeight(48, 1, 1), 50);
    EXPECT_EQ(TilePickerHeight(4000, 1, 1), 480);
}

TEST(MapViewRules, TilePreviewCellsInContextFollowTheAutotiler)
{
    TTilesetDocFixture docs;
    // Set 1 (corners, Acqua): tile (0, 0) has water at its top-left corner only; tile (1, 0)
    // has water on all four corners.
    docs.Prepare([](TTileset& ATileset) {
        TTileInfo& corner = ATileset.EnsureTile(0, 0);
        corner.TerrainSet = 1;
        corner.Bits[static_cast<size_t>(TPeeringBit::TopLeft)] = 0;
        TTileInfo& full = ATileset.EnsureTile(1, 0);
        full.TerrainSet = 1;
        for (TPeeringBit bit : {TPeeringBit::TopLeft, TPeeringBit::TopRight, TPeeringBit::BottomLeft, TPeeringBit::BottomRight})
            full.Bits[static_cast<size_t>(bit)] = 0;
        TTileInfo& wall = ATileset.EnsureTile(2, 0);  // Sides set, no centre terrain
        wall.TerrainSet = 2;
        wall.Bits[static_cast<size_t>(TPeeringBit::Right)] = 0;
    });
    const auto repeated = TilePreviewCells(docs.Document, {1, 0}, false);
    for (const TPoint& cell : repeated) EXPECT_EQ(cell, (TPoint{1, 0}));
    // In context, a neighbour none of whose corners carries water stays empty; the centre is the tile.
    const auto corner = TilePreviewCells(docs.Document, {0, 0}, true);
    EXPECT_EQ(corner[4], (TPoint{0, 0}));
    EXPECT_EQ(corner[2].X, -1);  // top-right: no corner of it carries water
    EXPECT_EQ(corner[8].X, -1);
    EXPECT_GE(corner[0].X, 0);   // top-left shares the watery corner
    // Sides: the diagonals always stay empty; a tile with centre -1 is taken as terrain 0.
    const auto sides = TilePreviewCells(docs.Document, {2, 0}, true);
    for (size_t i : {0u, 2u, 6u, 8u}) EXPECT_EQ(sides[i].X, -1) << i;
    EXPECT_EQ(sides[4], (TPoint{2, 0}));
    // A tile without tile info shows repeated.
    const auto plain = TilePreviewCells(docs.Document, {3, 2}, true);
    for (const TPoint& cell : plain) EXPECT_EQ(cell, (TPoint{3, 2}));
    EXPECT_FALSE(TilePreviewHasTile(&docs.Document, {4, 0}));
    EXPECT_TRUE(TilePreviewHasTile(&docs.Document, {3, 2}));
    EXPECT_FALSE(TilePreviewHasTile(nullptr, {0, 0}));
}

TEST(MapCommands, CursorTextPickedBrushAndKeptTools)
{
    SetLanguage("it");
    TTileMap map(4, 3);
    map.SetCell(1, 2, TMapCell::Create(3, 1, 0));
    EXPECT_EQ(MapCursorText(&map, 0, 0, true), "cella 0, 0");
    EXPECT_EQ(MapCursorText(&map, 1, 2, true), "cella 1, 2 · tile 3, 1");
    EXPECT_EQ(MapCursorText(&map, 1, 2, false), "");
    EXPECT_EQ(MapCursorText(&map, 9, 2, true), "");

    const TMapPattern brush = PickedPattern({{1, 0}, {-1, -1}, {2, 1}, {3, 1}}, 2, 2);
    EXPECT_EQ(brush.Width, 2);
    EXPECT_EQ(brush.Height, 2);
    EXPECT_TRUE(brush.Cells[1].IsEmpty());
    EXPECT_EQ(brush.Cells[3], TMapCell::Create(3, 1, 0));
    for (const char* id : {"map-brush", "map-line", "map-rect", "map-bucket"}) EXPECT_TRUE(KeepsToolAfterPick(id));
    for (const char* id : {"map-eraser", "map-picker", "map-select", "map-terrain"}) EXPECT_FALSE(KeepsToolAfterPick(id));
}

TEST(MapCommands, CoverageRowsSummaryAndFreeCells)
{
    SetLanguage("it");
    TTilesetDocFixture docs;
    // Two drawn identical cells without terrain, one of them (0, 0).
    docs.Document.Palette().Add(0xFFFF0000u, "");
    for (int32_t x : {0, 16}) docs.Document.Cel(0, 0).SetPixel(x + 3, 3, 1);
    const TCoverageView view = BuildCoverageView(docs.Document, 2);  // Sides set of one terrain
    EXPECT_EQ(view.SetIndex, 2);
    ASSERT_FALSE(view.Missing.empty());
    ASSERT_EQ(view.Colors.size(), 1u);
    EXPECT_EQ(view.Colors[0], SlotColors[3]);
    const TTileReportRow& first = view.Rows.front();
    EXPECT_TRUE(first.HasSketch);
    EXPECT_EQ(first.Tag, 0);
    EXPECT_EQ(first.ActionCaption, "Crea");
    // Its detail (tooltip, accessible name) says which terrain lies where.
    EXPECT_EQ(first.Text, "Combinazione senza tile");
    EXPECT_EQ(first.Detail, "Combinazione senza tile: al centro: Muro");
    const size_t missing = view.Missing.size();
    ASSERT_EQ(view.Rows.size(), missing + 1 + 2);
    EXPECT_EQ(view.Rows[missing].Text, "Tile 1, 0 uguale alla tile 0, 0");
    EXPECT_EQ(view.Rows[missing].Tag, -1);
    EXPECT_EQ(view.Rows[missing + 1].Text, "Tile 0, 0 disegnata senza terreno");
    EXPECT_EQ(view.Summary, "Set 2: " + std::to_string(missing) + " combinazioni richieste, " + std::to_string(missing) +
                                " senza tile.");

    // The free cells skip drawn cells and cells with tile info, in reading order.
    docs.Prepare([](TTileset& ATileset) { ATileset.EnsureTile(2, 0); });
    TPoint cell;
    ASSERT_TRUE(FindFreeTileCell(docs.Document, cell));
    EXPECT_EQ(cell, (TPoint{3, 0}));
    // Nor a later frame of an animated tile: a combination given to it would never be placed.
    docs.Prepare([](TTileset& ATileset) { ATileset.Tile(2, 0)->SetFrames(2, 100); });
    ASSERT_TRUE(FindFreeTileCell(docs.Document, cell));
    EXPECT_EQ(cell, (TPoint{0, 1}));
    docs.Prepare([](TTileset& ATileset) { ATileset.Tile(2, 0)->SetFrames(1, 100); });

    // Two terrains of one colour and one name, and a third of that colour: the rows name them (by
    // index too where names are shared) in the order the sketch's cells read, top left to bottom
    // right, so that rows whose sketches look the same read apart; the detail says where each lies.
    docs.Prepare([](TTileset& ATileset) {
        auto twins = TTerrainSet::Create(TTerrainMode::Corners);
        twins->Terrains() = {TTerrain::Create("Acqua", 2), TTerrain::Create("Acqua", 2), TTerrain::Create("Mare", 2)};
        ATileset.TerrainSets().push_back(std::move(twins));
    });
    const TCoverageView twins = BuildCoverageView(docs.Document, 3);
    std::set<std::string> seen, details;
    for (size_t i = 0; i < twins.Missing.size(); ++i) {
        const TTileReportRow& row = twins.Rows[i];
        // What the sketch shows: which cells are coloured (all in one colour here).
        std::string look = row.Center >= 0 ? "#" : ".";
        for (const int32_t bit : row.Bits) look += bit >= 0 ? "#" : ".";
        EXPECT_TRUE(seen.insert(look + " " + row.Text).second) << row.Text;
        EXPECT_TRUE(details.insert(row.Detail).second) << row.Detail;
    }
    EXPECT_EQ(seen.size(), 255u);
    const auto row = std::find_if(twins.Rows.begin(), twins.Rows.end(), [](const TTileReportRow& ARow) {
        return ARow.Bits[static_cast<size_t>(TPeeringBit::TopLeft)] == 1 &&
               ARow.Bits[static_cast<size_t>(TPeeringBit::TopRight)] == 2 &&
               ARow.Bits[static_cast<size_t>(TPeeringBit::BottomRight)] == 0 &&
               ARow.Bits[static_cast<size_t>(TPeeringBit::BottomLeft)] == -1;
    });
    ASSERT_NE(row, twins.Rows.end());
    EXPECT_EQ(row->Text, "Combinazione senza tile: Acqua (1), Mare, Acqua (0)");
    EXPECT_EQ(row->Detail, "Combinazione senza tile: in alto a sinistra: Acqua (1); in alto a destra: Mare; "
                           "in basso a destra: Acqua (0)");

    EXPECT_EQ(TileReportHeight(0), 160);
    EXPECT_EQ(TileReportHeight(11), 520);
    EXPECT_EQ(TileReportHeight(30), 520);
}

} // namespace
} // namespace qm
