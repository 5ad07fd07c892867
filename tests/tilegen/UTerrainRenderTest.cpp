/*
 * Tests for `RenderTerrainTile` and its decorator. Each render resolves ramps into a fresh
 * palette, so two renders with equal parameters get equal ramp tables and can be compared pixel by
 * pixel. The checks cover determinism, tiles that use only ramp colours, odd tile sizes, outer
 * tiles, a pixel-exact Simple tile, noise coverage, wall caps, curb width, wear and animation
 * wrapping. Decoration placement is checked both through whole renders and directly, by running
 * `TTerrainDecorator` on a hand-built `TTerrainTileWork`.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "tilegen/UTerrainDecorations.h"
#include "tilegen/TerrainTestSupport.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTerrainGen.h"

namespace qm {
namespace {

using namespace qm::test;

// `kFull` gives terrain 0 to every neighbour. `kEdge` names only the left, bottom and bottom-left
// neighbours, so the tile has a border.
const TPeeringBits kFull = {0, 0, 0, 0, 0, 0, 0, 0};
const TPeeringBits kEdge = TerrainBits({TPeeringBit::Left, TPeeringBit::Bottom, TPeeringBit::BottomLeft});

struct TRendered {
    TRampTable Ramps{};
    std::unique_ptr<TPixelBuffer> Tile;
};

// Renders in CornersAndSides mode with terrain 0. Each call uses its own new palette, which makes
// repeated calls with the same arguments produce the same indices.
TRendered Render(const TTerrainGenParams& AParams, const TPeeringBits& ABits, int32_t ASize = 16,
                 bool AOuter = false, int32_t ASeedIndex = 0, int32_t AVariant = 0, int32_t AFrame = 0)
{
    auto palette = TPalette::Create();
    TRendered r;
    r.Ramps = ResolveRamps(*palette, AParams, true);
    r.Tile = RenderTerrainTile(AParams, r.Ramps, TTerrainMode::CornersAndSides, 0, ABits, ASize, ASize, ASeedIndex,
                               AOuter, AVariant, AFrame);
    return r;
}

// Collects the nonzero palette indices used by the given ramp kinds, skipping 0 because it marks
// an unused slot.
std::set<uint8_t> RampIndices(const TRampTable& ATable, std::initializer_list<int32_t> AKinds)
{
    std::set<uint8_t> indices;
    for (int32_t k : AKinds)
        for (uint8_t v : RampOf(ATable, k))
            if (v != 0) indices.insert(v);
    return indices;
}

// Decorations and wear are turned up so that every drawing path runs. Every pixel must then be
// transparent (0) or belong to one of ramp kinds 0 to 8.
TEST(TerrainRender, EveryStyleIsDeterministicAndPaintsOnlyRampColours)
{
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        TTerrainGenParams p = TTerrainGenParams::Default(static_cast<TTerrainStyle>(s));
        p.Seed = 5;
        p.Decorations = 100;
        p.Wear = 60;
        const TRendered a = Render(p, kEdge);
        const TRendered b = Render(p, kEdge);
        ASSERT_TRUE(a.Tile->SameAs(b.Tile.get())) << s;
        std::set<uint8_t> allowed = RampIndices(a.Ramps, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        allowed.insert(0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_TRUE(allowed.count(a.Tile->GetPixel(x, y))) << s << " " << x << "," << y;
    }
}

// Sizes down to 1 x 1, and tiles wider than tall or taller than wide, must render at exactly the
// requested size for every style, with every feature switched on.
TEST(TerrainRender, TinyAndOblongTilesRenderEveryStyle)
{
    const TPeeringBits bits = TerrainBits({TPeeringBit::Top, TPeeringBit::Right, TPeeringBit::TopRight});
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        TTerrainGenParams p = TTerrainGenParams::Default(static_cast<TTerrainStyle>(s));
        p.Decorations = 100;
        p.Wear = 100;
        p.PavingCurb = true;
        auto palette = TPalette::Create();
        const TRampTable ramps = ResolveRamps(*palette, p, true);
        for (const auto& size : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 5}, {7, 3}, {24, 10}}) {
            const auto tile = RenderTerrainTile(p, ramps, TTerrainMode::CornersAndSides, 0, bits, size.first,
                                                size.second, 2, false, 1, 0);
            ASSERT_EQ(tile->Width(), size.first) << s;
            ASSERT_EQ(tile->Height(), size.second) << s;
        }
    }
}

// With `Outside` set to Transparent the outer tile is empty. Otherwise every pixel is an outside
// or outside-accent colour, with no decorations, even though `Decorations` is set to 100.
TEST(TerrainRender, OuterTileIsTransparentOrOnlyTheOutsideTexture)
{
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        TTerrainGenParams p = TTerrainGenParams::Default(static_cast<TTerrainStyle>(s));
        p.Decorations = 100;
        const TRendered r = Render(p, kFull, 16, true);
        if (p.Outside == TTerrainOutside::Transparent) {
            EXPECT_TRUE(r.Tile->IsEmpty()) << s;
            continue;
        }
        const std::set<uint8_t> outside = RampIndices(r.Ramps, {TerrainRamp::Outside, TerrainRamp::OutsideAccent});
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_TRUE(outside.count(r.Tile->GetPixel(x, y))) << s << " " << x << "," << y;
    }
}

// Noise is disabled so the result is pixel-exact. Digits in the expected image are palette
// indices: 1 for inside, 2 for outside and 3 for curb, as the ramp checks below confirm.
TEST(TerrainRender, SimpleTileGolden)
{
    // Border one pixel wide around the terrain, which continues through the left side.
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Simple);
    p.PavingCurb = true;
    p.Outside = TTerrainOutside::Fill;
    p.InsideNoise.Enabled = false;
    p.OutsideNoise.Enabled = false;
    const TRendered r = Render(p, TerrainBits({TPeeringBit::Left}), 12);
    EXPECT_EQ(RampOf(r.Ramps, TerrainRamp::Inside)[0], 1);
    EXPECT_EQ(RampOf(r.Ramps, TerrainRamp::Outside)[0], 2);
    EXPECT_EQ(RampOf(r.Ramps, TerrainRamp::Curb)[0], 3);
    const std::vector<std::string> expected = {
        "222222222222", "222222222222", "222222222222", "333333333222", "111111113222", "111111113222",
        "111111113222", "111111113222", "333333333222", "222222222222", "222222222222", "222222222222"};
    EXPECT_TRUE(r.Tile->SameAs(DigitBuffer(expected).get()));

    // Without the curb and with full speckle coverage the terrain is all speckle.
    p.PavingCurb = false;
    p.InsideNoise = {true, 0xFF102030, 4, 100};
    // At 100 percent coverage every inside pixel is the inside noise colour (ramp slot 1), while
    // row 0, which is outside the terrain, keeps the plain outside colour.
    const TRendered speckled = Render(p, TerrainBits({TPeeringBit::Left}), 12);
    EXPECT_EQ(speckled.Tile->GetPixel(4, 3), RampOf(speckled.Ramps, TerrainRamp::Inside)[1]);
    EXPECT_EQ(speckled.Tile->GetPixel(4, 0), RampOf(speckled.Ramps, TerrainRamp::Outside)[0]);
}

// A disabled noise never hits and 0 percent coverage never hits, while 100 percent always hits. At
// 50 percent, the 16 x 16 tile must get some hits but not all 256.
TEST(TerrainRender, SimpleNoiseCoverage)
{
    const TSimpleNoise off{false, 0, 4, 50};
    const TSimpleNoise none{true, 0, 4, 0};
    const TSimpleNoise all{true, 0, 4, 100};
    int32_t some = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_FALSE(SimpleNoiseHit(off, x, y, 16, 16, 1));
            EXPECT_FALSE(SimpleNoiseHit(none, x, y, 16, 16, 1));
            EXPECT_TRUE(SimpleNoiseHit(all, x, y, 16, 16, 1));
            some += SimpleNoiseHit({true, 0, 4, 50}, x, y, 16, 16, 1) ? 1 : 0;
        }
    EXPECT_GT(some, 0);
    EXPECT_LT(some, 256);
}

// The scan finds the first opaque row in column 8. The row above it must be transparent across the
// whole width, followed by a row of cap[4], a row of cap[2], and then the plain inside colour.
TEST(TerrainRender, WallCapsTheTopRows)
{
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::WallBrick);
    p.Roughness = 90;  // walls ignore it
    const TPeeringBits bits = TerrainBits({TPeeringBit::Left, TPeeringBit::Right, TPeeringBit::Bottom,
                                      TPeeringBit::BottomLeft, TPeeringBit::BottomRight});
    const TRendered r = Render(p, bits);
    const TMaterialRamp cap = RampOf(r.Ramps, TerrainRamp::Cap);
    const TMaterialRamp inside = RampOf(r.Ramps, TerrainRamp::Inside);
    int32_t top = 0;
    while (r.Tile->GetPixel(8, top) == 0) ++top;
    ASSERT_GT(top, 0);
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(r.Tile->GetPixel(x, top - 1), 0) << x;
        EXPECT_EQ(r.Tile->GetPixel(x, top), cap[4]) << x;
        EXPECT_EQ(r.Tile->GetPixel(x, top + 1), cap[2]) << x;
        EXPECT_EQ(r.Tile->GetPixel(x, top + 2), inside[0]) << x;
    }
}

// The curb is measured along row 8, from the first curb pixel to the first non-curb pixel. With
// Roughness and Roundness at 0 the border is straight, so the count is the curb width.
TEST(TerrainRender, CurbWidthIsAutomaticAndClamped)
{
    // A straight left border: the curb covers the first CurbWidth columns of the terrain.
    const auto curbColumns = [](int32_t ACurbWidth) {
        TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::DirtWithCurb);
        p.Roughness = 0;
        p.Roundness = 0;
        p.Decorations = 0;
        p.Wear = 0;
        p.CurbWidth = ACurbWidth;
        const TPeeringBits bits = TerrainBits({TPeeringBit::Right, TPeeringBit::Top, TPeeringBit::Bottom,
                                          TPeeringBit::TopRight, TPeeringBit::BottomRight});
        const TRendered r = Render(p, bits);
        const std::set<uint8_t> curb = RampIndices(r.Ramps, {TerrainRamp::Curb});
        int32_t first = 0;
        while (r.Tile->GetPixel(first, 8) == 0 || !curb.count(r.Tile->GetPixel(first, 8))) ++first;
        int32_t n = 0;
        while (curb.count(r.Tile->GetPixel(first + n, 8))) ++n;
        return n;
    };
    // Width 0 means automatic: 16 / 12 rounds to 1. Explicit widths 2 and 3 are kept, and 10 is
    // clamped to 16 / 4 = 4.
    EXPECT_EQ(curbColumns(0), 1);  // nearest(16 / 12)
    EXPECT_EQ(curbColumns(2), 2);
    EXPECT_EQ(curbColumns(3), 3);
    EXPECT_EQ(curbColumns(10), 4);  // at most 16 div 4
}

// Both renders share one ramp table. Full wear must change something, yet the outermost row and
// column on all four sides stay identical to the unworn tile.
TEST(TerrainRender, WearLeavesTheTileFrameAlone)
{
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::PavingBricks);
    p.Decorations = 0;
    p.Wear = 100;
    auto palette = TPalette::Create();
    const TRampTable ramps = ResolveRamps(*palette, p, true);
    const auto worn = RenderTerrainTile(p, ramps, TTerrainMode::CornersAndSides, 0, kEdge, 16, 16, 0, false, 0, 0);
    p.Wear = 0;
    const auto plain = RenderTerrainTile(p, ramps, TTerrainMode::CornersAndSides, 0, kEdge, 16, 16, 0, false, 0, 0);
    EXPECT_FALSE(worn->SameAs(plain.get()));
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(worn->GetPixel(i, 0), plain->GetPixel(i, 0));
        EXPECT_EQ(worn->GetPixel(i, 15), plain->GetPixel(i, 15));
        EXPECT_EQ(worn->GetPixel(0, i), plain->GetPixel(0, i));
        EXPECT_EQ(worn->GetPixel(15, i), plain->GetPixel(15, i));
    }
}

// Only styles whose `FrameCount` honours a request of 4 frames are animated, and at least one
// style must be. Frame numbers wrap modulo 4, so frame 4 equals frame 0 and frame -1 equals frame
// 3.
TEST(TerrainRender, AnimationFramesWrap)
{
    int32_t animated = 0;
    for (int32_t s = 0; s < kTerrainStyleCount; ++s) {
        TTerrainGenParams p = TTerrainGenParams::Default(static_cast<TTerrainStyle>(s));
        p.Frames = 4;
        if (p.FrameCount() != 4) continue;
        ++animated;
        const TRendered f0 = Render(p, kEdge, 16, false, 0, 0, 0);
        EXPECT_TRUE(f0.Tile->SameAs(Render(p, kEdge, 16, false, 0, 0, 4).Tile.get())) << s;
        EXPECT_TRUE(Render(p, kEdge, 16, false, 0, 0, 3).Tile->SameAs(Render(p, kEdge, 16, false, 0, 0, -1).Tile.get()))
            << s;
    }
    EXPECT_GT(animated, 0);
}

// The decoration layout depends on both the variant number and the seed index, and decorations
// really draw at 100 percent.
TEST(TerrainDecorations, VaryByVariantAndCellButNeedRoom)
{
    TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Meadow);
    p.Decorations = 100;
    const TRendered base = Render(p, kFull, 16, false, 3, 0);
    EXPECT_FALSE(base.Tile->SameAs(Render(p, kFull, 16, false, 3, 1).Tile.get()));
    EXPECT_FALSE(base.Tile->SameAs(Render(p, kFull, 16, false, 4, 0).Tile.get()));
    TTerrainGenParams bare = p;
    bare.Decorations = 0;
    EXPECT_FALSE(base.Tile->SameAs(Render(bare, kFull, 16, false, 3, 0).Tile.get()));
    // 6 x 6 leaves no room for a margin of two plus a three-pixel stamp.
    EXPECT_TRUE(Render(p, kFull, 6).Tile->SameAs(Render(bare, kFull, 6).Tile.get()));
}

// The decorator is driven directly on a 24 x 24 full tile with an empty ramp table and an all-free
// reservation map. Placement keeps two pixels from every edge: x = 1 is too close, and 20 + 3 = 23
// passes the limit of 22, while (19, 20) with a 3 x 2 stamp ends exactly at 22.
TEST(TerrainDecorations, StampsKeepApartAndAwayFromTheEdge)
{
    const TTerrainGenParams p = TTerrainGenParams::Default(TTerrainStyle::Arid);
    const TRampTable ramps{};
    const TStyleInfo si = p.Info();
    const TTerrainShape shape = TerrainShape(p, TTerrainMode::CornersAndSides, 0, kFull, 24, 24, 1);
    auto buffer = TPixelBuffer::Create(24, 24);
    std::vector<uint8_t> reserved(24 * 24);
    TTerrainTileWork work{p, ramps, si, shape, *buffer, reserved, 0, 0};
    TTerrainDecorator decorator(work);
    EXPECT_FALSE(decorator.CanPlaceDecoration(1, 5, 2, 2));
    EXPECT_FALSE(decorator.CanPlaceDecoration(20, 5, 3, 2));
    EXPECT_TRUE(decorator.CanPlaceDecoration(19, 20, 3, 2));
    const TStamp block = {"12", "c3"};
    // Places the 2 x 2 stamp, whose top row is "12" and bottom row "c3". The loop below expects 1,
    // 2 and 3 to come out as those indices and the 'c' cell to come out as 8.
    decorator.PlaceDecoration(block, {9, 1, 2, 3, 4}, 7, 8, 1.0, 40, 5);
    int32_t stamps = 0;
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            if (buffer->GetPixel(x, y) != 1) continue;
            ++stamps;
            EXPECT_EQ(buffer->GetPixel(x + 1, y), 2);
            EXPECT_EQ(buffer->GetPixel(x, y + 1), 8);
            EXPECT_EQ(buffer->GetPixel(x + 1, y + 1), 3);
            // The grown rectangle of every stamp is free of other stamps.
            for (int32_t yy = y - 1; yy <= y + 2; ++yy)
                for (int32_t xx = x - 1; xx <= x + 2; ++xx) {
                    const bool own = xx >= x && xx <= x + 1 && yy >= y && yy <= y + 1;
                    if (!own) {
                        EXPECT_EQ(buffer->GetPixel(xx, yy), 0) << x << "," << y;
                    }
                }
            EXPECT_GE(x, 2);
            EXPECT_GE(y, 2);
            EXPECT_LE(x + 2, 22);
            EXPECT_LE(y + 2, 22);
        }
    EXPECT_GT(stamps, 3);
}

} // namespace
} // namespace qm
