#include "shell/UCommandSearch.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

std::vector<TCommandItem> Items(const std::vector<std::pair<std::string, std::string>>& ANames)
{
    std::vector<TCommandItem> items;
    for (size_t i = 0; i < ANames.size(); ++i)
        items.push_back({ANames[i].first, ANames[i].second, "", true, static_cast<int>(i)});
    return items;
}

} // namespace

TEST(CommandSearch, RanksWordStartsAboveInnerMatchesAndKeepsOrderOfEqualScores)
{
    // Same length: "nuovo livello" starts two words; in "rinnuovo livell" one word is inside another.
    const auto items = Items({{"File › Rinuovo livello", ""}, {"File › Nuovo livello", ""}, {"Modifica › Copia", ""}});
    EXPECT_EQ(FilterCommandItems("nuovo liv", items), (std::vector<int>{1, 0}));
    const auto equal = Items({{"Livello › Unisci", ""}, {"Livello › Unisce", ""}, {"Livello › Duplica", ""}});
    EXPECT_EQ(FilterCommandItems("livello", equal), (std::vector<int>{0, 1, 2}));
}

TEST(CommandSearch, BlankQueriesKeepEveryItemInOrderAndMissesListNothing)
{
    const auto items = Items({{"Zeta", ""}, {"Alfa", ""}, {"Beta lunga lunga", ""}});
    for (const char* query : {"", " ", "    "})
        EXPECT_EQ(FilterCommandItems(query, items), (std::vector<int>{0, 1, 2})) << '"' << query << '"';
    EXPECT_TRUE(FilterCommandItems("gamma", items).empty());
    EXPECT_TRUE(FilterCommandItems("alfa gamma", items).empty());
}

TEST(CommandSearch, AccentsCaseAndTheHiddenSourceAllFind)
{
    const auto items = Items({{"Colore › Opacità", "Colore › Opacità"}, {"Edit › Undo", "Modifica › Annulla"}});
    for (const char* query : {"opacita", "OPACITÀ", "Opacità"})
        EXPECT_EQ(FilterCommandItems(query, items), (std::vector<int>{0})) << query;
    EXPECT_EQ(FilterCommandItems("annulla", items), (std::vector<int>{1}));
}
