/*
 * Holds the fixed language list of the preferences dialog and maps between stored codes and combo
 * indexes, which keep 0 for the system language.
 */
#include "shell/UPreferenceChoices.h"

namespace qm {

const std::vector<TLanguageChoice>& LanguageChoices()
{
    static const std::vector<TLanguageChoice> choices = {
        {"Italiano", "it"}, {"English", "en"}, {"Français", "fr"}, {"Español", "es"}, {"Deutsch", "de"}};
    return choices;
}

int LanguageComboIndex(const std::string& ACode)
{
    const auto& choices = LanguageChoices();
    for (size_t i = 0; i < choices.size(); ++i)
        if (ACode == choices[i].Code) return static_cast<int>(i) + 1;
    return 0;
}

std::string LanguageCodeAt(int AComboIndex)
{
    const auto& choices = LanguageChoices();
    if (AComboIndex < 1 || AComboIndex > static_cast<int>(choices.size())) return "";
    return choices[AComboIndex - 1].Code;
}

} // namespace qm
