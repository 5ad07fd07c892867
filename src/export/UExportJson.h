#pragma once
// The JSON text of every export file: the root "{" alone on the first line, two spaces of
// indentation per level, one member or element per line, "," at the end of a line between
// members, the closing bracket on a line of its own (so an empty array takes two lines), and
// a line feed after the last line. Member order is kept as built (ordered_json).
//
// Strings are written as UTF-8 unchanged except: the double quote and the backslash are
// escaped, backspace, tab, line feed, form feed and carriage return take their short escapes,
// and every other character U+0000..U+001F is written as \u00XX, so the text is always valid
// JSON whatever a name holds.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qm {

std::string ExportJsonText(const nlohmann::ordered_json& AValue);

// AText quoted and escaped as above.
std::string JsonQuoted(std::string_view AText);

} // namespace qm
