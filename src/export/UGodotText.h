#pragma once
// Literals of Godot 4's text resource format and the naming rules the Godot writers share.
//
// Every literal is a UTF-8 text ready to stand in a ".tres" or ".tscn" line. Strings are
// quoted so that no character of a name can break a line or a quote: TAB and LF take their
// short escapes, CR is left out and every other character U+0000..U+001F is written \u00XX.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

enum class TDataKind;

// At most six decimals, rounded, a point as decimal separator whatever the locale; ".0" is
// appended to a whole number (1 gives 1.0, 0.5 gives 0.5, -3 gives -3.0). Negative zero is 0.0.
std::string GodotFloatText(double AValue);
// A double-quoted Godot string literal (escapes above).
std::string GodotStringText(std::string_view AText);
// "Color(r, g, b, a)", each channel of the ARGB colour divided by 255 and written by
// GodotFloatText: alpha 255, red 76, green 175, blue 80 gives Color(0.298039, 0.686275, 0.313725, 1.0).
std::string GodotColorText(TAlphaColor AColor);
// One custom-data value of a tile: Bool "true" when the text is true in any letter case, else
// "false"; Int the text read as a decimal 64-bit integer, 0 when it is not one; Float the text
// read with a decimal point (GodotFloatText), 0.0 when it is not a number; Text a string literal.
std::string GodotDataValueText(TDataKind AKind, std::string_view AText);
// "&" + GodotStringText: a StringName literal.
std::string GodotStringNameText(std::string_view AText);
// "{}" without keys; otherwise "{", LF, one `"key": value` entry per line sorted by key
// (ordinal, case-sensitive), entries separated by "," and LF, then LF and "}". The values
// are written unchanged; AValues holds one per key.
std::string GodotDict(const std::vector<std::string>& AKeys, const std::vector<std::string>& AValues);
// Ordinal, case-sensitive order of the texts' UTF-16 code units (the order of Godot
// dictionary keys as written here).
bool GodotKeyLess(std::string_view A, std::string_view B);
// "[" + the texts joined by ", " + "]".
std::string GodotArrayText(const std::vector<std::string>& ATexts);
// "Vector2(x, y)" with both numbers by GodotFloatText.
std::string GodotVector2Text(double AX, double AY);
std::string GodotBoolText(bool AValue);
// The text without leading and trailing characters up to space, each of " % . / : @ made
// "_"; "node" when nothing is left.
std::string GodotNodeName(std::string_view AText);

} // namespace qm
