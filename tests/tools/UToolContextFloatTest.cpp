/*
 * Checks TToolContext's colour choice, floating pixels, overlays, and guide and grid snapping on
 * the fixture's 16 x 16 document. A float starts with BeginLift or BeginFloating. It changes
 * through MoveFloatingTo, SetFloatingWrap or ReplaceFloating. It ends with CommitFloating, which
 * records one undo step, or with CancelEdit, which leaves the cel as it was. While it floats,
 * Working shows the composed result and a preview selection marks its footprint. The setters are
 * checked for which calls raise events, read through the fixture's Events and EventsOf.
 */
#include <gtest/gtest.h>

#include "ToolContextFixture.h"
#include "model/UGridSettings.h"
#include "model/USelection.h"

using namespace qm;
using namespace qm::test;

namespace {

using Kind = TToolContextEventKind;

// Three fixture names over the same base, used only to group the tests by topic.
class ToolContextColors : public TToolContextFixture {};
class ToolContextFloat : public TToolContextFixture {};
class ToolContextSnap : public TToolContextFixture {};

// A block of AWidth x AHeight holding AIndex everywhere, and a mask of ones.
std::unique_ptr<TPixelBuffer> Block(int32_t AWidth, int32_t AHeight, uint8_t AIndex)
{
    auto buffer = TPixelBuffer::Create(AWidth, AHeight);
    buffer->Clear(AIndex);
    return buffer;
}

} // namespace

TEST_F(ToolContextColors, ColorForPaintsZeroBeyondThePalette)
{
    // The fixture's palette has 8 colours.
    Context.SetPrimaryIndex(9);
    EXPECT_EQ(Context.PrimaryIndex(), 9) << "no range check on writing";
    // ColorFor turns 9 into 0 but returns 8 as it is.
    EXPECT_EQ(Context.ColorFor(TPointerButton::Primary), 0);
    Context.SetPrimaryIndex(8);
    EXPECT_EQ(Context.ColorFor(TPointerButton::Primary), 8);
    Context.SetSecondaryIndex(3);
    EXPECT_EQ(Context.ColorFor(TPointerButton::Secondary), 3);
}

TEST_F(ToolContextColors, SettersAnnounceOnlyChanges)
{
    Events.clear();
    // Writing each value back unchanged raises no event.
    Context.SetPrimaryIndex(Context.PrimaryIndex());
    Context.SetSecondaryIndex(Context.SecondaryIndex());
    Context.SetNormalPrimary(Context.NormalPrimary());
    EXPECT_TRUE(Events.empty());
    Context.SetPrimaryIndex(4);
    Context.SetNormalSecondary(12);
    // Each real change raises one Colors event, whichever index it touches.
    EXPECT_EQ(EventsOf(Kind::Colors).size(), 2u);
}

TEST_F(ToolContextColors, NormalsLayerUsesTheNormalIndices)
{
    Document->GetLayer(0).SetKind(TLayerKind::Normals);
    EXPECT_TRUE(Context.NormalsActive());
    const uint8_t secondary = Context.SecondaryIndex();
    // On a normals layer SetColor writes the normal index and leaves the palette index alone.
    Context.SetColor(TPointerButton::Secondary, 7);
    EXPECT_EQ(Context.NormalSecondary(), 7);
    EXPECT_EQ(Context.SecondaryIndex(), secondary);
    EXPECT_EQ(Context.ColorFor(TPointerButton::Secondary), 7);
    Context.SetNormalPrimary(300);
    // The normal index accepts 300, but ColorFor returns only its low byte: 300 & 0xFF = 44.
    EXPECT_EQ(Context.ColorFor(TPointerButton::Primary), 300 & 0xFF);
    Events.clear();
    // The refusal on a normals layer is reported as one event carrying the reason.
    EXPECT_FALSE(Context.RequireColorLayer());
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Message, "Questo strumento usa la palette: non vale sul livello di normali");

    Document->GetLayer(0).SetKind(TLayerKind::Normal);
    EXPECT_TRUE(Context.RequireColorLayer());
    Context.SetColor(TPointerButton::Primary, 5);
    EXPECT_EQ(Context.PrimaryIndex(), 5);
}

TEST_F(ToolContextColors, SamplePixelReadsTheVisibleImageOrTheCel)
{
    Document->AddLayer("Sopra", -1);
    Cel(0).SetPixel(2, 2, 3);
    Cel(1).SetPixel(2, 2, 5);
    Cel(0).SetPixel(4, 4, 6);
    // With the composite, the upper layer's 5 wins at (2, 2), and where that layer is empty the
    // lower 6 shows at (4, 4). Without it, the cel of layer 0 is read. Points off the canvas read
    // 0.
    EXPECT_EQ(Context.SamplePixel(2, 2, true), 5);
    EXPECT_EQ(Context.SamplePixel(4, 4, true), 6);
    EXPECT_EQ(Context.SamplePixel(2, 2, false), 3);
    EXPECT_EQ(Context.SamplePixel(16, 2, true), 0);
    EXPECT_EQ(Context.SamplePixel(-1, 2, false), 0);

    // On a normals layer the composite reads the normals cel itself.
    Document->GetLayer(0).SetKind(TLayerKind::Normals);
    EXPECT_EQ(Context.SamplePixel(2, 2, true), 3);
}

TEST_F(ToolContextFloat, LiftWithoutSelectionFloatsTheWholeCel)
{
    Cel().SetPixel(1, 1, 2);
    Cel().SetPixel(14, 9, 3);
    Events.clear();
    // With no selection the lift takes the whole 16 x 16 cel. The float sits at the origin and the
    // preview selection counts 256 pixels.
    ASSERT_TRUE(Context.BeginLift(false, "Sposta"));
    EXPECT_TRUE(Context.IsFloating());
    EXPECT_TRUE(Context.IsEditing());
    EXPECT_EQ(Context.FloatingPos(), (TPoint{0, 0}));
    EXPECT_EQ(Context.FloatingContent()->Width(), 16);
    EXPECT_EQ(Context.FloatingContent()->GetPixel(14, 9), 3);
    EXPECT_EQ(Context.FloatingMask()->GetPixel(0, 0), 1);
    ASSERT_NE(Context.PreviewSelection(), nullptr);
    EXPECT_EQ(Context.PreviewSelection()->Count(), 256);
    EXPECT_FALSE(EventsOf(Kind::Preview).empty());

    Context.MoveFloatingTo({1, 0});
    // After a move of one pixel right, the cleared source shows 0 and each pixel appears one
    // column on, so (14, 9) shows at (15, 9).
    EXPECT_EQ(Working(1, 1), 0) << "the lifted source is cleared";
    EXPECT_EQ(Working(2, 1), 2);
    EXPECT_EQ(Working(15, 9), 3);

    // Given an empty description, the undo entry uses the one passed to BeginLift, as the check
    // below shows.
    Context.CommitFloating("");
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_EQ(Cel().GetPixel(2, 1), 2);
    EXPECT_EQ(Cel().GetPixel(1, 1), 0);
    EXPECT_EQ(Cel().GetPixel(15, 9), 3);
    EXPECT_TRUE(Document->Selection().IsEmpty()) << "no selection change without a selection";
    EXPECT_EQ(History.UndoDescription(), "Sposta");
    History.Undo();
    EXPECT_EQ(Cel().GetPixel(1, 1), 2);
    EXPECT_EQ(Cel().GetPixel(2, 1), 0);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(ToolContextFloat, LiftOfASelectionKeepsItsFootprintSelected)
{
    auto selection = TSelection::Create(16, 16);
    // The float is 2 pixels wide and Bounds later reads {6, 2, 8, 4}, so the rectangle's right and
    // bottom are exclusive.
    selection->SelectRect({2, 2, 4, 4});
    Document->SetSelection(*selection);
    Cel().SetPixel(2, 2, 5);
    Cel().SetPixel(3, 3, 6);
    Cel().SetPixel(5, 5, 7);
    ASSERT_TRUE(Context.BeginLift(false, "Sposta"));
    EXPECT_EQ(Context.FloatingPos(), (TPoint{2, 2}));
    EXPECT_EQ(Context.FloatingContent()->Width(), 2);
    // Moving from (2, 2) to (6, 2) shifts by 4: (2, 2) goes to (6, 2) and (3, 3) to (7, 3). The
    // pixel at (5, 5), outside the selection, stays.
    Context.MoveFloatingTo({6, 2});
    Context.CommitFloating("Trascina");
    EXPECT_EQ(Cel().GetPixel(2, 2), 0);
    EXPECT_EQ(Cel().GetPixel(6, 2), 5);
    EXPECT_EQ(Cel().GetPixel(7, 3), 6);
    EXPECT_EQ(Cel().GetPixel(5, 5), 7);
    // The selection follows the float, and the same single undo step restores it.
    EXPECT_EQ(Document->Selection().Bounds(), (TRect{6, 2, 8, 4}));
    EXPECT_EQ(History.UndoDescription(), "Trascina");
    History.Undo();
    EXPECT_EQ(Document->Selection().Bounds(), (TRect{2, 2, 4, 4}));
    EXPECT_EQ(Cel().GetPixel(2, 2), 5);
    EXPECT_EQ(Cel().GetPixel(6, 2), 0);
    EXPECT_FALSE(History.CanUndo()) << "pixels and selection were one step";
}

TEST_F(ToolContextFloat, CopyLeavesTheSourceInPlace)
{
    Cel().SetPixel(0, 0, 4);
    // Copy mode leaves the source intact, so after the commit the pixel appears twice.
    ASSERT_TRUE(Context.BeginLift(true, "Copia"));
    Context.MoveFloatingTo({3, 0});
    Context.CommitFloating("");
    EXPECT_EQ(Cel().GetPixel(0, 0), 4);
    EXPECT_EQ(Cel().GetPixel(3, 0), 4);
}

TEST_F(ToolContextFloat, TransparentFloatPixelsShowTheBase)
{
    Cel().SetPixel(5, 5, 3);
    auto content = Block(2, 1, 2);
    content->SetPixel(1, 0, 0); // lifted index 0, still a member of the mask
    ASSERT_TRUE(Context.BeginFloating(std::move(content), Block(2, 1, 1), {4, 5}, nullptr, false, "Incolla"));
    EXPECT_EQ(Working(4, 5), 2);
    EXPECT_EQ(Working(5, 5), 3) << "the content's 0 pixels are transparent";
    EXPECT_EQ(Context.PreviewSelection()->Count(), 2);
    Context.MoveFloatingTo({0, 0});
    // Once the float moves away, (4, 5) shows the base's 0 and (5, 5) still shows 3.
    EXPECT_EQ(Working(4, 5), 0);
    EXPECT_EQ(Working(5, 5), 3);
    EXPECT_EQ(Working(0, 0), 2);
}

TEST_F(ToolContextFloat, PixelsOffTheCanvasAreLostUnlessTheAxisWraps)
{
    // A 3-wide float at x 14 reaches x 16, past the 16-pixel canvas, so only two pixels show and
    // the selection counts 2.
    ASSERT_TRUE(Context.BeginFloating(Block(3, 1, 2), Block(3, 1, 1), {14, 0}, nullptr, true, "Incolla"));
    EXPECT_EQ(Context.PreviewSelection()->Count(), 2);
    // Wrapping on X brings the third pixel round to x 0.
    Context.SetFloatingWrap(true, false);
    EXPECT_EQ(Working(0, 0), 2);
    EXPECT_EQ(Context.PreviewSelection()->Count(), 3);
    Context.SetFloatingWrap(false, false);
    EXPECT_EQ(Working(0, 0), 0) << "turning wrap off takes the wrapped pixel away again";
    Context.CommitFloating("");
    EXPECT_EQ(Cel().GetPixel(14, 0), 2);
    EXPECT_EQ(Cel().GetPixel(15, 0), 2);
    EXPECT_EQ(Cel().GetPixel(0, 0), 0);
    EXPECT_EQ(Document->Selection().Count(), 2);

    // With the boolean after the null argument false, the commit leaves no selection, as the
    // message below states. The wrap set before the commit puts the third pixel at (0, 5).
    ASSERT_TRUE(Context.BeginFloating(Block(3, 1, 4), Block(3, 1, 1), {14, 5}, nullptr, false, "Incolla"));
    Context.SetFloatingWrap(true, false);
    Context.CommitFloating("");
    EXPECT_EQ(Cel().GetPixel(0, 5), 4);
    EXPECT_TRUE(Document->Selection().IsEmpty()) << "without ASelectResult the selection is cleared";
}

TEST_F(ToolContextFloat, RefusalsFreeTheBuffersAndFloatNothing)
{
    Document->GetLayer(0).SetName("Sfondo");
    Document->GetLayer(0).SetLocked(true);
    Events.clear();
    // A locked layer refuses both ways of floating, and each refusal posts one status event. The
    // buffers passed in are taken by the call even when it refuses.
    EXPECT_FALSE(Context.BeginFloating(Block(2, 2, 1), Block(2, 2, 1), {0, 0}, nullptr, false, "Incolla"));
    EXPECT_FALSE(Context.BeginLift(false, "Sposta"));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_EQ(EventsOf(Kind::Status).size(), 2u);
    Document->GetLayer(0).SetLocked(false);
    ASSERT_TRUE(Context.BeginFloating(Block(2, 2, 1), Block(2, 2, 1), {0, 0}, nullptr, false, "Incolla"));
    EXPECT_FALSE(Context.BeginFloating(Block(2, 2, 1), Block(2, 2, 1), {0, 0}, nullptr, false, "Incolla"))
        << "something floats already";
    // A lift is refused as well while a float is open.
    EXPECT_FALSE(Context.BeginLift(true, "Copia"));
}

TEST_F(ToolContextFloat, ReplaceFloatingSwapsTheContent)
{
    ASSERT_TRUE(Context.BeginFloating(Block(3, 3, 2), Block(3, 3, 1), {0, 0}, nullptr, false, "Ruota"));
    // ReplaceFloating swaps content, mask and position in one call. The 3 x 3 block leaves (0, 0),
    // and the 1 x 2 block shows at (8, 8) and (8, 9).
    Context.ReplaceFloating(Block(1, 2, 5), Block(1, 2, 1), {8, 8});
    EXPECT_EQ(Working(0, 0), 0);
    EXPECT_EQ(Working(8, 9), 5);
    EXPECT_EQ(Context.FloatingContent()->Height(), 2);
    Context.CancelEdit();
    Context.ReplaceFloating(Block(1, 1, 5), Block(1, 1, 1), {0, 0}); // nothing floats: dropped
    EXPECT_FALSE(Context.IsFloating());
}

TEST_F(ToolContextFloat, CancelDropsTheFloatAndItsPreviewSelection)
{
    Cel().SetPixel(0, 0, 3);
    ASSERT_TRUE(Context.BeginLift(false, "Sposta"));
    Context.SetPivot(3, 3);
    Context.MoveFloatingTo({5, 5});
    Events.clear();
    // CancelEdit clears all float state at once, pivot and wrap included, and raises a single
    // EditEnded event.
    Context.CancelEdit();
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_FALSE(Context.PivotShown());
    EXPECT_FALSE(Context.FloatingWrapX());
    EXPECT_EQ(Cel().GetPixel(0, 0), 3);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(EventsOf(Kind::EditEnded).size(), 1u);
}

TEST_F(ToolContextFloat, OverlaysAnnounceTheirChanges)
{
    Events.clear();
    Context.SetPivot(3, 5);
    // A repeated SetPivot to the same point raises no second event; HidePivot likewise raises only
    // once.
    Context.SetPivot(3, 5);
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 1u);
    EXPECT_TRUE(Context.PivotShown());
    EXPECT_EQ(Context.PivotX2(), 3);
    Context.HidePivot();
    Context.HidePivot();
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 2u);

    Events.clear();
    Context.SetOverlayLine({1, 2}, {3, 4});
    Context.SetOverlayLine({1, 2}, {3, 4});
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 2u) << "the line raises every time";
    EXPECT_EQ(Context.OverlayLine().B, (TPoint{3, 4}));
    Context.ClearOverlayLine();
    Context.ClearOverlayLine();
    // Unlike setting the line, clearing it raises only when a line was shown, so two clears add
    // one event.
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 3u);

    Events.clear();
    // Setting null while none is shown raises nothing; setting a selection and then null raises
    // twice.
    Context.SetPreviewSelection(nullptr);
    EXPECT_TRUE(Events.empty());
    Context.SetPreviewSelection(TSelection::Create(16, 16));
    Context.SetPreviewSelection(nullptr);
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 2u);

    Events.clear();
    Context.SetSymmetry(TSymmetryMode::Both);
    Context.SetSymmetry(TSymmetryMode::Both);
    // The second SetSymmetry repeats the current mode and raises nothing.
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 1u);
}

TEST_F(ToolContextSnap, PixelSnapsToTheGuideOnItsOwnSide)
{
    auto grids = Document->Grids().Clone();
    grids->Guides = {TGuide::Create(true, 10), TGuide::Create(false, 4)};
    Document->SetGrids(*grids);
    EXPECT_EQ(Context.SnapPixelToGuides(7, true), 7) << "guide snapping is off";
    Context.SetGuideSnap(true);
    Context.SetGuideSnapDistance(2);
    // A pixel left of the vertical guide at 10 is measured by its right edge, x + 1, and moves to
    // 9 so that edge meets the line. A pixel at or right of the guide uses its left edge and moves
    // to 10. Pixel 7 has its edge at 8, 2 away, so it snaps; 13 is 3 away and stays.
    const struct { int in, out; } cases[] = {{7, 9}, {8, 9}, {9, 9}, {10, 10}, {12, 10}, {13, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Context.SnapPixelToGuides(c.in, true), c.out);
    }
    EXPECT_EQ(Context.SnapPixelToGuides(5, false), 4) << "only guides of the asked orientation";
}

TEST_F(ToolContextSnap, SpansAndHalfPixelsSnapToTheNearestGuide)
{
    auto grids = Document->Grids().Clone();
    grids->Guides = {TGuide::Create(true, 10), TGuide::Create(true, 20)};
    Document->SetGrids(*grids);
    Context.SetGuideSnap(true);
    Context.SetGuideSnapDistance(3);
    EXPECT_EQ(Context.GuideSnapDelta(8, 12, true), 2) << "left edge 8 moves onto 10";
    EXPECT_EQ(Context.GuideSnapDelta(11, 18, true), -1) << "left edge 11 is nearer than right edge 18";
    EXPECT_EQ(Context.GuideSnapDelta(0, 5, true), 0);
    EXPECT_EQ(Context.GuideSnapDelta(0, 5, false), 0);
    // In half-pixel units the guides lie at 20 and 40. 27, 7 halves from 20, snaps; 28, 8 halves
    // away, does not; 41 lands on 40.
    EXPECT_EQ(Context.SnapHalfToGuides(27, true), 20);
    EXPECT_EQ(Context.SnapHalfToGuides(28, true), 28) << "8 half pixels away is out of reach";
    EXPECT_EQ(Context.SnapHalfToGuides(41, true), 40);
}

TEST_F(ToolContextSnap, SnapPointFollowsTheGridUnlessSuspended)
{
    auto grids = Document->Grids().Clone();
    grids->Add(TGridDef::Create(16, 16));
    grids->SnapEnabled = true;
    grids->SnapMode = TSnapMode::CellCenter;
    grids->SnapGrid = 0;
    Document->SetGrids(*grids);
    // CellCenter on 16-pixel cells sends (5, 20) to the centre of its cell: x 0..15 gives 8 and y
    // 16..31 gives 24.
    EXPECT_EQ(Context.SnapPoint({5, 20}), (TPoint{8, 24}));
    Context.SetSnapSuspended(true);
    EXPECT_EQ(Context.SnapPoint({5, 20}), (TPoint{5, 20}));
    Context.SetSnapSuspended(false);
    Context.SetDocument(nullptr);
    // With no document there are no grids to follow, so the point passes through unchanged.
    EXPECT_EQ(Context.SnapPoint({5, 20}), (TPoint{5, 20}));
}
