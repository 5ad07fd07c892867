#pragma once
// Decimal numbers in texts shown to the user (status line, canvas labels) carry the
// regional decimal separator; numbers in files never come here.

#include <string>
#include <string_view>

namespace qm {

// The separator of the user's numeric locale ("," for it_IT, "." for C), read once from the
// environment unless set; the editor sets it from its toolkit's locale at start-up.
std::string DecimalSeparator();
// An empty value returns to the environment's separator.
void SetDecimalSeparator(std::string AValue);

// AText with the number text ANumber (formatted with "." as printf does) written with the
// regional separator: its last occurrence is replaced, so a translated text around it stays
// as it is. AText is returned unchanged when ANumber does not occur in it.
std::string WithRegionalDecimal(std::string AText, std::string_view ANumber);

} // namespace qm
