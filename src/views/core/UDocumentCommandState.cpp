#include "views/core/UDocumentCommandState.h"

#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UActionRegistry.h"
#include "shell/UMainMenuTree.h"


namespace qm {

TDocumentKindState DocumentKindStateOf(const TSpriteDocument* ADocument)
{
    TDocumentKindState state;
    if (!ADocument) return state;
    state.Document = true;
    state.Static = ADocument->Kind() == TDocumentKind::Static;
    state.Animation = ADocument->Kind() == TDocumentKind::Animation;
    state.Sheet = ADocument->Sheet().IsSheet();
    state.Tileset = ADocument->IsTileset();
    state.Font = ADocument->IsFont();
    state.FrameData = ADocument->AllowsFrameData();
    state.NineSlice = ADocument->AllowsNineSlice();
    state.Iso = ADocument->Grids().IsoEnabled;
    return state;
}

bool KindRuleHolds(TKindRule ARule, const TDocumentKindState& AState)
{
    if (ARule == TKindRule::None) return true;
    if (!AState.Document) return false;
    switch (ARule) {
    case TKindRule::None: return true;
    case TKindRule::Static: return AState.Static;
    case TKindRule::Animation: return AState.Animation;
    case TKindRule::Sheet: return AState.Sheet;
    case TKindRule::SheetNotTilesetNorFont: return AState.Sheet && !AState.Tileset && !AState.Font;
    case TKindRule::NotSheet: return !AState.Sheet;
    case TKindRule::NotSheetTilesetNorFont: return !AState.Sheet && !AState.Tileset && !AState.Font;
    case TKindRule::Tileset: return AState.Tileset;
    case TKindRule::FrameData: return AState.FrameData;
    case TKindRule::NineSlice: return AState.NineSlice;
    case TKindRule::Font: return AState.Font;
    case TKindRule::Iso: return AState.Iso;
    }
    return false;
}

std::vector<std::string> MenuRowPaths(const std::vector<TMenuRow>& ARows)
{
    std::vector<std::string> paths;
    std::vector<std::string> open;  // the menus above the current row
    for (const TMenuRow& row : ARows) {
        open.resize(static_cast<size_t>(row.Depth));
        if (row.Kind == TMenuRowKind::Separator) {
            paths.emplace_back();
            continue;
        }
        std::string path;
        for (const std::string& menu : open) path += menu + "/";
        path += CleanActionCaption(row.Caption);
        paths.push_back(path);
        if (row.Kind == TMenuRowKind::Menu) open.push_back(CleanActionCaption(row.Caption));
    }
    return paths;
}

const std::map<std::string, TKindRule>& MenuKindRules()
{
    static const std::map<std::string, TKindRule> rules = {
        {"Foglio/Disposizione del foglio", TKindRule::Static},
        {"Foglio/Seleziona la cella sotto il cursore", TKindRule::Sheet},
        {"Foglio/Converti il foglio in animazione", TKindRule::SheetNotTilesetNorFont},
        {"Animazione/Direzioni/Genera le rotazioni", TKindRule::NotSheet},
        {"File/Esporta per Godot/Animazioni con hitbox", TKindRule::Animation},
        {"File/Esporta per Godot/Sfondo con parallasse", TKindRule::NotSheet},
        {"Vista/Anteprima della parallasse", TKindRule::NotSheet},
        {"Vista/Disegno avvolto/Spento", TKindRule::NotSheet},
        {"Vista/Disegno avvolto/Orizzontale", TKindRule::NotSheet},
        {"Vista/Disegno avvolto/Verticale", TKindRule::NotSheet},
        {"Vista/Disegno avvolto/In tutte e due le direzioni", TKindRule::NotSheet},
        {"Tileset/Disposizione del tileset", TKindRule::Tileset},
        {"Tileset/Disegno avvolto nella tile", TKindRule::Tileset},
        {"Tileset/Mostra i terreni", TKindRule::Tileset},
        {"Tileset/Mostra i terreni/Nascosti", TKindRule::Tileset},
        {"Tileset/Mostra i terreni/Zone piene", TKindRule::Tileset},
        {"Tileset/Mostra i terreni/Solo contorno", TKindRule::Tileset},
        {"Vista/Mostra i dati di gioco", TKindRule::FrameData},
        {"Foglio/Disponi i frame in un foglio", TKindRule::Animation},
        {"File/Esporta per Godot/SpriteFrames", TKindRule::Animation},
        {"Modifica/Anteprima nine-slice", TKindRule::NineSlice},
        {"File/Esporta per Godot/StyleBox nine-slice", TKindRule::NineSlice},
        {"Vista/Nine-slice", TKindRule::NineSlice},
        {"File/Esporta/Font BMFont", TKindRule::Font},
        {"File/Esporta/Foglio con JSON", TKindRule::Sheet},
        // The isometric commands that act on the iso grid (the settings dialog turns it on).
        {"Vista/Isometrica/Assi guida", TKindRule::Iso},
        {"Vista/Isometrica/Simmetria (scambia le facce)", TKindRule::Iso},
    };
    return rules;
}

TKindRule MenuKindRule(const std::string& APath, uint32_t AFlags)
{
    const std::map<std::string, TKindRule>& rules = MenuKindRules();
    if (const auto found = rules.find(APath); found != rules.end()) return found->second;
    if (AFlags & MenuRowFlags::Tileset) return TKindRule::Tileset;
    return TKindRule::None;
}

TKindRule PanelKindRule(const std::string& APanelId)
{
    if (APanelId == "tile" || APanelId == "terrains" || APanelId == "tileset-tabs") return TKindRule::Tileset;
    if (APanelId == "frame-data") return TKindRule::FrameData;
    if (APanelId == "font") return TKindRule::Font;
    return TKindRule::None;
}

const std::vector<std::string>& KindPanelIds()
{
    static const std::vector<std::string> ids = {"tile", "terrains", "frame-data", "font", "tileset-tabs"};
    return ids;
}

uint32_t HiddenToolGroups(const TDocumentKindState& AState)
{
    uint32_t hidden = 0;
    if (!AState.Iso) hidden |= 1u << kIsoToolGroup;
    if (!AState.Tileset) hidden |= 1u << kTilesetToolGroup;
    if (!AState.FrameData) hidden |= 1u << kFrameDataToolGroup;
    if (!AState.NineSlice) hidden |= 1u << kNineSliceToolGroup;
    return hidden;
}

bool ToolGivesWayToPencil(int32_t AGroup, uint32_t AHiddenGroups)
{
    if (AGroup != kTilesetToolGroup && AGroup != kFrameDataToolGroup && AGroup != kNineSliceToolGroup) return false;
    return (AHiddenGroups & (1u << AGroup)) != 0;
}

std::string SizeStatusText(const TSpriteDocument* ADocument)
{
    if (!ADocument) return {};
    const TSheetLayout& sheet = ADocument->Sheet();
    if (ADocument->IsTileset() && sheet.IsSheet())
        return TranslateFmt("%d × %d px · %d × %d tile di %d × %d", ADocument->Width(), ADocument->Height(), sheet.Columns,
                            sheet.Rows, sheet.CellWidth, sheet.CellHeight);
    // A font's cells are its glyphs: its size reads like a plain picture's.
    if (sheet.IsSheet() && !ADocument->IsFont())
        return TranslateFmt("%d × %d px · %d × %d celle di %d × %d", ADocument->Width(), ADocument->Height(), sheet.Columns,
                            sheet.Rows, sheet.CellWidth, sheet.CellHeight);
    return TranslateFmt("%d × %d px", ADocument->Width(), ADocument->Height());
}

} // namespace qm
