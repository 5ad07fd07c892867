#pragma once
// Word search over command names that ignores letter case and accents.

#include <string>
#include <vector>

namespace qm {

// Lower-cased, accents removed ("à" -> "a", "ß" -> "ss", "œ" -> "oe", "æ" -> "ae"), ellipsis dropped.
std::string FoldSearchText(const std::string& AText);
// -1 when a query word is in no field, 0 for a query without words; otherwise 1000 plus 20 for
// each word that starts a word of a field (5 when only found inside one), less a quarter of the
// first field's length.
int SearchScore(const std::string& AQuery, const std::vector<std::string>& AFields);

} // namespace qm
