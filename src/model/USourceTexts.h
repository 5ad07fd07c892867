#pragma once
// The source texts behind a translation of the current language.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Every source text whose translation in the current language is AText, without context, in the
// order of the sources; empty when no source of the table translates to AText (in Italian, always).
std::vector<std::string> SourcesOf(std::string_view AText);

} // namespace qm
