/*
 * Recolours style-sheet text for a theme. RewriteDeclarations splits a sheet into selector blocks
 * and declarations and passes each value to a callback. ReplaceColors finds the hex colour
 * literals in that value and writes each mapped colour back through StyleColorText.
 * BuildThemedStyle and RecolorStyleSheet map the colours of the dark base style to tokens by
 * lightness and saturation, with overrides for some selectors. RemapStyleSheetColors instead swaps
 * exact old-theme token colours for new ones. Colours are 0xAARRGGBB, and the literal's alpha is
 * kept on every path except the scroll-bar thumbs.
 */
#include "shell/UThemeStyle.h"

#include "model/UResources.h"
#include "model/UTextUtils.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace qm {

namespace {

// Red, green and blue come from AToken and alpha from AAlphaFrom: token 0xFF336699 with 0x80FFFFFF
// gives 0x80336699.
TAlphaColor WithAlpha(TAlphaColor AToken, TAlphaColor AAlphaFrom)
{
    return (AAlphaFrom & 0xFF000000u) | (AToken & 0x00FFFFFFu);
}

// The cast to unsigned char keeps isxdigit defined for bytes above 127, which are negative as
// plain char.
bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Calls AMap for every "#RRGGBB" or "#AARRGGBB" literal of a declaration value.
std::string ReplaceColors(const std::string& AValue, const std::function<TAlphaColor(TAlphaColor)>& AMap)
{
    // The digit count is greedy, so "#abc" or a run of nine digits is not a colour and is copied
    // character by character. Six digits get alpha 0xFF before AMap sees them: "#202020" becomes
    // 0xFF202020.
    std::string out;
    for (size_t i = 0; i < AValue.size();) {
        if (AValue[i] == '#') {
            size_t n = 0;
            while (i + 1 + n < AValue.size() && IsHex(AValue[i + 1 + n])) ++n;
            if (n == 6 || n == 8) {
                // At most eight hex digits reach strtoul, so the value fits in 32 bits.
                auto value = static_cast<TAlphaColor>(std::strtoul(AValue.substr(i + 1, n).c_str(), nullptr, 16));
                if (n == 6) value |= 0xFF000000u;
                out += StyleColorText(AMap(value));
                i += 1 + n;
                continue;
            }
        }
        out += AValue[i++];
    }
    return out;
}

// Text made only of whitespace gives an empty string.
std::string Trim(const std::string& AText)
{
    const size_t first = AText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return AText.substr(first, AText.find_last_not_of(" \t\r\n") - first + 1);
}

// Walks "selector { property: value; ... }" rules and rewrites each declaration's value.
std::string RewriteDeclarations(const std::string& ASheet,
                                const std::function<std::string(const std::string& ASelector, const std::string& AProperty,
                                                                const std::string& AValue)>& ARewrite)
{
    // Only declaration values change; selectors, braces and separators are copied as they are. A
    // block ends at the first '}' after its '{', so nested braces are not understood, and text
    // after an unmatched '{' is copied unchanged.
    std::string out;
    size_t pos = 0;
    while (pos < ASheet.size()) {
        const size_t open = ASheet.find('{', pos);
        if (open == std::string::npos) {
            out += ASheet.substr(pos);
            break;
        }
        const size_t close = ASheet.find('}', open);
        if (close == std::string::npos) {
            out += ASheet.substr(pos);
            break;
        }
        const std::string selector = Trim(ASheet.substr(pos, open - pos));
        out += ASheet.substr(pos, open + 1 - pos);
        const std::string body = ASheet.substr(open + 1, close - open - 1);
        // A piece without a colon, such as the whitespace before '}', is copied as is. A ';' is
        // put back only where one was found, so a last declaration without one stays without.
        size_t start = 0;
        while (start < body.size()) {
            size_t end = body.find(';', start);
            if (end == std::string::npos) end = body.size();
            const std::string declaration = body.substr(start, end - start);
            const size_t colon = declaration.find(':');
            if (colon == std::string::npos) {
                out += declaration;
            } else {
                const std::string property = Trim(declaration.substr(0, colon));
                out += declaration.substr(0, colon + 1);
                // The value handed over still has its leading whitespace after the colon, so the
                // spacing of the sheet survives a rewrite.
                out += ARewrite(selector, property, declaration.substr(colon + 1));
            }
            if (end < body.size()) out += ';';
            start = end + 1;
        }
        out += '}';
        pos = close + 1;
    }
    return out;
}

// This is a case-insensitive prefix test: "QScrollBar::handle:hover" starts with
// "QScrollBar::handle".
bool SelectorStarts(const std::string& ASelector, std::string_view APrefix)
{
    return ASelector.size() >= APrefix.size() && SameTextAscii(std::string_view(ASelector).substr(0, APrefix.size()), APrefix);
}

// A selector naming a state (":selected", ":hover"), not only a sub-control ("::item").
bool NamesState(const std::string& ASelector)
{
    // A double colon is skipped as a pair. "QMenuBar::item" gives false and
    // "QMenuBar::item:selected" gives true.
    for (size_t i = 0; i < ASelector.size(); ++i) {
        if (ASelector[i] != ':') continue;
        if (i + 1 < ASelector.size() && ASelector[i + 1] == ':') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace

// Hex digits are lower case: 0xFF112233 gives "#112233" and 0x80112233 gives "#80112233".
std::string StyleColorText(TAlphaColor AColor)
{
    if ((AColor >> 24) == 0xFF) return fmt::format("#{:06x}", AColor & 0xFFFFFFu);
    return fmt::format("#{:08x}", AColor);
}

// A grey is a colour whose red and green, and green and blue, differ by at most 8; green stands
// for its lightness. For example, 0xFF3C3C3C as a fill has l = 60 and becomes BgPanel. For other
// colours, a maximum below 160 gives SelectionBg, a minimum up to 112 gives Accent, and anything
// else gives AccentFg. For example, 0xFF3D8BFF has max 255 and min 61, so it becomes Accent.
TAlphaColor MapStyleColor(TAlphaColor AColor, TColorRole ARole, const TThemeTokens& ATokens)
{
    const int a = static_cast<int>(AColor >> 24), r = (AColor >> 16) & 0xFF, g = (AColor >> 8) & 0xFF, b = AColor & 0xFF;
    // Fully transparent colours and black at any alpha are returned unchanged.
    if (a == 0 || (r == 0 && g == 0 && b == 0)) return AColor;
    const TThemeColors& c = ATokens.Colors;
    TAlphaColor token;
    if (std::abs(r - g) <= 8 && std::abs(g - b) <= 8) {
        const int l = g;
        switch (ARole) {
        case TColorRole::Text: token = l >= 192 ? c.Text : c.TextMuted; break;
        case TColorRole::Stroke: token = l >= 192 ? c.Text : l >= 128 ? c.TextMuted : c.Line; break;
        default:
            token = l >= 192   ? c.Text
                    : l >= 128 ? c.TextMuted
                    : l >= 88  ? c.BgHover
                    : l >= 72  ? c.BgRaised
                    : l >= 54  ? c.BgPanel
                               : c.BgInput;
        }
    } else {
        const int max = std::max({r, g, b}), min = std::min({r, g, b});
        token = max < 160 ? c.SelectionBg : min <= 112 ? c.Accent : c.AccentFg;
    }
    return WithAlpha(token, AColor);
}

// The order of the tests matters. "border-color" contains "color" but is found as a stroke first,
// and "background-color" is a fill. An unrecognised property counts as a fill.
TColorRole RoleOfProperty(const std::string& AProperty)
{
    if (AProperty.find("background") != std::string::npos) return TColorRole::Fill;
    if (AProperty.find("border") != std::string::npos || AProperty.find("outline") != std::string::npos ||
        AProperty.find("gridline") != std::string::npos)
        return TColorRole::Stroke;
    if (AProperty.find("color") != std::string::npos) return TColorRole::Text;
    return TColorRole::Fill;
}

// A font-family value is replaced whole by the quoted interface family, with its own leading
// space. Every colour in any other value goes through the overrides below in order, and only then
// through MapStyleColor.
std::string RecolorStyleSheet(const std::string& ASheet, const TThemeTokens& ATokens)
{
    const TThemeColors& c = ATokens.Colors;
    return RewriteDeclarations(ASheet, [&](const std::string& ASelector, const std::string& AProperty, const std::string& AValue) {
        if (AProperty == "font-family") return " \"" + ATokens.Fonts.UIFamily + "\"";
        const TColorRole role = RoleOfProperty(AProperty);
        const bool fill = role == TColorRole::Fill;
        return ReplaceColors(AValue, [&](TAlphaColor AColor) -> TAlphaColor {
            // The window background, the menu bar and the scroll-bar thumbs have tokens of their own.
            // The menu bar is flat, but for the title the pointer or the keys are on: that one
            // keeps its highlight.
            if (fill && (SelectorStarts(ASelector, "QMainWindow") ||
                         (SelectorStarts(ASelector, "QMenuBar") && !NamesState(ASelector)) ||
                         SelectorStarts(ASelector, "QStatusBar")))
                return WithAlpha(c.BgApp, AColor);
            // Hovered or pressed thumbs get TextMuted fully opaque and idle thumbs get it at alpha
            // 0x70, whatever alpha the literal had.
            if (fill && SelectorStarts(ASelector, "QScrollBar::handle"))
                return ASelector.find(":hover") != std::string::npos || ASelector.find(":pressed") != std::string::npos
                           ? c.TextMuted
                           : (0x70000000u | (c.TextMuted & 0xFFFFFFu));
            // Pure white stands only on accent fills in the base style.
            if ((AColor & 0xFFFFFFu) == 0xFFFFFFu || (role == TColorRole::Text && ASelector.find(":pressed") != std::string::npos))
                return WithAlpha(c.OnAccent, AColor);
            // This is reached only for colours that are not pure white, because white was handled
            // just above. Pressed fills that are neither black nor transparent take the accent.
            if (fill && ASelector.find(":pressed") != std::string::npos &&
                (AColor & 0xFFFFFFu) != 0 && (AColor >> 24) != 0)
                return WithAlpha(c.Accent, AColor);
            return MapStyleColor(AColor, role, ATokens);
        });
    });
}

// The embedded resource is copied into a std::string before recolouring. A missing resource throws
// std::runtime_error.
std::string BuildThemedStyle(const TThemeTokens& ATokens)
{
    const auto base = FindEmbeddedResource("STYLE_BASE");
    if (!base) throw std::runtime_error("STYLE_BASE is not built into the program");
    return RecolorStyleSheet(std::string(*base), ATokens);
}

// The role's own group comes first and the other groups follow as a fallback. Accent is in both
// fills and strokes, and AccentFg in both strokes and text. Because RemapColor stops at the first
// match, when two old tokens share a colour the role decides which new token wins.
TRemapList BuildRemapPairs(const TThemeColors& AOld, const TThemeColors& ANew, TColorRole ARole)
{
    const auto pairs = [&](std::initializer_list<TAlphaColor TThemeColors::*> AFields) {
        TRemapList list;
        for (auto field : AFields) list.push_back({AOld.*field, ANew.*field});
        return list;
    };
    const TRemapList fill = pairs({&TThemeColors::BgApp, &TThemeColors::BgPanel, &TThemeColors::BgRaised,
                                   &TThemeColors::BgInput, &TThemeColors::BgHover, &TThemeColors::BgPressed,
                                   &TThemeColors::CanvasSurround, &TThemeColors::SelectionBg, &TThemeColors::Accent,
                                   &TThemeColors::CheckerA, &TThemeColors::CheckerB});
    const TRemapList stroke = pairs({&TThemeColors::Line, &TThemeColors::Accent, &TThemeColors::FocusRing, &TThemeColors::AccentFg});
    const TRemapList text = pairs({&TThemeColors::Text, &TThemeColors::TextMuted, &TThemeColors::AccentFg, &TThemeColors::OnAccent});
    TRemapList list;
    const auto join = [&list](const TRemapList& AGroup) { list.insert(list.end(), AGroup.begin(), AGroup.end()); };
    switch (ARole) {
    case TColorRole::Fill: join(fill); join(stroke); join(text); break;
    case TColorRole::Stroke: join(stroke); join(text); join(fill); break;
    case TColorRole::Text: join(text); join(stroke); join(fill); break;
    }
    return list;
}

// Only red, green and blue are compared. For example, 0x40ABCDEF matches an old 0xFFABCDEF and
// takes the new colour at alpha 0x40. A colour with no match is returned unchanged.
TAlphaColor RemapColor(TAlphaColor AColor, const TRemapList& AList)
{
    for (const auto& pair : AList)
        if ((pair.Old & 0xFFFFFFu) == (AColor & 0xFFFFFFu)) return WithAlpha(pair.New, AColor);
    return AColor;
}

std::string RemapStyleSheetColors(const std::string& ASheet, const TThemeColors& AOld, const TThemeColors& ANew)
{
    // The array is indexed by the role's enum value, so its order must stay Fill, Stroke, Text as
    // TColorRole declares them.
    const TRemapList lists[] = {BuildRemapPairs(AOld, ANew, TColorRole::Fill), BuildRemapPairs(AOld, ANew, TColorRole::Stroke),
                                BuildRemapPairs(AOld, ANew, TColorRole::Text)};
    const auto rewrite = [&](const std::string&, const std::string& AProperty, const std::string& AValue) {
        const TRemapList& list = lists[static_cast<int>(RoleOfProperty(AProperty))];
        return ReplaceColors(AValue, [&](TAlphaColor AColor) { return RemapColor(AColor, list); });
    };
    // A widget's own sheet may be a bare declaration list without a selector.
    if (ASheet.find('{') == std::string::npos) {
        // For example, "color: #fff" is wrapped as "*{color: #fff}" and rewritten. Then substr
        // drops the two leading characters "*{" and the final "}".
        const std::string wrapped = RewriteDeclarations("*{" + ASheet + "}", rewrite);
        return wrapped.substr(2, wrapped.size() - 3);
    }
    return RewriteDeclarations(ASheet, rewrite);
}

// The interface family is tested first, so if the old interface and monospaced families share a
// name, the new interface family wins.
std::string MapFontFamily(const std::string& AFamily, const TThemeFonts& AOld, const TThemeFonts& ANew)
{
    if (SameTextAscii(AFamily, AOld.UIFamily)) return ANew.UIFamily;
    if (SameTextAscii(AFamily, AOld.MonoFamily)) return ANew.MonoFamily;
    return AFamily;
}

} // namespace qm
