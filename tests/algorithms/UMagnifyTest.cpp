/*
 * Checks the Scale2x, Scale3x and MMPX magnifiers on buffers of palette indices, both as
 * whole-buffer calls and as the row kernel and on-demand row sources built on them. Small
 * hand-drawn buffers pin exact outputs, while seeded random buffers check properties that must
 * hold for any input. These properties are mirror and quarter-turn symmetry, output using only
 * source indices, and row-by-row results equal to the whole buffer. The wrap flag picks whether
 * neighbours past an edge come from the opposite edge or from the edge pixel itself.
 */
#include "algorithms/UMagnify.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "algorithms/TestBuffers.h"
#include "algorithms/UPixelTransforms.h"

using namespace qm;
using qm::test::BufferFromRows;
using qm::test::RowsOf;
using TRows = std::vector<std::string>;

namespace {

// Every index gets lightness 0.5 except index 0, which gets 2; the listed pairs then override
// single entries, so {{1, 0.1}} makes index 1 darker than the rest.
TLightnessTable Lightness(std::initializer_list<std::pair<int, double>> AValues)
{
    TLightnessTable table;
    table.fill(0.5);
    table[0] = 2;
    for (const auto& [index, value] : AValues) table[static_cast<size_t>(index)] = value;
    return table;
}

// Fills every byte of a new buffer with an index in 0 .. AColours - 1, so AColours = 3 gives only
// indices 0, 1 and 2.
std::unique_ptr<TPixelBuffer> RandomBuffer(std::mt19937& ARandom, int32_t AWidth, int32_t AHeight, int AColours)
{
    auto buffer = TPixelBuffer::Create(AWidth, AHeight);
    for (size_t i = 0; i < buffer->ByteSize(); ++i) buffer->Data()[i] = static_cast<uint8_t>(ARandom() % AColours);
    return buffer;
}

// Gives the distinct indices present in the buffer, so results can be compared by colour set
// regardless of pixel layout.
std::set<uint8_t> IndicesOf(const TPixelBuffer& ABuffer)
{
    return std::set<uint8_t>(ABuffer.Data(), ABuffer.Data() + ABuffer.ByteSize());
}

} // namespace

TEST(Magnify, UniformAndSinglePixelBuffers)
{
    const TLightnessTable lightness = Lightness({});
    // Uniform and one-pixel buffers have identical neighbours on every side, so the wrap flag must
    // not change their results.
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        auto uniform = TPixelBuffer::Create(5, 4);
        uniform->Clear(7);
        for (const auto& result : {Scale2xBuffer(*uniform, wrap), Scale3xBuffer(*uniform, wrap),
                                   MmpxBuffer(*uniform, lightness, wrap)})
            EXPECT_EQ(IndicesOf(*result), std::set<uint8_t>{7});
        // With a single pixel every neighbour is the pixel itself, so each magnifier only repeats
        // it; MMPX doubles like Scale2x.
        const auto dot = BufferFromRows({"4"});
        EXPECT_EQ(RowsOf(*Scale2xBuffer(*dot, wrap)), (TRows{"44", "44"}));
        EXPECT_EQ(RowsOf(*Scale3xBuffer(*dot, wrap)), (TRows{"444", "444", "444"}));
        EXPECT_EQ(RowsOf(*MmpxBuffer(*dot, lightness, wrap)), (TRows{"44", "44"}));
    }
}

TEST(Magnify, LoneDarkPixelStaysASquare)
{
    // A pixel whose four neighbours all differ from it matches no corner rule, so it is copied
    // into a plain 2 x 2 or 3 x 3 block.
    const auto source = BufferFromRows({"111", "121", "111"});
    EXPECT_EQ(RowsOf(*Scale2xBuffer(*source, false)), (TRows{"111111", "111111", "112211", "112211", "111111", "111111"}));
    EXPECT_EQ(RowsOf(*Scale3xBuffer(*source, false)),
              (TRows{"111111111", "111111111", "111111111", "111222111", "111222111", "111222111", "111111111",
                     "111111111", "111111111"}));
}

TEST(Magnify, Scale2xAndScale3xRoundCorners)
{
    // A 2 x 2 block in a corner: the outer corner pixel of the block is cut.
    const auto source = BufferFromRows({"11", "1."});
    EXPECT_EQ(RowsOf(*Scale2xBuffer(*source, false)), (TRows{"1111", "1111", "111.", "11.."}));
    EXPECT_EQ(RowsOf(*Scale3xBuffer(*source, false)), (TRows{"111111", "111111", "111111", "11111.", "1111..", "111..."}));
}

TEST(Magnify, EdgeWrapReadsTheOppositeEdge)
{
    // At (0, 1) the left neighbour is 5 with wrap (column 2) and the pixel itself without.
    const auto source = BufferFromRows({"5..", "..5", "..."});
    // Output row 2, column 0 is the top-left output of source pixel (0, 1). It takes the left
    // neighbour only when wrap makes that neighbour the 5 at column 2. Without wrap it keeps the
    // pixel's own index, the '.' read as 0.
    EXPECT_EQ(Scale2xBuffer(*source, true)->GetPixel(0, 2), 5);
    EXPECT_EQ(Scale2xBuffer(*source, false)->GetPixel(0, 2), 0);
    EXPECT_EQ(Scale3xBuffer(*source, true)->GetPixel(0, 3), 5);
    EXPECT_EQ(Scale3xBuffer(*source, false)->GetPixel(0, 3), 0);
}

TEST(Magnify, MmpxJoinsDiagonalsAndKeepsTriangleTips)
{
    // Index 1 is set darker than the 0.5 default so the diagonal line counts as the darker colour
    // when MMPX picks between them.
    const TLightnessTable lightness = Lightness({{1, 0.1}});
    const auto diagonal = BufferFromRows({"1..", ".1.", "..1"});
    const auto joined = MmpxBuffer(*diagonal, lightness, false);
    // Beside the line the lower-left output of (1, 0) takes the dark line colour.
    EXPECT_EQ(joined->GetPixel(2, 1), 1);
    // By symmetry, the upper-right output of source pixel (0, 1) fills in from the other side of
    // the line.
    EXPECT_EQ(joined->GetPixel(1, 2), 1);
    // Output (4, 0) is the upper-left of source (2, 0), which sits away from the line and keeps
    // the background.
    EXPECT_EQ(joined->GetPixel(4, 0), 0);

    const auto tip = BufferFromRows({".....", ".323.", ".313.", ".111.", "..1.."});
    const auto pointed = MmpxBuffer(*tip, Lightness({{1, 0.9}, {2, 0.1}, {3, 0.5}}), false);
    // Outputs (4..5, 4..5) belong to source (2, 2). Its upper half takes index 2 from the darkest
    // pixel above, and its lower half keeps index 1.
    EXPECT_EQ(pointed->GetPixel(4, 4), 2);
    EXPECT_EQ(pointed->GetPixel(5, 4), 2);
    EXPECT_EQ(pointed->GetPixel(4, 5), 1);
    EXPECT_EQ(pointed->GetPixel(5, 5), 1);
}

TEST(Magnify, ResultsCommuteWithFlipsAndQuarterTurns)
{
    // The rule sets are symmetric, so a typo in one of the mirrored rules shows up here.
    std::mt19937 random(11);
    for (int trial = 0; trial < 60; ++trial) {
        // Sizes run from 9 x 7 to 12 x 9 with 2 to 4 colours, and odd sizes test that symmetry
        // holds without a central pixel pair.
        const auto source = RandomBuffer(random, 9 + trial % 4, 7 + trial % 3, 2 + trial % 3);
        TLightnessTable lightness;
        // Lightness values are drawn from 0, 0.25, 0.5, 0.75 and 1, so ties between indices are
        // common and tie-breaking must also be symmetric.
        for (auto& value : lightness) value = (random() % 5) / 4.0;
        const bool wrap = trial % 2 == 0;
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        auto scale2 = [&](const TPixelBuffer& B) { return Scale2xBuffer(B, wrap); };
        auto scale3 = [&](const TPixelBuffer& B) { return Scale3xBuffer(B, wrap); };
        auto mmpx = [&](const TPixelBuffer& B) { return MmpxBuffer(B, lightness, wrap); };
        auto check = [&](auto AScale) {
            const auto scaled = AScale(*source);
            EXPECT_EQ(RowsOf(*AScale(*FlipBufferHorizontal(*source))), RowsOf(*FlipBufferHorizontal(*scaled)));
            EXPECT_EQ(RowsOf(*AScale(*FlipBufferVertical(*source))), RowsOf(*FlipBufferVertical(*scaled)));
            EXPECT_EQ(RowsOf(*AScale(*RotateBuffer90(*source, true))), RowsOf(*RotateBuffer90(*scaled, true)));
            const auto sourceIndices = IndicesOf(*source);
            // Magnifiers only copy existing indices and never blend, so every output index must
            // already occur in the source.
            for (const uint8_t index : IndicesOf(*scaled)) EXPECT_EQ(sourceIndices.count(index), 1u);
        };
        check(scale2);
        check(scale3);
        check(mmpx);
    }
}

TEST(Magnify, RowKernelMatchesTheWholeBuffer)
{
    std::mt19937 random(5);
    const auto source = RandomBuffer(random, 13, 6, 3);
    const auto whole = Scale2xBuffer(*source, false);
    const TNeighbourColumns columns(source->Width(), false);
    // Each source row of width 13 gives two output rows of 26 pixels.
    std::vector<uint8_t> out0(26), out1(26);
    for (int32_t y = 0; y < source->Height(); ++y) {
        // Without wrap, NeighbourRow clamps, so the rows above the first and below the last are
        // the edge rows themselves.
        Scale2xRow(source->RowData(NeighbourRow(y, -1, 6, false)), source->RowData(y),
                   source->RowData(NeighbourRow(y, 1, 6, false)), columns, out0.data(), out1.data());
        EXPECT_TRUE(std::equal(out0.begin(), out0.end(), whole->RowData(2 * y)));
        EXPECT_TRUE(std::equal(out1.begin(), out1.end(), whole->RowData(2 * y + 1)));
    }
    // With wrap the row above row 0 of 6 rows is row 5, and without it the row above is clamped to
    // 0.
    EXPECT_EQ(NeighbourRow(0, -1, 6, true), 5);
    EXPECT_EQ(NeighbourRow(0, -1, 6, false), 0);
    // 1 - 3 = -2 wraps modulo 2 to row 0, so offsets larger than the height still land inside the
    // buffer.
    EXPECT_EQ(NeighbourRow(1, -3, 2, true), 0);
}

TEST(Magnify, OversizedResultsThrowTheSizeError)
{
    const auto wide = TPixelBuffer::Create(2049, 1);
    // 2049 x 2 and 1366 x 3 both give a side of 4098 pixels, and each call must throw before it
    // builds the result.
    EXPECT_THROW(Scale2xBuffer(*wide, false), ESpriteError);
    EXPECT_THROW(Scale3xBuffer(*TPixelBuffer::Create(1, 1366), false), ESpriteError);
    EXPECT_THROW(MmpxBuffer(*wide, Lightness({}), false), ESpriteError);
}

TEST(Magnify, RowsOnDemandEqualTheWholePicture)
{
    std::mt19937 random(9);
    TLightnessTable lightness;
    for (auto& value : lightness) value = (random() % 7) / 6.0;
    const auto source = RandomBuffer(random, 11, 9, 3);
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        TBufferRows rows(*source);
        TMagnifiedRows scale2(rows, TMagnifier::Scale2x, lightness, wrap);
        TMagnifiedRows scale3(rows, TMagnifier::Scale3x, lightness, wrap);
        TMagnifiedRows mmpx(rows, TMagnifier::Mmpx, lightness, wrap);
        // A magnified row source can itself be the input of another, so MMPX applied twice is
        // checked against two whole-buffer passes.
        TMagnifiedRows mmpxTwice(mmpx, TMagnifier::Mmpx, lightness, wrap);
        const auto twice = MmpxBuffer(*MmpxBuffer(*source, lightness, wrap), lightness, wrap);
        // twice is a const unique_ptr and cannot be moved into the array, so a copy made by Clone
        // goes in instead.
        const std::pair<IRowSource*, std::unique_ptr<TPixelBuffer>> cases[] = {
            {&scale2, Scale2xBuffer(*source, wrap)}, {&scale3, Scale3xBuffer(*source, wrap)},
            {&mmpx, MmpxBuffer(*source, lightness, wrap)}, {&mmpxTwice, twice->Clone()}};
        for (const auto& [lazy, whole] : cases) {
            ASSERT_EQ(lazy->Width(), whole->Width());
            ASSERT_EQ(lazy->Height(), whole->Height());
            // Bottom up and then top down, so rows are evicted and made again.
            for (int32_t pass = 0; pass < 2; ++pass)
                for (int32_t k = 0; k < whole->Height(); ++k) {
                    const int32_t y = pass == 0 ? whole->Height() - 1 - k : k;
                    EXPECT_TRUE(std::equal(whole->RowData(y), whole->RowData(y) + whole->Width(), lazy->Row(y))) << y;
                }
        }
    }
}
