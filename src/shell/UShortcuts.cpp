#include "shell/UShortcuts.h"

#include "model/ULocalization.h"

namespace qm {

char UpCaseLetter(char AChar)
{
    return AChar >= 'a' && AChar <= 'z' ? static_cast<char>(AChar - 'a' + 'A') : AChar;
}

bool IsReservedShortcut(TShortCut AShortcut)
{
    if ((AShortcut & ShortcutBits::Modifiers) != 0) return false;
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
    if (AKey == 0 || AKey > 0xFF || IsLoneModifierKey(AKey)) return 0;
    return static_cast<TShortCut>(AKey | (AModifiers & ShortcutBits::Modifiers));
}

std::string TidyShortcutText(const std::string& AText)
{
    const size_t n = AText.size();
    if (n >= 3 && AText[n - 1] == '\'' && AText[n - 3] == '\'') return AText.substr(0, n - 3) + AText[n - 2];
    return AText;
}

std::string AssignShortcut(std::vector<TShortcutEntry>& AEntries, size_t AIndex, TShortCut AShortcut,
                           const std::function<std::string(TShortCut)>& AText, std::vector<size_t>& AChanged)
{
    TShortcutEntry& entry = AEntries.at(AIndex);
    if (AShortcut == 0) {
        entry.Current = 0;
        AChanged.push_back(AIndex);
        return "";
    }
    const uint16_t key = AShortcut & 0xFF;
    if (entry.IsTool && ((AShortcut & ShortcutBits::Modifiers) != 0 || key < 'A' || key > 'Z'))
        return Translate("Gli strumenti si scelgono con una sola lettera, senza Ctrl, Alt o Maiusc.");
    if (IsReservedShortcut(AShortcut)) return TranslateFmt("%s è riservato dall'editor.", AText(AShortcut));
    // Every key the change takes away is named with the entry it is taken from: the combination
    // from whichever entries held it, and the entry's own key that the new one replaces.
    std::string status;
    const auto takenAway = [&](TShortCut AKey, const std::string& AName) {
        if (!status.empty()) status += ' ';
        status += TranslateFmt("%s tolta da «%s».", AText(AKey), AName);
    };
    for (size_t i = 0; i < AEntries.size(); ++i) {
        if (i == AIndex || AEntries[i].Current != AShortcut) continue;
        AEntries[i].Current = 0;
        AChanged.push_back(i);
        takenAway(AShortcut, AEntries[i].Name);
    }
    if (entry.Current != 0 && entry.Current != AShortcut) takenAway(entry.Current, entry.Name);
    entry.Current = AShortcut;
    AChanged.push_back(AIndex);
    return status;
}

void ResetAllShortcuts(std::vector<TShortcutEntry>& AEntries)
{
    for (TShortcutEntry& entry : AEntries) entry.Current = entry.Default;
}

} // namespace qm
