#pragma once
// Texts about a number of things, in the number the interface language gives that count.

#include "model/ULocalization.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Whether the interface language speaks of ACount things in the singular: one thing, and in
// French none as well.
bool IsSingularCount(int64_t ACount);

// A text about ACount things: AOne when the interface language puts ACount in the singular, AMany
// otherwise, translated and formatted with AArgs, or with ACount alone when no arguments are
// given. Both forms carry the same placeholders, the count's among them ("%d colore", "%d colori").
// The singular is looked up in the context "singolare", so that a noun the same in both numbers in
// Italian ("%d frame") still has its two forms in the other languages.
template <typename... TArgs>
std::string TranslatePlural(std::string_view AOne, std::string_view AMany, int64_t ACount, const TArgs&... AArgs)
{
    const bool one = IsSingularCount(ACount);
    const std::string text = one ? TranslateWithContext("singolare", AOne) : Translate(AMany);
    const std::string_view source = one ? AOne : AMany;
    if constexpr (sizeof...(TArgs) == 0) return FormatPrintf(text, source, fmt::make_printf_args(ACount));
    else return FormatPrintf(text, source, fmt::make_printf_args(AArgs...));
}

} // namespace qm
