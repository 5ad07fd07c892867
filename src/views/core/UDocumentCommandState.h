#pragma once
// Which commands, side panels and tool groups the active document's kind allows, and the size
// text of the status bar, without any window. The window applies these rules to its actions,
// panels and toolbox whenever a document is bound or its history changes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm {

class TSpriteDocument;
struct TMenuRow;

// The active document as the command state reads it; all false without a document.
struct TDocumentKindState {
    bool Document = false;
    bool Static = false;     // kind Static
    bool Animation = false;  // kind Animation
    bool Sheet = false;      // its sheet layout has positive cells, columns and rows
    bool Tileset = false;
    bool Font = false;
    bool FrameData = false;  // frame data allowed: neither a sheet nor a tileset
    bool NineSlice = false;  // nine-slices allowed: neither a tileset nor a font
    bool Iso = false;        // the isometric grid is on
};

TDocumentKindState DocumentKindStateOf(const TSpriteDocument* ADocument);

// What an element needs of the document. None: the document's kind does not decide it.
enum class TKindRule {
    None,
    Static,
    Animation,
    Sheet,
    SheetNotTilesetNorFont,
    NotSheet,
    NotSheetTilesetNorFont,
    Tileset,
    FrameData,
    NineSlice,
    Font,
    Iso,
};

// None always holds; every other rule fails without a document.
bool KindRuleHolds(TKindRule ARule, const TDocumentKindState& AState);

// The path of source captions of every row ("Foglio/Disposizione del foglio"), each caption
// without its trailing "…" and key hint; "" for separators.
std::vector<std::string> MenuRowPaths(const std::vector<TMenuRow>& ARows);
// The rule of the menu row (an action or a submenu) at that path; rows marked as tileset entries
// need a tileset (their own refinement may disable them further).
TKindRule MenuKindRule(const std::string& APath, uint32_t AFlags);
// The rules named by path (the rows marked as tileset entries aside).
const std::map<std::string, TKindRule>& MenuKindRules();
// The animated effects of the Effects menu.
constexpr TKindRule kAnimatedEffectRule = TKindRule::NotSheetTilesetNorFont;

// Side panels by their identifiers ("tile", "terrains", "frame-data", "font") and the tileset /
// test map tab bar ("tileset-tabs"): when they are shown.
TKindRule PanelKindRule(const std::string& APanelId);
const std::vector<std::string>& KindPanelIds();

// Tool groups of the toolbox that follow the document.
constexpr int32_t kIsoToolGroup = 4;
constexpr int32_t kTilesetToolGroup = 5;
constexpr int32_t kFrameDataToolGroup = 6;
constexpr int32_t kNineSliceToolGroup = 7;
// Bit g set: group g is hidden.
uint32_t HiddenToolGroups(const TDocumentKindState& AState);
// A current tool of a hidden tileset, frame-data or nine-slice group gives way to the pencil
// (isometric tools are the iso bar's business).
bool ToolGivesWayToPencil(int32_t AGroup, uint32_t AHiddenGroups);

// "%d × %d px" with the tiles or cells of a tileset or sheet after it; "" without a document.
std::string SizeStatusText(const TSpriteDocument* ADocument);

} // namespace qm
