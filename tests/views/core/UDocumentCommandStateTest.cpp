// The document-kind rules of the window's commands, panels and tool groups, and the size text.

#include <gtest/gtest.h>

#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UNewDocument.h"
#include "shell/UMainMenuTree.h"
#include "views/core/UDocumentCommandState.h"

#include <algorithm>
#include <memory>

using namespace qm;

namespace {

enum class TKind { Static, Animation, Sheet, Tileset, Font, Iso };

std::unique_ptr<TSpriteDocument> Make(TKind AKind)
{
    TNewDocumentRequest request;
    request.Width = 64;
    request.Height = 32;
    request.Layout = TSheetLayout::Create(16, 16, 4, 2, 0, 0);
    switch (AKind) {
    case TKind::Static: break;
    case TKind::Animation: request.Kind = TDocumentKind::Animation; break;
    case TKind::Sheet: request.IsSheet = true; break;
    case TKind::Tileset: request.IsSheet = request.IsTileset = true; break;
    case TKind::Font:
        request.IsSheet = request.IsFont = true;
        request.CodePoints = {65, 66};
        break;
    case TKind::Iso: break;
    }
    auto document = BuildNewDocument(request, nullptr);
    if (AKind == TKind::Iso) {
        TGridSettings grids = document->Grids();
        grids.IsoEnabled = true;
        document->SetGrids(grids);
    }
    return document;
}

class DocumentCommandState : public ::testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
};

} // namespace

TEST_F(DocumentCommandState, EveryNamedRuleIsARowOfTheMenuTree)
{
    const std::vector<std::string> paths = MenuRowPaths(MainMenuRows());
    for (const auto& [path, rule] : MenuKindRules())
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    EXPECT_EQ(paths[1], "File/Nuovo");
    EXPECT_EQ(MenuKindRule("Tileset/Mappa di prova/Mostra la mappa", MenuRowFlags::Tileset), TKindRule::Tileset);
    EXPECT_EQ(MenuKindRule("File/Salva", 0), TKindRule::None);
}

TEST_F(DocumentCommandState, CommandsFollowTheKindOfTheDocument)
{
    // Columns: static, animation, sheet, tileset, font, isometric; then no document.
    const struct {
        const char* Path;
        bool Enabled[7];
    } cases[] = {
        {"Foglio/Disposizione del foglio", {true, false, true, true, true, true, false}},
        {"Foglio/Seleziona la cella sotto il cursore", {false, false, true, true, true, false, false}},
        {"Foglio/Converti il foglio in animazione", {false, false, true, false, false, false, false}},
        {"Foglio/Disponi i frame in un foglio", {false, true, false, false, false, false, false}},
        {"File/Esporta/Foglio con JSON", {false, false, true, true, true, false, false}},
        {"File/Esporta/Font BMFont", {false, false, false, false, true, false, false}},
        {"Animazione/Direzioni/Genera le rotazioni", {true, true, false, false, false, true, false}},
        {"File/Esporta per Godot/Animazioni con hitbox", {false, true, false, false, false, false, false}},
        {"File/Esporta per Godot/SpriteFrames", {false, true, false, false, false, false, false}},
        {"Vista/Anteprima della parallasse", {true, true, false, false, false, true, false}},
        {"Vista/Disegno avvolto/Orizzontale", {true, true, false, false, false, true, false}},
        {"Tileset/Disposizione del tileset", {false, false, false, true, false, false, false}},
        {"Tileset/Mostra i terreni", {false, false, false, true, false, false, false}},
        {"Vista/Mostra i dati di gioco", {true, true, false, false, false, true, false}},
        {"Modifica/Anteprima nine-slice", {true, true, true, false, false, true, false}},
        {"Vista/Nine-slice", {true, true, true, false, false, true, false}},
        {"Vista/Isometrica/Assi guida", {false, false, false, false, false, true, false}},
    };
    const TKind kinds[] = {TKind::Static, TKind::Animation, TKind::Sheet, TKind::Tileset, TKind::Font, TKind::Iso};
    std::vector<TDocumentKindState> states;
    for (TKind kind : kinds) states.push_back(DocumentKindStateOf(Make(kind).get()));
    states.push_back(DocumentKindStateOf(nullptr));
    for (const auto& c : cases)
        for (size_t k = 0; k < states.size(); ++k)
            EXPECT_EQ(KindRuleHolds(MenuKindRule(c.Path, 0), states[k]), c.Enabled[k]) << c.Path << " kind " << k;
    // Animated effects: not on sheets, tilesets or fonts.
    EXPECT_TRUE(KindRuleHolds(kAnimatedEffectRule, states[1]));
    EXPECT_FALSE(KindRuleHolds(kAnimatedEffectRule, states[2]));
    EXPECT_FALSE(KindRuleHolds(kAnimatedEffectRule, states[4]));
    // Without a document only what the kind does not decide stays.
    EXPECT_TRUE(KindRuleHolds(TKindRule::None, states[6]));
}

TEST_F(DocumentCommandState, PanelsAndToolGroupsFollowTheKind)
{
    const TDocumentKindState tileset = DocumentKindStateOf(Make(TKind::Tileset).get());
    const TDocumentKindState font = DocumentKindStateOf(Make(TKind::Font).get());
    const TDocumentKindState animation = DocumentKindStateOf(Make(TKind::Animation).get());
    const TDocumentKindState iso = DocumentKindStateOf(Make(TKind::Iso).get());
    for (const char* id : {"tile", "terrains", "tileset-tabs"}) {
        EXPECT_TRUE(KindRuleHolds(PanelKindRule(id), tileset)) << id;
        EXPECT_FALSE(KindRuleHolds(PanelKindRule(id), animation)) << id;
    }
    EXPECT_FALSE(KindRuleHolds(PanelKindRule("frame-data"), tileset));
    EXPECT_TRUE(KindRuleHolds(PanelKindRule("frame-data"), animation));
    EXPECT_TRUE(KindRuleHolds(PanelKindRule("font"), font));
    EXPECT_FALSE(KindRuleHolds(PanelKindRule("font"), tileset));
    EXPECT_EQ(PanelKindRule("layers"), TKindRule::None);

    const auto bit = [](int32_t AGroup) { return 1u << AGroup; };
    EXPECT_EQ(HiddenToolGroups(animation), bit(kIsoToolGroup) | bit(kTilesetToolGroup));
    EXPECT_EQ(HiddenToolGroups(tileset), bit(kIsoToolGroup) | bit(kFrameDataToolGroup) | bit(kNineSliceToolGroup));
    EXPECT_EQ(HiddenToolGroups(font), bit(kIsoToolGroup) | bit(kTilesetToolGroup) | bit(kFrameDataToolGroup) |
                                          bit(kNineSliceToolGroup));
    EXPECT_EQ(HiddenToolGroups(iso), bit(kTilesetToolGroup));
    EXPECT_EQ(HiddenToolGroups(DocumentKindStateOf(nullptr)), 0xF0u);
    // Tools of hidden tileset, frame-data and nine-slice groups give way to the pencil; isometric
    // tools and shown groups do not.
    const uint32_t hidden = HiddenToolGroups(tileset);
    EXPECT_TRUE(ToolGivesWayToPencil(kNineSliceToolGroup, hidden));
    EXPECT_TRUE(ToolGivesWayToPencil(kFrameDataToolGroup, hidden));
    EXPECT_FALSE(ToolGivesWayToPencil(kTilesetToolGroup, hidden));
    EXPECT_FALSE(ToolGivesWayToPencil(kIsoToolGroup, hidden));
    EXPECT_FALSE(ToolGivesWayToPencil(0, 0xFFFFFFFFu));
}

TEST_F(DocumentCommandState, SizeText)
{
    EXPECT_EQ(SizeStatusText(Make(TKind::Static).get()), "64 × 32 px");
    EXPECT_EQ(SizeStatusText(Make(TKind::Sheet).get()), "64 × 32 px · 4 × 2 celle di 16 × 16");
    EXPECT_EQ(SizeStatusText(Make(TKind::Tileset).get()), "64 × 32 px · 4 × 2 tile di 16 × 16");
    EXPECT_EQ(SizeStatusText(Make(TKind::Font).get()), "64 × 32 px");
    EXPECT_EQ(SizeStatusText(nullptr), "");
    SetLanguage("en");
    EXPECT_NE(SizeStatusText(Make(TKind::Sheet).get()).find("cells"), std::string::npos);
    SetLanguage("it");
}
