#pragma once
// The base style of the standard controls, recoloured for a theme, and the colour remapping of
// windows that are open when the theme changes.

#include "shell/UThemeTokens.h"

#include <string>
#include <vector>

namespace qm {

enum class TColorRole { Fill, Stroke, Text };

// The theme colour that takes the place of one colour of the dark base style: greys by their
// lightness, other colours by saturation; transparent colours and blacks stay; alpha is kept.
TAlphaColor MapStyleColor(TAlphaColor AColor, TColorRole ARole, const TThemeTokens& ATokens);
// The role of a style-sheet property: borders, outlines and grid lines are strokes, "color"
// properties other than backgrounds are text, the rest fills.
TColorRole RoleOfProperty(const std::string& AProperty);

// The base style sheet with every colour mapped for the tokens, the window background, the menu
// bar and the scroll-bar thumbs set from their own tokens, and the interface font family.
std::string BuildThemedStyle(const TThemeTokens& ATokens);
// The same for any style-sheet text.
std::string RecolorStyleSheet(const std::string& ASheet, const TThemeTokens& ATokens);

struct TColorPair {
    TAlphaColor Old;
    TAlphaColor New;
};
using TRemapList = std::vector<TColorPair>;

// The old-to-new pairs of the theme colours for one role, in the order the role tries them.
TRemapList BuildRemapPairs(const TThemeColors& AOld, const TThemeColors& ANew, TColorRole ARole);
// The first pair whose old colour has the same red, green and blue gives the new colour, alpha kept.
TAlphaColor RemapColor(TAlphaColor AColor, const TRemapList& AList);
// Every colour of a style-sheet text remapped by the role of its property.
std::string RemapStyleSheetColors(const std::string& ASheet, const TThemeColors& AOld, const TThemeColors& ANew);
// The old interface family (ignoring case) becomes the new one, likewise the monospaced one.
std::string MapFontFamily(const std::string& AFamily, const TThemeFonts& AOld, const TThemeFonts& ANew);

// "#RRGGBB" for opaque colours, "#AARRGGBB" otherwise.
std::string StyleColorText(TAlphaColor AColor);

} // namespace qm
