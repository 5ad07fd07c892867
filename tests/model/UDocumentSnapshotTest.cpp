/*
 * Tests for capturing a document's structure and putting it back. CaptureStructure copies cels,
 * layers, frames, tags, guides, nine-slices, frame data, directions and any font or tileset.
 * RestoreStructure rebuilds the document from the snapshot. It keeps layer and frame objects by
 * identity, keeps each cel whose pixels match and that one frame alone holds, and raises a fixed
 * run of change kinds after any that differ. Linked cels are stored once with a link index, so
 * their sharing comes back.
 */
#include <gtest/gtest.h>

#include "DocumentTestUtils.h"
#include "model/UDocumentSnapshot.h"
#include "model/ULocalization.h"

using namespace qm;
using namespace qm::test;
using K = TDocumentChangeKind;

TEST(DocumentSnapshot, LinkedCelsAreStoredOnceAndSharedAgain)
{
    auto document = MakeAnimation(3, 2, 16, 16);
    document->LinkCels(1, {2}, 0);
    document->Cel(1, 0).SetPixel(3, 3, 4);
    auto snapshot = document->CaptureStructure();
    // CelLinks has one entry per cel, at frame * 2 + layer. An entry is -1 for a stored cel,
    // otherwise the index of the stored cel it shares. Entry 5 (frame 2, layer 1) points to 1, and
    // its slot in Cels is empty.
    EXPECT_EQ(snapshot->CelLinks(), (std::vector<int32_t>{-1, -1, -1, -1, -1, 1}));
    EXPECT_NE(snapshot->Cels()[1], nullptr);
    EXPECT_EQ(snapshot->Cels()[5], nullptr);
    EXPECT_EQ(snapshot->FrameCount(), 3);
    // Five stored cels of 16 * 16 = 256 pixels each; the linked slot adds nothing.
    EXPECT_EQ(snapshot->MemorySize(), 5 * 256);

    const TPixelBuffer* before = &document->Cel(1, 0);
    // Unlinking gives frame 2 its own cel, so the restore must link the two again.
    document->UnlinkCels(1, {2});
    document->RestoreStructure(*snapshot);
    EXPECT_EQ(&document->Cel(1, 0), &document->Cel(1, 2));
    // Its pixels had not changed: the cel stays and the link comes back to it.
    EXPECT_EQ(&document->Cel(1, 0), before);
    EXPECT_EQ(document->Cel(1, 2).GetPixel(3, 3), 4);
    EXPECT_EQ(document->Cel(1, 0).Holders(), 2);
    EXPECT_EQ(document->Cel(0, 0).Holders(), 1);
}

// Putting a snapshot back keeps the cels whose pixels it has and that one frame alone holds;
// the others come back as copies of the snapshot's.
TEST(DocumentSnapshot, UnchangedCelsStayAndChangedOnesAreCopied)
{
    for (const int32_t side : {16, 1024}) {
        SCOPED_TRACE(side);
        auto document = MakeAnimation(3, 2, side, side);
        for (int32_t f = 0; f < 3; ++f)
            for (int32_t l = 0; l < 2; ++l) document->Cel(l, f).SetPixel(f + l, 2, uint8_t(1 + f + 2 * l));
        auto snapshot = document->CaptureStructure();
        const TPixelBuffer* unchanged = &document->Cel(0, 0);
        const TPixelBuffer* changed = &document->Cel(1, 1);
        // This pixel makes the cel differ from the snapshot, so restoring must replace it with a
        // copy.
        document->Cel(1, 1).SetPixel(0, 0, 9);
        // Linked after the capture: the cel is held by two frames, so it is not kept for either.
        document->LinkCels(0, {2}, 1);
        const TPixelBuffer* linked = &document->Cel(0, 1);
        document->RestoreStructure(*snapshot);
        EXPECT_EQ(&document->Cel(0, 0), unchanged);
        EXPECT_NE(&document->Cel(1, 1), changed);
        EXPECT_NE(&document->Cel(0, 1), linked);
        EXPECT_NE(&document->Cel(0, 2), linked);
        // The snapshot had no link here, so frames 1 and 2 each get a copy of their own.
        EXPECT_NE(&document->Cel(0, 1), &document->Cel(0, 2));
        for (int32_t f = 0; f < 3; ++f)
            for (int32_t l = 0; l < 2; ++l) {
                EXPECT_TRUE(document->Cel(l, f).SameAs(snapshot->Cels()[size_t(f * 2 + l)].get())) << f << " " << l;
                EXPECT_EQ(document->Cel(l, f).Holders(), 1);
            }
    }
}

TEST(DocumentSnapshot, MemorySizeCountsSharedCelsOnce)
{
    auto document = MakeAnimation(2, 3, 16, 16);
    document->LinkCels(0, {1}, 0);
    // Two frames times three layers make six cels. One is linked, so five are stored: 5 * 256 =
    // 1280.
    EXPECT_EQ(document->CaptureStructure()->MemorySize(), 1280);
}

TEST(DocumentSnapshot, RestoreReusesLayersAndFramesByIdentity)
{
    auto document = MakeAnimation(2, 3);
    document->GetLayer(1).SetName("linee");
    document->GetLayer(1).SetOpacity(50);
    document->GetFrame(1).SetDuration(70);
    document->AddTag("corsa", 0, 1, TAnimDirection::Reverse);
    auto snapshot = document->CaptureStructure();
    const int32_t deletedId = document->GetLayer(1).Id();
    TSpriteLayer* bottom = &document->GetLayer(0);
    TSpriteLayer* top = &document->GetLayer(2);
    TSpriteFrame* first = &document->GetFrame(0);

    document->DeleteLayer(1);
    document->AddFrame(-1, 100);
    document->GetLayer(0).SetName("cambiato");
    document->DeleteTag(0);
    TChangeLog log(*document);
    document->RestoreStructure(*snapshot);
    // When only layers, frames and tags differ, restoring raises exactly these five kinds in this
    // order.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Kind, K::Layers, K::Frames, K::Tags, K::FrameData}));

    ASSERT_EQ(document->LayerCount(), 3);
    EXPECT_EQ(&document->GetLayer(0), bottom);
    EXPECT_EQ(&document->GetLayer(2), top);
    // The kept layer object takes the snapshot's values, so the rename made after the capture is
    // undone.
    EXPECT_EQ(document->GetLayer(0).Name(), Translate("Livello 1")); // renamed after the capture
    EXPECT_EQ(document->GetLayer(1).Id(), deletedId);
    EXPECT_EQ(document->GetLayer(1).Name(), "linee");
    EXPECT_EQ(document->GetLayer(1).Opacity(), 50);
    ASSERT_EQ(document->FrameCount(), 2);
    EXPECT_EQ(&document->GetFrame(0), first);
    EXPECT_EQ(document->GetFrame(1).Duration(), 70);
    // The frame added after the capture is gone, and the kept frame again holds a cel for each of
    // the three layers.
    EXPECT_EQ(document->GetFrame(0).CelCount(), 3);
    ASSERT_EQ(document->TagCount(), 1);
    EXPECT_EQ(document->GetTag(0).Direction(), TAnimDirection::Reverse);

    // Restored layers are attached again: their changes reach the subscribers.
    log.Clear();
    document->GetLayer(1).SetVisible(false);
    document->GetLayer(0).SetVisible(false);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Layers, K::Layers}));
    EXPECT_EQ(log.Changes[0].LayerIndex, 1);
}

TEST(DocumentSnapshot, RestoringTheSameStructureRaisesOnlyTheFixedChanges)
{
    auto document = MakeAnimation(2, 2);
    auto snapshot = document->CaptureStructure();
    TChangeLog log(*document);
    document->RestoreStructure(*snapshot);
    // An identical snapshot still raises all five kinds each time; nothing is skipped for being
    // equal.
    document->RestoreStructure(*snapshot);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Kind, K::Layers, K::Frames, K::Tags, K::FrameData, K::Kind, K::Layers,
                                           K::Frames, K::Tags, K::FrameData}));
}

TEST(DocumentSnapshot, RestoringAnotherSizeResetsTheSelection)
{
    auto document = MakeAnimation(1, 1, 10, 10);
    auto snapshot = document->CaptureStructure();
    // Restoring a 10x10 snapshot over the 12x6 document raises Size first. It also leaves a 10x10
    // selection with nothing selected.
    document->Resize(12, 6, TCanvasAnchor::Center);
    TSelection selection(12, 6);
    selection.SelectAll();
    document->SetSelection(selection);
    TChangeLog log(*document);
    document->RestoreStructure(*snapshot);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Size, K::Kind, K::Layers, K::Frames, K::Tags, K::FrameData}));
    EXPECT_EQ(document->Width(), 10);
    EXPECT_EQ(document->Selection().Width(), 10);
    EXPECT_EQ(document->Selection().Height(), 10);
    EXPECT_TRUE(document->Selection().IsEmpty());
    EXPECT_EQ(document->Cel(0, 0).Width(), 10);
}

TEST(DocumentSnapshot, GuidesNineSlicesAndExtrasComeBack)
{
    auto document = MakeAnimation(2, 1, 16, 16);
    TGridSettings grids;
    grids.Guides = {TGuide::Create(true, 4)};
    grids.SnapEnabled = true;
    document->SetGrids(grids);
    document->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
    TFrameData data;
    data.SetEvent("step", true);
    document->SetFrameData(1, data);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Eight;
    document->SetDirections(directions);
    auto snapshot = document->CaptureStructure();
    EXPECT_EQ(snapshot->Guides().size(), 1u);

    TGridSettings other;
    document->SetGrids(other);
    document->SetNineSlices({});
    document->SetFrameData(1, TFrameData());
    document->SetDirections(TDirectionSettings::Default());
    TChangeLog log(*document);
    document->RestoreStructure(*snapshot);
    // Nine-slices and grids differed, so their kinds come before the fixed five. Directions come
    // back with no kind of their own in the log.
    EXPECT_EQ(log.Kinds(),
              (std::vector<K>{K::NineSlice, K::Grids, K::Kind, K::Layers, K::Frames, K::Tags, K::FrameData}));
    ASSERT_EQ(document->Grids().Guides.size(), 1u);
    EXPECT_EQ(document->Grids().Guides[0].Position, 4);
    EXPECT_FALSE(document->Grids().SnapEnabled); // only the guides belong to the structure
    EXPECT_EQ(document->NineSlices().size(), 1u);
    EXPECT_TRUE(document->GetFrame(1).Data().HasEvent("step"));
    EXPECT_TRUE(document->Directions().Enabled());
}

TEST(DocumentSnapshot, FontAndTilesetSwapWithoutBreakingTheRule)
{
    TSpriteDocument document(TDocumentKind::Static, 32, 32);
    document.SetSheet(TSheetLayout::Create(8, 8, 4, 4, 0, 0));
    TBitmapFont font(8, 8);
    font.AddGlyph(TFontGlyph::Create(65, 8));
    document.SetFont(&font);
    auto fontSnapshot = document.CaptureStructure();
    ASSERT_NE(fontSnapshot->Font(), nullptr);

    document.SetFont(nullptr);
    TTileset tileset;
    document.SetTileset(&tileset);
    auto tilesetSnapshot = document.CaptureStructure();
    TChangeLog log(document);
    document.RestoreStructure(*fontSnapshot);
    // Restoring drops the tileset before attaching the font, raising Tileset then Font, so the
    // document is never both at once.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Tileset, K::Font, K::Kind, K::Layers, K::Frames, K::Tags, K::FrameData}));
    EXPECT_FALSE(document.IsTileset());
    ASSERT_TRUE(document.IsFont());
    EXPECT_EQ(document.Font()->Count(), 1);

    document.RestoreStructure(*tilesetSnapshot);
    EXPECT_TRUE(document.IsTileset());
    EXPECT_FALSE(document.IsFont());
}

// Cels of a megapixel and more are copied on every core: the links, the pixels and the
// reuse of frames by identity must come out as from the small documents above.
TEST(DocumentSnapshot, LargeCelsCopiedInParallelComeBackWithTheirLinks)
{
    auto document = MakeAnimation(4, 2, 1024, 1024);
    document->LinkCels(1, {3}, 0);
    for (int32_t f = 0; f < 4; ++f)
        for (int32_t l = 0; l < 2; ++l) document->Cel(l, f).SetPixel(f * 100 + l, 1000 - f, uint8_t(1 + f + l));
    auto snapshot = document->CaptureStructure();
    EXPECT_EQ(snapshot->CelLinks(), (std::vector<int32_t>{-1, -1, -1, -1, -1, -1, -1, 1}));
    for (size_t i = 0; i < 7; ++i) ASSERT_TRUE(snapshot->Cels()[i]->SameAs(&document->Cel(int32_t(i % 2), int32_t(i / 2))));

    const TSpriteFrame* third = &document->GetFrame(2);
    document->UnlinkCels(1, {3});
    // Frame 2 changes its pixels here, but the frame object must still come back by identity.
    document->Cel(0, 2).Clear(9);
    document->RestoreStructure(*snapshot);
    EXPECT_EQ(&document->GetFrame(2), third);
    EXPECT_EQ(&document->Cel(1, 0), &document->Cel(1, 3));
    for (int32_t f = 0; f < 4; ++f)
        for (int32_t l = 0; l < 2; ++l) {
            EXPECT_EQ(document->Cel(l, f).GetPixel(f * 100 + l, 1000 - f), 1 + f + l) << f << " " << l;
            // The linked slot has no stored cel, so its expected pixels are those of the cel it
            // shares, at layer 1, frame 0.
            EXPECT_TRUE(document->Cel(l, f).SameAs(snapshot->Cels()[size_t(f * 2 + l)] ? snapshot->Cels()[size_t(f * 2 + l)].get()
                                                                                   : &document->Cel(1, 0)));
        }
}
