/*
 * Builds user-facing number texts with the regional decimal separator. It uses an explicit
 * override when one is set, and otherwise the environment's LC_NUMERIC radix, read once and
 * cached. WithRegionalDecimal swaps only the '.' of the last occurrence of the number inside an
 * already formatted text.
 */
#include "tools/UDecimalText.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace qm {

namespace {

std::string GEnvironmentSeparator;
bool GEnvironmentRead = false;
std::string GOverride;

// Reads LC_NUMERIC of the environment without touching the process-wide C locale, which
// printf-style formatting of file texts relies on staying "C".
std::string EnvironmentSeparator()
{
    if (GEnvironmentRead) return GEnvironmentSeparator;
    // The flag is set before the lookup, so a failed newlocale is not retried and the separator
    // stays ".".
    GEnvironmentRead = true;
    GEnvironmentSeparator = ".";
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return GEnvironmentSeparator;
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    // The radix string belongs to the locale object, so it is copied here before freelocale
    // releases it.
    if (radix != nullptr && *radix != '\0') GEnvironmentSeparator = radix;
    freelocale(locale);
    return GEnvironmentSeparator;
}

} // namespace

std::string DecimalSeparator() { return GOverride.empty() ? EnvironmentSeparator() : GOverride; }

void SetDecimalSeparator(std::string AValue) { GOverride = std::move(AValue); }

std::string WithRegionalDecimal(std::string AText, std::string_view ANumber)
{
    const std::string separator = DecimalSeparator();
    const size_t point = ANumber.find('.');
    // A "." separator, or a number with no point such as "12", leaves the text as it is.
    if (separator == "." || point == std::string_view::npos) return AText;
    const size_t at = AText.rfind(ANumber);
    if (at == std::string::npos) return AText;
    // For example, with "," the text "Scala 2.5" and number "2.5" give at 6 and point 1. The
    // character at 7 is replaced, which yields "Scala 2,5".
    AText.replace(at + point, 1, separator);
    return AText;
}

} // namespace qm
