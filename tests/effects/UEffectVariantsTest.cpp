// Every built-in effect with a palette variant shown: a run writes the same indices whichever
// colours the document shows, and the preview of a run shows what the run leaves on the canvas.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "algorithms/UCompositor.h"
#include "effects/UEffectDialogRules.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectSettingsText.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::Fingerprint;
using test::MakeVariantDocument;
using test::PictureDifference;

constexpr TAlphaColor kCheckerA = 0xFFCCCCCCu;
constexpr TAlphaColor kCheckerB = 0xFF999999u;

std::vector<const TEffect*> BuiltinEffects()
{
    RegisterBuiltinEffects();
    std::vector<const TEffect*> effects;
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Family() != TEffectFamily::Script) effects.push_back(&EffectAt(i));
    return effects;
}

// The settings each effect runs with: its defaults, then every other choice of each choice
// parameter and the other state of each switch, one at a time, so that the roads an effect
// takes only on some settings are run too.
std::vector<TEffectSettings> SettingsTable(const TEffect& AEffect, const TSpriteDocument& ADocument)
{
    TEffectSettings defaults = DefaultEffectSettings(AEffect, ADocument);
    defaults.Seed = 12345;
    std::vector<TEffectSettings> table = {defaults};
    const std::vector<TEffectParam> params = AEffect.Params();
    for (size_t i = 0; i < params.size(); ++i) {
        const TEffectParam& p = params[i];
        if (p.Kind != TEffectParamKind::Choice && p.Kind != TEffectParamKind::Bool) continue;
        for (int32_t v = p.Min; v <= p.Max; ++v) {
            if (v == defaults.Values[i]) continue;
            TEffectSettings s = defaults;
            s.Values[i] = v;
            table.push_back(AEffect.Normalized(s));
        }
    }
    return table;
}

std::string Describe(const TEffect& AEffect, const TEffectSettings& ASettings)
{
    return AEffect.Id() + " " + EffectSettingsToJson(AEffect, ASettings, false);
}

// The canvas after a run: frame AFrame composited over AArea as the canvas composites it,
// over the preview's checkerboard.
TRgbaImage CanvasPicture(const TSpriteDocument& ADocument, int32_t AFrame, const TRect& AArea)
{
    TRgbaImage picture = RenderFrameArea(ADocument, AFrame, AArea, -1, nullptr);
    OverCheckerboard(picture, AArea.Left, AArea.Top, kCheckerA, kCheckerB);
    return picture;
}

TEST(EffectVariants, ApplyWritesTheSameIndicesWhicheverColoursAreShown)
{
    const std::vector<const TEffect*> effects = BuiltinEffects();
    ASSERT_EQ(effects.size(), 56u);
    const int32_t night = MakeVariantDocument()->Palette().IndexOfVariant("Notte");
    for (const TEffect* effect : effects) {
        for (const TEffectSettings& settings : SettingsTable(*effect, *MakeVariantDocument())) {
            SCOPED_TRACE(Describe(*effect, settings));
            auto base = MakeVariantDocument();
            if (!ValidateEffect(*base, *effect, settings, 0, 0).empty()) continue;
            ApplyEffectToDocument(*base, *effect, settings, 0, 0);
            const std::string written = Fingerprint(*base, false);
            for (const int32_t shown : {night, TPalette::kIndexView}) {
                auto doc = MakeVariantDocument();
                doc->SetActiveVariant(shown);
                ApplyEffectToDocument(*doc, *effect, settings, 0, 0);
                EXPECT_EQ(Fingerprint(*doc, false), written) << "shown variant " << shown;
                EXPECT_EQ(doc->Palette().ActiveVariant(), shown);
            }
        }
    }
}

TEST(EffectVariants, PreviewShowsWhatTheRunLeavesOnTheCanvas)
{
    const int32_t night = MakeVariantDocument()->Palette().IndexOfVariant("Notte");
    for (const TEffect* effect : BuiltinEffects()) {
        for (const TEffectSettings& settings : SettingsTable(*effect, *MakeVariantDocument())) {
            for (const int32_t shown : {TPalette::kBaseColors, night}) {
                SCOPED_TRACE(Describe(*effect, settings) + " shown variant " + std::to_string(shown));
                auto doc = MakeVariantDocument();
                doc->SetActiveVariant(shown);
                const std::string before = Fingerprint(*doc);
                const TEffectPreview preview = RenderEffectPreview(*doc, *effect, settings, 0, 0, kCheckerA, kCheckerB);
                ASSERT_EQ(Fingerprint(*doc), before) << "the preview leaves the document alone";
                if (!preview.Error.empty()) continue;
                const TEffectPlan plan = BuildEffectPlan(*doc, *effect, settings, 0);
                ApplyEffectToDocument(*doc, *effect, settings, 0, 0);
                ASSERT_EQ(static_cast<int32_t>(preview.Pictures.size()), plan.Count);
                for (int32_t k = 0; k < plan.Count; ++k)
                    EXPECT_EQ(PictureDifference(preview.Pictures[static_cast<size_t>(k)],
                                              CanvasPicture(*doc, plan.First + k, preview.View), preview.View),
                              "")
                        << "step " << k;
            }
        }
    }
}

} // namespace
} // namespace qm
