/*
 * Drives structural edits of TSpriteDocument and checks both the result and the change
 * notifications. The edits cover layers, frames, tags, cel links, canvas resize, kind conversion,
 * sheet, tileset, font, nine-slices, palette and frame data. A TChangeLog attached to the document
 * collects each reported change, so the tests assert the exact kinds and their order, and that
 * no-ops and refused calls record nothing. Refusals are checked through ErrorOf, which turns an
 * ESpriteError into its message. Comparing the addresses returned by Cel(layer, frame) shows which
 * frames share one linked buffer.
 */
#include <gtest/gtest.h>

#include "DocumentTestUtils.h"

using namespace qm;
using namespace qm::test;
using K = TDocumentChangeKind;

namespace {

// Returns the message of an ESpriteError thrown by the callable, or an empty string when nothing
// is thrown. Other exception types propagate to the test.
template <typename TFunc>
std::string ErrorOf(TFunc AFunc)
{
    try {
        AFunc();
    } catch (const ESpriteError& e) {
        return e.what();
    }
    return "";
}

// Builds an 8 x 8 font with the requested number of glyphs, using consecutive codes starting at
// 65. The glyph count is what the sheet cell count is compared against.
std::unique_ptr<TBitmapFont> FontOf(int32_t AGlyphs)
{
    auto font = std::make_unique<TBitmapFont>(8, 8);
    for (int32_t i = 0; i < AGlyphs; ++i) font->AddGlyph(TFontGlyph::Create(65 + i, 8));
    return font;
}

// A static 32 x 32 sheet of 16 cells of 8 x 8.
std::unique_ptr<TSpriteDocument> SheetDocument()
{
    // Four columns of 8 pixels with no margin measure exactly 32, matching the canvas, which
    // SetSheet requires.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    document->SetSheet(TSheetLayout::Create(8, 8, 4, 4, 0, 0));
    return document;
}

} // namespace

TEST(DocumentOps, AddLayerPlacesBlankCelsInEveryFrame)
{
    auto document = MakeAnimation(2, 3);
    TChangeLog log(*document);
    // An index of -1 appends above the three existing layers, at index 3.
    TSpriteLayer& top = document->AddLayer("cima", -1);
    EXPECT_EQ(document->IndexOfLayer(&top), 3);
    ASSERT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(log.Changes[0].Kind, K::Layers);
    EXPECT_EQ(log.Changes[0].LayerIndex, 3);
    // Every frame gains a cel for the new layer, so frame 1 now holds 4.
    EXPECT_EQ(document->GetFrame(1).CelCount(), 4);

    // With 4 layers, index 5 is refused while index 4 (the count) is accepted as an append.
    EXPECT_EQ(ErrorOf([&] { document->AddLayer("x", 5); }), "Indice di layer non valido: 5");
    document->AddLayer("x", 4);
    document->AddLayer("fondo", 0);
    EXPECT_EQ(document->GetLayer(0).Name(), "fondo");
    // A layer added to the document reports its property changes as document changes.
    log.Clear();
    document->GetLayer(0).SetVisible(false);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Layers}));
}

TEST(DocumentOps, DuplicateLayerSharesCopiesLikeTheSource)
{
    auto document = MakeAnimation(3, 1);
    document->LinkCels(0, {1}, 0);
    document->Cel(0, 0).SetPixel(2, 2, 5);
    // Layer 0 now shares one cel between frames 0 and 1, and that cel has pixel (2, 2) set.
    document->GetLayer(0).SetOpacity(90);
    TChangeLog log(*document);
    TSpriteLayer& copy = document->DuplicateLayer(0);
    // The copy is inserted directly above its source.
    EXPECT_EQ(document->IndexOfLayer(&copy), 1);
    EXPECT_NE(copy.Id(), document->GetLayer(0).Id());
    EXPECT_EQ(copy.Opacity(), 90);
    EXPECT_EQ(log.Changes.at(0).LayerIndex, 1);
    // The copy's frames 0 and 1 share one buffer, as in the source, but that buffer is not the
    // source's buffer.
    EXPECT_EQ(&document->Cel(1, 0), &document->Cel(1, 1));
    EXPECT_NE(&document->Cel(1, 0), &document->Cel(0, 0));
    EXPECT_NE(&document->Cel(1, 2), &document->Cel(1, 0));
    EXPECT_EQ(document->Cel(1, 1).GetPixel(2, 2), 5);
    // The source buffer is still held only by its own two frames, so the copy took no reference to
    // it.
    EXPECT_EQ(document->Cel(0, 0).Holders(), 2);
}

TEST(DocumentOps, DeleteAndMoveLayers)
{
    TSpriteDocument single(TDocumentKind::Animation, 4, 4);
    TChangeLog quiet(single);
    // Deleting the only layer is refused before the index is looked at, while a bad index on the
    // same document is reported as such.
    EXPECT_EQ(ErrorOf([&] { single.DeleteLayer(0); }), "Il documento deve avere almeno un layer");
    EXPECT_EQ(ErrorOf([&] { single.DeleteLayer(1); }), "Indice di layer non valido: 1");
    EXPECT_EQ(single.LayerCount(), 1);
    EXPECT_TRUE(quiet.Changes.empty());

    auto document = MakeAnimation(2, 3);
    document->Cel(0, 1).SetPixel(0, 0, 7);
    const int32_t bottomId = document->GetLayer(0).Id();
    TChangeLog log(*document);
    document->MoveLayer(0, 0);
    // Moving a layer onto its own index records nothing.
    EXPECT_TRUE(log.Changes.empty());
    document->MoveLayer(0, 2);
    EXPECT_EQ(document->GetLayer(2).Id(), bottomId);
    // Layer 0 moved to the top carries its cels along, so the pixel set on Cel(0, 1) is now read
    // at Cel(2, 1).
    EXPECT_EQ(document->Cel(2, 1).GetPixel(0, 0), 7);
    EXPECT_EQ(ErrorOf([&] { document->MoveLayer(0, 3); }), "Indice di layer non valido: 3");
    std::weak_ptr<TPixelBuffer> cel = document->GetFrame(1).CelPtr(2);
    document->DeleteLayer(2);
    // After deletion nothing else holds the removed cel, so the weak pointer expires.
    EXPECT_TRUE(cel.expired());
    EXPECT_EQ(document->GetFrame(0).CelCount(), 2);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Layers, K::Layers}));
}

TEST(DocumentOps, FramesOfStaticAndAnimatedDocuments)
{
    TSpriteDocument still(TDocumentKind::Static, 4, 4);
    // AddFrame reports the static rule even for index 7, whereas DuplicateFrameLinked(3) below
    // reports the bad index.
    EXPECT_EQ(ErrorOf([&] { still.AddFrame(1, 100); }), "Un documento statico ha un solo frame");
    EXPECT_EQ(ErrorOf([&] { still.AddFrame(7, 100); }), "Un documento statico ha un solo frame");
    EXPECT_EQ(ErrorOf([&] { still.DuplicateFrame(0); }), "Un documento statico ha un solo frame");
    EXPECT_EQ(ErrorOf([&] { still.DuplicateFrameLinked(3); }), "Indice di frame non valido: 3");
    EXPECT_EQ(ErrorOf([&] { still.DeleteFrame(0); }), "Il documento deve avere almeno un frame");

    auto document = MakeAnimation(2, 2);
    TChangeLog log(*document);
    EXPECT_EQ(ErrorOf([&] { document->AddFrame(3, 100); }), "Indice di frame non valido: 3");
    EXPECT_EQ(ErrorOf([&] { document->AddFrame(0, 0); }), "Durata del frame non valida: 0");
    // The two refused calls added no frame.
    EXPECT_EQ(document->FrameCount(), 2);
    TSpriteFrame& added = document->AddFrame(-1, 60);
    // An appended frame gets one blank cel per layer.
    EXPECT_EQ(added.CelCount(), 2);
    EXPECT_EQ(document->IndexOfFrameId(added.Id()), 2);
    TSpriteFrame& linked = document->DuplicateFrameLinked(0);
    EXPECT_EQ(document->IndexOfFrameId(linked.Id()), 1);
    // A linked duplicate goes right after its source and shares the source's cel buffers.
    EXPECT_EQ(&document->Cel(1, 1), &document->Cel(1, 0));
    TSpriteFrame& copy = document->DuplicateFrame(0);
    // A plain duplicate owns its own copies instead of sharing buffers.
    EXPECT_NE(&copy.GetCel(0), &document->Cel(0, 0));
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Frames, K::Frames, K::Frames}));
    EXPECT_EQ(log.Changes[0].FrameIndex, 2);
    // The first change reports the appended frame at index 2, and the second reports the linked
    // copy at index 1.
    EXPECT_EQ(log.Changes[1].FrameIndex, 1);

    log.Clear();
    document->SetFrameDuration(0, 100);
    document->MoveFrame(1, 1);
    // Neither call records a change.
    EXPECT_TRUE(log.Changes.empty());
    EXPECT_EQ(ErrorOf([&] { document->SetFrameDuration(0, -1); }), "Durata del frame non valida: -1");
    document->SetFrameDuration(0, 40);
    const int32_t id = document->GetFrame(0).Id();
    // The document now has 4 frames, so index 3 is the last.
    document->MoveFrame(0, 3);
    EXPECT_EQ(document->GetFrame(3).Id(), id);
    document->DeleteFrame(3);
    // IndexOfFrameId returns -1 for an id that is no longer present.
    EXPECT_EQ(document->IndexOfFrameId(id), -1);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Frames, K::Frames, K::Frames}));
    EXPECT_EQ(log.Changes[0].FrameIndex, 0);
}

TEST(DocumentOps, TagsFollowInsertedAndDeletedFrames)
{
    // The tag covers frames 2..5. An insertion at or before its start shifts both ends, an
    // insertion inside extends the end, and an insertion after it leaves it alone. Deletions
    // shrink or shift the tag the same way.
    const struct { const char* name; bool insert; int32_t at; int32_t from, to; bool kept; } cases[] = {
        {"insert inside", true, 3, 2, 6, true},  {"insert at start", true, 2, 3, 6, true},
        {"insert after", true, 6, 2, 5, true},   {"delete inside", false, 3, 2, 4, true},
        {"delete before", false, 0, 1, 4, true}, {"delete after", false, 6, 2, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = MakeAnimation(8, 1);
        document->AddTag("t", 2, 5, TAnimDirection::Forward);
        if (c.insert)
            document->AddFrame(c.at, 100);
        else
            document->DeleteFrame(c.at);
        ASSERT_EQ(document->TagCount(), 1);
        EXPECT_EQ(document->GetTag(0).FromFrame(), c.from);
        EXPECT_EQ(document->GetTag(0).ToFrame(), c.to);
    }
    auto document = MakeAnimation(8, 1);
    document->AddTag("one", 3, 3, TAnimDirection::Forward);
    document->AddTag("moved", 2, 5, TAnimDirection::Forward);
    // Duplicating frame 4 inserts at 5, which lies inside 2..5, so "moved" ends at 6 while "one"
    // at 3..3 is untouched.
    document->DuplicateFrame(4); // insertion at 5
    EXPECT_EQ(document->GetTag(1).ToFrame(), 6);
    // Moving a frame leaves the tag start at 2 here, unlike a delete at index 0, which would have
    // shifted it to 1.
    document->MoveFrame(0, 7);
    EXPECT_EQ(document->GetTag(1).FromFrame(), 2);
    document->DeleteFrame(3);
    // Deleting frame 3 removed the only frame of "one", so that tag is dropped rather than left
    // empty.
    ASSERT_EQ(document->TagCount(), 1);
    EXPECT_EQ(document->GetTag(0).Name(), "moved");
}

TEST(DocumentOps, AddTagChecksRangeAndCyclesColours)
{
    auto document = MakeAnimation(3, 1);
    // With 3 frames, index 3 is out of range for the start, and -1 for the end.
    EXPECT_EQ(ErrorOf([&] { document->AddTag("x", 3, 3, TAnimDirection::Forward); }), "Indice di frame non valido: 3");
    EXPECT_EQ(ErrorOf([&] { document->AddTag("x", 0, -1, TAnimDirection::Forward); }),
              "Indice di frame non valido: -1");
    EXPECT_EQ(ErrorOf([&] { document->AddTag("x", 2, 1, TAnimDirection::Forward); }),
              "Il tag finisce prima di cominciare");
    for (int i = 0; i < 7; ++i) document->AddTag("t", 0, 2, TAnimDirection::PingPong);
    EXPECT_EQ(document->GetTag(0).Color(), 0xFFD9534Fu);
    EXPECT_EQ(document->GetTag(5).Color(), 0xFF4DB6ACu);
    // Tag colours repeat with a period of six: tag 6 gets the same colour as tag 0.
    EXPECT_EQ(document->GetTag(6).Color(), 0xFFD9534Fu);
    EXPECT_EQ(document->GetTag(6).Direction(), TAnimDirection::PingPong);
    TChangeLog log(*document);
    document->DeleteTag(0);
    // After one deletion six tags remain at indices 0..5. Index 6 throws std::out_of_range rather
    // than ESpriteError, and records no change.
    EXPECT_THROW(document->DeleteTag(6), std::out_of_range);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Tags}));
}

TEST(DocumentOps, LinkAndUnlinkRaiseOnlyForChangedFrames)
{
    auto document = MakeAnimation(4, 2);
    document->LinkCels(1, {2}, 0);
    TChangeLog log(*document);
    // Frame 2 was already linked to frame 0, so only frame 1 records a change, and that change
    // covers the whole canvas.
    document->LinkCels(1, {1, 2}, 0);
    ASSERT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(log.Changes[0].FrameIndex, 1);
    EXPECT_EQ(log.Changes[0].Area, document->Bounds());
    EXPECT_EQ(document->CelLinkGroup(1, 0), (std::vector<int32_t>{0, 1, 2}));

    log.Clear();
    // Links are applied one frame at a time, so the failure at index 9 does not undo frame 3.
    EXPECT_THROW(document->LinkCels(1, {3, 9}, 0), ESpriteError);
    EXPECT_EQ(log.Changes.size(), 1u); // frame 3 was linked before the bad index
    EXPECT_TRUE(document->IsCelLinked(1, 3));

    log.Clear();
    document->Cel(1, 0).SetPixel(0, 0, 3);
    // The pixel is written into the shared buffer first. Unlinking frames 3 and 0 records one
    // change each and leaves frames 1 and 2 as the remaining group.
    document->UnlinkCels(1, {3, 0});
    EXPECT_EQ(log.Changes.size(), 2u);
    EXPECT_EQ(document->CelLinkGroup(1, 1), (std::vector<int32_t>{1, 2}));
    // An unlinked frame keeps a copy of the content it had shared.
    EXPECT_EQ(document->Cel(1, 3).GetPixel(0, 0), 3);
    EXPECT_FALSE(document->IsCelLinked(1, 3));
    log.Clear();
    document->UnlinkCels(0, {0, 1});
    // Layer 0 has no links here, so unlinking records nothing.
    EXPECT_TRUE(log.Changes.empty());
    // The layer index is checked even when the frame list is empty.
    EXPECT_EQ(ErrorOf([&] { document->UnlinkCels(2, {}); }), "Indice di layer non valido: 2");
}

TEST(DocumentOps, ResizePlacesContentByAnchor)
{
    // The tests expect these offsets. Center moves content by 1 when growing from 10 to 13 and by
    // -1 when shrinking from 13 to 10. BottomRight moves it by the full growth of 2. Top centres
    // only x and Left centres only y. TopLeft keeps coordinates while cropping.
    const struct { int from, to; TCanvasAnchor anchor; TPoint source, target; } cases[] = {
        {10, 13, TCanvasAnchor::Center, {0, 0}, {1, 1}},
        {13, 10, TCanvasAnchor::Center, {1, 1}, {0, 0}},
        {10, 12, TCanvasAnchor::BottomRight, {0, 0}, {2, 2}},
        {10, 12, TCanvasAnchor::Top, {0, 0}, {1, 0}},
        {10, 12, TCanvasAnchor::Left, {0, 0}, {0, 1}},
        {10, 7, TCanvasAnchor::TopLeft, {3, 4}, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " anchor " << int(c.anchor));
        TSpriteDocument document(TDocumentKind::Animation, c.from, c.from);
        document.Cel(0, 0).SetPixel(c.source.X, c.source.Y, 9);
        document.Resize(c.to, c.to, c.anchor);
        EXPECT_EQ(document.Width(), c.to);
        EXPECT_EQ(document.Cel(0, 0).Width(), c.to);
        EXPECT_EQ(document.Cel(0, 0).GetPixel(c.target.X, c.target.Y), 9);
    }
}

TEST(DocumentOps, ResizeKeepsLinksAndMovesEverythingAlong)
{
    auto document = MakeAnimation(3, 2, 10, 10);
    document->LinkCels(0, {2}, 0);
    TSelection selection(10, 10);
    selection.SetPixel(9, 9, true);
    document->SetSelection(selection);
    TGridSettings grids;
    grids.Guides = {TGuide::Create(true, 5), TGuide::Create(false, 9)};
    document->SetGrids(grids);
    TFrameData data;
    data.AddBox("hit", {6, 6, 10, 10});
    data.SetPoint("foot", {1, 1});
    document->SetFrameData(1, data);
    TChangeLog log(*document);

    EXPECT_EQ(ErrorOf([&] { document->Resize(0, 5, TCanvasAnchor::Center); }), "Dimensione non valida: 0 x 5");
    // A zero width is refused before anything changes.
    EXPECT_TRUE(log.Changes.empty());

    document->Resize(8, 8, TCanvasAnchor::BottomRight); // offset -2, -2
    // Frame data is moved before the size change is reported.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::FrameData, K::Size}));
    EXPECT_EQ(&document->Cel(0, 0), &document->Cel(0, 2));
    EXPECT_EQ(document->Cel(0, 0).Holders(), 2);
    // The selected pixel (9, 9) moves by -2 to (7, 7), and the mask is resized to 8 x 8.
    EXPECT_TRUE(document->Selection().Contains(7, 7));
    EXPECT_EQ(document->Selection().Width(), 8);
    ASSERT_EQ(document->Grids().Guides.size(), 2u);
    EXPECT_EQ(document->Grids().Guides[0].Position, 3);
    // Both guides, one of each orientation, shift by -2: 5 becomes 3 and 9 becomes 7.
    EXPECT_EQ(document->Grids().Guides[1].Position, 7);
    const TFrameData& moved = document->GetFrame(1).Data();
    ASSERT_EQ(moved.Boxes().size(), 1u);
    // The box {6, 6, 10, 10} shifted by -2 still lies inside the 8 x 8 canvas.
    EXPECT_EQ(moved.Boxes()[0].Rect, (TRect{4, 4, 8, 8}));
    EXPECT_TRUE(moved.Points().empty()); // (-1, -1) fell outside

    log.Clear();
    document->Resize(8, 8, TCanvasAnchor::Center);
    // Resizing to the same size still records both kinds.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::FrameData, K::Size}));
}

TEST(DocumentOps, ResizeDropsASheetThatNoLongerFits)
{
    auto document = SheetDocument();
    TTileset tileset;
    document->SetTileset(&tileset);
    document->SetNineSlices({TNineSlice::Create(3, 1, 1, 1, 1)});
    TChangeLog log(*document);
    // A width of 40 no longer equals four 8-pixel columns, so the sheet cannot be kept.
    document->Resize(40, 32, TCanvasAnchor::TopLeft);
    // The cut of cell 3 goes with the sheet when the tileset is dropped.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Size, K::Sheet, K::Tileset, K::NineSlice}));
    EXPECT_FALSE(document->Sheet().IsSheet());
    EXPECT_FALSE(document->IsTileset());
}

TEST(DocumentOps, ResizeDroppingAPlainSheetDropsItsCellCuts)
{
    auto document = SheetDocument();
    document->SetNineSlices({TNineSlice::Create(3, 1, 1, 1, 1), TNineSlice::Create(5, 1, 1, 1, 1)});
    TChangeLog log(*document);
    document->Resize(40, 32, TCanvasAnchor::TopLeft);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Size, K::Sheet, K::NineSlice}));
    // Dropping a sheet without a tileset still removes every per-cell nine-slice.
    EXPECT_TRUE(document->NineSlices().empty());
}

TEST(DocumentOps, ConvertBetweenStaticAndAnimation)
{
    auto document = MakeAnimation(2, 1);
    TChangeLog log(*document);
    document->ConvertToAnimation();
    // Converting an animation to an animation records nothing.
    EXPECT_TRUE(log.Changes.empty());
    EXPECT_EQ(ErrorOf([&] { document->ConvertToStatic(); }),
              "Solo un'animazione di un frame diventa un documento statico");
    document->DeleteFrame(1);
    document->AddTag("idle", 0, 0, TAnimDirection::Forward);
    log.Clear();
    document->ConvertToStatic();
    // Tags are removed, and that change is reported before the kind changes.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Tags, K::Kind}));
    EXPECT_EQ(document->TagCount(), 0);
    EXPECT_EQ(document->Kind(), TDocumentKind::Static);
    document->ConvertToStatic();
    document->ConvertToAnimation();
    // A second ConvertToStatic is a no-op, and the conversion back records only Kind.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Tags, K::Kind, K::Kind}));
}

TEST(DocumentOps, SheetTilesetAndFontRules)
{
    TSpriteDocument plain(TDocumentKind::Static, 32, 32);
    TTileset tileset;
    auto font = FontOf(3);
    // Three 8-pixel columns plus margins of 1 measure 26, not the canvas width of 32.
    EXPECT_EQ(ErrorOf([&] { plain.SetSheet(TSheetLayout::Create(8, 8, 3, 4, 0, 1)); }),
              "Il foglio deve essere grande quanto il canvas");
    // 65536 cells of 65536 pixels plus a margin of 32 would measure 64 in 32-bit arithmetic.
    EXPECT_EQ(ErrorOf([&] { TSpriteDocument(TDocumentKind::Static, 64, 64).SetSheet({65536, 65536, 65536, 65536, 0, 32}); }),
              "Il foglio deve essere grande quanto il canvas");
    EXPECT_EQ(ErrorOf([&] { plain.SetTileset(&tileset); }), "Un tileset richiede la disposizione a foglio");
    EXPECT_EQ(ErrorOf([&] { plain.SetFont(font.get()); }), "Un font bitmap richiede la disposizione a foglio");
    TChangeLog quiet(plain);
    plain.SetTileset(nullptr);
    plain.SetFont(nullptr);
    plain.SetSheet(TSheetLayout::None());
    // Clearing a tileset, font or sheet that is not set records nothing.
    EXPECT_TRUE(quiet.Changes.empty());

    auto document = SheetDocument();
    TChangeLog log(*document);
    // The font has 17 glyphs but the sheet has only 4 x 4 = 16 cells.
    EXPECT_EQ(ErrorOf([&] { document->SetFont(FontOf(17).get()); }), "Il font ha più caratteri delle celle del foglio");
    document->SetFont(FontOf(16).get());
    document->SetFont(FontOf(16).get());
    EXPECT_EQ(ErrorOf([&] { document->SetTileset(&tileset); }), "Un font bitmap non può essere anche un tileset");
    // Setting the font a second time recorded no further change.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Font}));

    log.Clear();
    // A 16-wide canvas drops the sheet. The sheet and font are then restored at 32 wide before the
    // real check.
    document->Resize(16, 32, TCanvasAnchor::TopLeft);
    document->Resize(32, 32, TCanvasAnchor::TopLeft);
    document->SetSheet(TSheetLayout::Create(8, 8, 4, 4, 0, 0));
    document->SetFont(FontOf(16).get());
    log.Clear();
    document->SetSheet(TSheetLayout::Create(16, 8, 2, 4, 0, 0)); // 8 cells: the font keeps 8 glyphs
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Sheet, K::Font}));
    // The sheet now has 2 x 4 = 8 cells, so glyphs beyond the eighth are removed and the change is
    // reported after Sheet.
    EXPECT_EQ(document->Font()->Count(), 8);
    document->SetFont(nullptr);

    log.Clear();
    document->SetTileset(&tileset);
    document->SetTileset(&tileset);
    EXPECT_EQ(ErrorOf([&] { document->SetFont(font.get()); }), "Un font bitmap non può essere anche un tileset");
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Tileset}));
    EXPECT_TRUE(document->IsTileset());
    // A tileset document does not allow nine-slices.
    EXPECT_FALSE(document->AllowsNineSlice());
}

TEST(DocumentOps, NineSlicesArePrunedToWhatStillFits)
{
    auto document = SheetDocument();
    document->SetNineSlices({TNineSlice::Create(2, 1, 1, 1, 1), TNineSlice::Create(12, 1, 1, 1, 1),
                             TNineSlice::Create(-1, 1, 1, 1, 1)});
    TChangeLog log(*document);
    document->SetSheet(TSheetLayout::Create(16, 16, 2, 2, 0, 0)); // 4 cells
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Sheet, K::NineSlice}));
    ASSERT_EQ(document->NineSlices().size(), 1u);
    // Only cell 2 is below 4 and not negative, so it alone survives.
    EXPECT_EQ(document->NineSlices()[0].Cell, 2);
    document->SetSheet(TSheetLayout::None());
    EXPECT_TRUE(document->NineSlices().empty());
}

TEST(DocumentOps, SheetClearsFrameData)
{
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    TFrameData data;
    data.SetEvent("hit", true);
    document.SetFrameData(0, data);
    TChangeLog log(document);
    document.SetSheet(TSheetLayout::Create(8, 8, 2, 2, 0, 0));
    // Setting a sheet empties the frame data and reports it after Sheet.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Sheet, K::FrameData}));
    EXPECT_TRUE(document.GetFrame(0).Data().IsEmpty());
}

TEST(DocumentOps, PaletteStateRestoresCelsInPlace)
{
    auto document = MakeAnimation(3, 2, 4, 4);
    // Frame 2 of layer 0 shares frame 0's cel.
    document->LinkCels(0, {2}, 0);
    document->Palette().Add(0xFF112233, "a");
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(1, 1).SetPixel(1, 1, 1);
    auto palette = document->Palette().Clone();
    TCelCopies cels = document->SnapshotCels();
    ASSERT_EQ(cels.size(), 6u);
    // The copies run frame by frame with two layers each, so index 4 is frame 2, layer 0. Its
    // content is copied even though the buffer is shared with frame 0.
    EXPECT_EQ(cels[4]->GetPixel(0, 0), 1); // frame 2's linked cel is copied again

    document->Palette().SetColor(1, 0xFF000000);
    document->Cel(0, 0).Clear(0);
    document->Cel(1, 1).Clear(0);
    TChangeLog log(*document);
    // Restoring writes into the existing buffers, so links survive, and the whole restore records
    // a single Palette change.
    document->RestorePaletteState(*palette, &cels);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Palette}));
    EXPECT_EQ(document->Palette().GetColor(1), 0xFF112233u);
    EXPECT_EQ(document->Cel(0, 2).GetPixel(0, 0), 1);
    EXPECT_EQ(document->Cel(1, 1).GetPixel(1, 1), 1);
    EXPECT_EQ(&document->Cel(0, 0), &document->Cel(0, 2));

    log.Clear();
    document->Palette().SetColor(1, 0xFF000000);
    // Without a cel list only the palette is restored, and it still records Palette.
    document->RestorePaletteState(*palette, nullptr);
    EXPECT_EQ(document->Palette().GetColor(1), 0xFF112233u);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Palette, K::Palette}));
}

TEST(DocumentOps, PaletteStateRefusesACelListThatDoesNotFit)
{
    auto document = MakeAnimation(2, 2, 4, 4);
    auto palette = document->Palette().Clone();
    palette->Add(0xFF445566, "b");
    TCelCopies full = document->SnapshotCels();
    for (auto& cel : full) cel->Clear(1);

    TCelCopies shortList;
    for (int i = 0; i < 3; ++i) shortList.push_back(full[static_cast<size_t>(i)]->Clone());
    TCelCopies wrongSize = document->SnapshotCels();
    wrongSize[3] = std::make_unique<TPixelBuffer>(5, 4);
    TCelCopies missing = document->SnapshotCels();
    missing[1].reset();
    // The short list, the list with a wrongly sized cel and the list with a null entry are each
    // refused as a whole. The cels stay blank, the palette stays empty and nothing is recorded.
    for (const TCelCopies* list : {&shortList, &wrongSize, &missing}) {
        TChangeLog log(*document);
        EXPECT_EQ(ErrorOf([&] { document->RestorePaletteState(*palette, list); }),
                  "Copia dei cel non compatibile con il documento");
        EXPECT_TRUE(log.Changes.empty());
        for (TPixelBuffer* cel : document->UniqueCels(TCelScope::All)) EXPECT_TRUE(cel->IsEmpty());
        EXPECT_EQ(document->Palette().Count(), 0);
    }
    full.push_back(std::make_unique<TPixelBuffer>(1, 1)); // extra entries are ignored
    // Entries after the document's 4 cels are ignored, and the rest are applied.
    document->RestorePaletteState(*palette, &full);
    EXPECT_EQ(document->Cel(1, 1).GetPixel(3, 3), 1);
}

TEST(DocumentOps, ReplacePaletteRemapsColourCels)
{
    auto document = MakeAnimation(1, 2, 4, 4);
    document->GetLayer(1).SetKind(TLayerKind::Normals);
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(1, 0).SetPixel(0, 0, 1);
    TPalette replacement;
    replacement.Add(0xFF0000FF, "blu");
    replacement.Add(0xFFFF0000, "rosso");
    TIndexMap map = IdentityIndexMap();
    // Index 1 is remapped to 2 and every other index keeps its value.
    map[1] = 2;
    TChangeLog log(*document);
    document->ReplacePalette(replacement, map);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Palette}));
    EXPECT_EQ(document->Cel(0, 0).GetPixel(0, 0), 2);
    // Only the colour layer is remapped. The layer set to Normals keeps its index 1.
    EXPECT_EQ(document->Cel(1, 0).GetPixel(0, 0), 1);
    EXPECT_EQ(document->Palette().Count(), 2);
}

TEST(DocumentOps, FrameDataHelpers)
{
    auto document = MakeAnimation(2, 1);
    TFrameData data;
    data.AddBox("hit", {0, 0, 2, 2});
    data.AddBox("hit", {1, 1, 2, 2});
    data.SetPoint("foot", {1, 1});
    data.SetEvent("step", true);
    TChangeLog log(*document);
    document->EnsureFrameDataTypes(data);
    // Three types are added, one per distinct name. The second "hit" box adds no type, and each
    // addition is reported.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::FrameData, K::FrameData, K::FrameData}));
    ASSERT_EQ(document->FrameDataTypes().Count(), 3);
    EXPECT_EQ(document->FrameDataTypes().GetItem(1).Kind, TFrameDataKind::Point);
    EXPECT_EQ(document->FrameDataTypes().GetItem(2).Color, 2);
    log.Clear();
    // Every type now exists, so a second call records nothing.
    document->EnsureFrameDataTypes(data);
    EXPECT_TRUE(log.Changes.empty());

    document->SetFrameData(1, data);
    auto state = document->CaptureFrameData();
    // The captured state is tied to frame ids rather than positions.
    EXPECT_EQ(state->FrameIds()[1], document->GetFrame(1).Id());
    document->SetFrameData(1, TFrameData());
    document->SetFrameDataTypes(TFrameDataTypes());
    TSpriteFrame& later = document->AddFrame(-1, 100);
    later.Data().SetEvent("late", true);
    log.Clear();
    // Restoring brings back the types and the data of frame 1 as a single change. The frame added
    // after the capture keeps its own "late" event.
    document->RestoreFrameData(*state);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::FrameData}));
    EXPECT_EQ(document->FrameDataTypes().Count(), 3);
    EXPECT_TRUE(document->GetFrame(1).Data().SameAs(&data));
    EXPECT_TRUE(later.Data().HasEvent("late"));

    log.Clear();
    document->ClearFrameData();
    // Clearing already empty frame data records nothing the second time.
    document->ClearFrameData();
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::FrameData}));
}
