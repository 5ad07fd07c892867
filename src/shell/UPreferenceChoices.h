#pragma once
// The languages the preferences dialog offers after "Lingua del sistema", and how its combo
// indexes map to the stored language codes.

#include <string>
#include <vector>

namespace qm {

struct TLanguageChoice {
    const char* DisplayName;  // shown as it stands, never translated
    const char* Code;
};

// Italiano, English, Français, Español, Deutsch.
const std::vector<TLanguageChoice>& LanguageChoices();
// The combo index of a stored code: 1 + its place in the list, 0 ("Lingua del sistema") for the
// empty code and for any code not offered.
int LanguageComboIndex(const std::string& ACode);
// The code to store for a combo index: "" for the system language, nothing chosen or an index
// past the list.
std::string LanguageCodeAt(int AComboIndex);

} // namespace qm
