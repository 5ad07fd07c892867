#pragma once
// File-dialog filters written as "description|patterns|description|patterns", patterns joined
// by ";", turned into the form the platform's file dialog reads: one "description (patterns)"
// per entry, patterns joined by blanks.

#include <string>
#include <vector>

namespace qm {

// A description that already ends with a parenthesised list loses that list, which the
// patterns replace. An entry without patterns keeps "*".
std::vector<std::string> FileDialogFilters(const std::string& AFilter);

} // namespace qm
