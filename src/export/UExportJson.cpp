/*
 * Writes a JSON value as indented text. WriteValue recurses through objects and arrays, passing
 * the depth down for indentation, and hands every other value to ScalarText, which quotes strings
 * with JsonQuoted. ExportJsonText starts at depth zero and adds the final line feed.
 */
#include "export/UExportJson.h"

#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

namespace qm {

std::string JsonQuoted(std::string_view AText)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(AText.size() + 2);
    result += '"';
    for (const char c : AText) {
        switch (c) {
        case '"': result += "\\\""; break;
        case '\\': result += "\\\\"; break;
        case '\b': result += "\\b"; break;
        case '\t': result += "\\t"; break;
        case '\n': result += "\\n"; break;
        case '\f': result += "\\f"; break;
        case '\r': result += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                result += "\\u00";
                result += kHex[static_cast<unsigned char>(c) >> 4];
                result += kHex[static_cast<unsigned char>(c) & 0x0F];
            } else {
                result += c;
            }
        }
    }
    result += '"';
    return result;
}

namespace {

std::string ScalarText(const nlohmann::ordered_json& AValue)
{
    switch (AValue.type()) {
    case nlohmann::ordered_json::value_t::string: return JsonQuoted(AValue.get_ref<const std::string&>());
    case nlohmann::ordered_json::value_t::boolean: return AValue.get<bool>() ? "true" : "false";
    case nlohmann::ordered_json::value_t::number_integer: return std::to_string(AValue.get<int64_t>());
    case nlohmann::ordered_json::value_t::number_unsigned: return std::to_string(AValue.get<uint64_t>());
    case nlohmann::ordered_json::value_t::number_float: {
        std::array<char, 64> buffer{};
        // to_chars with no format writes the shortest text that reads back as the same double.
        const auto done = std::to_chars(buffer.data(), buffer.data() + buffer.size(), AValue.get<double>());
        return std::string(buffer.data(), done.ptr);
    }
    // Null, and any type not listed, is written as null.
    default: return "null";
    }
}

void WriteValue(std::string& AOut, const nlohmann::ordered_json& AValue, int ADepth)
{
    // Members sit one level deeper than the closing bracket: at depth 1 they take four spaces and
    // the bracket two.
    const std::string inner(static_cast<size_t>(ADepth + 1) * 2, ' ');
    const std::string closing(static_cast<size_t>(ADepth) * 2, ' ');
    if (AValue.is_object()) {
        AOut += "{\n";
        size_t i = 0;
        for (const auto& [key, member] : AValue.items()) {
            AOut += inner + JsonQuoted(key) + ": ";
            WriteValue(AOut, member, ADepth + 1);
            // Counting against size() puts a comma after every member but the last; an empty
            // object prints "{", a line feed, then "}".
            AOut += ++i < AValue.size() ? ",\n" : "\n";
        }
        AOut += closing + "}";
    } else if (AValue.is_array()) {
        AOut += "[\n";
        size_t i = 0;
        for (const auto& element : AValue) {
            AOut += inner;
            WriteValue(AOut, element, ADepth + 1);
            AOut += ++i < AValue.size() ? ",\n" : "\n";
        }
        AOut += closing + "]";
    } else {
        AOut += ScalarText(AValue);
    }
}

} // namespace

std::string ExportJsonText(const nlohmann::ordered_json& AValue)
{
    std::string text;
    WriteValue(text, AValue, 0);
    text += '\n';
    return text;
}

} // namespace qm
