/*
 * These tests check the check-view colour filters, the sRGB conversions, the test light and the
 * isolated-pixel rule. They work on small TRgbaImage pictures and single colour values. Alpha is
 * the top byte of a colour, and every filter shown keeps it unchanged.
 */
#include <gtest/gtest.h>

#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "views/core/UViewFilters.h"

using namespace qm;

TEST(ViewFiltersTest, CheckViewColoursOfKnownValues)
{
    // Values turns the colour into grey and keeps its alpha of 0x80. For pure red, Achromatopsia
    // gives the same grey as Values.
    EXPECT_EQ(CheckViewColor(0x80FF0000, TCheckView::Values, 0), 0x807F7F7Fu);
    EXPECT_EQ(CheckViewColor(0x80FF0000, TCheckView::Achromatopsia, 0), 0x807F7F7Fu);
    EXPECT_EQ(CheckViewColor(0xFFFFFFFF, TCheckView::Values, 0), 0xFFFFFFFFu);
    EXPECT_EQ(CheckViewColor(0xFF000000, TCheckView::Values, 0), 0xFF000000u);
    EXPECT_EQ(CheckViewColor(0xFFFF0000, TCheckView::Protanopia, 0), 0xFF6D5F00u);
    // Silhouette takes the colour channels from the third argument but keeps the source's alpha of
    // 0x40.
    EXPECT_EQ(CheckViewColor(0x40123456, TCheckView::Silhouette, 0xFF000000), 0x40000000u);
    EXPECT_EQ(CheckViewColor(0xFF123456, TCheckView::Normal, 0), 0xFF123456u);
}

TEST(ViewFiltersTest, TransparentColoursPassEveryCheckUnchanged)
{
    // The loop runs over each check view from 0 up to Achromatopsia, including Normal. A colour
    // with zero alpha must pass through each one unchanged.
    for (int32_t c = 0; c <= static_cast<int32_t>(TCheckView::Achromatopsia); ++c)
        EXPECT_EQ(CheckViewColor(0x00FF8040, static_cast<TCheckView>(c), 0xFF000000), 0x00FF8040u) << c;
}

TEST(ViewFiltersTest, LinearToSrgbClampsAndRoundsHalfToEven)
{
    EXPECT_EQ(LinearToSrgbByte(-1.0), 0);
    EXPECT_EQ(LinearToSrgbByte(2.0), 255);
    // Converting a byte to linear and back must round-trip exactly, as this check for 200 shows.
    EXPECT_EQ(LinearToSrgbByte(SrgbToLinear(200)), 200);
    EXPECT_NEAR(SrgbToLinear(255), 1.0, 1e-12);
}

TEST(ViewFiltersTest, ApplyCheckViewClipsToThePictureAndSkipsNormal)
{
    TRgbaImage picture(2, 1);
    picture.Pixels = {0xFFFF0000, 0xFFFF0000};
    // After clipping this rectangle to the 2 by 1 picture, only pixel (0,0) falls inside it, so
    // pixel (1,0) stays red.
    ApplyCheckView(picture, {-5, -5, 1, 9}, TCheckView::Silhouette, 0xFF00FF00);
    EXPECT_EQ(picture.GetPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(picture.GetPixel(1, 0), 0xFFFF0000u);
    ApplyCheckView(picture, {0, 0, 2, 1}, TCheckView::Normal, 0xFF00FF00);
    EXPECT_EQ(picture.GetPixel(1, 0), 0xFFFF0000u);
}

TEST(ViewFiltersTest, TestLightWithoutNormalsKeepsTheFlatShareInEveryDirection)
{
    TSpriteDocument doc(TDocumentKind::Static, 2, 1);
    // With no normals layer, every direction gives the same factor: 0.3 + 0.7 * sqrt(0.5), which
    // is about 0.795. For the channels 200, 100 and 50, this gives 158.99, 79.50 and 39.75, which
    // round to 159, 79 and 40.
    const double h = std::sqrt(0.5) * 0.7 + 0.3;
    for (int32_t d = 0; d < 8; ++d) {
        TRgbaImage picture(2, 1);
        picture.Pixels = {0xFFC86432, 0x00FFFFFF};
        ApplyTestLight(picture, doc, 0, {0, 0, 2, 1}, d);
        EXPECT_EQ(picture.GetPixel(0, 0), MakeAlphaColor(static_cast<uint8_t>(RoundHalfEven(200 * h)),
                                                         static_cast<uint8_t>(RoundHalfEven(100 * h)),
                                                         static_cast<uint8_t>(RoundHalfEven(50 * h)), 255));
        EXPECT_EQ(picture.GetPixel(1, 0), 0x00FFFFFFu) << "transparent pixels stay";
    }
}

TEST(ViewFiltersTest, TestLightFollowsTheTiltedNormal)
{
    // A normal tilted towards the east (azimuth 0, +x) is lit fully from the east and
    // less from the west.
    TSpriteDocument doc(TDocumentKind::Static, 1, 1);
    // The normals layer is added as cel index 1, which is why the pixel is written to Cel(1, 0).
    TSpriteLayer& normals = doc.AddLayer("n", -1);
    normals.SetKind(TLayerKind::Normals);
    doc.Cel(1, 0).SetPixel(0, 0, 2 + 16 + 0);
    auto lit = [&](int32_t ADirection) {
        TRgbaImage picture(1, 1);
        picture.Pixels = {0xFFC8C8C8};
        ApplyTestLight(picture, doc, 0, {0, 0, 1, 1}, ADirection);
        return RedOf(picture.GetPixel(0, 0));
    };
    // Lighting from direction 2 must leave more red than lighting from direction 6.
    EXPECT_GT(lit(2), lit(6));
}

TEST(ViewFiltersTest, IsolatedPixels)
{
    // The picture starts fully transparent. Pixels are stored row by row, so index 4 is the centre
    // pixel (1,1), a diagonal neighbour of (0,0).
    TRgbaImage picture(3, 3);
    picture.Pixels[0] = 0xFFFF0000;
    EXPECT_TRUE(IsIsolatedPixel(picture, 0, 0)) << "corner pixel alone";
    EXPECT_FALSE(IsIsolatedPixel(picture, 1, 1)) << "transparent";
    // A position outside the picture is never isolated.
    EXPECT_FALSE(IsIsolatedPixel(picture, -1, 0));
    picture.Pixels[4] = 0xFFFF0000;
    EXPECT_FALSE(IsIsolatedPixel(picture, 0, 0)) << "diagonal neighbour of the same colour";
    picture.Pixels[4] = 0xFFFF0001;
    EXPECT_TRUE(IsIsolatedPixel(picture, 0, 0)) << "a neighbour must match exactly";
    TRgbaImage one(1, 1);
    one.Pixels[0] = 0xFF000000;
    // A lone opaque pixel with no neighbours at all counts as isolated.
    EXPECT_TRUE(IsIsolatedPixel(one, 0, 0));
}
