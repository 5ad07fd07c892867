// The animation panel's window-free rules: selected frames, stepping, the panel's height, the
// playback range list, typed durations and the linked-cel questions of the frame commands.

#include <gtest/gtest.h>

#include <vector>

#include "model/UAnimTags.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "views/core/UAnimationPanelRules.h"

using namespace qm;

TEST(AnimationPanelRules, SelectedFramesFollowTheStripRangeOnlyWhenItHoldsTheCurrentFrame)
{
    struct Case {
        int32_t Current, From, To, Count, First, Last;
    };
    // Fields run Current, From, To, Count, then the expected First and Last. The strip range 2..5
    // is kept only when the current frame lies inside it, ends included. A range that runs past
    // Count, such as 2..9 of 8 frames, falls back to the current frame alone.
    for (const Case c : {Case{3, 2, 5, 8, 2, 5}, Case{7, 2, 5, 8, 7, 7}, Case{2, 2, 2, 8, 2, 2},
                         Case{3, 2, 9, 8, 3, 3}, Case{5, 2, 5, 8, 2, 5}, Case{1, 2, 5, 8, 1, 1}}) {
        int32_t first = -1, last = -1;
        SelectedFrameRange(c.Current, c.From, c.To, c.Count, first, last);
        EXPECT_EQ(first, c.First) << c.Current << " in " << c.From << ".." << c.To;
        EXPECT_EQ(last, c.Last) << c.Current << " in " << c.From << ".." << c.To;
    }
}

// StepFrame(frame, count, step) wraps both ways. A count of 1 or 0 always yields 0.
TEST(AnimationPanelRules, StepFrameWrapsRoundBothEnds)
{
    EXPECT_EQ(StepFrame(0, 4, -1), 3);
    EXPECT_EQ(StepFrame(3, 4, 1), 0);
    EXPECT_EQ(StepFrame(1, 4, 1), 2);
    EXPECT_EQ(StepFrame(0, 1, 1), 0);
    EXPECT_EQ(StepFrame(0, 0, 1), 0);
}

// One layer adds 70, and five add 142, so each extra row adds 18. Past five rows the height stays
// the same.
TEST(AnimationPanelRules, PanelShowsUpToFiveLayerRows)
{
    EXPECT_EQ(AnimationPanelHeight(86, 1), 86 + 70);
    EXPECT_EQ(AnimationPanelHeight(86, 5), 86 + 142);
    EXPECT_EQ(AnimationPanelHeight(86, 12), 86 + 142);
}

TEST(AnimationPanelRules, TypedDurations)
{
    SetLanguage("it");
    struct Case {
        const char* Text;
        bool Ok;
        int32_t Value;
    };
    // Only a positive whole number, with spaces around it allowed, parses. Zero, a sign, a
    // fraction, blank text, trailing letters and a value beyond int32 all fail.
    for (const Case c : {Case{" 120 ", true, 120}, Case{"1", true, 1}, Case{"0", false, 0}, Case{"-5", false, 0},
                         Case{"12.5", false, 0}, Case{"", false, 0}, Case{"   ", false, 0}, Case{"12a", false, 0},
                         Case{"99999999999", false, 0}}) {
        int32_t value = 0;
        EXPECT_EQ(ParseFrameDuration(c.Text, value), c.Ok) << "'" << c.Text << "'";
        if (c.Ok) {
            EXPECT_EQ(value, c.Value);
        }
    }
    // Frame indices are zero-based and shown one-based, so 2..2 reads 3–3.
    EXPECT_EQ(FrameDurationTitle(2, 2), "Durata dei frame 3–3");
}

TEST(AnimationPanelRules, RangeItemsAndPositionText)
{
    SetLanguage("it");
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    // One frame at creation plus three added gives four frames, hence "frame 3/4" for index 2.
    for (int32_t i = 0; i < 3; ++i) document.AddFrame(-1, 100);
    document.AddTag("cammina", 0, 1, TAnimDirection::Forward);
    document.AddTag("salta", 2, 3, TAnimDirection::PingPong);
    // The first item covers all frames, then one item per tag in tag order. Frame 3 lies in
    // "salta" (2..3), so TagIndexAt gives 1.
    EXPECT_EQ(PlaybackRangeItems(document), (std::vector<std::string>{"Tutti i frame", "Tag cammina", "Tag salta"}));
    EXPECT_EQ(FramePositionText(&document, 2), "frame 3/4");
    EXPECT_EQ(TagIndexAt(document, 3), 1);
    TSpriteDocument still(TDocumentKind::Static, 4, 4);
    EXPECT_EQ(FramePositionText(&still, 0), "");
    EXPECT_EQ(TagIndexAt(still, 0), -1);
}

TEST(AnimationPanelRules, LinkedFramesOutsideTheChosenOnesCountOnce)
{
    SetLanguage("it");
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    document.AddLayer("sopra", -1);
    // The document ends with six frames, 0 to 5.
    for (int32_t i = 0; i < 5; ++i) document.AddFrame(-1, 100);
    // Frame 1 shares layer 0 with frames 3 and 4, and layer 1 with frame 4.
    document.LinkCels(0, {1, 3, 4}, 1);
    document.LinkCels(1, {1, 4}, 1);
    const std::vector<int32_t> both{0, 1};
    // With frame 1 chosen on both layers, the linked frames outside the choice are 3 and 4. Frame
    // 4 is linked on both layers but counts once, giving 2. Choosing 3 as well leaves only 4, and
    // choosing all three leaves none. On layer 1 alone only frame 4 is linked, giving 1.
    EXPECT_EQ(CountLinkedOutside(document, std::vector<int32_t>{1}, both), 2);
    EXPECT_EQ(CountLinkedOutside(document, std::vector<int32_t>{1, 3}, both), 1);
    EXPECT_EQ(CountLinkedOutside(document, std::vector<int32_t>{1, 3, 4}, both), 0);
    EXPECT_EQ(CountLinkedOutside(document, std::vector<int32_t>{1}, std::vector<int32_t>{1}), 1);
    EXPECT_EQ(LinkedFramesText(0), "");
    EXPECT_EQ(LinkedFramesText(1), "Cambiato anche un frame collegato");
    EXPECT_EQ(LinkedFramesText(2), "Cambiati anche 2 frame collegati");

    // A locked layer drops out of the editable list.
    document.GetLayer(1).SetLocked(true);
    EXPECT_EQ(EditableLayers(document), (std::vector<int32_t>{0}));
}

TEST(AnimationPanelRules, LinkAsksOnlyWhenADrawingWouldBeLost)
{
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    for (int32_t i = 0; i < 3; ++i) document.AddFrame(-1, 100);
    const std::vector<int32_t> chosen{1, 2, 3};
    // The current frame among the chosen ones is the source, whatever cel the menu was opened on.
    EXPECT_EQ(LinkSourceFrame(chosen, 3, 2), 2);
    // Frame 0 is not among the chosen ones, so the source becomes the second argument, 3.
    EXPECT_EQ(LinkSourceFrame(chosen, 3, 0), 3);

    EXPECT_FALSE(LinkLosesDrawings(document, 0, chosen, 1));  // all empty
    document.Cel(0, 1).SetPixel(0, 0, 1);
    EXPECT_FALSE(LinkLosesDrawings(document, 0, chosen, 1));  // the others are empty
    document.Cel(0, 2).SetPixel(0, 0, 1);
    EXPECT_FALSE(LinkLosesDrawings(document, 0, chosen, 1));  // equal to the source
    // Frame 3 now holds a drawing unlike frame 1's, so linking it to frame 1 would lose that
    // drawing.
    document.Cel(0, 3).SetPixel(1, 1, 2);
    EXPECT_TRUE(LinkLosesDrawings(document, 0, chosen, 1));
}
