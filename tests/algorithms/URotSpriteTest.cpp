/*
 * Tests sprite rotation against its own plain reading: three Scale2x passes give an 8x up-scale,
 * and each target pixel centre is turned back into the source and samples that up-scale. Pivots
 * are passed doubled, so half-pixel centres stay integers. The cases cover angle normalisation,
 * exact right angles, arbitrary angles with the up-scale built inside or passed in, banded
 * up-scales for wide sources, refusal of non-finite angles, cleanup of isolated pixels, and
 * rotated bounds.
 */
#include "algorithms/URotSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "algorithms/TestBuffers.h"
#include "algorithms/UMagnify.h"
#include "algorithms/UPixelTransforms.h"

using namespace qm;
using qm::test::BufferFromRows;
using qm::test::RowsOf;
using TRows = std::vector<std::string>;

namespace {

// A plain reading of the rotation, written apart from the code under test: three Scale2x passes
// over whole images, then the rotated sample positions.
struct TImage {
    // Palette indices row by row; Clamped repeats the edge pixel for any neighbour that falls off
    // the image.
    int32_t W = 0, H = 0;
    std::vector<uint8_t> P;
    uint8_t Clamped(int32_t X, int32_t Y) const
    {
        return P[static_cast<size_t>(std::clamp(Y, 0, H - 1)) * W + std::clamp(X, 0, W - 1)];
    }
};

// Each pixel E with neighbours B above, D left, F right and H below becomes a 2 x 2 block. If B
// equals H or D equals F, all four cells copy E. Otherwise a corner takes the neighbour its two
// sides share, for example top-left takes D when D equals B. Cell q goes to row q / 2 and column q
// % 2.
TImage ReferenceScale2x(const TImage& S)
{
    TImage out{2 * S.W, 2 * S.H, std::vector<uint8_t>(static_cast<size_t>(4) * S.W * S.H)};
    for (int32_t y = 0; y < S.H; ++y)
        for (int32_t x = 0; x < S.W; ++x) {
            const uint8_t b = S.Clamped(x, y - 1), d = S.Clamped(x - 1, y), e = S.Clamped(x, y), f = S.Clamped(x + 1, y),
                          h = S.Clamped(x, y + 1);
            const bool flat = b == h || d == f;
            const uint8_t quad[4] = {flat || d != b ? e : d, flat || f != b ? e : f, flat || d != h ? e : d,
                                     flat || f != h ? e : f};
            for (int q = 0; q < 4; ++q) out.P[static_cast<size_t>(2 * y + q / 2) * out.W + 2 * x + q % 2] = quad[q];
        }
    return out;
}

std::unique_ptr<TPixelBuffer> ReferenceRotSprite(const TPixelBuffer& ASource, double AAngle, int32_t ASourcePivotX2,
                                                 int32_t ASourcePivotY2, int32_t AWidth, int32_t AHeight,
                                                 int32_t ATargetPivotX2, int32_t ATargetPivotY2)
{
    // ByteSize bytes from Data are read as Width * Height pixels stored row by row.
    TImage image{ASource.Width(), ASource.Height(), std::vector<uint8_t>(ASource.Data(), ASource.Data() + ASource.ByteSize())};
    // Three doublings give the 8x scale that the sample positions below rely on.
    for (int pass = 0; pass < 3; ++pass) image = ReferenceScale2x(image);
    const double theta = AAngle * std::numbers::pi / 180, c = std::cos(theta), s = std::sin(theta);
    auto result = TPixelBuffer::Create(AWidth, AHeight);
    for (int32_t i = 0; i < AHeight; ++i)
        for (int32_t j = 0; j < AWidth; ++j) {
            // Pixel centre offsets from the target pivot; halving the doubled pivot turns 7 into
            // 3.5.
            const double u = j + 0.5 - ATargetPivotX2 / 2.0, v = i + 0.5 - ATargetPivotY2 / 2.0;
            // The inverse rotation takes the target offset back to source coordinates around the
            // source pivot.
            const double x = u * c + v * s + ASourcePivotX2 / 2.0, y = -u * s + v * c + ASourcePivotY2 / 2.0;
            // Positions outside the source leave the target pixel as Create made it.
            if (x < 0 || y < 0 || x >= ASource.Width() || y >= ASource.Height()) continue;
            // The tiny bias stops a value a hair under a whole up-scaled pixel from flooring into
            // the one before it.
            const auto X = static_cast<int64_t>(std::floor(8 * x + 0.0000001));
            const auto Y = static_cast<int64_t>(std::floor(8 * y + 0.0000001));
            // Guards against indices that reach the up-scale's edge.
            if (X < image.W && Y < image.H) result->SetPixel(j, i, image.P[static_cast<size_t>(Y) * image.W + X]);
        }
    return result;
}

// Outlined blobs with a diagonal, so Scale2x has edges to work on.
std::unique_ptr<TPixelBuffer> Sprite(int32_t AWidth, int32_t AHeight, unsigned ASeed)
{
    // Bands of cells 5 wide and 3 tall with values 0 to 3, value 9 on the main diagonal and every
    // seventh column, and about one pixel in 23 set to a random 0 to 4. The seed keeps each sprite
    // the same on every run.
    std::mt19937 random(ASeed);
    auto buffer = TPixelBuffer::Create(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) {
            const int32_t cell = ((x / 5) + (y / 3)) % 4;
            uint8_t value = static_cast<uint8_t>(cell == 0 ? 0 : cell);
            if (x == y || x % 7 == 0) value = 9;
            if (random() % 23 == 0) value = static_cast<uint8_t>(random() % 5);
            buffer->SetPixel(x, y, value);
        }
    return buffer;
}

} // namespace

TEST(RotSprite, AngleNormalisation)
{
    // Angles are brought into [0, 360): -90 becomes 270, and a value within a tiny margin of 360
    // becomes 0, while 359.9999 is kept.
    EXPECT_EQ(NormalizeAngle(-90), 270);
    EXPECT_EQ(NormalizeAngle(720), 0);
    EXPECT_EQ(NormalizeAngle(359.9999999995), 0);
    EXPECT_DOUBLE_EQ(NormalizeAngle(359.9999), 359.9999);
    // Right-angle checks allow the same tiny margin, for negative angles too, but 90.001 is not a
    // right angle.
    EXPECT_TRUE(IsRightAngle(-270.0000000001));
    EXPECT_TRUE(IsRightAngle(359.9999999995));
    EXPECT_TRUE(IsRightAngle(180));
    EXPECT_FALSE(IsRightAngle(45));
    EXPECT_FALSE(IsRightAngle(90.001));
}

TEST(RotSprite, RightAnglesSampleTheSourceExactly)
{
    const auto source = Sprite(7, 4, 1);
    // +90 and -90 must match RotateBuffer90 with its flag true and false respectively.
    EXPECT_EQ(RowsOf(*RotateBuffer(*source, 90, TRotateMethod::RotSprite)), RowsOf(*RotateBuffer90(*source, true)));
    EXPECT_EQ(RowsOf(*RotateBuffer(*source, -90, TRotateMethod::RotSprite)), RowsOf(*RotateBuffer90(*source, false)));
    // The arguments are source, angle, doubled source pivot, target size and doubled target pivot;
    // (7, 4) is the centre of the 7 x 4 sprite, so 0 degrees gives it back unchanged.
    EXPECT_EQ(RowsOf(*RotSpriteRotate(*source, 0, 7, 4, 7, 4, 7, 4, TRotateMethod::RotSprite)), RowsOf(*source));
    EXPECT_EQ(RowsOf(*RotSpriteRotate(*source, 180, 7, 4, 7, 4, 7, 4, TRotateMethod::RotSprite)),
              RowsOf(*RotateBuffer180(*source)));
    // A pivot in the corner turns the picture out of a target of the same size.
    EXPECT_TRUE(RotSpriteRotate(*source, 180, 0, 0, 7, 4, 0, 0, TRotateMethod::Nearest)->IsEmpty());
    // A zero width and negative height still give a result one pixel wide.
    EXPECT_EQ(RotSpriteRotate(*source, 30, 7, 4, 0, -3, 0, 0, TRotateMethod::RotSprite)->Width(), 1);
}

TEST(RotSprite, SamplesTheEightTimesUpscale)
{
    const auto source = Sprite(23, 17, 2);
    const auto upscale = Upscale8x(*source);
    ASSERT_NE(upscale->Whole(), nullptr);
    // The whole up-scale must equal three Scale2xBuffer passes with the flag false.
    EXPECT_EQ(RowsOf(*upscale->Whole()),
              RowsOf(*Scale2xBuffer(*Scale2xBuffer(*Scale2xBuffer(*source, false), false), false)));
    const struct {
        double angle;
        int32_t pivotX2, pivotY2, width, height, targetX2, targetY2;
    } cases[] = {{30, 23, 17, 29, 27, 29, 27}, {45, 23, 17, 30, 30, 30, 30}, {117.3, 10, 3, 40, 35, 41, 33},
                 {200, 46, 34, 20, 20, 0, 0}, {333.5, 0, 0, 31, 23, 31, 23}, {-10, 23, 17, 25, 19, 25, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // The reference receives the normalised angle, so the case at -10 is compared with a turn
        // of 350.
        const auto expected = RowsOf(*ReferenceRotSprite(*source, NormalizeAngle(c.angle), c.pivotX2, c.pivotY2, c.width,
                                                         c.height, c.targetX2, c.targetY2));
        EXPECT_EQ(RowsOf(*RotSpriteRotate(*source, c.angle, c.pivotX2, c.pivotY2, c.width, c.height, c.targetX2,
                                          c.targetY2, TRotateMethod::RotSprite)),
                  expected);
        // A prebuilt up-scale passed in must give the same result as one built inside the call.
        EXPECT_EQ(RowsOf(*RotSpriteRotate(*source, c.angle, c.pivotX2, c.pivotY2, c.width, c.height, c.targetX2,
                                          c.targetY2, TRotateMethod::RotSprite, upscale.get())),
                  expected);
    }
    const auto rotated = RotateBuffer(*source, 30, TRotateMethod::RotSprite);
    EXPECT_EQ(rotated->Width(), 29);  // 23 cos 30 + 17 sin 30 = 28.4, parity of 23
    EXPECT_EQ(rotated->Height(), 27);
    // RotateBuffer turns about the centres: the doubled source size is the source pivot, and the
    // doubled result size is the target pivot.
    EXPECT_EQ(RowsOf(*rotated), RowsOf(*ReferenceRotSprite(*source, 30, 23, 17, 29, 27, 29, 27)));
}

TEST(RotSprite, SourcesBeyondTheUpscaleLimitRotate)
{
    // 8 x 520 and 8 x 1024 exceed the pixel buffer's side: the up-scale is rebuilt in bands,
    // several of them, and must still equal the plain reading.
    const auto wide = Sprite(520, 90, 3);
    const auto upscale = Upscale8x(*wide);
    // Past the size limit, no whole up-scale is kept, only a band source.
    EXPECT_EQ(upscale->Whole(), nullptr);
    ASSERT_NE(upscale->BandSource(), nullptr);
    for (const double angle : {30.0, 100.0, 301.0}) {
        SCOPED_TRACE(angle);
        const auto rotated = RotateBuffer(*wide, angle, TRotateMethod::RotSprite);
        const auto expected = ReferenceRotSprite(*wide, angle, 520, 90, rotated->Width(), rotated->Height(),
                                                 rotated->Width(), rotated->Height());
        EXPECT_EQ(RowsOf(*rotated), RowsOf(*expected));
        EXPECT_EQ(RowsOf(*RotSpriteRotate(*wide, angle, 520, 90, rotated->Width(), rotated->Height(), rotated->Width(),
                                          rotated->Height(), TRotateMethod::RotSprite, upscale.get())),
                  RowsOf(*expected));
    }
    const auto thin = Sprite(1024, 6, 4);
    const auto turned = RotateBuffer(*thin, 3, TRotateMethod::RotSprite);
    EXPECT_EQ(RowsOf(*turned), RowsOf(*ReferenceRotSprite(*thin, 3, 1024, 6, turned->Width(), turned->Height(),
                                                            turned->Width(), turned->Height())));
    // Results beyond the limit still raise the size error.
    EXPECT_THROW(RotateBuffer(*TPixelBuffer::Create(4000, 3000), 45, TRotateMethod::RotSprite), ESpriteError);
    // An up-scale built from a different sprite is refused with invalid_argument.
    EXPECT_THROW(RotSpriteRotate(*thin, 10, 0, 0, 5, 5, 0, 0, TRotateMethod::RotSprite, Upscale8x(*wide).get()),
                 std::invalid_argument);
}

TEST(RotSprite, AnglesThatAreNoNumberAreRefused)
{
    const auto source = Sprite(9, 5, 5);
    const auto upscale = Upscale8x(*source);
    // NaN and both infinities must be refused by every entry point and both methods.
    for (const double angle : {std::nan(""), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(angle);
        for (const TRotateMethod method : {TRotateMethod::Nearest, TRotateMethod::RotSprite}) {
            try {
                // The exact error text is checked as well as its type.
                RotateBuffer(*source, angle, method);
                ADD_FAILURE() << "RotateBuffer accepted the angle";
            } catch (const ESpriteError& error) {
                EXPECT_STREQ(error.what(), "Angolo di rotazione non valido");
            }
            EXPECT_THROW(RotSpriteRotate(*source, angle, 9, 5, 12, 12, 12, 12, method), ESpriteError);
            EXPECT_THROW(RotSpriteRotate(*source, angle, 9, 5, 12, 12, 12, 12, method, upscale.get()), ESpriteError);
        }
    }
}

TEST(RotSprite, BandedUpscaleOfFewRows)
{
    // Too wide to keep the up-scale whole, and fewer up-scaled rows (8 or 16) than a band holds
    // at least: the band is the whole up-scale.
    for (const int32_t height : {1, 2}) {
        SCOPED_TRACE(height);
        const auto strip = Sprite(600, height, 6);
        ASSERT_EQ(Upscale8x(*strip)->Whole(), nullptr);
        // One degree keeps the result close to the strip's own shape, so the few up-scaled rows
        // are sampled right across its width.
        const auto rotated = RotateBuffer(*strip, 1, TRotateMethod::RotSprite);
        EXPECT_EQ(RowsOf(*rotated), RowsOf(*ReferenceRotSprite(*strip, 1, 600, height, rotated->Width(),
                                                                 rotated->Height(), rotated->Width(), rotated->Height())));
    }
}

TEST(RotSprite, IsolatedPixelCleanUp)
{
    const auto source = BufferFromRows({
        "......",
        ".5....",
        "......",
        "..22..",
        "..22..",
    });
    // The 5 has no equal neighbour; each 2 in the 2 x 2 block has one. A single-pixel buffer
    // counts as isolated.
    EXPECT_TRUE(IsIsolatedPixel(*source, 1, 1));
    EXPECT_FALSE(IsIsolatedPixel(*source, 2, 3));
    EXPECT_FALSE(IsIsolatedPixel(*source, 0, 0));  // 0 among 0s and the outside
    EXPECT_TRUE(IsIsolatedPixel(*BufferFromRows({"1"}), 0, 0));

    auto result = BufferFromRows({
        "....3.",
        ".5.333",
        "..2...",
        "332...",
        "3.....",
    });
    // The 5 stands alone in the source too and stays; the 2 at (2, 2) touches another 2; the 3
    // in the corner touches 3s. Nothing to do.
    EXPECT_EQ(CleanIsolatedPixels(*result, *source), 0);

    auto stray = BufferFromRows({
        "2222",
        "2722",
        "2277",
        "..77",
    });
    const auto strayCopy = stray->Clone();
    EXPECT_EQ(CleanIsolatedPixels(*stray, *source), 0);  // the 7 at (1, 1) touches the 7 at (2, 2)
    EXPECT_EQ(RowsOf(*stray), RowsOf(*strayCopy));
    auto lone = BufferFromRows({
        "222.",
        "232.",
        "....",
    });
    // A pixel isolated in the result but not in the source is replaced by its most common
    // neighbour, and the count of changes is returned.
    EXPECT_EQ(CleanIsolatedPixels(*lone, *source), 1);
    // Neighbours of the 3: five 2s and three 0s.
    EXPECT_EQ(RowsOf(*lone), (TRows{"222.", "222.", "...."}));
    // Four 3s and four 2s around the 7: the lower index wins.
    auto tie = BufferFromRows({"332", "372", "322"});
    EXPECT_EQ(CleanIsolatedPixels(*tie, *source), 1);
    EXPECT_EQ(RowsOf(*tie), (TRows{"332", "322", "322"}));
}

TEST(RotSprite, RotatedBounds)
{
    // A 4 x 2 rectangle centred at (2, 1) turns at 90 degrees into a 2 x 4 rectangle about the
    // same point. Bounds are left, top, right, bottom with right and bottom exclusive.
    EXPECT_EQ(RotatedBounds({0, 0, 4, 2}, 90, 4, 2), (TRect{1, -1, 3, 3}));
    EXPECT_EQ(RotatedBounds({0, 0, 4, 2}, 0, 4, 2), (TRect{0, 0, 4, 2}));
    // A rectangle of zero width gives the empty TRect.
    EXPECT_EQ(RotatedBounds({3, 3, 3, 8}, 45, 10, 10), (TRect{}));
    // A 2 x 2 square at 45 degrees spans about 2.83, which rounds outward to -1..3.
    EXPECT_EQ(RotatedBounds({0, 0, 2, 2}, 45, 2, 2), (TRect{-1, -1, 3, 3}));
    EXPECT_EQ(RotatedBounds({0, 0, 4, 2}, -180, 4, 2), (TRect{0, 0, 4, 2}));
}
