#include <gtest/gtest.h>

#include "tilegen/UOklab.h"
#include "tilegen/USampleEdges.h"
#include "tilegen/UTerrainGen.h"
#include "TerrainTestSupport.h"

namespace qm {
namespace {

using test::AllTerrainBits;
using test::TerrainBits;

TEST(SampleEdges, DefaultsReachAndNormalizing)
{
    const TSampleEdgeParams ground = TSampleEdgeParams::Default(TSampleEdgeStyle::Ground);
    EXPECT_EQ(ground.Extent, 40);
    EXPECT_EQ(ground.Roughness, 35);
    EXPECT_EQ(ground.Wear, 20);
    EXPECT_EQ(ground.Light, TLightDirection::NorthWest);
    EXPECT_EQ(ground.Seed, 1u);
    EXPECT_EQ(ground.Reach(0), 2);
    const TSampleEdgeParams wall = TSampleEdgeParams::Default(TSampleEdgeStyle::Wall);
    EXPECT_EQ(wall.Reach(0), 4);
    EXPECT_EQ(TSampleEdgeParams::Default(TSampleEdgeStyle::Platform).Reach(7), 7);
    EXPECT_EQ(TSampleEdgeParams::Default(TSampleEdgeStyle::Platform).Roundness, 20);

    const TSampleEdgeParams eight = wall.Normalized(8);
    EXPECT_EQ(eight.Shadow, 0);
    EXPECT_EQ(eight.Cap, 0);
    EXPECT_EQ(eight.Plinth, 1);
    EXPECT_EQ(eight.Outline, 1);
    TSampleEdgeParams fringed = wall;
    fringed.Fringe = 40;
    fringed.Bevel = 2;
    const TSampleEdgeParams four = fringed.Normalized(4);
    EXPECT_EQ(four.Bevel + four.Shadow + four.Cap + four.Plinth + four.Outline, 0);
    EXPECT_EQ(four.Fringe, 0);
    EXPECT_EQ(wall.Normalized(32).Cap, 3);

    TSampleEdgeParams wild = ground;
    wild.Extent = 5;
    wild.Outline = 9;
    wild.Shadow = -3;
    wild.Wear = 400;
    const TSampleEdgeParams kept = wild.Normalized(64);
    EXPECT_EQ(kept.Extent, 20);
    EXPECT_EQ(kept.Outline, 2);
    EXPECT_EQ(kept.Shadow, 0);
    EXPECT_EQ(kept.Wear, 100);
}

TEST(SampleEdges, ShadesShiftAlongAndBeyondRamps)
{
    TSampleShades shades({0xFF204020, 0xFF306030, 0xFF408040, 0xFFC02020}, {{1, 2, 3}});
    EXPECT_EQ(shades.Shift(2, 0), 2);
    EXPECT_EQ(shades.Shift(0, 3), 0);
    EXPECT_EQ(shades.Shift(0, -3), 0);
    EXPECT_EQ(shades.Shift(9, 1), 9);
    EXPECT_EQ(shades.Shift(2, 1), 3);
    EXPECT_EQ(shades.Shift(2, -1), 1);
    // Beyond the dark end a new, darker shade is grown and put in front of the ramp.
    const uint8_t darker = shades.Shift(1, -1);
    EXPECT_EQ(darker, 5);
    EXPECT_EQ(shades.Ramps[0], (std::vector<uint8_t>{5, 1, 2, 3}));
    EXPECT_LT(TOklab::FromColor(shades.Colors[4]).L, TOklab::FromColor(shades.Colors[0]).L);
    // Remembered: asking again adds nothing.
    EXPECT_EQ(shades.Shift(1, -1), 5);
    EXPECT_EQ(shades.Colors.size(), 5u);
    // A colour no ramp holds gets a ramp of its own before it is extended.
    const uint8_t lighter = shades.Shift(4, 1);
    EXPECT_EQ(lighter, 6);
    EXPECT_EQ(shades.Ramps.back(), (std::vector<uint8_t>{4, 6}));
    // Two steps beyond the light end grow two shades, in order.
    const uint8_t twoUp = shades.Shift(3, 2);
    EXPECT_EQ(shades.Ramps[0].back(), twoUp);
    EXPECT_EQ(shades.Ramps[0].size(), 6u);
}

TEST(SampleEdges, AddDarkestAndFullPalettes)
{
    TSampleShades shades({0xFF808080}, {{1}});
    EXPECT_EQ(shades.Add(0x00102030), 2);
    EXPECT_EQ(shades.Colors[1], 0xFF102030u);
    EXPECT_EQ(shades.Add(0xFF102030), 2);
    EXPECT_EQ(shades.Ramps.back(), (std::vector<uint8_t>{2}));
    auto buffer = TPixelBuffer::Create(3, 1);
    EXPECT_EQ(shades.Darkest(*buffer), 0);
    buffer->SetPixel(0, 0, 1);
    buffer->SetPixel(1, 0, 2);
    buffer->SetPixel(2, 0, 77);
    EXPECT_EQ(shades.Darkest(*buffer), 2);

    std::vector<TAlphaColor> many;
    for (uint32_t i = 0; i < 255; ++i) many.push_back(0xFF000000u | (i << 16) | (i << 8) | 40);
    TSampleShades full(many, {{1}, {200}});
    EXPECT_EQ(full.Add(0xFF0A0A29), 11);  // nearest existing colour
    EXPECT_EQ(full.Colors.size(), 255u);
    const uint8_t beyond = full.Shift(200, 1);
    EXPECT_NE(beyond, 200);
    EXPECT_LE(beyond, 255);
    EXPECT_EQ(full.Colors.size(), 255u);
}

TEST(SampleEdges, PlatformBandRows)
{
    EXPECT_EQ(PlatformBandRows(TTerrainMode::Corners, 16, 55, 2), 6);
    // e = max(2, round(8 * 0.45)) = 4, then max(4, min(3, 7)) = 4: 16 - 9.
    EXPECT_EQ(PlatformBandRows(TTerrainMode::CornersAndSides, 16, 55, 2), 7);
    // 10 * 0.25 = 2.5 goes to the even 2 (rounding half away would give 3 and 13 rows).
    EXPECT_EQ(PlatformBandRows(TTerrainMode::Sides, 20, 75, 0), 15);
    EXPECT_EQ(PlatformBandRows(TTerrainMode::Sides, 8, 95, 0), 3);
    // The reach pushes the border in: e = min(4 + 1, 12 div 2 - 1) = 5.
    EXPECT_EQ(PlatformBandRows(TTerrainMode::Sides, 12, 50, 4), 1);
}

TEST(SampleEdges, TileableBand)
{
    const std::vector<TAlphaColor> colors{0xFF102010, 0xFF204020, 0xFF60A060};
    auto pixels = TPixelBuffer::Create(20, 6);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 20; ++x) pixels->SetPixel(x, y, static_cast<uint8_t>(1 + (x * 3 + y) % 3));
    EXPECT_EQ(TileableBand(*pixels, nullptr, 4, 21, colors), nullptr);
    EXPECT_EQ(TileableBand(*pixels, nullptr, 0, 8, colors), nullptr);
    // Exactly as wide: a plain copy, no seam.
    const auto exact = TileableBand(*pixels, nullptr, 9, 20, colors);
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->Height(), 6);
    EXPECT_TRUE(exact->SameAs(pixels.get()));
    // A period of 1 column (x * 3 mod 3 = 0): the band continues itself across its ends.
    const auto band = TileableBand(*pixels, nullptr, 3, 8, colors);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Width(), 8);
    EXPECT_EQ(band->Height(), 3);
    // Masked-out pixels read as 0.
    auto mask = TPixelBuffer::Create(20, 6);
    mask->FillRect(TRect{0, 0, 20, 1}, 1);
    const auto masked = TileableBand(*pixels, mask.get(), 2, 20, colors);
    EXPECT_EQ(masked->GetPixel(3, 1), 0);
    EXPECT_EQ(masked->GetPixel(3, 0), pixels->GetPixel(3, 0));
}


std::unique_ptr<TPixelBuffer> Solid(int32_t AWidth, int32_t AHeight, uint8_t AIndex)
{
    auto buffer = TPixelBuffer::Create(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) buffer->SetPixel(x, y, AIndex);
    return buffer;
}

// An 8 x 8 checker of indices 1 and 2 (both in the ramp 1, 2, 3).
std::unique_ptr<TPixelBuffer> CheckerFill()
{
    auto fill = TPixelBuffer::Create(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) fill->SetPixel(x, y, static_cast<uint8_t>(1 + (x + y) % 2));
    return fill;
}

TSampleShades GreenShades() { return TSampleShades({0xFF204020, 0xFF306030, 0xFF408040, 0xFF806040}, {{1, 2, 3}, {4}}); }

TEST(SampleEdges, FullAndEmptyTilesShowTheirTextures)
{
    const auto fill = CheckerFill();
    const auto outside = Solid(4, 4, 4);
    TSampleShades shades = GreenShades();
    TTerrainField field;
    TSampleEdgeParams params = TSampleEdgeParams::Default(TSampleEdgeStyle::Ground);
    params.Wear = 0;
    const auto full = RenderEdgeTile(fill.get(), outside.get(), nullptr, shades, params, TTerrainMode::CornersAndSides,
                                     AllTerrainBits(), 16, field);
    ASSERT_EQ(full->Width(), 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(full->GetPixel(x, y), fill->GetPixel(x % 8, y % 8)) << x << "," << y;
    // Corners mode with no corner of the terrain: nothing inside, the outside texture untouched.
    const auto none = RenderEdgeTile(fill.get(), outside.get(), nullptr, shades, params, TTerrainMode::Corners,
                                     EmptyPeeringBits(), 16, field);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(none->GetPixel(x, y), 4);
    // Wear keeps the fill but may darken it by one shade, never anything else.
    params.Wear = 100;
    const auto worn = RenderEdgeTile(fill.get(), nullptr, nullptr, shades, params, TTerrainMode::CornersAndSides,
                                     AllTerrainBits(), 16, field);
    int32_t darkened = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint8_t c = fill->GetPixel(x % 8, y % 8), got = worn->GetPixel(x, y);
            if (got != c) {
                ++darkened;
                EXPECT_EQ(got, shades.Shift(c, -1));
            }
        }
    EXPECT_LT(darkened, 40);
}

TEST(SampleEdges, IslandTileHasOutlineBevelAndCastShadow)
{
    const auto fill = CheckerFill();
    const auto outside = Solid(32, 32, 4);
    TSampleEdgeParams params = TSampleEdgeParams::Default(TSampleEdgeStyle::Ground);
    params.Roughness = 0;
    params.Wear = 0;
    params.Shadow = 2;
    params.Extent = 90;
    TSampleShades shades = GreenShades();
    TTerrainField field;
    const auto tile = RenderEdgeTile(fill.get(), outside.get(), nullptr, shades, params, TTerrainMode::CornersAndSides,
                                     EmptyPeeringBits(), 32, field);
    // The outline is one shade below the fill's darkest colour: a new colour grown in Oklab.
    // (the cast shadow on the outside colour grows a sixth)
    ASSERT_EQ(shades.Colors.size(), 6u);
    const uint8_t outline = 5;
    EXPECT_EQ(shades.Ramps[0].front(), outline);
    EXPECT_LT(TOklab::FromColor(shades.Colors[4]).L, TOklab::FromColor(shades.Colors[0]).L);
    EXPECT_EQ(tile->GetPixel(0, 0), 4);
    EXPECT_EQ(tile->GetPixel(16, 16), fill->GetPixel(0, 0));
    // Walking right along the middle row: outside, outline, lit bevel (light from the north-west).
    int32_t x = 0;
    while (tile->GetPixel(x, 16) == 4) ++x;
    ASSERT_LT(x, 16);
    EXPECT_EQ(tile->GetPixel(x, 16), outline);
    EXPECT_EQ(tile->GetPixel(x + 1, 16), shades.Shift(fill->GetPixel((x + 1) % 8, 0), +1));
    // Walking left from the right edge: the cast shadow darkens the outside, then outline, dark bevel.
    int32_t r = 31;
    const uint8_t shadow = shades.Shift(4, -1);
    while (tile->GetPixel(r, 16) == 4 || tile->GetPixel(r, 16) == shadow) --r;
    ASSERT_GT(r, 16);
    EXPECT_EQ(tile->GetPixel(r + 1, 16), shadow);
    EXPECT_EQ(tile->GetPixel(r + 2, 16), shadow);
    EXPECT_EQ(tile->GetPixel(r + 3, 16), 4);
    EXPECT_EQ(tile->GetPixel(r, 16), outline);
    EXPECT_EQ(tile->GetPixel(r - 1, 16), shades.Shift(fill->GetPixel((r - 1) % 8, 0), -1));

    // Sunken: the bevel swaps and no shadow falls outside.
    TSampleEdgeParams sunken = params;
    sunken.Sunken = true;
    const auto low = RenderEdgeTile(fill.get(), outside.get(), nullptr, shades, sunken, TTerrainMode::CornersAndSides,
                                    EmptyPeeringBits(), 32, field);
    EXPECT_EQ(low->GetPixel(x + 1, 16), shades.Shift(fill->GetPixel((x + 1) % 8, 0), -1));
    EXPECT_EQ(low->GetPixel(r + 1, 16), 4);
}

TEST(SampleEdges, EdgeTilesAreDeterministicAndTheFieldChangesNothing)
{
    const auto fill = CheckerFill();
    TSampleEdgeParams params = TSampleEdgeParams::Default(TSampleEdgeStyle::Ground);
    params.Fringe = 60;
    params.Seed = 9;
    const TPeeringBits bits = TerrainBits({TPeeringBit::Right, TPeeringBit::Bottom, TPeeringBit::BottomRight});
    TSampleShades first = GreenShades(), second = GreenShades();
    TTerrainField shared, fresh;
    RenderEdgeTile(fill.get(), nullptr, nullptr, first, params, TTerrainMode::CornersAndSides, TerrainBits({TPeeringBit::Top}),
                   16, shared);
    const auto a = RenderEdgeTile(fill.get(), nullptr, nullptr, first, params, TTerrainMode::CornersAndSides, bits, 16, shared);
    const auto b = RenderEdgeTile(fill.get(), nullptr, nullptr, second, params, TTerrainMode::CornersAndSides, bits, 16, fresh);
    EXPECT_TRUE(a->SameAs(b.get()));
    EXPECT_EQ(a->GetPixel(0, 0), 0);
    EXPECT_NE(a->GetPixel(15, 15), 0);
}

TEST(SampleEdges, WallCapAndPlatformBand)
{
    const auto fill = Solid(4, 4, 2);
    TSampleShades shades = GreenShades();
    TTerrainField field;
    // Open at the top only: the outline takes the cap's first row, then lighter, darker, the fill.
    const TPeeringBits openTop = TerrainBits({TPeeringBit::Right, TPeeringBit::Bottom, TPeeringBit::Left});
    const TSampleEdgeParams wall = TSampleEdgeParams::Default(TSampleEdgeStyle::Wall);
    const auto tile = RenderEdgeTile(fill.get(), nullptr, nullptr, shades, wall, TTerrainMode::Sides, openTop, 32, field);
    int32_t y = 0;
    while (tile->GetPixel(16, y) == 0) ++y;
    ASSERT_LT(y, 16);
    EXPECT_EQ(tile->GetPixel(16, y), shades.Shift(shades.Darkest(*fill), -1));
    EXPECT_EQ(tile->GetPixel(16, y + 1), shades.Shift(2, 1));
    EXPECT_EQ(tile->GetPixel(16, y + 2), shades.Shift(2, -2));
    EXPECT_EQ(tile->GetPixel(16, y + 3), 2);
    EXPECT_EQ(tile->GetPixel(16, 31), 2);

    // A platform shows its band's rows under the top border.
    auto band = TPixelBuffer::Create(4, 3);
    for (int32_t x = 0; x < 4; ++x) {
        band->SetPixel(x, 0, 4);
        band->SetPixel(x, 1, 3);
        band->SetPixel(x, 2, 4);
    }
    const TSampleEdgeParams platform = TSampleEdgeParams::Default(TSampleEdgeStyle::Platform);
    const auto top = RenderEdgeTile(fill.get(), nullptr, band.get(), shades, platform, TTerrainMode::Sides, openTop, 32, field);
    y = 0;
    while (top->GetPixel(16, y) == 0) ++y;
    ASSERT_LT(y, 16);
    EXPECT_EQ(top->GetPixel(16, y), shades.Shift(shades.Darkest(*fill), -1));
    EXPECT_EQ(top->GetPixel(16, y + 1), 3);
    EXPECT_EQ(top->GetPixel(16, y + 2), 4);
    EXPECT_EQ(top->GetPixel(16, 31), 2);
}

} // namespace
} // namespace qm
