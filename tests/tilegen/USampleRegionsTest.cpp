/*
 * Tests for ReadSample, which sorts an indexed picture into regions and names its kind (Fill,
 * Island, Hole, PlatformTop), and for the helpers MirrorSymmetry, EdgeStraightness and
 * BorderProfile. Picture builds each input from a lambda over pixel coordinates, and InDisc draws
 * round shapes. Each test checks the region count, the kind, the centre and outer indices, the
 * bounds, the labels and the masks of one reading.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/ULocalization.h"
#include "tilegen/USampleRegions.h"

namespace qm {
namespace {

// Asks AIndex once per pixel, row by row, and stores the returned palette index.
std::unique_ptr<TPixelBuffer> Picture(int32_t AWidth, int32_t AHeight, const std::function<uint8_t(int32_t, int32_t)>& AIndex)
{
    auto buffer = TPixelBuffer::Create(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) buffer->SetPixel(x, y, AIndex(x, y));
    return buffer;
}

// Tests the pixel centre (X + 0.5, Y + 0.5) against the circle, boundary included.
bool InDisc(int32_t X, int32_t Y, double ACx, double ACy, double AR)
{
    const double dx = X + 0.5 - ACx, dy = Y + 0.5 - ACy;
    return dx * dx + dy * dy <= AR * AR;
}

TEST(SampleRegions, FlatColourIsOneFill)
{
    const auto flat = Picture(40, 30, [](int32_t, int32_t) { return uint8_t{1}; });
    const auto reading = ReadSample(*flat, 1);
    ASSERT_EQ(reading->Count(), 1);
    EXPECT_EQ(reading->Kind, TSampleKind::Fill);
    EXPECT_EQ(reading->Centre, -1);
    EXPECT_EQ(reading->Regions[0].Area, 1200);
    // The border ring of 40 x 30 holds 2 * 40 + 2 * 28 = 136 pixels, all in the single region, so
    // the share is 1.
    EXPECT_DOUBLE_EQ(reading->Regions[0].BorderShare, 136.0 / 136.0);
    EXPECT_EQ(reading->Regions[0].Bounds, (TRect{0, 0, 40, 30}));
    // With one region the label buffer stays all zero: Mask(0) covers the picture and Mask(1) is
    // empty.
    EXPECT_TRUE(reading->Labels->IsEmpty());
    EXPECT_TRUE(reading->Mask(1)->IsEmpty());
    EXPECT_FALSE(reading->Mask(0)->IsEmpty());
}

TEST(SampleRegions, DiscIsAnIslandAndATransparentDiscAHole)
{
    for (uint8_t inside : {uint8_t{2}, uint8_t{0}}) {
        SCOPED_TRACE(int(inside));
        // Centre (30, 33) and radius 17 take columns 13 to 46 and rows 16 to 49, so the bounds are
        // 34 x 34.
        const auto picture = Picture(64, 64, [&](int32_t x, int32_t y) { return InDisc(x, y, 30, 33, 17) ? inside : uint8_t{1}; });
        const auto reading = ReadSample(*picture, 2);
        ASSERT_EQ(reading->Count(), 2);
        EXPECT_EQ(reading->Kind, inside ? TSampleKind::Island : TSampleKind::Hole);
        ASSERT_GE(reading->Centre, 0);
        EXPECT_EQ(reading->Transition, -1);
        const TRect disc{13, 16, 47, 50};
        EXPECT_EQ(reading->CentreBounds, disc);
        EXPECT_EQ(reading->Regions[static_cast<size_t>(reading->Centre)].Bounds, disc);
        EXPECT_EQ(reading->Regions[static_cast<size_t>(reading->Centre)].BorderShare, 0);
        // The profile matches the mask of the centre within its bounds.
        const auto mask = reading->Mask(reading->Centre);
        ASSERT_EQ(reading->Profile.Top.size(), 34u);
        ASSERT_EQ(reading->Profile.Left.size(), 34u);
        // Rebuilds Top by hand: for each column, the first row within the bounds that the mask
        // holds, or -1 if none.
        for (int32_t c = 0; c < 34; ++c) {
            int32_t top = -1;
            for (int32_t i = 0; i < 34 && top < 0; ++i)
                if (mask->GetPixel(disc.Left + c, disc.Top + i)) top = i;
            EXPECT_EQ(reading->Profile.Top[static_cast<size_t>(c)], top);
        }
        // Column 17 is x = 30, which passes beside the centre, so the disc reaches the top row of
        // its bounds.
        EXPECT_EQ(reading->Profile.Top[17], 0);
        // Row 0 of the bounds meets the disc only near its middle column, so the left offset is
        // large.
        EXPECT_GT(reading->Profile.Left[0], 5);
    }
}

TEST(SampleRegions, TopBandIsAPlatform)
{
    const auto picture = Picture(64, 64, [](int32_t, int32_t y) { return uint8_t(y < 20 ? 2 : 1); });
    const auto reading = ReadSample(*picture, 2);
    ASSERT_EQ(reading->Count(), 2);
    EXPECT_EQ(reading->Kind, TSampleKind::PlatformTop);
    // TopBand counts the 20 rows of index 2 along the top.
    EXPECT_EQ(reading->TopBand, 20);
    EXPECT_EQ(reading->Transition, -1);
    EXPECT_NE(reading->Outer, reading->Centre);
    // A platform has no centre region, so its centre bounds are the empty rect.
    EXPECT_EQ(reading->CentreBounds, (TRect{0, 0, 0, 0}));
}

TEST(SampleRegions, UnsoundSplitsStayOneRegion)
{
    // Each picture has a second colour that must not count as its own region: too few pixels, too
    // small a share of 4096, broken into many patches, or a disc of radius 36 that runs off the
    // picture.
    const struct {
        const char* Name;
        int32_t W, H;
        std::function<uint8_t(int32_t, int32_t)> Index;
    } cases[] = {
        {"under 32 pixels", 5, 5, [](int32_t x, int32_t) { return uint8_t(x < 2 ? 1 : 2); }},
        {"under 4 percent", 64, 64, [](int32_t x, int32_t y) { return uint8_t(x >= 30 && x < 35 && y >= 30 && y < 35 ? 2 : 1); }},
        {"scattered", 64, 64, [](int32_t x, int32_t y) { return uint8_t((x / 8 + y / 8) % 2 == 0 && x % 8 < 3 && y % 8 < 3 ? 2 : 1); }},
        {"island on the border", 64, 64, [](int32_t x, int32_t y) { return uint8_t(InDisc(x, y, 32, 32, 36) ? 2 : 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto picture = Picture(c.W, c.H, c.Index);
        const auto reading = ReadSample(*picture, 2);
        EXPECT_EQ(reading->Count(), 1);
        EXPECT_EQ(reading->Kind, TSampleKind::Fill);
        EXPECT_EQ(reading->Centre, -1);
        // The rejected colour is merged, so the single region spans every pixel.
        EXPECT_EQ(reading->Regions[0].Area, c.W * c.H);
        EXPECT_TRUE(reading->Labels->IsEmpty());
    }
}

TEST(SampleRegions, SymmetryAndStraightness)
{
    const auto stripes = Picture(20, 20, [](int32_t x, int32_t y) { return uint8_t(1 + (x / 4 + y / 4) % 2); });
    EXPECT_DOUBLE_EQ(MirrorSymmetry(*stripes, nullptr, 0, nullptr), 1.0);
    EXPECT_DOUBLE_EQ(EdgeStraightness(*stripes), 1.0);
    const auto flat = Picture(8, 8, [](int32_t, int32_t) { return uint8_t{3}; });
    int64_t measured = -1;
    // A flat picture has no boundaries, so the measured count is 0 and both scores are 0.
    EXPECT_EQ(MirrorSymmetry(*flat, nullptr, 0, &measured), 0);
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(EdgeStraightness(*flat), 0);
    // Only vertical boundaries: one direction under a tenth of the total gives 0.
    const auto columns = Picture(20, 20, [](int32_t x, int32_t) { return uint8_t(1 + (x / 5) % 2); });
    EXPECT_EQ(EdgeStraightness(*columns), 0);
    const auto reading = ReadSample(*stripes, 2);
    EXPECT_TRUE(reading->Geometric);
}

TEST(SampleRegions, EmptyProfile)
{
    const auto mask = Picture(4, 4, [](int32_t, int32_t) { return uint8_t{0}; });
    // Zero width (Left = Right = 1) gives four empty profiles.
    const TBorderProfile profile = BorderProfile(*mask, TRect{1, 1, 1, 3});
    EXPECT_TRUE(profile.Top.empty() && profile.Bottom.empty() && profile.Left.empty() && profile.Right.empty());
    // An all-zero mask leaves every column without a first pixel, hence -1.
    const TBorderProfile missing = BorderProfile(*mask, TRect{0, 0, 2, 2});
    EXPECT_EQ(missing.Top, (std::vector<int32_t>{-1, -1}));
}

TEST(SampleRegions, HistogramsKeptOrRecomputedGiveTheSameReading)
{
    const auto picture = Picture(90, 70, [](int32_t x, int32_t y) {
        // Inside the disc indices alternate 2 and 3. Outside, (x * 7 + y * 3) % 5 is 4 about one
        // pixel in five, which yields 4 / 4 * 3 + 1 = 4, and every other pixel is 1.
        return uint8_t(InDisc(x, y, 45, 36, 20) ? 2 + (x + y) % 2 : 1 + (x * 7 + y * 3) % 5 / 4 * 3);
    });
    const auto kept = ReadSample(*picture, 4);
    const auto recomputed = ReadSample(*picture, 4, 0);
    EXPECT_TRUE(kept->Labels->SameAs(recomputed->Labels.get()));
    EXPECT_EQ(kept->Kind, recomputed->Kind);
    EXPECT_EQ(kept->Count(), recomputed->Count());
    EXPECT_EQ(kept->Centre, recomputed->Centre);
}

// Every picture the pixel buffer takes is read: here 4096 wide and over a million pixels, a
// band along the top over another colour.
TEST(SampleRegions, PicturesUpToTheBufferSideAreRead)
{
    // 4096 * 260 = 1,064,960 pixels.
    const auto picture = Picture(4096, 260, [](int32_t, int32_t y) { return uint8_t(y < 100 ? 1 : 2); });
    const auto reading = ReadSample(*picture, 2);
    EXPECT_EQ(reading->Kind, TSampleKind::PlatformTop);
    EXPECT_EQ(reading->TopBand, 100);
    ASSERT_EQ(reading->Count(), 2);
    // The outer region is the top band: 4096 columns by 100 rows.
    EXPECT_EQ(reading->Regions[static_cast<size_t>(reading->Outer)].Area, 4096 * 100);
}

} // namespace
} // namespace qm
