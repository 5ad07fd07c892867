/*
 * Checks the tool registry built from a context. Every tool must appear once, in toolbox order,
 * with its id, display name, icon name, group, default letter and flyout, and be found by id or by
 * letter. Id lookups are case-sensitive, and out-of-range indices throw std::out_of_range. Letters
 * set later are stored upper-case and match either case; when two entries share a letter the lower
 * index wins, and ResetShortcuts brings back the defaults. An empty registry starts with no tools,
 * and Register keeps a letter exactly as given.
 */
#include <gtest/gtest.h>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"

using namespace qm;

namespace {

// One row per tool; a Shortcut of 0 means the tool has no letter.
struct TExpected {
    const char* Id;
    const char* Name;
    int32_t Group;
    char16_t Shortcut;
    const char* Flyout;
};

// Row order is the order the registry must hold, checked index by index. The nine iso-solids rows
// are the only ones with a Flyout name.
const TExpected kExpected[] = {
    {"pencil", "Matita", 0, u'B', ""},
    {"eraser", "Gomma", 0, u'E', ""},
    {"dither-brush", "Pennello a dithering", 0, u'U', ""},
    {"bucket", "Secchiello", 0, u'G', ""},
    {"gradient", "Gradiente a dithering", 0, u'F', ""},
    {"eyedropper", "Contagocce", 0, u'I', ""},
    {"replace", "Sostituisci colore", 0, u'K', ""},
    {"shade", "Scurisci e schiarisci", 0, u'D', ""},
    {"clone-stamp", "Timbro", 0, u'N', ""},
    {"line", "Linea", 1, u'L', ""},
    {"rectangle", "Rettangolo", 1, u'R', ""},
    {"ellipse", "Ellisse", 1, u'O', ""},
    {"polygon", "Poligono", 1, u'P', ""},
    {"curve", "Curva", 1, u'C', ""},
    {"select-rect", "Selezione rettangolare", 2, u'M', ""},
    {"select-ellipse", "Selezione ellittica", 2, u'J', ""},
    {"lasso", "Lazo", 2, u'Q', ""},
    {"select-polygon", "Selezione poligonale", 2, u'Y', ""},
    {"magic-wand", "Bacchetta magica", 2, u'W', ""},
    {"move", "Sposta", 2, u'V', ""},
    {"transform", "Ruota", 2, u'T', ""},
    {"skew-h", "Inclina orizzontale", 2, 0, ""},
    {"skew-v", "Inclina verticale", 2, 0, ""},
    {"hand", "Mano", 3, u'H', ""},
    {"zoom", "Zoom", 3, u'Z', ""},
    {"ruler", "Righello", 3, u'A', ""},
    {"iso-line", "Linea isometrica", 4, 0, ""},
    {"iso-rect", "Rettangolo isometrico", 4, 0, ""},
    {"iso-polygon", "Poligono isometrico", 4, 0, ""},
    {"iso-ellipse", "Ellisse isometrica", 4, 0, ""},
    {"iso-tile", "Tile base", 4, 0, ""},
    {"face-fill", "Riempimento di faccia", 4, 0, ""},
    {"iso-block", "Blocco", 4, 0, ""},
    {"iso-cylinder", "Cilindro", 4, 0, ""},
    {"iso-ramp", "Rampa", 4, 0, ""},
    {"iso-stairs", "Scala a gradini", 4, 0, ""},
    {"iso-half-block", "Mezzo blocco", 4, 0, "iso-solids"},
    {"iso-slab", "Lastra", 4, 0, "iso-solids"},
    {"iso-wall", "Muro", 4, 0, "iso-solids"},
    {"iso-pillar", "Pilastro", 4, 0, "iso-solids"},
    {"iso-l-block", "Blocco a L", 4, 0, "iso-solids"},
    {"iso-corner-step", "Gradino d'angolo", 4, 0, "iso-solids"},
    {"iso-corner-tower", "Torretta d'angolo", 4, 0, "iso-solids"},
    {"iso-corner-ramp", "Spigolo di rampa", 4, 0, "iso-solids"},
    {"iso-prism", "Prisma triangolare", 4, 0, "iso-solids"},
    {"iso-shadow", "Ombra proiettata", 4, 0, ""},
    {"iso-select", "Selezione a rombo", 4, 0, ""},
    {"face-select", "Selezione di faccia", 4, 0, ""},
    {"iso-move", "Sposta isometrico", 4, 0, ""},
    {"pivot", "Pivot", 4, 0, ""},
    {"terrain-bits", "Bit di terreno", 5, 0, ""},
    {"collision", "Collisione", 5, 0, ""},
    {"tile-props", "Pennello delle proprietà", 5, 0, ""},
    {"frame-data", "Dati di gioco", 6, 0, ""},
    {"nine-slice", "Nine-slice", 7, 0, ""},
};

// FContext is declared first so it is built before Create receives it; the context is made with a
// null history pointer.
class ToolRegistryTest : public ::testing::Test {
protected:
    TToolContext FContext{nullptr};
    std::unique_ptr<TToolRegistry> FRegistry = TToolRegistry::Create(FContext);
};

} // namespace

TEST_F(ToolRegistryTest, RegistersEveryToolInToolboxOrder)
{
    // The count must match before the loop, which indexes kExpected with the registry's indices.
    ASSERT_EQ(FRegistry->Count(), static_cast<int32_t>(std::size(kExpected)));
    for (int32_t i = 0; i < FRegistry->Count(); ++i) {
        const TExpected& e = kExpected[i];
        SCOPED_TRACE(e.Id);
        const TToolEntry entry = FRegistry->GetEntry(i);
        // Stops this row before a null Tool would be dereferenced below.
        ASSERT_TRUE(entry.Tool);
        EXPECT_EQ(entry.Tool->GetId(), e.Id);
        EXPECT_EQ(entry.Tool->GetName(), e.Name);
        // Every built-in tool uses its id as icon name, and each default letter starts equal to
        // the current one.
        EXPECT_EQ(entry.IconName, e.Id);
        EXPECT_EQ(entry.Group, e.Group);
        EXPECT_EQ(entry.Shortcut, e.Shortcut);
        EXPECT_EQ(entry.DefaultShortcut, e.Shortcut);
        EXPECT_EQ(entry.Flyout, e.Flyout);
        // IndexOf must give back the same index, which fails if an id is repeated further down.
        EXPECT_EQ(FRegistry->IndexOf(e.Id), i);
    }
}

TEST_F(ToolRegistryTest, LookupsByIdentifierAreCaseSensitive)
{
    EXPECT_EQ(FRegistry->Find("pencil"), FRegistry->GetEntry(0).Tool);
    EXPECT_EQ(FRegistry->Find("Pencil"), nullptr);
    EXPECT_EQ(FRegistry->IndexOf("nothing"), -1);
    // Both -1 and Count() fall outside 0..Count()-1, and GetEntry and SetShortcut throw there
    // instead of clamping.
    EXPECT_THROW(FRegistry->GetEntry(-1), std::out_of_range);
    EXPECT_THROW(FRegistry->GetEntry(FRegistry->Count()), std::out_of_range);
    EXPECT_THROW(FRegistry->SetShortcut(FRegistry->Count(), u'X'), std::out_of_range);
}

TEST_F(ToolRegistryTest, ShortcutsMatchEitherCaseAndTheEarlierEntryWins)
{
    const auto pencil = FRegistry->Find("pencil");
    const auto eraser = FRegistry->Find("eraser");
    EXPECT_EQ(FRegistry->FindByShortcut(u'b'), pencil);
    EXPECT_EQ(FRegistry->FindByShortcut(u'B'), pencil);
    EXPECT_EQ(FRegistry->FindByShortcut(u'X'), nullptr);
    EXPECT_EQ(FRegistry->FindByShortcut(0), nullptr);  // the skew and isometric tools have none

    const int32_t eraserIndex = FRegistry->IndexOf("eraser");
    // Setting eraser to 'b' stores 'B' and keeps its default 'E'. Pencil and eraser now share B,
    // and the search returns pencil because it comes first; E finds nothing.
    FRegistry->SetShortcut(eraserIndex, u'b');
    EXPECT_EQ(FRegistry->GetEntry(eraserIndex).Shortcut, u'B');
    EXPECT_EQ(FRegistry->GetEntry(eraserIndex).DefaultShortcut, u'E');
    EXPECT_EQ(FRegistry->FindByShortcut(u'B'), pencil);
    EXPECT_EQ(FRegistry->FindByShortcut(u'E'), nullptr);

    FRegistry->SetShortcut(eraserIndex, 0);  // removes the letter
    EXPECT_EQ(FRegistry->GetEntry(eraserIndex).Shortcut, 0);
    // A digit has no case, so it is stored as given.
    FRegistry->SetShortcut(eraserIndex, u'7');
    EXPECT_EQ(FRegistry->GetEntry(eraserIndex).Shortcut, u'7');

    // ResetShortcuts copies each DefaultShortcut back, so eraser answers to e again.
    FRegistry->ResetShortcuts();
    EXPECT_EQ(FRegistry->FindByShortcut(u'e'), eraser);
}

// Unlike SetShortcut, Register does not change the letter's case.
TEST(ToolRegistryEmpty, HasNoToolsAndRegisterKeepsTheLetterAsGiven)
{
    auto registry = TToolRegistry::CreateEmpty();
    EXPECT_EQ(registry->Count(), 0);
    EXPECT_EQ(registry->Find("pencil"), nullptr);
    EXPECT_EQ(registry->IndexOf("pencil"), -1);
    EXPECT_EQ(registry->FindByShortcut(u'B'), nullptr);

    TToolContext context(nullptr);
    auto full = TToolRegistry::Create(context);
    // The tool is taken from a full registry, since the empty one has none to lend.
    registry->Register(full->Find("pencil"), 9, "icon", u'b', "group");
    const TToolEntry entry = registry->GetEntry(0);
    EXPECT_EQ(entry.Shortcut, u'b');
    EXPECT_EQ(entry.IconName, "icon");
    EXPECT_EQ(entry.Flyout, "group");
    EXPECT_EQ(registry->FindByShortcut(u'B'), nullptr);  // stored lower-case, searched upper-case
}
