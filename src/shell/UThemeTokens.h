/*
 * Plain token structs grouped as interface colours, canvas overlays, code-editor syntax colours,
 * spacing and size metrics, and fonts. TThemeTokens gathers them together with a name. Colours are
 * 32-bit 0xAARRGGBB values. Every struct has defaulted member-wise equality, so a whole token set
 * or a single group compares equal only when every field, font names included, matches exactly.
 */
#pragma once
// The design tokens every custom-drawn control and every window built in code paints with.

#include <cstdint>
#include <string>

namespace qm {

using TAlphaColor = uint32_t;

// GridPixel and GridCell belong to none of the groups BuildRemapPairs builds, so style-sheet
// remapping never changes them.
struct TThemeColors {
    TAlphaColor BgApp, BgPanel, BgRaised, BgHover, BgPressed, BgInput, Line, CanvasSurround, CheckerA, CheckerB,
        Text, TextMuted, Accent, FocusRing, OnAccent, AccentFg, SelectionBg, GridPixel, GridCell;
    friend bool operator==(const TThemeColors&, const TThemeColors&) = default;
};

struct TOverlayColors {
    TAlphaColor SelectionDark, SelectionLight, OnionPrevious, OnionNext, SymmetryAxis, BrushOuter, BrushInner, Warning,
        Collision, Silhouette, NineSlice, FontGuide, Guide;
    friend bool operator==(const TOverlayColors&, const TOverlayColors&) = default;
};

struct TSyntaxColors {
    TAlphaColor Keyword, Builtin, Api, Number, Str, Comment, Operator, CurrentLine, ErrorLine, Bracket;
    friend bool operator==(const TSyntaxColors&, const TSyntaxColors&) = default;
};

struct TThemeMetrics {
    float Space1, Space2, Space3, Space4, Space6, Space8, MenuBarHeight, OptionsBarHeight, StatusBarHeight,
        ControlHeight, LayerRowHeight, ToolButtonSize, IconSize, RadiusField, RadiusButton, RadiusPanel, BorderWidth;
    friend bool operator==(const TThemeMetrics&, const TThemeMetrics&) = default;
};

// Family names compare exactly here, while MapFontFamily matches them ignoring ASCII case.
struct TThemeFonts {
    std::string UIFamily;
    std::string MonoFamily;
    float SizeDialogTitle, SizePanelTitle, SizeBody, SizeLabel, SizeMono;
    friend bool operator==(const TThemeFonts&, const TThemeFonts&) = default;
};

struct TThemeTokens {
    std::string Name;
    TThemeColors Colors;
    TOverlayColors Overlay;
    TSyntaxColors Syntax;
    TThemeMetrics Metrics;
    TThemeFonts Fonts;
    friend bool operator==(const TThemeTokens&, const TThemeTokens&) = default;
};

// The tokens of the theme "Grafite".
TThemeTokens DefaultThemeTokens();
// BgApp's luma (0.2126 R + 0.7152 G + 0.0722 B) below 128.
bool IsDarkTheme(const TThemeTokens& ATokens);

} // namespace qm
