/*
 * Tests the PNG import paths that turn pictures into sprite documents: a single image, a sheet cut
 * into frames, a list of frame files and frames already in memory, each in the new-palette or
 * map-to-palette mode. Helpers write RGBA pixels as PNG with WritePngRgba and draw test sheets of
 * coloured cells, and Shown reads a pixel back through the document's palette so checks compare
 * display colours rather than palette indices. The fixture gives each test a temporary folder and
 * an empty palette for the modes that build their own. One test cross-checks the decoder against
 * the ImageMagick convert tool, which QM_REQUIRE_TOOL checks for first.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "algorithms/UPngReader.h"
#include "algorithms/UPngTestSupport.h"
#include "algorithms/UPngWriter.h"
#include "files/UImageImport.h"
#include "files/USheetImport.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

using namespace qm::test;

// Writes AImage's pixels with WritePngRgba; the stream is flushed and closed when out goes out of
// scope, before the caller reads the file back.
void SavePng(const fs::path& APath, const TRgbaImage& AImage)
{
    std::ofstream out(APath, std::ios::binary);
    WritePngRgba(out, AImage.Width, AImage.Height, AImage.Pixels);
}

// Cells of ACellW x ACellH laid out on a transparent sheet, each filled with its own colour
// (or left empty when the colour is 0).
TRgbaImage Sheet(int32_t AWidth, int32_t AHeight, int32_t ACellW, int32_t ACellH, int32_t AMargin, int32_t ASpacing,
                 const std::vector<TAlphaColor>& AColors)
{
    // Margins, gaps and any strip past the last whole cell are left as the image starts, so they
    // stay clear.
    TRgbaImage image(AWidth, AHeight);
    // next numbers cells row by row, left to right, and keeps counting past AColors so extra cells
    // are left with colour 0.
    size_t next = 0;
    // A cell is drawn only while it ends before the far margin: for width 69, margin 2, cell 32
    // and spacing 1, x takes 2 and 35 (35 + 32 = 67 = 69 - 2) and stops at 68, giving two cells.
    for (int32_t y = AMargin; y + ACellH <= AHeight - AMargin; y += ACellH + ASpacing)
        for (int32_t x = AMargin; x + ACellW <= AWidth - AMargin; x += ACellW + ASpacing) {
            const TAlphaColor color = next < AColors.size() ? AColors[next] : 0;
            ++next;
            for (int32_t cy = 0; cy < ACellH; ++cy)
                for (int32_t cx = 0; cx < ACellW; ++cx) image.Pixels[static_cast<size_t>((y + cy) * AWidth + x + cx)] = color;
        }
    return image;
}

TAlphaColor Shown(const TSpriteDocument& ADocument, int32_t AFrame, int32_t X, int32_t Y)
{
    // Reads layer 0 of the frame and maps the stored index through the palette, so a transparent
    // pixel compares as 0.
    return ADocument.Palette().DisplayColor(ADocument.Cel(0, AFrame).GetPixel(X, Y));
}

class ImageImport : public testing::Test {
protected:
    // A temporary folder per test; Path joins a name onto it.
    TTempDir FFolder;
    // Empty palette handed to the modes that build their own palette.
    TPalette FEmpty;
    std::string Path(const std::string& AName) const { return (FFolder / AName).string(); }
};

// Every PNG colour type, bit depth and interlace, written by ImageMagick: the imported
// document shows what ImageMagick reads back, with alpha below 128 transparent.
TEST_F(ImageImport, EveryPngKindMadeByImageMagick)
{
    QM_REQUIRE_TOOL("convert");
    // Two 6 x 4 RGBA sources: one fully opaque for the kinds marked opaque, and one mixing alpha
    // 255, 200 and fully clear pixels for the rest.
    std::vector<uint8_t> opaque, alpha;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // (x + y) % 3 picks the pixel: 1 is white, 0 is black, and 2 is black in the opaque
            // source but fully clear in the alpha one, where black also gets alpha 200.
            const int kind = (x + y) % 3;
            const uint8_t v = kind == 1 ? 255 : 0;
            opaque.insert(opaque.end(), {v, v, v, 255});
            if (kind == 2)
                alpha.insert(alpha.end(), {0, 0, 0, 0});
            else
                alpha.insert(alpha.end(), {v, v, v, static_cast<uint8_t>(kind == 1 ? 255 : 200)});
        }
    WriteBytes(FFolder / "opaque.rgba", opaque);
    WriteBytes(FFolder / "alpha.rgba", alpha);
    // PNG colour types 0, 2, 3, 4 and 6 at the depths each allows; Opaque chooses which source
    // feeds the kind.
    const struct {
        int Type;
        int Depth;
        bool Opaque;
    } kinds[] = {{0, 1, true},  {0, 2, true},  {0, 4, true},  {0, 8, true},  {0, 16, true},
                 {2, 8, false}, {2, 16, false}, {3, 1, true},  {3, 2, false}, {3, 4, false},
                 {3, 8, false}, {4, 8, false},  {4, 16, false}, {6, 8, false}, {6, 16, false}};
    // One ImageMagick run per source writes every kind, and one more reads them all back.
    struct TFixture {
        int Type, Depth;
        bool Interlaced;
        std::string Path;
    };
    std::vector<TFixture> fixtures;
    // Each kind adds a define and -write clause to one of these two commands, so two convert runs
    // produce every file.
    std::string makeOpaque = "convert -size 6x4 -depth 8 rgba:" + ShellQuote((FFolder / "opaque.rgba").string());
    std::string makeAlpha = "convert -size 6x4 -depth 8 rgba:" + ShellQuote((FFolder / "alpha.rgba").string());
    std::string readBack = "convert";
    for (const auto& k : kinds)
        for (bool interlaced : {false, true}) {
            const std::string png = Path("t" + std::to_string(k.Type) + "d" + std::to_string(k.Depth) +
                                         (interlaced ? "i" : "") + ".png");
            fixtures.push_back({k.Type, k.Depth, interlaced, png});
            (k.Opaque ? makeOpaque : makeAlpha) += " -define png:color-type=" + std::to_string(k.Type) +
                                                   " -define png:bit-depth=" + std::to_string(k.Depth) +
                                                   " -interlace " + (interlaced ? "PNG" : "none") + " -write " +
                                                   ShellQuote(png);
            readBack += " " + ShellQuote(png);
        }
    for (const std::string& make : {makeOpaque, makeAlpha}) {
        // The null: output discards the last image after every -write has saved its file; stderr
        // is merged so a failure shows its message.
        const TCommandResult made = RunCommand(make + " null: 2>&1");
        ASSERT_EQ(made.Status, 0) << made.Output;
    }
    // Reads every file back in order as raw 8-bit RGBA on stdout, giving ImageMagick's own reading
    // of each as the expected pixels.
    const TCommandResult decoded = RunCommand(readBack + " -depth 8 rgba:-");
    ASSERT_EQ(decoded.Status, 0);
    // 15 kinds, each plain and interlaced, make 30 files of 6 x 4 = 24 pixels at 4 bytes each, so
    // 2880 bytes.
    ASSERT_EQ(decoded.Output.size(), fixtures.size() * 24 * 4);
    for (size_t i = 0; i < fixtures.size(); ++i) {
        const TFixture& k = fixtures[i];
        SCOPED_TRACE(testing::Message() << "colour type " << k.Type << ", depth " << k.Depth
                                        << (k.Interlaced ? ", interlaced" : ""));
        // The first chunk is IHDR; bytes 8, 9 and 12 of its data are bit depth, colour type and
        // interlace method, confirming convert wrote the requested kind before the import is
        // judged.
        const auto header = ChunksOf(ToBytes(ReadBytes(k.Path))).front().Data;
        ASSERT_EQ(header[8], k.Depth);
        ASSERT_EQ(header[9], k.Type);
        ASSERT_EQ(header[12], k.Interlaced ? 1 : 0);
        const auto d = ImportImage(k.Path, TImageImportMode::NewPalette, FEmpty);
        EXPECT_EQ(d->Kind(), TDocumentKind::Static);
        // The new palette is named after the file's base name.
        EXPECT_EQ(d->Palette().Name(), BaseFileName(k.Path));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // Pixel (x, y) of fixture i starts at byte (i * 24 + y * 6 + x) * 4 of the decoded
                // output.
                const auto* p = reinterpret_cast<const uint8_t*>(decoded.Output.data() + (i * 24 + size_t(y * 6 + x)) * 4);
                const TAlphaColor want = MakeAlphaColor(p[0], p[1], p[2], p[3]);
                // Alpha below 128 imports as transparent, so those expected colours become 0.
                EXPECT_EQ(Shown(*d, 0, x, y), AlphaOf(want) < 128 ? 0 : want) << x << "," << y;
            }
    }
}

TEST_F(ImageImport, MapToPaletteKeepsTheGivenPaletteWhole)
{
    TRgbaImage picture(3, 1);
    picture.Pixels = {0xFFF00000u, 0x7F00FF00u, 0x8000FF00u};  // alpha 127 drops, 128 stays
    SavePng(Path("p.png"), picture);
    TPalette given;
    given.Add(0xFFFF0000u, "rosso");
    given.Add(0xFF00FF00u, "verde");
    given.AddGroup("tutti", {1, 2});
    given.SetLinkPath("/x/colori.gpl");
    given.SetLocked(true);
    // MapToPalette carries over the given palette with its colours, groups, link path and lock
    // instead of building its own.
    const auto d = ImportImage(Path("p.png"), TImageImportMode::MapToPalette, given);
    EXPECT_TRUE(d->Palette().SameContent(&given));
    EXPECT_TRUE(d->Palette().Locked());
    EXPECT_EQ(d->Palette().LinkPath(), "/x/colori.gpl");
    // Cels store palette indices: the near-red pixel maps to entry 1, the dropped one to 0 and the
    // green one to 2.
    EXPECT_EQ(d->Cel(0, 0).GetPixel(0, 0), 1);
    EXPECT_EQ(d->Cel(0, 0).GetPixel(1, 0), 0);
    EXPECT_EQ(d->Cel(0, 0).GetPixel(2, 0), 2);
}

TEST_F(ImageImport, ManyColoursAreQuantisedAndHugePicturesRefused)
{
    TRgbaImage picture(40, 10);
    // 400 opaque pixels of distinct colours in steps of 4099, so the import has to reduce them to
    // 255 palette entries.
    for (size_t i = 0; i < picture.Pixels.size(); ++i) picture.Pixels[i] = 0xFF000000u | TAlphaColor(i * 4099);
    SavePng(Path("many.png"), picture);
    EXPECT_EQ(ImportImage(Path("many.png"), TImageImportMode::NewPalette, FEmpty)->Palette().Count(), 255);

    // 5000 pixels wide exceeds the 4096 limit, which the import reports as an ESpriteError.
    SavePng(Path("wide.png"), TRgbaImage(5000, 10));
    try {
        ImportImage(Path("wide.png"), TImageImportMode::NewPalette, FEmpty);
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "L'immagine è più grande di 4096 × 4096 pixel");
    }
    // A missing file raises std::system_error and bytes without a PNG signature raise EPngFormat,
    // so callers can tell the two failures apart.
    EXPECT_THROW(ImportImage(Path("none.png"), TImageImportMode::NewPalette, FEmpty), std::system_error);
    WriteBytes(FFolder / "bad.png", ToBytes("not a png"));
    EXPECT_THROW(ImportImage(Path("bad.png"), TImageImportMode::NewPalette, FEmpty), EPngFormat);
}

TEST_F(ImageImport, SheetCutting)
{
    const TAlphaColor red = 0xFFFF0000u, blue = 0xFF0000FFu;
    // Slice fields are cell width, cell height, spacing, margin and skip-empty, while the drawing
    // uses margin then spacing, so the margin 2 and spacing 1 case draws and cuts the same layout.
    const struct {
        const char* Name;
        int32_t Width, Height, DrawMargin, DrawSpacing;
        TSheetSlice Slice;
        std::vector<TAlphaColor> Cells;
        std::vector<TAlphaColor> Frames;  // colour at the centre of each frame
    } cases[] = {
        {"64 x 32 into 32 x 32", 64, 32, 0, 0, {32, 32, 0, 0, false}, {red, blue}, {red, blue}},
        {"70 x 32: the strip is ignored", 70, 32, 0, 0, {32, 32, 0, 0, false}, {red, blue, red}, {red, blue}},
        {"margin 2 and spacing 1", 69, 36, 2, 1, {32, 32, 1, 2, false}, {red, blue}, {red, blue}},
        {"negative margin and spacing count as 0", 64, 32, 0, 0, {32, 32, -3, -1, false}, {red, blue}, {red, blue}},
        {"empty cells skipped", 96, 32, 0, 0, {32, 32, 0, 0, true}, {red, 0, blue}, {red, blue}},
        {"empty cells kept", 96, 32, 0, 0, {32, 32, 0, 0, false}, {red, 0, blue}, {red, 0, blue}},
    };
    // Each case rewrites sheet.png and checks frames come out in cell order; the 70-wide sheet
    // leaves a 6-pixel strip that yields no frame, and skipped empty cells close up the frame
    // list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SavePng(Path("sheet.png"), Sheet(c.Width, c.Height, 32, 32, c.DrawMargin, c.DrawSpacing, c.Cells));
        const auto d = ImportSheetFrames(Path("sheet.png"), c.Slice, TImageImportMode::NewPalette, FEmpty);
        EXPECT_EQ(d->Kind(), TDocumentKind::Animation);
        EXPECT_EQ(d->Width(), 32);
        EXPECT_EQ(d->Palette().Name(), "sheet");
        ASSERT_EQ(d->FrameCount(), static_cast<int32_t>(c.Frames.size()));
        for (int32_t f = 0; f < d->FrameCount(); ++f) {
            EXPECT_EQ(Shown(*d, f, 16, 16), c.Frames[static_cast<size_t>(f)]) << "frame " << f;
            // Every cut frame gets a duration of 100.
            EXPECT_EQ(d->GetFrame(f).Duration(), 100);
        }
    }
}

TEST_F(ImageImport, SheetErrors)
{
    // A 64 x 32 sheet of two fully transparent cells, shared by every error case.
    SavePng(Path("clear.png"), Sheet(64, 32, 32, 32, 0, 0, {}));
    const struct {
        const char* Name;
        TSheetSlice Slice;
        std::string Message;
    } cases[] = {
        {"cell below 1 x 1", {0, 32, 0, 0, false}, "La cella deve essere di almeno 1 × 1 pixel"},
        {"every cell transparent", {32, 32, 0, 0, true}, "Il foglio non contiene celle di quella dimensione"},
        {"cell larger than the sheet", {65, 32, 0, 0, false}, "Il foglio non contiene celle di quella dimensione"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ImportSheetFrames(Path("clear.png"), c.Slice, TImageImportMode::NewPalette, FEmpty);
            ADD_FAILURE() << "no error";
        } catch (const ESpriteError& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
    }
    // The cell size is checked before the file is read.
    EXPECT_THROW(ImportSheetFrames(Path("none.png"), {0, 0, 0, 0, false}, TImageImportMode::NewPalette, FEmpty),
                 ESpriteError);
    // More cells than a document has frames: refused (10100 cells of one pixel); with the empty
    // ones skipped the rest fits.
    TRgbaImage many(101, 100);
    // One opaque pixel at column 7 of row 3, so exactly one of the 101 x 100 = 10100 one-pixel
    // cells is not empty.
    many.Row(3)[7] = 0xFF102030u;
    SavePng(Path("many.png"), many);
    try {
        ImportSheetFrames(Path("many.png"), {1, 1, 0, 0, false}, TImageImportMode::NewPalette, FEmpty);
        ADD_FAILURE() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Troppe celle: un documento ha al massimo 10000 frame");
    }
    // Skipping empty cells leaves one frame, under the 10000 limit, so the frame limit applies
    // after empty cells are dropped.
    EXPECT_EQ(ImportSheetFrames(Path("many.png"), {1, 1, 0, 0, true}, TImageImportMode::NewPalette, FEmpty)->FrameCount(), 1);
}

TEST_F(ImageImport, SliceFromCountsAndGrids)
{
    // 130 div 4 = 32 and 64 div 2 = 32; the 2 leftover columns are dropped and no margin is set.
    const TSheetSlice counted = SheetSliceFromCount(130, 64, 4, 2);
    EXPECT_EQ(counted.CellWidth, 32);
    EXPECT_EQ(counted.CellHeight, 32);
    EXPECT_EQ(counted.Margin, 0);
    const TSheetSlice grid = SheetSliceForGrid(130, 64, 4, 2, 2, 1, true);
    EXPECT_EQ(grid.CellWidth, 30);  // (130 - 2 - 6) div 4
    // Downwards the same rule gives (64 - 2 - 2) div 2 = 30 for two rows with one gap.
    EXPECT_EQ(grid.CellHeight, 30);
    EXPECT_TRUE(grid.SkipEmpty);
    try {
        // Zero columns is an error even though rows is 1.
        SheetSliceFromCount(10, 10, 0, 1);
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Righe e colonne devono essere almeno 1");
    }
}

TEST_F(ImageImport, FrameFiles)
{
    TRgbaImage a(8, 8), b(8, 8), large(9, 8);
    a.Pixels.assign(64, 0xFFFF0000u);
    b.Pixels.assign(64, 0xFF00FF00u);
    SavePng(Path("walk_0.png"), a);
    SavePng(Path("walk_1.png"), b);
    SavePng(Path("large.png"), large);
    // walk_0 listed twice gives two of the three frames, so files are taken in order without
    // removing repeats, and the palette holds only red and green.
    const auto d = ImportFrameFiles({Path("walk_0.png"), Path("walk_1.png"), Path("walk_0.png")},
                                    TImageImportMode::NewPalette, FEmpty);
    ASSERT_EQ(d->FrameCount(), 3);
    // The palette takes its name from the first file.
    EXPECT_EQ(d->Palette().Name(), "walk_0");
    EXPECT_EQ(d->Palette().Count(), 2);
    EXPECT_EQ(Shown(*d, 1, 3, 3), 0xFF00FF00u);
    EXPECT_EQ(Shown(*d, 2, 3, 3), 0xFFFF0000u);
    try {
        // Every file must match the first file's size, and the error names the file that differs.
        ImportFrameFiles({Path("walk_0.png"), Path("large.png"), Path("walk_1.png")}, TImageImportMode::NewPalette, FEmpty);
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "large.png ha una dimensione diversa dal primo file");
    }
    try {
        ImportFrameFiles({}, TImageImportMode::NewPalette, FEmpty);
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Nessun file da importare");
    }
    // A frame of another size is clipped to the canvas, never given its own size.
    TRgbaImage small(4, 4);
    small.Pixels.assign(16, 0xFF00FF00u);
    // The 4 x 4 frame sits at the top left of the 8 x 8 canvas set by the first frame; (5, 5)
    // falls outside it and stays transparent.
    const auto mixed = DocumentFromFrames({a, small}, TImageImportMode::NewPalette, FEmpty, "mixed");
    EXPECT_EQ(mixed->Cel(0, 1).Width(), 8);
    EXPECT_EQ(Shown(*mixed, 1, 3, 3), 0xFF00FF00u);
    EXPECT_EQ(Shown(*mixed, 1, 5, 5), 0u);
    try {
        DocumentFromFrames({}, TImageImportMode::NewPalette, FEmpty, "x");
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Nessun frame da importare");
    }
    try {
        // 4097 exceeds the limit in one direction alone, which is enough to refuse.
        DocumentFromFrames({TRgbaImage(4097, 1)}, TImageImportMode::NewPalette, FEmpty, "x");
        FAIL() << "no error";
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "I frame sono più grandi di 4096 × 4096 pixel");
    }
}

TEST(ImageImportHelpers, CropAndEmptiness)
{
    TRgbaImage image(4, 3);
    // Each pixel value equals its own index, 0 to 11, so the crop shows which positions it took;
    // all have alpha 0.
    for (size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = static_cast<TAlphaColor>(i);
    // Crop at (1, 1) of size 2 x 2 takes indices 1 * 4 + 1 = 5 and 6, then 9 and 10 on the next
    // row.
    const TRgbaImage crop = CropImage(image, 1, 1, 2, 2);
    EXPECT_EQ(crop.Pixels, (std::vector<TAlphaColor>{5, 6, 9, 10}));
    EXPECT_TRUE(IsImageEmpty(image));  // every alpha below 128
    // 0x80000000 has alpha 128, the lowest alpha counted as visible.
    image.Pixels[3] = 0x80000000u;
    EXPECT_FALSE(IsImageEmpty(image));
    // Only the directory and the last extension are removed; a name starting with a dot is kept
    // whole.
    EXPECT_EQ(BaseFileName("/a/b.c/walk.sheet.png"), "walk.sheet");
    EXPECT_EQ(BaseFileName(".hidden"), ".hidden");
}

TEST_F(ImageImport, APictureOpenedAsASheetIsCutOrExtendedToWholeCells)
{
    // 100 x 70 in cells of 32: 3 x 2 cells, the canvas cut to 96 x 64 with its top-left kept.
    TRgbaImage picture(100, 70);
    // Markers at (0, 0), at (95, 63), the last pixel of the last whole cell, and at (99, 69),
    // which the cut removes.
    picture.Pixels[0] = 0xFFFF0000;
    picture.Pixels[static_cast<size_t>(63 * 100 + 95)] = 0xFF00FF00;
    picture.Pixels[static_cast<size_t>(69 * 100 + 99)] = 0xFF0000FF;
    SavePng(Path("big.png"), picture);
    auto d = ImportImage(Path("big.png"), TImageImportMode::NewPalette, FEmpty);
    // 100 div 32 = 3 columns and 70 div 32 = 2 rows, so the canvas becomes 96 x 64.
    const TSheetLayout layout = LayOutImportedSheet(*d, {32, 32, 0, 0, false});
    EXPECT_EQ(layout.Columns, 3);
    EXPECT_EQ(layout.Rows, 2);
    EXPECT_EQ(d->Width(), 96);
    EXPECT_EQ(d->Height(), 64);
    EXPECT_TRUE(d->Sheet().IsSheet());
    EXPECT_EQ(Shown(*d, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Shown(*d, 0, 95, 63), 0xFF00FF00u);
    // Spacing and margin count: (69 + 1 - 2 * 2) div (32 + 1) = 2 cells across.
    SavePng(Path("spaced.png"), TRgbaImage(69, 36));
    d = ImportImage(Path("spaced.png"), TImageImportMode::NewPalette, FEmpty);
    const TSheetLayout spaced = LayOutImportedSheet(*d, {32, 32, 1, 2, false});
    EXPECT_EQ(spaced.Columns, 2);
    EXPECT_EQ(spaced.Rows, 1);
    // The width stays 69 because two cells with their gap and margins fill it exactly, and one
    // cell plus margins fills the 36 rows.
    EXPECT_EQ(d->Width(), 2 + 32 + 1 + 32 + 2);
    EXPECT_EQ(d->Height(), 36);
    // A picture smaller than one cell grows with transparent pixels.
    TRgbaImage small(10, 5);
    small.Pixels[0] = 0xFFFF0000;
    SavePng(Path("small.png"), small);
    d = ImportImage(Path("small.png"), TImageImportMode::NewPalette, FEmpty);
    // A 16 x 16 cell is larger than the 10 x 5 picture, so one cell is laid out and the canvas
    // grows to 16 x 16 with the picture at the top left.
    LayOutImportedSheet(*d, {16, 16, 0, 0, false});
    EXPECT_EQ(d->Width(), 16);
    EXPECT_EQ(d->Height(), 16);
    EXPECT_EQ(Shown(*d, 0, 0, 0), 0xFFFF0000u);
    // Added pixels hold index 0.
    EXPECT_EQ(d->Cel(0, 0).GetPixel(15, 15), 0);
}

} // namespace
} // namespace qm
