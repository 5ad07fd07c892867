#pragma once
// The window's commands under stable identifiers: the Italian source captions of their menu path,
// whatever the interface language. The identifiers key the user's shortcut overrides; the shortcut
// editor, the command search and the guide read the same list.

#include "shell/UCommandSearch.h"
#include "shell/UHelpContent.h"
#include "shell/UMainMenuTree.h"
#include "shell/UShortcuts.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qm {

// One registered command.
struct TActionInfo {
    std::string Id;      // captions of the menu path joined by "/"
    std::string Name;    // the same joined by " › "
    int32_t Row = -1;    // the menu tree row that made it; -1 for entries of the dynamic menus
    TShortCut Default = 0;
    TShortCut SecondDefault = 0;  // the built-in second key, 0 for none
};

// A caption's key: "…" and "&" removed, cut before the first two blanks, trimmed.
std::string NormalizeMenuCaption(const std::string& ACaption);
// "&" removed, cut before two blanks followed by "(", trailing "…" and blanks removed.
std::string CleanActionCaption(const std::string& ACaption);
// A registry caption's translation, falling back on the translation of the caption with "…".
std::string TranslateMenuPiece(const std::string& APiece);
// The entry's translated path with its last piece replaced by the cleaned current caption.
std::string CommandPathText(const TActionInfo& AInfo, const std::string& ACurrentCaption);
// What a current caption adds to the entry's own caption: the name of another command, as
// "Ripeti Copia trasformata" carries "Copia trasformata"; empty when it adds nothing.
std::string CarriedName(const TActionInfo& AInfo, const std::string& ACurrentCaption);
// A menu command's own caption in the current language, from its Italian source: a word that
// means one thing in a menu and another elsewhere is looked up in the menu's sense first
// ("Annulla" is Undo there, not a dialog's Cancel).
std::string MenuCaptionText(const std::string& ASource);

// Walks the menu rows in order: every action row whose command AHasHandler accepts becomes an
// entry, once per command (the path met first wins). A menu with an empty caption is skipped with
// everything below it.
std::vector<TActionInfo> BuildActionRegistry(const std::vector<TMenuRow>& ARows,
                                             const std::function<bool(const std::string&)>& AHasHandler);
std::vector<std::string> ActionIdsOf(const std::vector<TActionInfo>& AInfos);

// The shortcut an entry gets: its override, else its default.
TShortCut EffectiveShortcut(const TActionInfo& AInfo, const std::map<std::string, uint16_t>& AOverrides);

// A tool as the shortcut editor, the command search and the guide see it.
struct TToolKey {
    std::string Id;
    std::string Name;  // translated
    char16_t Current = 0;
    char16_t Default = 0;
    int32_t Group = 0;  // toolbox group 0..31
};
// The editor's rows: actions (their paths ending in ACaptions, one per entry, and their current
// shortcuts, the second keys in ASecond where given) then tools. An action is listed under a name
// that stays: its own caption, not one that changes with the state ("Annulla Matita").
std::vector<TShortcutEntry> ShortcutEditorRows(const std::vector<TActionInfo>& AInfos,
                                               const std::vector<std::string>& ACaptions,
                                               const std::vector<TShortCut>& ACurrent,
                                               const std::vector<TToolKey>& ATools,
                                               const std::vector<TShortCut>& ASecond = {});
// The override maps the edited rows leave: only rows that differ from their defaults, a second
// key included. An override is a command's only key: a row that kept its first key and lost its
// second one is stored with that first key.
void StoreShortcutRows(const std::vector<TShortcutEntry>& ARows, std::map<std::string, uint16_t>& AActions,
                       std::map<std::string, char>& ATools);

// The guide's list: every action with a shortcut (group = its first translated piece), then the
// tools that have a letter under "Strumenti".
std::vector<THelpShortcut> HelpShortcutList(const std::vector<TActionInfo>& AInfos,
                                            const std::vector<std::string>& ACurrentCaptions,
                                            const std::vector<TShortCut>& ACurrent,
                                            const std::vector<TToolKey>& ATools,
                                            const std::function<std::string(TShortCut)>& AText);

} // namespace qm

namespace qm {
class TToolRegistry;
class TSpriteDocument;

// Tags of the command search: an entry's index, or kToolTagBase + a tool's registry index.
constexpr int kToolTagBase = 100000;
// The search's items: every entry but ASkip (by index; -1 for none) with its translated path, its
// identifier as the second searched text, its shortcut and enabled state; then the tools whose
// toolbox group is not hidden.
std::vector<TCommandItem> CommandSearchItems(const std::vector<TActionInfo>& AInfos,
                                             const std::vector<std::string>& ACurrentCaptions,
                                             const std::vector<TShortCut>& ACurrent, const std::vector<bool>& AEnabled,
                                             int ASkip, const std::vector<TToolKey>& ATools, uint32_t AHiddenGroups,
                                             const std::function<std::string(TShortCut)>& AText);
// The error report's document line: kind word, size, layers, frames and colours (not translated).
std::string DocumentSummaryText(const TSpriteDocument& ADocument);
// Every tool back to its default letter, then the stored letters of the tools that have one.
void ApplyToolOverrides(TToolRegistry& ARegistry, const std::map<std::string, char>& AOverrides);
// The registry's tools as the editor rows need them (names translated).
std::vector<TToolKey> ToolKeysOf(const TToolRegistry& ARegistry);
} // namespace qm
