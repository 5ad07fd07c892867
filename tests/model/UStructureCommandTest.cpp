/*
 * Tests TStructureCommand and RunWithSnapshot on a 2-frame, 3-layer, 8 x 8 animation and a history
 * limited to 1 << 20. A structure command runs its edit once on Execute and restores captured
 * states on undo and redo. A failing edit is rolled back and recorded nowhere. RunWithSnapshot
 * records a step only when the edit returns true. The tests also check the memory estimates each
 * command reports and the order of the changes raised when a capture is restored.
 */
#include <gtest/gtest.h>

#include "DocumentTestUtils.h"
#include "model/UDocumentSnapshot.h"
#include "model/UHistory.h"
#include "model/USnapshotCommand.h"
#include "model/UStructureCommand.h"

using namespace qm;
using namespace qm::test;
using K = TDocumentChangeKind;

namespace {

struct StructureTest : testing::Test {
    std::unique_ptr<TSpriteDocument> Document = MakeAnimation(2, 3, 8, 8);
    THistory History{1 << 20};
};

} // namespace

TEST_F(StructureTest, EmptyEditIsRefusedWhenMade)
{
    // An empty std::function and nullptr are both refused when the command is built, not when it
    // runs.
    EXPECT_THROW(TStructureCommand(*Document, "Elimina layer", std::function<void()>()), std::invalid_argument);
    EXPECT_THROW(TStructureCommand(*Document, "Elimina layer", nullptr), std::invalid_argument);
}

TEST_F(StructureTest, EditRunsOnceAndUndoRedoRestoreCaptures)
{
    int runs = 0;
    const int32_t id = Document->GetLayer(1).Id();
    auto command = std::make_unique<TStructureCommand>(*Document, "Elimina layer", [&] {
        ++runs;
        Document->DeleteLayer(1);
    });
    EXPECT_EQ(command->MemorySize(), 256);
    EXPECT_EQ(command->Description(), "Elimina layer");
    auto* raw = command.get();
    History.Execute(std::move(command));
    EXPECT_EQ(Document->LayerCount(), 2);
    // After running, the estimate adds the capture before (3 layers x 2 frames = 6 cels of 64
    // pixels) and the capture after (2 x 2 = 4 cels).
    EXPECT_EQ(raw->MemorySize(), 256 + 6 * 64 + 4 * 64);

    History.Undo();
    ASSERT_EQ(Document->LayerCount(), 3);
    EXPECT_EQ(Document->GetLayer(1).Id(), id);
    History.Redo();
    EXPECT_EQ(Document->LayerCount(), 2);
    EXPECT_EQ(Document->IndexOfLayerId(id), -1);
    // Redo restores the capture rather than running the edit again, so it ran only once.
    EXPECT_EQ(runs, 1);
}

TEST_F(StructureTest, FailingEditIsRolledBackAndRecordsNothing)
{
    // Gives the history a top step "a" and the document a third frame.
    History.Execute(std::make_unique<TStructureCommand>(*Document, "a", [this] { Document->AddFrame(-1, 50); }));
    const int32_t layers = Document->LayerCount();
    TChangeLog log(*Document);
    try {
        History.Execute(std::make_unique<TStructureCommand>(*Document, "b", [this] {
            Document->AddLayer("nuovo", -1);
            // The layer is added before the frame index fails, so the rollback has to undo it.
            Document->DeleteFrame(7);
        }));
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Indice di frame non valido: 7");
    }
    EXPECT_EQ(Document->LayerCount(), layers);
    EXPECT_EQ(History.UndoDescription(), "a");
    // After AddLayer's own Layers change, the rollback raises Kind, Layers, Frames, Tags and
    // FrameData, in that order.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Layers, K::Kind, K::Layers, K::Frames, K::Tags, K::FrameData}));
}

TEST_F(StructureTest, RunWithSnapshotSkipsEditsThatChangeNothing)
{
    bool ran = false;
    // The edit still runs, but returning false leaves the history empty and unmodified.
    EXPECT_FALSE(RunWithSnapshot(*Document, History, "niente", [&] {
        ran = true;
        return false;
    }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(History.CanUndo());
    EXPECT_FALSE(History.Modified());
}

TEST_F(StructureTest, RunWithSnapshotUndoesPaletteAndPixels)
{
    Document->Palette().Add(0xFF202020, "scuro");
    EXPECT_TRUE(RunWithSnapshot(*Document, History, "Effetto", [this] {
        Document->Palette().SetColor(1, 0xFFFFFFFF);
        Document->Cel(0, 1).SetPixel(4, 4, 1);
        Document->AddLayer("ombra", -1);
        TSelection selection(8, 8);
        selection.SelectAll();
        Document->SetSelection(selection);
        return true;
    }));
    EXPECT_EQ(History.UndoDescription(), "Effetto");
    TChangeLog log(*Document);
    History.Undo();
    EXPECT_EQ(Document->Palette().GetColor(1), 0xFF202020u);
    EXPECT_EQ(Document->Cel(0, 1).GetPixel(4, 4), 0);
    EXPECT_EQ(Document->LayerCount(), 3);
    EXPECT_TRUE(Document->Selection().IsEmpty());
    // Restoring raises the structural kinds first, then Palette, then Selection. No Grids change
    // appears because the grids were not touched.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Kind, K::Layers, K::Frames, K::Tags, K::FrameData, K::Palette,
                                           K::Selection}));
    History.Redo();
    EXPECT_EQ(Document->Palette().GetColor(1), 0xFFFFFFFFu);
    EXPECT_EQ(Document->Cel(0, 1).GetPixel(4, 4), 1);
    EXPECT_EQ(Document->LayerCount(), 4);
    EXPECT_EQ(Document->Selection().Count(), 64);
}

TEST_F(StructureTest, RunWithSnapshotCarriesGridsOnlyWhenTheyChanged)
{
    EXPECT_TRUE(RunWithSnapshot(*Document, History, "griglia", [this] {
        TGridSettings grids;
        grids.IsoEnabled = true;
        Document->SetGrids(grids);
        return true;
    }));
    TChangeLog log(*Document);
    History.Undo();
    EXPECT_FALSE(Document->Grids().IsoEnabled);
    // Grids are restored and reported last only when the edit changed them.
    EXPECT_EQ(log.Kinds().back(), K::Grids);
    History.Redo();
    EXPECT_TRUE(Document->Grids().IsoEnabled);

    EXPECT_TRUE(RunWithSnapshot(*Document, History, "pixel", [this] {
        Document->Cel(0, 0).SetPixel(0, 0, 2);
        return true;
    }));
    log.Clear();
    History.Undo();
    // For a pixel-only edit, Selection is the last change raised.
    EXPECT_EQ(log.Kinds().back(), K::Selection);
}

TEST_F(StructureTest, RunWithSnapshotRollsBackAFailingEdit)
{
    Document->Palette().Add(0xFF202020, "scuro");
    TChangeLog log(*Document);
    EXPECT_THROW(RunWithSnapshot(*Document, History, "rotto",
                                 [this]() -> bool {
                                     Document->Palette().SetColor(1, 0xFF00FF00);
                                     Document->AddFrame(-1, 10);
                                     TGridSettings grids;
                                     grids.SnapEnabled = true;
                                     Document->SetGrids(grids);
                                     // The zero-size Resize is the step that throws, after the
                                     // palette, frame and grid changes were made.
                                     Document->Resize(0, 0, TCanvasAnchor::Center);
                                     return true;
                                 }),
                 ESpriteError);
    EXPECT_EQ(Document->Palette().GetColor(1), 0xFF202020u);
    EXPECT_EQ(Document->FrameCount(), 2);
    EXPECT_FALSE(Document->Grids().SnapEnabled);
    EXPECT_FALSE(History.CanUndo());
    // The rollback restores the grids too, and reports them last.
    EXPECT_EQ(log.Kinds().back(), K::Grids);
}

TEST_F(StructureTest, SnapshotCommandSizeFollowsTheCanvas)
{
    RunWithSnapshot(*Document, History, "x", [this] {
        Document->Cel(0, 0).SetPixel(0, 0, 2);
        return true;
    });
    // Two captures of six 64-pixel cels, plus 2 x 64.
    const int64_t pushed = 2 * 6 * 64 + 2 * 64;
    EXPECT_EQ(History.MemoryUsed(), pushed);
    History.Execute(std::make_unique<TStructureCommand>(*Document, "ingrandisci",
                                                        [this] { Document->Resize(16, 16, TCanvasAnchor::TopLeft); }));
    // A base of 256, plus six 8 x 8 cels before the resize and six 16 x 16 cels after.
    const int64_t structure = 256 + 6 * 64 + 6 * 256;
    EXPECT_EQ(History.MemoryUsed(), pushed + structure);
    // The snapshot command now estimates 2 x 16 x 16 for the canvas, but the history takes out
    // what it put in when it drops the command.
    History.SetMemoryLimit(structure);
    EXPECT_EQ(History.MemoryUsed(), structure);
    History.Undo();
    // Only the structure command was left, so after undoing it nothing remains.
    EXPECT_FALSE(History.CanUndo());
}
