#pragma once
// The seven built-in themes. Ids compare exactly; an unknown id means "grafite".

#include "shell/UThemeTokens.h"

#include <string>
#include <vector>

namespace qm {

std::vector<std::string> ThemeIds();
// The Italian display name (callers show its translation).
std::string ThemeDisplayName(const std::string& AId);
int ThemeIndex(const std::string& AId);
TThemeTokens ThemeTokensById(const std::string& AId);

} // namespace qm
