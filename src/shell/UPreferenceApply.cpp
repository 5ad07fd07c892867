/*
 * Applies the checker and pixel-grid preferences to theme tokens, tells whether two token sets
 * differ, and reads a start-up switch from the argument list.
 */
#include "shell/UPreferenceApply.h"

#include "model/UCoreTypes.h"

namespace qm {

void ApplyCheckerAndGrid(TThemeTokens& ATokens, TCheckerScheme AChecker, int AOpacity)
{
    // Dark, like any scheme other than Medium and Light, keeps the checker colours the tokens
    // already have.
    TAlphaColor base = IsDarkTheme(ATokens) ? 0xFFFFFFu : 0x000000u;
    if (AChecker == TCheckerScheme::Medium) {
        ATokens.Colors.CheckerA = 0xFF7A7A7Au;
        ATokens.Colors.CheckerB = 0xFF999999u;
    } else if (AChecker == TCheckerScheme::Light) {
        ATokens.Colors.CheckerA = 0xFFCCCCCCu;
        ATokens.Colors.CheckerB = 0xFFFFFFFFu;
        base = 0x000000u;
    }
    const int opacity = AOpacity < 0 ? 0 : (AOpacity > 100 ? 100 : AOpacity);
    // Opacity 10 gives 25.5, which rounds half to even to 26. Opacity 50 gives 127.5, which rounds
    // to 128. The alpha goes into the top byte.
    const auto alpha = static_cast<TAlphaColor>(RoundHalfEven(opacity * 255.0 / 100.0));
    ATokens.Colors.GridPixel = (alpha << 24) | base;
}

bool ThemeTokensDiffer(const TThemeTokens& A, const TThemeTokens& B)
{
    const TThemeColors& a = A.Colors;
    const TThemeColors& b = B.Colors;
    // The two arrays must list the same 19 colours in the same order, since they are compared
    // place by place.
    const TAlphaColor left[] = {a.BgApp, a.BgPanel, a.BgRaised, a.BgHover, a.BgPressed, a.BgInput, a.Line,
                                a.CanvasSurround, a.CheckerA, a.CheckerB, a.Text, a.TextMuted, a.Accent, a.FocusRing,
                                a.OnAccent, a.AccentFg, a.SelectionBg, a.GridPixel, a.GridCell};
    const TAlphaColor right[] = {b.BgApp, b.BgPanel, b.BgRaised, b.BgHover, b.BgPressed, b.BgInput, b.Line,
                                 b.CanvasSurround, b.CheckerA, b.CheckerB, b.Text, b.TextMuted, b.Accent, b.FocusRing,
                                 b.OnAccent, b.AccentFg, b.SelectionBg, b.GridPixel, b.GridCell};
    for (size_t i = 0; i < std::size(left); ++i)
        if (left[i] != right[i]) return true;
    return A.Name != B.Name || A.Fonts.UIFamily != B.Fonts.UIFamily || A.Fonts.MonoFamily != B.Fonts.MonoFamily ||
           !(A.Syntax == B.Syntax);
}

std::string SwitchValue(const std::vector<std::string>& AArgs, const std::string& APrefix, const std::string& ADefault)
{
    std::string value = ADefault;
    for (const std::string& arg : AArgs)
        if (arg.starts_with(APrefix)) value = arg.substr(APrefix.size());
    return value;
}


} // namespace qm
