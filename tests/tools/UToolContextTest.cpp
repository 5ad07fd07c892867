/*
 * Drives the tool context through the shared fixture to check its edit cycle. BeginEdit opens a
 * working copy of the active cel. Plot, PlotSpan and the restore calls change only that copy and
 * grow a changed rectangle. FlushPreview announces the pending area, and CommitEdit or CancelEdit
 * closes the edit with a Preview event followed by EditEnded; only a commit with changes records
 * an undo step in History. Further groups cover refusals with status texts, symmetry axes, canvas
 * and tile wrapping, selection clipping, and how document changes clamp the context's indices or
 * cancel its edit.
 */
#include <gtest/gtest.h>

#include "ToolContextFixture.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USheetLayout.h"
#include "model/UStructureCommand.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qm;
using namespace qm::test;

namespace {

using Kind = TToolContextEventKind;

class ToolContextEdit : public TToolContextFixture {};

// This group uses a 10 x 10 document so the centred axes fall at doubled coordinate 10. The other
// groups use the default fixture, which the tests treat as 16 x 16.
class ToolContextSymmetry : public TToolContextFixture {
protected:
    ToolContextSymmetry() : TToolContextFixture(10, 10) {}
};

} // namespace

TEST_F(ToolContextEdit, PlotWithoutAnOpenEditChangesNothing)
{
    // Without BeginEdit, every drawing and closing call is a silent no-op: no events, no pixels
    // and no history step.
    Events.clear();
    Context.Plot(3, 3, 2);
    Context.PlotSpan(3, 0, 5, 2);
    Context.RestorePixel(3, 3);
    Context.FlushPreview();
    Context.CommitEdit("x");
    Context.CancelEdit();
    EXPECT_TRUE(Events.empty());
    EXPECT_TRUE(Cel().IsEmpty());
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(ToolContextEdit, StrokeIsPreviewedThenCommittedAsOneUndoStep)
{
    // A pixel written straight into the cel before the edit shows that the commit patches only the
    // changed area and leaves other pixels alone.
    Cel().SetPixel(5, 5, 7);
    ASSERT_TRUE(Context.BeginEdit());
    EXPECT_TRUE(Context.IsEditing());
    EXPECT_EQ(Context.EditLayer(), 0);
    EXPECT_EQ(Context.EditFrame(), 0);
    Context.Plot(2, 3, 4);
    Context.Plot(4, 6, 4);
    Context.Plot(2, 3, 4); // already holds the index: no growth
    EXPECT_EQ(Working(2, 3), 4);
    EXPECT_EQ(Cel().GetPixel(2, 3), 0) << "the document stays unchanged during the stroke";

    // The pending area is the bounding box of the plots at (2,3) and (4,6), exclusive on the right
    // and bottom: {2, 3, 5, 7}.
    Events.clear();
    Context.FlushPreview();
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Kind, Kind::Preview);
    EXPECT_EQ(Events[0].Area, (TRect{2, 3, 5, 7}));
    Context.FlushPreview();
    EXPECT_EQ(Events.size(), 1u) << "nothing pending, nothing raised";

    // The later plot at (9,9) grows the changed rect. At commit both the Preview and the EditEnded
    // event carry the whole rect {2, 3, 10, 10}, not just the part plotted since the last flush.
    Context.Plot(9, 9, 1);
    Events.clear();
    Context.CommitEdit("Matita");
    EXPECT_FALSE(Context.IsEditing());
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Kind, Kind::Preview);
    EXPECT_EQ(Events[0].Area, (TRect{2, 3, 10, 10}));
    EXPECT_EQ(Events[1].Kind, Kind::EditEnded);
    EXPECT_EQ(Events[1].Area, (TRect{2, 3, 10, 10}));

    EXPECT_EQ(Cel().GetPixel(2, 3), 4);
    EXPECT_EQ(Cel().GetPixel(4, 6), 4);
    EXPECT_EQ(Cel().GetPixel(9, 9), 1);
    EXPECT_EQ(Cel().GetPixel(5, 5), 7);
    ASSERT_TRUE(History.CanUndo());
    EXPECT_EQ(History.UndoDescription(), "Matita");
    // 8 x 7 patch: both copies at one byte per pixel plus 64.
    EXPECT_EQ(History.MemoryUsed(), 2 * 8 * 7 + 64);

    // Undo puts the patch's old pixels back, so only the pixel that was in the cel before the edit
    // remains.
    History.Undo();
    EXPECT_FALSE(History.CanUndo());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(Cel().GetPixel(x, y), (x == 5 && y == 5) ? 7 : 0) << x << "," << y;
}

TEST_F(ToolContextEdit, TwoBeginEditsKeepTheFirstWorkingCopy)
{
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(1, 1, 3);
    TPixelBuffer* first = Context.Working();
    // A second BeginEdit during an edit still succeeds, but keeps the same working buffer together
    // with the stroke already painted into it.
    ASSERT_TRUE(Context.BeginEdit());
    EXPECT_EQ(Context.Working(), first);
    EXPECT_EQ(Working(1, 1), 3);
}

TEST_F(ToolContextEdit, RefusalsShowStatusTexts)
{
    struct Case {
        const char* name;
        TLayerKind kind;
        bool visible;
        bool locked;
        std::string status;
    };
    // In each case BeginEdit refuses with exactly one Status event. When a layer is both hidden
    // and locked, the hidden text wins.
    const Case cases[] = {
        {"reference", TLayerKind::Reference, true, false, "Livello di riferimento: scegli un altro livello per disegnare"},
        {"hidden", TLayerKind::Normal, false, false, "Il livello «Sfondo» è nascosto: mostralo per disegnarci"},
        {"locked", TLayerKind::Normal, true, true, "Il livello «Sfondo» è bloccato: sbloccalo per disegnarci"},
        {"hidden and locked", TLayerKind::Normal, false, true, "Il livello «Sfondo» è nascosto: mostralo per disegnarci"},
    };
    TSpriteLayer& layer = Document->GetLayer(0);
    layer.SetName("Sfondo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer.SetKind(c.kind);
        layer.SetVisible(c.visible);
        layer.SetLocked(c.locked);
        Events.clear();
        EXPECT_FALSE(Context.BeginEdit());
        EXPECT_FALSE(Context.IsEditing());
        ASSERT_EQ(Events.size(), 1u);
        EXPECT_EQ(Events[0].Kind, Kind::Status);
        EXPECT_EQ(Events[0].Message, c.status);
        EXPECT_FALSE(Context.CanEditLayer(0));
    }
    // A Normals layer that is visible and unlocked passes the check, while CanEditLayer(1) stays
    // false.
    layer.SetKind(TLayerKind::Normals);
    layer.SetVisible(true);
    layer.SetLocked(false);
    EXPECT_TRUE(Context.CanEditLayer(0));
    EXPECT_FALSE(Context.CanEditLayer(1));
    EXPECT_TRUE(Context.BeginEdit());
}

TEST_F(ToolContextEdit, RefusalTextFollowsTheLanguage)
{
    Document->GetLayer(0).SetName("Sfondo");
    Document->GetLayer(0).SetLocked(true);
    // The refusal is raised while the language is en, and the expected text comes from the same
    // formatted translation. Switching back to it afterwards leaves the recorded message as it
    // was.
    SetLanguage("en");
    Events.clear();
    EXPECT_FALSE(Context.BeginEdit());
    const std::string expected = TranslateFmt("Il livello «%s» è bloccato: sbloccalo per disegnarci", "Sfondo");
    SetLanguage("it");
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_NE(Events[0].Message.find("Sfondo"), std::string::npos);
    EXPECT_EQ(Events[0].Message, expected);
    EXPECT_EQ(Events[0].Message.find("bloccato"), std::string::npos) << "translated, not the Italian source";
}

TEST_F(ToolContextEdit, CancelRaisesPreviewAndEmptyEditEndedWithoutHistory)
{
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(1, 2, 3);
    Context.FlushPreview();
    Context.Plot(6, 4, 3);
    Events.clear();
    // Cancel still raises a Preview, covering both plots as {1, 2, 7, 5} although only (6,4) was
    // pending. EditEnded then carries an empty area because nothing is committed.
    Context.CancelEdit();
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Kind, Kind::Preview);
    EXPECT_EQ(Events[0].Area, (TRect{1, 2, 7, 5}));
    EXPECT_EQ(Events[1].Kind, Kind::EditEnded);
    EXPECT_TRUE(Events[1].Area.IsEmpty());
    EXPECT_TRUE(Cel().IsEmpty());
    EXPECT_FALSE(History.CanUndo());
    Events.clear();
    Context.CancelEdit();
    EXPECT_TRUE(Events.empty()) << "EditEnded only when an edit was open";
}

TEST_F(ToolContextEdit, PaintingThenRestoringCommitsNothing)
{
    Cel().SetPixel(3, 3, 5);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(3, 3, 2);
    Context.Plot(4, 3, 2);
    // Restoring both painted pixels from the untouched cel shrinks the changed rect back to empty.
    // The commit therefore records no undo step, though EditEnded is still raised with an empty
    // area.
    Context.RestorePixel(3, 3);
    Context.RestoreArea({4, 3, 5, 4});
    EXPECT_EQ(Working(3, 3), 5);
    EXPECT_TRUE(Context.ChangedRect().IsEmpty());
    Events.clear();
    Context.CommitEdit("Matita");
    ASSERT_EQ(EventsOf(Kind::EditEnded).size(), 1u);
    EXPECT_TRUE(EventsOf(Kind::EditEnded)[0].Area.IsEmpty());
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(ToolContextEdit, RestoreDirtyBringsBackTheUntouchedCel)
{
    Cel().SetPixel(2, 2, 6);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(2, 2, 1);
    Context.Plot(8, 9, 1);
    Context.FlushPreview();
    // RestoreDirty copies the untouched cel back over everything changed. The next flush still
    // reports the former area {2, 2, 9, 10}, so views repaint it.
    Context.RestoreDirty();
    EXPECT_EQ(Working(2, 2), 6);
    EXPECT_EQ(Working(8, 9), 0);
    Events.clear();
    Context.FlushPreview();
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Area, (TRect{2, 2, 9, 10}));
}

TEST_F(ToolContextEdit, ReplaceWorkingMarksTheWholeCel)
{
    ASSERT_TRUE(Context.BeginEdit());
    TPixelBuffer replacement(16, 16);
    replacement.SetPixel(15, 0, 2);
    // The whole working copy is replaced, yet only the pixel that differs from the cel, (15,0),
    // enters the changed rect.
    Context.ReplaceWorking(replacement);
    EXPECT_EQ(Working(15, 0), 2);
    EXPECT_EQ(Context.ChangedRect(), (TRect{15, 0, 16, 1}));
    TPixelBuffer wrongSize(4, 4);
    wrongSize.Clear(3);
    Context.ReplaceWorking(wrongSize);
    EXPECT_EQ(Context.Working()->Width(), 16) << "a buffer of another size is ignored";
    Context.CommitEdit("Sostituisci");
    EXPECT_EQ(Cel().GetPixel(15, 0), 2);
}

TEST_F(ToolContextEdit, OriginalPixelReadsTheUntouchedCel)
{
    Cel().SetPixel(1, 1, 4);
    // OriginalPixel reads the cel even before an edit. Coordinates off the cel read 0, and during
    // an edit it ignores the working copy.
    EXPECT_EQ(Context.OriginalPixel(1, 1), 4);
    EXPECT_EQ(Context.OriginalPixel(-1, 1), 0);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(1, 1, 2);
    EXPECT_EQ(Context.OriginalPixel(1, 1), 4);
}

TEST_F(ToolContextEdit, ExtraCommandAloneOrAfterThePatch)
{
    std::string log;
    ASSERT_TRUE(Context.BeginEdit());
    // The fake command logs its name followed by x when executed and u when undone. An edit with
    // no changes commits only the extra command, under that command's own description.
    Context.CommitEdit("Matita", std::make_unique<TFakeCommand>(&log, "A"));
    EXPECT_EQ(log, "Ax");
    EXPECT_EQ(History.UndoDescription(), "A") << "the extra command alone keeps its own description";

    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(0, 0, 3);
    // With a non-empty patch, the undo step is named by the commit text and holds both the patch
    // and the extra command.
    Context.CommitEdit("Incolla", std::make_unique<TFakeCommand>(&log, "B"));
    EXPECT_EQ(History.UndoDescription(), "Incolla");
    EXPECT_EQ(Cel().GetPixel(0, 0), 3);
    log.clear();
    // Undo reverts the extra command first; the patch, undone second, is visible in the cel.
    bool pixelRestoredBeforeExtra = true;
    // The log string also serves as the subscription owner. The flag records whether a Pixels
    // change arrives after the extra command has logged its undo "Bu".
    Document->Subscribe(&log, [&](TSpriteDocument&, const TDocumentChange& AChange) {
        if (AChange.Kind == TDocumentChangeKind::Pixels && log.empty()) pixelRestoredBeforeExtra = true;
        if (AChange.Kind == TDocumentChangeKind::Pixels && log == "Bu") pixelRestoredBeforeExtra = false;
    });
    History.Undo();
    Document->Unsubscribe(&log);
    EXPECT_EQ(log, "Bu");
    EXPECT_FALSE(pixelRestoredBeforeExtra);
    EXPECT_EQ(Cel().GetPixel(0, 0), 0);
}

TEST_F(ToolContextEdit, FailedCommitStillTellsTheViews)
{
    std::string log;
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(3, 4, 2);
    Context.FlushPreview();
    Context.Plot(5, 4, 2);
    Events.clear();
    // The third argument makes the fake fail. CommitEdit rethrows ESpriteError but still closes
    // the edit, raises a Preview for {3, 4, 6, 5} and an empty EditEnded, and leaves History
    // without a step.
    EXPECT_THROW(Context.CommitEdit("Matita", std::make_unique<TFakeCommand>(&log, "A", true)), ESpriteError);
    EXPECT_FALSE(Context.IsEditing());
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Kind, Kind::Preview);
    EXPECT_EQ(Events[0].Area, (TRect{3, 4, 6, 5}));
    EXPECT_EQ(Events[1].Kind, Kind::EditEnded);
    EXPECT_TRUE(Events[1].Area.IsEmpty());
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(ToolContextSymmetry, VerticalSymmetryMirrorsAroundTheCentredAxis)
{
    Context.SetSymmetry(TSymmetryMode::Vertical);
    // The centred axis at doubled x 10 mirrors x to 9 - x: 2 goes to 7 and 4 goes to 5.
    EXPECT_EQ(Context.AxisX2(), 10);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(2, 5, 1);
    Context.Plot(4, 6, 2);
    EXPECT_EQ(Working(2, 5), 1);
    EXPECT_EQ(Working(7, 5), 1);
    EXPECT_EQ(Working(4, 6), 2);
    EXPECT_EQ(Working(5, 6), 2);
}

TEST_F(ToolContextSymmetry, ModesExpandIntoTheirPoints)
{
    const struct {
        TSymmetryMode mode;
        std::vector<TPoint> points;
    } cases[] = {
        {TSymmetryMode::None, {{1, 2}}},
        {TSymmetryMode::Vertical, {{1, 2}, {8, 2}}},
        {TSymmetryMode::Horizontal, {{1, 2}, {1, 7}}},
        {TSymmetryMode::Both, {{1, 2}, {8, 2}, {1, 7}, {8, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Context.SetSymmetry(c.mode);
        ASSERT_TRUE(Context.BeginEdit());
        // The span from 2 to 1 is reversed and paints nothing. The count of index-3 pixels
        // therefore equals the plot at (1,2) plus its mirrors: x to 9 - x and y to 9 - y.
        Context.Plot(1, 2, 3);
        Context.PlotSpan(2, 1, 1, 3);
        int painted = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) painted += Working(x, y) == 3;
        EXPECT_EQ(painted, static_cast<int>(c.points.size()));
        for (const auto& p : c.points) EXPECT_EQ(Working(p.X, p.Y), 3);
        // Cancelling drops the working copy, so each case starts again from the empty cel.
        Context.CancelEdit();
    }
}

TEST_F(ToolContextSymmetry, AxesMayBePlacedByTheUser)
{
    Events.clear();
    Context.SetAxisX2(5); // axis through the centre of pixel 2
    // Setting the same axis twice raises a single Overlay event.
    Context.SetAxisX2(5);
    EXPECT_EQ(EventsOf(Kind::Overlay).size(), 1u);
    Context.SetSymmetry(TSymmetryMode::Vertical);
    ASSERT_TRUE(Context.BeginEdit());
    // With AxisX2 at 5, the mirror of x is 4 - x. So 0 goes to 4, 2 maps onto itself and 8 goes to
    // -4.
    Context.Plot(0, 0, 1);
    EXPECT_EQ(Working(4, 0), 1);
    Context.Plot(2, 1, 1);
    EXPECT_EQ(Working(2, 1), 1);
    Context.Plot(8, 2, 1); // mirror at -4 is outside and skipped
    EXPECT_EQ(Working(8, 2), 1);
}

TEST_F(ToolContextEdit, CanvasWrapMapsBothWays)
{
    Context.SetWrapCanvasX(true);
    ASSERT_TRUE(Context.BeginEdit());
    // Horizontal wrap takes x modulo the width 16, so -1 becomes 15 and 16 becomes 0. A y off the
    // cel is dropped while vertical wrap is off.
    Context.Plot(-1, 3, 1);
    Context.Plot(16, 3, 2);
    Context.Plot(3, -1, 3); // no vertical wrap: dropped
    EXPECT_EQ(Working(15, 3), 1);
    EXPECT_EQ(Working(0, 3), 2);
    // The changed rect is the bounding box of columns 0 and 15, so it spans the whole row.
    EXPECT_EQ(Context.ChangedRect(), (TRect{0, 3, 16, 4}));
    Context.SetWrapCanvasY(true);
    // Wrapping works across several widths: -33 and -17 both reduce to 15 modulo 16.
    Context.Plot(-33, -17, 4);
    EXPECT_EQ(Working(15, 15), 4);
    // The span from 14 to 17 on row 5 splits at the edge into 14 and 15 plus the wrapped 0 and 1.
    Context.PlotSpan(5, 14, 17, 5);
    EXPECT_EQ(Working(14, 5), 5);
    EXPECT_EQ(Working(15, 5), 5);
    EXPECT_EQ(Working(0, 5), 5);
    EXPECT_EQ(Working(1, 5), 5);
}

TEST_F(ToolContextEdit, CanvasWrapDoesNotApplyToSheets)
{
    // Once a sheet layout is set, canvas wrap no longer applies and both off-canvas plots are
    // dropped.
    Document->SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    Context.SetWrapCanvasX(true);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(-1, 3, 1);
    Context.Plot(16, 3, 1);
    EXPECT_TRUE(Context.ChangedRect().IsEmpty());
}

class ToolContextTileWrap : public TToolContextFixture {
protected:
    // A 48 x 16 canvas holds three 16 x 16 cells in one row for the tile-wrap tests.
    ToolContextTileWrap() : TToolContextFixture(48, 16) {}
};

TEST_F(ToolContextTileWrap, StrokeWrapsInsideTheCellWhereItStarted)
{
    Document->SetSheet(TSheetLayout::Create(16, 16, 3, 1, 0, 0));
    Context.SetWrapTiles(true);
    ASSERT_TRUE(Context.BeginEdit());
    // The stroke starts at x 16, in the second cell [16, 32), and later points wrap into that
    // cell. So 33 becomes 17 even though it lies in the third cell, and 15 becomes 31.
    Context.Plot(16, 4, 1);
    Context.Plot(33, 4, 2);
    Context.Plot(15, 5, 3);
    EXPECT_EQ(Working(16, 4), 1);
    EXPECT_EQ(Working(17, 4), 2);
    EXPECT_EQ(Working(33, 4), 0);
    EXPECT_EQ(Working(31, 5), 3);
    Context.CommitEdit("Matita");

    ASSERT_TRUE(Context.BeginEdit());
    // The new edit starts at 40, in the third cell [32, 48), so 63 wraps to 63 - 16 = 47.
    Context.Plot(40, 2, 4);
    Context.Plot(47 + 16, 2, 4);
    EXPECT_EQ(Working(47, 2), 4) << "a new edit takes the cell of its own first point";
}

TEST_F(ToolContextTileWrap, PointsInTheMarginBeforeTheFirstCellAreDropped)
{
    Document->Resize(36, 18, TCanvasAnchor::TopLeft);
    Document->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 2, 1)); // margin 1, spacing 2
    Context.SetWrapTiles(true);
    ASSERT_TRUE(Context.BeginEdit());
    // Until a point lands in a cell, the stroke has no cell to wrap into, so margin and spacing
    // points are dropped. Once (20,5) fixes the second cell, points outside it wrap by 16, even
    // from the gap.
    Context.Plot(0, 0, 1);   // margin
    Context.Plot(17, 5, 1);  // spacing gap
    EXPECT_TRUE(Context.ChangedRect().IsEmpty());
    Context.Plot(20, 5, 2);  // second cell: (19, 1)-(35, 17)
    Context.Plot(17, 6, 3);  // wraps to 17 + 16 = 33
    Context.Plot(36, 6, 4);  // wraps to 20
    EXPECT_EQ(Working(20, 5), 2);
    EXPECT_EQ(Working(33, 6), 3);
    EXPECT_EQ(Working(20, 6), 4);
}

TEST_F(ToolContextTileWrap, MirroredPointsInSpacingAreSkipped)
{
    Document->Resize(34, 16, TCanvasAnchor::TopLeft);
    // With spacing 2 and no margin, the cells cover x 0..15 and 18..33.
    Document->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 2, 0));
    Context.SetWrapTiles(true);
    Context.SetSymmetry(TSymmetryMode::Vertical);
    Context.SetAxisX2(35); // mirrors x to 34 - x
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(18, 3, 1); // mirror 16 lies in the spacing
    EXPECT_EQ(Working(18, 3), 1);
    EXPECT_EQ(Working(16, 3), 0);
    Context.Plot(20, 3, 2); // mirror 14 lies in the first cell
    // The mirrored point is painted where it falls in the first cell. It is not wrapped into the
    // stroke's cell, where 14 would have become 30.
    EXPECT_EQ(Working(14, 3), 2);
}

TEST_F(ToolContextEdit, OnlyOpaqueLooksAtTheUntouchedCel)
{
    Cel().SetPixel(1, 1, 5);
    ASSERT_TRUE(Context.BeginEdit());
    // The fourth argument restricts the plot by the untouched cel. (1,1) holds 5 there and takes
    // the 2, while (2,1) is 0 in the cel, so the plot of 3 is skipped despite the earlier paint.
    Context.Plot(1, 1, 2, true);
    Context.Plot(2, 1, 2, false);
    Context.Plot(2, 1, 3, true); // painted earlier in this stroke, but 0 in the cel
    EXPECT_EQ(Working(1, 1), 2);
    EXPECT_EQ(Working(2, 1), 2);
}

TEST_F(ToolContextEdit, SelectionClipsPlotsAndSpansUnlessIgnored)
{
    auto selection = TSelection::Create(16, 16);
    // The selection covers columns 4 to 7 on every row. InSelection is false outside it and for
    // coordinates off the canvas.
    selection->SelectRect({4, 0, 8, 16});
    Document->SetSelection(*selection);
    EXPECT_TRUE(Context.InSelection(5, 5));
    EXPECT_FALSE(Context.InSelection(3, 5));
    EXPECT_FALSE(Context.InSelection(-1, 5));
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(3, 0, 1);
    Context.Plot(4, 0, 1);
    // The span from -5 to 30 is clipped to the selected columns. The flushed area {4, 0, 8, 2}
    // holds only the pixels actually painted.
    Context.PlotSpan(1, -5, 30, 2);
    EXPECT_EQ(Working(3, 0), 0);
    EXPECT_EQ(Working(4, 0), 1);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Working(x, 1), x >= 4 && x < 8 ? 2 : 0) << x;
    Events.clear();
    Context.FlushPreview();
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Area, (TRect{4, 0, 8, 2}));

    // With the selection ignored, plots and spans reach the whole row again, limited only by the
    // canvas.
    Context.SetIgnoreSelection(true);
    Context.Plot(0, 2, 3);
    Context.PlotSpan(3, 0, 15, 3);
    EXPECT_EQ(Working(0, 2), 3);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Working(x, 3), 3);
}

TEST_F(ToolContextEdit, PlotSpanEqualsPlottingEachPixel)
{
    // With and without a per-pixel mapping the span must land where single plots land.
    const struct {
        const char* name;
        TSymmetryMode symmetry;
        bool wrap;
    } cases[] = {{"direct", TSymmetryMode::None, false},
                 {"symmetry", TSymmetryMode::Both, false},
                 {"wrap", TSymmetryMode::None, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Context.SetSymmetry(c.symmetry);
        Context.SetWrapCanvasX(c.wrap);
        ASSERT_TRUE(Context.BeginEdit());
        // The spans on row 6 are cloned before CancelEdit discards them, then compared with single
        // plots from -3 to 9 on a fresh working copy.
        Context.PlotSpan(6, -3, 9, 4);
        Context.PlotSpan(7, 5, 4, 4); // reversed: nothing
        auto spans = Context.Working()->Clone();
        Context.CancelEdit();
        ASSERT_TRUE(Context.BeginEdit());
        for (int x = -3; x <= 9; ++x) Context.Plot(x, 6, 4);
        EXPECT_TRUE(spans->SameAs(Context.Working()));
        Context.CancelEdit();
    }
}

TEST_F(ToolContextEdit, SwappedFacesPaintTheOppositeSideOnMirroredPoints)
{
    Context.SetFaceColor(TIsoPlane::Left, 2);
    Context.SetFaceColor(TIsoPlane::Right, 3);
    // With swapped faces, a mirrored point painted with the Left face colour 2 gets the Right
    // colour 3, and the reverse. Other indices, such as 5, are mirrored unchanged, from x 1 to 14.
    Context.SetIsoSwapFaces(true);
    Context.SetSymmetry(TSymmetryMode::Vertical);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(1, 0, 2);
    Context.Plot(1, 1, 3);
    Context.Plot(1, 2, 5);
    EXPECT_EQ(Working(1, 0), 2);
    EXPECT_EQ(Working(14, 0), 3);
    EXPECT_EQ(Working(14, 1), 2);
    EXPECT_EQ(Working(14, 2), 5);
}

TEST_F(ToolContextEdit, LayerAndFrameChangesCancelAndAnnounce)
{
    Document->AddLayer("Due", -1);
    Document->AddFrame(-1, 100);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(1, 1, 1);
    Events.clear();
    // Switching layer during an edit cancels it first, so Preview and EditEnded come before the
    // Layer event. Setting the same layer again raises nothing.
    Context.SetLayerIndex(1);
    EXPECT_FALSE(Context.IsEditing());
    ASSERT_EQ(Events.size(), 3u);
    EXPECT_EQ(Events[0].Kind, Kind::Preview);
    EXPECT_EQ(Events[1].Kind, Kind::EditEnded);
    EXPECT_EQ(Events[2].Kind, Kind::Layer);
    Events.clear();
    Context.SetLayerIndex(1);
    EXPECT_TRUE(Events.empty());

    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 0));
    ASSERT_TRUE(Context.BeginEdit());
    Events.clear();
    // Switching frame also cancels the edit and drops the frame-data selection, with Frame as the
    // last event.
    Context.SetFrameIndex(1);
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_TRUE(Context.DataSelection().IsNone());
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back().Kind, Kind::Frame);
    EXPECT_EQ(Context.ActiveCel().Width(), 16);
}

TEST_F(ToolContextEdit, DocumentChangesClampIndices)
{
    Document->AddLayer("Due", -1);
    Document->AddFrame(-1, 100);
    Context.SetLayerIndex(1);
    Context.SetFrameIndex(1);
    ASSERT_TRUE(Context.BeginEdit());
    Events.clear();
    // Deleting the layer the context points at cancels the edit and clamps the index to the
    // remaining layer 0, with one Layer event. Deleting frame 1 clamps the frame index the same
    // way.
    Document->DeleteLayer(1);
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(Context.LayerIndex(), 0);
    EXPECT_EQ(EventsOf(Kind::Layer).size(), 1u);
    Events.clear();
    Document->DeleteFrame(1);
    EXPECT_EQ(Context.FrameIndex(), 0);
    EXPECT_EQ(EventsOf(Kind::Frame).size(), 1u);
}

// An undo that takes a recorded frame back turns the animation static again, and the document
// tells the kind before the frames. Whoever hears any of those changes after the context (a view,
// a listener of the context's own events, a refusal's check of its cause) reads its indices in
// range; a listener that fails on one change keeps the context from none of the others.
TEST_F(ToolContextEdit, EveryoneWhoHearsAStructureStepReadsIndicesInRange)
{
    auto picture = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
    TSpriteDocument& document = *picture;
    // The context is detached first so that the failing listener subscribes to the new document
    // before the context does, and so hears each change earlier.
    Context.SetDocument(nullptr);
    int failing = 0, later = 0;
    bool fail = false;
    // A listener that came before the context and fails on the kind, as a faulty view would.
    document.Subscribe(&failing, [&](TSpriteDocument&, const TDocumentChange& AChange) {
        if (fail && AChange.Kind == TDocumentChangeKind::Kind) throw std::runtime_error("a view failed");
    });
    Context.SetDocument(&document);
    std::vector<std::string> stale;
    // read fetches the cel at the context's current indices. An out_of_range there means that
    // listener ran while the indices were stale, and it is recorded instead of rethrown.
    const auto read = [&](const char* AWho) {
        try {
            (void)document.Cel(Context.LayerIndex(), Context.FrameIndex());
        } catch (const std::out_of_range& e) {
            stale.push_back(std::string(AWho) + ": " + e.what());
        }
    };
    document.Subscribe(&later, [&](TSpriteDocument&, const TDocumentChange&) { read("a later subscriber"); });
    Context.Subscribe(&later, [&](TToolContext&, const TToolContextEvent&) { read("a listener of the context"); });
    const auto step = [&](const char* AName, std::function<void()> AEdit) {
        History.Execute(std::make_unique<TStructureCommand>(document, AName, std::move(AEdit)));
    };
    // The first step converts the picture to an animation and duplicates frame 0; the second adds
    // a layer. After the two steps, frame 1 and layer 1 exist and the test selects them.
    step("Registra frame", [&] {
        document.ConvertToAnimation();
        document.DuplicateFrame(0);
    });
    step("Nuovo livello", [&] { document.AddLayer("Due", -1); });
    Context.SetFrameIndex(1);
    Context.SetLayerIndex(1);
    // The refusal's check also reads the indices, so it too has to see them in range whenever the
    // context calls it.
    Context.ShowRefusal("refused", [&](const TToolContext&) {
        read("a refusal's check");
        return true;
    });
    // Two undos take back the layer and then the recording, two redos reapply them, and two more
    // undos end on a static document with both indices at 0.
    for (const bool redo : {false, false, true, true, false, false}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        EXPECT_NO_THROW(redo ? History.Redo() : History.Undo());
    }
    EXPECT_TRUE(stale.empty()) << stale.front();
    EXPECT_EQ(document.Kind(), TDocumentKind::Static);
    EXPECT_EQ(Context.FrameIndex(), 0);
    EXPECT_EQ(Context.LayerIndex(), 0);

    // The recording is redone and frame 1 selected again, then the early listener throws on the
    // Kind change. Undo propagates that throw, yet the context still hears the frame change and
    // moves to frame 0.
    History.Redo();
    Context.SetFrameIndex(1);
    fail = true;
    EXPECT_THROW(History.Undo(), std::runtime_error);
    EXPECT_EQ(document.FrameCount(), 1);
    EXPECT_EQ(Context.FrameIndex(), 0) << "the context heard the frames after the failure";
    EXPECT_TRUE(stale.empty()) << stale.front();
    // The context listener is removed and the context detached while the local document still
    // exists.
    Context.Unsubscribe(&later);
    Context.SetDocument(nullptr);
}

TEST_F(ToolContextEdit, AnEditWhoseCelMovedAwayIsDropped)
{
    // Deleting a layer below the edited one keeps the current index valid, but the index now
    // names another layer: committing would patch the wrong cel.
    Document->AddLayer("Due", -1);
    Context.SetLayerIndex(1);
    ASSERT_TRUE(Context.BeginEdit());
    Context.Plot(2, 2, 3);
    // The layer appended above leaves layer 1 in place. Deleting layer 0 then shifts the edited
    // layer down while the index stays 1, so the edit is dropped and neither cel receives the
    // plot.
    Document->AddLayer("Tre", -1);
    EXPECT_TRUE(Context.IsEditing()) << "a layer added above leaves the edited cel in place";
    Document->DeleteLayer(0);
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(Context.LayerIndex(), 1);
    EXPECT_TRUE(Document->Cel(0, 0).IsEmpty());
    EXPECT_TRUE(Document->Cel(1, 0).IsEmpty());
}

TEST_F(ToolContextEdit, PaletteChangeLowersColoursAndAlwaysAnnounces)
{
    Context.SetPrimaryIndex(8);
    Context.SetSecondaryIndex(3);
    Events.clear();
    // After both removals the primary reads 6 and the secondary keeps 3, and each removal raised
    // its own Colors event.
    Document->Palette().Remove(8, 0);
    Document->Palette().Remove(7, 0);
    EXPECT_EQ(Context.PrimaryIndex(), 6);
    EXPECT_EQ(Context.SecondaryIndex(), 3);
    EXPECT_EQ(EventsOf(Kind::Colors).size(), 2u);
}

TEST_F(ToolContextEdit, SizeChangeCancelsAndRecentresTheAxes)
{
    ASSERT_TRUE(Context.BeginEdit());
    Events.clear();
    // Resizing to 20 x 12 cancels the open edit and recentres both axes at the new size, as
    // doubled coordinates, with an Overlay event.
    Document->Resize(20, 12, TCanvasAnchor::TopLeft);
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(Context.AxisX2(), 20);
    EXPECT_EQ(Context.AxisY2(), 12);
    EXPECT_FALSE(EventsOf(Kind::Overlay).empty());
}

TEST_F(ToolContextEdit, SetDocumentResetsStateAndAnnouncesInOrder)
{
    Context.SetPrimaryIndex(5);
    Context.SetSecondaryIndex(2);
    Document->AddLayer("Due", -1);
    Context.SetLayerIndex(1);
    ASSERT_TRUE(Context.BeginEdit());
    Context.SetOverlayLine({0, 0}, {3, 3});
    TSpriteDocument other(TDocumentKind::Static, 8, 6);
    Events.clear();
    // Switching documents cancels the edit, clears the overlay line and resets indices for the new
    // document. Its announcements end with FrameData, Colors, Layer, Frame and Terrain, in that
    // order.
    Context.SetDocument(&other);
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_FALSE(Context.OverlayLine().Active);
    EXPECT_EQ(Context.LayerIndex(), 0);
    EXPECT_EQ(Context.PrimaryIndex(), 0) << "empty palette";
    EXPECT_EQ(Context.SecondaryIndex(), 0);
    EXPECT_EQ(Context.NormalPrimary(), 1);
    EXPECT_EQ(Context.AxisX2(), 8);
    EXPECT_EQ(Context.AxisY2(), 6);
    EXPECT_EQ(Context.TerrainSet(), -1);
    EXPECT_EQ(Context.FrameDataType(), -1);
    ASSERT_GE(Events.size(), 5u);
    const Kind tail[] = {Kind::FrameData, Kind::Colors, Kind::Layer, Kind::Frame, Kind::Terrain};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Events[Events.size() - 5 + i].Kind, tail[i]) << i;

    // Changes of the old document no longer reach the context.
    Events.clear();
    // The context no longer hears the old document's palette change, while the new document's
    // change raises one Colors event.
    Document->Palette().Add(0xFFFFFFFF, "");
    EXPECT_TRUE(Events.empty());
    other.Palette().Add(0xFFFFFFFF, "");
    EXPECT_EQ(EventsOf(Kind::Colors).size(), 1u);
    Context.SetDocument(Document.get());
    EXPECT_EQ(Context.PrimaryIndex(), 1);
}

TEST_F(ToolContextEdit, ListenersAddedDuringAnEventStartWithTheNext)
{
    int late = 0;
    int once = 0;
    int owner = 0;
    // This listener unsubscribes itself and subscribes another during dispatch. The newcomer first
    // hears the next event, so late stays 0 after "uno" and reaches 1 after "due".
    Context.Subscribe(&once, [&](TToolContext&, const TToolContextEvent&) {
        ++once;
        Context.Unsubscribe(&once);
        Context.Subscribe(&owner, [&](TToolContext&, const TToolContextEvent&) { ++late; });
    });
    Context.Subscribe(&late, TToolContextHandler{}); // unassigned handlers are not kept
    Context.ShowStatus("uno");
    EXPECT_EQ(once, 1);
    EXPECT_EQ(late, 0);
    Context.ShowStatus("due");
    EXPECT_EQ(once, 1);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(EventsOf(Kind::Status).back().Message, "due");
    Context.Unsubscribe(&owner);
}

TEST_F(ToolContextEdit, OptionsChangedAndSheetChangesAskToolsToResync)
{
    Events.clear();
    // An explicit OptionsChanged and a sheet-layout change each raise one ToolOptions event.
    Context.OptionsChanged();
    Document->SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    EXPECT_EQ(EventsOf(Kind::ToolOptions).size(), 2u);
}

TEST_F(ToolContextEdit, ExecuteCommandGoesThroughTheHistory)
{
    std::string log;
    // ExecuteCommand runs the command through History, so it executes once (logged Ax) and can
    // then be undone (Au).
    Context.ExecuteCommand(std::make_unique<TFakeCommand>(&log, "A"));
    EXPECT_EQ(log, "Ax");
    EXPECT_TRUE(History.CanUndo());
    History.Undo();
    EXPECT_EQ(log, "AxAu");
}
