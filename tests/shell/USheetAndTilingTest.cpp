#include "shell/USheetLayoutInfo.h"
#include "shell/UTilingPicture.h"

#include "model/ULocalization.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

class SheetLayoutInfo : public testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
};

} // namespace

TEST_F(SheetLayoutInfo, ArrangedFramesDeriveTheRows)
{
    const TSheetLayoutCheck check = CheckSheetLayout({16, 16, 4, 1, 0, 0}, 10, TSheetLayout::None());
    EXPECT_EQ(check.Layout.Rows, 3);
    EXPECT_TRUE(check.Fits);
    EXPECT_EQ(check.Info, "Foglio di 64 × 48 px · 12 celle");
}

TEST_F(SheetLayoutInfo, FewerCellsThanBeforeWarnsOfTheLostOnes)
{
    const TSheetLayout old = TSheetLayout::Unchecked(16, 16, 4, 4, 0, 0);
    EXPECT_EQ(CheckSheetLayout({16, 16, 3, 3, 0, 0}, 0, old).Info,
              "Foglio di 48 × 48 px · 9 celle\nLe celle oltre la 9 si perdono");
    EXPECT_EQ(CheckSheetLayout({16, 16, 4, 4, 0, 0}, 0, old).Info, "Foglio di 64 × 64 px · 16 celle");
    // Cells keep their order in a sprite sheet: 2 columns of 8 rows lose nothing.
    EXPECT_EQ(CheckSheetLayout({16, 16, 2, 8, 0, 0}, 0, old).Info, "Foglio di 32 × 128 px · 16 celle");
    // Arranging frames never loses cells, whatever the old sheet held.
    EXPECT_EQ(CheckSheetLayout({16, 16, 2, 1, 0, 0}, 2, old).Info.find('\n'), std::string::npos);
}

// A tileset's tiles keep their column and row: the warning names the grid that stays, whenever
// the columns or the rows shrink, whatever the cell count. 8 columns to 2 keeps the first two of
// every row (not the first six tiles in reading order); 8 x 2 to 2 x 8 loses six columns too.
TEST_F(SheetLayoutInfo, ATilesetNamesTheTilesOutsideTheGridThatStays)
{
    const TSheetLayout old = TSheetLayout::Unchecked(16, 16, 8, 3, 0, 0);
    const struct {
        TSheetLayoutFields Fields;
        const char* Lost;
    } cases[] = {
        {{16, 16, 2, 3, 0, 0}, "Le tile fuori dalle 2 × 3 celle in alto a sinistra si perdono"},
        {{16, 16, 2, 12, 0, 0}, "Le tile fuori dalle 2 × 12 celle in alto a sinistra si perdono"},
        {{16, 16, 8, 1, 0, 0}, "Le tile fuori dalle 8 × 1 celle in alto a sinistra si perdono"},
        {{16, 16, 9, 3, 0, 0}, ""},
        {{16, 16, 8, 3, 1, 1}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lost);
        const std::string info = CheckSheetLayout(c.Fields, 0, old, true).Info;
        const size_t line = info.find('\n');
        EXPECT_EQ(line == std::string::npos ? std::string() : info.substr(line + 1), c.Lost);
    }
}

TEST_F(SheetLayoutInfo, ASheetBeyondTheLargestCanvasDoesNotFit)
{
    const TSheetLayoutCheck wide = CheckSheetLayout({65, 8, 64, 1, 0, 0}, 0, TSheetLayout::None());
    EXPECT_FALSE(wide.Fits);
    EXPECT_EQ(wide.Info, "Foglio di 4160 × 8 px: troppo grande (massimo 4096)");
    // Exactly 4096 with spacing and margin fits.
    const TSheetLayoutCheck edge = CheckSheetLayout({62, 62, 64, 64, 2, 1}, 0, TSheetLayout::None());
    EXPECT_EQ(edge.Layout.SheetWidth(), 4096);
    EXPECT_TRUE(edge.Fits);
}

namespace {

constexpr TAlphaColor kOpaque = 0xFF102030;

TRgbaImage Filled(int32_t AWidth, int32_t AHeight, TAlphaColor AColor)
{
    TRgbaImage image(AWidth, AHeight);
    std::fill(image.Pixels.begin(), image.Pixels.end(), AColor);
    return image;
}

} // namespace

TEST(TilingPicture, RepeatsSpanNTilesOnATwoToOneGrid)
{
    TIsoGrid grid;  // 2:1, tile width 32
    grid.OriginX = 50;
    grid.OriginY = 7;
    const TRgbaImage tile = Filled(32, 16, kOpaque);
    for (int32_t n : {1, 2, 3, 5}) {
        const TRgbaImage picture = ComposeTiling(tile, grid, n);
        EXPECT_EQ(picture.Width, n * 32) << n;
        EXPECT_EQ(picture.Height, n * 16) << n;
    }
    const TRgbaImage alone = ComposeTiling(tile, grid, 1);
    EXPECT_EQ(alone.Pixels, tile.Pixels);
}

TEST(TilingPicture, NearerCopiesCoverFartherOnes)
{
    // A 1:1 grid of tile width 4 puts cell (1, 0) 2 right and 2 down of cell (0, 0), and (0, 1)
    // 2 left and 2 down; a 4 x 4 frame whose pixels carry their own row overlaps its neighbours.
    TIsoGrid grid;
    grid.Projection = TIsoProjection::OneToOne;
    grid.TileWidth = 4;
    TRgbaImage tile(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) tile.Row(y)[x] = 0xFF000000u | static_cast<TAlphaColor>(y + 1);
    const TRgbaImage picture = ComposeTiling(tile, grid, 2);
    ASSERT_EQ(picture.Width, 8);
    ASSERT_EQ(picture.Height, 8);
    // Cell (0, 0) starts at (2, 0); cell (1, 1) at (2, 4) lies over it nowhere, but cell (1, 0) at
    // (4, 2) covers the lower right of (0, 0): its first row wins there.
    EXPECT_EQ(picture.GetPixel(4, 2), 0xFF000001u);
    EXPECT_EQ(picture.GetPixel(3, 2), 0xFF000001u);  // (0, 1) at (0, 2) covers row 2 of (0, 0)
    EXPECT_EQ(picture.GetPixel(2, 0), 0xFF000001u);
    // (1, 1), the nearest, covers every copy where it lies.
    EXPECT_EQ(picture.GetPixel(3, 4), 0xFF000001u);
    EXPECT_EQ(picture.GetPixel(0, 0), 0u);
}

TEST(TilingPicture, TransparentPixelsLeaveWhatIsBehind)
{
    TIsoGrid grid;
    grid.TileWidth = 4;
    TRgbaImage tile = Filled(4, 2, kOpaque);
    tile.Row(0)[0] = 0;              // a hole
    tile.Row(1)[3] = 0x80FFFFFFu;    // half-transparent white over what lies below
    const TRgbaImage picture = ComposeTiling(tile, grid, 2);
    // Cell (1, 1) lies at (2, 2) of the picture; through its hole shows row 1 of cell (0, 1).
    EXPECT_EQ(picture.GetPixel(2, 2), kOpaque);
    EXPECT_EQ(picture.GetPixel(5, 3), BlendColor(0, 0x80FFFFFFu, 255, TBlendMode::Normal));
}
