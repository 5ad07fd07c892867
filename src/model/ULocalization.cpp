#include "model/ULocalization.h"
#include "model/USourceTexts.h"
#include "model/UText.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fmt/args.h>
#include <nlohmann/json.hpp>

#include "model/UResources.h"

namespace qm {
namespace {

constexpr std::string_view kContextSeparator = "\x04";

// A table's texts lie back to back in one buffer; the lookups are sorted views into it, so a
// table of thousands of entries costs a few allocations and a lookup none.
using TTextPair = std::pair<std::string_view, std::string_view>;

struct TLanguageState {
    std::string Language = "it";
    std::string Texts;
    std::vector<TTextPair> Forward;  // name (context and source) -> translation, sorted by name
    // Translation -> the first source text that gives it in the table's order, sorted by
    // translation. Both are only read between changes of language, on worker threads too.
    std::vector<TTextPair> Reverse;
};

TLanguageState& State()
{
    static TLanguageState state;
    return state;
}

// A text of the table: where it lies in the buffer.
struct TTextSpan {
    size_t Offset = 0;
    size_t Length = 0;
};

// Reads the members of a table's top-level object as they stand in the text, repeated names
// included, keeping those whose value is a string; nested values are passed over. Names and
// values go, decoded, to the end of ATexts. The parse fails on text that is not JSON and reports
// whether the top level is an object.
class TTableReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit TTableReader(std::string& ATexts) : FTexts(ATexts) {}

    std::vector<std::pair<TTextSpan, TTextSpan>> Members;
    bool RootIsObject = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& AValue) override
    {
        if (FDepth == 1 && RootIsObject) Members.emplace_back(FKey, Append(AValue));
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
        // A name whose value is not a string leaves its text behind unused: rare, and harmless.
        if (FDepth == 1) FKey = Append(AKey);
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
    TTextSpan Append(const std::string& AText)
    {
        const TTextSpan span{FTexts.size(), AText.size()};
        FTexts += AText;
        return span;
    }

    std::string& FTexts;
    int FDepth = 0;
    TTextSpan FKey;
};

// The entry of a sorted table for AText, or null.
const TTextPair* FindText(const std::vector<TTextPair>& ATable, std::string_view AText)
{
    const auto it = std::lower_bound(ATable.begin(), ATable.end(), AText,
                                     [](const TTextPair& AEntry, std::string_view AKey) { return AEntry.first < AKey; });
    return it != ATable.end() && it->first == AText ? &*it : nullptr;
}

// Sorts a table by its first texts and keeps one entry for each: the first of the text's entries
// or the last, in the order they were added.
void SortKeeping(std::vector<TTextPair>& ATable, bool AKeepLast)
{
    if (AKeepLast) std::reverse(ATable.begin(), ATable.end());
    std::stable_sort(ATable.begin(), ATable.end(),
                     [](const TTextPair& A, const TTextPair& B) { return A.first < B.first; });
    ATable.erase(std::unique(ATable.begin(), ATable.end(),
                             [](const TTextPair& A, const TTextPair& B) { return A.first == B.first; }),
                 ATable.end());
}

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
    const TTextPair* entry = FindText(State().Forward, AText);
    return std::string(entry ? entry->second : AText);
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
    const TTextPair* entry = FindText(State().Reverse, AText);
    return std::string(entry ? entry->second : AText);
}

std::vector<std::string> SourcesOf(std::string_view AText)
{
    std::vector<std::string> sources;
    for (const auto& [name, translation] : State().Forward) {
        if (translation != AText) continue;
        const size_t sep = name.find(kContextSeparator);
        std::string source(sep == std::string_view::npos ? name : name.substr(sep + 1));
        if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(std::move(source));
    }
    return sources;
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

namespace {

// The embedded table of a language, without its byte-order mark.
std::string_view LanguageResourceText(std::string_view ACode)
{
    const std::string name = "LANG_" + Upper(ACode);
    auto data = FindEmbeddedResource(name);
    if (!data) throw std::runtime_error("Resource " + name + " not found");
    std::string_view text = *data;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

} // namespace

void SetLanguage(std::string_view ACode)
{
    const std::string code = IsSupportedLanguage(ACode) ? std::string(ACode) : "en";
    if (code == "it") {
        ApplyTranslations("it", "");
        return;
    }
    ApplyTranslations(code, LanguageResourceText(code));  // throws before anything changes
}

std::string CurrentLanguage() { return State().Language; }

std::string LoadLanguageResource(std::string_view ACode) { return std::string(LanguageResourceText(ACode)); }

void ApplyTranslations(std::string_view ACode, std::string_view AJsonText)
{
    TLanguageState& state = State();
    state.Language = std::string(ACode);
    state.Forward.clear();
    state.Reverse.clear();
    state.Texts.clear();
    if (AJsonText.empty()) return;
    // Members are taken in the order of the text, each one as written even when its name comes
    // again: a later member overwrites the forward entry, the first keeps the reverse one.
    std::string texts;
    texts.reserve(AJsonText.size());
    TTableReader reader(texts);
    // Each member has at least four quotes.
    reader.Members.reserve(static_cast<size_t>(std::count(AJsonText.begin(), AJsonText.end(), '"')) / 4 + 1);
    if (!nlohmann::json::sax_parse(AJsonText, &reader) || !reader.RootIsObject) return;
    // The views are taken once every text is in: the buffer no longer moves.
    state.Texts = std::move(texts);
    const std::string_view all = state.Texts;
    state.Forward.reserve(reader.Members.size());
    state.Reverse.reserve(reader.Members.size());
    for (const auto& [nameSpan, translationSpan] : reader.Members) {
        if (translationSpan.Length == 0) continue;
        const std::string_view name = all.substr(nameSpan.Offset, nameSpan.Length);
        const std::string_view translation = all.substr(translationSpan.Offset, translationSpan.Length);
        const size_t sep = name.find(kContextSeparator);
        state.Forward.emplace_back(name, translation);
        state.Reverse.emplace_back(translation, sep == std::string_view::npos ? name : name.substr(sep + 1));
    }
    SortKeeping(state.Forward, true);
    SortKeeping(state.Reverse, false);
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

TText::TText(const std::string& AShown) : FKind(TKind::Source), FText(SourceTextOf(AShown)) {}

TText TText::Translate(std::string ASource)
{
    TText text;
    text.FKind = TKind::Source;
    text.FText = std::move(ASource);
    return text;
}

TText TText::TranslateWithContext(std::string AContext, std::string ASource)
{
    TText text = Translate(std::move(ASource));
    text.FContext = std::move(AContext);
    return text;
}

TText TText::Verbatim(std::string AText)
{
    TText text;
    text.FText = std::move(AText);
    return text;
}

TText TText::Joined(const TText& AFirst, const TText& ASecond)
{
    TText text;
    text.FKind = TKind::Join;
    text.FArgs = {std::make_shared<const TText>(AFirst), std::make_shared<const TText>(ASecond)};
    return text;
}

std::string TText::Shown() const
{
    switch (FKind) {
    case TKind::Verbatim: return FText;
    case TKind::Source: return FContext.empty() ? qm::Translate(FText) : qm::TranslateWithContext(FContext, FText);
    case TKind::Format: break;
    case TKind::Join: {
        std::string joined;
        for (const TArg& part : FArgs) joined += std::get<std::shared_ptr<const TText>>(part)->Shown();
        return joined;
    }
    }
    fmt::dynamic_format_arg_store<fmt::printf_context> args;
    for (const TArg& arg : FArgs)
        std::visit(
            [&args](const auto& AValue) {
                if constexpr (std::is_same_v<std::decay_t<decltype(AValue)>, std::shared_ptr<const TText>>)
                    args.push_back(AValue->Shown());
                else
                    args.push_back(AValue);
            },
            arg);
    return FormatPrintf(qm::Translate(FText), FText, args);
}

} // namespace qm
