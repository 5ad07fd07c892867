/*
 * Tests RenderNineSlice and MapNineSliceCoordinate on strip images whose colours encode their own
 * source position, so each output pixel can be traced to the column or row it was sampled from.
 * Tests cover stretching, tiling, tile-to-fit, minimum and clamped sizes, the vertical mode, and
 * empty or borderless sources. Each case is checked by reading back the sampled sequence, and a
 * last test checks the translated mode names.
 */
#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "operations/UNineSliceRender.h"

using namespace qm;

namespace {

// A strip whose pixel i holds the colour i (alpha 0x80, so alpha must pass unchanged).
TRgbaImage Strip(int32_t AWidth, int32_t AHeight)
{
    // The colour is x + 100 * y in the low bits, so both x and y stay readable while x is below
    // 100.
    TRgbaImage image(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x)
            image.Row(y)[x] = 0x80000000u | static_cast<TAlphaColor>(x + 100 * y);
    return image;
}

std::vector<int32_t> SampledColumns(const TRgbaImage& AImage)
{
    std::vector<int32_t> columns;
    // Masking off alpha and taking modulo 100 recovers the source x.
    for (int32_t x = 0; x < AImage.Width; ++x) columns.push_back(static_cast<int32_t>((AImage.GetPixel(x, 0) & 0xFFFFFFu) % 100));
    return columns;
}

TNineSlice Slice(int32_t ALeft, int32_t ARight, TNineSliceMode AMode)
{
    // Create takes the cell, then the left, top, right and bottom borders. Only the horizontal
    // borders and mode are set here.
    TNineSlice slice = TNineSlice::Create(-1, ALeft, 0, ARight, 0);
    slice.Horizontal = AMode;
    return slice;
}

} // namespace

TEST(NineSliceRender, StretchKeepsBordersAndWidensTheMiddle)
{
    // A 12-pixel source with 4-pixel borders leaves a middle of columns 4 to 7. A width of 24
    // gives a 16-pixel middle, so each middle column repeats 4 times.
    const TRgbaImage out = RenderNineSlice(Strip(12, 1), Slice(4, 4, TNineSliceMode::Stretch), 24, 1);
    ASSERT_EQ(out.Width, 24);
    EXPECT_EQ(SampledColumns(out), (std::vector<int32_t>{0, 1, 2, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7,
                                                         8, 9, 10, 11}));
    EXPECT_EQ(AlphaOf(out.GetPixel(0, 0)), 0x80);
}

TEST(NineSliceRender, TileRepeatsAndCutsTheLastRepeat)
{
    // The middle is 22 - 8 = 14: three full runs of 4 to 7, then a fourth run cut after 4 and 5.
    const TRgbaImage out = RenderNineSlice(Strip(12, 1), Slice(4, 4, TNineSliceMode::Tile), 22, 1);
    EXPECT_EQ(SampledColumns(out),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 8, 9, 10, 11}));
}

TEST(NineSliceRender, TileFitStretchesWholeRepeats)
{
    // Middle 14 over a source middle of 4: four repeats of 3.5 pixels each.
    const TRgbaImage out = RenderNineSlice(Strip(12, 1), Slice(4, 4, TNineSliceMode::TileFit), 22, 1);
    EXPECT_EQ(SampledColumns(out),
              (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 4, 5, 6, 7, 4, 5, 6, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(NineSliceRender, SizeNeverSqueezesTheBorders)
{
    // The borders 4 + 3 = 7 set the minimum width, so asking for 2 gives 7. With no borders, the
    // minimum is 1 × 1.
    EXPECT_EQ(RenderNineSlice(Strip(12, 1), Slice(4, 3, TNineSliceMode::Stretch), 2, 1).Width, 7);
    EXPECT_EQ(RenderNineSlice(Strip(12, 1), Slice(0, 0, TNineSliceMode::Stretch), 0, 0).Width, 1);
    EXPECT_EQ(RenderNineSlice(Strip(12, 1), Slice(0, 0, TNineSliceMode::Stretch), 0, 0).Height, 1);
    // Narrower than the picture but wide enough for the borders: the middle shrinks.
    const TRgbaImage narrow = RenderNineSlice(Strip(12, 1), Slice(4, 4, TNineSliceMode::Stretch), 10, 1);
    // A 2-pixel middle taken from source columns 4 to 7 samples columns 5 and 7.
    EXPECT_EQ(SampledColumns(narrow), (std::vector<int32_t>{0, 1, 2, 3, 5, 7, 8, 9, 10, 11}));
}

TEST(NineSliceRender, BordersThatDoNotFitAreClamped)
{
    // Left 20 on 12 pixels becomes 11, Right then 0: the middle is the last column.
    const TRgbaImage out = RenderNineSlice(Strip(12, 1), Slice(20, 5, TNineSliceMode::Stretch), 14, 1);
    EXPECT_EQ(SampledColumns(out), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 11}));
}

TEST(NineSliceRender, RowsFollowTheVerticalMode)
{
    // Borders of 1 on a 4-row strip leave rows 1 and 2 as the middle, so 7 rows tile 1, 2, 1, 2, 1
    // between rows 0 and 3.
    TNineSlice slice = TNineSlice::Create(-1, 1, 1, 1, 1);
    slice.Vertical = TNineSliceMode::Tile;
    const TRgbaImage out = RenderNineSlice(Strip(4, 4), slice, 4, 7);
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < out.Height; ++y) rows.push_back(static_cast<int32_t>((out.GetPixel(0, y) & 0xFFFFFF) / 100));
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 1, 2, 1, 2, 1, 3}));
}

TEST(NineSliceRender, MappingStaysInsideTheSource)
{
    // Every index for destination sizes 1 to 39 must map into the 5-pixel source, whose 2 + 2
    // borders leave a 1-pixel middle.
    for (const TNineSliceMode mode : {TNineSliceMode::Stretch, TNineSliceMode::Tile, TNineSliceMode::TileFit})
        for (int32_t d = 1; d < 40; ++d)
            for (int32_t i = 0; i < d; ++i) {
                const int32_t q = MapNineSliceCoordinate(i, d, 5, 2, 2, mode);
                EXPECT_GE(q, 0);
                EXPECT_LE(q, 4);
            }
    // Even borders that leave no source middle, or no source at all, give an index in range.
    EXPECT_EQ(MapNineSliceCoordinate(3, 8, 4, 2, 2, TNineSliceMode::Tile), 0);
    EXPECT_EQ(MapNineSliceCoordinate(3, 8, 0, 0, 0, TNineSliceMode::Stretch), 0);
    // An empty source renders as a 3 × 2 image of all-zero pixels.
    EXPECT_EQ(RenderNineSlice(TRgbaImage(), Slice(1, 1, TNineSliceMode::Tile), 3, 2).Pixels,
              std::vector<TAlphaColor>(6, 0));
}

TEST(NineSliceRender, ModeNamesAreTranslated)
{
    // The names come back in Italian by default. After switching to English, the last name
    // changes, and Italian is restored so later tests see their expected text.
    EXPECT_EQ(NineSliceModeNames(), (std::vector<std::string>{"Allunga", "Ripeti", "Ripeti adattando"}));
    SetLanguage("en");
    EXPECT_EQ(NineSliceModeNames().back(), "Tile to fit");
    SetLanguage("it");
}
