#include <gtest/gtest.h>

#include <fstream>

#include "algorithms/UPngTestSupport.h"
#include "algorithms/UPngWriter.h"
#include "export/UTileMapImage.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTileTransforms.h"
#include "tilemaps/ULevelImport.h"

namespace qm {
namespace {

using namespace qm::test;

TLevelCell Cell(int32_t ATile, uint8_t AFlags) { return {ATile, AFlags}; }

constexpr TAlphaColor kColors[] = {0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040};

class LevelImport : public testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }

    std::string Save(const std::string& AName, const TRgbaImage& AImage)
    {
        const std::string path = (FFolder / AName).string();
        std::ofstream out(path, std::ios::binary);
        WritePngRgba(out, AImage.Width, AImage.Height, AImage.Pixels);
        return path;
    }

    std::string ImportError(const std::string& APath, const TLevelImportOptions& AOptions)
    {
        try {
            ImportLevel(APath, AOptions, FPalette);
        } catch (const ESpriteError& AError) {
            return AError.what();
        }
        ADD_FAILURE() << "imported";
        return {};
    }

    // A picture of ATiles distinct tiles of ASize x ASize in a grid AColumns wide: the colours
    // of the first two pixels of tile n tell n apart (at most 130 colours for 4160 tiles).
    TRgbaImage DistinctTiles(int32_t ATiles, int32_t AColumns, int32_t ASize)
    {
        const int32_t rows = (ATiles + AColumns - 1) / AColumns;
        TRgbaImage image(AColumns * ASize, rows * ASize);
        auto color = [](int32_t AValue) { return 0xFF000000u | static_cast<uint32_t>(AValue * 3 + 1) << 8; };
        for (int32_t n = 0; n < ATiles; ++n) {
            const int32_t left = (n % AColumns) * ASize;
            const int32_t top = (n / AColumns) * ASize;
            image.Pixels[static_cast<size_t>(top) * image.Width + left] = color(n % 64);
            image.Pixels[static_cast<size_t>(top) * image.Width + left + 1] = color(64 + n / 64) | 0xFF0000;
        }
        return image;
    }

    TTempDir FFolder;
    TPalette FPalette;
};

TEST_F(LevelImport, GridIgnoresPartialTilesAndHonoursOffsets)
{
    TPixelBuffer picture(100, 50);
    picture.Clear(1);
    TLevelSlices slices = SliceLevel(picture, 16, 16, 0, 0, true);
    EXPECT_EQ(slices.Columns, 6);
    EXPECT_EQ(slices.Rows, 3);
    ASSERT_EQ(slices.Cells.size(), 18u);
    ASSERT_EQ(slices.Tiles.size(), 1u);
    for (const TLevelCell& cell : slices.Cells) EXPECT_EQ(cell, Cell(0, 0));

    // Offsets skip pixels at the left and top; sizes below 1 count as 1, negative offsets as 0.
    slices = SliceLevel(picture, 16, 16, 5, 3, false);
    EXPECT_EQ(slices.Columns, 5);
    EXPECT_EQ(slices.Rows, 2);
    slices = SliceLevel(picture, 0, -3, -4, -1, false);
    EXPECT_EQ(slices.Columns, 100);
    EXPECT_EQ(slices.Rows, 50);
    slices = SliceLevel(picture, 16, 16, 100, 0, false);
    EXPECT_EQ(slices.Columns, 0);
    EXPECT_TRUE(slices.Cells.empty());
    slices = SliceLevel(picture, 16, 16, 200, 200, false);
    EXPECT_EQ(slices.Columns, 0);
    EXPECT_EQ(slices.Rows, 0);
    EXPECT_TRUE(slices.Tiles.empty());
}

TEST_F(LevelImport, KeysAndBlankBuffers)
{
    EXPECT_TRUE(BufferIsBlank(*DigitBuffer({"000", "000"})));
    EXPECT_FALSE(BufferIsBlank(*DigitBuffer({"000", "001"})));
    EXPECT_EQ(PixelKey(*DigitBuffer({"12", "34"})), PixelKey(*DigitBuffer({"12", "34"})));
    EXPECT_NE(PixelKey(*DigitBuffer({"12", "34"})), PixelKey(*DigitBuffer({"12", "43"})));
    // Index 0 and 255 take part like any other index.
    auto high = DigitBuffer({"10"});
    high->SetPixel(1, 0, 255);
    EXPECT_NE(PixelKey(*high), PixelKey(*DigitBuffer({"10"})));
    EXPECT_EQ(PixelKey(*high).size(), 2u);
}

TEST_F(LevelImport, TurnedAndMirroredCopiesAreOneTile)
{
    // 2 x 2 tiles: A, A mirrored left to right, blank, A turned clockwise, a symmetric tile.
    const auto picture = DigitBuffer({"1221000311", "3443000411", "0000000000", "0000000000"});
    picture->Paste(*FlipBuffer(*DigitBuffer({"12", "34"}), 5), 6, 0, false);
    TLevelSlices slices = SliceLevel(*picture, 2, 2, 0, 0, true);
    ASSERT_EQ(slices.Columns, 5);
    ASSERT_EQ(slices.Rows, 2);
    ASSERT_EQ(slices.Tiles.size(), 2u);
    EXPECT_EQ(slices.Cells[0], Cell(0, 0));
    EXPECT_EQ(slices.Cells[1], Cell(0, 1));
    EXPECT_EQ(slices.Cells[2], TLevelCell());
    EXPECT_EQ(slices.Cells[3], Cell(0, 5));
    EXPECT_EQ(slices.Cells[4], Cell(1, 0));  // symmetric: keeps flags 0
    for (size_t i = 5; i < 10; ++i) EXPECT_TRUE(slices.Cells[i].IsEmpty());
    // Each cell's flags turn its stored tile into the cell's pixels.
    for (int32_t c = 0; c < 5; ++c) {
        const TLevelCell& cell = slices.Cells[static_cast<size_t>(c)];
        if (cell.IsEmpty()) continue;
        const auto shown = FlipBuffer(*slices.Tiles[static_cast<size_t>(cell.Tile)], cell.Flags);
        EXPECT_TRUE(shown->SameAs(picture->CopyRect({c * 2, 0, c * 2 + 2, 2}).get())) << c;
    }

    // Without recognition every different piece is its own tile.
    slices = SliceLevel(*picture, 2, 2, 0, 0, false);
    EXPECT_EQ(slices.Tiles.size(), 4u);
    EXPECT_EQ(slices.Cells[1], Cell(1, 0));
}

TEST_F(LevelImport, TranspositionOnlyForSquareTiles)
{
    // 1 x 2 tiles: a tile, its upside-down copy and its half turn are matched by the mirrors.
    const auto picture = DigitBuffer({"1220", "2110"});
    TLevelSlices slices = SliceLevel(*picture, 1, 2, 0, 0, true);
    ASSERT_EQ(slices.Tiles.size(), 1u);
    EXPECT_EQ(slices.Cells[1], Cell(0, 2));
    EXPECT_EQ(slices.Cells[2], Cell(0, 2));
    // 2 x 2: a transposed copy is matched with flags 4.
    const auto square = DigitBuffer({"1213", "3424"});
    slices = SliceLevel(*square, 2, 2, 0, 0, true);
    ASSERT_EQ(slices.Tiles.size(), 1u);
    EXPECT_EQ(slices.Cells[1], Cell(0, 4));
    // 4 x 2 tiles: whatever turned form a cell holds, its flags never transpose.
    const auto tile = DigitBuffer({"1200", "3450"});
    auto row = TPixelBuffer::Create(32, 2);
    for (uint8_t flags = 0; flags < 8; ++flags) row->Paste(*FlipBuffer(*tile, flags), flags * 4, 0, false);
    slices = SliceLevel(*row, 4, 2, 0, 0, true);
    EXPECT_EQ(slices.Tiles.size(), 1u);
    for (const TLevelCell& cell : slices.Cells) EXPECT_LE(cell.Flags, 3);
    EXPECT_EQ(slices.Cells[5], Cell(0, 1));
}

// The new document's map, drawn by the map-image export, shows the level as it was.
TEST_F(LevelImport, DocumentReproducesTheLevel)
{
    TRgbaImage level(40, 24);
    auto put = [&](int32_t X, int32_t Y, TAlphaColor AColor) { level.Pixels[static_cast<size_t>(Y) * 40 + X] = AColor; };
    // An asymmetric 8 x 8 motif, repeated turned and mirrored, and a transparent cell.
    auto motif = [&](int32_t ALeft, int32_t ATop, uint8_t AFlags) {
        auto tile = TPixelBuffer::Create(8, 8);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) tile->SetPixel(x, y, static_cast<uint8_t>(x < y ? 1 : x == 7 ? 2 : x < 3 ? 3 : 0));
        const auto shown = FlipBuffer(*tile, AFlags);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                if (const uint8_t i = shown->GetPixel(x, y)) put(ALeft + x, ATop + y, kColors[i]);
    };
    for (int32_t i = 0; i < 15; ++i)
        if (i != 7) motif((i % 5) * 8, (i / 5) * 8, static_cast<uint8_t>(i % 8));
    put(39, 23, kColors[3]);  // a second tile in the last cell
    const std::string path = Save("livello.png", level);

    TLevelImportOptions options;
    options.TileWidth = 8;
    options.TileHeight = 8;
    const auto document = ImportLevel(path, options, FPalette);
    ASSERT_TRUE(document->IsTileset());
    EXPECT_EQ(document->Sheet(), TSheetLayout::Create(8, 8, 2, 1, 0, 0));
    EXPECT_EQ(document->Width(), 16);
    EXPECT_EQ(document->Height(), 8);
    EXPECT_EQ(document->Palette().Name(), "livello");
    const TTileset& tileset = *document->Tileset();
    ASSERT_EQ(tileset.TerrainSets().size(), 1u);
    EXPECT_EQ(tileset.TerrainSets()[0]->Mode(), TTerrainMode::CornersAndSides);
    EXPECT_EQ(tileset.TerrainSets()[0]->Terrains()[0].Name, "Terreno 1");
    EXPECT_TRUE(tileset.TilePositions().empty());
    EXPECT_EQ(tileset.Map().Width(), 5);
    EXPECT_EQ(tileset.Map().Height(), 3);
    EXPECT_TRUE(tileset.Map().GetCell(2, 1).IsEmpty());
    EXPECT_EQ(tileset.Map().GetCell(4, 2), TMapCell::Create(1, 0, 0));
    EXPECT_EQ(tileset.Map().GetCell(1, 0), TMapCell::Create(0, 0, 1));

    const TRgbaImage shown = RenderTileMapImage(*document);
    ASSERT_EQ(shown.Width, 40);
    ASSERT_EQ(shown.Height, 24);
    EXPECT_EQ(shown.Pixels, level.Pixels);

    // Without recognition the turned copies become tiles of their own.
    options.Transforms = false;
    const auto plain = ImportLevel(path, options, FPalette);
    EXPECT_EQ(plain->Sheet().Columns * plain->Sheet().Rows, 8);
    EXPECT_EQ(RenderTileMapImage(*plain).Pixels, level.Pixels);
}

// ImageMagick turns and mirrors one tile in the eight ways a map cell can; the import keeps the
// tile once and gives each cell the flags of the way it was turned.
TEST_F(LevelImport, FlagsMatchImageMagicksTurns)
{
    QM_REQUIRE_TOOL("convert");
    TRgbaImage tile(4, 4);
    tile.Pixels[0] = kColors[0];
    tile.Pixels[1] = kColors[1];
    tile.Pixels[8] = kColors[2];
    const std::string tilePath = Save("tile.png", tile);
    const std::string levelPath = (FFolder / "livello.png").string();
    std::string command = "convert " + ShellQuote(tilePath);
    for (const char* turn : {"-flop", "-flip", "-rotate 180", "-transpose", "-rotate 90", "-rotate 270", "-transverse"})
        command += std::string(" \\( ") + ShellQuote(tilePath) + " " + turn + " \\)";
    command += " +append " + ShellQuote("PNG32:" + levelPath);
    ASSERT_EQ(RunCommand(command).Status, 0) << command;

    TLevelImportOptions options;
    options.TileWidth = 4;
    options.TileHeight = 4;
    const auto document = ImportLevel(levelPath, options, FPalette);
    EXPECT_EQ(document->Sheet().Columns * document->Sheet().Rows, 1);
    for (uint8_t flags = 0; flags < 8; ++flags)
        EXPECT_EQ(document->Tileset()->Map().GetCell(flags, 0), TMapCell::Create(0, 0, flags));
}

TEST_F(LevelImport, CurrentPaletteTakesTheNearestColour)
{
    TRgbaImage level(4, 4);
    level.Pixels.assign(16, 0xFFF00000);
    const std::string path = Save("rosso.png", level);
    FPalette.Add(0xFF0000FF, "");
    FPalette.Add(0xFFFF0000, "");
    TLevelImportOptions options;
    options.TileWidth = 2;
    options.TileHeight = 2;
    options.UseCurrentPalette = true;
    const auto document = ImportLevel(path, options, FPalette);
    EXPECT_EQ(document->Palette().Count(), 2);
    EXPECT_EQ(document->Cel(0, 0).GetPixel(0, 0), 2);
    EXPECT_EQ(document->Sheet().Columns, 1);
    EXPECT_EQ(document->Tileset()->Map().GetCell(1, 1), TMapCell::Create(0, 0, 0));
}

TEST_F(LevelImport, NothingToImport)
{
    const std::string message = "Nell'immagine non ci sono tile disegnate di questa dimensione";
    TRgbaImage blank(32, 32);
    EXPECT_EQ(ImportError(Save("vuoto.png", blank), {}), message);
    TRgbaImage drawn(32, 32);
    drawn.Pixels.assign(drawn.Pixels.size(), kColors[0]);
    // Alpha below 128 counts as transparent.
    TRgbaImage faint(32, 32);
    faint.Pixels.assign(faint.Pixels.size(), 0x7FFF0000);
    EXPECT_EQ(ImportError(Save("tenue.png", faint), {}), message);
    TLevelImportOptions offset;
    offset.OffsetX = 32;
    EXPECT_EQ(ImportError(Save("pieno.png", drawn), offset), message);
    TLevelImportOptions big;
    big.TileWidth = 33;
    EXPECT_EQ(ImportError(Save("pieno.png", drawn), big), message);
    // A blank picture cut into more cells than a map holds has no tiles either.
    TRgbaImage wideBlank(300, 1);
    TLevelImportOptions tiny;
    tiny.TileWidth = 1;
    tiny.TileHeight = 1;
    EXPECT_EQ(ImportError(Save("largo.png", wideBlank), tiny), message);
}

TEST_F(LevelImport, GridLimit)
{
    // 4096 pixels cut into 8-pixel tiles are 512 columns, refused however few tiles differ.
    TRgbaImage wide(4096, 8);
    wide.Pixels.assign(wide.Pixels.size(), kColors[1]);
    TLevelImportOptions options;
    options.TileWidth = 8;
    options.TileHeight = 8;
    EXPECT_EQ(ImportError(Save("largo.png", wide), options),
              "Il livello è di 512 × 1 celle: la mappa di prova arriva a 256 × 256");
    SetLanguage("en");
    EXPECT_EQ(ImportError(Save("largo.png", wide), options),
              "The level is 512 × 1 cells: the test map goes up to 256 × 256");
    SetLanguage("it");

    // 256 cells across are accepted, 257 are not.
    TRgbaImage edge(257, 1);
    edge.Pixels.assign(edge.Pixels.size(), kColors[1]);
    options.TileWidth = 1;
    options.TileHeight = 1;
    EXPECT_EQ(ImportError(Save("bordo.png", edge), options),
              "Il livello è di 257 × 1 celle: la mappa di prova arriva a 256 × 256");
    options.OffsetX = 1;
    const auto document = ImportLevel(Save("bordo.png", edge), options, FPalette);
    EXPECT_EQ(document->Tileset()->Map().Width(), 256);
    EXPECT_EQ(document->Tileset()->Map().GetCell(255, 0), TMapCell::Create(0, 0, 0));
}

TEST_F(LevelImport, AtlasLayout)
{
    TLevelImportOptions options;
    options.Transforms = false;
    const struct {
        int32_t Tiles, Columns, Rows;
    } cases[] = {{1, 1, 1}, {16, 16, 1}, {17, 16, 2}, {300, 16, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tiles);
        const auto document = ImportLevel(Save("atlante.png", DistinctTiles(c.Tiles, 20, 16)), options, FPalette);
        EXPECT_EQ(document->Sheet(), TSheetLayout::Create(16, 16, c.Columns, c.Rows, 0, 0));
        EXPECT_EQ(document->Height(), c.Rows * 16);
        // Tile i sits at (i mod 16, i div 16) and the map points at it.
        const int32_t last = c.Tiles - 1;
        const TMapCell cell = document->Tileset()->Map().GetCell(last % 20, last / 20);
        EXPECT_EQ(cell, TMapCell::Create(static_cast<int16_t>(last % 16), static_cast<int16_t>(last / 16), 0));
    }
}

TEST_F(LevelImport, AtlasHeightLimit)
{
    TLevelImportOptions options;
    options.Transforms = false;
    const auto full = ImportLevel(Save("pieno.png", DistinctTiles(4096, 64, 16)), options, FPalette);
    EXPECT_EQ(full->Height(), 4096);
    EXPECT_EQ(full->Width(), 256);
    EXPECT_EQ(ImportError(Save("troppo.png", DistinctTiles(4097, 64, 16)), options),
              "Troppe tile diverse (4097): l'atlante supererebbe 4096 pixel");
    // Tiles too wide for a row of 16.
    TLevelImportOptions wide;
    wide.TileWidth = 257;
    wide.TileHeight = 1;
    TRgbaImage strips(257, 16);
    for (int32_t y = 0; y < 16; ++y) strips.Pixels[static_cast<size_t>(y) * 257 + static_cast<size_t>(y)] = kColors[0];
    EXPECT_EQ(ImportError(Save("larghe.png", strips), wide),
              "Troppe tile diverse (16): l'atlante supererebbe 4096 pixel");
}

TEST_F(LevelImport, PictureLimitAndBadFiles)
{
    // Refused from the header, before the picture is decoded.
    TRgbaImage huge(4097, 1);
    EXPECT_EQ(ImportError(Save("enorme.png", huge), {}), "L'immagine è più grande di 4096 × 4096 pixel");
    const std::string broken = (FFolder / "rotto.png").string();
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    EXPECT_THROW(ImportLevel(broken, {}, FPalette), ESpriteError);
    EXPECT_ANY_THROW(ImportLevel((FFolder / "manca.png").string(), {}, FPalette));
}

} // namespace
} // namespace qm
