#pragma once
// The interface language and the lookup of Italian source texts in the translation tables.
// Lookups are not synchronised: the language is switched on the user-interface thread only.

#include <string>
#include <string_view>

#include <fmt/printf.h>

namespace qm {

std::string Translate(std::string_view AText);
std::string TranslateWithContext(std::string_view AContext, std::string_view AText);
std::string LookupTranslation(std::string_view AText);
// The source text of a translation of the current language: the first source that gives it in the
// order of the table, whatever was translated before; AText itself when no source translates to it.
// A text that is to be made again in another language keeps its source instead (model/UText.h).
std::string SourceTextOf(std::string_view AText);
bool IsSupportedLanguage(std::string_view ACode);
std::string NormalizeLanguage(std::string_view ALocale);
// Throws std::runtime_error when the language table is not embedded; nothing changes then.
void SetLanguage(std::string_view ACode);
std::string CurrentLanguage();
std::string LoadLanguageResource(std::string_view ACode);
void ApplyTranslations(std::string_view ACode, std::string_view AJsonText);

// Formats a printf-style text ("%d", "%s", "%.2f") with typed arguments. A text whose
// placeholders do not fit the arguments, or that has fewer placeholders than AFallback, falls
// back to AFallback, formatted the same way,
// and to AFallback unformatted when even that does not fit; it never crashes.
std::string FormatPrintf(std::string_view AText, std::string_view AFallback, fmt::printf_args AArgs);

// Marks an Italian source text that is stored now and translated where it is shown, so the
// translation check finds it (tables of tool names, option captions, ...).
constexpr const char* TrNoop(const char* AText) { return AText; }

// Translates AFormat, then formats the translation with the arguments.
template <typename... TArgs>
std::string TranslateFmt(std::string_view AFormat, const TArgs&... AArgs)
{
    return FormatPrintf(Translate(AFormat), AFormat, fmt::make_printf_args(AArgs...));
}

} // namespace qm
