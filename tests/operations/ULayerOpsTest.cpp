/*
 * Exercises TLayerOps against a real document and history. Each test builds a document with
 * MakeAnimation (frames, layers, then optional width and height), binds a THistory and a TLayerOps
 * to it, runs layer operations, and checks the layers, cels and top undo description that result.
 * Refused operations are caught with RefusalOf and must leave no undo step. Most edits end with
 * ExpectUndoRedoExact, which compares the document against a DocumentPicture taken before the
 * edit; the checks that follow it show the edit is back in force when it returns.
 */
#include <gtest/gtest.h>

#include "OperationTestUtils.h"
#include "operations/ULayerOps.h"

using namespace qm;
using namespace qm::test;

namespace {

// Members initialise in declaration order, so Document and History exist before Ops takes
// references to them. The document has 3 frames and 3 layers of 4 × 4 pixels.
struct LayerOpsTest : testing::Test {
    std::unique_ptr<TSpriteDocument> Document = MakeAnimation(3, 3, 4, 4);
    THistory History{1 << 24};
    TLayerOps Ops{*Document, History};
};

} // namespace

// Both existing names share one base word in different letter case, so numbers 2 and 3 both count
// as taken and the new layer gets 4.
TEST_F(LayerOpsTest, NewLayerNameSkipsNamesTakenInAnyLetterCase)
{
    auto document = MakeAnimation(1, 2);
    document->GetLayer(0).SetName("Livello 2");
    document->GetLayer(1).SetName("livello 3");
    THistory history(1 << 20);
    TLayerOps ops(*document, history);
    // -1 puts the new layer on top, which is index 2 in a two-layer document.
    EXPECT_EQ(ops.AddLayer(-1), 2);
    EXPECT_EQ(document->GetLayer(2).Name(), "Livello 4");
    EXPECT_EQ(history.UndoDescription(), "Nuovo livello");
}

// The argument is the layer to insert above, with -1 meaning the top. With 3 layers, AddLayer(-1)
// gives 3 and AddLayer(0) gives 1, pushing the old upper layers up by one.
TEST_F(LayerOpsTest, AddOperationsPlaceTheLayerAboveOrOnTop)
{
    EXPECT_EQ(Ops.AddLayer(-1), 3);
    EXPECT_EQ(Ops.AddLayer(0), 1);
    EXPECT_EQ(Document->LayerCount(), 5);

    TReferenceImage image;
    image.Width = 1;
    image.Height = 1;
    image.Pixels = {0xFF112233u};
    // Inserted above layer 1, so it lands at index 2. It is expected to start at opacity 128 and
    // carry the image's pixels.
    EXPECT_EQ(Ops.AddReferenceLayer(1, image, "Ref"), 2);
    const TSpriteLayer& reference = Document->GetLayer(2);
    EXPECT_EQ(reference.Name(), "Ref");
    EXPECT_TRUE(reference.IsReference());
    EXPECT_EQ(reference.Opacity(), 128);
    EXPECT_EQ(reference.Reference().Pixels, image.Pixels);

    // After the reference layer there are 6 layers, so the top slot is index 6.
    EXPECT_EQ(Ops.AddNormalLayer(-1, "Normali"), 6);
    EXPECT_TRUE(Document->GetLayer(6).IsNormals());
    EXPECT_EQ(History.UndoDescription(), "Nuovo livello di normali");
    // Two undos remove the normals layer and then the reference layer, going back to 5 layers.
    History.Undo();
    History.Undo();
    EXPECT_EQ(Document->LayerCount(), 5);
}

// Each call here passes the value layer 1 already has, so none of them may add an undo step.
TEST_F(LayerOpsTest, PropertyChangesRecordOnlyRealChanges)
{
    Ops.SetOpacity(1, 255);
    Ops.RenameLayer(1, Document->GetLayer(1).Name());
    Ops.SetVisible(1, true);
    Ops.SetLocked(1, false);
    Ops.SetBlendMode(1, TBlendMode::Normal);
    Ops.ForgetEffect(1);
    EXPECT_FALSE(History.CanUndo());

    // Each row is an edit paired with its expected undo description. A null description marks an
    // edit that must leave the top undo description as it was.
    const struct {
        std::function<void()> Change;
        const char* Description;
    } cases[] = {
        {[&] { Ops.SetVisible(1, false); }, "Nascondi livello"},
        {[&] { Ops.SetVisible(1, true); }, "Mostra livello"},
        {[&] { Ops.SetLocked(1, true); }, "Blocca livello"},
        {[&] { Ops.SetLocked(1, false); }, "Sblocca livello"},
        {[&] { Ops.SetOpacity(1, 40); }, "Opacità del livello"},
        {[&] { Ops.SetBlendMode(1, TBlendMode::Screen); }, "Fusione del livello"},
        {[&] { Ops.RenameLayer(1, "Sfondo"); }, "Rinomina livello"},
        {[&] { Ops.SetReference(1, TReferenceImage{}, "Testo del chiamante"); }, nullptr},
    };
    // The rows run in order on the same layer, so each toggle depends on the row before it: hide
    // then show, lock then unlock.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Description ? c.Description : "reference");
        // The snapshot and the previous description are taken just before each row's edit, so undo
        // is compared against that row's starting state.
        const auto before = DocumentPicture(*Document);
        const std::string undo = History.UndoDescription();
        c.Change();
        if (c.Description) {
            EXPECT_EQ(History.UndoDescription(), c.Description);
            ExpectUndoRedoExact(*Document, History, before);
        } else {
            EXPECT_EQ(History.UndoDescription(), undo);
        }
    }
    // The name and opacity set by earlier rows are still present, so the undo/redo check leaves
    // each edit applied.
    EXPECT_EQ(Document->GetLayer(1).Name(), "Sfondo");
    EXPECT_EQ(Document->GetLayer(1).Opacity(), 40);

    TLayerEffect effect;
    effect.EffectId = "blur";
    // The effect is set straight on the document, not through Ops, so only ForgetEffect adds a
    // history step.
    Document->GetLayer(2).SetEffect(effect);
    Ops.ForgetEffect(2);
    EXPECT_EQ(History.UndoDescription(), "Dimentica l'effetto");
    EXPECT_TRUE(Document->GetLayer(2).Effect().IsEmpty());
    History.Undo();
    EXPECT_EQ(Document->GetLayer(2).Effect().EffectId, "blur");
}

TEST_F(LayerOpsTest, DeleteDuplicateAndMoveAreUndoneExactly)
{
    // Layer 1 gets pixels in frame 0, and its frames 1 and 2 are then linked to frame 0's cel, so
    // the duplicate has a shared cel to copy.
    Paint(*Document, 1, 0, {0, 0, 2, 2}, 3);
    Document->LinkCels(1, {1, 2}, 0);
    auto before = DocumentPicture(*Document);
    EXPECT_EQ(Ops.DuplicateLayer(1), 2);
    EXPECT_EQ(Document->GetLayer(2).Name(), Document->GetLayer(1).Name() + " copia");
    // The addresses show that the copy's frames 0 and 2 share one buffer, like the original's, but
    // not the original's buffer.
    EXPECT_EQ(&Document->Cel(2, 0), &Document->Cel(2, 2));
    EXPECT_NE(&Document->Cel(2, 0), &Document->Cel(1, 0));
    ExpectUndoRedoExact(*Document, History, before);

    before = DocumentPicture(*Document);
    // After the duplicate there are 4 layers, so this moves the bottom layer to the top.
    Ops.MoveLayer(0, 3);
    EXPECT_EQ(History.UndoDescription(), "Sposta livello");
    ExpectUndoRedoExact(*Document, History, before);
    // The previous step already has this description, so the check holds whether or not a move to
    // the same index records a step.
    Ops.MoveLayer(2, 2);
    EXPECT_EQ(History.UndoDescription(), "Sposta livello");

    before = DocumentPicture(*Document);
    Ops.DeleteLayer(0);
    EXPECT_EQ(History.UndoDescription(), "Elimina livello");
    ExpectUndoRedoExact(*Document, History, before);
}

// The document refuses to drop its only layer partway through the edit. Afterwards there must be
// no undo step and still one layer.
TEST_F(LayerOpsTest, DocumentRefusalInsideAnEditRecordsNothing)
{
    auto document = MakeAnimation(1, 1);
    THistory history(1 << 20);
    TLayerOps ops(*document, history);
    EXPECT_EQ(RefusalOf([&] { ops.DeleteLayer(0); }), "Il documento deve avere almeno un layer");
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(document->LayerCount(), 1);
}

TEST_F(LayerOpsTest, MergeDownRefusalsComeInOrder)
{
    // Layer 0 is hidden, and layer 2 is both hidden and a reference. Each call below trips a
    // different check. The third shows the kind check runs before the visibility check, and the
    // first shows the no-layer-below check runs before it as well.
    Document->GetLayer(0).SetVisible(false);
    Document->GetLayer(2).SetKind(TLayerKind::Reference);
    Document->GetLayer(2).SetVisible(false);
    EXPECT_EQ(RefusalOf([&] { Ops.MergeDown(0); }), "Non c'è un livello sotto con cui unire");
    EXPECT_EQ(RefusalOf([&] { Ops.MergeDown(1); }), "Per unire due livelli devono essere visibili entrambi");
    EXPECT_EQ(RefusalOf([&] { Ops.MergeDown(2); }), "I livelli di riferimento e di normali non si uniscono agli altri");
    EXPECT_FALSE(History.CanUndo());
}

// Each case builds a fresh 3-frame, 2-layer document. The lower layer is filled with 1. The upper
// layer either shares one cel with pixel (1,1) = 5, or has a separate cel per frame with pixel
// (f,0) = 5 + f.
TEST_F(LayerOpsTest, MergeDownKeepsLowerLinksOnlyWhereTheUpperLayerSharesThem)
{
    enum class Link { Separate, Linked };
    const struct {
        const char* Name;
        Link Lower;
        Link Upper;
    } cases[] = {
        {"lower linked, upper separate", Link::Linked, Link::Separate},
        {"both linked", Link::Linked, Link::Linked},
        {"upper linked only", Link::Separate, Link::Linked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto document = MakeAnimation(3, 2, 4, 4);
        THistory history(1 << 20);
        TLayerOps ops(*document, history);
        Paint(*document, 0, 0, {0, 0, 4, 4}, 1);
        if (c.Lower == Link::Linked) document->LinkCels(0, {1, 2}, 0);
        else
            for (int32_t f = 1; f < 3; ++f) Paint(*document, 0, f, {0, 0, 4, 4}, 1);
        if (c.Upper == Link::Linked) {
            Paint(*document, 1, 0, {1, 1, 2, 2}, 5);
            document->LinkCels(1, {1, 2}, 0);
        } else {
            for (int32_t f = 0; f < 3; ++f) Paint(*document, 1, f, {f, 0, f + 1, 1}, static_cast<uint8_t>(5 + f));
        }
        // Opacity 100 makes the upper layer one that needs blending, which the next line confirms.
        document->GetLayer(1).SetOpacity(100);
        EXPECT_TRUE(LayerNeedsBlending(*document, 1));
        const auto before = DocumentPicture(*document);
        EXPECT_EQ(ops.MergeDown(1), 0);
        ASSERT_EQ(document->LayerCount(), 1);
        // Frame 1 stays linked only when both layers were linked. A separate upper cel splits the
        // merged frames, and a separate lower layer stays separate.
        const bool linked = c.Lower == Link::Linked && c.Upper == Link::Linked;
        EXPECT_EQ(document->IsCelLinked(0, 1), linked);
        for (int32_t f = 0; f < 3; ++f) {
            const TPixelBuffer& cel = document->Cel(0, f);
            if (c.Upper == Link::Linked) {
                EXPECT_EQ(cel.GetPixel(1, 1), 5);
            } else {
                // For frame 2, for example, pixel (2,0) holds 7, while (0,0) and (1,0) show the
                // lower layer's 1.
                for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(cel.GetPixel(x, 0), x == f ? 5 + f : 1) << f << "," << x;
            }
            EXPECT_EQ(cel.GetPixel(3, 3), 1);
        }
        // The merged layer ends at 255, not the upper layer's 100.
        EXPECT_EQ(document->GetLayer(0).Opacity(), 255);
        ExpectUndoRedoExact(*document, history, before);
    }
}

// Five layers in one frame: layer 0 hidden, layer 4 a normals layer, and layers 1 to 3 painted
// with 1, 2 and 3. Rects are x0, y0, x1, y1 with exclusive ends.
TEST_F(LayerOpsTest, MergeVisiblePaintsHigherLayersLastAndKeepsTheOthers)
{
    auto document = MakeAnimation(1, 5, 4, 4);
    THistory history(1 << 20);
    TLayerOps ops(*document, history);
    document->GetLayer(0).SetVisible(false);
    document->GetLayer(4).SetKind(TLayerKind::Normals);
    Paint(*document, 1, 0, {0, 0, 4, 1}, 1);
    Paint(*document, 2, 0, {0, 0, 2, 2}, 2);
    Paint(*document, 3, 0, {1, 0, 3, 1}, 3);
    Paint(*document, 4, 0, {0, 0, 4, 4}, 9);
    const std::string baseName = document->GetLayer(1).Name();
    const auto before = DocumentPicture(*document);
    // The result lands on the lowest visible colour layer, 1, which keeps its name. Layers 2 and 3
    // go, so the normals layer drops to index 2.
    EXPECT_EQ(ops.MergeVisible(), 1);
    ASSERT_EQ(document->LayerCount(), 3);
    EXPECT_FALSE(document->GetLayer(0).Visible());
    EXPECT_EQ(document->GetLayer(1).Name(), baseName);
    EXPECT_TRUE(document->GetLayer(2).IsNormals());
    const TPixelBuffer& merged = document->Cel(1, 0);
    // Traced from the rects: (0,0) is painted by layers 1 and 2, and 2 wins. (1,0) and (2,0) get
    // layer 3's 3, and (3,0) has only layer 1's 1. (3,3) stays 0, because the normals layer's 9 is
    // not merged.
    EXPECT_EQ(merged.GetPixel(0, 0), 2);
    EXPECT_EQ(merged.GetPixel(1, 0), 3);
    EXPECT_EQ(merged.GetPixel(2, 0), 3);
    EXPECT_EQ(merged.GetPixel(3, 0), 1);
    EXPECT_EQ(merged.GetPixel(1, 1), 2);
    EXPECT_EQ(merged.GetPixel(3, 3), 0);
    EXPECT_EQ(history.UndoDescription(), "Unisci i livelli visibili");
    ExpectUndoRedoExact(*document, history, before);

    auto lonely = MakeAnimation(1, 2);
    THistory lonelyHistory(1 << 20);
    lonely->GetLayer(1).SetVisible(false);
    EXPECT_EQ(RefusalOf([&] { TLayerOps(*lonely, lonelyHistory).MergeVisible(); }),
              "Servono almeno due livelli visibili da unire");
}

TEST_F(LayerOpsTest, FlattenDropsHiddenColourLayersAndResetsTheBase)
{
    // Two frames and three layers: a reference layer at 0, a hidden layer at 1, and a visible
    // layer at 2 with non-default opacity, blend mode and lock.
    auto document = MakeAnimation(2, 3, 4, 4);
    THistory history(1 << 20);
    TLayerOps ops(*document, history);
    document->GetLayer(0).SetKind(TLayerKind::Reference);
    document->GetLayer(1).SetVisible(false);
    TSpriteLayer& kept = document->GetLayer(2);
    kept.SetOpacity(90);
    kept.SetBlendMode(TBlendMode::Multiply);
    kept.SetLocked(true);
    const auto before = DocumentPicture(*document);
    ops.Flatten();
    // The hidden colour layer is dropped, and the reference layer stays at 0. The flattened base
    // at 1 is reset to 255, Normal and unlocked.
    ASSERT_EQ(document->LayerCount(), 2);
    EXPECT_TRUE(document->GetLayer(0).IsReference());
    const TSpriteLayer& base = document->GetLayer(1);
    EXPECT_EQ(base.Opacity(), 255);
    EXPECT_EQ(base.BlendMode(), TBlendMode::Normal);
    EXPECT_FALSE(base.Locked());
    EXPECT_EQ(history.UndoDescription(), "Appiattisci");
    ExpectUndoRedoExact(*document, history, before);

    // With the base hidden, only the reference layer is visible, which does not count, so Flatten
    // is refused.
    document->GetLayer(1).SetVisible(false);
    EXPECT_EQ(RefusalOf([&] { ops.Flatten(); }), "Non ci sono livelli visibili da appiattire");
}

TEST_F(LayerOpsTest, FlattenPaintsEveryColourLayerOntoTheLowest)
{
    // Frame 1 is painted on all three layers, and frame 0 is left empty. Layer 0's opacity of 10
    // still lets its own index show in the result.
    Document->GetLayer(0).SetOpacity(10);
    Paint(*Document, 0, 1, {0, 0, 4, 4}, 1);
    Paint(*Document, 1, 1, {0, 0, 2, 4}, 2);
    Paint(*Document, 2, 1, {0, 0, 1, 1}, 3);
    Ops.Flatten();
    ASSERT_EQ(Document->LayerCount(), 1);
    const TPixelBuffer& cel = Document->Cel(0, 1);
    // Higher layers win where they paint: (0,0) comes from layer 2, (1,3) from layer 1, and (3,3)
    // only from layer 0.
    EXPECT_EQ(cel.GetPixel(0, 0), 3);
    EXPECT_EQ(cel.GetPixel(1, 3), 2);
    EXPECT_EQ(cel.GetPixel(3, 3), 1);
    EXPECT_TRUE(Document->Cel(0, 0).IsEmpty());
}

TEST_F(LayerOpsTest, FlatNormalsFillASharedCelOnceFromTheFirstFrame)
{
    // Layer 0 covers (0,0) and (1,0) in frame 0 and the whole cel in frame 1. Layer 2 becomes a
    // normals layer whose frames 1 and 2 share frame 0's cel, with (1,0) already set to 7.
    Document->Palette().Add(0xFFFF0000u, "rosso");
    Paint(*Document, 0, 0, {0, 0, 2, 1}, 1);
    Paint(*Document, 0, 1, {0, 0, 4, 4}, 1);
    Document->GetLayer(2).SetKind(TLayerKind::Normals);
    Document->LinkCels(2, {1, 2}, 0);
    Document->Cel(2, 0).SetPixel(1, 0, 7);

    // A layer that is not a normals layer, and then a locked normals layer, are both refused.
    EXPECT_EQ(RefusalOf([&] { Ops.FillFlatNormals(1); }), "Scegli prima un livello di normali");
    Document->GetLayer(2).SetLocked(true);
    EXPECT_EQ(RefusalOf([&] { Ops.FillFlatNormals(2); }), "Il livello è nascosto o bloccato");
    Document->GetLayer(2).SetLocked(false);

    TChangeLog log(*Document);
    // Only frame 0's coverage fills the shared cel. (0,0) is filled, (1,0) keeps its 7, and (2,0)
    // stays 0 even though layer 0 covers it in frame 1. The link survives.
    EXPECT_EQ(Ops.FillFlatNormals(2), 1);
    EXPECT_EQ(Document->Cel(2, 2).GetPixel(0, 0), 1);
    EXPECT_EQ(Document->Cel(2, 0).GetPixel(1, 0), 7);
    EXPECT_EQ(Document->Cel(2, 0).GetPixel(2, 0), 0);
    EXPECT_TRUE(Document->IsCelLinked(2, 2));
    size_t pixelChanges = 0;
    for (const auto& change : log.Changes) pixelChanges += change.Kind == TDocumentChangeKind::Pixels;
    // The log records from before the fill, and three pixel entries are expected.
    EXPECT_EQ(pixelChanges, 3u);
    EXPECT_EQ(History.UndoDescription(), "Riempi piatto");
    // Undo clears (0,0) again, which is seen through frame 1 because it shares the cel.
    History.Undo();
    EXPECT_EQ(Document->Cel(2, 1).GetPixel(0, 0), 0);

    // Nothing to fill still records its step.
    Document->GetLayer(0).SetVisible(false);
    // With layer 0 hidden there is no source to fill from, and the call returns 0.
    EXPECT_EQ(Ops.FillFlatNormals(2), 0);
    EXPECT_EQ(History.UndoDescription(), "Riempi piatto");
}
