/*
 * Tests for the undoable command that stores only the changed rectangle of one cel. FromDiff
 * compares a cel with an edited copy and keeps the before and after pixels of their bounding box
 * at an origin. Executing the command pastes the after pixels, undoing it pastes the before ones,
 * and each step raises pixel changes that a TChangeLog records. The fixture shares a 4-frame,
 * 2-layer, 64x64 animation and a history. The later tests move layers and frames, and delete a
 * layer, between execute and undo.
 */
#include <gtest/gtest.h>

#include "DocumentTestUtils.h"
#include "model/UCelPatchCommand.h"
#include "model/UHistory.h"

using namespace qm;
using namespace qm::test;
using K = TDocumentChangeKind;

namespace {

struct CelPatchTest : testing::Test {
    std::unique_ptr<TSpriteDocument> Document = MakeAnimation(4, 2, 64, 64);
    THistory History{1 << 20};

    // A copy of the cel at layer 1, frame 1 with the given pixels set to 9.
    std::unique_ptr<TPixelBuffer> Edited(std::initializer_list<TPoint> APixels)
    {
        auto after = Document->Cel(1, 1).Clone();
        for (const TPoint& p : APixels) after->SetPixel(p.X, p.Y, 9);
        return after;
    }
};

} // namespace

TEST_F(CelPatchTest, FromDiffKeepsOnlyTheChangedRectangle)
{
    // When no pixel differs, FromDiff returns no command at all.
    EXPECT_EQ(TCelPatchCommand::FromDiff(*Document, 1, 1, Document->Cel(1, 1), *Edited({}), "x"), nullptr);

    auto single = TCelPatchCommand::FromDiff(*Document, 1, 1, Document->Cel(1, 1), *Edited({{5, 7}}), "Matita");
    ASSERT_NE(single, nullptr);
    auto* patch = dynamic_cast<TCelPatchCommand*>(single.get());
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->Origin(), (TPoint{5, 7}));
    EXPECT_EQ(patch->Before().Width(), 1);
    // This reports 66, and the 4 by 3 patch below reports 88. The difference of 22 is two bytes
    // for each of the 11 extra pixels, one in each copy.
    EXPECT_EQ(single->MemorySize(), 66);
    EXPECT_EQ(single->Description(), "Matita");

    // Bounds are right- and bottom-exclusive. Pixels (0,0) and (3,2) give {0,0,4,3}, and (10,4),
    // (2,9), (30,5) give x from 2 to 31 and y from 4 to 10.
    const struct { std::initializer_list<TPoint> pixels; TRect bounds; } cases[] = {
        {{{0, 0}, {3, 2}}, {0, 0, 4, 3}},
        {{{63, 63}}, {63, 63, 64, 64}},
        {{{10, 4}, {2, 9}, {30, 5}}, {2, 4, 31, 10}},
    };
    for (const auto& c : cases) {
        auto command = TCelPatchCommand::FromDiff(*Document, 1, 1, Document->Cel(1, 1), *Edited(c.pixels), "x");
        auto* p = dynamic_cast<TCelPatchCommand*>(command.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(TRect::FromSize(p->Origin().X, p->Origin().Y, p->After().Width(), p->After().Height()), c.bounds);
    }
}

TEST_F(CelPatchTest, ExecuteAndUndoPasteTheRectangle)
{
    Document->Cel(1, 1).SetPixel(1, 1, 3); // lies between the changed pixels, equal anyway
    auto after = Edited({{0, 0}, {3, 2}});
    auto command = TCelPatchCommand::FromDiff(*Document, 1, 1, Document->Cel(1, 1), *after, "x");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->MemorySize(), 88);
    TChangeLog log(*Document);
    History.Execute(std::move(command));
    EXPECT_TRUE(Document->Cel(1, 1).SameAs(after.get()));
    ASSERT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(log.Changes[0].Area, (TRect{0, 0, 4, 3}));
    EXPECT_EQ(log.Changes[0].LayerIndex, 1);
    History.Undo();
    EXPECT_EQ(Document->Cel(1, 1).GetPixel(0, 0), 0);
    EXPECT_EQ(Document->Cel(1, 1).GetPixel(3, 2), 0);
    // Undo pastes the whole before rectangle, so the unchanged pixel inside it keeps its 3.
    EXPECT_EQ(Document->Cel(1, 1).GetPixel(1, 1), 3);
}

TEST_F(CelPatchTest, CreateChecksSizesAndLeavesTheBuffersOnFailure)
{
    auto before = std::make_unique<TPixelBuffer>(2, 2);
    auto after = std::make_unique<TPixelBuffer>(2, 3);
    try {
        TCelPatchCommand::Create(*Document, 0, 0, {0, 0}, std::move(before), std::move(after), "x");
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Le due copie del rettangolo hanno dimensioni diverse");
    }
    // The buffers are still owned here after the throw, so Create takes them only once its checks
    // pass.
    EXPECT_NE(before, nullptr);
    EXPECT_NE(after, nullptr);
    after = std::make_unique<TPixelBuffer>(2, 2);
    EXPECT_THROW(TCelPatchCommand::Create(*Document, 2, 0, {0, 0}, std::move(before), std::move(after), "x"),
                 std::out_of_range);
    EXPECT_NE(before, nullptr);
    // A patch hanging over the cel's corner: only its part inside the cel is pasted.
    before->FillRect({0, 0, 2, 2}, 5);
    after->SetPixel(0, 0, 1);
    after->SetPixel(1, 0, 2);
    after->SetPixel(0, 1, 3);
    after->SetPixel(1, 1, 4);
    Document->Cel(0, 3).FillRect({0, 0, 64, 64}, 5);
    const auto untouched = Document->Cel(0, 3).Clone();
    // Origin (-1,63) puts the patch's left column outside the cel and its bottom row below it.
    // Only patch pixel (1,0) lands, at cel (0,63), with value 2.
    auto ok = TCelPatchCommand::Create(*Document, 0, 3, {-1, 63}, std::move(before), std::move(after), "x");
    EXPECT_EQ(before, nullptr);
    ok->Execute();
    auto expected = untouched->Clone();
    expected->SetPixel(0, 63, 2);
    EXPECT_TRUE(Document->Cel(0, 3).SameAs(expected.get()));
    ok->Undo();
    EXPECT_TRUE(Document->Cel(0, 3).SameAs(untouched.get()));
}

TEST_F(CelPatchTest, LinkedCelsRaiseOnePixelsChangePerFrame)
{
    Document->LinkCels(1, {3}, 1);
    auto command = TCelPatchCommand::FromDiff(*Document, 1, 1, Document->Cel(1, 1), *Edited({{2, 2}}), "x");
    History.Execute(std::move(command));
    // The log starts after Execute, so it sees only the undo, one change for each frame that
    // shares the cel.
    TChangeLog log(*Document);
    History.Undo();
    ASSERT_EQ(log.Changes.size(), 2u);
    EXPECT_EQ(log.Changes[0].FrameIndex, 1);
    EXPECT_EQ(log.Changes[1].FrameIndex, 3);
}

TEST_F(CelPatchTest, FindsItsCelByIdentity)
{
    auto command = TCelPatchCommand::FromDiff(*Document, 1, 1, Document->Cel(1, 1), *Edited({{2, 2}}), "x");
    command->Execute();
    // These moves leave the patched cel at layer 0, frame 4, and Undo still reaches it there
    // rather than at its old indices.
    Document->MoveLayer(1, 0);
    Document->MoveFrame(1, 3);
    Document->AddFrame(0, 100);
    EXPECT_EQ(Document->Cel(0, 4).GetPixel(2, 2), 9);
    command->Undo();
    EXPECT_EQ(Document->Cel(0, 4).GetPixel(2, 2), 0);
}

TEST_F(CelPatchTest, UndoFailsWhenTheLayerIsGone)
{
    History.Execute(TCelPatchCommand::FromDiff(*Document, 1, 1, Document->Cel(1, 1), *Edited({{2, 2}}), "x"));
    // With the layer gone, Undo throws and raises no change. The history then holds neither undo
    // nor redo and uses no memory, yet it still counts the document as modified.
    Document->DeleteLayer(1);
    TChangeLog log(*Document);
    try {
        History.Undo();
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Il layer o il frame del comando non esiste più");
    }
    EXPECT_TRUE(log.Changes.empty());
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(History.CanRedo());
    EXPECT_EQ(History.MemoryUsed(), 0);
    EXPECT_TRUE(History.Modified());
}
