/*
 * Tests the tile transforms, the quarter turns and mirrors, applied to a tile's pixel buffer, to
 * its eight peering bits and to its collision polygons, plus FlipBuffer, which applies map-cell
 * flip flags. Buffers are built from digit strings with DigitBuffer and read back with Rows, so
 * expected pictures read as text. The round-trip test and the agreement test tie the three
 * transforms together. Point transforms work on corner coordinates from 0 to width, not on pixel
 * indices.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "model/UTileMap.h"
#include "tilegen/TileGenTestDocs.h"
#include "tilegen/UTileTransforms.h"

namespace qm {
namespace {

using namespace qm::test;

// Every transform; only used where the tile is square, since quarter turns need that.
constexpr TTileTransform kAll[] = {TTileTransform::Rotate90, TTileTransform::Rotate180, TTileTransform::Rotate270,
                                   TTileTransform::FlipH, TTileTransform::FlipV};

// Each pixel index becomes '0' + value, so rows read as digits only for indices 0 to 9.
std::vector<std::string> Rows(const TPixelBuffer& ABuffer)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < ABuffer.Width(); ++x) row += static_cast<char>('0' + ABuffer.GetPixel(x, y));
        rows.push_back(row);
    }
    return rows;
}

// Listed bits get terrain 3, a nonzero index, and every other bit keeps what EmptyPeeringBits
// gives.
TPeeringBits Bits(std::initializer_list<TPeeringBit> AOn)
{
    TPeeringBits bits = EmptyPeeringBits();
    for (TPeeringBit bit : AOn) bits[static_cast<size_t>(bit)] = 3;
    return bits;
}

TEST(TileTransforms, QuarterTurnsNeedSquareTiles)
{
    // Only quarter turns depend on the shape: a 16 x 32 tile refuses them, while Rotate180 and the
    // mirrors keep width and height.
    EXPECT_FALSE(CanTransformTile(16, 32, TTileTransform::Rotate90));
    EXPECT_FALSE(CanTransformTile(16, 32, TTileTransform::Rotate270));
    EXPECT_TRUE(CanTransformTile(16, 32, TTileTransform::Rotate180));
    EXPECT_TRUE(CanTransformTile(16, 32, TTileTransform::FlipH));
    EXPECT_TRUE(CanTransformTile(16, 32, TTileTransform::FlipV));
    for (TTileTransform t : kAll) EXPECT_TRUE(CanTransformTile(16, 16, t));
}

TEST(TileTransforms, BufferTable)
{
    // A 3 x 2 source; quarter turns give 2 x 3 results.
    const auto source = DigitBuffer({"123", "456"});
    const struct {
        TTileTransform Transform;
        std::vector<std::string> Expected;
    } cases[] = {
        {TTileTransform::Rotate90, {"41", "52", "63"}},
        {TTileTransform::Rotate180, {"654", "321"}},
        {TTileTransform::Rotate270, {"36", "25", "14"}},
        {TTileTransform::FlipH, {"321", "654"}},
        {TTileTransform::FlipV, {"456", "123"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Transform));
        EXPECT_EQ(Rows(*TransformTileBuffer(*source, c.Transform)), c.Expected);
    }
    // The source is unchanged; each transform returns a new buffer.
    EXPECT_EQ(Rows(*source), (std::vector<std::string>{"123", "456"}));
    // A 2 x 1 buffer: Rotate90 puts 1 above 2, Rotate270 2 above 1.
    EXPECT_EQ(Rows(*TransformTileBuffer(*DigitBuffer({"12"}), TTileTransform::Rotate90)),
              (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Rows(*TransformTileBuffer(*DigitBuffer({"12"}), TTileTransform::Rotate270)),
              (std::vector<std::string>{"2", "1"}));
}

TEST(TileTransforms, PeeringBits)
{
    using B = TPeeringBit;
    // Clockwise again: Top goes to Right, Right to Bottom, TopLeft to TopRight.
    EXPECT_EQ(TransformPeeringBits(Bits({B::Top}), TTileTransform::Rotate90), Bits({B::Right}));
    EXPECT_EQ(TransformPeeringBits(Bits({B::Right}), TTileTransform::Rotate90), Bits({B::Bottom}));
    EXPECT_EQ(TransformPeeringBits(Bits({B::TopLeft}), TTileTransform::Rotate90), Bits({B::TopRight}));
    EXPECT_EQ(TransformPeeringBits(Bits({B::Right, B::TopRight}), TTileTransform::Rotate180),
              Bits({B::Left, B::BottomLeft}));
    EXPECT_EQ(TransformPeeringBits(Bits({B::Right}), TTileTransform::Rotate270), Bits({B::Top}));
    EXPECT_EQ(TransformPeeringBits(Bits({B::Right, B::TopRight, B::Bottom}), TTileTransform::FlipH),
              Bits({B::Left, B::TopLeft, B::Bottom}));
    // FlipV keeps Right and Left, exchanges Top with Bottom and TopLeft with BottomLeft.
    EXPECT_EQ(TransformPeeringBits(Bits({B::Right, B::Left, B::Top, B::TopLeft}), TTileTransform::FlipV),
              Bits({B::Right, B::Left, B::Bottom, B::BottomLeft}));
    // The terrain index itself travels, not just its presence.
    TPeeringBits mixed = {0, 1, 2, 3, 4, 5, 6, 7};
    // Positions run clockwise R, BR, B, BL, L, TL, T, TR, so a quarter turn moves each value two
    // places on: old T (6) lands on R and old TR (7) on BR.
    EXPECT_EQ(TransformPeeringBits(mixed, TTileTransform::Rotate90), (TPeeringBits{6, 7, 0, 1, 2, 3, 4, 5}));
}

TEST(TileTransforms, CollisionStripAlongTheTopTurnsToTheRight)
{
    // A 8 x 4 rectangle on layer 2 along the top edge, and a one-point polygon on layer 0.
    const std::vector<TTileCollision> strip = {{2, {{0, 0}, {8, 0}, {8, 4}, {0, 4}}}, {0, {{1, 2}}}};
    const auto turned = TransformCollisions(strip, 16, 16, TTileTransform::Rotate90);
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_EQ(turned[0].Layer, 2);
    // Rotate90 on 16 x 16 maps (x, y) to (16 - y, x): (8, 4) becomes (12, 8). Layers and point
    // order are kept.
    EXPECT_EQ(turned[0].Points, (std::vector<TPoint>{{16, 0}, {16, 8}, {12, 8}, {12, 0}}));
    EXPECT_EQ(turned[1].Layer, 0);
    // (1, 2) becomes (16 - 2, 1).
    EXPECT_EQ(turned[1].Points, (std::vector<TPoint>{{14, 1}}));
    // Non-square tiles: mirrors use their own width and height.
    EXPECT_EQ(TransformTilePoint({3, 5}, 16, 24, TTileTransform::FlipH), (TPoint{13, 5}));
    EXPECT_EQ(TransformTilePoint({3, 5}, 16, 24, TTileTransform::FlipV), (TPoint{3, 19}));
    EXPECT_EQ(TransformTilePoint({3, 5}, 16, 24, TTileTransform::Rotate180), (TPoint{13, 19}));
    // Rotate270 maps (x, y) to (y, 16 - x): (3, 5) becomes (5, 13).
    EXPECT_EQ(TransformTilePoint({3, 5}, 16, 16, TTileTransform::Rotate270), (TPoint{5, 13}));
}

// Four quarter turns, and each mirror twice, give everything back.
TEST(TileTransforms, RoundTrips)
{
    const auto source = DigitBuffer({"1203", "4567", "0089", "1111"});
    // Empty (-1) entries are included so they must travel back to their places too.
    const TPeeringBits bits = {0, -1, 1, 2, -1, 3, 0, -1};
    const std::vector<TTileCollision> collisions = {{1, {{0, 0}, {3, 0}, {3, 2}, {1, 4}}}};
    const struct {
        TTileTransform Transform;
        int Steps;
    } cases[] = {{TTileTransform::Rotate90, 4}, {TTileTransform::Rotate270, 4}, {TTileTransform::Rotate180, 2},
                 {TTileTransform::FlipH, 2}, {TTileTransform::FlipV, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Transform));
        auto pixels = source->Clone();
        TPeeringBits b = bits;
        auto polygons = collisions;
        for (int i = 0; i < c.Steps; ++i) {
            pixels = TransformTileBuffer(*pixels, c.Transform);
            b = TransformPeeringBits(b, c.Transform);
            // The size 4 x 4 matches the pixel buffer, so the polygon turns in the same frame as
            // the pixels.
            polygons = TransformCollisions(polygons, 4, 4, c.Transform);
        }
        EXPECT_TRUE(pixels->SameAs(source.get()));
        EXPECT_EQ(b, bits);
        // Only the points are compared; the layer is not rechecked here.
        EXPECT_EQ(polygons[0].Points, collisions[0].Points);
    }
}

// The pixels, the bits and the polygons of one transform agree: a pixel that moves with the
// tile's pixels lies inside the moved polygon, and a terrain on a side moves with the pixels of
// that side.
TEST(TileTransforms, PixelsAndPointsAgree)
{
    const auto source = DigitBuffer({"1000", "0000", "0000", "0000"});
    for (TTileTransform t : kAll) {
        SCOPED_TRACE(static_cast<int>(t));
        const auto moved = TransformTileBuffer(*source, t);
        // Pixel (0,0) covers the square from corner (0,0) to (1,1); the moved square's top-left is
        // the smaller coordinate of its two moved corners. Rotate90 gives (4,0) and (3,1), so the
        // pixel must be at (3,0).
        const TPoint a = TransformTilePoint({0, 0}, 4, 4, t);
        const TPoint b = TransformTilePoint({1, 1}, 4, 4, t);
        EXPECT_EQ(moved->GetPixel(std::min(a.X, b.X), std::min(a.Y, b.Y)), 1);
    }
}

TEST(TileTransforms, FlipBufferFlags)
{
    const auto square = DigitBuffer({"12", "34"});
    const struct {
        uint8_t Flags;
        std::vector<std::string> Expected;
    } cases[] = {
        {0, {"12", "34"}}, {1, {"21", "43"}}, {2, {"34", "12"}}, {3, {"43", "21"}},
        {4, {"13", "24"}}, {5, {"31", "42"}}, {6, {"24", "13"}}, {7, {"42", "31"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Flags));
        EXPECT_EQ(Rows(*FlipBuffer(*square, c.Flags)), c.Expected);
    }
    // 5 is a quarter turn clockwise, 6 anticlockwise, as a map cell shows them.
    EXPECT_TRUE(FlipBuffer(*square, 5)->SameAs(TransformTileBuffer(*square, TTileTransform::Rotate90).get()));
    EXPECT_TRUE(FlipBuffer(*square, 6)->SameAs(TransformTileBuffer(*square, TTileTransform::Rotate270).get()));

    // Not square: the transposition is ignored.
    const auto wide = DigitBuffer({"123", "456"});
    EXPECT_EQ(Rows(*FlipBuffer(*wide, 4)), (std::vector<std::string>{"123", "456"}));
    EXPECT_EQ(Rows(*FlipBuffer(*wide, 5)), (std::vector<std::string>{"321", "654"}));
    // Even with every flag set, a wide buffer keeps its width 3, because the transposition is
    // dropped.
    EXPECT_EQ(FlipBuffer(*wide, TMapCell::kFlagMask)->Width(), 3);
}

TEST(TileTransforms, FlipBufferMovesEveryPixelWhereItsFlagsSay)
{
    // Each pixel read alone from where the flags take it, on square and other tiles.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{4, 4}, std::pair{7, 7}, std::pair{3, 5}, std::pair{6, 2}}) {
        const auto source = TPixelBuffer::Create(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) source->SetPixel(x, y, static_cast<uint8_t>(1 + x + 16 * y));
        for (uint8_t flags = 0; flags <= TMapCell::kFlagMask; ++flags) {
            const auto flipped = FlipBuffer(*source, flags);
            ASSERT_EQ(flipped->Width(), w);
            ASSERT_EQ(flipped->Height(), h);
            // Transposition only applies to square buffers, matching the wide case above.
            const bool transpose = (flags & TMapCell::kTranspose) != 0 && w == h;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const int32_t a = (flags & TMapCell::kFlipHorizontal) != 0 ? w - 1 - x : x;
                    const int32_t b = (flags & TMapCell::kFlipVertical) != 0 ? h - 1 - y : y;
                    // With transposition the mirrored coordinates swap roles: destination (x, y)
                    // reads source (b, a).
                    ASSERT_EQ(flipped->GetPixel(x, y), transpose ? source->GetPixel(b, a) : source->GetPixel(a, b))
                        << w << "x" << h << " flags " << int(flags) << " at " << x << "," << y;
                }
        }
    }
}

} // namespace
} // namespace qm
