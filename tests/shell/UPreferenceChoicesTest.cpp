/*
 * Checks the two-way mapping between language codes and combo-box indexes, where index 0 holds the
 * empty code and any unknown, upper-case or out-of-range input maps to it.
 */
#include "shell/UPreferenceChoices.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(PreferenceChoices, LanguageCodesMapToComboIndexesAndBack)
{
    const struct { const char* code; int index; } cases[] = {
        {"", 0}, {"it", 1}, {"en", 2}, {"fr", 3}, {"es", 4}, {"de", 5}, {"pt", 0}, {"EN", 0}};
    for (const auto& c : cases) EXPECT_EQ(LanguageComboIndex(c.code), c.index) << c.code;
    EXPECT_EQ(LanguageCodeAt(0), "");
    EXPECT_EQ(LanguageCodeAt(-1), "");
    EXPECT_EQ(LanguageCodeAt(6), "");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(LanguageComboIndex(LanguageCodeAt(i)), i);
}
