// The names of history steps across changes of language: a step made in one language reads, in
// any order of switches, as the same step made in the language in force, on every road that
// names a step.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/EffectDocumentSupport.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UBitmapFont.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USheetLayout.h"
#include "operations/UEditOps.h"
#include "operations/UFontOps.h"
#include "operations/ULayerOps.h"
#include "operations/UPaletteOps.h"

namespace qm {
namespace {

constexpr const char* kLanguages[] = {"it", "en", "de", "es", "fr"};

struct TRoad {
    const char* Name;
    std::function<void(TSpriteDocument&, THistory&)> Make;
    bool Font = false;  // the road works on a font sheet
};

// A sheet of two 4 x 5 cells holding the characters "é" and "B".
std::unique_ptr<TSpriteDocument> MakeFontDocument()
{
    const TSheetLayout sheet = TSheetLayout::Create(4, 5, 2, 1, 1, 2);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, sheet.SheetWidth(), sheet.SheetHeight());
    document->SetSheet(sheet);
    TBitmapFont font(4, 5);
    font.AddGlyph(TFontGlyph::Create(0xE9, 3));
    font.AddGlyph(TFontGlyph::Create('B', 3));
    document->SetFont(&font);
    return document;
}

const TEffect& Effect(const char* AId)
{
    if (EffectCount() == 0) RegisterBuiltinEffects();
    const TEffect* effect = FindEffect(AId);
    if (!effect) throw std::runtime_error(std::string("no effect ") + AId);
    return *effect;
}

void RunBuiltin(TSpriteDocument& ADocument, THistory& AHistory, const char* AId)
{
    const TEffect& effect = Effect(AId);
    RunEffect(ADocument, AHistory, effect, effect.DefaultSettings(), 0, 0);
}

// Every road that names a step from a text made in the language of the moment: plain source texts
// read back through the tables, and texts kept with their source and arguments.
std::vector<TRoad> Roads()
{
    return {
        {"layer rename", [](TSpriteDocument& D, THistory& H) { TLayerOps(D, H).RenameLayer(0, "Contorni"); }},
        {"new layer", [](TSpriteDocument& D, THistory& H) { TLayerOps(D, H).AddLayer(0); }},
        {"palette colour rename", [](TSpriteDocument& D, THistory& H) { TPaletteOps(D, H).RenameColor(1, "Mio"); }},
        {"palette colour change",
         [](TSpriteDocument& D, THistory& H) { TPaletteOps(D, H).SetColor(1, 0xFF336699u, "Mare"); }},
        {"effect", [](TSpriteDocument& D, THistory& H) { RunBuiltin(D, H, "cast-shadow"); }},
        // "Fulmine" shares its German and French names with another source text.
        {"effect of a shared name", [](TSpriteDocument& D, THistory& H) { RunBuiltin(D, H, "lightning"); }},
        {"effect combination",
         [](TSpriteDocument& D, THistory& H) {
             RunEffectCombination(D, H, TEffectCombination{"Fulmine", false, {{"cast-shadow", "{}"}}}, 0, 0);
         }},
        {"effect combination of the user's name",
         [](TSpriteDocument& D, THistory& H) {
             RunEffectCombination(D, H, TEffectCombination{"Il mio colpo", false, {{"cast-shadow", "{}"}}}, 0, 0);
         }},
        {"effect redrawn",
         [](TSpriteDocument& D, THistory& H) {
             const TEffect& effect = Effect("cast-shadow");
             const int32_t layer = ApplyEffectToDocument(D, effect, effect.DefaultSettings(), 0, 0);
             RunRegenerateEffect(D, H, layer, effect.DefaultSettings());
         }},
        {"sheet cell selected",
         [](TSpriteDocument& D, THistory& H) {
             TEditOps(D, H).SelectRect(TRect{0, 0, 4, 4}, TText::TranslateFmt("Seleziona la cella %d", 3));
         }},
        {"font character removed", [](TSpriteDocument& D, THistory& H) { TFontOps(D, H).RemoveCharacter(0); }, true},
    };
}

// The name ARoad gives its step when it runs in ALanguage.
std::string NameMadeIn(const TRoad& ARoad, const char* ALanguage)
{
    SetLanguage(ALanguage);
    auto document = ARoad.Font ? MakeFontDocument() : test::MakeShapeDocument(16, 12);
    THistory history(1 << 26);
    ARoad.Make(*document, history);
    return history.UndoDescription();
}

class StepNames : public ::testing::Test {
protected:
    void TearDown() override { SetLanguage("it"); }
};

TEST_F(StepNames, AStepReadsAsTheSameStepMadeInTheLanguageInForceInAnyOrderOfSwitches)
{
    const std::vector<std::vector<const char*>> orders = {
        {"de", "fr", "it", "en", "es", "de"}, {"fr", "de", "es", "it", "en", "fr"}, {"it", "es", "en", "fr", "de", "it"}};
    for (const TRoad& road : Roads()) {
        SCOPED_TRACE(road.Name);
        std::map<std::string, std::string> made;
        for (const char* language : kLanguages) made[language] = NameMadeIn(road, language);
        ASSERT_NE(made["de"], made["it"]) << "the road names its step from a translated text";
        for (const char* start : {"it", "de", "fr"}) {
            for (size_t o = 0; o < orders.size(); ++o) {
                SCOPED_TRACE(std::string("made in ") + start + ", order " + std::to_string(o));
                SetLanguage(start);
                auto document = road.Font ? MakeFontDocument() : test::MakeShapeDocument(16, 12);
                THistory history(1 << 26);
                road.Make(*document, history);
                // Every other round reads the step from the redo list.
                const bool redo = o % 2 == 1;
                if (redo) history.Undo();
                for (const char* language : orders[o]) {
                    SetLanguage(language);
                    EXPECT_EQ(redo ? history.RedoDescription() : history.UndoDescription(), made[language])
                        << "in " << language;
                }
            }
        }
    }
}

// A command that names its step by its description only is read back through the tables when it
// is run, as before: a source text follows the switches, any other text stays as it was.
TEST_F(StepNames, ADescriptionWithoutItsSourceIsReadBackThroughTheTables)
{
    class TNamed final : public ICommand {
    public:
        explicit TNamed(std::string ADescription) : FDescription(std::move(ADescription)) {}
        void Execute() override {}
        void Undo() override {}
        std::string Description() const override { return FDescription; }
        int64_t MemorySize() const override { return 1; }

    private:
        std::string FDescription;
    };
    SetLanguage("de");
    THistory history(1 << 20);
    history.Execute(std::make_unique<TNamed>("nessuna tabella mi conosce"));
    history.Execute(std::make_unique<TNamed>(Translate("Rinomina livello")));
    history.Undo();
    for (const char* language : {"fr", "it", "en"}) {
        SetLanguage(language);
        EXPECT_EQ(history.RedoDescription(), Translate("Rinomina livello")) << language;
        EXPECT_EQ(history.UndoDescription(), "nessuna tabella mi conosce") << language;
    }
}

} // namespace
} // namespace qm
