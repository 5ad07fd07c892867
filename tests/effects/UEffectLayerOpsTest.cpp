/*
 * Tests the operations on a layer made by an effect, all driven by the record the layer keeps.
 * That record holds the effect id, settings, source layer and frames, selection and removed
 * pixels. ApplyEffectToDocument first creates the layer and its record, and every later call reads
 * that record back. Reading the record fails with a message for each reference that no longer
 * resolves. Regenerating redraws in place with new settings, grows or shrinks an animated run, or
 * refuses when other layers depend on frames it would delete. Stripping empties the layer and puts
 * taken pixels back, and SettingsForRegenerate maps the recorded frames onto the current document.
 * The fixture registers two probe effects by id because the record looks effects up by id, and
 * removes them after each test.
 */
#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "EffectTestSupport.h"
#include "effects/UEffectOps.h"
#include "model/UHistory.h"

namespace qm {
namespace {

using test::Fingerprint;
using test::MakeShapeDocument;
using test::TProbeEffect;

// Registers two probe effects for the redraw tests, which look effects up by id.
class EffectLayerOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registering under fixed ids matters because a layer's record stores only the id, and
        // regeneration finds the effect through it.
        RegisterEffect(std::make_unique<TProbeEffect>("test:still"));
        RegisterEffect(std::make_unique<TProbeEffect>("test:anim", true));
        FStill = FindEffect("test:still");
        FAnimated = FindEffect("test:anim");
    }
    void TearDown() override
    {
        // The effect is looked up again instead of using FStill, because the re-registration test
        // replaces the registered object, leaving FStill pointing to a freed one.
        UnregisterEffect(FindEffect("test:still"));
        UnregisterEffect(FindEffect("test:anim"));
    }
    // Setting value 1 makes the probe take the source pixels away, which brings in the visibility,
    // lock and restore rules.
    static TEffectSettings Taking(const TEffect& AEffect)
    {
        TEffectSettings s = AEffect.DefaultSettings();
        s.Values[1] = 1;
        return s;
    }

    // These point into the registry and stay valid only until the effect is unregistered.
    TEffect* FStill = nullptr;
    TEffect* FAnimated = nullptr;
};

TEST_F(EffectLayerOps, ReadingTheRecordRefusesWhatIsGone)
{
    auto doc = MakeShapeDocument(16, 12, 2);
    int32_t sl = -1, sf = -1;
    TLayerEffect record;
    // Layer 0 was never made by an effect, so reading its record throws with this exact message;
    // the handler rethrows so EXPECT_THROW still sees the exception type.
    EXPECT_THROW(
        {
            try {
                ReadLayerEffect(*doc, 0, record, sl, sf);
            } catch (const ESpriteError& e) {
                EXPECT_STREQ(e.what(), "Il livello non ricorda nessun effetto.");
                throw;
            }
        },
        ESpriteError);
    // An index past the layer count is refused the same way.
    EXPECT_THROW(ReadLayerEffect(*doc, 7, record, sl, sf), ESpriteError);

    doc->AddLayer("src", -1);
    doc->Cel(1, 1).SetPixel(3, 3, 2);
    // The effect reads layer 1 at frame 1, the only cel given a pixel.
    const int32_t layer = ApplyEffectToDocument(*doc, *FStill, FStill->DefaultSettings(), 1, 1);
    // LayerEffectOf resolves the registered object and reports back the source layer and frame as
    // they are recorded.
    EXPECT_EQ(&LayerEffectOf(*doc, layer, sl, sf), FStill);
    EXPECT_EQ(sl, 1);
    EXPECT_EQ(sf, 1);
    // The stored settings are the normalized form, so comparing against the raw defaults could
    // fail.
    EXPECT_EQ(LayerEffectSettings(*doc, layer), FStill->Normalized(FStill->DefaultSettings()));

    int32_t effectLayer = layer;
    // effectLayer is captured by reference, so the lambda follows the layer after its index
    // shifts.
    const auto expectMessage = [&](const std::string& AText) {
        try {
            ReadLayerEffect(*doc, effectLayer, record, sl, sf);
            ADD_FAILURE() << "no error";
        } catch (const ESpriteError& e) {
            EXPECT_EQ(e.what(), AText);
        }
    };
    TLayerEffect changed = doc->GetLayer(layer).Effect();
    changed.EffectId = "script:gone";
    doc->GetLayer(layer).SetEffect(changed);
    expectMessage("Effetto sconosciuto: script:gone");
    // The id is restored before the frame id is broken, so each message tests one fault alone.
    changed.EffectId = "test:still";
    changed.SourceFrameId = -5;
    doc->GetLayer(layer).SetEffect(changed);
    expectMessage("Il frame da cui partiva l'effetto non c'è più.");
    // Deleting source layer 1 moves the effect layer down one index. The frame id is still −5, yet
    // the layer message wins, so the layer check comes before the frame check.
    doc->DeleteLayer(1);
    effectLayer = layer - 1;
    expectMessage("Il livello da cui partiva l'effetto non c'è più.");
}

TEST_F(EffectLayerOps, RedrawOfAStillEffectPutsBackItsPixelsAndKeepsTheSelection)
{
    auto doc = MakeShapeDocument(16, 12);
    TSelection selection(16, 12);
    // The selection covers rows 0 to 5 only, which is why (5, 3) is taken below and (5, 7) is
    // kept.
    selection.SelectRect(TRect{0, 0, 16, 6});
    doc->SetSelection(selection);
    const int32_t layer = ApplyEffectToDocument(*doc, *FStill, Taking(*FStill), 0, 0);
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(5, 3), 0); // taken
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(5, 7), 2); // outside the selection: kept
    doc->Cel(0, 0).SetPixel(6, 4, 1);            // painted over the hole afterwards
    // The current selection is changed before the redraw to show that the redraw uses the recorded
    // one and afterwards leaves this one in place.
    TSelection other(16, 12);
    other.SelectRect(TRect{0, 0, 2, 2});
    doc->SetSelection(other);

    THistory history(1 << 26);
    const std::string before = Fingerprint(*doc);
    TEffectSettings s = Taking(*FStill);
    s.Colors[3] = 0xFF0000FFu;
    // The redraw keeps the layer index and is one undo step, labelled with the translated effect
    // name.
    EXPECT_EQ(RunRegenerateEffect(*doc, history, layer, s), layer);
    EXPECT_EQ(history.UndoDescription(), "Modifica l'effetto: Sonda");
    EXPECT_TRUE(doc->Selection().SameAs(&other));
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(5, 3), 0);
    // The new ink colour is added to the palette, and the effect pixel uses its index.
    EXPECT_EQ(doc->Cel(layer, 0).GetPixel(3, 3), doc->Palette().IndexOf(0xFF0000FFu));
    const TLayerEffect& record = doc->GetLayer(layer).Effect();
    EXPECT_FALSE(record.HandEdited);
    // The recorded values hold the new colour as hex text, so later redraws start from it.
    EXPECT_NE(record.Values.find("#0000FF"), std::string::npos);
    // The record keeps the original selection bounds, not the 2 × 2 selection active now.
    EXPECT_EQ(record.SelectionBounds, (TRect{0, 0, 16, 6}));
    // The pixel painted over the hole stays, now removed again by the new run and remembered.
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(6, 4), 0);
    history.Undo();
    // Undo restores the whole document, including the pixel painted at (6, 4) and the selection.
    EXPECT_EQ(Fingerprint(*doc), before);

    // Stripping puts the taken pixels back under what was painted since.
    StripLayerEffect(*doc, layer);
    // After stripping, the effect layer is empty and the source gets back the index it had before
    // the effect took it.
    EXPECT_TRUE(doc->Cel(layer, 0).IsEmpty());
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(5, 3), 3);
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(6, 4), 1);
    // Stripping sets the recorded selection back as the document selection.
    EXPECT_EQ(doc->Selection().Bounds(), (TRect{0, 0, 16, 6}));
    EXPECT_FALSE(doc->GetLayer(0).Effect().HandEdited);
}

TEST_F(EffectLayerOps, RedrawOfInsertedFramesGrowsAndShrinksTheRun)
{
    auto doc = MakeShapeDocument(16, 12, 2);
    TEffectSettings s = FAnimated->DefaultSettings();
    s.FrameMode = TEffectFrameMode::NewFrames;
    // The default eight steps in new-frames mode leave frame 0 in place and insert seven frames
    // after it: 2 + 7 = 9.
    const int32_t layer = ApplyEffectToDocument(*doc, *FAnimated, s, 0, 0);
    ASSERT_EQ(doc->FrameCount(), 9);
    ASSERT_EQ(doc->TagCount(), 1);
    // The tag added for the run spans its eight frames, ending at frame 7.
    EXPECT_EQ(doc->GetTag(0).ToFrame(), 7);

    // Twelve frames: four more after the effect's last frame, each with its own blank cel.
    s.Frames = 12;
    s.Duration = 60;
    // Going from 8 to 12 steps inserts 4 more frames: 9 + 4 = 13. The tag now ends at 11, and the
    // new duration is applied to every run frame.
    EXPECT_EQ(RegenerateInDocument(*doc, layer, s), layer);
    EXPECT_EQ(doc->FrameCount(), 13);
    EXPECT_EQ(doc->GetTag(0).ToFrame(), 11);
    for (int32_t f = 0; f < 12; ++f) EXPECT_EQ(doc->GetFrame(f).Duration(), 60) << f;
    // Frame 12 is the document's original second frame, so it keeps its own duration of 100.
    EXPECT_EQ(doc->GetFrame(12).Duration(), 100);
    for (int32_t f = 0; f < 12; ++f) {
        EXPECT_FALSE(doc->IsCelLinked(layer, f)) << f;
        EXPECT_FALSE(doc->Cel(layer, f).IsEmpty()) << f;
    }
    // The record lists one frame id per step and keeps the new-frames mode, both as a flag and in
    // its values text.
    EXPECT_EQ(doc->GetLayer(layer).Effect().FrameIds.size(), 12u);
    EXPECT_TRUE(doc->GetLayer(layer).Effect().NewFrames);
    EXPECT_NE(doc->GetLayer(layer).Effect().Values.find(R"("mode":"new")"), std::string::npos);
    // Consecutive frames differ (odd steps paint deeper): one cel per step, none shared.
    EXPECT_FALSE(doc->Cel(layer, 10).SameAs(&doc->Cel(layer, 11)));

    // Six frames: the last six of the effect go.
    s.Frames = 6;
    // Shrinking to six steps removes the last six run frames: 13 − 6 = 7.
    RegenerateInDocument(*doc, layer, s);
    EXPECT_EQ(doc->FrameCount(), 7);
    EXPECT_EQ(doc->GetLayer(layer).Effect().FrameIds.size(), 6u);

    // A frame the user deleted: the run in place is one shorter, so one more frame comes back.
    doc->DeleteFrame(5);
    s.Frames = 6;
    // Redrawing six steps over five frames inserts one frame, so the count returns to 7.
    RegenerateInDocument(*doc, layer, s);
    EXPECT_EQ(doc->FrameCount(), 7);
}

TEST_F(EffectLayerOps, RedrawRefusesToDeleteFramesOtherLayersChanged)
{
    auto doc = MakeShapeDocument(16, 12, 1);
    doc->AddLayer("other", -1);
    TEffectSettings s = FAnimated->DefaultSettings();
    const int32_t layer = ApplyEffectToDocument(*doc, *FAnimated, s, 0, 0);
    // The effect layer goes in at index 1, which pushes "other" to index 2.
    ASSERT_EQ(layer, 1);
    // The cel of "other" at frame 6 is unlinked and given its own pixel, so deleting frame 6 would
    // lose work on another layer.
    doc->UnlinkCels(2, {6});
    doc->Cel(2, 6).SetPixel(0, 0, 4);
    THistory history(1 << 26);
    const std::string before = Fingerprint(*doc);
    s.Frames = 6;
    // The refusal throws before any change and records no undo step.
    EXPECT_THROW(RunRegenerateEffect(*doc, history, layer, s), EEffectFramesInUse);
    EXPECT_EQ(Fingerprint(*doc), before);
    EXPECT_FALSE(history.CanUndo());
    // An unlinked cel with the same pixels as the source frame's is no obstacle.
    doc->Cel(2, 6).SetPixel(0, 0, 0);
    EXPECT_EQ(RunRegenerateEffect(*doc, history, layer, s), layer);
    EXPECT_EQ(doc->FrameCount(), 6);
}

TEST_F(EffectLayerOps, RedrawIntoAppendedLinkedFramesGivesEachFrameItsOwnCel)
{
    // An effect written over existing frames appends linked copies of the last frame; a redraw
    // writing more steps must not put several of them into one shared cel of the effect layer.
    auto doc = MakeShapeDocument(16, 12, 2);
    TEffectSettings s = FAnimated->DefaultSettings();
    s.FrameMode = TEffectFrameMode::ExistingFrames;
    s.Frames = 2;
    const int32_t layer = ApplyEffectToDocument(*doc, *FAnimated, s, 0, 0);
    // Linking cels 0 and 1 makes the effect layer share one cel, the case the redraw must undo.
    doc->LinkCels(layer, {0, 1}, 0); // the user linked the effect layer's cels
    ASSERT_TRUE(doc->IsCelLinked(layer, 1));
    s.Frames = 4;
    RegenerateInDocument(*doc, layer, s);
    ASSERT_EQ(doc->FrameCount(), 4);
    // After the redraw every run frame has its own cel, unlinked, even though the user had linked
    // two of them.
    for (int32_t f = 0; f < 4; ++f) EXPECT_FALSE(doc->IsCelLinked(layer, f)) << f;
    EXPECT_FALSE(doc->Cel(layer, 0).SameAs(&doc->Cel(layer, 1)));
    EXPECT_FALSE(doc->Cel(layer, 2).SameAs(&doc->Cel(layer, 3)));
    // SameAs compares pixels: steps 0 and 2 paint the same, while neighbouring steps differ.
    EXPECT_TRUE(doc->Cel(layer, 0).SameAs(&doc->Cel(layer, 2)));
}

TEST_F(EffectLayerOps, StripKeepsTheDocumentEndingWithTheEffectFrames)
{
    auto doc = MakeShapeDocument(16, 12, 3);
    TEffectSettings s = FAnimated->DefaultSettings();
    s.Frames = 4;
    // Four steps starting at frame 1 on a three-frame document give six frames.
    const int32_t layer = ApplyEffectToDocument(*doc, *FAnimated, s, 0, 1);
    ASSERT_EQ(doc->FrameCount(), 6);
    StripLayerEffect(*doc, layer);
    EXPECT_EQ(doc->FrameCount(), 5); // frames 1..4 are the effect's; frame 5 went
    // Every cel of the stripped layer is empty, in every remaining frame.
    for (int32_t f = 0; f < doc->FrameCount(); ++f) EXPECT_TRUE(doc->Cel(layer, f).IsEmpty());

    auto existing = MakeShapeDocument(16, 12, 3);
    s.FrameMode = TEffectFrameMode::ExistingFrames;
    s.Frames = 2;
    // Writing two steps over the existing frames 0 and 1 adds none, so stripping leaves the three
    // frames as they were.
    const int32_t over = ApplyEffectToDocument(*existing, *FAnimated, s, 0, 0);
    StripLayerEffect(*existing, over);
    EXPECT_EQ(existing->FrameCount(), 3);
}

TEST_F(EffectLayerOps, SettingsForRegenerateTakesTheRecordedRange)
{
    auto doc = MakeShapeDocument(16, 12, 5);
    TEffectSettings s = FStill->DefaultSettings();
    s.PerFrame = true;
    s.FrameScope = TEffectFrameScope::Selected;
    s.SelectedFrom = 1;
    s.SelectedTo = 3;
    // The record stores the ids of frames 1 to 3, the selected range.
    const int32_t layer = ApplyEffectToDocument(*doc, *FStill, s, 0, 2);
    const TLayerEffect record = doc->GetLayer(layer).Effect();
    // Moving frame 0 to the end shifts each recorded frame down by one index.
    doc->MoveFrame(0, 4); // the recorded frames now sit at 0..2
    TEffectSettings other = s;
    other.SelectedFrom = other.SelectedTo = -1;
    // The range comes from the recorded frame ids, not from the −1 values passed in, so it follows
    // the frames to 0..2.
    const TEffectSettings redraw = SettingsForRegenerate(*doc, *FStill, other, record);
    EXPECT_EQ(redraw.SelectedFrom, 0);
    EXPECT_EQ(redraw.SelectedTo, 2);
    // With this record, an animated effect is given existing-frames mode, because the recorded run
    // did not insert frames.
    EXPECT_EQ(SettingsForRegenerate(*doc, *FAnimated, FAnimated->DefaultSettings(), record).FrameMode,
              TEffectFrameMode::ExistingFrames);
    EXPECT_TRUE(IntArrayContains({1, 5}, 5));
    EXPECT_FALSE(IntArrayContains({}, 5));
}

TEST_F(EffectLayerOps, ALayerKeepsTheEffectIdAcrossReRegistration)
{
    auto doc = MakeShapeDocument();
    const int32_t layer = ApplyEffectToDocument(*doc, *FStill, FStill->DefaultSettings(), 0, 0);
    // The scripts are synchronised: the effect is freed and registered anew.
    UnregisterEffect(FindEffect("test:still"));
    int32_t sl = -1, sf = -1;
    // While no effect has the recorded id, resolving the layer throws instead of returning a stale
    // object.
    EXPECT_THROW(LayerEffectOf(*doc, layer, sl, sf), ESpriteError);
    RegisterEffect(std::make_unique<TProbeEffect>("test:still"));
    // The layer resolves to the new object through the id in its record, and regeneration works
    // with it.
    const TEffect& again = LayerEffectOf(*doc, layer, sl, sf);
    EXPECT_EQ(&again, FindEffect("test:still"));
    EXPECT_EQ(RegenerateInDocument(*doc, layer, again.DefaultSettings()), layer);
}

} // namespace
} // namespace qm
