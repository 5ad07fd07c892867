/*
 * Tests the core effect operations along the path a run takes. ValidateEffect checks the request
 * in a fixed order, and BuildEffectPlan chooses which frames are written, appended or inserted.
 * BuildEffectInput and BuildStepInput build what the effect reads, including zone, selection,
 * composite source, point offsets and motion. ApplyEffectToDocument and RunEffect then commit the
 * result: they place a new layer, add ink to the palette, copy opacity and blend mode when pixels
 * are taken, unlink cels, and record removed pixels. The tests also cover plan summaries, preview
 * composition and the settings the dialog starts from. Two file-level probes are used without
 * registering them, since these functions take the effect directly.
 */
#include "effects/UEffectOps.h"

#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "EffectTestSupport.h"
#include "algorithms/URgbaImage.h"
#include "model/UHistory.h"
#include "model/USheetLayout.h"

namespace qm {
namespace {

using test::Fingerprint;
using test::MakeShapeDocument;
using test::TProbeEffect;
using test::TProbeOptions;

const TProbeEffect kStill("probe-still");
const TProbeEffect kAnimated("probe-anim", true);

// Setting value 1 makes the probe take the source pixels away, which brings in the visibility and
// lock checks and the removed-pixel record.
TEffectSettings Taking(const TEffect& AEffect)
{
    TEffectSettings s = AEffect.DefaultSettings();
    s.Values[1] = 1;
    return s;
}

TEST(EffectOps, ValidationRefusesInOrder)
{
    auto doc = MakeShapeDocument();
    const TEffectSettings s = kStill.DefaultSettings();
    // An empty string means the request is accepted.
    EXPECT_EQ(ValidateEffect(*doc, kStill, s, 0, 0), "");
    // An invalid layer, an invalid frame, and a reference or normals layer all get the same
    // colour-layer message.
    EXPECT_EQ(ValidateEffect(*doc, kStill, s, -1, 0), "Scegli un livello di colore");
    EXPECT_EQ(ValidateEffect(*doc, kStill, s, 0, 1), "Scegli un livello di colore");
    doc->AddLayer("ref", -1).SetKind(TLayerKind::Reference);
    EXPECT_EQ(ValidateEffect(*doc, kStill, s, 1, 0), "Scegli un livello di colore");
    doc->GetLayer(1).SetKind(TLayerKind::Normals);
    EXPECT_EQ(ValidateEffect(*doc, kStill, s, 1, 0), "Scegli un livello di colore");

    // Taking pixels needs a visible, unlocked layer; with all layers none may be locked.
    doc->GetLayer(0).SetLocked(true);
    EXPECT_EQ(ValidateEffect(*doc, kStill, s, 0, 0), "");
    EXPECT_NE(ValidateEffect(*doc, kStill, Taking(kStill), 0, 0).find("livello attivo"), std::string::npos);
    doc->GetLayer(0).SetLocked(false);
    doc->GetLayer(0).SetVisible(false);
    EXPECT_NE(ValidateEffect(*doc, kStill, Taking(kStill), 0, 0).find("livello attivo"), std::string::npos);
    doc->GetLayer(0).SetVisible(true);
    // With all layers, any visible locked layer refuses the run.
    doc->AddLayer("locked", -1).SetLocked(true);
    TEffectSettings all = Taking(kStill);
    all.AllLayers = true;
    EXPECT_NE(ValidateEffect(*doc, kStill, all, 0, 0).find("tutti i livelli"), std::string::npos);
    // Hiding the locked layer removes the refusal, because hidden layers are left out of
    // all-layers runs.
    doc->GetLayer(2).SetVisible(false); // hidden layers are not affected
    EXPECT_EQ(ValidateEffect(*doc, kStill, all, 0, 0), "");

    // No shape in the zone.
    doc->AddLayer("empty", -1);
    // Layer 3 is empty, so the zone has no shape to start from.
    EXPECT_EQ(ValidateEffect(*doc, kStill, s, 3, 0),
              "Nella zona non ci sono pixel da cui partire: disegna qualcosa o seleziona un'altra parte.");
    // A probe built with all three options off needs no shape and is accepted on the empty layer.
    EXPECT_EQ(ValidateEffect(*doc, TProbeEffect("p", TProbeOptions{false, false, false}), s, 3, 0), "");

    // Animated effects stay out of sheets; still ones run there.
    auto sheet = MakeShapeDocument(16, 12);
    // With a sheet layout the document counts as a sheet: animated effects are refused, still ones
    // run.
    sheet->SetSheet(TSheetLayout::Create(8, 12, 2, 1, 0, 0));
    EXPECT_EQ(ValidateEffect(*sheet, kAnimated, kAnimated.DefaultSettings(), 0, 0),
              "Gli effetti animati non si usano nei fogli, nei tileset e nei font.");
    EXPECT_EQ(ValidateEffect(*sheet, kStill, s, 0, 0), "");
    // ApplyEffectToDocument applies the same refusal and throws instead of returning a message.
    EXPECT_THROW(ApplyEffectToDocument(*sheet, kAnimated, kAnimated.DefaultSettings(), 0, 0), ESpriteError);
}

TEST(EffectOps, SelectionDecidesZoneAreaAndPainting)
{
    auto doc = MakeShapeDocument(16, 12);
    TSelection selection(16, 12);
    selection.SelectRect(TRect{4, 3, 8, 6});
    doc->SetSelection(selection);
    // With a selection, the zone is the selection bounds.
    EXPECT_EQ(EffectZone(*doc), (TRect{4, 3, 8, 6}));

    TEffectSettings s = kStill.DefaultSettings();
    auto palette = doc->Palette().Clone();
    // Without InsideOnly, the input's zone is the whole document, while the shape is looked for
    // only inside the selection.
    auto outside = BuildEffectInput(*doc, kStill, s, 0, 0, *palette);
    EXPECT_EQ(outside->Zone(), doc->Bounds());
    EXPECT_EQ(outside->ShapeBounds(), (TRect{4, 3, 8, 6}));
    EXPECT_TRUE(outside->CanPaint(0, 0));

    s.InsideOnly = true;
    auto inside = BuildEffectInput(*doc, kStill, s, 0, 0, *palette);
    // With InsideOnly the input shrinks to the selection. Its coordinates are relative to the
    // zone, so x = 4 is already outside it.
    EXPECT_EQ(inside->Zone(), (TRect{4, 3, 8, 6}));
    EXPECT_EQ(inside->Width(), 4);
    EXPECT_FALSE(inside->CanPaint(4, 0));
    // Source (0, 0) is document pixel (4, 3), which holds index 3.
    EXPECT_EQ(inside->Source().GetPixel(0, 0), 3);

    // Painting outside the selection only without InsideOnly.
    const int32_t layer = ApplyEffectToDocument(*doc, kStill, kStill.DefaultSettings(), 0, 0);
    // (3, 3) and (8, 5) lie just outside the selection, on its left and right, and still get ink.
    EXPECT_EQ(doc->Cel(layer, 0).GetPixel(3, 3), 5);
    EXPECT_EQ(doc->Cel(layer, 0).GetPixel(8, 5), 5);
    // The record stores the selection's bounds and a mask of the selection.
    EXPECT_EQ(doc->GetLayer(layer).Effect().SelectionBounds, (TRect{4, 3, 8, 6}));
    EXPECT_EQ(doc->GetLayer(layer).Effect().SelectionMask.size(), 12u);
    const int32_t limited = ApplyEffectToDocument(*doc, kStill, s, 0, 0);
    EXPECT_TRUE(doc->Cel(limited, 0).IsEmpty()); // every neighbour lies outside the selection
}

TEST(EffectOps, AllLayersTakesTheTopVisibleIndexAndTheComposite)
{
    auto doc = MakeShapeDocument(8, 8);
    doc->AddLayer("top", -1);
    doc->Cel(1, 0).SetPixel(2, 2, 4);
    doc->Cel(1, 0).SetPixel(0, 0, 1);
    TEffectSettings s = kStill.DefaultSettings();
    s.AllLayers = true;
    auto palette = doc->Palette().Clone();
    auto input = BuildEffectInput(*doc, kStill, s, 0, 0, *palette);
    // The source is a composite: where the top layer has an index, that index wins, and elsewhere
    // the shape layer below shows through, as at (3, 3).
    EXPECT_EQ(input->Source().GetPixel(2, 2), 4);
    EXPECT_EQ(input->Source().GetPixel(3, 3), 2);
    EXPECT_EQ(input->Source().GetPixel(0, 0), 1);
    // With all layers, every layer is affected; without it, only the given layer.
    EXPECT_EQ(AffectedLayers(*doc, s, 0), (std::vector<int32_t>{0, 1}));
    s.AllLayers = false;
    EXPECT_EQ(AffectedLayers(*doc, s, 1), (std::vector<int32_t>{1}));
}

TEST(EffectOps, PlansOfAnimatedEffects)
{
    auto doc = MakeShapeDocument(16, 12, 4);
    doc->AddTag("walk", 1, 3, TAnimDirection::Forward);
    TEffectSettings s = kAnimated.DefaultSettings();
    s.FrameMode = TEffectFrameMode::ExistingFrames;
    s.PerFrame = true;
    // From frame 2 of four, eight steps write frames 2 and 3 and need six more appended: Count 8,
    // Added 6.
    const TEffectPlan plan = BuildEffectPlan(*doc, kAnimated, s, 2);
    EXPECT_EQ(plan.First, 2);
    EXPECT_EQ(plan.Count, 8);
    EXPECT_EQ(plan.Added, 6);
    EXPECT_TRUE(plan.Existing);
    EXPECT_EQ(plan.RenderSteps, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Step 0 reads frame 2, and every later step reads frame 3, the last existing frame, since
    // appended frames copy it.
    EXPECT_EQ(plan.ShapeFrames, (std::vector<int32_t>{2, 3, 3, 3, 3, 3, 3, 3}));
    // Summaries use 1-based frame numbers, so frames 2 to 3 read "3–4".
    EXPECT_EQ(PlanSummary(plan), "Scrive sui frame 3–4 e aggiunge 6 frame.");
    s.PerFrame = false;
    // Without per-frame, every step reads its shape from the starting frame.
    EXPECT_EQ(BuildEffectPlan(*doc, kAnimated, s, 2).ShapeFrames, std::vector<int32_t>(8, 2));
    EXPECT_EQ(PlanSummary(BuildEffectPlan(*doc, kAnimated, s, 3)), "Scrive sul frame 4 e aggiunge 7 frame.");
    s.Frames = 3;
    // Three steps from frame 1 fit in frames 1 to 3, so nothing is appended.
    EXPECT_EQ(PlanSummary(BuildEffectPlan(*doc, kAnimated, s, 1)), "Scrive sui frame 2–4.");
    s.Frames = 8;

    const int32_t layer = ApplyEffectToDocument(*doc, kAnimated, s, 0, 2);
    EXPECT_EQ(doc->FrameCount(), 10);
    // The tag ended on the old last frame and is stretched over the appended frames, up to frame
    // 9.
    EXPECT_EQ(doc->GetTag(0).ToFrame(), 9);
    EXPECT_EQ(doc->TagCount(), 1);
    EXPECT_TRUE(doc->IsCelLinked(0, 9)); // appended frames are linked copies of the old last one
    EXPECT_EQ(doc->GetLayer(layer).Effect().FrameIds.size(), 8u);
    EXPECT_FALSE(doc->GetLayer(layer).Effect().NewFrames);

    s.FrameMode = TEffectFrameMode::NewFrames;
    auto fresh = MakeShapeDocument(16, 12, 4);
    fresh->AddTag("sonda", 0, 0, TAnimDirection::Forward);
    const TEffectPlan inserted = BuildEffectPlan(*fresh, kAnimated, s, 2);
    // New-frames mode keeps frame 2 and inserts seven after it. Every step reads its shape and
    // view from frame 2.
    EXPECT_EQ(inserted.Added, 7);
    EXPECT_EQ(inserted.ShapeFrames, std::vector<int32_t>(8, 2));
    EXPECT_EQ(inserted.ViewFrames, std::vector<int32_t>(8, 2));
    EXPECT_EQ(PlanSummary(inserted), "Scrive sul frame 3 e aggiunge 7 frame dopo.");
    s.Duration = 70;
    const int32_t newLayer = ApplyEffectToDocument(*fresh, kAnimated, s, 0, 2);
    EXPECT_EQ(fresh->FrameCount(), 11);
    // The run's duration applies to frames 2 to 9. Frame 10, the original frame 3, keeps 100.
    for (int32_t f = 2; f <= 9; ++f) EXPECT_EQ(fresh->GetFrame(f).Duration(), 70);
    EXPECT_EQ(fresh->GetFrame(10).Duration(), 100);
    // The run gets a new tag named after the effect. "Sonda" is compared without regard to case,
    // so it clashes with "sonda" and gets the suffix 2.
    EXPECT_EQ(fresh->GetTag(1).Name(), "Sonda 2");
    EXPECT_EQ(fresh->GetTag(1).FromFrame(), 2);
    EXPECT_EQ(fresh->GetTag(1).ToFrame(), 9);
    EXPECT_TRUE(fresh->GetLayer(newLayer).Effect().NewFrames);
    // "SONDA" clashes with both existing tags regardless of case, so the next free number is 3.
    EXPECT_EQ(UniqueTagName(*fresh, "SONDA"), "SONDA 3");

    // A static document becomes an animation.
    auto still = MakeShapeDocument();
    ApplyEffectToDocument(*still, kAnimated, kAnimated.DefaultSettings(), 0, 0);
    // Applying an animated effect to a still document turns it into an animation of eight frames,
    // the default step count.
    EXPECT_EQ(still->Kind(), TDocumentKind::Animation);
    EXPECT_EQ(still->FrameCount(), 8);
}

TEST(EffectOps, PlansOfStillEffects)
{
    auto single = MakeShapeDocument();
    TEffectSettings s = kStill.DefaultSettings();
    s.PerFrame = true;
    TEffectPlan plan = BuildEffectPlan(*single, kStill, s, 0);
    // On a single frame, per-frame is dropped and the plan is one frame with an empty summary.
    EXPECT_FALSE(plan.PerFrame);
    EXPECT_EQ(plan.Count, 1);
    EXPECT_EQ(PlanSummary(plan), "");

    auto doc = MakeShapeDocument(16, 12, 6);
    doc->AddTag("t", 2, 4, TAnimDirection::Forward);
    // Frame 3 lies in tag "t", which spans 2 to 4, so the run covers that tag.
    plan = BuildEffectPlan(*doc, kStill, s, 3);
    EXPECT_EQ(plan.First, 2);
    EXPECT_EQ(plan.Count, 3);
    EXPECT_EQ(plan.ShapeFrames, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(PlanSummary(plan), "Disegna sui frame 3–5, ognuno con la sua forma.");
    EXPECT_EQ(BuildEffectPlan(*doc, kStill, s, 0).Count, 6); // no tag holds frame 0: every frame
    s.FrameScope = TEffectFrameScope::Selected;
    s.SelectedFrom = 4;
    // A range given backwards, 4 to 2, is not used: the plan falls back to the active frame 1
    // alone.
    s.SelectedTo = 2;
    plan = BuildEffectPlan(*doc, kStill, s, 1);
    EXPECT_EQ(plan.First, 1);
    EXPECT_EQ(plan.Count, 1);
    EXPECT_EQ(PlanSummary(plan), "Disegna sul frame 2.");
    s.SelectedFrom = 3;
    s.SelectedTo = 40;
    // A range running past the end is cut to the last frame: 3 to 5, three frames.
    plan = BuildEffectPlan(*doc, kStill, s, 1);
    EXPECT_EQ(plan.First, 3);
    EXPECT_EQ(plan.Count, 3);
    s.FrameScope = TEffectFrameScope::All;
    EXPECT_EQ(BuildEffectPlan(*doc, kStill, s, 1).Count, 6);

    const int32_t layer = ApplyEffectToDocument(*doc, kStill, s, 0, 1);
    // Every frame's cel on the effect layer has ink, since the run covers all six frames.
    for (int32_t f = 0; f < 6; ++f) EXPECT_FALSE(doc->Cel(layer, f).IsEmpty());
}

TEST(EffectOps, LayerPlacementAndInkColours)
{
    auto doc = MakeShapeDocument();
    doc->AddLayer("above", -1);
    doc->GetLayer(0).SetOpacity(90);
    // These options make a probe that takes no pixels and places its layer below the source.
    const TProbeEffect below("probe-below", TProbeOptions{false, true, true});
    const int32_t layer = ApplyEffectToDocument(*doc, below, below.DefaultSettings(), 0, 0);
    // The new layer goes in at index 0, so the source moves up to index 1.
    EXPECT_EQ(layer, 0);
    EXPECT_EQ(doc->GetLayer(0).Name(), "Sonda");
    // Layer 0's opacity of 90 moved to index 1 with the source layer.
    EXPECT_EQ(doc->GetLayer(1).Opacity(), 90);
    EXPECT_EQ(doc->GetLayer(0).Opacity(), 255); // takes no pixels: keeps its own opacity
    // The record keeps the source by layer id, so it stays valid when indices shift.
    EXPECT_EQ(doc->GetLayer(layer).Effect().SourceLayerId, doc->GetLayer(1).Id());
    EXPECT_EQ(doc->Palette().Count(), 5); // the ink joined the palette

    // Taking pixels: the new layer takes the source's opacity and blend mode.
    doc->GetLayer(1).SetBlendMode(TBlendMode::Screen);
    // A taking effect puts its layer above the source, at index 2, and empties the source cel.
    const int32_t taker = ApplyEffectToDocument(*doc, kStill, Taking(kStill), 1, 0);
    EXPECT_EQ(taker, 2);
    EXPECT_EQ(doc->GetLayer(taker).Opacity(), 90);
    EXPECT_EQ(doc->GetLayer(taker).BlendMode(), TBlendMode::Screen);
    EXPECT_TRUE(doc->Cel(1, 0).IsEmpty());
    // With the extra argument 3, the call returns 3.
    EXPECT_EQ(ApplyEffectToDocument(*doc, kStill, kStill.DefaultSettings(), 0, 0, 3), 3);

    auto plain = MakeShapeDocument();
    TEffectSettings s = kStill.DefaultSettings();
    s.ExistingColors = true;
    s.Colors[3] = 0xFF00FFFFu;
    const int32_t kept = ApplyEffectToDocument(*plain, kStill, s, 0, 0);
    // With existing colours the palette keeps its four entries, and the ink is mapped to an
    // existing non-zero index.
    EXPECT_EQ(plain->Palette().Count(), 4);
    EXPECT_NE(plain->Cel(kept, 0).GetPixel(3, 3), 0);
}

TEST(EffectOps, RemovalsThatDifferPerFrameUnlinkOnlyTheWrittenFrames)
{
    auto doc = MakeShapeDocument(16, 12, 1);
    doc->ConvertToAnimation();
    for (int32_t i = 0; i < 3; ++i) doc->DuplicateFrameLinked(0); // frames 0..3 share one cel
    TEffectSettings s = Taking(kAnimated);
    s.Frames = 2;
    s.FrameMode = TEffectFrameMode::ExistingFrames;
    const std::string before = Fingerprint(*doc);
    auto frame3 = doc->Cel(0, 3).Clone();
    // Two taking steps over the existing frames from frame 1 write frames 1 and 2.
    const int32_t layer = ApplyEffectToDocument(*doc, kAnimated, s, 0, 1);
    // The written frames leave the shared cel, each with its own cel and its own taken pixels.
    EXPECT_FALSE(doc->Cel(0, 1).SameAs(&doc->Cel(0, 2)));
    EXPECT_FALSE(doc->IsCelLinked(0, 1));
    EXPECT_FALSE(doc->IsCelLinked(0, 2));
    EXPECT_TRUE(doc->Cel(0, 3).SameAs(frame3.get())); // outside the run: keeps its pixels
    EXPECT_TRUE(doc->Cel(0, 0).SameAs(frame3.get()));
    // Frames 0 and 3 remain one link group with the original pixels.
    EXPECT_EQ(doc->CelLinkGroup(0, 0), (std::vector<int32_t>{0, 3}));
    // Frames 0 and 3 still share a cel, but the run wrote neither: its status needs no note.
    EXPECT_EQ(WithLinkedFramesNote("s", *doc, layer), "s");
    const TLayerEffect& record = doc->GetLayer(layer).Effect();
    ASSERT_EQ(record.Removed.size(), 2u);
    // One removed-pixel entry is kept per written frame, each the full 16 × 12 area.
    EXPECT_EQ(record.Removed[0].Pixels.size(), 16u * 12u);
    EXPECT_NE(before, Fingerprint(*doc));
}

TEST(EffectOps, RunEffectIsOneUndoStep)
{
    auto doc = MakeShapeDocument(16, 12, 3);
    doc->AddTag("loop", 0, 2, TAnimDirection::Forward);
    THistory history(1 << 26);
    const std::string before = Fingerprint(*doc);
    // The effect layer goes above the source at index 1.
    const int32_t layer = RunEffect(*doc, history, kAnimated, Taking(kAnimated), 0, 1);
    EXPECT_EQ(layer, 1);
    // The whole run, layer, pixels and any new frames, is one undo step labelled with the effect
    // name.
    EXPECT_EQ(history.UndoDescription(), "Effetto: Sonda");
    const std::string after = Fingerprint(*doc);
    history.Undo();
    EXPECT_EQ(Fingerprint(*doc), before);
    history.Redo();
    // Redo gives back exactly the state after the run.
    EXPECT_EQ(Fingerprint(*doc), after);

    // A refusal changes nothing and records nothing.
    history.Clear();
    auto empty = MakeShapeDocument();
    empty->AddLayer("blank", -1);
    const std::string emptyBefore = Fingerprint(*empty);
    // The blank layer has no shape, so the run throws.
    EXPECT_THROW(RunEffect(*empty, history, kStill, kStill.DefaultSettings(), 1, 0), ESpriteError);
    EXPECT_EQ(Fingerprint(*empty), emptyBefore);
    EXPECT_FALSE(history.CanUndo());
}

TEST(EffectOps, StepInputsFollowTheShape)
{
    auto doc = MakeShapeDocument(16, 12, 2);
    // Frame 1: the box moved three pixels right.
    doc->Cel(0, 1).Clear(0);
    // Frame 1's box spans x 7 to 14 and y 3 to 8, the frame 0 box moved three pixels right.
    for (int32_t y = 3; y < 9; ++y)
        for (int32_t x = 7; x < 15; ++x) doc->Cel(0, 1).SetPixel(x, y, 2);
    TEffectSettings s = kStill.DefaultSettings();
    s.PerFrame = true;
    s.FrameScope = TEffectFrameScope::All;
    // With PointsFollow set, points anchored to the shape move with it from step to step.
    s.PointsFollow = true;
    auto palette = doc->Palette().Clone();
    const TEffectPlan plan = BuildEffectPlan(*doc, kStill, s, 0);
    auto reference = BuildEffectInput(*doc, kStill, s, 0, 0, *palette);
    TPoint offset;
    auto step = BuildStepInput(*doc, kStill, s, 0, plan, 1, *palette, *reference, offset);
    // The offset is how far the shape centre moved from the reference frame to this step's frame.
    EXPECT_EQ(offset, (TPoint{3, 0}));
    // Point 4 at the shape centre is (7, 5) in frame 0, and the offset moves it to (10, 5).
    EXPECT_EQ(step->PointOf(4, TEffectAnchor::ShapeCenter), (TPoint{7 + 3, 5}));
    EXPECT_EQ(ShapeCentreOffset(*reference, *step), (TPoint{3, 0}));
    s.PointsFollow = false;
    step = BuildStepInput(*doc, kStill, s, 0, plan, 1, *palette, *reference, offset);
    // Without PointsFollow the offset is zero and point 4 keeps its set position.
    EXPECT_EQ(offset, TPoint{});
    EXPECT_EQ(step->Settings.Points[4], (TPoint{7, 5}));
    // The bounds are exclusive on the right and bottom: x < 15 and y < 9 give {7, 3, 15, 9}.
    EXPECT_EQ(ShapeBoundsOf(*doc, kStill, s, 0, 1), (TRect{7, 3, 15, 9}));
}

// A probe that reports it uses motion, so ComputeMotion fills in the movement.
class TMotionProbe : public TProbeEffect {
public:
    TMotionProbe() : TProbeEffect("probe-motion", true) {}
    bool UsesMotion() const override { return true; }
};

TEST(EffectOps, MotionIsTheForwardMovementOfTheShape)
{
    auto doc = MakeShapeDocument(16, 12, 3);
    // Each frame f draws the box moved (2f, f) from frame 0, so consecutive frames differ by (2,
    // 1).
    for (int32_t f = 1; f < 3; ++f) {
        doc->Cel(0, f).Clear(0);
        for (int32_t y = 3 + f; y < 9 + f; ++y)
            for (int32_t x = 4 + 2 * f; x < 12 + 2 * f; ++x) doc->Cel(0, f).SetPixel(x, y, 2);
    }
    const TMotionProbe effect;
    TEffectSettings s = effect.DefaultSettings();
    s.Frames = 3;
    s.FrameMode = TEffectFrameMode::ExistingFrames;
    s.PerFrame = true;
    const TEffectPlan plan = BuildEffectPlan(*doc, effect, s, 0);
    auto palette = doc->Palette().Clone();
    auto input = BuildEffectInput(*doc, effect, s, 0, 0, *palette);
    for (int32_t i = 0; i < 3; ++i) {
        ComputeMotion(*doc, effect, s, 0, plan, i, *input);
        EXPECT_TRUE(input->HasMotion);
        // Every step, the last one included, reports the same (2, 1) movement.
        EXPECT_EQ(input->Motion, (TPoint{2, 1}));
    }
    s.PerFrame = false; // every step from one frame: no motion
    ComputeMotion(*doc, effect, s, 0, BuildEffectPlan(*doc, effect, s, 0), 0, *input);
    EXPECT_FALSE(input->HasMotion);
    // kAnimated is not this subclass, so it gets no motion even with a per-frame plan.
    ComputeMotion(*doc, kAnimated, s, 0, plan, 1, *input);
    EXPECT_FALSE(input->HasMotion);
}

TEST(EffectOps, PreviewShowsOneStepInPlace)
{
    auto doc = MakeShapeDocument(16, 12);
    auto palette = doc->Palette().Clone();
    const TEffectSettings s = Taking(kStill);
    auto input = BuildEffectInput(*doc, kStill, s, 0, 0, *palette);
    TEffectOutput output(input->Width(), input->Height());
    kStill.Render(*input, 0, output);
    // The preview rectangle from (2, 2) to (10, 10) gives an 8-pixel-wide picture, so picture (1,
    // 1) is document (3, 3).
    const TRgbaImage picture = ComposeEffectPreview(*doc, *input, output, *palette, 0, 0, TRect{2, 2, 10, 10}, false);
    ASSERT_EQ(picture.Width, 8);
    EXPECT_EQ(picture.GetPixel(1, 1), 0xFFFF8000u);  // ink at (3, 3)
    EXPECT_EQ(picture.GetPixel(3, 3), 0u);           // the shape was taken away
    EXPECT_EQ(picture.GetPixel(0, 0), 0u);           // beyond the ink's reach
    // With the last argument true, the ink still shows at the same place.
    const TRgbaImage below = ComposeEffectPreview(*doc, *input, output, *palette, 0, 0, TRect{2, 2, 10, 10}, true);
    EXPECT_EQ(below.GetPixel(1, 1), 0xFFFF8000u);
}

TEST(EffectOps, StartingSettingsOfTheDialog)
{
    // This probe adds a light-direction choice after the probe's own parameters, so it sits at
    // value index 6.
    class TLightProbe : public TProbeEffect {
    public:
        TLightProbe() : TProbeEffect("probe-light", true) {}
        std::vector<TEffectParam> Params() const override
        {
            auto params = TProbeEffect::Params();
            params.push_back(TEffectParam::Choice("light", "Luce da", {"N", "NE", "E", "SE", "S", "SW", "W", "NW"}, 0));
            return params;
        }
    } effect;
    auto doc = MakeShapeDocument(16, 12, 3);
    // The default for the light choice is north-west, whatever index the choice list gives it.
    EXPECT_EQ(DefaultEffectSettings(effect, *doc).Values[6], static_cast<int32_t>(TLightDirection::NorthWest));
    // In this three-frame document, starting at frame 0 gives existing-frames mode and starting at
    // frame 2 gives new-frames mode.
    EXPECT_EQ(InitialEffectSettings(effect, *doc, 0, false, "").FrameMode, TEffectFrameMode::ExistingFrames);
    EXPECT_EQ(InitialEffectSettings(effect, *doc, 2, false, "").FrameMode, TEffectFrameMode::NewFrames);
    EXPECT_FALSE(InitialEffectSettings(effect, *doc, 2, false, "").PerFrame);
    doc->AddTag("t", 1, 2, TAnimDirection::Forward);
    // Once a tag holds frame 2 and the flag is set, per-frame is switched on, and the seed is read
    // from the given values text.
    EXPECT_TRUE(InitialEffectSettings(effect, *doc, 2, true, R"({"seed":5})").PerFrame);
    EXPECT_EQ(InitialEffectSettings(effect, *doc, 2, true, R"({"seed":5})").Seed, 5u);
}

} // namespace
} // namespace qm
