/*
 * Checks the palette-index encoding of surface normals used by normal maps. The tests fit the
 * layout below. Index 0 and indices above 49 read as unused, and index 1 is the flat normal.
 * Indices 2 to 49 hold three tilt rings of 16 azimuth steps each: 2 + 16 × ring + azimuth. The
 * tests cover conversion to vectors and colours, and mirroring and rotation of single indices and
 * of whole buffers.
 */
#include <gtest/gtest.h>

#include "algorithms/UNormalMap.h"
#include "model/UPixelBuffer.h"

using namespace qm;

TEST(NormalMap, IndexEncoding)
{
    // Rings above 2 clamp to 2, so (5, 3) gives 2 + 32 + 3 = 37.
    EXPECT_EQ(NormalIndexOf(5, 3), 37);
    // Azimuths wrap modulo 16: -1 becomes 15, so the index is 2 + 15 = 17.
    EXPECT_EQ(NormalIndexOf(0, -1), 17);
    // A negative ring means no tilt, so any azimuth gives the flat index 1.
    EXPECT_EQ(NormalIndexOf(-1, 7), 1);
    EXPECT_EQ(NormalIndexOf(1, 16 * 3 + 2), 20);
    EXPECT_EQ(NormalIndexOf(2, 15), 49);

    const TNormalVector flat = NormalOfIndex(1);
    EXPECT_EQ(flat.X, 0);
    EXPECT_EQ(flat.Z, 1);
    // Unused indices convert to the upright normal, not to a zero vector.
    const TNormalVector unused = NormalOfIndex(200);
    EXPECT_EQ(unused.Z, 1);
    const TNormalVector steep = NormalOfIndex(NormalIndexOf(2, 4));  // 67.5 degrees towards +Y
    EXPECT_NEAR(steep.X, 0, 1e-12);
    EXPECT_NEAR(steep.Y, 0.92387953, 1e-8);
    EXPECT_NEAR(steep.Z, 0.38268343, 1e-8);
}

TEST(NormalMap, Colours)
{
    // The flat normal encodes as opaque (128, 128, 255); indices 0, 50 and 255 give fully
    // transparent 0.
    EXPECT_EQ(NormalToColor(1, false), 0xFF8080FFu);
    EXPECT_EQ(NormalToColor(2, false), 0xFFB080F5u);  // 176, 128, 245
    EXPECT_EQ(NormalToColor(0, false), 0u);
    EXPECT_EQ(NormalToColor(50, true), 0u);
    EXPECT_EQ(NormalToColor(255, false), 0u);
    // Azimuth 4 leans towards +Y: green rises, and flipping Y mirrors it around 128.
    const TAlphaColor up = NormalToColor(NormalIndexOf(0, 4), false);
    const TAlphaColor flipped = NormalToColor(NormalIndexOf(0, 4), true);
    EXPECT_EQ((up >> 8) & 0xFF, 176u);
    // Flipping Y mirrors the green channel: 255 - 176 = 79.
    EXPECT_EQ((flipped >> 8) & 0xFF, 79u);
}

TEST(NormalMap, MirrorAndRotate)
{
    const auto azimuth = [](uint8_t AIndex) { return (AIndex - 2) % 16; };
    const auto ring = [](uint8_t AIndex) { return (AIndex - 2) / 16; };
    // Mirroring with true negates X: azimuth 0 (+X) goes to 8, azimuths 4 and 12 on the Y axis
    // stay, and the ring is kept.
    EXPECT_EQ(azimuth(MirrorNormalIndex(NormalIndexOf(1, 0), true)), 8);
    EXPECT_EQ(ring(MirrorNormalIndex(NormalIndexOf(1, 0), true)), 1);
    EXPECT_EQ(azimuth(MirrorNormalIndex(NormalIndexOf(0, 4), true)), 4);
    EXPECT_EQ(azimuth(MirrorNormalIndex(NormalIndexOf(0, 12), true)), 12);
    // Mirroring with false negates Y: azimuth 4 goes to 12, while 0 and 8 on the X axis stay.
    EXPECT_EQ(azimuth(MirrorNormalIndex(NormalIndexOf(0, 4), false)), 12);
    EXPECT_EQ(azimuth(MirrorNormalIndex(NormalIndexOf(0, 0), false)), 0);
    EXPECT_EQ(azimuth(MirrorNormalIndex(NormalIndexOf(0, 8), false)), 8);
    // A quarter turn of +1 subtracts 4 azimuth steps, so 1 goes to 13 modulo 16, and -1 adds 4.
    EXPECT_EQ(azimuth(RotateNormalIndexQuarter(NormalIndexOf(2, 1), 1)), 13);
    EXPECT_EQ(azimuth(RotateNormalIndexQuarter(NormalIndexOf(2, 1), -1)), 5);
    EXPECT_EQ(azimuth(RotateNormalIndex(NormalIndexOf(0, 3), 45)), 1);
    // One step is 22.5 degrees, so 45 degrees moves azimuth 3 to 1. Half steps round to even: 1.5
    // and 2.5 both give 2.
    EXPECT_EQ(azimuth(RotateNormalIndex(NormalIndexOf(0, 3), 33.75)), 1);  // 1.5 steps -> 2
    EXPECT_EQ(azimuth(RotateNormalIndex(NormalIndexOf(0, 3), 56.25)), 1);  // 2.5 steps -> 2
    // An enormous angle and NaN both leave the index as it was.
    EXPECT_EQ(RotateNormalIndex(NormalIndexOf(0, 3), 1e300), NormalIndexOf(0, 3 - 0));
    EXPECT_EQ(RotateNormalIndex(20, std::nan("")), 20);

    for (int i = 0; i < 256; ++i) {
        const uint8_t index = uint8_t(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(MirrorNormalIndex(MirrorNormalIndex(index, true), true), index);
        EXPECT_EQ(MirrorNormalIndex(MirrorNormalIndex(index, false), false), index);
        uint8_t turned = index;
        for (int q = 0; q < 4; ++q)
            turned = RotateNormalIndexQuarter(turned, 1);
        EXPECT_EQ(turned, index);
        // The flat and unused indices have no azimuth, so mirroring and rotating return them
        // unchanged.
        if (i < 2 || i > 49) {
            EXPECT_EQ(MirrorNormalIndex(index, true), index);
            EXPECT_EQ(RotateNormalIndex(index, 90), index);
        }
    }
}

TEST(NormalMap, RewritesWholeBuffers)
{
    TPixelBuffer buffer(3, 1);
    buffer.SetPixel(0, 0, NormalIndexOf(0, 0));
    buffer.SetPixel(1, 0, 1);
    buffer.SetPixel(2, 0, NormalIndexOf(1, 4));
    MirrorNormalIndices(buffer, true);
    EXPECT_EQ(buffer.GetPixel(0, 0), NormalIndexOf(0, 8));
    EXPECT_EQ(buffer.GetPixel(1, 0), 1);
    EXPECT_EQ(buffer.GetPixel(2, 0), NormalIndexOf(1, 4));
    // Two quarter turns move each azimuth by 8: 8 goes to 0 and 4 to 12, as in a half turn.
    RotateNormalIndices(buffer, 2);
    EXPECT_EQ(buffer.GetPixel(0, 0), NormalIndexOf(0, 0));
    EXPECT_EQ(buffer.GetPixel(2, 0), NormalIndexOf(1, 12));
}
