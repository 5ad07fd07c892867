/*
 * Tests the rules the effect dialog follows and the helpers around them. They cover which rows the
 * dialog shows and enables, how the seed is clamped, and how previews are drawn on a copy of the
 * document together with their info text, checkerboard and draw rectangle. They also cover the
 * names and rows of personal combinations, where a new combination can start, combination
 * previews, and the grouping of effects in the menu. The fixture sets the language to Italian and
 * registers the built-in effects before each test, so every expected string is an Italian
 * translation and registry lookups see the built-ins. Fingerprint taken before and after a call is
 * how the tests show that previews leave the document as it was.
 */
#include "effects/UEffectDialogRules.h"

#include <atomic>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "EffectTestSupport.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

using test::Fingerprint;
using test::MakeShapeDocument;
using test::TProbeEffect;

// Each test starts from the same language and registry, because the expected texts and effect
// counts depend on both.
class EffectDialogRules : public testing::Test {
protected:
    void SetUp() override
    {
        // This runs before anything is translated, so that Translate and the info texts already
        // give the Italian strings the tests compare against.
        SetLanguage("it");
        // The built-ins must be present because later tests scan EffectCount for an effect with
        // two point parameters and expect 56 effects across the menu groups.
        RegisterBuiltinEffects();
    }
};

TEST_F(EffectDialogRules, RowsFollowTheEffectAndTheDocument)
{
    // Both probes share the id "probe" and differ only in being animated, so any difference in
    // rows comes from animation and frame count alone.
    const TProbeEffect still("probe", false), animated("probe", true);
    struct TCase {
        const TEffect* Effect;
        int32_t Frames;
        bool FramesRow, PerFrame, Scope, Follow, Play;
    };
    // Reading the table: a still effect on one frame shows no frame rows at all, and on three
    // frames it gains per-frame, scope, follow and play. An animated effect always shows the
    // frame-count and play rows, never scope, and shows per-frame and follow only when the
    // document has more than one frame.
    const TCase cases[] = {
        {&still, 1, false, false, false, false, false},
        {&still, 3, false, true, true, true, true},
        {&animated, 1, true, false, false, false, true},
        {&animated, 4, true, true, false, true, true},
    };
    for (const TCase& c : cases) {
        const TEffectDialogRows rows = EffectDialogRowsFor(*c.Effect, c.Frames);
        EXPECT_EQ(rows.Frames, c.FramesRow) << c.Frames;
        EXPECT_EQ(rows.PerFrame, c.PerFrame) << c.Frames;
        EXPECT_EQ(rows.Scope, c.Scope) << c.Frames;
        EXPECT_EQ(rows.Follow, c.Follow) << c.Frames;
        EXPECT_EQ(rows.Play, c.Play) << c.Frames;
        EXPECT_FALSE(rows.Swap); // one point parameter only
    }
    // Two point parameters give the swap button.
    const TEffect* twoPoints = nullptr;
    // The search stops at the first registered effect with more than one Location parameter, so
    // the assertion below fails if no built-in has two points.
    for (int32_t i = 0; i < EffectCount() && !twoPoints; ++i) {
        int32_t points = 0;
        // Adding a bool adds 1 for each Location parameter.
        for (const TEffectParam& p : EffectAt(i).Params()) points += p.Kind == TEffectParamKind::Location;
        if (points > 1) twoPoints = &EffectAt(i);
    }
    ASSERT_NE(twoPoints, nullptr);
    // The swap row appears even on a single-frame document, so it depends only on the parameters.
    EXPECT_TRUE(EffectDialogRowsFor(*twoPoints, 1).Swap);
}

TEST_F(EffectDialogRules, EnablementOfParametersAndFrameSwitches)
{
    const TProbeEffect probe;
    const std::vector<TEffectParam> params = probe.Params();
    std::vector<bool> checked(params.size(), false);
    // With no checkbox ticked, parameter 0 is enabled because it has no dependency.
    EXPECT_TRUE(EffectParamEnabled(probe, params, 0, checked));
    EXPECT_FALSE(EffectParamEnabled(probe, params, 5, checked)); // "gap" waits for "take"
    // Ticking checkbox 1 is what releases parameter 5.
    checked[1] = true;
    EXPECT_TRUE(EffectParamEnabled(probe, params, 5, checked));

    // These two row sets match what the first test expects for an animated effect over four frames
    // and a still effect over three.
    const TEffectDialogRows animatedRows{true, true, false, true, true, false};
    const TEffectDialogRows stillRows{false, true, true, true, true, false};
    struct TCase {
        TEffectDialogRows Rows;
        int32_t Mode;
        bool PerFrameChecked;
        bool PerFrame, Scope, Follow;
    };
    // Trace: with animated rows, mode 0 keeps per-frame off even when it is ticked, and mode 1
    // enables it; follow then needs per-frame ticked, and scope stays off. With still rows,
    // per-frame is always enabled, while scope and follow wait for it to be ticked.
    const TCase cases[] = {
        {animatedRows, 0, true, false, false, false}, // new frames: "Su ogni frame" waits
        {animatedRows, 1, false, true, false, false},
        {animatedRows, 1, true, true, false, true},
        {stillRows, 0, false, true, false, false},
        {stillRows, 0, true, true, true, true},
    };
    for (const TCase& c : cases) {
        const TEffectFrameSwitches s = EffectFrameSwitchesEnabled(c.Rows, c.Mode, c.PerFrameChecked);
        EXPECT_EQ(s.PerFrame, c.PerFrame);
        EXPECT_EQ(s.Scope, c.Scope);
        EXPECT_EQ(s.Follow, c.Follow);
    }
    // Seeds above 99999 are clamped to 99999 and small ones pass unchanged; the largest unsigned
    // value is clamped too instead of wrapping to a negative.
    EXPECT_EQ(EffectDialogSeed(123456u), 99999);
    EXPECT_EQ(EffectDialogSeed(7u), 7);
    EXPECT_EQ(EffectDialogSeed(0xFFFFFFFFu), 99999);
}

TEST_F(EffectDialogRules, PreviewReportsColoursWithoutChangingTheDocument)
{
    const TProbeEffect probe;
    auto document = MakeShapeDocument(16, 12);
    // The fingerprint is taken before the preview so the test can show afterwards that rendering
    // touched no part of the document.
    const std::string before = Fingerprint(*document);
    TEffectSettings settings = probe.DefaultSettings();

    // Layer 0 and frame 0 are the source. The two colours are the checkerboard cells painted under
    // transparent preview pixels.
    TEffectPreview preview = RenderEffectPreview(*document, probe, settings, 0, 0, 0xFF202020u, 0xFF404040u);
    EXPECT_TRUE(preview.Error.empty());
    ASSERT_EQ(preview.Pictures.size(), 1u);
    // The probe's default ink is not in the palette, so one new colour is counted and the info
    // text mentions it along with the hint about dragging points.
    EXPECT_EQ(preview.NewColours, 1);
    EXPECT_NE(preview.Info.find("Colori nuovi nella palette: 1."), std::string::npos) << preview.Info;
    EXPECT_NE(preview.Info.find("Trascina i punti nell'anteprima per spostarli."), std::string::npos);
    // An unchanged fingerprint means the effect ran on a copy, palette included.
    EXPECT_EQ(Fingerprint(*document), before);
    // The view is what the effect paints plus a margin of 8, cut to the canvas; every picture
    // pixel is opaque after the checkerboard.
    EXPECT_EQ(preview.View.Left, 0);
    // One picture covers exactly the view rectangle, so picture x equals document x minus
    // View.Left.
    EXPECT_EQ(preview.Pictures[0].Width, preview.View.Width());
    // The top byte is alpha; the checkerboard leaves no pixel with alpha below 0xFF.
    for (TAlphaColor pixel : preview.Pictures[0].Pixels) EXPECT_EQ(pixel >> 24, 0xFFu);
    // The ring painted right of the box shows the ink (display colour of the appended entry).
    const TAlphaColor ink = 0xFFFF8000u;
    // Document pixel (12, 6) is turned into picture coordinates by subtracting the view origin,
    // and the row-major index is y * width + x.
    const int32_t x = 12 - preview.View.Left, y = 6 - preview.View.Top;
    // Only the RGB bytes are compared, with the alpha byte masked off.
    EXPECT_EQ(preview.Pictures[0].Pixels[static_cast<size_t>(y * preview.Pictures[0].Width + x)] & 0xFFFFFFu,
              ink & 0xFFFFFFu);

    // With existing colours the ink maps onto a palette entry, so no colour is new and the palette
    // sentence replaces the count.
    settings.ExistingColors = true;
    preview = RenderEffectPreview(*document, probe, settings, 0, 0, 0xFF202020u, 0xFF404040u);
    EXPECT_EQ(preview.NewColours, 0);
    EXPECT_NE(preview.Info.find("Nessun colore nuovo: l'effetto usa i colori della palette."), std::string::npos);
}

TEST_F(EffectDialogRules, RefusedRunShowsTheReasonAndPlainPictures)
{
    const TProbeEffect probe;
    auto document = MakeShapeDocument(16, 12);
    document->GetLayer(0).SetVisible(false);
    TEffectSettings taking = probe.DefaultSettings();
    taking.Values[1] = 1; // an effect that takes pixels refuses a hidden layer
    // The refusal is reported through Error instead of being thrown, and Info repeats it word for
    // word.
    const TEffectPreview preview = RenderEffectPreview(*document, probe, taking, 0, 0, 0xFF202020u, 0xFF404040u);
    EXPECT_FALSE(preview.Error.empty());
    EXPECT_EQ(preview.Info, preview.Error);
    // Even a refused run gives exactly one picture, so the dialog still has something to show.
    ASSERT_EQ(preview.Pictures.size(), 1u);
}

TEST_F(EffectDialogRules, AnimatedPreviewHasOneStepPerFrameAndCanBeCancelled)
{
    const TProbeEffect probe("probe", true);
    auto document = MakeShapeDocument(16, 12);
    TEffectSettings settings = probe.DefaultSettings();
    settings.Frames = 6;
    // Six steps give six pictures and six StepShift entries, one per animation frame.
    TEffectPreview preview = RenderEffectPreview(*document, probe, settings, 0, 0, 0xFF202020u, 0xFF404040u);
    EXPECT_EQ(preview.Pictures.size(), 6u);
    EXPECT_EQ(preview.StepShift.size(), 6u);
    // Different pixels in the first two pictures show that each step was rendered on its own.
    EXPECT_NE(preview.Pictures[0].Pixels, preview.Pictures[1].Pixels);

    // The cancel callback returns true from its third call onwards, so the render is cut short
    // partway through the steps.
    std::atomic<int> asked{0};
    preview = RenderEffectPreview(*document, probe, settings, 0, 0, 0xFF202020u, 0xFF404040u,
                                  [&] { return ++asked > 2; });
    EXPECT_TRUE(preview.Cancelled);
    // A cancelled render sets Cancelled and returns no pictures, not the steps already finished.
    EXPECT_TRUE(preview.Pictures.empty());
}

TEST_F(EffectDialogRules, InfoTextAndCheckerboard)
{
    // A non-empty first argument, the error, becomes the whole text, whatever the other arguments
    // say.
    EXPECT_EQ(EffectPreviewInfo("No.", 3, "Sum.", true, true, true, true), "No.");
    // With no error, no new colours and every flag off, only the palette sentence is left.
    EXPECT_EQ(EffectPreviewInfo("", 0, "", false, false, false, false),
              "Nessun colore nuovo: l'effetto usa i colori della palette.");
    // The sentences come in a fixed order: the overflow note, the summary, the colour count, then
    // the drag hint.
    EXPECT_EQ(EffectPreviewInfo("", 2, "Piano.", true, true, false, true),
              "Una parte dell'effetto esce dal canvas. Piano. Colori nuovi nella palette: 2. "
              "Trascina i punti nell'anteprima per spostarli.");
    // Compared with the case above, flipping the first and third flags swaps the canvas sentence
    // for the selection one and drops the drag hint; an empty summary adds nothing.
    EXPECT_EQ(EffectPreviewInfo("", 2, "", false, true, true, true),
              "Una parte dell'effetto esce dalla selezione: allargala per vederlo tutto. "
              "Colori nuovi nella palette: 2.");

    TRgbaImage picture(8, 1);
    picture.Pixels[7] = 0xFF123456u;
    // The offset of 2 ties the pattern to document x, not picture x, so the cells stay in place as
    // the view moves. Cells alternate between the two colours.
    OverCheckerboard(picture, 2, 0, 0xFFAAAAAAu, 0xFF555555u);
    EXPECT_EQ(picture.Pixels[0], 0xFFAAAAAAu); // document x 2: cell 0
    EXPECT_EQ(picture.Pixels[2], 0xFF555555u); // document x 4: cell 1
    EXPECT_EQ(picture.Pixels[6], 0xFFAAAAAAu); // document x 8: cell 2
    // Only non-opaque pixels get the checkerboard; an opaque pixel keeps its colour.
    EXPECT_EQ(picture.Pixels[7], 0xFF123456u); // opaque pixels stay
}

TEST_F(EffectDialogRules, PicturesLandOnWholeDevicePixels)
{
    // 444 x 292 box, 20 x 10 picture at scale 1: zoom 22 (292 / 10 = 29, 444 / 20 = 22).
    TPreviewRect r = PreviewDrawRect(444, 292, 20, 10, 1.0);
    // 20 × 22 = 440 and 10 × 22 = 220; the picture is centred, so Left = (444 − 440) / 2 = 2 and
    // Top = (292 − 220) / 2 = 36.
    EXPECT_DOUBLE_EQ(r.Width, 440);
    EXPECT_DOUBLE_EQ(r.Height, 220);
    EXPECT_DOUBLE_EQ(r.Left, 2);
    EXPECT_DOUBLE_EQ(r.Top, 36);
    // At 1.5 every picture pixel covers a whole number of device pixels.
    r = PreviewDrawRect(444, 292, 20, 10, 1.5);
    // Width × scale / picture width is the number of device pixels per picture pixel; it must be
    // whole, and the left edge must fall on a device pixel.
    EXPECT_DOUBLE_EQ(r.Width * 1.5 / 20, std::trunc(r.Width * 1.5 / 20));
    EXPECT_DOUBLE_EQ(r.Left * 1.5, std::round(r.Left * 1.5));
    // A picture larger than the box is fitted.
    r = PreviewDrawRect(100, 100, 400, 200, 1.0);
    // A 400 × 200 picture is scaled down by a quarter to 100 × 50 to fit the 100 × 100 box, and
    // centred vertically: Top = (100 − 50) / 2 = 25.
    EXPECT_DOUBLE_EQ(r.Width, 100);
    EXPECT_DOUBLE_EQ(r.Height, 50);
    EXPECT_DOUBLE_EQ(r.Top, 25);
}

TEST_F(EffectDialogRules, PersonalCombinationNames)
{
    // The list holds two entries named "Fuoco" on purpose: one name can group several personal
    // entries.
    std::vector<TEffectCombination> personal = {{"Fuoco", false, {{"glow", "{}"}}},
                                                {"Acqua", false, {{"glow", "{}"}}},
                                                {"Fuoco", false, {{"sparkle", "{}"}}}};
    // The name is trimmed, and the clash with "Fuoco" is found without regard to case, so the
    // trimmed text gets the suffix " 2".
    EXPECT_EQ(UniqueCombinationName(personal, "  fuoco "), "fuoco 2");
    EXPECT_EQ(UniqueCombinationName(personal, "Terra"), "Terra");
    // A name that is only spaces gives an empty result rather than a numbered one.
    EXPECT_EQ(UniqueCombinationName(personal, "   "), "");

    std::string name;
    // Renaming to the same name after trimming, or to a blank name, is refused and returns false.
    EXPECT_FALSE(RenamePersonalCombination(personal, "Fuoco", "  Fuoco  ", name));
    EXPECT_FALSE(RenamePersonalCombination(personal, "Fuoco", " ", name));
    // "acqua" clashes with "Acqua" regardless of case, so it becomes "acqua 2", and every entry
    // called "Fuoco" takes the new name.
    ASSERT_TRUE(RenamePersonalCombination(personal, "Fuoco", "acqua", name));
    EXPECT_EQ(name, "acqua 2");
    EXPECT_EQ(personal[0].Name, "acqua 2");
    EXPECT_EQ(personal[2].Name, "acqua 2");
    // Deleting by name removes every entry with that name and returns how many went: two here.
    EXPECT_EQ(DeletePersonalCombination(personal, "acqua 2"), 2);
    ASSERT_EQ(personal.size(), 1u);

    // Built-in combinations come first and personal ones after them, so the single remaining
    // personal entry lands at index 4.
    const std::vector<TEffectCombination> rows = CombinationRows(personal);
    ASSERT_EQ(rows.size(), 5u); // the four built-in ones are available with every built-in effect
    EXPECT_TRUE(rows[0].Builtin);
    // The row text is the name, a padded middle dot, then whether the combination is built-in or
    // personal.
    EXPECT_EQ(CombinationRowText(rows[0]), "Torcia accesa   ·   inclusa");
    EXPECT_EQ(CombinationRowText(rows[4]), "Acqua   ·   personale");
    EXPECT_EQ(CombinationRowToSelect(rows, "Acqua"), 4);
    EXPECT_EQ(CombinationRowToSelect(rows, "Torcia accesa"), 0);
    // An empty row list gives −1, meaning nothing to select.
    EXPECT_EQ(CombinationRowToSelect({}, "x"), -1);
    // Built-in and personal combinations get different action-id prefixes, so their ids cannot
    // collide when they share a name.
    EXPECT_EQ(CombinationActionId(rows[0]), "Effetti/combination:Torcia accesa");
    EXPECT_EQ(CombinationActionId(rows[4]), "Effetti/combination-personal:Acqua");
}

TEST_F(EffectDialogRules, SourcesOfANewCombination)
{
    auto document = MakeShapeDocument(16, 12);
    // With no last effect, and no effect layers in the document yet, there is nothing to start
    // from.
    EXPECT_TRUE(NewCombinationSources("", "", *document).Options.empty());
    // An id that matches no registered effect gives no option either.
    EXPECT_TRUE(NewCombinationSources("gone", "{}", *document).Options.empty());
    EXPECT_EQ(NoCombinationSourceMessage(),
              "Applica prima un effetto. Una combinazione nuova parte dall'ultimo effetto applicato o dai livelli "
              "creati dagli effetti.");

    const TEffect& glow = *FindEffect("glow");
    THistory history(1 << 26);
    // Running glow once leaves one effect layer, which enables the second source below.
    ASSERT_GE(RunEffect(*document, history, glow, DefaultEffectSettings(glow, *document), 0, 0), 0);
    // The given values are those of the last applied effect, separate from what the document's
    // effect layers record.
    const TCombinationSources sources = NewCombinationSources("glow", R"({"seed":5})", *document);
    ASSERT_EQ(sources.Options.size(), 2u);
    EXPECT_EQ(sources.Options[0], "Dall'ultimo effetto applicato (" + Translate(glow.Name()) + ")");
    EXPECT_EQ(sources.Options[1], "Dai livelli-effetto del documento (1 effetto)");
    // Starts runs parallel to Options. The first start carries the given values verbatim, and the
    // second has one item per effect layer.
    EXPECT_EQ(sources.Starts[0].Items[0].EffectId, "glow");
    EXPECT_EQ(sources.Starts[0].Items[0].Values, R"({"seed":5})");
    EXPECT_EQ(sources.Starts[1].Items.size(), 1u);
}

TEST_F(EffectDialogRules, CombinationPreviewRunsOnTheCopy)
{
    auto document = MakeShapeDocument(16, 12);
    const std::vector<TEffectCombination> builtins = CombinationRows({});
    // Row 0 of the built-ins is the torch combination, which CombinationRowText showed earlier as
    // "Torcia accesa".
    const TCombinationPreview preview = RenderCombinationPreview(*document, builtins[0], 0, 0, 0xFF202020u, 0xFF404040u);
    EXPECT_GT(preview.Pictures.size(), 1u); // the torch burns over several frames
    // Each picture has its own frame duration, so the two lists always have the same length.
    EXPECT_EQ(preview.Pictures.size(), preview.Durations.size());
    // The info text joins the names of the combined effects with " + ".
    EXPECT_NE(preview.Info.find(" + "), std::string::npos);

    auto other = MakeShapeDocument(16, 12);
    const TEffectCombination missing{"Mia", false, {{"glow", "{}"}, {"script:none", "{}"}}};
    // The script id is not registered, so the combination cannot run.
    const TCombinationPreview refused = RenderCombinationPreview(*other, missing, 0, 0, 0xFF202020u, 0xFF404040u);
    // The info names the effects that do exist, then adds the missing-effects sentence; the
    // preview falls back to a single picture.
    EXPECT_EQ(refused.Info, Translate("Bagliore") + ". La combinazione usa effetti che non ci sono.");
    EXPECT_EQ(refused.Pictures.size(), 1u);
}

TEST_F(EffectDialogRules, MenuGroupsCoverEveryEffectOnce)
{
    const std::vector<TEffectMenuGroup> groups = EffectMenuGroups();
    std::set<int32_t> seen;
    bool animatedSeen = false;
    int32_t scriptGroups = 0;
    for (const TEffectMenuGroup& group : groups) {
        // Once an animated group has been seen, a later static group breaks the static-first
        // order.
        if (group.Animated) animatedSeen = true;
        EXPECT_FALSE(!group.Animated && animatedSeen) << "static groups come first";
        if (group.Family == TEffectFamily::Script) {
            ++scriptGroups;
            // Script groups are listed with no effect indices, while every other group must hold
            // at least one.
            EXPECT_TRUE(group.Effects.empty());
        } else {
            EXPECT_FALSE(group.Effects.empty()) << group.Source;
        }
        for (const int32_t index : group.Effects) {
            // insert returns false for an index already seen, so no effect may appear in two
            // groups.
            EXPECT_TRUE(seen.insert(index).second);
            EXPECT_EQ(EffectAt(index).Animated(), group.Animated);
            EXPECT_EQ(EffectAt(index).Family(), group.Family);
        }
    }
    EXPECT_EQ(scriptGroups, 2);
    // The indices across all groups must number exactly 56 distinct effects.
    EXPECT_EQ(static_cast<int32_t>(seen.size()), 56);
    EXPECT_EQ(groups.front().Source, "Statici: " + EffectFamilyName(TEffectFamily::Light));
    // Group captions begin with "Statici: " or "Animati: " followed by the family name.
    EXPECT_EQ(EffectMenuGroupCaption(true, TEffectFamily::Light), "Animati: " + Translate(EffectFamilyName(TEffectFamily::Light)));
    EXPECT_EQ(EffectCaption(*FindEffect("glow")), Translate(FindEffect("glow")->Name()));
    // Animated effects get " (animato)" after their translated name; still ones show the name
    // alone.
    EXPECT_EQ(EffectCaption(*FindEffect("fire")), Translate(FindEffect("fire")->Name()) + " (animato)");
}

} // namespace
} // namespace qm
