/*
 * Exercises the frame image exporters: pixel-block upscaling and its size limit, single-frame PNG
 * in RGBA and indexed form, the palette-swap strip built from a palette's variants, and the
 * tilemap picture drawn from a tileset's cells. Tests build small documents with MakeDocument,
 * paint palette indices into cels, and export into a TTempDir. They then read the result back
 * either with LoadPngFile or with pngcheck and ImageMagick's convert, so the exporters are checked
 * against readers that share none of their code. Oversized results must throw ESpriteError before
 * anything is allocated or written.
 */
#include "export/UFrameImages.h"

#include "algorithms/UPngReader.h"
#include "export/ExportTestSupport.h"
#include "model/UTileset.h"

namespace qm {
namespace {

using namespace qm::test;

TEST(UpscaleImage, RepeatsEveryPixelAsABlock)
{
    // A 2 x 1 source, red then blue; at factor 3 each pixel becomes a 3 x 3 block, so columns 0 to
    // 2 are red and 3 to 5 blue on all three rows.
    TRgbaImage source(2, 1);
    source.Pixels = {kRed, kBlue};
    const TRgbaImage big = UpscaleImage(source, 3);
    ASSERT_EQ(big.Width, 6);
    ASSERT_EQ(big.Height, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(big.GetPixel(x, y), x < 3 ? kRed : kBlue) << x << "," << y;
    // Factors of 1 or below leave the image at its own size and pixels rather than failing.
    for (int32_t factor : {1, 0, -4}) {
        const TRgbaImage same = UpscaleImage(source, factor);
        EXPECT_EQ(same.Width, 2);
        EXPECT_EQ(same.Pixels, source.Pixels);
    }
}

TEST(UpscaleImage, RefusesAnOversizedResultBeforeAllocating)
{
    TRgbaImage source(1024, 1024);
    // 1024 * 2^22 is 2^32: it wraps to 0 in 32 bits; the 64-bit check must still refuse it.
    EXPECT_THROW(UpscaleImage(source, 1 << 22), ESpriteError);
    // Factor 100 gives 102400 per side without any wrap, so the plain size limit alone must refuse
    // it.
    EXPECT_THROW(UpscaleImage(source, 100), ESpriteError);
    // kMaxExportSide is the largest accepted side: one more throws, the limit itself passes.
    EXPECT_THROW(CheckExportImageSize(kMaxExportSide + 1, 1), ESpriteError);
    EXPECT_NO_THROW(CheckExportImageSize(kMaxExportSide, 1));
}

TEST(FramePng, RgbaAndIndexedFilesReadBackThroughIndependentReaders)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("convert");
    TTempDir folder;
    // A 3 x 2 static document saved at scale 2 gives 6 x 4 images, so both files must hold 24
    // pixels.
    auto document = MakeDocument(TDocumentKind::Static, 3, 2);
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(0, 0).SetPixel(2, 1, 3);
    const std::string rgba = (folder / "frame.png").string();
    const std::string indexed = (folder / "indexed.png").string();
    // Both exports take the same frame at the same scale, so the loop below holds both files to
    // identical expectations.
    SaveFramePng(*document, 0, rgba, 2);
    SaveFrameIndexedPng(*document, 0, indexed, 2);
    for (const std::string& path : {rgba, indexed}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(PngcheckAccepts(path));
        const std::vector<TAlphaColor> pixels = MagickPixels(path);
        ASSERT_EQ(pixels.size(), 6u * 4u);
        // Index 1 at (0, 0) covers the 2 x 2 block at the top left, hence red at pixel 0 and pixel
        // 7 (x 1, y 1); index 3 at (2, 1) covers x 4-5, y 2-3, hence blue at 5 + 3 * 6.
        EXPECT_EQ(pixels[0], kRed);
        EXPECT_EQ(pixels[1 + 6], kRed);
        EXPECT_EQ(pixels[5 + 3 * 6], kBlue);
        // Pixel 2 lies in the block of source (1, 0), which was never painted, and must read back
        // fully transparent.
        EXPECT_EQ(AlphaOf(pixels[2]), 0);
    }
    // The indexed palette: Count + 1 entries, entry 0 transparent.
    const auto chunks = ChunksOf(ToBytes(ReadBytes(indexed)));
    // The PLTE chunk must hold five entries of three bytes, 15 in all, and the first tRNS byte is
    // entry 0's alpha.
    for (const TChunk& chunk : chunks) {
        if (chunk.Type == "PLTE") {
            EXPECT_EQ(chunk.Data.size(), 5u * 3u);
        }
        if (chunk.Type == "tRNS") {
            ASSERT_FALSE(chunk.Data.empty());
            EXPECT_EQ(chunk.Data[0], 0);
        }
    }
}

TEST(FramePng, FollowsTheActiveVariantAndTheIndexView)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 1, 1);
    document->Cel(0, 0).SetPixel(0, 0, 2);
    // The variant recolours only index 2, so the three cases tell apart base colour, variant
    // colour and index view.
    const int32_t variant = document->Palette().AddVariant("notte", -1);
    document->Palette().SetVariantColor(variant, 2, 0xFF102030u);
    const struct {
        int32_t Active;
        TAlphaColor Expected;
    } cases[] = {{-1, kGreen}, {variant, 0xFF102030u}, {TPalette::kIndexView, 0xFF020000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Active);
        document->Palette().SetActiveVariant(c.Active);
        SaveFramePng(*document, 0, (folder / "a.png").string(), 1);
        SaveFrameIndexedPng(*document, 0, (folder / "b.png").string(), 1);
        // The RGBA and the indexed file must agree on each case, so both writers follow the same
        // active view.
        EXPECT_EQ(LoadPngFile((folder / "a.png").string()).Pixels[0], c.Expected);
        EXPECT_EQ(LoadPngFile((folder / "b.png").string()).Pixels[0], c.Expected);
    }
}

TEST(PaletteSwapImage, BaseRowThenOneRowPerVariantWhateverIsActive)
{
    auto document = MakeDocument(TDocumentKind::Static, 1, 1);
    TPalette& palette = document->Palette();
    palette.Remove(4, 0);
    // With no variants the strip is a single row.
    EXPECT_EQ(PaletteSwapImage(palette).Height, 1);
    const int32_t a = palette.AddVariant("a", -1);
    palette.AddVariant("b", -1);
    palette.SetVariantColor(a, 1, 0xFF111111u);
    // Row 0 stays the base palette even with variant a active; row 1 is a with its recoloured
    // index 1, and row 2 is b, still showing the base kBlue at index 3.
    palette.SetActiveVariant(a);
    const TRgbaImage image = PaletteSwapImage(palette);
    ASSERT_EQ(image.Width, 4);
    ASSERT_EQ(image.Height, 3);
    EXPECT_EQ(image.GetPixel(1, 0), kRed);
    EXPECT_EQ(image.GetPixel(1, 1), 0xFF111111u);
    EXPECT_EQ(image.GetPixel(3, 2), kBlue);
    // Column 0, index 0, is transparent on every row.
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(image.GetPixel(0, y), 0u);
}

TEST(MapPng, DrawsEveryCellWithItsFlipsAndRefusesOtherDocuments)
{
    TTempDir folder;
    // Two 2 x 2 tiles side by side: tile 0 red with a blue top-right pixel, tile 1 green.
    auto document = MakeDocument(TDocumentKind::Static, 4, 2);
    // Before a sheet and tileset are set, the map export throws.
    EXPECT_THROW(ExportMapPng(*document, 1, (folder / "m.png").string()), ESpriteError);
    TPixelBuffer& cel = document->Cel(0, 0);
    cel.FillRect({0, 0, 2, 2}, 1);
    cel.SetPixel(1, 0, 3);
    cel.FillRect({2, 0, 4, 2}, 2);
    document->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    TTileset tileset;
    tileset.Map().Resize(3, 1);
    tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
    tileset.Map().SetCell(1, 0, TMapCell::Create(0, 0, TMapCell::kFlipHorizontal));
    tileset.Map().SetCell(2, 0, TMapCell::Create(5, 0, 0));  // beyond the sheet: transparent
    document->SetTileset(&tileset);
    const std::string path = (folder / "map.png").string();
    // At scale 2 three 2 x 2 cells give a 12 x 4 image: cell 0 at x 0-3, cell 1 at x 4-7, cell 2
    // at x 8-11.
    ExportMapPng(*document, 2, path);
    const TRgbaImage image = LoadPngFile(path);
    ASSERT_EQ(image.Width, 12);
    ASSERT_EQ(image.Height, 4);
    EXPECT_EQ(image.GetPixel(2, 0), kBlue);   // tile 0 unflipped: blue at its top right
    EXPECT_EQ(image.GetPixel(4, 0), kBlue);   // flipped: blue at its top left
    // (6, 0) is the flipped copy of tile 0's red top-left corner, and (9, 1) inside cell 2 is
    // transparent because its tile is outside the sheet.
    EXPECT_EQ(image.GetPixel(6, 0), kRed);
    EXPECT_EQ(image.GetPixel(9, 1), 0u);
}

TEST(MapPng, AMapTooLargeToPictureIsRefusedBeforeRendering)
{
    // 256 x 256 cells of 64 x 64 pixels: 16384 x 16384, past the pixel limit.
    auto document = MakeDocument(TDocumentKind::Static, 64, 64);
    // One 64 x 64 tile per cell, so the map's size alone drives the pixel count.
    document->SetSheet(TSheetLayout::Create(64, 64, 1, 1, 0, 0));
    TTileset tileset;
    tileset.Map().Resize(256, 256);
    document->SetTileset(&tileset);
    TTempDir folder;
    // The refusal must come before the file is created, so nothing is left on disk.
    EXPECT_THROW(ExportMapPng(*document, 1, (folder / "map.png").string()), ESpriteError);
    EXPECT_FALSE(std::filesystem::exists(folder / "map.png"));
}

} // namespace
} // namespace qm
