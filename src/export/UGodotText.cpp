/*
 * Turns values into Godot 4 resource literals and orders dictionary keys. GodotKeyLess reads UTF-8
 * code points through NextCodePoint and compares them as UTF-16 would; GodotDict sorts with it.
 * The number, string, colour and data writers build on GodotFloatText and GodotStringText.
 */
#include "export/UGodotText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "algorithms/URgbaImage.h"
#include "model/UTextUtils.h"
#include "model/UTileset.h"

namespace qm {

namespace {

// The code point starting at AText[APos]; APos moves past it. A byte that starts no valid
// sequence stands for itself.
uint32_t NextCodePoint(std::string_view AText, size_t& APos)
{
    const auto lead = static_cast<unsigned char>(AText[APos]);
    // The length comes from the lead byte alone; a stray continuation byte (0x80..0xBF) has length
    // 1 and is returned as itself.
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length == 1 || APos + length > AText.size()) {
        ++APos;
        return lead;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // With C3 A9, (0x03 << 6) | 0x29 gives U+00E9.
    uint32_t code = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(AText[APos + i]);
        if ((next & 0xC0) != 0x80) {
            ++APos;
            return lead;
        }
        code = (code << 6) | (next & 0x3F);
    }
    APos += length;
    return code;
}

// The first UTF-16 code unit of a code point.
uint32_t FirstUtf16Unit(uint32_t ACode) { return ACode < 0x10000 ? ACode : 0xD800 + ((ACode - 0x10000) >> 10); }

} // namespace

bool GodotKeyLess(std::string_view A, std::string_view B)
{
    size_t i = 0;
    size_t j = 0;
    while (i < A.size() && j < B.size()) {
        const uint32_t a = NextCodePoint(A, i);
        const uint32_t b = NextCodePoint(B, j);
        if (a == b) continue;
        const uint32_t ua = FirstUtf16Unit(a);
        const uint32_t ub = FirstUtf16Unit(b);
        // A code point from U+10000 up starts with a surrogate 0xD800..0xDBFF, which sorts below
        // U+E000..U+FFFF in UTF-16 though larger as a code point; U+1F600 compares as 0xD83D.
        // Equal first units mean two supplementary characters, whose code point order matches
        // their second units.
        return ua != ub ? ua < ub : a < b;
    }
    // Equal so far: A is less only when it ran out first while B still has characters, so equal
    // texts give false.
    return i >= A.size() && j < B.size();
}

std::string GodotFloatText(double AValue)
{
    // Fixed notation rounds to six decimals; -0.0000001 becomes "-0.000000", trimmed to "-0", then
    // made "0" and finally "0.0".
    std::string text = fmt::format("{:.6f}", AValue);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string GodotStringText(std::string_view AText)
{
    std::string result;
    result.reserve(AText.size() + 2);
    result += '"';
    for (const char ch : AText) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': result += "\\t"; break;
        case '\n': result += "\\n"; break;
        case '\r': break;
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        default:
            if (c < 0x20)
                result += fmt::format("\\u{:04X}", c);
            else
                result += ch;
        }
    }
    result += '"';
    return result;
}

std::string GodotColorText(TAlphaColor AColor)
{
    const auto channel = [](uint8_t AValue) { return GodotFloatText(AValue / 255.0); };
    return "Color(" + channel(RedOf(AColor)) + ", " + channel(GreenOf(AColor)) + ", " + channel(BlueOf(AColor)) +
           ", " + channel(AlphaOf(AColor)) + ")";
}

std::string GodotDataValueText(TDataKind AKind, std::string_view AText)
{
    const char* first = AText.data();
    const char* last = AText.data() + AText.size();
    switch (AKind) {
    case TDataKind::Bool: return SameTextAscii(AText, "true") ? "true" : "false";
    case TDataKind::Int: {
        int64_t value = 0;
        // from_chars must use the whole text: "12px", "", " 12" and "+5" all read as 0, since it
        // takes no leading space or plus sign.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last) value = 0;
        return std::to_string(value);
    }
    case TDataKind::Float: {
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
        // "inf" and "nan" parse but are not finite, so they become 0.0 too.
        if (error != std::errc() || end != last || !std::isfinite(value)) value = 0;
        return GodotFloatText(value);
    }
    case TDataKind::Text: break;
    }
    return GodotStringText(AText);
}

std::string GodotStringNameText(std::string_view AText) { return "&" + GodotStringText(AText); }

std::string GodotDict(const std::vector<std::string>& AKeys, const std::vector<std::string>& AValues)
{
    if (AKeys.empty()) return "{}";
    std::vector<size_t> order(AKeys.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting indices rather than keys keeps each value paired with its key; at() throws when
    // AValues has fewer entries than AKeys.
    std::sort(order.begin(), order.end(), [&](size_t A, size_t B) { return GodotKeyLess(AKeys[A], AKeys[B]); });
    std::string result = "{\n";
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) result += ",\n";
        result += GodotStringText(AKeys[order[i]]);
        result += ": ";
        result += AValues.at(order[i]);
    }
    result += "\n}";
    return result;
}

std::string GodotArrayText(const std::vector<std::string>& ATexts)
{
    std::string result = "[";
    for (size_t i = 0; i < ATexts.size(); ++i) {
        if (i > 0) result += ", ";
        result += ATexts[i];
    }
    result += "]";
    return result;
}

std::string GodotVector2Text(double AX, double AY)
{
    return "Vector2(" + GodotFloatText(AX) + ", " + GodotFloatText(AY) + ")";
}

std::string GodotBoolText(bool AValue) { return AValue ? "true" : "false"; }

std::string GodotNodeName(std::string_view AText)
{
    size_t first = 0;
    size_t last = AText.size();
    while (first < last && static_cast<unsigned char>(AText[first]) <= 0x20) ++first;
    while (last > first && static_cast<unsigned char>(AText[last - 1]) <= 0x20) --last;
    std::string name(AText.substr(first, last - first));
    for (char& c : name)
        if (c == '"' || c == '%' || c == '.' || c == '/' || c == ':' || c == '@') c = '_';
    return name.empty() ? "node" : name;
}

} // namespace qm
