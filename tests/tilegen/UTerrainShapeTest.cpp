/*
 * Checks the terrain shape builder, which turns a tile's peering bits into a 3 x 3 grid of terrain
 * cells and then into a per-pixel inside/outside mask. The mask is built from bands set by an
 * extent, with optional noise (roughness) and rounding. `Shape` fixes the usual settings so each
 * test changes only what it studies. `TileOf` and `InsideCount` read a shape back as a buffer or a
 * pixel count. The tests cover cell layout per mode, straight bands, symmetry under tile
 * transforms, determinism and the reusable noise field, the fallback when there is no room, and
 * clamped reads outside the tile.
 */
#include <gtest/gtest.h>

#include "model/UPixelBuffer.h"
#include "tilegen/TerrainTestSupport.h"
#include "tilegen/UTerrainGen.h"
#include "tilegen/UTileTransforms.h"

namespace qm {
namespace {

using namespace qm::test;

// The tile part of a shape as a buffer: 1 inside, 0 outside.
std::unique_ptr<TPixelBuffer> TileOf(const TTerrainShape& AShape)
{
    // Pixels are written as 1 or 0, so two buffers compare equal exactly when their masks match.
    auto buffer = TPixelBuffer::Create(AShape.W, AShape.H);
    for (int32_t y = 0; y < AShape.H; ++y)
        for (int32_t x = 0; x < AShape.W; ++x) buffer->SetPixel(x, y, AShape.At(x, y) ? 1 : 0);
    return buffer;
}

// For the plain island of extent 50 on 16 pixels the inside is 8 x 8, so this returns 64.
int32_t InsideCount(const TTerrainShape& AShape)
{
    int32_t n = 0;
    for (int32_t y = 0; y < AShape.H; ++y)
        for (int32_t x = 0; x < AShape.W; ++x) n += AShape.At(x, y) ? 1 : 0;
    return n;
}

// The size is passed for both width and height, so every shape here is square, and 0 is always
// given as the second argument. The defaults are extent 50, 16 pixels, margin 1 and seed 7.
TTerrainShape Shape(TTerrainMode AMode, const TPeeringBits& ABits, int32_t ARoughness, int32_t ARoundness,
                    int32_t AExtent = 50, int32_t ASize = 16, int32_t AMargin = 1, uint32_t ASeed = 7)
{
    return TerrainShapeFor(AMode, 0, ABits, ASize, ASize, AMargin, AExtent, ARoughness, ARoundness, ASeed);
}

TEST(TerrainCells, BandLayoutPerMode)
{
    using B = TPeeringBit;
    // The grid is read as [column][row]: [1][0] is the Top cell and [0][1] the Left one.
    const TTerrainCellGrid corners =
        TerrainCells(TTerrainMode::Corners, 0, TerrainBits({B::TopLeft, B::BottomRight, B::Top}));
    EXPECT_TRUE(corners[0][0]);
    EXPECT_TRUE(corners[2][2]);
    // In Corners mode the centre stays outside even with two corners set.
    EXPECT_FALSE(corners[1][1]);
    EXPECT_FALSE(corners[1][0]);  // a side bit means nothing in Corners mode

    const TPeeringBits sideAndCorner = TerrainBits({B::Left, B::Top, B::TopLeft, B::Right});
    // In this mode the corner cell is filled only because Left, Top and TopLeft are all present.
    const TTerrainCellGrid blob = TerrainCells(TTerrainMode::CornersAndSides, 0, sideAndCorner);
    EXPECT_TRUE(blob[1][1]);
    EXPECT_TRUE(blob[0][0]);   // Left, Top and TopLeft together
    EXPECT_FALSE(blob[2][0]);  // TopRight missing
    const TTerrainCellGrid sides = TerrainCells(TTerrainMode::Sides, 0, sideAndCorner);
    // Sides mode ignores the TopLeft bit, so the corner cell stays empty.
    EXPECT_FALSE(sides[0][0]);
    EXPECT_TRUE(sides[0][1]);
    EXPECT_TRUE(sides[1][0]);
    EXPECT_TRUE(sides[2][1]);
}

TEST(TerrainShape, StraightBandsWithoutRoughnessOrRoundness)
{
    // Extent 50 on 16 pixels: bands of 4 pixels.
    const TTerrainShape island = Shape(TTerrainMode::Sides, EmptyPeeringBits(), 0, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(island.At(x, y), x >= 4 && x < 12 && y >= 4 && y < 12) << x << "," << y;
    // CornersAndSides with no bits gives the same 8 x 8 island.
    EXPECT_EQ(InsideCount(Shape(TTerrainMode::CornersAndSides, EmptyPeeringBits(), 0, 0)), 64);

    // The two extremes hold even at roughness and roundness 60: all bits fill every pixel, and no
    // bits in Corners mode fills none.
    const TTerrainShape full = Shape(TTerrainMode::CornersAndSides, AllTerrainBits(), 60, 60);
    for (uint8_t v : full.Data) ASSERT_EQ(v, 1);
    const TTerrainShape none = Shape(TTerrainMode::Corners, EmptyPeeringBits(), 60, 60);
    for (uint8_t v : none.Data) ASSERT_EQ(v, 0);
}

TEST(TerrainShape, CornersSplitAtTheMiddleWhateverTheExtent)
{
    // Extents 10, 50 and 95 all put the TopRight quarter at x >= 8 and y < 8, so the extent does
    // not move a corner split.
    for (int32_t extent : {10, 50, 95}) {
        const TTerrainShape s = Shape(TTerrainMode::Corners, TerrainBits({TPeeringBit::TopRight}), 0, 0, extent);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(s.At(x, y), x >= 8 && y < 8) << extent << " " << x << "," << y;
    }
}

TEST(TerrainShape, TurnsWithTheBitsWhenTheBorderIsStraight)
{
    using B = TPeeringBit;
    const std::vector<TPeeringBits> cases = {TerrainBits({B::Right, B::Bottom, B::BottomRight}), TerrainBits({B::Top}),
                                             TerrainBits({B::Left, B::Top, B::TopLeft, B::Bottom})};
    for (const TPeeringBits& bits : cases) {
        // For each case and each transform, turning the drawn mask must equal building the mask
        // from the turned bits. Roughness is 0, so no noise breaks the symmetry.
        for (TTileTransform t : {TTileTransform::Rotate90, TTileTransform::Rotate180, TTileTransform::Rotate270,
                                 TTileTransform::FlipH, TTileTransform::FlipV}) {
            // Rounding is a symmetric majority vote, so it keeps the symmetry.
            const auto turned = TransformTileBuffer(*TileOf(Shape(TTerrainMode::CornersAndSides, bits, 0, 70)), t);
            const auto direct = TileOf(Shape(TTerrainMode::CornersAndSides, TransformPeeringBits(bits, t), 0, 70));
            EXPECT_TRUE(turned->SameAs(direct.get())) << static_cast<int>(t);
        }
    }
}

TEST(TerrainShape, NoiseIsDeterministicAndTheFieldCacheChangesNothing)
{
    const TPeeringBits bits = TerrainBits({TPeeringBit::Right, TPeeringBit::Top, TPeeringBit::TopRight});
    const TTerrainShape a = Shape(TTerrainMode::CornersAndSides, bits, 80, 40);
    const TTerrainShape b = Shape(TTerrainMode::CornersAndSides, bits, 80, 40);
    EXPECT_EQ(a.Data, b.Data);
    // Changing the seed from 7 to 8, or turning roughness off, must change the mask.
    EXPECT_NE(a.Data, Shape(TTerrainMode::CornersAndSides, bits, 80, 40, 50, 16, 1, 8).Data);
    EXPECT_NE(a.Data, Shape(TTerrainMode::CornersAndSides, bits, 0, 40).Data);

    // With a field passed in, the first call fills it with one entry per pixel: 256 for 16 x 16.
    TTerrainField field;
    const TTerrainShape first =
        TerrainShapeFor(TTerrainMode::CornersAndSides, 0, bits, 16, 16, 1, 50, 80, 40, 7, &field);
    EXPECT_EQ(first.Data, a.Data);
    EXPECT_EQ(field.PX.size(), a.Data.size());
    // A cached field is read, not recomputed: another tile with the same settings agrees with
    // its uncached shape.
    const TPeeringBits other = TerrainBits({TPeeringBit::Bottom});
    EXPECT_EQ(TerrainShapeFor(TTerrainMode::CornersAndSides, 0, other, 16, 16, 1, 50, 80, 40, 7, &field).Data,
              Shape(TTerrainMode::CornersAndSides, other, 80, 40).Data);
    // A different seed refills the field.
    EXPECT_EQ(TerrainShapeFor(TTerrainMode::CornersAndSides, 0, bits, 16, 16, 1, 50, 80, 40, 9, &field).Data,
              Shape(TTerrainMode::CornersAndSides, bits, 80, 40, 50, 16, 1, 9).Data);
    // The field records the seed of its last fill.
    EXPECT_EQ(field.Seed, 9u);
}

TEST(TerrainShape, NoRoomSwitchesRoughnessAndRoundingOff)
{
    // 8 pixels with a margin of 3: the bands are 3 wide, so the room is 3 - 3 - 1 < 0.
    const TPeeringBits bits = TerrainBits({TPeeringBit::Left});
    const TTerrainShape rough = Shape(TTerrainMode::Sides, bits, 100, 100, 50, 8, 3);
    const TTerrainShape plain = Shape(TTerrainMode::Sides, bits, 0, 0, 50, 8, 3);
    // E reads 4 here even though roughness is refused.
    EXPECT_EQ(rough.E, 4);
    EXPECT_EQ(rough.Data, plain.Data);
}

TEST(TerrainShape, DistancesAndClampedReads)
{
    const TTerrainShape island = Shape(TTerrainMode::Sides, EmptyPeeringBits(), 0, 0);  // inside 4..11
    // DistToEdge gives the distance to the island's boundary, capped by its third argument. Column
    // 4 is the first inside column, so it gives 0, and (7, 7) is 3 from it whatever the cap.
    EXPECT_EQ(island.DistToEdge(4, 8, 3), 0);
    EXPECT_EQ(island.DistToEdge(5, 8, 3), 1);
    EXPECT_EQ(island.DistToEdge(7, 7, 3), 3);
    EXPECT_EQ(island.DistToEdge(7, 7, 5), 3);
    // DepthBelow counts inside pixels from row 4 down to row 11: 7 uncapped, 2 with a cap of 2,
    // and 0 from the last inside row.
    EXPECT_EQ(island.DepthBelow(7, 4, 20), 7);
    EXPECT_EQ(island.DepthBelow(7, 4, 2), 2);
    EXPECT_EQ(island.DepthBelow(7, 11, 5), 0);

    const TTerrainShape corner = Shape(TTerrainMode::Corners, TerrainBits({TPeeringBit::BottomRight}), 0, 0);
    // Reads outside the tile are clamped to the nearest border pixel. Far right and below lands in
    // the filled BottomRight corner, and far left does not.
    EXPECT_TRUE(corner.At(1000, 1000));
    EXPECT_FALSE(corner.At(-1000, 1000));
    EXPECT_TRUE(corner.Inside(15, 1000));
    // The clamp reaches E pixels past each edge: (1000, -1000) reads the same pixel as (15 + E,
    // -E).
    EXPECT_EQ(corner.At(1000, -1000), corner.At(15 + corner.E, -corner.E));
}

} // namespace
} // namespace qm
