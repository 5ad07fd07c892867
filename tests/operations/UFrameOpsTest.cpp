/*
 * Tests TFrameOps on animated sprite documents: adding, duplicating, deleting, moving, pasting,
 * flipping, shifting and recording frames, setting durations, linking cels and resizing the
 * canvas. The FrameOpsTest fixture marks each frame through one pixel of layer 0, so Marks shows
 * the frame order after each call. TagRange reads a tag's first and last frame. Each change is
 * expected to become one History step with an Italian description, usually checked by
 * ExpectUndoRedoExact against a DocumentPicture taken beforehand. Refusals are read through
 * RefusalOf, and calls that would change nothing must leave History untouched.
 */
#include <gtest/gtest.h>

#include "OperationTestUtils.h"
#include "model/UStructureCommand.h"
#include "operations/UFrameOps.h"

using namespace qm;
using namespace qm::test;

namespace {

// Refusal text for a document kind that has a single frame, shared by several tests.
constexpr const char* kStatic = "Un documento statico ha un solo frame: convertilo prima in animazione";
// Refusal text for a bad frame range, shared by several tests.
constexpr const char* kRange = "Intervallo di frame non valido";

// Frames marked by the index at pixel (0, 0) of layer 0: frame f holds f + 1.
struct FrameOpsTest : testing::Test {
    // Members initialize in declaration order, so Document exists before Ops binds to it. The
    // fixture starts with four frames.
    std::unique_ptr<TSpriteDocument> Document = MakeAnimation(4, 2, 8, 8);
    THistory History{1 << 24};
    TFrameOps Ops{*Document, History};

    // Marks frame f with f + 1 at (0, 0) of layer 0, so a 0 later means a frame that was added
    // empty.
    void SetUp() override
    {
        for (int32_t f = 0; f < Document->FrameCount(); ++f)
            Document->Cel(0, f).SetPixel(0, 0, static_cast<uint8_t>(f + 1));
    }
    std::vector<int> Marks() const
    {
        std::vector<int> marks;
        for (int32_t f = 0; f < Document->FrameCount(); ++f) marks.push_back(Document->Cel(0, f).GetPixel(0, 0));
        return marks;
    }
    std::pair<int32_t, int32_t> TagRange(int32_t AIndex) const
    {
        return {Document->GetTag(AIndex).FromFrame(), Document->GetTag(AIndex).ToFrame()};
    }
};

using Range = std::pair<int32_t, int32_t>;

} // namespace

TEST_F(FrameOpsTest, AddFrameAtTheEndTakesTheLastDuration)
{
    Document->SetFrameDuration(3, 70);
    const auto before = DocumentPicture(*Document);
    // With -1 the frame is appended after the last one. It returns its index 4 and copies the last
    // frame's duration of 70.
    EXPECT_EQ(Ops.AddFrame(-1, false), 4);
    EXPECT_EQ(Document->FrameCount(), 5);
    EXPECT_EQ(Document->GetFrame(4).Duration(), 70);
    EXPECT_TRUE(Document->Cel(0, 4).IsEmpty());
    EXPECT_EQ(History.UndoDescription(), "Nuovo frame");
    ExpectUndoRedoExact(*Document, History, before);

    // Inserting a copy after frame 1 puts it at index 2. The trailing 0 is the empty frame brought
    // back by the redo above.
    EXPECT_EQ(Ops.AddFrame(1, true), 2);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 2, 3, 4, 0}));
    // The copy gets its own cel rather than sharing frame 1's.
    EXPECT_NE(&Document->Cel(0, 1), &Document->Cel(0, 2));
    EXPECT_EQ(History.UndoDescription(), "Nuovo frame (copia)");
}

TEST_F(FrameOpsTest, StaticDocumentsAndBadRangesAreRefusedFirst)
{
    auto still = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
    THistory history(1 << 20);
    TFrameOps ops(*still, history);
    // These frames come from the animated fixture, so the paste below is refused for the document
    // kind and not for empty input.
    const TSpriteFrame* frames[] = {&Document->GetFrame(0)};
    EXPECT_EQ(RefusalOf([&] { ops.AddFrame(-1, false); }), kStatic);
    EXPECT_EQ(RefusalOf([&] { ops.DuplicateFrames(0, 0); }), kStatic);
    EXPECT_EQ(RefusalOf([&] { ops.DuplicateFramesLinked(0, 0); }), kStatic);
    EXPECT_EQ(RefusalOf([&] { ops.PasteFrames(frames, 0); }), kStatic);
    // The order of checks shows here. (1, 0) is refused as a range before the kind is looked at,
    // while (0, 0) on the one-frame document passes the range check and hits the kind refusal. An
    // empty paste is likewise refused for emptiness first.
    EXPECT_EQ(RefusalOf([&] { ops.DuplicateFrames(1, 0); }), kRange);
    EXPECT_EQ(RefusalOf([&] { ops.PasteFrames({}, 0); }), "Non ci sono frame da incollare");
    EXPECT_FALSE(history.CanUndo());

    // The bad ranges are a negative start, a start after the end, and an end at 4, one past the
    // last frame 3.
    const Range bad[] = {{-1, 0}, {2, 1}, {0, 4}};
    for (const auto& [from, to] : bad) {
        SCOPED_TRACE(from);
        EXPECT_EQ(RefusalOf([&] { Ops.DeleteFrames(from, to); }), kRange);
        EXPECT_EQ(RefusalOf([&] { Ops.MoveFrames(from, to, 0); }), kRange);
        EXPECT_EQ(RefusalOf([&] { Ops.SetDurations(from, to, 50); }), kRange);
        EXPECT_EQ(RefusalOf([&] { Ops.FlipFrames(from, to, true); }), kRange);
    }
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(FrameOpsTest, DuplicatedBlockFollowsTheSourceAndTagsStretch)
{
    Document->AddTag("inside", 1, 2, TAnimDirection::Forward);
    Document->AddTag("after", 3, 3, TAnimDirection::Forward);
    const auto before = DocumentPicture(*Document);
    // The copy of frames 1..2 goes right after them, starting at 3. The tag holding the source
    // grows from 1..2 to 1..4, and the later tag moves two frames on.
    EXPECT_EQ(Ops.DuplicateFrames(1, 2), 3);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3, 2, 3, 4}));
    EXPECT_EQ(TagRange(0), Range(1, 4));
    EXPECT_EQ(TagRange(1), Range(5, 5));
    // Plain duplicates get their own cels, unlike DuplicateFramesLinked below, whose copy shares
    // the cel of frame 0.
    EXPECT_FALSE(Document->IsCelLinked(0, 3));
    EXPECT_EQ(History.UndoDescription(), "Duplica frame");
    ExpectUndoRedoExact(*Document, History, before);

    EXPECT_EQ(Ops.DuplicateFramesLinked(0, 0), 1);
    EXPECT_EQ(&Document->Cel(0, 0), &Document->Cel(0, 1));
    EXPECT_EQ(History.UndoDescription(), "Duplica collegato");
}

TEST_F(FrameOpsTest, DeleteFramesKeepsOneAndShrinksTags)
{
    // Removing every frame is refused, since at least one must stay.
    EXPECT_EQ(RefusalOf([&] { Ops.DeleteFrames(0, 3); }), "Il documento deve avere almeno un frame");
    Document->AddTag("all", 0, 3, TAnimDirection::Forward);
    const auto before = DocumentPicture(*Document);
    // Deleting frames 1..2 leaves marks 1 and 4 and shrinks a tag over 0..3 to 0..1.
    Ops.DeleteFrames(1, 2);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 4}));
    EXPECT_EQ(TagRange(0), Range(0, 1));
    EXPECT_EQ(History.UndoDescription(), "Elimina frame");
    ExpectUndoRedoExact(*Document, History, before);
}

TEST_F(FrameOpsTest, MoveFramesClampsTheDestinationAndKeepsBlockOrder)
{
    Ops.AddFrame(-1, false);
    Ops.AddFrame(-1, false);
    // The two added frames are empty, so they get marks 5 and 6 here.
    for (int32_t f = 4; f < 6; ++f) Document->Cel(0, f).SetPixel(0, 0, static_cast<uint8_t>(f + 1));
    const auto before = DocumentPicture(*Document);
    // Destination 10 is clamped to the last place where the two-frame block fits, 6 - 2 = 4. The
    // returned value is the block's new start.
    EXPECT_EQ(Ops.MoveFrames(1, 2, 10), 4);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 4, 5, 6, 2, 3}));
    EXPECT_EQ(History.UndoDescription(), "Sposta frame");
    ExpectUndoRedoExact(*Document, History, before);
    // Moving frames 4..5 to 0 puts marks 2 and 3 at the front, with the rest following in order.
    EXPECT_EQ(Ops.MoveFrames(4, 5, 0), 0);
    EXPECT_EQ(Marks(), (std::vector<int>{2, 3, 1, 4, 5, 6}));

    History.Undo();
    // After the undo the block already sits at 2..3. Moving it to 2 returns 2 without adding a
    // step, and redo stays available.
    EXPECT_EQ(Ops.MoveFrames(2, 3, 2), 2);
    EXPECT_TRUE(History.CanRedo());
}

TEST_F(FrameOpsTest, SetDurationsRefusesZeroAndSkipsNoChange)
{
    EXPECT_EQ(RefusalOf([&] { Ops.SetDurations(0, 1, 0); }), "La durata deve essere di almeno 1 ms");
    // Every frame already lasts 100, so this records nothing.
    Ops.SetDurations(0, 3, 100);
    EXPECT_FALSE(History.CanUndo());
    Ops.SetDurations(1, 2, 40);
    EXPECT_EQ(Document->GetFrame(1).Duration(), 40);
    // Only frames 1..2 change, and frame 3 keeps 100.
    EXPECT_EQ(Document->GetFrame(3).Duration(), 100);
    EXPECT_EQ(History.UndoDescription(), "Durata del frame");
}

TEST_F(FrameOpsTest, LinkAndUnlinkRecordOnlyFramesThatChange)
{
    const int32_t frames[] = {1, 2};
    // These cels of layer 1 are not linked, so they are left as they are and no step is added.
    Ops.UnlinkCels(1, frames);
    EXPECT_FALSE(History.CanUndo());
    // Links layer 1 of frames 1 and 2 to the cel of frame 0.
    Ops.LinkCels(1, frames, 0);
    EXPECT_EQ(History.UndoDescription(), "Collega i cel");
    EXPECT_EQ(Document->CelLinkGroup(1, 0), (std::vector<int32_t>{0, 1, 2}));
    // A marker step with an empty action, so the repeated link below can be seen to add nothing on
    // top of it.
    History.Execute(std::make_unique<TStructureCommand>(*Document, "marca", [] {}));
    Ops.LinkCels(1, frames, 0);
    EXPECT_EQ(History.UndoDescription(), "marca");

    const int32_t unlink[] = {2, 3};
    const auto before = DocumentPicture(*Document);
    // Frame 3 is not linked, so only frame 2 leaves the group, which shrinks to {0, 1}.
    Ops.UnlinkCels(1, unlink);
    EXPECT_EQ(History.UndoDescription(), "Scollega i cel");
    EXPECT_EQ(Document->CelLinkGroup(1, 0), (std::vector<int32_t>{0, 1}));
    ExpectUndoRedoExact(*Document, History, before);

    const int32_t bad[] = {9};
    // A bad frame index or layer index is named in the refusal text.
    EXPECT_EQ(RefusalOf([&] { Ops.LinkCels(1, bad, 0); }), "Indice di frame non valido: 9");
    EXPECT_EQ(RefusalOf([&] { Ops.UnlinkCels(5, frames); }), "Indice di layer non valido: 5");
}

TEST_F(FrameOpsTest, PastedFramesAreIndependentCopiesWithTheirData)
{
    // The source has linked cels at frames 0 and 1 of layer 0, a duration of 33 on frame 1, and a
    // box of type "colpo" on frame 1.
    auto source = MakeAnimation(2, 2, 8, 8);
    source->LinkCels(0, {1}, 0);
    source->Cel(0, 0).SetPixel(3, 3, 9);
    source->SetFrameDuration(1, 33);
    TFrameData data;
    data.AddBox("colpo", {1, 1, 3, 3});
    source->EnsureFrameDataTypes(data);
    source->SetFrameData(1, data);
    const TSpriteFrame* frames[] = {&source->GetFrame(0), &source->GetFrame(1)};

    // The two frames go in after frame 1, so at 2 and 3, and the return value is the first index.
    EXPECT_EQ(Ops.PasteFrames(frames, 1), 2);
    EXPECT_EQ(Document->FrameCount(), 6);
    EXPECT_EQ(Document->Cel(0, 2).GetPixel(3, 3), 9);
    EXPECT_EQ(Document->Cel(0, 3).GetPixel(3, 3), 9);
    // The shared source cel arrives as two separate cels, and neither is shared with the source
    // document.
    EXPECT_NE(&Document->Cel(0, 2), &Document->Cel(0, 3));
    EXPECT_NE(&Document->Cel(0, 2), &source->Cel(0, 0));
    EXPECT_EQ(Document->GetFrame(3).Duration(), 33);
    EXPECT_TRUE(Document->GetFrame(3).Data().SameAs(&data));
    // The box type of the pasted data is added to this document's types.
    EXPECT_GE(Document->FrameDataTypes().IndexOf("colpo"), 0);
    EXPECT_EQ(History.UndoDescription(), "Incolla frame");

    auto other = MakeAnimation(1, 3, 8, 8);
    auto wide = MakeAnimation(1, 2, 9, 8);
    const TSpriteFrame* layers[] = {&other->GetFrame(0)};
    const TSpriteFrame* sizes[] = {&wide->GetFrame(0)};
    const char* mismatch = "I frame copiati hanno livelli o dimensioni diversi da questo documento";
    // One source differs from this document in its layers and the other in its width, and both get
    // the same refusal.
    EXPECT_EQ(RefusalOf([&] { Ops.PasteFrames(layers, 0); }), mismatch);
    EXPECT_EQ(RefusalOf([&] { Ops.PasteFrames(sizes, 0); }), mismatch);
}

TEST_F(FrameOpsTest, CopyPreviousAndShiftLeaveUneditableLayersAlone)
{
    // Frame 0 has no predecessor to copy from.
    EXPECT_EQ(RefusalOf([&] { Ops.CopyPreviousFrame(0); }), "Il primo frame non ha un frame precedente");
    Document->Cel(1, 0).SetPixel(5, 5, 7);
    Document->GetLayer(1).SetLocked(true);
    const auto before = DocumentPicture(*Document);
    // Layer 1 is locked, so only layer 0 of frame 2 takes the content of frame 1, and its mark
    // becomes 2.
    Ops.CopyPreviousFrame(2);
    EXPECT_EQ(Document->Cel(0, 2).GetPixel(0, 0), 2);
    EXPECT_EQ(History.UndoDescription(), "Copia il frame precedente");
    ExpectUndoRedoExact(*Document, History, before);
    Document->GetLayer(1).SetLocked(false);
    Document->GetLayer(0).SetVisible(false);
    // Layer 0 is now hidden and left alone, keeping mark 2, while the unlocked layer 1 gets the
    // pixel 7 from frame 0.
    Ops.CopyPreviousFrame(1);
    EXPECT_EQ(Document->Cel(1, 1).GetPixel(5, 5), 7);
    EXPECT_EQ(Document->Cel(0, 1).GetPixel(0, 0), 2);

    // Nothing to change records nothing.
    Document->GetLayer(1).SetVisible(false);
    // Both layers are now hidden, so neither call finds a layer to edit and the last description
    // stays.
    const std::string last = History.UndoDescription();
    Ops.CopyPreviousFrame(3);
    Ops.ShiftFrame(3, 2, 0);
    EXPECT_EQ(History.UndoDescription(), last);
}

TEST_F(FrameOpsTest, ShiftFrameLosesPixelsAndDataPastTheEdge)
{
    // Frame 1 gets 6 at x 5 and 5 at x 1, besides its mark 2 at (0, 0).
    Document->Cel(0, 1).SetPixel(8 - 3, 4, 6);
    Document->Cel(0, 1).SetPixel(1, 4, 5);
    TFrameData data;
    data.AddBox("gone", {4, 0, 7, 2});
    data.AddBox("kept", {0, 0, 2, 2});
    Document->EnsureFrameDataTypes(data);
    Document->SetFrameData(1, data);
    const auto before = DocumentPicture(*Document);
    // Shifting right by 5 on an 8-wide canvas moves x 1 to 6 and the mark from 0 to 5. The pixel
    // at 5 would land at 10 and is lost, which leaves two pixels.
    Ops.ShiftFrame(1, 5, 0);
    const TPixelBuffer& cel = Document->Cel(0, 1);
    EXPECT_EQ(cel.GetPixel(6, 4), 5);
    EXPECT_EQ(cel.GetPixel(5, 0), 2);
    EXPECT_EQ(cel.GetPixel(0, 0), 0);
    int count = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) count += cel.GetPixel(x, y) != 0;
    EXPECT_EQ(count, 2);
    // The box starting at 4 would start at 9, past the edge, and is dropped. The box at 0 moves to
    // 5.
    ASSERT_EQ(Document->GetFrame(1).Data().Boxes().size(), 1u);
    EXPECT_EQ(Document->GetFrame(1).Data().Boxes()[0].TypeName, "kept");
    EXPECT_EQ(Document->GetFrame(1).Data().Boxes()[0].Rect.Left, 5);
    EXPECT_EQ(History.UndoDescription(), "Sposta il contenuto del frame");
    ExpectUndoRedoExact(*Document, History, before);
    // Undo brings back both boxes, so the dropped box is kept in the step.
    History.Undo();
    EXPECT_EQ(Document->GetFrame(1).Data().Boxes().size(), 2u);
}

TEST_F(FrameOpsTest, FlipFramesMirrorsSharedCelsOnceAndRewritesNormals)
{
    // Layer 1 becomes a normals layer, and frame 2 of layer 0 shares frame 1's cel.
    Document->GetLayer(1).SetKind(TLayerKind::Normals);
    Document->LinkCels(0, {2}, 1);
    // Normal index 2 points along +X; mirrored left-right it points along -X, index 10.
    Document->Cel(1, 1).SetPixel(0, 0, 2);
    const auto before = DocumentPicture(*Document);
    // The shared cel is mirrored only once, since a second mirror would bring mark 2 back to x 0.
    // Frame 0 lies outside 1..2 and keeps its mark.
    Ops.FlipFrames(1, 2, true);
    EXPECT_EQ(Document->Cel(0, 1).GetPixel(7, 0), 2);
    EXPECT_EQ(Document->Cel(0, 1).GetPixel(0, 0), 0);
    EXPECT_EQ(&Document->Cel(0, 1), &Document->Cel(0, 2));
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(0, 0), 1);
    // In a normals layer the index is rewritten as well as moved.
    EXPECT_EQ(Document->Cel(1, 1).GetPixel(7, 0), 10);
    EXPECT_EQ(History.UndoDescription(), "Ribalta i frame orizzontalmente");
    ExpectUndoRedoExact(*Document, History, before);
    Ops.FlipFrames(0, 0, false);
    // The vertical flip moves the mark of frame 0 from row 0 to row 7.
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(0, 7), 1);
    EXPECT_EQ(History.UndoDescription(), "Ribalta i frame verticalmente");
}

TEST_F(FrameOpsTest, ResizeCanvasRecordsOnlyANewSize)
{
    // The size is already 8 x 8, so nothing is recorded.
    Ops.ResizeCanvas(8, 8, TCanvasAnchor::Center);
    EXPECT_FALSE(History.CanUndo());
    Document->Cel(0, 0).SetPixel(0, 5, 9);
    const auto before = DocumentPicture(*Document);
    // Anchored bottom right, the width grows by 2 on the left and the height loses 2 rows from the
    // top. So the pixel at (0, 5) ends at (2, 3).
    Ops.ResizeCanvas(10, 6, TCanvasAnchor::BottomRight);
    EXPECT_EQ(Document->Width(), 10);
    EXPECT_EQ(Document->Cel(0, 0).GetPixel(2, 3), 9);
    EXPECT_EQ(History.UndoDescription(), "Dimensione del canvas");
    ExpectUndoRedoExact(*Document, History, before);
    // A zero side is refused, with both values in the text.
    EXPECT_EQ(RefusalOf([&] { Ops.ResizeCanvas(0, 6, TCanvasAnchor::Center); }), "Dimensione non valida: 0 x 6");
}

TEST_F(FrameOpsTest, RecordFrameExtendsTheTagsThatEndAtTheCapture)
{
    Ops.AddFrame(-1, false);
    // The added frame 4 is empty and shows as mark 0.
    Document->AddTag("all", 0, 4, TAnimDirection::Forward);
    Document->AddTag("pair", 1, 2, TAnimDirection::Forward);
    const auto before = DocumentPicture(*Document);

    // With true, the capture of frame 2 is appended at 5. "all", which ended at the old last frame
    // 4, grows to 5, while "pair" is not next to the new frame and stays 1..2.
    EXPECT_EQ(Ops.RecordFrame(2, -1, true), 5);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3, 4, 0, 3}));
    EXPECT_EQ(TagRange(0), Range(0, 5));
    EXPECT_EQ(TagRange(1), Range(1, 2));
    EXPECT_EQ(History.UndoDescription(), "Registra frame");
    ExpectUndoRedoExact(*Document, History, before);
    History.Undo();

    // With false, the capture goes right after frame 2, at 3. "all" stretches to 0..5, and "pair",
    // which ended at 2, takes the new frame and becomes 1..3.
    EXPECT_EQ(Ops.RecordFrame(2, -1, false), 3);
    EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3, 3, 4, 0}));
    EXPECT_EQ(TagRange(0), Range(0, 5));
    EXPECT_EQ(TagRange(1), Range(1, 3));
    // Frame 9 does not exist.
    EXPECT_EQ(RefusalOf([&] { Ops.RecordFrame(9, -1, false); }), kRange);
}

TEST_F(FrameOpsTest, RecordFrameLinksUnchangedLayersOfConsecutiveCaptures)
{
    Document->Cel(1, 0).SetPixel(2, 2, 4);
    Document->Cel(1, 1).SetPixel(2, 2, 4);
    // Layer 1 is equal in frames 0 and 1, so with 0 as the second argument those two cels become
    // one shared cel. Layer 0 differs by its marks and stays separate.
    EXPECT_EQ(Ops.RecordFrame(1, 0, true), 4);
    EXPECT_EQ(&Document->Cel(1, 0), &Document->Cel(1, 1));
    EXPECT_NE(&Document->Cel(0, 0), &Document->Cel(0, 1));

    auto still = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 4);
    THistory history(1 << 20);
    TFrameOps ops(*still, history);
    // The same call turns a static document into an animation, and one undo returns it to static.
    EXPECT_EQ(ops.RecordFrame(0, -1, true), 1);
    EXPECT_EQ(still->Kind(), TDocumentKind::Animation);
    EXPECT_EQ(still->FrameCount(), 2);
    history.Undo();
    EXPECT_EQ(still->Kind(), TDocumentKind::Static);

    auto sheet = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
    // A document with a sheet layout refuses recording.
    sheet->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    TFrameOps sheetOps(*sheet, history);
    EXPECT_EQ(RefusalOf([&] { sheetOps.RecordFrame(0, -1, true); }),
              "I fogli e i tileset non hanno frame da registrare");
}

TEST_F(FrameOpsTest, ConvertToAnimationOnlyForStaticDocuments)
{
    // The document is already an animation, so nothing is recorded.
    Ops.ConvertToAnimation();
    EXPECT_FALSE(History.CanUndo());
    auto still = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 4);
    THistory history(1 << 20);
    TFrameOps(*still, history).ConvertToAnimation();
    EXPECT_EQ(still->Kind(), TDocumentKind::Animation);
    EXPECT_EQ(history.UndoDescription(), "Converti in animazione");
    history.Undo();
    EXPECT_EQ(still->Kind(), TDocumentKind::Static);
}
