#include "model/ULocalization.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Reads the members of a table's top-level object as they stand in the text, repeated names
// included, keeping those whose value is a string; nested values are passed over. The parse
// fails on text that is not JSON and reports whether the top level is an object.
class TTableReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::pair<std::string, std::string>> Members;
    bool RootIsObject = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& AValue) override
    {
        if (FDepth == 1 && RootIsObject) Members.emplace_back(FKey, std::move(AValue));
        return true;
    }
    bool start_object(std::size_t) override
    {
        if (FDepth == 0) RootIsObject = true;
        ++FDepth;
        return true;
    }
    bool key(string_t& AKey) override
    {
        if (FDepth == 1) FKey = AKey;
        return true;
    }
    bool end_object() override
    {
        --FDepth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        ++FDepth;
        return true;
    }
    bool end_array() override
    {
        --FDepth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int FDepth = 0;
    std::string FKey;
};

// The number of conversions of a printf-style text; "%%" is none.
size_t CountPlaceholders(std::string_view AText)
{
    size_t count = 0;
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] != '%') continue;
        if (i + 1 < AText.size() && AText[i + 1] == '%')
            ++i;
        else
            ++count;
    }
    return count;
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
    // Members are taken in the order of the text, each one as written even when its name comes
    // again: a later member overwrites the forward entry, the first keeps the reverse one.
    TTableReader reader;
    if (!nlohmann::json::sax_parse(AJsonText, &reader) || !reader.RootIsObject) return;
    state.Forward.reserve(reader.Members.size());
    state.Reverse.reserve(reader.Members.size());
    for (auto& [name, translation] : reader.Members) {
        if (translation.empty()) continue;
        const size_t sep = name.find(kContextSeparator);
        std::string source = sep == std::string::npos ? name : name.substr(sep + 1);
        state.Reverse.try_emplace(translation, std::move(source));
        state.Forward.insert_or_assign(std::move(name), std::move(translation));
    }
}

namespace {

// Widths and precisions of real texts have a digit or two; a translation asking for millions
// of padding characters does not fit either. A positional placeholder ("%1$05d") counts its
// index and its width apart.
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
            } else if (c == '.' || c == '$') {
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
    // Formatting ignores arguments left over, so a text that lost a placeholder would drop a
    // value without a word: it is not used.
    if (CountPlaceholders(AText) >= CountPlaceholders(AFallback)) {
        try {
            if (HasModestWidths(AText)) return fmt::vsprintf(AText, AArgs);
        } catch (const std::exception&) {
        }
    }
    try {
        if (HasModestWidths(AFallback)) return fmt::vsprintf(AFallback, AArgs);
    } catch (const std::exception&) {
    }
    return std::string(AFallback);
}

} // namespace qm
