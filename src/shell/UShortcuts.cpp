/*
 * Applies the shortcut editor's rules to a vector of entries: capturing and classifying keys,
 * building display text, and assigning keys so each combination sits on one entry. AssignShortcut
 * and RestoreDefaultShortcut both go through AssignKeys. AssignKeys first refuses invalid keys
 * without changing anything, then takes the keys from other entries, reports each removal and
 * records every touched index in AChanged. ResetAllShortcuts skips all of this and copies the
 * defaults directly.
 */
#include "shell/UShortcuts.h"

#include "model/ULocalization.h"

namespace qm {

char UpCaseLetter(char AChar)
{
    // Only ASCII letters move: 'q' becomes 'Q' by offset, and any other byte passes through.
    return AChar >= 'a' && AChar <= 'z' ? static_cast<char>(AChar - 'a' + 'A') : AChar;
}

bool IsReservedShortcut(TShortCut AShortcut)
{
    // Any modifier bit makes the combination free, so only bare keys are checked against the list.
    if ((AShortcut & ShortcutBits::Modifiers) != 0) return false;
    // Only the low byte, the key code, is compared; the header names the keys these codes stand
    // for.
    switch (AShortcut & 0xFF) {
    case 13: case 27: case 32: case 33: case 34: case 37: case 38: case 39: case 40: case 46:
    case 'N': case 'S': case 'X': case 107: case 109:
        return true;
    default:
        return false;
    }
}

bool IsLoneModifierKey(uint16_t AKey)
{
    return AKey == 16 || AKey == 17 || AKey == 18 || AKey == 20 || AKey == 91 || AKey == 92;
}

TShortCut CaptureShortcut(uint16_t AKey, TShortCut AModifiers)
{
    // Codes above 0xFF would spill into the modifier bits, so they capture nothing, like 0 and
    // lone modifiers.
    if (AKey == 0 || AKey > 0xFF || IsLoneModifierKey(AKey)) return 0;
    // Bits of AModifiers outside the modifier mask are dropped so they cannot alter the key code.
    return static_cast<TShortCut>(AKey | (AModifiers & ShortcutBits::Modifiers));
}

std::string TidyShortcutText(const std::string& AText)
{
    const size_t n = AText.size();
    // Example: "Ctrl+'.'" has n = 8 with quotes at n-1 and n-3, so the result is "Ctrl+" plus '.',
    // giving "Ctrl+.".
    if (n >= 3 && AText[n - 1] == '\'' && AText[n - 3] == '\'') return AText.substr(0, n - 3) + AText[n - 2];
    return AText;
}

bool HoldsShortcut(const TShortcutEntry& AEntry, TShortCut AShortcut)
{
    // 0 means no key, so it never matches an entry's empty slot.
    return AShortcut != 0 && (AEntry.Current == AShortcut || AEntry.Second == AShortcut);
}

std::string EntryShortcutsText(const TShortcutEntry& AEntry, const std::function<std::string(TShortCut)>& AText)
{
    std::string text = AEntry.Current != 0 ? AText(AEntry.Current) : std::string();
    // A second key equal to the first is shown only once.
    if (AEntry.Second != 0 && AEntry.Second != AEntry.Current) text += (text.empty() ? "" : ", ") + AText(AEntry.Second);
    return text;
}

namespace {

// Gives the entry AFirst and ASecond (0 for none) as its keys, after the rules of AssignShortcut.
std::string AssignKeys(std::vector<TShortcutEntry>& AEntries, size_t AIndex, TShortCut AFirst, TShortCut ASecond,
                       const std::function<std::string(TShortCut)>& AText, std::vector<size_t>& AChanged)
{
    TShortcutEntry& entry = AEntries.at(AIndex);
    // A first key of 0 clears both keys without any check and reports no removals.
    if (AFirst == 0) {
        entry.Current = 0;
        entry.Second = 0;
        AChanged.push_back(AIndex);
        return "";
    }
    for (const TShortCut key : {AFirst, ASecond}) {
        if (key == 0) continue;
        const uint16_t code = key & 0xFF;
        // Tools accept only a bare code 'A'..'Z'. Both checks run over both keys before anything
        // changes, so a refusal leaves every entry as it was.
        if (entry.IsTool && ((key & ShortcutBits::Modifiers) != 0 || code < 'A' || code > 'Z'))
            return Translate("Gli strumenti si scelgono con una sola lettera, senza Ctrl, Alt o Maiusc.");
        if (IsReservedShortcut(key)) return TranslateFmt("%s è riservato dall'editor.", AText(key));
    }
    // Every key the change takes away is named with the entry it is taken from: the combination
    // from whichever entries held it, and the entry's own keys that the new ones replace.
    std::string status;
    const auto takenAway = [&](TShortCut AKey, const std::string& AName) {
        if (!status.empty()) status += ' ';
        status += TranslateFmt("%s tolta da «%s».", AText(AKey), AName);
    };
    for (const TShortCut key : {AFirst, ASecond}) {
        if (key == 0) continue;
        for (size_t i = 0; i < AEntries.size(); ++i) {
            TShortcutEntry& other = AEntries[i];
            if (i == AIndex || !HoldsShortcut(other, key)) continue;
            // A command that loses its first key keeps its second one, now as its only key.
            if (other.Current == key) other.Current = other.Second;
            // Second is cleared in both cases: it has either moved into Current or was itself the
            // key being taken.
            other.Second = 0;
            // An entry that held both new keys is pushed twice, so AChanged can hold duplicates.
            AChanged.push_back(i);
            takenAway(key, other.Name);
        }
    }
    // The entry's old keys that are not among the new ones are reported as taken from the entry
    // itself, after the removals from others.
    for (const TShortCut own : {entry.Current, entry.Second})
        if (own != 0 && own != AFirst && own != ASecond) takenAway(own, entry.Name);
    entry.Current = AFirst;
    // A second key equal to the first collapses to 0, so an entry never holds one combination
    // twice.
    entry.Second = ASecond != AFirst ? ASecond : 0;
    AChanged.push_back(AIndex);
    return status;
}

} // namespace

std::string AssignShortcut(std::vector<TShortcutEntry>& AEntries, size_t AIndex, TShortCut AShortcut,
                           const std::function<std::string(TShortCut)>& AText, std::vector<size_t>& AChanged)
{
    // The second key is always 0, so a user assignment drops any built-in second key.
    return AssignKeys(AEntries, AIndex, AShortcut, 0, AText, AChanged);
}

std::string RestoreDefaultShortcut(std::vector<TShortcutEntry>& AEntries, size_t AIndex,
                                   const std::function<std::string(TShortCut)>& AText, std::vector<size_t>& AChanged)
{
    const TShortcutEntry& entry = AEntries.at(AIndex);
    // An entry without a default first key ends with no keys at all, because AssignKeys clears
    // both when the first is 0.
    return AssignKeys(AEntries, AIndex, entry.Default, entry.Default != 0 ? entry.SecondDefault : 0, AText, AChanged);
}

void ResetAllShortcuts(std::vector<TShortcutEntry>& AEntries)
{
    // Defaults are copied without the reserved or uniqueness checks, so any clash among defaults
    // comes back as it was.
    for (TShortcutEntry& entry : AEntries) {
        entry.Current = entry.Default;
        entry.Second = entry.SecondDefault;
    }
}

} // namespace qm
