/*
 * Tests TRgbaImage sizing and clearing, and then BlendColor from a table of named cases covering
 * opacity, alpha, each blend mode and an unknown mode.
 */
#include <gtest/gtest.h>

#include "algorithms/URgbaImage.h"

using namespace qm;

TEST(RgbaImage, CreateClearsAndSizes)
{
    TRgbaImage image(3, 2);
    EXPECT_EQ(image.Pixels.size(), 6u);
    // Pixels are stored row by row, so index 5 in a 3 x 2 image is (2, 1).
    image.Pixels[5] = 0xFF123456;
    EXPECT_EQ(image.GetPixel(2, 1), 0xFF123456u);
    // Create resizes and resets every pixel to 0; a zero or negative dimension leaves no pixels,
    // and a negative width is stored as 0.
    image.Create(2, 2);
    EXPECT_EQ(image.Pixels, std::vector<TAlphaColor>(4, 0));
    image.Create(0, 7);
    EXPECT_TRUE(image.Pixels.empty());
    image.Create(-4, 3);
    EXPECT_EQ(image.Width, 0);
    EXPECT_TRUE(image.Pixels.empty());
}

// Colours are written with alpha in the top byte, so 0xFF is opaque and 0x00 is clear. Multiply of
// two 0x80 greys gives about 0x40, and screen gives 255 minus that product, about 0xC0.
TEST(RgbaImage, BlendColor)
{
    const struct {
        const char* name;
        TAlphaColor destination, source;
        uint8_t opacity;
        TBlendMode mode;
        TAlphaColor result;
    } cases[] = {
        {"opacity 0 draws nothing", 0x80102030, 0xFFFFFFFF, 0, TBlendMode::Normal, 0x80102030},
        {"clear colour draws nothing", 0x80102030, 0x00FFFFFF, 255, TBlendMode::Screen, 0x80102030},
        {"opaque replaces", 0xFF102030, 0xFFA0B0C0, 255, TBlendMode::Normal, 0xFFA0B0C0},
        // alpha 0x80 * 0x80 / 255 = 64.25 -> 64; colour kept over a clear target
        {"translucent over clear", 0x00000000, 0x80A0B0C0, 0x80, TBlendMode::Normal, 0x40A0B0C0},
        {"multiply by white", 0xFF336699, 0xFFFFFFFF, 255, TBlendMode::Multiply, 0xFF336699},
        {"screen with black", 0xFF336699, 0xFF000000, 255, TBlendMode::Screen, 0xFF336699},
        {"multiply", 0xFF808080, 0xFF808080, 255, TBlendMode::Multiply, 0xFF404040},
        {"screen", 0xFF808080, 0xFF808080, 255, TBlendMode::Screen, 0xFFC0C0C0},
        // half black over opaque white: 255 * 0.5 = 127.5 -> 128 (halves to even)
        {"half over opaque", 0xFFFFFFFF, 0xFF000000, 0x80, TBlendMode::Normal, 0xFF7F7F7F},
        {"unknown mode counts as normal", 0xFF808080, 0xFF102030, 255, TBlendMode(7), 0xFF102030},
    };
    // SCOPED_TRACE names the failing case in the output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BlendColor(c.destination, c.source, c.opacity, c.mode), c.result);
    }
}
