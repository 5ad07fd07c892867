/*
 * Tests TSelectionCommand and TGridsCommand. Each command keeps the state before and after, and
 * Execute and Undo swap these into the document. TChangeLog records one change of the matching
 * kind per call, even when both states are equal. The selection command is also run through
 * THistory against a document that was resized after the command was recorded.
 */
#include <gtest/gtest.h>

#include "DocumentTestUtils.h"
#include "model/UGridsCommand.h"
#include "model/UHistory.h"
#include "model/USelectionCommand.h"

using namespace qm;
using namespace qm::test;
using K = TDocumentChangeKind;

TEST(SelectionCommand, SwapsWholeSelectionsEveryTime)
{
    TSpriteDocument document(TDocumentKind::Static, 64, 32);
    auto after = std::make_unique<TSelection>(64, 32);
    after->SelectRect({2, 2, 6, 6});
    TSelectionCommand command(document, document.Selection().Clone(), std::move(after), "Seleziona");
    // 4096 is twice the 64x32 pixel count.
    EXPECT_EQ(command.MemorySize(), 4096);
    EXPECT_EQ(command.Description(), "Seleziona");
    TChangeLog log(document);
    command.Execute();
    // {2,2,6,6} covers 4 by 4, that is 16 pixels.
    EXPECT_EQ(document.Selection().Count(), 16);
    command.Undo();
    EXPECT_TRUE(document.Selection().IsEmpty());
    command.Execute();
    EXPECT_EQ(document.Selection().Count(), 16);
    EXPECT_EQ(document.Selection().Bounds(), (TRect{2, 2, 6, 6}));
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Selection, K::Selection, K::Selection}));

    // Identical before and after states still notify on each call.
    TSelectionCommand same(document, document.Selection().Clone(), document.Selection().Clone(), "x");
    log.Clear();
    same.Execute();
    same.Undo();
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Selection, K::Selection}));
}

TEST(SelectionCommand, StaleSizeRaisesAndKeepsTheSelection)
{
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    auto after = std::make_unique<TSelection>(8, 8);
    after->SelectAll();
    THistory history(1 << 20);
    history.Execute(std::make_unique<TSelectionCommand>(document, document.Selection().Clone(), std::move(after), "x"));
    history.Undo();
    // The 9x8 resize makes the stored 8x8 selections stale, so Redo throws and the document keeps
    // its own empty selection, now 9 wide.
    document.Resize(9, 8, TCanvasAnchor::TopLeft);
    EXPECT_THROW(history.Redo(), ESpriteError);
    EXPECT_TRUE(document.Selection().IsEmpty());
    EXPECT_EQ(document.Selection().Width(), 9);
}

TEST(GridsCommand, RestoresTheSettingsOfCreationTime)
{
    TSpriteDocument document(TDocumentKind::Static, 8, 8);
    TGridSettings start;
    start.SnapEnabled = true;
    document.SetGrids(start);
    auto after = std::make_unique<TGridSettings>();
    after->Add(TGridDef::Create(16, 8));
    TGridSettings expected;
    expected.Assign(*after);
    // No before state is passed; Undo still returns to start, the grids the document held when the
    // command was built.
    TGridsCommand command(document, std::move(after), "Griglia");
    EXPECT_EQ(command.MemorySize(), 512);
    TChangeLog log(document);
    command.Execute();
    EXPECT_TRUE(document.Grids().SameAs(&expected));
    command.Undo();
    EXPECT_TRUE(document.Grids().SameAs(&start));
    command.Execute();
    EXPECT_TRUE(document.Grids().SameAs(&expected));
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Grids, K::Grids, K::Grids}));

    // A copy of the current grids still reports one Grids change.
    TGridsCommand same(document, document.Grids().Clone(), "x");
    log.Clear();
    same.Execute();
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Grids}));
}
