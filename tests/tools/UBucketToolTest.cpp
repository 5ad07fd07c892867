// The bucket and the colour tolerance measure it shares with other tools.

#include "tools/UBucketTool.h"

#include "ToolTestFixture.h"

namespace qm::test {
namespace {

// Bytes 255 apart in one channel give 50 and in all four give 100, so the measure is no plain sum
// of byte differences; the last case shows that alpha counts like a colour channel.
TEST(ColorDistancePercentTest, MeasuresTheFourBytes)
{
    EXPECT_DOUBLE_EQ(ColorDistancePercent(0xFF00FF00u, 0xFF00FF00u), 0);
    EXPECT_DOUBLE_EQ(ColorDistancePercent(0xFFFF0000u, 0xFF000000u), 50);
    EXPECT_DOUBLE_EQ(ColorDistancePercent(0x00000000u, 0xFFFFFFFFu), 100);
    EXPECT_DOUBLE_EQ(ColorDistancePercent(0x00000000u, 0xFF000000u), 50);
}

class BucketTest : public TToolTest {
protected:
    void SetOption(const std::string& AId, int32_t AValue) { TToolTest::SetOption(Bucket, AId, AValue); }

    TBucketTool Bucket{Context};
};

TEST_F(BucketTest, DescribesItself)
{
    EXPECT_EQ(Bucket.GetId(), "bucket");
    EXPECT_EQ(Bucket.GetName(), "Secchiello");
    ASSERT_EQ(Bucket.GetOptions().size(), 3u);
    EXPECT_EQ(Bucket.GetOptions()[0]->Id(), "contiguous");
    EXPECT_TRUE(Bucket.GetOptions()[0]->AsBoolean());
    EXPECT_EQ(Bucket.GetOptions()[1]->Id(), "tolerance");
    EXPECT_EQ(Bucket.GetOptions()[1]->MaxValue(), 100);
    EXPECT_EQ(Bucket.GetOptions()[2]->Id(), "sample");
    EXPECT_EQ(Bucket.GetOptions()[2]->Choices(), (std::vector<std::string>{"Livello", "Immagine"}));
    EXPECT_EQ(Bucket.GetOptions()[2]->Value(), 0);
}

// In the second case the ring has diagonal gaps, such as (1, 0) beside (2, 1), yet the inside
// stays blank, so the contiguous fill spreads only to side neighbours.
TEST_F(BucketTest, FillsTheMatchingRegionAsOneStep)
{
    const std::vector<std::string> picture{"..33..", ".3..3.", ".3..3.", "..33..", "5....3"};
    const struct {
        const char* name;
        bool contiguous;
        int32_t tolerance;
        TPoint at;
        TPointerButton button;
        std::vector<std::string> expected;
    } cases[] = {
        {"contiguous stops at other indices", true, 0, {2, 1}, TPointerButton::Primary,
         {"..33..", ".3113.", ".3113.", "..33..", "5....3"}},
        {"contiguous outside the ring", true, 0, {0, 0}, TPointerButton::Secondary,
         {"223322", "23..32", "23..32", "223322", "522223"}},
        {"everywhere replaces every pixel of the index", false, 0, {2, 0}, TPointerButton::Primary,
         {"..11..", ".1..1.", ".1..1.", "..11..", "5....1"}},
        {"a tolerance takes in the neighbouring greys", false, 21, {2, 0}, TPointerButton::Primary,
         {"..11..", ".1..1.", ".1..1.", "..11..", "1....1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument(6, 5);
        SetRows(picture);
        SetOption("contiguous", c.contiguous ? 1 : 0);
        // With tolerance 21 the 5 joins the 3s, since its grey is 60 above index 3's in red, green
        // and blue, while the transparent pixels stay out.
        SetOption("tolerance", c.tolerance);
        Click(Bucket, c.at.X, c.at.Y, c.button);
        EXPECT_EQ(Rows(), c.expected);
        EXPECT_EQ(History.UndoDescription(), "Secchiello");
        // Each case leaves exactly one undo step, and undoing it brings back the picture.
        EXPECT_EQ(UndoAll(), 1);
        EXPECT_EQ(Rows(), picture);
    }
}

// Indices 1 and 2 share a colour, yet a zero tolerance fills only the clicked index 1, so equal
// colours alone do not make a match.
TEST_F(BucketTest, ToleranceZeroMatchesTheIndexEvenWhenAnotherHasItsColour)
{
    MakeDocument(4, 1, 0);
    Doc().Palette().Add(0xFF102030u, "");
    Doc().Palette().Add(0xFF102030u, "");
    Doc().Palette().Add(0xFF405060u, "");
    Context.SetPrimaryIndex(3);
    SetRows({"1212"});
    SetOption("contiguous", 0);
    Click(Bucket, 0, 0);
    EXPECT_EQ(Rows()[0], "3232");
}

// Index 0 and opaque black are 50 apart, inside the tolerance of 60, so both take index 3 while
// white stays.
TEST_F(BucketTest, TransparentTakesPartInTheColourComparison)
{
    MakeDocument(4, 1, 0);
    Doc().Palette().Add(0xFF000000u, "");  // opaque black: 50 from transparent black
    Doc().Palette().Add(0xFFFFFFFFu, "");  // opaque white: far away
    Doc().Palette().Add(0xFF808080u, "");
    Context.SetPrimaryIndex(3);
    SetRows({".12."});
    SetOption("contiguous", 0);
    SetOption("tolerance", 60);
    Click(Bucket, 0, 0);
    EXPECT_EQ(Rows()[0], "3323");
}

// The blank region covers the whole cel, but only the two selected columns change.
TEST_F(BucketTest, RespectsTheSelection)
{
    MakeDocument(4, 2);
    Select({0, 0, 2, 2});
    Click(Bucket, 3, 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"11..", "11.."}));
}

TEST_F(BucketTest, ClicksThatChangeNothingLeaveNoStep)
{
    // Column -1 and column 8 both lie outside the 8 x 8 canvas.
    Click(Bucket, -1, 3);
    Click(Bucket, 8, 0);
    EXPECT_EQ(CountEvents(TToolContextEventKind::EditEnded), 0) << "outside the canvas no edit is opened";

    SetRows({"11"});
    // Filling index 1 with primary 1 changes no pixel, so no step is kept and the edit is closed.
    Click(Bucket, 0, 0);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(Context.IsEditing());

    // A locked layer refuses the click and reports this in the status.
    Doc().GetLayer(0).SetLocked(true);
    Click(Bucket, 4, 4);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_NE(LastStatus().find("bloccato"), std::string::npos);
}

// In the composed image the upper layer's 6 walls off x = 1 between the 4 at x = 0 and the 6 at x
// = 2, and only layer 0 is written.
TEST_F(BucketTest, TheImageSampleFillsTheRegionSeenInTheComposedImage)
{
    MakeDocument(5, 1);
    Doc().AddLayer("sopra", -1);
    SetRows({"4...4"}, 0);
    SetRows({"..6.."}, 1);
    Context.SetLayerIndex(0);
    SetOption("sample", 1);
    Click(Bucket, 1, 0);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"41..4"})) << "the layer's own pixel under the 6 stays";
    EXPECT_EQ(Rows(1), (std::vector<std::string>{"..6.."}));

    // Undoing the first fill returns layer 0 to "4...4" before the layer sample is tried.
    History.Undo();
    SetOption("sample", 0);
    Click(Bucket, 1, 0);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"41114"})) << "the layer alone has no wall";
}

} // namespace
} // namespace qm::test
