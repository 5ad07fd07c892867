/*
 * Turns the main menu's rows into a registry of commands keyed by their untranslated caption
 * paths. From that registry it builds the shortcut editor's rows, the guide's shortcut list and
 * the command search items. Identifiers come from NormalizeMenuCaption and never change. Displayed
 * paths instead go through translation, with their last piece replaced by the command's live
 * caption. Callers pass caption, shortcut and enabled vectors that run parallel to the registry,
 * indexed by entry. In every list, tool rows follow the action rows.
 */
#include "shell/UActionRegistry.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolRegistry.h"
#include "tools/UToolTypes.h"

#include <unordered_set>

namespace qm {

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kPathSeparator = " \xE2\x80\xBA ";

void RemoveAll(std::string& AText, const std::string& APart)
{
    // Searching again from the same position after an erase catches repeats that follow each
    // other, e.g. removing "&" from "a&&b" leaves "ab".
    for (size_t at = AText.find(APart); at != std::string::npos; at = AText.find(APart, at)) AText.erase(at, APart.size());
}

// Bytes up to 32 count as blanks. The unsigned cast keeps bytes of multibyte UTF-8 text (all at
// least 128) from being trimmed.
std::string TrimControl(const std::string& AText)
{
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && static_cast<unsigned char>(AText[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(AText[last - 1]) <= 32) --last;
    return AText.substr(first, last - first);
}

std::vector<std::string> SplitPath(const std::string& AName)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // A name without the separator gives one piece, so the result is never empty and
    // DisplayedPieces may use back().
    for (size_t at = AName.find(kPathSeparator); at != std::string::npos; at = AName.find(kPathSeparator, start)) {
        pieces.push_back(AName.substr(start, at - start));
        start = at + kPathSeparator.size();
    }
    pieces.push_back(AName.substr(start));
    return pieces;
}

// Joins from AFrom onward. HelpShortcutList passes 1 to drop the group piece.
std::string Join(const std::vector<std::string>& APieces, size_t AFrom)
{
    std::string text;
    for (size_t i = AFrom; i < APieces.size(); ++i) {
        if (i > AFrom) text += kPathSeparator;
        text += APieces[i];
    }
    return text;
}

// The translated pieces of an entry's name, the last one replaced by the cleaned caption.
std::vector<std::string> DisplayedPieces(const TActionInfo& AInfo, const std::string& ACurrentCaption)
{
    std::vector<std::string> pieces = SplitPath(AInfo.Name);
    for (std::string& piece : pieces) piece = TranslateMenuPiece(piece);
    // The last piece shows the live caption, so state-dependent captions appear as the menu
    // currently reads.
    pieces.back() = CleanActionCaption(ACurrentCaption);
    return pieces;
}

} // namespace

std::string NormalizeMenuCaption(const std::string& ACaption)
{
    std::string text = ACaption;
    RemoveAll(text, kEllipsis);
    RemoveAll(text, "&");
    // Everything from the first double blank is dropped, e.g. "&Salva  Ctrl+S" becomes "Salva".
    if (const size_t pair = text.find("  "); pair != std::string::npos) text.erase(pair);
    return TrimControl(text);
}

std::string CleanActionCaption(const std::string& ACaption)
{
    std::string text = ACaption;
    RemoveAll(text, "&");
    // Only a double blank followed by "(" cuts the caption; a single blank before a parenthesis is
    // kept.
    if (const size_t hint = text.find("  ("); hint != std::string::npos) text.erase(hint);
    // Trailing kEllipsis and blanks are removed in alternation until neither is left, whatever
    // order they come in.
    for (;;) {
        if (text.ends_with(kEllipsis)) text.erase(text.size() - kEllipsis.size());
        else if (!text.empty() && text.back() == ' ') text.pop_back();
        else break;
    }
    return text;
}

std::string TranslateMenuPiece(const std::string& APiece)
{
    const std::string own = Translate(APiece);
    // A piece the catalog translates directly wins. Otherwise the form with kEllipsis is tried,
    // because NormalizeMenuCaption stripped it from the registry pieces.
    if (own != APiece) return own;
    const std::string withEllipsis = APiece + kEllipsis;
    std::string translated = Translate(withEllipsis);
    // Neither form is translated, so the piece is returned unchanged.
    if (translated == withEllipsis) return own;
    while (translated.ends_with(kEllipsis)) translated.erase(translated.size() - kEllipsis.size());
    return translated;
}

std::string CommandPathText(const TActionInfo& AInfo, const std::string& ACurrentCaption)
{
    return Join(DisplayedPieces(AInfo, ACurrentCaption), 0);
}

std::string CarriedName(const TActionInfo& AInfo, const std::string& ACurrentCaption)
{
    // Without a "/" the whole Id is the leaf.
    const size_t slash = AInfo.Id.rfind('/');
    // Both captions are cleaned the same way, so the prefix test compares like with like.
    const std::string fixed = CleanActionCaption(MenuCaptionText(AInfo.Id.substr(slash == std::string::npos ? 0 : slash + 1)));
    const std::string current = CleanActionCaption(ACurrentCaption);
    // The current caption must be strictly longer, which also keeps the index used in the next
    // test in range.
    if (fixed.empty() || current.size() <= fixed.size() || !current.starts_with(fixed)) return {};
    size_t from = fixed.size();
    // The word must end right after the prefix, so "Ripeti" does not match "Ripetizione". Example:
    // fixed "Ripeti", current "Ripeti: Copia trasformata" skips ": " and gives "Copia
    // trasformata".
    if (current[from] != ' ' && current[from] != ':') return {};
    while (from < current.size() && (current[from] == ' ' || current[from] == ':')) ++from;
    return current.substr(from);
}

std::string MenuCaptionText(const std::string& ASource)
{
    const std::string inMenu = TranslateWithContext("menu", ASource);
    // The menu sense counts only when it differs from the source; otherwise the general
    // translation is used.
    return inMenu != ASource ? inMenu : Translate(ASource);
}

std::vector<TActionInfo> BuildActionRegistry(const std::vector<TMenuRow>& ARows,
                                             const std::function<bool(const std::string&)>& AHasHandler)
{
    std::vector<TActionInfo> infos;
    std::unordered_set<std::string> commands;
    // The identifier and name of the open menu at each depth; a skipped menu hides its rows.
    std::vector<std::pair<std::string, std::string>> parents;
    // Depth of a skipped menu, or -1. Deeper rows are ignored until one at that depth or shallower
    // arrives and resets it.
    int skipBelow = -1;
    for (size_t i = 0; i < ARows.size(); ++i) {
        const TMenuRow& row = ARows[i];
        if (skipBelow >= 0 && row.Depth > skipBelow) continue;
        skipBelow = -1;
        if (row.Kind == TMenuRowKind::Separator) continue;
        // Cutting the stack to the row's depth drops menus closed since earlier rows, so back() is
        // the menu that encloses this row.
        parents.resize(static_cast<size_t>(row.Depth));
        const std::string text = NormalizeMenuCaption(row.Caption);
        // An empty or "-" caption adds nothing. For a menu, its whole subtree is hidden as well.
        if (text.empty() || text == "-") {
            if (row.Kind == TMenuRowKind::Menu) skipBelow = row.Depth;
            continue;
        }
        // The Id joins source captions with "/"; the Name joins the same with kPathSeparator.
        const std::string id = parents.empty() ? text : parents.back().first + "/" + text;
        const std::string name = parents.empty() ? text : parents.back().second + kPathSeparator + text;
        if (row.Kind == TMenuRowKind::Menu) {
            parents.emplace_back(id, name);
            continue;
        }
        const std::string command = row.Command;
        // The handler check runs before the insert, so a rejected row never claims its command. Of
        // duplicates, the first row met wins.
        if (command.empty() || !AHasHandler(command) || !commands.insert(command).second) continue;
        // The row's index i is stored as the entry's Row.
        infos.push_back(TActionInfo{id, name, static_cast<int32_t>(i), row.Shortcut, row.SecondShortcut});
    }
    return infos;
}

std::vector<std::string> ActionIdsOf(const std::vector<TActionInfo>& AInfos)
{
    std::vector<std::string> ids;
    ids.reserve(AInfos.size());
    for (const TActionInfo& info : AInfos) ids.push_back(info.Id);
    return ids;
}

TShortCut EffectiveShortcut(const TActionInfo& AInfo, const std::map<std::string, uint16_t>& AOverrides)
{
    const auto found = AOverrides.find(AInfo.Id);
    return found == AOverrides.end() ? AInfo.Default : static_cast<TShortCut>(found->second & 0xFFFF);
}

std::vector<TShortcutEntry> ShortcutEditorRows(const std::vector<TActionInfo>& AInfos,
                                               const std::vector<std::string>& ACaptions,
                                               const std::vector<TShortCut>& ACurrent,
                                               const std::vector<TToolKey>& ATools,
                                               const std::vector<TShortCut>& ASecond)
{
    std::vector<TShortcutEntry> rows;
    // ACaptions and ACurrent must be at least as long as AInfos. ASecond may be shorter, and
    // missing second keys become 0.
    for (size_t i = 0; i < AInfos.size(); ++i)
        rows.push_back(TShortcutEntry{AInfos[i].Id, CommandPathText(AInfos[i], ACaptions[i]), false, ACurrent[i],
                                      AInfos[i].Default, i < ASecond.size() ? ASecond[i] : TShortCut(0),
                                      AInfos[i].SecondDefault});
    const std::string tools = Translate("Strumenti") + kPathSeparator;
    const auto letter = [](char16_t AKey) {
        // Only the low byte of the tool key is kept, then upper-cased.
        return static_cast<TShortCut>(static_cast<unsigned char>(UpCaseLetter(static_cast<char>(AKey & 0xFF))));
    };
    for (const TToolKey& tool : ATools)
        rows.push_back(TShortcutEntry{"tool:" + tool.Id, tools + tool.Name, true, letter(tool.Current), letter(tool.Default)});
    return rows;
}

void StoreShortcutRows(const std::vector<TShortcutEntry>& ARows, std::map<std::string, uint16_t>& AActions,
                       std::map<std::string, char>& ATools)
{
    // Both maps are rebuilt from scratch, so an override reset to its default disappears.
    AActions.clear();
    ATools.clear();
    for (const TShortcutEntry& row : ARows) {
        if (row.Current == row.Default && row.Second == row.SecondDefault) continue;
        // Tools store only the low byte of their key.
        if (row.IsTool) ATools[row.Id.substr(5)] = static_cast<char>(row.Current & 0xFF);
        else AActions[row.Id] = row.Current;
    }
}

std::vector<THelpShortcut> HelpShortcutList(const std::vector<TActionInfo>& AInfos,
                                            const std::vector<std::string>& ACurrentCaptions,
                                            const std::vector<TShortCut>& ACurrent,
                                            const std::vector<TToolKey>& ATools,
                                            const std::function<std::string(TShortCut)>& AText)
{
    std::vector<THelpShortcut> list;
    for (size_t i = 0; i < AInfos.size(); ++i) {
        // Actions with no current shortcut are left out of the guide.
        if (ACurrent[i] == 0) continue;
        const std::vector<std::string> pieces = DisplayedPieces(AInfos[i], ACurrentCaptions[i]);
        // The first translated piece is the group. A one-piece path gives an empty rest.
        list.push_back(THelpShortcut{pieces.front(), Join(pieces, 1), AText(ACurrent[i])});
    }
    for (const TToolKey& tool : ATools)
        if (tool.Current != 0)
            list.push_back(THelpShortcut{Translate("Strumenti"), tool.Name,
                                         std::string(1, UpCaseLetter(static_cast<char>(tool.Current & 0xFF)))});
    return list;
}

void ApplyToolOverrides(TToolRegistry& ARegistry, const std::map<std::string, char>& AOverrides)
{
    // Resetting first returns tools missing from the map to their defaults.
    ARegistry.ResetShortcuts();
    for (int32_t i = 0; i < ARegistry.GetCount(); ++i) {
        const auto found = AOverrides.find(ARegistry.GetEntry(i).Tool->GetId());
        if (found != AOverrides.end())
            ARegistry.SetShortcut(i, static_cast<char16_t>(static_cast<unsigned char>(found->second)));
    }
}

std::vector<TToolKey> ToolKeysOf(const TToolRegistry& ARegistry)
{
    std::vector<TToolKey> keys;
    for (int32_t i = 0; i < ARegistry.GetCount(); ++i) {
        const TToolEntry entry = ARegistry.GetEntry(i);
        keys.push_back(
            TToolKey{entry.Tool->GetId(), entry.Tool->GetName(), entry.Shortcut, entry.DefaultShortcut, entry.Group});
    }
    return keys;
}

std::vector<TCommandItem> CommandSearchItems(const std::vector<TActionInfo>& AInfos,
                                             const std::vector<std::string>& ACurrentCaptions,
                                             const std::vector<TShortCut>& ACurrent, const std::vector<bool>& AEnabled,
                                             int ASkip, const std::vector<TToolKey>& ATools, uint32_t AHiddenGroups,
                                             const std::function<std::string(TShortCut)>& AText)
{
    std::vector<TCommandItem> items;
    for (size_t i = 0; i < AInfos.size(); ++i) {
        // ASkip is compared with the entry index; -1 never matches.
        if (static_cast<int>(i) == ASkip) continue;
        items.push_back(TCommandItem{CommandPathText(AInfos[i], ACurrentCaptions[i]), AInfos[i].Id,
                                     ACurrent[i] ? AText(ACurrent[i]) : std::string(), AEnabled[i],
                                     static_cast<int>(i), CarriedName(AInfos[i], ACurrentCaptions[i])});
    }
    const std::string tools = Translate("Strumenti") + kPathSeparator;
    for (size_t i = 0; i < ATools.size(); ++i) {
        const TToolKey& tool = ATools[i];
        // Groups outside 0..31 are never hidden, which keeps the shift within 32 bits. Group 3 is
        // hidden when bit 8 (1u << 3) is set.
        if (tool.Group >= 0 && tool.Group < 32 && (AHiddenGroups & (1u << tool.Group)) != 0) continue;
        const std::string letter =
            tool.Current ? std::string(1, UpCaseLetter(static_cast<char>(tool.Current & 0xFF))) : std::string();
        // "Strumenti " plus the id is the second searched text. The tag offsets the tool index by
        // kToolTagBase so it cannot collide with entry indices.
        items.push_back(TCommandItem{tools + tool.Name, "Strumenti " + tool.Id, letter, true,
                                     kToolTagBase + static_cast<int>(i)});
    }
    return items;
}

std::string DocumentSummaryText(const TSpriteDocument& ADocument)
{
    // Tests run in order: tileset, then font, then a sheet with columns, then the animation kind.
    // Anything else is "static".
    const char* kind = ADocument.IsTileset()                                ? "tileset"
                       : ADocument.IsFont()                                 ? "font"
                       : ADocument.Sheet().Columns > 0                      ? "sheet"
                       : ADocument.Kind() == TDocumentKind::Animation ? "animation"
                                                                            : "static";
    return fmt::sprintf("%s, %d × %d, %d layers, %d frames, %d colours", kind, ADocument.Width(), ADocument.Height(),
                        ADocument.LayerCount(), ADocument.FrameCount(), ADocument.Palette().Count());
}

} // namespace qm
