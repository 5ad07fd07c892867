#pragma once
// The main window's menu tree as data: every top menu, submenu, command and separator in the
// order the menu bar shows them, with the Italian source caption, the default shortcut, the
// check state at start and the name of the command each item runs. The window builds its menus
// from this table; the source captions joined along a path are the command identifiers under
// which shortcut overrides are stored.

#include "shell/UShortcuts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

enum class TMenuRowKind { Menu, Action, Separator };

enum class TMenuCheck { None, Check, Radio };

// Marks of a row.
namespace MenuRowFlags {
constexpr uint32_t Tileset = 1;          // only for tileset documents (the window's tileset list)
constexpr uint32_t GroupAction = 2;      // needs a selected colour group
constexpr uint32_t DisabledAtStart = 4;  // enabled later by its own command
constexpr uint32_t NeverEnabled = 8;     // only tells keys that the keyboard handler serves
} // namespace MenuRowFlags

struct TMenuRow {
    int Depth = 0;  // 0: a top menu; its rows are at 1, a submenu's rows one deeper
    TMenuRowKind Kind = TMenuRowKind::Action;
    const char* Caption = "";  // Italian source text; "" for a separator
    const char* Command = "";  // the window's handler ("ActNew"); "" for menus and separators
    TShortCut Shortcut = 0;
    TShortCut SecondShortcut = 0;
    TMenuCheck Check = TMenuCheck::None;
    bool CheckedAtStart = false;
    int Tag = 0;  // tells the members of a radio group apart
    uint32_t Flags = 0;
    const char* Field = "";  // the window's field that keeps this action or menu, or ""
};

// The whole tree, top menus left to right. The "Effetti" top menu has no rows here (its
// entries come from the effect registry) and neither has the "Lingua" submenu (one entry per
// interface language).
const std::vector<TMenuRow>& MainMenuRows();

// The interface languages of the "Lingua" submenu after "Lingua del sistema": the code and the
// caption, which is the language's own name and not translated.
struct TMenuLanguage {
    const char* Code;
    const char* Caption;
};
const std::vector<TMenuLanguage>& MenuLanguages();

} // namespace qm
