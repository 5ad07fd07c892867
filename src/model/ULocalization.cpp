#include "model/ULocalization.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "model/UResources.h"

namespace qm {
namespace {

constexpr std::string_view kContextSeparator = "\x04";

struct TLanguageState {
    std::string Language = "it";
    std::unordered_map<std::string, std::string> Forward;
    std::unordered_map<std::string, std::string> Reverse;
};

TLanguageState& State()
{
    static TLanguageState state;
    return state;
}

std::string Upper(std::string_view AText)
{
    std::string result(AText);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

} // namespace

std::string LookupTranslation(std::string_view AText)
{
    const auto& forward = State().Forward;
    if (forward.empty()) return std::string(AText);
    auto it = forward.find(std::string(AText));
    return it == forward.end() ? std::string(AText) : it->second;
}

std::string Translate(std::string_view AText) { return LookupTranslation(AText); }

std::string TranslateWithContext(std::string_view AContext, std::string_view AText)
{
    std::string key(AContext);
    key += kContextSeparator;
    key += AText;
    std::string result = LookupTranslation(key);
    if (result.find(kContextSeparator) != std::string::npos) return std::string(AText);
    return result;
}

std::string SourceTextOf(std::string_view AText)
{
    const auto& reverse = State().Reverse;
    auto it = reverse.find(std::string(AText));
    return it == reverse.end() ? std::string(AText) : it->second;
}

bool IsSupportedLanguage(std::string_view ACode)
{
    return ACode == "it" || ACode == "en" || ACode == "fr" || ACode == "es" || ACode == "de";
}

std::string NormalizeLanguage(std::string_view ALocale)
{
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!ALocale.empty() && isBlank(ALocale.front())) ALocale.remove_prefix(1);
    while (!ALocale.empty() && isBlank(ALocale.back())) ALocale.remove_suffix(1);
    std::string code(ALocale.substr(0, 2));
    for (char& c : code)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return IsSupportedLanguage(code) ? code : "en";
}

void SetLanguage(std::string_view ACode)
{
    const std::string code = IsSupportedLanguage(ACode) ? std::string(ACode) : "en";
    if (code == "it") {
        ApplyTranslations("it", "");
        return;
    }
    const std::string table = LoadLanguageResource(code);  // throws before anything changes
    ApplyTranslations(code, table);
}

std::string CurrentLanguage() { return State().Language; }

std::string LoadLanguageResource(std::string_view ACode)
{
    const std::string name = "LANG_" + Upper(ACode);
    auto data = FindEmbeddedResource(name);
    if (!data) throw std::runtime_error("Resource " + name + " not found");
    std::string_view text = *data;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return std::string(text);
}

void ApplyTranslations(std::string_view ACode, std::string_view AJsonText)
{
    TLanguageState& state = State();
    state.Language = std::string(ACode);
    state.Forward.clear();
    state.Reverse.clear();
    if (AJsonText.empty()) return;
    // ordered_json keeps the members in the order of the text, which decides who wins in Reverse.
    nlohmann::ordered_json root = nlohmann::ordered_json::parse(AJsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return;
    for (const auto& [name, value] : root.items()) {
        if (!value.is_string()) continue;
        const std::string& translation = value.get_ref<const std::string&>();
        if (translation.empty()) continue;
        state.Forward[name] = translation;
        const size_t sep = name.find(kContextSeparator);
        std::string source = sep == std::string::npos ? name : name.substr(sep + 1);
        state.Reverse.try_emplace(translation, std::move(source));
    }
}

namespace {

// Widths and precisions of real texts have a digit or two; a translation asking for millions
// of padding characters does not fit either.
bool HasModestWidths(std::string_view AText)
{
    constexpr size_t kMaxDigits = 3;
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] != '%') continue;
        size_t digits = 0;
        for (++i; i < AText.size(); ++i) {
            const char c = AText[i];
            if (c >= '0' && c <= '9') {
                if (++digits > kMaxDigits) return false;
            } else if (c == '.') {
                digits = 0;
            } else if (c != '-' && c != '+' && c != ' ' && c != '#') {
                break;
            }
        }
    }
    return true;
}

} // namespace

std::string FormatPrintf(std::string_view AText, std::string_view AFallback, fmt::printf_args AArgs)
{
    try {
        if (HasModestWidths(AText)) return fmt::vsprintf(AText, AArgs);
    } catch (const std::exception&) {
    }
    try {
        if (HasModestWidths(AFallback)) return fmt::vsprintf(AFallback, AArgs);
    } catch (const std::exception&) {
    }
    return std::string(AFallback);
}

} // namespace qm
