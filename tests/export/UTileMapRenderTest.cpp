/*
 * Tests rendering a tile map: each map cell names a column and row of the document's sheet plus
 * flip flags, and RenderTileMap draws the picked cell, taken from frame 0's visible layers, into a
 * picture of map cells times cell size. ExtractMapTile is checked on its own for every flag value,
 * for non-square tiles and for rectangles reaching past the atlas, and a turned map is compared
 * against ImageMagick's rotations. A plain document and a picture past the size limit are refused.
 */
#include <gtest/gtest.h>

#include <memory>

#include "algorithms/UCompositor.h"
#include "algorithms/UPngTestSupport.h"
#include "export/UExportFiles.h"
#include "export/UTileMapRender.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "model/UTileset.h"

namespace qm {
namespace {

// A palette of nine opaque colours, index i being 0xFF0000i0 + i.
std::unique_ptr<TSpriteDocument> MakeTilesDocument(int32_t AWidth, int32_t AHeight, const TSheetLayout& ASheet,
                                                   TDocumentKind AKind = TDocumentKind::Static)
{
    auto document = std::make_unique<TSpriteDocument>(AKind, AWidth, AHeight);
    // Palette indices 1 to 9 get the colours Colour returns, so a test can compare a rendered
    // pixel with the index it painted.
    for (int32_t i = 1; i <= 9; ++i) document->Palette().Add(0xFF000000u + static_cast<uint32_t>(i) * 0x10101u, "");
    document->SetSheet(ASheet);
    TTileset tileset;
    document->SetTileset(&tileset);
    return document;
}

void SetMap(TSpriteDocument& ADocument, int32_t AWidth, int32_t AHeight,
            std::initializer_list<std::pair<TPoint, TMapCell>> ACells)
{
    // The map is edited on a clone of the tileset, resized and cleared so unlisted cells stay
    // empty, then set back on the document.
    auto tileset = ADocument.Tileset()->Clone();
    tileset->Map().Resize(AWidth, AHeight);
    tileset->Map().Clear();
    for (const auto& [at, cell] : ACells) tileset->Map().SetCell(at.X, at.Y, cell);
    ADocument.SetTileset(tileset.get());
}

TAlphaColor Colour(int32_t AIndex) { return 0xFF000000u + static_cast<uint32_t>(AIndex) * 0x10101u; }

TEST(RenderTileMap, ThePictureMeasuresTheMapInTiles)
{
    auto document = MakeTilesDocument(32, 16, TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    // Two 16 x 16 cells in a row give 32 x 16; an empty map leaves every pixel 0.
    SetMap(*document, 2, 1, {});
    const TRgbaImage empty = RenderTileMap(*document);
    EXPECT_EQ(empty.Width, 32);
    EXPECT_EQ(empty.Height, 16);
    EXPECT_TRUE(std::all_of(empty.Pixels.begin(), empty.Pixels.end(), [](TAlphaColor c) { return c == 0; }));

    TSpriteDocument plain(TDocumentKind::Static, 8, 8);
    // A document set up with neither sheet nor tileset is refused.
    EXPECT_THROW(RenderTileMap(plain), ESpriteError);
}

TEST(RenderTileMap, CellsOutsideTheSheetStayTransparent)
{
    // 3 x 2 cells of 2 x 2 with a margin of 1 and a spacing of 1; cell (c, r) filled with 1 + c + 3r.
    auto document = MakeTilesDocument(10, 7, TSheetLayout::Create(2, 2, 3, 2, 1, 1));
    // Width 1 + 2 + 1 + 2 + 1 + 2 + 1 = 10 and height 1 + 2 + 1 + 2 + 1 = 7 hold exactly the
    // sheet.
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 3; ++c)
            document->Cel(0, 0).FillRect(document->Sheet().CellRect(c, r), static_cast<uint8_t>(1 + c + 3 * r));
    // Map cells pick sheet cell (2, 1), filled with 6, then (3, 0), (0, 2) and (1, -1), all
    // outside the 3 x 2 sheet, then (1, 0), filled with 2.
    SetMap(*document, 5, 1,
           {{{0, 0}, TMapCell::Create(2, 1, 0)},
            {{1, 0}, TMapCell::Create(3, 0, 0)},
            {{2, 0}, TMapCell::Create(0, 2, 0)},
            {{3, 0}, TMapCell::Create(1, -1, 0)},
            {{4, 0}, TMapCell::Create(1, 0, 0)}});
    const TRgbaImage image = RenderTileMap(*document);
    ASSERT_EQ(image.Width, 10);
    EXPECT_EQ(image.GetPixel(0, 0), Colour(6));
    EXPECT_EQ(image.GetPixel(1, 1), Colour(6));
    // The three outside cells cover x 2 to 7 and draw nothing.
    for (int32_t x = 2; x < 8; ++x) EXPECT_EQ(image.GetPixel(x, 0), 0u) << x;
    EXPECT_EQ(image.GetPixel(8, 1), Colour(2));
}

TEST(RenderTileMap, FlagsTurnSquareTilesAndOnlyFlipOthers)
{
    // A 3 x 3 tile holding indices 1..9 row by row.
    auto document = MakeTilesDocument(3, 3, TSheetLayout::Create(3, 3, 1, 1, 0, 0));
    // Flag bit 1 mirrors across, bit 2 mirrors down and bit 4 transposes; the table gives, for
    // each value, the source pixel behind each output pixel.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) document->Cel(0, 0).SetPixel(x, y, static_cast<uint8_t>(1 + x + 3 * y));
    const TRgbaImage atlas = RenderFrame(*document, 0);
    auto source = [&](int32_t X, int32_t Y) { return atlas.GetPixel(X, Y); };
    struct TCase {
        uint8_t Flags;
        // The source pixel shown at output (x, y) of a 3 x 3 tile.
        TPoint (*From)(int32_t x, int32_t y);
    };
    const TCase cases[] = {
        {0, [](int32_t x, int32_t y) { return TPoint{x, y}; }},
        {1, [](int32_t x, int32_t y) { return TPoint{2 - x, y}; }},
        {2, [](int32_t x, int32_t y) { return TPoint{x, 2 - y}; }},
        {3, [](int32_t x, int32_t y) { return TPoint{2 - x, 2 - y}; }},       // half turn
        {4, [](int32_t x, int32_t y) { return TPoint{y, x}; }},               // main diagonal
        {5, [](int32_t x, int32_t y) { return TPoint{y, 2 - x}; }},           // quarter clockwise
        {6, [](int32_t x, int32_t y) { return TPoint{2 - y, x}; }},           // quarter anticlockwise
        {7, [](int32_t x, int32_t y) { return TPoint{2 - y, 2 - x}; }},
    };
    for (const TCase& c : cases) {
        const TRgbaImage tile = ExtractMapTile(atlas, {0, 0, 3, 3}, c.Flags);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                const TPoint from = c.From(x, y);
                EXPECT_EQ(tile.GetPixel(x, y), source(from.X, from.Y)) << int(c.Flags) << " at " << x << "," << y;
            }
    }
    // Clockwise: the top-left pixel goes to the top right.
    EXPECT_EQ(ExtractMapTile(atlas, {0, 0, 3, 3}, 5).GetPixel(2, 0), Colour(1));

    // A 4 x 2 tile: the transposition is ignored.
    TRgbaImage wide(4, 2);
    for (int32_t i = 0; i < 8; ++i) wide.Pixels[static_cast<size_t>(i)] = Colour(i + 1);
    // On a 4 x 2 tile flag 4 changes nothing and flag 5 acts as a plain mirror: output (0, 0)
    // shows source (3, 0), colour 4.
    const TRgbaImage plain = ExtractMapTile(wide, {0, 0, 4, 2}, 4);
    EXPECT_EQ(plain.Pixels, wide.Pixels);
    const TRgbaImage mirrored = ExtractMapTile(wide, {0, 0, 4, 2}, 5);
    EXPECT_EQ(mirrored.GetPixel(0, 0), Colour(4));
    EXPECT_EQ(mirrored.GetPixel(3, 1), Colour(5));
    // Beyond the atlas: transparent, flipped or not.
    const TRgbaImage partial = ExtractMapTile(wide, {2, 1, 6, 3}, 0);
    EXPECT_EQ(partial.GetPixel(0, 0), Colour(7));
    EXPECT_EQ(partial.GetPixel(2, 0), 0u);
    EXPECT_EQ(partial.GetPixel(0, 1), 0u);
    // Mirrored, the in-atlas source pixel (2, 1), colour 7, lands at output x 3.
    EXPECT_EQ(ExtractMapTile(wide, {2, 1, 6, 3}, 1).GetPixel(3, 0), Colour(7));

    SetMap(*document, 2, 1, {{{0, 0}, TMapCell::Create(0, 0, 0)}, {{1, 0}, TMapCell::Create(0, 0, 5)}});
    const TRgbaImage map = RenderTileMap(*document);
    // The second map cell starts at x 3 and is turned clockwise: its output (2, 0) shows source
    // (0, 0), colour 1, and its output (0, 0) shows source (0, 2), colour 7.
    EXPECT_EQ(map.GetPixel(5, 0), Colour(1));
    EXPECT_EQ(map.GetPixel(3, 0), Colour(7));
}

TEST(RenderTileMap, TurnedCellsMatchImageMagicksRotations)
{
    if (!test::HasTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    // A 5 x 5 tile of 25 different colours, shown unturned, a quarter clockwise, a quarter
    // anticlockwise, half a turn, and mirrored both ways then transposed.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 5, 5);
    // Twenty-five palette entries, one per pixel of the 5 x 5 tile, so any misplaced pixel shows.
    for (int32_t i = 1; i <= 25; ++i) document->Palette().Add(0xFF000000u + static_cast<uint32_t>(i) * 0x0A0703u, "");
    document->SetSheet(TSheetLayout::Create(5, 5, 1, 1, 0, 0));
    TTileset tileset;
    document->SetTileset(&tileset);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) document->Cel(0, 0).SetPixel(x, y, static_cast<uint8_t>(1 + x + 5 * y));
    SetMap(*document, 5, 1,
           {{{0, 0}, TMapCell::Create(0, 0, 0)},
            {{1, 0}, TMapCell::Create(0, 0, 5)},
            {{2, 0}, TMapCell::Create(0, 0, 6)},
            {{3, 0}, TMapCell::Create(0, 0, 3)},
            {{4, 0}, TMapCell::Create(0, 0, 7)}});
    test::TTempDir folder;
    const auto tile = folder / "tile.png";
    const auto expected = folder / "expected.png";
    SaveRgbaPng(RenderFrame(*document, 0), tile.string());
    const std::string q = test::ShellQuote(tile.string());
    // ImageMagick builds the expected strip: flag 5 matches -rotate 90, 6 matches -rotate 270, 3
    // matches -rotate 180 and 7 matches -transverse, joined left to right by +append.
    ASSERT_EQ(test::RunCommand("convert " + q + " \\( " + q + " -rotate 90 \\) \\( " + q + " -rotate 270 \\) \\( " + q +
                               " -rotate 180 \\) \\( " + q + " -transverse \\) +append " +
                               test::ShellQuote(expected.string()))
                  .Status,
              0);
    const TRgbaImage map = RenderTileMap(*document);
    EXPECT_EQ(map.Pixels, test::MagickPixels(expected));
}

TEST(RenderTileMap, UsesTheVisibleLayersOfFrameZeroOnly)
{
    // Layer 0 is filled with 1 in frame 0 and with 3 in frame 1; the upper layer sopra paints only
    // (0, 0) with 2, so colour 3 must never appear.
    auto document = MakeTilesDocument(2, 2, TSheetLayout::Create(2, 2, 1, 1, 0, 0), TDocumentKind::Animation);
    document->Cel(0, 0).FillRect({0, 0, 2, 2}, 1);
    TSpriteLayer& top = document->AddLayer("sopra", 1);
    document->Cel(1, 0).SetPixel(0, 0, 2);
    document->AddFrame(1, 100);
    document->Cel(0, 1).FillRect({0, 0, 2, 2}, 3);
    SetMap(*document, 1, 1, {{{0, 0}, TMapCell::Create(0, 0, 0)}});
    // With sopra visible its pixel covers layer 0 at (0, 0).
    EXPECT_EQ(RenderTileMap(*document).GetPixel(0, 0), Colour(2));
    top.SetVisible(false);
    const TRgbaImage image = RenderTileMap(*document);
    EXPECT_EQ(image.GetPixel(0, 0), Colour(1));
    EXPECT_EQ(image.GetPixel(1, 1), Colour(1));
}

TEST(RenderTileMap, APictureTooLargeIsRefusedBeforeAllocation)
{
    // 256 x 256 cells of 64 x 64 would make a 16384 x 16384 picture, about 268 Mpx.
    auto document = MakeTilesDocument(64, 64, TSheetLayout::Create(64, 64, 1, 1, 0, 0));
    SetMap(*document, 256, 256, {});
    EXPECT_THROW(RenderTileMap(*document), ESpriteError);
}

} // namespace
} // namespace qm
