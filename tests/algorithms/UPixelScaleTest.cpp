/*
 * Checks ScalePixelArt, which brings a sprite of palette indices to a target size by a chosen or
 * automatic TScaleMethod. Results are compared with the primitive steps the sprite passes through:
 * MMPX, Scale2x and Scale3x to enlarge, block reduction, nearest sampling and grid rebuilding.
 * Auto results are compared with explicit compositions of those steps, so any change in which
 * steps Auto takes shows up as rows that differ. The tests also fix the issue texts for sizes a
 * method cannot serve, the detection of block sizes, and a size limit that applies to the target
 * but not to the stages in between.
 */
#include "algorithms/UPixelScale.h"

#include <gtest/gtest.h>

#include <random>

#include "algorithms/TestBuffers.h"
#include "model/ULocalization.h"

using namespace qm;
using qm::test::BufferFromRows;
using qm::test::RowsOf;
using TRows = std::vector<std::string>;

namespace {

// Index 0 gets 2, above every other entry; the other entries cycle from 0.0 to 0.9 by index modulo
// 10.
TLightnessTable TestLightness()
{
    TLightnessTable table;
    table[0] = 2;
    for (size_t i = 1; i < table.size(); ++i) table[i] = static_cast<double>(i % 10) / 10;
    return table;
}

std::unique_ptr<TPixelBuffer> RandomSprite(int32_t AWidth, int32_t AHeight)
{
    // Seeded from the size, so each size gives the same sprite on every run; indices stay in 0..3.
    std::mt19937 random(static_cast<unsigned>(AWidth * 31 + AHeight));
    auto buffer = TPixelBuffer::Create(AWidth, AHeight);
    for (size_t i = 0; i < buffer->ByteSize(); ++i) buffer->Data()[i] = static_cast<uint8_t>(random() % 4);
    return buffer;
}

// Returns the ESpriteError message, or "no error" when the action completes. Other exceptions pass
// through to the test.
std::string ErrorOf(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const ESpriteError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(PixelScale, AutoPicksTheMethodForTheSizes)
{
    const TLightnessTable lightness = TestLightness();
    const auto source = RandomSprite(16, 16);
    // Every case starts from a 16 × 16 sprite, with edge wrap off.
    auto scale = [&](int32_t W, int32_t H) { return RowsOf(*ScalePixelArt(*source, W, H, TScaleMethod::Auto, lightness, false)); };

    // A ratio of 2 takes one MMPX pass, 3 takes Scale3x, and 4 takes two MMPX passes. 5 has no
    // enlarger, so it falls to nearest sampling.
    EXPECT_EQ(scale(32, 32), RowsOf(*MmpxBuffer(*source, lightness, false)));
    EXPECT_EQ(scale(48, 48), RowsOf(*Scale3xBuffer(*source, false)));
    EXPECT_EQ(scale(64, 64), RowsOf(*MmpxBuffer(*MmpxBuffer(*source, lightness, false), lightness, false)));
    EXPECT_EQ(scale(80, 80), RowsOf(*ScaleNearest(*source, 80, 80)));
    // A ratio of ½ reduces blocks of 2. A ratio of 1.5 enlarges to 48 with Scale3x and then
    // halves.
    EXPECT_EQ(scale(8, 8), RowsOf(*ReduceBlocks(*source, 2, lightness)));
    EXPECT_EQ(scale(24, 24), RowsOf(*ReduceBlocks(*Scale3xBuffer(*source, false), 2, lightness)));
    // Unequal ratios (2.5 across, 1.5 down) fall back to nearest sampling.
    EXPECT_EQ(scale(40, 24), RowsOf(*ScaleNearest(*source, 40, 24)));
    // r = 2 without a whole factor: enlarge by 2, then nearest to the target.
    EXPECT_EQ(scale(40, 33), RowsOf(*ScaleNearest(*MmpxBuffer(*source, lightness, false), 40, 33)));
    // The same size returns the source rows unchanged.
    EXPECT_EQ(scale(16, 16), RowsOf(*source));

    const struct {
        int32_t w, h;
        TScaleMethod method;
    } resolved[] = {{16, 16, TScaleMethod::Nearest}, {32, 32, TScaleMethod::Mmpx},   {48, 48, TScaleMethod::Scale3x},
                    {64, 64, TScaleMethod::Mmpx},    {80, 80, TScaleMethod::Nearest}, {8, 8, TScaleMethod::Blocks},
                    {24, 24, TScaleMethod::Auto},    {40, 24, TScaleMethod::Auto}};
    // For 16 × 16 the resolved method is Nearest. It stays Auto for 24 × 24, which takes two
    // steps, and for 40 × 24.
    for (const auto& r : resolved) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        EXPECT_EQ(ResolveAutoScaleMethod(16, 16, r.w, r.h), r.method);
    }
}

TEST(PixelScale, ExplicitMethodsAndTheirIssues)
{
    const TLightnessTable lightness = TestLightness();
    const auto source = RandomSprite(16, 16);
    // The wrap flag must reach the Scale2x step.
    EXPECT_EQ(RowsOf(*ScalePixelArt(*source, 32, 32, TScaleMethod::Scale2x, lightness, true)),
              RowsOf(*Scale2xBuffer(*source, true)));
    // Scale2x to ×4 runs two passes of ×2.
    EXPECT_EQ(RowsOf(*ScalePixelArt(*source, 64, 64, TScaleMethod::Scale2x, lightness, false)),
              RowsOf(*Scale2xBuffer(*Scale2xBuffer(*source, false), false)));
    EXPECT_EQ(RowsOf(*ScalePixelArt(*source, 4, 4, TScaleMethod::Blocks, lightness, false)),
              RowsOf(*ReduceBlocks(*source, 4, lightness)));
    EXPECT_EQ(RowsOf(*ScalePixelArt(*source, 20, 13, TScaleMethod::Nearest, lightness, false)),
              RowsOf(*ScaleNearest(*source, 20, 13)));

    // Each explicit method refuses sizes it cannot reach, with its own text. A target of 0, 4097
    // or 16 × 300 = 4800 gives the size message, even under Auto. Grid refuses the random sprite
    // because it has no equal blocks.
    const struct {
        TScaleMethod method;
        int32_t w, h;
        std::string error;
    } refused[] = {
        {TScaleMethod::Scale2x, 48, 48, "Vale solo per ingrandire ×2 o ×4 con le stesse proporzioni."},
        {TScaleMethod::Mmpx, 32, 16, "Vale solo per ingrandire ×2 o ×4 con le stesse proporzioni."},
        {TScaleMethod::Scale3x, 32, 32, "Vale solo per ingrandire ×3 con le stesse proporzioni."},
        {TScaleMethod::Blocks, 12, 12, "Vale solo per ridurre di un fattore intero (½, ⅓, ¼…) con le stesse proporzioni."},
        {TScaleMethod::Grid, 5, 5, "Il disegno non è fatto di blocchi uguali: non c'è una griglia da ricostruire."},
        {TScaleMethod::Auto, 0, 5, "Dimensione non valida: 0 x 5"},
        {TScaleMethod::Nearest, 4097, 16, "Dimensione non valida: 4097 x 16"},
        {TScaleMethod::Auto, 16 * 300, 16 * 300, "Dimensione non valida: 4800 x 4800"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.error);
        // When a call is accepted, ErrorOf gives "no error", and the comparison fails.
        EXPECT_EQ(ErrorOf([&] { ScalePixelArt(*source, r.w, r.h, r.method, lightness, false); }), r.error);
    }
}

TEST(PixelScale, IssueTexts)
{
    // Arguments are the method, the source size, the target size, and a block size. With block 4,
    // a 32 × 32 source rebuilds to 8 × 8 and no other size; with block 1 there is no grid at all.
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Mmpx, 16, 16, 64, 64, 1), "");
    // Auto and Nearest report no issue even for 17 × 3 or 0 × 3. The size check that refuses 0
    // belongs to ScalePixelArt.
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Auto, 16, 16, 17, 3, 1), "");
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Nearest, 16, 16, 0, 3, 1), "");
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Blocks, 16, 16, 8, 8, 1), "");
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Grid, 32, 32, 8, 8, 4), "");
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Grid, 32, 32, 16, 16, 4),
              "La misura che ricostruisce la griglia è un'altra: scegli il fattore riconosciuto.");
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Grid, 32, 32, 8, 8, 1),
              "Il disegno non è fatto di blocchi uguali: non c'è una griglia da ricostruire.");
    // Scale3x refuses 0 × 0 with its own text, not with the size message.
    EXPECT_EQ(ScaleMethodIssue(TScaleMethod::Scale3x, 16, 16, 0, 0, 1),
              "Vale solo per ingrandire ×3 con le stesse proporzioni.");
    EXPECT_EQ(ScaleMethodName(TScaleMethod::Nearest), "Vicino più prossimo");
    EXPECT_EQ(ScaleMethodName(TScaleMethod::Grid), "Ricostruisci la griglia");
}

TEST(PixelScale, NearestTakesThePixelUnderTheCentre)
{
    // Each target pixel takes the source pixel under its centre. For 2 columns out of 3, the
    // centres fall at 0.75 and 2.25, which are columns 0 and 2. For 6 columns, they fall at 0.25,
    // 0.75, 1.25 and so on, taking each column twice. The single row samples row 1.
    const auto source = BufferFromRows({"123", "456", "789"});
    EXPECT_EQ(RowsOf(*ScaleNearest(*source, 1, 1)), (TRows{"5"}));
    EXPECT_EQ(RowsOf(*ScaleNearest(*source, 2, 3)), (TRows{"13", "46", "79"}));
    EXPECT_EQ(RowsOf(*ScaleNearest(*source, 6, 1)), (TRows{"445566"}));
    // The grid rebuild of 3 x 3 blocks takes the middle pixel of each block.
    const auto blocks = BufferFromRows({"aaabbb", "a1ab2b", "aaabbb"});
    // The middle pixels of the two blocks, (1, 1) and (4, 1), are the 1 and the 2.
    EXPECT_EQ(RowsOf(*ScalePixelArt(*blocks, 2, 1, TScaleMethod::Grid, TestLightness(), false)), (TRows{"12"}));
}

TEST(PixelScale, BlockReductionRules)
{
    // Compared with index 1 at 0.8, indices 2 and 4 are set darker by enough to count as outlines,
    // and 3 is not. Every other index sits at 0.5, so 5 and 6 compete by count alone.
    TLightnessTable lightness;
    lightness.fill(0.5);
    lightness[0] = 2;
    lightness[1] = 0.8;
    lightness[2] = 0.55;   // darker than 1 by 0.25: an outline
    lightness[3] = 0.65;   // darker than 1 by 0.15: not an outline
    lightness[4] = 0.45;
    // The transparent '.' takes a block with nine of sixteen pixels but not with eight. An outline
    // beats a majority, the darkest outline wins, and among equal outlines the first is kept.
    // Without outlines the commonest index wins, and a tie goes to the index at the centre.
    const struct {
        const char* name;
        TRows rows;
        char expected;
    } cases[] = {
        {"nine of sixteen transparent", {"....", "....", ".111", "1111"}, '.'},
        {"eight of sixteen transparent", {"....", "....", "1111", "1111"}, '1'},
        {"dark pixel wins", {"11", "12"}, '2'},
        {"slightly darker pixel loses", {"11", "13"}, '1'},
        {"darkest outline wins", {"1122", "1144", "1111", "1111"}, '4'},
        {"equal outlines keep the first", {"1442", "1111", "1111", "1111"}, '4'},
        {"plain majority", {"55", "56"}, '5'},
        {"the centre's index wins a tie", {"56", "56"}, '6'},
        {"a tie off the centre keeps the first", {"65", "56"}, '6'},
    };
    // Each case's block is the whole source, reduced to a single pixel.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = BufferFromRows(c.rows);
        const auto reduced = ReduceBlocks(*source, static_cast<int32_t>(c.rows.size()), lightness);
        EXPECT_EQ(RowsOf(*reduced), (TRows{std::string(1, c.expected)}));
    }
    // Blocks beyond the whole ones are not visited; a target no block reaches stays 0.
    EXPECT_EQ(RowsOf(*ReduceBlocks(*BufferFromRows({"11111", "11111"}), 2, lightness)), (TRows{"11"}));
    // A 1 × 2 source still gets a 1 × 1 target, but no whole 2 × 2 block covers it, so the target
    // keeps 0.
    EXPECT_EQ(RowsOf(*ReduceBlocks(*BufferFromRows({"1", "1"}), 2, lightness)), (TRows{"."}));
}

TEST(PixelScale, DetectBlockSize)
{
    // Each source pixel becomes a 4 × 4 block; the checkerboard source gives 2 × 2 blocks.
    const auto blocks4 = ScaleNearest(*BufferFromRows({"12", "34"}), 8, 8);
    const auto checker2 = ScaleNearest(*BufferFromRows({"1212", "2121", "1212", "2121"}), 8, 8);
    auto broken = checker2->Clone();
    // One odd pixel breaks every block size above 1.
    broken->SetPixel(5, 2, 7);
    const std::vector<const TPixelBuffer*> none;
    EXPECT_EQ(DetectBlockSize(std::vector<const TPixelBuffer*>{blocks4.get()}), 4);
    EXPECT_EQ(DetectBlockSize(std::vector<const TPixelBuffer*>{checker2.get()}), 2);
    EXPECT_EQ(DetectBlockSize(std::vector<const TPixelBuffer*>{broken.get()}), 1);
    // Over several buffers, the result is the largest size that holds in all of them, here 2.
    EXPECT_EQ(DetectBlockSize(std::vector<const TPixelBuffer*>{blocks4.get(), checker2.get()}), 2);
    // An empty list gives 1.
    EXPECT_EQ(DetectBlockSize(none), 1);
    EXPECT_TRUE(IsBlockUniform(*blocks4, 4));
    // Blocks of 8 fail because each one spans four colours. Blocks of 2 hold because 2 divides 4.
    EXPECT_FALSE(IsBlockUniform(*blocks4, 8));
    EXPECT_TRUE(IsBlockUniform(*blocks4, 2));
    EXPECT_FALSE(IsBlockUniform(*checker2, 4));
    // Only whole blocks count: the 3 x 3 block of a 4 x 3 buffer ignores the last column.
    EXPECT_TRUE(IsBlockUniform(*BufferFromRows({"1112", "1113", "1114"}), 3));
}

TEST(PixelScale, MixedStepsMatchTheirComposition)
{
    const TLightnessTable lightness = TestLightness();
    // Both edge modes must reach every step of a composition.
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        const auto source = RandomSprite(20, 10);
        // 20 to 16 is ×4/5, so it enlarges ×4 with two MMPX passes and then reduces by 5. 15 to 10
        // is ×2/3, so it takes one MMPX pass and then reduces by 3.
        EXPECT_EQ(RowsOf(*ScalePixelArt(*source, 16, 8, TScaleMethod::Auto, lightness, wrap)),
                  RowsOf(*ReduceBlocks(*MmpxBuffer(*MmpxBuffer(*source, lightness, wrap), lightness, wrap), 5, lightness)));
        const auto odd = RandomSprite(15, 9);
        EXPECT_EQ(RowsOf(*ScalePixelArt(*odd, 10, 6, TScaleMethod::Auto, lightness, wrap)),
                  RowsOf(*ReduceBlocks(*MmpxBuffer(*odd, lightness, wrap), 3, lightness)));
    }
}

TEST(PixelScale, MixedStepsBeyondTheBufferLimitStillScale)
{
    // 1100 -> 880 enlarges 4 times (4400 wide) and 1600 -> 1200 3 times (4800 wide) on the way;
    // only the targets must fit. A source repeating every 100 columns, scaled with edge wrap,
    // gives the target of one period repeated.
    const TLightnessTable lightness = TestLightness();
    const struct {
        int32_t periods, height, newPeriodWidth, newHeight;
    } cases[] = {{11, 5, 80, 4}, {16, 4, 75, 3}};
    // With edge wrap, each copy of the period sees the same neighbours at its edges as the period
    // scaled alone, so every slice of the result must equal the scaled period.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.periods);
        const auto period = RandomSprite(100, c.height);
        auto source = TPixelBuffer::Create(100 * c.periods, c.height);
        for (int32_t p = 0; p < c.periods; ++p) source->Paste(*period, 100 * p, 0, false);
        const auto scaled = ScalePixelArt(*source, c.newPeriodWidth * c.periods, c.newHeight, TScaleMethod::Auto, lightness, true);
        const auto expected = ScalePixelArt(*period, c.newPeriodWidth, c.newHeight, TScaleMethod::Auto, lightness, true);
        // Slice p starts at column newPeriodWidth × p, the place where period p lands in the
        // target.
        for (int32_t p = 0; p < c.periods; ++p)
            EXPECT_EQ(RowsOf(*scaled->CopyRect(TRect::FromSize(c.newPeriodWidth * p, 0, c.newPeriodWidth, c.newHeight))),
                      RowsOf(*expected))
                << "period " << p;
        // Without wrap the output is not compared; the call only has to succeed.
        EXPECT_NO_THROW(ScalePixelArt(*source, c.newPeriodWidth * c.periods, c.newHeight, TScaleMethod::Auto, lightness, false));
    }
}
