/*
 * Lists the font choices for the interface and for monospaced text, and picks the usable ones. An
 * entry is usable when it is bundled or when the caller's installed-font predicate accepts its
 * family.
 */
#include "shell/UFontCatalog.h"

namespace qm {

const std::vector<TFontChoice>& FontCatalog(bool AMono)
{
    // Both lists put the bundled entries first, so the first entry of each, the fallback of
    // ResolveFontFamily, is always usable.
    static const std::vector<TFontChoice> ui = {
        {"inter", "Inter", true},
        {"source-sans", "Source Sans 3", true},
        {"ibm-plex-sans", "IBM Plex Sans", true},
        {"atkinson", "Atkinson Hyperlegible Next", true},
        {"segoe-ui", "Segoe UI", false},
        {"segoe-ui-variable", "Segoe UI Variable Text", false},
        {"helvetica-neue", "Helvetica Neue", false},
        {"avenir-next", "Avenir Next", false},
    };
    static const std::vector<TFontChoice> mono = {
        {"jetbrains-mono", "JetBrains Mono", true},
        {"ibm-plex-mono", "IBM Plex Mono", true},
        {"source-code-pro", "Source Code Pro", true},
        {"cascadia-mono", "Cascadia Mono", false},
        {"consolas", "Consolas", false},
        {"sf-mono", "SF Mono", false},
        {"menlo", "Menlo", false},
    };
    return AMono ? mono : ui;
}

namespace {

bool Usable(const TFontChoice& AChoice, const TFontInstalled& AInstalled)
{
    // An empty predicate reports nothing installed, which leaves only the bundled entries.
    return AChoice.Bundled || (AInstalled && AInstalled(AChoice.Family));
}

} // namespace

std::vector<TFontChoice> AvailableFonts(bool AMono, const TFontInstalled& AInstalled)
{
    std::vector<TFontChoice> result;
    for (const auto& choice : FontCatalog(AMono))
        if (Usable(choice, AInstalled)) result.push_back(choice);
    return result;
}

int IndexOfFontId(const std::vector<TFontChoice>& AList, const std::string& AId)
{
    for (size_t i = 0; i < AList.size(); ++i)
        if (AList[i].Id == AId) return static_cast<int>(i);
    // 0 is also returned for an empty list, where it is not a valid position.
    return 0;
}

std::string ResolveFontFamily(bool AMono, const std::string& AId, const TFontInstalled& AInstalled)
{
    const auto& catalog = FontCatalog(AMono);
    for (const auto& choice : catalog)
        if (choice.Id == AId && Usable(choice, AInstalled)) return choice.Family;
    // An unknown id, or one whose family is neither bundled nor accepted by the predicate,
    // resolves to the catalogue's first family.
    return catalog.front().Family;
}

} // namespace qm
