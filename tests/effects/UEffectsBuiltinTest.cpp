// Checks every registered built-in effect the same way, so that a family joins these checks by
// registering its effects: settings text, plan, deterministic rendering, loops, one undo step,
// redraw and strip.

#include <map>

#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::Fingerprint;

// Every built-in effect in its registration order. Families register in the order Light,
// Particles, Transform, Holes, Water, Surface, Backdrop, Motion, Ui, Action.
const std::vector<std::string> kBuiltinOrder = {
    "glow", "sparkle", "rim-light", "highlights", "sparkle-anim", "pulse",
    "smoke", "friction-sparks", "particles", "smoke-anim", "fire",
    "cast-shadow", "mirror-reflection", "hit-flash", "dissolve", "shake", "bounce",
    "hole", "magnifier", "hole-form", "hole-close",
    "flowing-water", "fountain", "lightning",
    "shading", "anti-alias", "material-fill", "wear", "accumulation", "contact-shadow", "ice", "grass-tufts",
    "emboss",
    "starfield", "pixel-clouds", "sky-gradient", "weather",
    "coin-spin", "float", "breathe", "swing", "recoil", "flag", "distortion", "trail", "blink",
    "color-cycle", "shine-sweep", "bubbles", "drip", "emote", "outline-anim",
    "explosion", "shockwave", "teleport", "slash"};

// Calls RegisterBuiltinEffects, then walks the registry by index and keeps only ids found in
// kBuiltinOrder. The result follows registration order rather than list order and skips effects
// registered elsewhere. Every test calls it, so registration must tolerate repeated calls.
std::vector<const TEffect*> BuiltinEffects()
{
    RegisterBuiltinEffects();
    std::vector<const TEffect*> effects;
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (std::find(kBuiltinOrder.begin(), kBuiltinOrder.end(), EffectAt(i).Id()) != kBuiltinOrder.end())
            effects.push_back(&EffectAt(i));
    return effects;
}

TEST(BuiltinEffects, RegisterOnceInTheFamilyOrder)
{
    const std::vector<const TEffect*> effects = BuiltinEffects();
    ASSERT_FALSE(effects.empty());
    // Counting before and after a second RegisterBuiltinEffects call checks that a repeat adds no
    // entries.
    const int32_t count = EffectCount();
    RegisterBuiltinEffects();
    EXPECT_EQ(EffectCount(), count);

    // All 56 built-in effects are registered, each once, in the listed order.
    const std::vector<std::string> expected(kBuiltinOrder.begin(), kBuiltinOrder.end());
    // Pinning the list at 56 means a new effect must be added both to kBuiltinOrder and to this
    // count.
    EXPECT_EQ(expected.size(), 56u);
    std::vector<std::string> registered;
    for (const TEffect* e : effects) registered.push_back(e->Id());
    // BuiltinEffects keeps every registry match in registry order, so an effect registered twice
    // or out of place shows up here as an extra or misplaced id.
    EXPECT_EQ(registered, expected);

    // Ranks each family. map::at throws for an unlisted family, so a new family needs a rank here
    // before its effects pass.
    const std::map<TEffectFamily, int> familyOrder = {
        {TEffectFamily::Light, 0},   {TEffectFamily::Particles, 1}, {TEffectFamily::Transform, 2},
        {TEffectFamily::Holes, 3},   {TEffectFamily::Water, 4},     {TEffectFamily::Surface, 5},
        {TEffectFamily::Backdrop, 6}, {TEffectFamily::Motion, 7},   {TEffectFamily::Ui, 8},
        {TEffectFamily::Action, 9}};
    // Adjacent ranks must never decrease, so each family forms one block in rank order. Light (0)
    // followed by Particles (1) passes; a Light effect after a Particles one fails and is reported
    // with the later id.
    for (size_t i = 1; i < effects.size(); ++i)
        EXPECT_LE(familyOrder.at(effects[i - 1]->Family()), familyOrder.at(effects[i]->Family())) << effects[i]->Id();
}

TEST(BuiltinEffects, DescribeThemselvesConsistently)
{
    for (const TEffect* effect : BuiltinEffects()) {
        SCOPED_TRACE(effect->Id());
        const std::vector<TEffectParam> params = effect->Params();
        EXPECT_FALSE(effect->Name().empty());
        for (size_t i = 0; i < params.size(); ++i) {
            const TEffectParam& p = params[i];
            // ParamIndex must return each parameter's own position; with a duplicated id, the
            // later copy would resolve to the earlier index and fail here.
            EXPECT_EQ(effect->ParamIndex(p.Id), static_cast<int32_t>(i)) << "ids are unique";
            EXPECT_LE(p.Min, p.Max) << p.Id;
            EXPECT_GE(p.DefaultValue, p.Min) << p.Id;
            EXPECT_LE(p.DefaultValue, p.Max) << p.Id;
            if (p.Kind == TEffectParamKind::Choice) {
                // A Choice runs from 0 to Max with one label per value, so Max 4 needs five
                // labels.
                EXPECT_EQ(p.Max + 1, static_cast<int32_t>(p.Choices.size()));
            }
            if (!p.EnabledBy.empty()) {
                // EnabledBy must name an existing Bool parameter. The ASSERT stops the test before
                // params is indexed with a negative result.
                const int32_t by = effect->ParamIndex(p.EnabledBy);
                ASSERT_GE(by, 0) << p.Id;
                EXPECT_EQ(params[static_cast<size_t>(by)].Kind, TEffectParamKind::Bool);
            }
        }
        const TEffectSettings defaults = effect->DefaultSettings();
        // Defaults must already be normalized and must survive a JSON round trip unchanged.
        EXPECT_EQ(effect->Normalized(defaults), defaults);
        EXPECT_EQ(EffectSettingsFromJson(*effect, EffectSettingsToJson(*effect, defaults, true)), defaults);
        // An empty JSON object must decode to the defaults, so each absent key falls back to its
        // parameter's default.
        EXPECT_EQ(EffectSettingsFromJson(*effect, "{}"), defaults);
    }
}

// The fixture drawing for every effect, on a 24 x 20 canvas: an octagon with stair-stepped
// corners (runs of three), a dark outline, a light top band and a fill, coloured from a
// five-colour ramp that is also a palette group, so that shade steps have somewhere to go.
std::unique_ptr<TSpriteDocument> Fixture()
{
    // A static one-frame document, so any frames beyond the first after a run come from the
    // effect.
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 24, 20);
    TPalette& palette = doc->Palette();
    // The five ramp colours are added in order; the drawing callback and the "ramp" group refer to
    // them as indices 1 to 5.
    for (TAlphaColor c : {0xFF1A1C2Cu, 0xFF3C5A78u, 0xFF5A8CB4u, 0xFFA0C8E6u, 0xFFF0F4F8u}) palette.Add(c, "");
    palette.AddGroup("ramp", {1, 2, 3, 4, 5});
    // The callback colours outline pixels with index 1, interior pixels above row 8 with 4, and
    // the rest with 3.
    test::DrawOctagon(doc->Cel(0, 0), [](int32_t, int32_t y, bool AEdge) -> uint8_t { return AEdge ? 1 : y < 8 ? 4 : 3; });
    return doc;
}

TEST(BuiltinEffects, PlanRenderAndUndo)
{
    for (const TEffect* effect : BuiltinEffects()) {
        SCOPED_TRACE(effect->Id());
        auto doc = Fixture();
        // The fixed seed makes this run and the twin run below comparable.
        TEffectSettings settings = DefaultEffectSettings(*effect, *doc);
        settings.Seed = 12345;
        // An empty message from ValidateEffect means the settings are accepted for layer 0, frame
        // 0.
        ASSERT_EQ(ValidateEffect(*doc, *effect, settings, 0, 0), "");

        const TEffectPlan plan = BuildEffectPlan(*doc, *effect, settings, 0);
        // Still effects keep one frame. For an animated one, the fixture's single frame plus Added
        // must equal settings.Frames, so 8 frames means 7 added.
        const int32_t frames = effect->Animated() ? settings.Frames : 1;
        EXPECT_EQ(plan.Count, frames);
        EXPECT_EQ(plan.Added, frames - 1);

        // A large history limit, so the run's step fits.
        THistory history(int64_t(1) << 30);
        const std::string before = Fingerprint(*doc);
        const int32_t layer = RunEffect(*doc, history, *effect, settings, 0, 0);
        ASSERT_GE(layer, 0);
        // The run adds exactly one layer and grows the document to the effect's frame count.
        EXPECT_EQ(doc->LayerCount(), 2);
        EXPECT_EQ(doc->FrameCount(), frames);
        // The new layer goes to index 0 when the effect places itself below the source, otherwise
        // to 1; the source is then the other index.
        EXPECT_EQ(layer, effect->PlaceBelow() ? 0 : 1);
        const TLayerEffect& record = doc->GetLayer(layer).Effect();
        EXPECT_EQ(record.EffectId, effect->Id());
        EXPECT_EQ(static_cast<int32_t>(record.FrameIds.size()), frames);
        // The layer records the effect id, one frame id per frame, and the settings in their JSON
        // form.
        EXPECT_EQ(record.Values, EffectSettingsToJson(*effect, settings, true));
        const int32_t source = layer == 0 ? 1 : 0;
        // When the effect takes no pixels, no removal is recorded, and every frame of the source
        // must equal a freshly built fixture cel.
        if (!effect->TakesPixels(settings)) {
            EXPECT_TRUE(record.Removed.empty());
            for (int32_t f = 0; f < frames; ++f)
                EXPECT_TRUE(doc->Cel(source, f).SameAs(&Fixture()->Cel(0, 0))) << "source untouched in frame " << f;
        }
        bool painted = false;
        // Each effect must leave a mark on the fixture: paint in some frame, or a recorded
        // removal.
        for (int32_t f = 0; f < frames; ++f) painted = painted || !doc->Cel(layer, f).IsEmpty();
        EXPECT_TRUE(painted || !record.Removed.empty()) << "the effect drew nothing on the fixture";

        // The same run on an equal document gives the same pixels.
        const std::string after = Fingerprint(*doc);
        auto twin = Fixture();
        // ApplyEffectToDocument runs without a history; both paths must give equal pixels for the
        // same seed.
        ApplyEffectToDocument(*twin, *effect, settings, 0, 0);
        EXPECT_EQ(Fingerprint(*twin, false), Fingerprint(*doc, false));

        // A single Undo must restore the whole document, so RunEffect records its layer, frames
        // and pixels as one step; Redo must bring back the same result.
        history.Undo();
        EXPECT_EQ(Fingerprint(*doc), before);
        history.Redo();
        EXPECT_EQ(Fingerprint(*doc), after);
    }
}

TEST(BuiltinEffects, AnimationsLoopOverTheirFrames)
{
    for (const TEffect* effect : BuiltinEffects()) {
        // Only effects that are both animated and cyclic are checked.
        if (!effect->Animated() || !effect->Cyclic()) continue;
        SCOPED_TRACE(effect->Id());
        auto doc = Fixture();
        TEffectSettings settings = DefaultEffectSettings(*effect, *doc);
        // With 6 frames, Render called directly for frame f and frame f + 6 must give identical
        // paint and remove buffers. The animation therefore repeats with a period equal to its
        // frame count.
        settings.Frames = 6;
        auto input = BuildEffectInput(*doc, *effect, settings, 0, 0, doc->Palette());
        for (int32_t f = 0; f < 3; ++f) {
            TEffectOutput first(input->Width(), input->Height());
            TEffectOutput again(input->Width(), input->Height());
            effect->Render(*input, f, first);
            effect->Render(*input, f + 6, again);
            EXPECT_TRUE(first.Paint().SameAs(&again.Paint())) << "frame " << f;
            EXPECT_TRUE(first.Remove().SameAs(&again.Remove())) << "frame " << f;
        }
    }
}

TEST(BuiltinEffects, RedrawWithTheSameSettingsAndStripRoundTrip)
{
    for (const TEffect* effect : BuiltinEffects()) {
        SCOPED_TRACE(effect->Id());
        auto doc = Fixture();
        TEffectSettings settings = DefaultEffectSettings(*effect, *doc);
        settings.Seed = 777;
        // Applied without a history, so the later undo covers only the redraw.
        const int32_t layer = ApplyEffectToDocument(*doc, *effect, settings, 0, 0);
        const std::string applied = Fingerprint(*doc);

        THistory history(int64_t(1) << 30);
        // A redraw with the layer's own stored settings must return the same layer index and
        // change no pixel, and undoing it must leave the document as applied.
        EXPECT_EQ(RunRegenerateEffect(*doc, history, layer, LayerEffectSettings(*doc, layer)), layer);
        EXPECT_EQ(Fingerprint(*doc), applied);
        history.Undo();
        EXPECT_EQ(Fingerprint(*doc), applied);

        // A redraw with another seed and then back gives the first picture again.
        TEffectSettings other = LayerEffectSettings(*doc, layer);
        other.Seed = 778;
        // Redrawing with seed 778 and then with the original settings must reproduce the first
        // picture, so the output depends on the settings and not on what the layer held before.
        RegenerateInDocument(*doc, layer, other);
        RegenerateInDocument(*doc, layer, settings);
        EXPECT_EQ(Fingerprint(*doc), applied);

        // Stripping empties the effect layer in every frame and restores the source to the
        // fixture, while the frame count stays as the run left it.
        StripLayerEffect(*doc, layer);
        const int32_t source = layer == 0 ? 1 : 0;
        for (int32_t f = 0; f < doc->FrameCount(); ++f) {
            EXPECT_TRUE(doc->Cel(layer, f).IsEmpty()) << f;
            EXPECT_TRUE(doc->Cel(source, f).SameAs(&Fixture()->Cel(0, 0))) << f;
        }
        EXPECT_EQ(doc->FrameCount(), effect->Animated() ? settings.Frames : 1);
    }
}

} // namespace
} // namespace qm
