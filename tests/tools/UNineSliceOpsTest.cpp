/*
 * Checks that ApplyNineSlices records one undo step only when the document's nine-slices change.
 * An empty list on an empty document and a repeat of the current list add nothing, and undo
 * empties the slices again.
 */
#include <gtest/gtest.h>

#include "TilesetTestDocs.h"
#include "tools/UNineSliceOps.h"

using namespace qm;
using namespace qm::test;

TEST(NineSliceOps, ApplyAddsOneStepOnlyForAChange)
{
    THistory history(1 << 20);
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    ApplyNineSlices(document, history, {}, "x");
    EXPECT_FALSE(history.CanUndo());
    const TNineSlices one = {TNineSlice::Create(-1, 1, 2, 3, 4)};
    ApplyNineSlices(document, history, one, "Nine");
    EXPECT_TRUE(SameNineSlices(document.NineSlices(), one));
    EXPECT_EQ(history.UndoDescription(), "Nine");
    ApplyNineSlices(document, history, one, "again");
    EXPECT_EQ(UndoSteps(history), 1);
    history.Undo();
    EXPECT_TRUE(document.NineSlices().empty());
    EXPECT_EQ(TNineSliceCommand(document, {}, one, "m").MemorySize(), 88);
}
