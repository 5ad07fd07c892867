#pragma once
// Window-free rules of applying the preferences: the checkerboard and pixel-grid colours put into
// theme tokens, whether new tokens differ in what the window must repaint, and the start-up
// switches that override a preference for the run.

#include "shell/UPreferences.h"
#include "shell/UThemeTokens.h"

#include <string>
#include <vector>

namespace qm {

// Medium and Light replace the checker colours (Light also forces a black grid base); the pixel
// grid becomes the base colour (white on dark tokens, else black) at AOpacity percent.
void ApplyCheckerAndGrid(TThemeTokens& ATokens, TCheckerScheme AChecker, int AOpacity);
// True when the name, a font family, one of the theme colours or a syntax colour differs.
bool ThemeTokensDiffer(const TThemeTokens& A, const TThemeTokens& B);
// The value of the last argument beginning with APrefix (case-sensitive), else ADefault.
std::string SwitchValue(const std::vector<std::string>& AArgs, const std::string& APrefix, const std::string& ADefault);

} // namespace qm
