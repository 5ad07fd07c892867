/*
 * Checks the frame data tool on a 16 x 16 animation of three frames with four data types: drawing,
 * moving and resizing boxes with exact resulting rectangles, dragging and placing points, deleting
 * with secondary presses, toggling events, cancelling, committing into the frame where the gesture
 * began, and refusing with status texts. While a drag is open, the context holds a preview copy of
 * the frame data and the document stays unchanged. The release writes the result as one undo step
 * with a given description, while cancelled or motionless gestures add none.
 */
#include <gtest/gtest.h>

#include "DataToolTestUtils.h"
#include "model/ULocalization.h"
#include "tools/UToolFrameData.h"

using namespace qm;
using namespace qm::test;

namespace {

constexpr auto Primary = TPointerButton::Primary;
constexpr auto Secondary = TPointerButton::Secondary;
const TToolModifiers Shift{TToolModifier::Shift};

// The values follow the order in which the constructor adds the types, so Use passes them as type
// indexes.
enum TType { Hit, Anchor, Muzzle, Step };

// A 16 x 16 animation of three frames with the types hit (box), anchor and muzzle (points) and
// step (event).
class FrameDataTool : public ::testing::Test {
protected:
    FrameDataTool()
    {
        // Two added frames give three in all, for the tests that change or delete frames
        // mid-gesture.
        Document.AddFrame(-1, 100);
        Document.AddFrame(-1, 100);
        TFrameDataTypes types;
        types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
        types.Add(TFrameDataType::Create("anchor", TFrameDataKind::Point, 1));
        types.Add(TFrameDataType::Create("muzzle", TFrameDataKind::Point, 2));
        types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 3));
        Document.SetFrameDataTypes(types);
        Context.SetDocument(&Document);
    }

    void Use(TType AType) { Context.SetFrameDataType(AType); }
    // Reads the document's committed data, never the preview.
    const TFrameData& Data(int32_t AFrame = 0) const { return Document.GetFrame(AFrame).Data(); }
    void SetData(const TFrameData& AData, int32_t AFrame = 0) { Document.SetFrameData(AFrame, AData); }

    // Members are initialised in declaration order, so History and Document exist before the
    // context that uses them, and the context exists before the tool that takes it.
    THistory History{int64_t{1} << 30};
    TSpriteDocument Document{TDocumentKind::Animation, 16, 16};
    TToolContext Context{&History};
    TFrameDataTool Tool{Context};
};

} // namespace

// Rectangles are read as left, top, right and bottom with the far edges exclusive, so a click at
// (4, 6) gives {4, 6, 5, 7}. Dragging from (5, 5) to (2, 9) spans 4 by 5 pixels. With Shift that
// becomes a 5 by 5 square that grows leftward from the fixed right edge 6, giving left 1.
TEST_F(FrameDataTool, BoxGestures)
{
    // Moves keep the box inside the canvas. Box {2, 2, 6, 5} dragged by (37, -12) stops at right
    // 16 and top 0, giving {12, 0, 16, 3}. A press from outside is clamped, so (-4, 30) becomes
    // pixel (0, 15).
    const struct {
        const char* Name;
        std::vector<TRect> Boxes;  // before
        std::vector<TPoint> Path;
        TToolModifiers Modifiers;
        std::vector<TRect> Expected;
        const char* Description;  // null: no undo step
    } cases[] = {
        {"click on empty canvas", {}, {{4, 6}}, {}, {{4, 6, 5, 7}}, "Nuovo rettangolo"},
        {"drag down and left", {}, {{5, 5}, {2, 9}}, {}, {{2, 5, 6, 10}}, "Nuovo rettangolo"},
        {"squared with Shift", {}, {{5, 5}, {2, 9}}, Shift, {{1, 5, 6, 10}}, "Nuovo rettangolo"},
        {"square cut at the canvas edge", {}, {{12, 5}, {13, 15}}, Shift, {{12, 5, 16, 16}}, "Nuovo rettangolo"},
        {"started outside the canvas", {}, {{-4, 30}}, {}, {{0, 15, 1, 16}}, "Nuovo rettangolo"},
        {"move", {{2, 2, 6, 5}}, {{3, 3}, {6, 4}}, {}, {{5, 3, 9, 6}}, "Sposta il rettangolo"},
        {"move stops at the edge", {{2, 2, 6, 5}}, {{3, 3}, {40, -9}}, {}, {{12, 0, 16, 3}}, "Sposta il rettangolo"},
        {"resize by the bottom-right corner", {{2, 2, 6, 5}}, {{5, 4}, {9, 10}}, Shift, {{2, 2, 10, 11}},
         "Ridimensiona il rettangolo"},
        {"resize by the top-left corner past the other",
         {{2, 2, 6, 5}}, {{2, 2}, {9, 8}}, {}, {{5, 4, 10, 9}}, "Ridimensiona il rettangolo"},
        {"one pixel wide boxes always move", {{3, 2, 4, 8}}, {{3, 2}, {5, 2}}, {}, {{5, 2, 6, 8}},
         "Sposta il rettangolo"},
        {"the box drawn last is grabbed", {{0, 0, 8, 8}, {4, 4, 12, 12}}, {{6, 6}, {7, 6}}, {},
         {{0, 0, 8, 8}, {5, 4, 13, 12}}, "Sposta il rettangolo"},
        {"a click without motion", {{2, 2, 6, 5}}, {{3, 3}}, {}, {{2, 2, 6, 5}}, nullptr},
    };
    // Resizing past the opposite corner flips the box. Pressing the top-left corner of {2, 2, 6,
    // 5} keeps its last pixel (5, 4) fixed, and dragging to (9, 8) gives {5, 4, 10, 9}.
    Use(Hit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrameData start;
        for (const TRect& r : c.Boxes) start.AddBox("hit", r);
        SetData(start);
        // Clearing per case makes UndoSteps count only this case's step.
        History.Clear();
        Tool.PointerDown(Ptr(c.Path[0].X, c.Path[0].Y, Primary, c.Modifiers));
        for (size_t i = 1; i < c.Path.size(); ++i)
            Tool.PointerMove(Ptr(c.Path[i].X, c.Path[i].Y, Primary, c.Modifiers));
        // The document is still equal to the start while the pointer is down.
        EXPECT_TRUE(Data().SameAs(&start));  // the document waits for the release
        ASSERT_NE(Context.PreviewFrameData(), nullptr);
        Tool.PointerUp(Ptr(c.Path.back().X, c.Path.back().Y, Primary, c.Modifiers));
        EXPECT_EQ(Context.PreviewFrameData(), nullptr);
        EXPECT_EQ(Tool.Mode(), TFrameDataMode::Idle);
        std::vector<TRect> boxes;
        for (const auto& box : Data().Boxes()) boxes.push_back(box.Rect);
        EXPECT_EQ(boxes, c.Expected);
        EXPECT_EQ(UndoSteps(History), c.Description ? 1 : 0);
        if (c.Description) {
            EXPECT_EQ(History.UndoDescription(), Translate(c.Description));
        }
        // The selection points at a box even after a click without motion.
        EXPECT_EQ(Context.DataSelection().Kind, TFrameDataKind::Box);
    }
}

TEST_F(FrameDataTool, ThePreviewShowsTheDragAsItGoes)
{
    Use(Hit);
    TContextLog log(Context);
    Tool.PointerDown(Ptr(1, 1));
    Tool.PointerMove(Ptr(3, 4));
    const TFrameData* preview = Context.PreviewFrameData();
    ASSERT_NE(preview, nullptr);
    // During the drag the context shows the preview, which already holds the box from (1, 1) to
    // (3, 4) as {1, 1, 4, 5}.
    EXPECT_EQ(Context.ShownFrameData(), preview);
    ASSERT_EQ(preview->Boxes().size(), 1u);
    EXPECT_EQ(preview->Boxes()[0].Rect, (TRect{1, 1, 4, 5}));
    // The press and the move give at least two Overlay events between them.
    EXPECT_GE(log.Count(TToolContextEventKind::Overlay), 2);
    EXPECT_EQ(Context.DataSelection().Index, 0);
    Tool.PointerUp(Ptr(3, 4));
    // After the release, the shown data is the document's own object again.
    EXPECT_EQ(Context.ShownFrameData(), &Data());
}

TEST_F(FrameDataTool, PointsAreDraggedOrPlaced)
{
    TFrameData start;
    start.SetPoint("anchor", {4, 4});
    start.SetPoint("muzzle", {10, 2});
    SetData(start);
    Use(Anchor);
    // A press on another type's point drags that point.
    Drag(Tool, {{9, 1}, {12, 7}});
    // Index 1 is the muzzle, set second in start. The press at (9, 1), one pixel off the muzzle at
    // (10, 2), grabs it. It ends exactly at the release point (12, 7), not at (13, 8), which
    // keeping the offset would give.
    EXPECT_EQ(Data().Points()[1].Pos, (TPoint{12, 7}));
    EXPECT_EQ(Data().Points()[0].Pos, (TPoint{4, 4}));
    EXPECT_EQ(History.UndoDescription(), Translate("Sposta il punto"));
    // Elsewhere the type's own point jumps to the pressed pixel corner.
    Drag(Tool, {{1, 14}});
    EXPECT_EQ(Data().Points()[0].Pos, (TPoint{1, 14}));
    EXPECT_EQ(Context.DataSelection().Kind, TFrameDataKind::Point);
    EXPECT_EQ(Context.DataSelection().Index, 0);
    // A type without a point gets one; dropping a point where it was adds no step.
    TFrameData none;
    SetData(none);
    History.Clear();
    Use(Muzzle);
    Drag(Tool, {{7, 8}, {20, 20}});
    ASSERT_EQ(Data().Points().size(), 1u);
    // (20, 20) is clamped to (15, 15), the last pixel of the 16 x 16 canvas.
    EXPECT_EQ(Data().Points()[0].Pos, (TPoint{15, 15}));
    Drag(Tool, {{15, 15}, {14, 14}, {15, 15}});
    // The single step is the placing at (7, 8); the drag away and back to (15, 15) added none.
    EXPECT_EQ(UndoSteps(History), 1);
}

TEST_F(FrameDataTool, SecondaryPressesDeletePointsBeforeBoxes)
{
    TFrameData start;
    start.AddBox("hit", {0, 0, 10, 10});
    start.SetPoint("anchor", {5, 5});
    SetData(start);
    Use(Step);  // deletion needs no particular type
    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 0));
    // (4, 4) lies inside the box and one pixel from the point at (5, 5); the point goes first,
    // although the box is selected.
    Tool.PointerDown(Ptr(4, 4, Secondary));
    EXPECT_TRUE(Data().Points().empty());
    EXPECT_EQ(Data().Boxes().size(), 1u);
    EXPECT_TRUE(Context.DataSelection().IsNone());
    EXPECT_EQ(History.UndoDescription(), Translate("Elimina il punto"));
    // The release ends the first press; the next separate press then deletes the box.
    Tool.PointerUp(Ptr(4, 4, Secondary));
    Drag(Tool, {{4, 4}}, Secondary);
    EXPECT_TRUE(Data().Boxes().empty());
    EXPECT_EQ(History.UndoDescription(), Translate("Elimina il rettangolo"));
    Drag(Tool, {{4, 4}}, Secondary);  // nothing left
    // One step is the point and one is the box; the press on an empty canvas added none.
    EXPECT_EQ(UndoSteps(History), 2);
    EXPECT_EQ(Context.PreviewFrameData(), nullptr);
}

TEST_F(FrameDataTool, EventsToggleOneStepPerPress)
{
    Use(Step);
    Drag(Tool, {{3, 3}});
    EXPECT_TRUE(Data().HasEvent("step"));
    EXPECT_EQ(History.UndoDescription(), Translate("Aggiungi l'evento"));
    Drag(Tool, {{3, 3}});
    EXPECT_FALSE(Data().HasEvent("step"));
    EXPECT_EQ(History.UndoDescription(), Translate("Togli l'evento"));
    EXPECT_EQ(UndoSteps(History), 2);
    EXPECT_EQ(Tool.Mode(), TFrameDataMode::Idle);
}

TEST_F(FrameDataTool, EscapeAndCancelLeaveDataAndHistoryUntouched)
{
    Use(Hit);
    // Escape returns false when no gesture is open.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Escape, {}));
    Tool.PointerDown(Ptr(2, 2));
    Tool.PointerMove(Ptr(8, 8));
    // Enter is not consumed mid-drag; Escape is, and drops the preview at once.
    EXPECT_FALSE(Tool.KeyDown(ToolKeys::Enter, {}));
    EXPECT_TRUE(Tool.KeyDown(ToolKeys::Escape, {}));
    EXPECT_EQ(Context.PreviewFrameData(), nullptr);
    // This release and the one after Cancel commit nothing, so the data stays empty and no step
    // exists.
    Tool.PointerUp(Ptr(8, 8));
    Tool.PointerDown(Ptr(2, 2));
    Tool.Cancel();
    Tool.PointerUp(Ptr(2, 2));
    EXPECT_TRUE(Data().IsEmpty());
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(FrameDataTool, TheGestureCommitsIntoTheFrameItBeganIn)
{
    Use(Hit);
    Context.SetFrameIndex(1);
    Tool.PointerDown(Ptr(2, 2));
    Tool.PointerMove(Ptr(5, 5));
    Context.SetFrameIndex(2);  // e.g. playback or a key moved on during the drag
    Tool.PointerUp(Ptr(5, 5));
    // The box lands in frame 1, where the press happened, though frame 2 is current at the
    // release.
    EXPECT_EQ(Data(1).Boxes().size(), 1u);
    EXPECT_TRUE(Data(2).IsEmpty());
    EXPECT_EQ(UndoSteps(History), 1);

    // The frame moves in the list: its identifier still finds it.
    Context.SetFrameIndex(1);
    Tool.PointerDown(Ptr(8, 8));
    // Frame 1 moves to index 0, so Data(0) then holds the earlier box and the new one.
    Document.MoveFrame(1, 0);
    Tool.PointerUp(Ptr(8, 8));
    EXPECT_EQ(Data(0).Boxes().size(), 2u);

    // The frame is gone: the gesture is cancelled.
    History.Clear();
    Context.SetFrameIndex(2);
    Tool.PointerDown(Ptr(8, 8));
    // Frames were [moved frame, former frame 0, frame 2]; deleting index 2 removes the gesture's
    // frame, and the next move finds it gone.
    Document.DeleteFrame(2);
    Tool.PointerMove(Ptr(9, 9));
    EXPECT_EQ(Context.PreviewFrameData(), nullptr) << "the lost frame's copy is still shown";
    EXPECT_EQ(Tool.Mode(), TFrameDataMode::Idle);
    Tool.PointerUp(Ptr(9, 9));
    EXPECT_FALSE(History.CanUndo());
    EXPECT_EQ(Context.PreviewFrameData(), nullptr);
    // Index 1 is now the former frame 0, which must not have received the box.
    EXPECT_TRUE(Data(1).IsEmpty());
}

TEST_F(FrameDataTool, RefusalsAreStatusTexts)
{
    TContextLog log(Context);
    TFrameDataTypes none;
    // With no types defined, the tool can only refuse.
    Document.SetFrameDataTypes(none);
    Drag(Tool, {{1, 1}});
    EXPECT_EQ(log.LastStatus(), Translate("Crea prima un tipo di dato nel pannello Dati del frame"));

    TSpriteDocument sheet(TDocumentKind::Static, 32, 16);
    sheet.SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    Context.SetDocument(&sheet);
    // Primary and secondary presses on a sheet are both refused with the same text.
    Drag(Tool, {{1, 1}});
    EXPECT_EQ(log.LastStatus(), Translate("I fogli e i tileset non hanno dati di gioco dei frame"));
    Drag(Tool, {{1, 1}}, Secondary);
    EXPECT_EQ(log.LastStatus(), Translate("I fogli e i tileset non hanno dati di gioco dei frame"));
    Context.SetDocument(&Document);
    // None of the refusals added a step.
    EXPECT_FALSE(History.CanUndo());

    const auto hints = Tool.GetKeyHints();
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].Keys, "Maiusc");
    EXPECT_EQ(hints[0].Action, "riquadro quadrato");
    EXPECT_EQ(Tool.GetId(), "frame-data");
    // The tool edits frame data, so it reports that it writes no pixels.
    EXPECT_FALSE(Tool.GetWritesPixels());
}
