// Tools that remember their document across a gesture know it by its identity: a document
// switch ends the gesture, and a later document made at the same address is not taken for it.

#include <gtest/gtest.h>

#include <optional>

#include "model/UHistory.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tools/UIsoSelectTool.h"
#include "tools/UTilesetWorkingCopy.h"
#include "tools/UToolContext.h"
#include "tools/UToolNineSlice.h"

namespace qm {
namespace {

// Primary button, no modifiers.
TToolPointer At(int32_t X, int32_t Y) { return TToolPointer::Create(X, Y, TPointerButton::Primary, {}); }

// A 48 x 32 sheet of 3 x 2 cells of 16 x 16 pixels, cell 4 cut in thirds.
void MakeSlicedSheet(std::optional<TSpriteDocument>& ADocument)
{
    // emplace destroys any document already held and builds the new one in the same storage, which
    // is how the tests get a new document at the address of a gone one.
    ADocument.emplace(TDocumentKind::Static, 48, 32);
    ADocument->SetSheet(TSheetLayout::Create(16, 16, 3, 2, 0, 0));
    // The nine slices mark cell 4 in thirds of its own rectangle.
    ADocument->SetNineSlices(WithNineSlice({}, TNineSlice::Thirds(4, ADocument->NineSliceRect(4))));
}

struct DocumentIdentityTools : testing::Test {
    // A large history limit, so no test step can be dropped for lack of room.
    THistory History{int64_t{1} << 30};
    TToolContext Context{&History};
};

TEST_F(DocumentIdentityTools, TilesetCopyOfAGoneDocumentIsNotCommittedToItsSuccessor)
{
    std::optional<TSpriteDocument> document;
    auto makeTileset = [&] {
        document.emplace(TDocumentKind::Static, 32, 16);
        document->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
        document->SetTileset(TTileset::Create().get());
    };
    makeTileset();
    // The address is kept to prove that the next document really reuses it.
    const TSpriteDocument* address = &*document;
    Context.SetDocument(&*document);
    TTilesetWorkingCopy copy(Context);
    ASSERT_NE(copy.Restart(), nullptr);
    // The working copy is edited, which is the change Finish would commit.
    copy.Get()->PhysicsLayers().push_back(TPhysicsLayer::Create("terra", 1, 1));
    EXPECT_FALSE(copy.Stale());

    Context.SetDocument(nullptr);
    // The old document is destroyed and a new one is built at the same address. Staleness must
    // therefore come from the document's identity, not from comparing pointers.
    makeTileset();
    ASSERT_EQ(&*document, address);
    Context.SetDocument(&*document);
    EXPECT_TRUE(copy.Stale());
    // Finishing a stale copy with commit requested records nothing and leaves the new tileset's
    // physics layers untouched.
    copy.Finish(true, "Fisica");
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(document->Tileset()->PhysicsLayers().empty());
    // The context is cleared before the optional destroys the document at scope end.
    Context.SetDocument(nullptr);
}

TEST_F(DocumentIdentityTools, NineSliceDragInterruptedBySwitchRestoresItsOwnDocument)
{
    std::optional<TSpriteDocument> first, second;
    MakeSlicedSheet(first);
    MakeSlicedSheet(second);
    const TNineSlices before = first->NineSlices();
    TNineSliceTool tool(Context);
    Context.SetDocument(&*first);
    // With cells of 16 x 16 in 3 columns, (20, 20) lies in column 1, row 1, that is cell 4, the
    // sliced one.
    tool.PointerDown(At(20, 20));
    tool.PointerMove(At(29, 29));
    ASSERT_FALSE(SameNineSlices(first->NineSlices(), before)) << "the drag shows its preview";

    // The switch ends the drag and puts the first document's slices back. The move and release
    // that follow then reach the second document without changing it.
    Context.SetDocument(&*second);
    EXPECT_TRUE(SameNineSlices(first->NineSlices(), before)) << "the preview is taken back";
    EXPECT_FALSE(tool.Dragging());
    tool.PointerMove(At(30, 30));
    tool.PointerUp(At(30, 30));
    EXPECT_TRUE(SameNineSlices(second->NineSlices(), before));
    EXPECT_FALSE(History.CanUndo());

    // A drag whose document is gone does not go on in a new one made at the same address.
    tool.PointerDown(At(20, 20));
    tool.PointerMove(At(29, 29));
    ASSERT_TRUE(tool.Dragging());
    Context.SetDocument(nullptr);
    const TSpriteDocument* address = &*second;
    MakeSlicedSheet(second);
    ASSERT_EQ(&*second, address);
    Context.SetDocument(&*second);
    tool.PointerMove(At(30, 30));
    tool.PointerUp(At(30, 30));
    EXPECT_TRUE(SameNineSlices(second->NineSlices(), before));
    EXPECT_FALSE(History.CanUndo());
    Context.SetDocument(nullptr);
}

TEST_F(DocumentIdentityTools, DiamondSelectionEndsWhenTheDocumentChanges)
{
    auto makeIso = [] {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 64, 64);
        auto grids = document->Grids().Clone();
        // Each document gets an isometric grid with its origin at x 32, so the press at (32, 8)
        // lands on the grid.
        grids->IsoEnabled = true;
        grids->Iso.OriginX = 32;
        document->SetGrids(*grids);
        return document;
    };
    auto first = makeIso();
    auto second = makeIso();
    TIsoSelectTool tool(Context);
    Context.SetDocument(first.get());
    tool.PointerDown(At(32, 8));
    // The press began on the first document and the rest of the gesture arrives after the switch.
    // Neither document may end up with a selection or an undo step.
    Context.SetDocument(second.get());
    tool.PointerMove(At(40, 20));
    tool.PointerUp(At(40, 20));
    EXPECT_TRUE(second->Selection().IsEmpty());
    EXPECT_TRUE(first->Selection().IsEmpty());
    EXPECT_FALSE(History.CanUndo());
    Context.SetDocument(nullptr);
}

} // namespace
} // namespace qm
