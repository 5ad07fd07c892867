/*
 * Tests TSpriteDocument from outside: construction defaults and size limits, index checks, the
 * subscriber list and how it sends TDocumentChange records, which setters raise changes and when,
 * queries over linked cels and used palette indices, tag and nine-slice lookups, identities, and
 * export paths rebased on the project file. Most tests attach a TChangeLog and compare the kinds
 * and the layer and frame indices it recorded, so the order in which the document raises changes
 * is part of what is checked. As used here, MakeAnimation takes the frame count first and the
 * layer count second, and Cel takes a layer then a frame.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "DocumentTestUtils.h"
#include "model/ULocalization.h"

using namespace qm;
using namespace qm::test;
using K = TDocumentChangeKind;

TEST(SpriteDocument, CreationGivesOneBlankLayerAndFrame)
{
    TSpriteDocument document(TDocumentKind::Animation, 32, 32);
    EXPECT_EQ(document.Kind(), TDocumentKind::Animation);
    ASSERT_EQ(document.LayerCount(), 1);
    ASSERT_EQ(document.FrameCount(), 1);
    // The expected name goes through Translate, so the check holds in whatever language is set.
    EXPECT_EQ(document.GetLayer(0).Name(), Translate("Livello 1"));
    EXPECT_EQ(document.GetFrame(0).Duration(), 100);
    EXPECT_EQ(document.Cel(0, 0).Width(), 32);
    EXPECT_TRUE(document.Cel(0, 0).IsEmpty());
    EXPECT_EQ(document.Palette().Count(), 0);
    EXPECT_EQ(document.Selection().Width(), 32);
    EXPECT_TRUE(document.Selection().IsEmpty());
    EXPECT_EQ(document.TagCount(), 0);
    EXPECT_FALSE(document.Sheet().IsSheet());
    EXPECT_FALSE(document.IsTileset());
    EXPECT_FALSE(document.IsFont());
    EXPECT_TRUE(document.NineSlices().empty());
    EXPECT_EQ(document.LoadedFormatVersion(), 0);
    EXPECT_FALSE(document.Directions().Enabled());
    EXPECT_EQ(document.Bounds(), (TRect{0, 0, 32, 32}));

    // A zero width and a width of 4097 are both refused, and the message shows the rejected width
    // and the height.
    for (auto [w, h] : {std::pair{0, 32}, std::pair{4097, 32}}) {
        try {
            TSpriteDocument bad(TDocumentKind::Static, w, h);
            FAIL() << "accepted";
        } catch (const ESpriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Dimensione non valida: " + std::to_string(w) + " x 32");
        }
    }
}

TEST(SpriteDocument, RawAccessAndIndexChecks)
{
    auto document = MakeAnimation(2, 2);
    // Raw accessors throw std::out_of_range, while CheckLayerIndex and CheckFrameIndex below throw
    // ESpriteError with a readable message. A caller must catch the one its entry point uses.
    EXPECT_THROW(document->GetLayer(2), std::out_of_range);
    EXPECT_THROW(document->GetFrame(-1), std::out_of_range);
    // A new document has no tags, so index 0 is already out of range.
    EXPECT_THROW(document->GetTag(0), std::out_of_range);
    // Layer 0 exists, but frame 2 is one past the last of two frames.
    EXPECT_THROW(document->Cel(0, 2), std::out_of_range);
    try {
        document->CheckLayerIndex(2);
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Indice di layer non valido: 2");
    }
    try {
        document->CheckFrameIndex(-1);
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "Indice di frame non valido: -1");
    }
    const TSpriteLayer& top = document->GetLayer(1);
    EXPECT_EQ(document->IndexOfLayer(&top), 1);
    EXPECT_EQ(document->IndexOfLayerId(top.Id()), 1);
    EXPECT_EQ(document->IndexOfFrameId(document->GetFrame(1).Id()), 1);
    EXPECT_EQ(document->IndexOfLayerId(-7), -1);
    TSpriteLayer stranger("x");
    // IndexOfLayer matches by address, so a layer the document does not own gives -1 even if it
    // looks alike.
    EXPECT_EQ(document->IndexOfLayer(&stranger), -1);
}

TEST(SpriteDocument, SubscribersAreKnownByOwner)
{
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    int calls = 0;
    const int owner = 0;
    const auto handler = [&](TSpriteDocument&, const TDocumentChange&) { ++calls; };
    document.Subscribe(&owner, handler);
    // Subscribers are keyed by owner. Subscribing the same owner twice keeps a single entry, which
    // is why one change gives one call.
    document.Subscribe(&owner, handler);
    document.TagChanged();
    EXPECT_EQ(calls, 1);
    document.Unsubscribe(&owner);
    EXPECT_FALSE(document.IsSubscribed(&owner));
    // Unsubscribing an owner that was never subscribed is a no-op.
    document.Unsubscribe(&calls); // never subscribed
    // A null handler does not register the owner, so the later TagChanged reaches nobody.
    document.Subscribe(&owner, nullptr);
    EXPECT_FALSE(document.IsSubscribed(&owner));
    document.TagChanged();
    EXPECT_EQ(calls, 1);
}

TEST(SpriteDocument, ChangesDuringDispatchTakeEffectFromTheNextChange)
{
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    std::vector<std::string> calls;
    const int self = 0, late = 0;
    document.Subscribe(&self, [&](TSpriteDocument& ADocument, const TDocumentChange&) {
        calls.push_back("self");
        // The handler edits the subscriber list during dispatch. It removes itself and adds
        // `late`, but `late` is not called for the change being sent.
        ADocument.Unsubscribe(&self);
        ADocument.Subscribe(&late, [&](TSpriteDocument&, const TDocumentChange&) { calls.push_back("late"); });
    });
    TChangeLog log(document);
    document.TagChanged();
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    // The log subscribed after `self` still gets the first change, so removing a subscriber
    // mid-dispatch does not skip those after it.
    EXPECT_EQ(log.Changes.size(), 1u);
    document.TagChanged();
    // On the next change `late` is called and `self` is not.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "late"}));
}

TEST(SpriteDocument, FailingSubscriberStopsTheDispatch)
{
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    const int first = 0;
    document.Subscribe(&first, [](TSpriteDocument&, const TDocumentChange&) { throw std::runtime_error("view"); });
    TChangeLog log(document);
    // The duration is stored before subscribers are told. The exception from the first subscriber
    // reaches the caller and stops the dispatch, so the log registered after it sees nothing.
    EXPECT_THROW(document.SetFrameDuration(0, 250), std::runtime_error);
    EXPECT_EQ(document.GetFrame(0).Duration(), 250);
    EXPECT_TRUE(log.Changes.empty());
}

TEST(SpriteDocument, NotifyPixelsChangedOncePerLinkedFrame)
{
    auto document = MakeAnimation(6, 2);
    // Layer 1's cel in frame 0 is shared with frames 2 and 5.
    document->LinkCels(1, {2, 5}, 0);
    TChangeLog log(*document);
    const TRect area{1, 2, 3, 4};
    // One edit of a shared cel raises one Pixels change per frame that holds it, in frame order:
    // 0, 2 and 5.
    document->NotifyPixelsChanged(1, 2, area);
    ASSERT_EQ(log.Changes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log.Changes[i].Kind, K::Pixels);
        EXPECT_EQ(log.Changes[i].LayerIndex, 1);
        EXPECT_EQ(log.Changes[i].Area, area);
    }
    EXPECT_EQ(log.Changes[0].FrameIndex, 0);
    EXPECT_EQ(log.Changes[1].FrameIndex, 2);
    EXPECT_EQ(log.Changes[2].FrameIndex, 5);

    // An unlinked cel, and indices out of range on either side, each give exactly one change with
    // the indices passed through unchanged. Nothing here throws.
    const struct { int layer, frame; } single[] = {{0, 2}, {1, 3}, {-1, -1}, {7, 2}, {1, 9}};
    for (const auto& c : single) {
        SCOPED_TRACE(testing::Message() << c.layer << "," << c.frame);
        log.Clear();
        document->NotifyPixelsChanged(c.layer, c.frame, area);
        ASSERT_EQ(log.Changes.size(), 1u);
        EXPECT_EQ(log.Changes[0].LayerIndex, c.layer);
        EXPECT_EQ(log.Changes[0].FrameIndex, c.frame);
    }
}

TEST(SpriteDocument, PixelEditsMarkARememberedEffectOnce)
{
    auto document = MakeAnimation(1, 2);
    TLayerEffect effect;
    effect.EffectId = "outline";
    document->GetLayer(1).SetEffect(effect);
    TChangeLog log(*document);

    // Edits made between BeginEffectWriting and EndEffectWriting count as the effect's own output,
    // so the layer's effect stays unmarked.
    document->BeginEffectWriting();
    document->NotifyPixelsChanged(1, 0, {0, 0, 1, 1});
    document->EndEffectWriting();
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Pixels}));
    EXPECT_FALSE(document->GetLayer(1).Effect().HandEdited);

    log.Clear();
    document->NotifyPixelsChanged(1, 0, {0, 0, 1, 1});
    document->NotifyPixelsChanged(1, 0, {0, 0, 1, 1});
    // Outside effect writing, the first edit marks the effect hand-edited and raises a Layers
    // change for layer 1 before its Pixels change. The second edit finds the mark already set and
    // raises Pixels only.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Layers, K::Pixels, K::Pixels}));
    EXPECT_EQ(log.Changes[0].LayerIndex, 1);
    EXPECT_TRUE(document->GetLayer(1).Effect().HandEdited);
}

TEST(SpriteDocument, LayerAndPaletteEventsBecomeDocumentChanges)
{
    auto document = MakeAnimation(2, 3);
    document->GetLayer(2).SetKind(TLayerKind::Reference);
    document->Palette().Add(0xFF102030, "a");
    document->Palette().Add(0xFF405060, "b");
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(2, 1).SetPixel(0, 0, 1);
    TChangeLog log(*document);

    // A change on the layer object itself comes out as a document Layers change carrying that
    // layer's index.
    document->GetLayer(1).SetName("Contorni");
    ASSERT_EQ(log.Changes.size(), 1u);
    EXPECT_EQ(log.Changes[0].Kind, K::Layers);
    EXPECT_EQ(log.Changes[0].LayerIndex, 1);

    log.Clear();
    // Moving palette entry 1 to slot 2 remaps colour-layer pixels from 1 to 2. The reference layer
    // (layer 2) keeps its raw value.
    document->Palette().Move(1, 2);
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Palette}));
    EXPECT_EQ(document->Cel(0, 0).GetPixel(0, 0), 2); // colour layers follow the map
    EXPECT_EQ(document->Cel(2, 1).GetPixel(0, 0), 1); // reference layers do not

    log.Clear();
    // -1 is already the active variant, so nothing is raised.
    document->SetActiveVariant(-1);
    EXPECT_TRUE(log.Changes.empty());
    document->SetActiveVariant(-2);
    document->SetActiveVariant(5); // no such variant: stored as -1
    // -2 and 5 each raise one Palette change, and the variant ends at -1.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Palette, K::Palette}));
    EXPECT_EQ(document->Palette().ActiveVariant(), -1);
}

TEST(SpriteDocument, CelQueriesFollowSharing)
{
    auto document = MakeAnimation(3, 3);
    document->GetLayer(1).SetKind(TLayerKind::Normals);
    document->LinkCels(0, {2}, 0);
    EXPECT_TRUE(document->IsCelLinked(0, 2));
    EXPECT_FALSE(document->IsCelLinked(0, 1));
    // A link group lists every frame holding the same cel, in ascending order. An unlinked cel's
    // group is its own frame alone.
    EXPECT_EQ(document->CelLinkGroup(0, 2), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(document->CelLinkGroup(0, 1), (std::vector<int32_t>{1}));

    // UniqueCels walks frame by frame and layer by layer and skips any buffer already met. Here
    // that is 3 x 3 = 9 cels minus the one shared cel, giving 8.
    const auto all = document->UniqueCels(TCelScope::All);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0], &document->Cel(0, 0));
    EXPECT_EQ(all[3], &document->Cel(0, 1));
    EXPECT_EQ(all[6], &document->Cel(1, 2)); // frame 2's layer 0 was met in frame 0
    // ColorOnly also drops the three cels of the Normals layer: 8 - 3 = 5.
    EXPECT_EQ(document->UniqueCels(TCelScope::ColorOnly).size(), 5u);

    document->Cel(1, 1).SetPixel(1, 1, 40); // normal-map indices are not palette colours
    document->GetLayer(2).SetKind(TLayerKind::Reference);
    document->Cel(2, 0).SetPixel(0, 0, 41);
    document->Cel(0, 2).SetPixel(0, 0, 42);
    // Only colour layers count. 40 (Normals layer) and 41 (Reference layer) are left out, 0 comes
    // from untouched pixels, and 42 comes from the cel layer 0 shares between frames 0 and 2.
    const auto used = document->UsedIndices();
    EXPECT_TRUE(used[0]);
    EXPECT_TRUE(used[42]);
    EXPECT_FALSE(used[40]);
    EXPECT_FALSE(used[41]);
}

// Rows like the row read before them are passed over: an index that first shows after a run of
// equal rows, or in a row equal to one further up only, is still found.
TEST(SpriteDocument, UsedIndicesReadsEveryRowThatDiffersFromTheOneBefore)
{
    TSpriteDocument document(TDocumentKind::Static, 5, 6);
    TPixelBuffer& cel = document.Cel(0, 0);
    // The 5 x 6 cel is filled with 3. Row 3 gets a 9, rows 0 to 2 and row 4 stay plain, and row 5
    // holds both a 9 and a 12.
    cel.FillRect({0, 0, 5, 6}, 3);
    cel.SetPixel(4, 3, 9);  // after three equal rows
    cel.SetPixel(4, 5, 9);  // equal to row 3, not to row 4
    cel.SetPixel(0, 5, 12); // row 5 differs from row 3 all the same
    const auto used = document.UsedIndices();
    std::vector<int32_t> found;
    // Collects the flagged indices in ascending order for one comparison.
    for (int32_t i = 0; i < 256; ++i)
        if (used[static_cast<size_t>(i)]) found.push_back(i);
    EXPECT_EQ(found, (std::vector<int32_t>{3, 9, 12}));
}

TEST(SpriteDocument, SelectionAndGridSettersAlwaysRaise)
{
    TSpriteDocument document(TDocumentKind::Animation, 10, 8);
    TChangeLog log(document);
    // A 10 x 9 selection does not fit the 10 x 8 canvas. It is refused, the selection stays empty,
    // and no change is logged.
    TSelection wrong(10, 9);
    wrong.SelectAll();
    try {
        document.SetSelection(wrong);
        FAIL();
    } catch (const ESpriteError& e) {
        EXPECT_STREQ(e.what(), "La selezione ha una dimensione diversa dal canvas");
    }
    EXPECT_TRUE(document.Selection().IsEmpty());

    TSelection same(10, 8);
    document.SetSelection(same);
    document.SetGrids(document.Grids());
    // SetSelection and SetGrids raise a change even when the new value equals the old one.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::Selection, K::Grids}));
    // TRect reads left, top, right, bottom with the far edges excluded, so {1, 1, 3, 3} covers 2 x
    // 2 = 4 pixels.
    same.SelectRect({1, 1, 3, 3});
    document.SetSelection(same);
    EXPECT_EQ(document.Selection().Count(), 4);
}

TEST(SpriteDocument, ValueSettersRaiseOnlyOnDifference)
{
    TSpriteDocument document(TDocumentKind::Animation, 8, 8);
    TChangeLog log(document);
    document.SetExportTargets(document.ExportTargets());
    document.SetFrameDataTypes(document.FrameDataTypes());
    document.SetFrameData(0, TFrameData());
    document.SetDirections(TDirectionSettings::Default());
    document.SetNineSlices({});
    // Each of these setters compares with the stored value and stays silent on equal input.
    EXPECT_TRUE(log.Changes.empty());

    TExportTargets targets;
    targets.Add(TExportTarget{});
    document.SetExportTargets(targets);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
    document.SetFrameDataTypes(types);
    TFrameData data;
    data.SetEvent("step", true);
    document.SetFrameData(0, data);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    document.SetDirections(directions);
    document.SetNineSlices({TNineSlice::Create(-1, 1, 1, 1, 1)});
    // SetFrameDataTypes raises a FrameData change with frame -1, meaning the whole document, while
    // SetFrameData raises one for frame 0. Changing the directions raises Tags.
    EXPECT_EQ(log.Kinds(), (std::vector<K>{K::ExportTargets, K::FrameData, K::FrameData, K::Tags, K::NineSlice}));
    EXPECT_EQ(log.Changes[1].FrameIndex, -1);
    EXPECT_EQ(log.Changes[2].FrameIndex, 0);
    EXPECT_EQ(document.ExportTargets().Count(), 1);
    EXPECT_TRUE(document.GetFrame(0).Data().HasEvent("step"));
    // The document has only frame 0, so frame 1 is refused.
    EXPECT_THROW(document.SetFrameData(1, data), ESpriteError);
}

TEST(SpriteDocument, TagLookups)
{
    auto document = MakeAnimation(6, 1);
    document->AddTag("walk", 0, 2, TAnimDirection::Forward).SetFacing(TFacing::SE);
    document->AddTag("walk", 1, 4, TAnimDirection::Forward).SetFacing(TFacing::N);
    // Frame 1 lies in both tags, and TagAt returns the first one added.
    EXPECT_EQ(document->TagAt(1), &document->GetTag(0));
    EXPECT_EQ(document->TagAt(4), &document->GetTag(1));
    EXPECT_EQ(document->TagAt(5), nullptr);
    // IndexOfTag needs the exact, case-sensitive name and the tag's facing.
    EXPECT_EQ(document->IndexOfTag("walk", TFacing::N), 1);
    EXPECT_EQ(document->IndexOfTag("Walk", TFacing::N), -1);
    EXPECT_EQ(document->IndexOfTag("walk", TFacing::None), -1);

    EXPECT_EQ(document->TagDisplayName(0), "walk");
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Eight;
    directions.Naming = TDirectionNaming::Words;
    document->SetDirections(directions);
    // With eight directions named by words, the display name gains the facing as a suffix, here
    // SE.
    EXPECT_EQ(document->TagDisplayName(0), "walk_down_right");
}

TEST(SpriteDocument, NineSliceCellsOfASheet)
{
    // Cells 16 x 16, spacing 2, margin 1, 4 columns, 3 rows: a canvas of 72 x 54.
    TSpriteDocument document(TDocumentKind::Static, 72, 54);
    // Without a sheet there are no cells: every point gives -1 and any cell's rectangle is the
    // whole canvas.
    EXPECT_EQ(document.NineSliceCellAt(5, 5), -1);
    EXPECT_EQ(document.NineSliceRect(3), document.Bounds());
    document.SetSheet(TSheetLayout::Create(16, 16, 4, 3, 2, 1));
    // -2 marks a point in the margin or in the spacing between cells.
    EXPECT_EQ(document.NineSliceCellAt(0, 0), -2);  // margin
    EXPECT_EQ(document.NineSliceCellAt(17, 5), -2); // spacing
    // Columns start at 1, 19, 37 and 55, so x = 19 is column 1 and y = 1 is row 0, which is cell
    // 1. (20, 20) is column 1, row 1: 1 x 4 + 1 = cell 5.
    EXPECT_EQ(document.NineSliceCellAt(19, 1), 1);
    EXPECT_EQ(document.NineSliceCellAt(20, 20), 5);
    // Cell 5 starts at (19, 19) and ends 16 pixels later, at 35 exclusive.
    EXPECT_EQ(document.NineSliceRect(5), (TRect{19, 19, 35, 35}));
    EXPECT_EQ(document.NineSliceRect(-1), document.Bounds());
    EXPECT_TRUE(document.AllowsNineSlice());
    // A sheet document allows nine-slices but not frame data.
    EXPECT_FALSE(document.AllowsFrameData());
}

TEST(SpriteDocument, IdentitiesAreUniqueAndNeverReused)
{
    std::optional<TSpriteDocument> document;
    document.emplace(TDocumentKind::Static, 4, 4);
    const TSpriteDocument* address = &*document;
    const uint64_t first = document->Identity();
    EXPECT_NE(first, 0u);
    // A document made in the same storage after the first is gone is another document.
    document.emplace(TDocumentKind::Static, 4, 4);
    // The new document sits at the very same address, so Identity cannot come from the address.
    ASSERT_EQ(&*document, address);
    // Identities grow with each document made.
    EXPECT_GT(document->Identity(), first);
    const TSpriteDocument other(TDocumentKind::Animation, 4, 4);
    EXPECT_NE(other.Identity(), document->Identity());
}

// A target path typed relative before the document had a project file stays relative; from the
// moment the document has one it is that file's folder's, whether the file or the targets come
// second (a redo of the targets' step after the first save). Absolute paths stay as they are.
TEST(SpriteDocument, ARelativeTargetPathIsTheProjectFoldersOnceTheDocumentHasAFile)
{
    TSpriteDocument document(TDocumentKind::Static, 4, 4);
    const auto targets = [](std::initializer_list<const char*> APaths) {
        TExportTargets list;
        for (const char* path : APaths) {
            TExportTarget target = TExportTarget::Default(TExportKind::Png);
            target.Path = path;
            list.Add(target);
        }
        return list;
    };
    const auto paths = [&] {
        std::vector<std::string> result;
        for (int32_t i = 0; i < document.ExportTargets().Count(); ++i) result.push_back(document.ExportTargets().GetItem(i).Path);
        return result;
    };
    document.SetExportTargets(targets({"godot/level.png", "/abs/b.png"}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"godot/level.png", "/abs/b.png"}));
    document.SetFileName("/p/game/level.quillmere");
    // Setting the file name rebases the relative target that was already stored. The absolute one
    // is kept.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/p/game/godot/level.png", "/abs/b.png"}));
    document.SetExportTargets(targets({"./c.png", "../d.png"}));
    // Targets set after the file exists are rebased and normalised: "./c.png" goes into the
    // project folder and "../d.png" into its parent.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/p/game/c.png", "/p/d.png"}));
}
