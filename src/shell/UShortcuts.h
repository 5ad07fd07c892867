#pragma once
// Keyboard shortcuts as the preferences store them: a 16-bit value, the key code in the low byte
// (13 Enter, 27 Esc, 37-40 arrows, 65-90 letters ...) plus the modifier bits. The rules of the
// shortcut editor: tools take single letters, some keys belong to the editor, a combination
// belongs to one entry at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm {

using TShortCut = uint16_t;

namespace ShortcutBits {
constexpr TShortCut Command = 0x1000;
constexpr TShortCut Shift = 0x2000;
constexpr TShortCut Ctrl = 0x4000;
constexpr TShortCut Alt = 0x8000;
constexpr TShortCut Modifiers = 0xF000;
} // namespace ShortcutBits

struct TShortcutEntry {
    std::string Id;    // the action identifier, or "tool:" and the tool's identifier
    std::string Name;  // as the list shows it, translated
    bool IsTool = false;
    TShortCut Current = 0;  // 0: none
    TShortCut Default = 0;
    // A command's second key (Ctrl+Shift+Z beside Ctrl+Y), 0 for none: the built-in one is in force
    // until the user gives the command a key of its own, which is then its only key.
    TShortCut Second = 0;
    TShortCut SecondDefault = 0;
};

// Whether the entry holds the key, as its first or as its second.
bool HoldsShortcut(const TShortcutEntry& AEntry, TShortCut AShortcut);

// "a".."z" become upper case; every other character comes back unchanged.
char UpCaseLetter(char AChar);
// Without modifiers: Enter, Esc, Space, Page Up/Down, the arrows, Delete, N, S, X and the
// keypad's plus and minus belong to the editor. With any modifier a combination is free.
bool IsReservedShortcut(TShortCut AShortcut);
// Shift, Ctrl, Alt, Caps Lock and the two Windows keys: pressed alone they capture nothing.
bool IsLoneModifierKey(uint16_t AKey);
// What a key press captures: the key code with the modifier bits held; 0 for no key (a
// character event) and for a lone modifier or lock key.
TShortCut CaptureShortcut(uint16_t AKey, TShortCut AModifiers);
// A display text that ends in a quoted single character ("Ctrl+'.'") loses the quotes.
std::string TidyShortcutText(const std::string& AText);

// Gives AEntries[AIndex] the shortcut as its only key, taking it from whichever other entries held
// it, as first or second key (an entry that loses its first key keeps its second one as its key).
// Returns the status line, translated: a refusal (nothing changes), every key the change takes
// away with the entry it is taken from (the combination from each entry that held it, then the
// entry's own keys that the new one replaces), or "". AText turns a shortcut into its display
// text; AChanged receives the index of every entry whose keys changed.
std::string AssignShortcut(std::vector<TShortcutEntry>& AEntries, size_t AIndex, TShortCut AShortcut,
                           const std::function<std::string(TShortCut)>& AText, std::vector<size_t>& AChanged);
// The entry's built-in keys again, its second one included, each taken from whichever other entry
// held it; the same rules and status as AssignShortcut.
std::string RestoreDefaultShortcut(std::vector<TShortcutEntry>& AEntries, size_t AIndex,
                                   const std::function<std::string(TShortCut)>& AText, std::vector<size_t>& AChanged);
// The text of every key of the entry, the first then the second, joined by ", ".
std::string EntryShortcutsText(const TShortcutEntry& AEntry, const std::function<std::string(TShortCut)>& AText);
// Every entry back to its default.
void ResetAllShortcuts(std::vector<TShortcutEntry>& AEntries);

} // namespace qm
