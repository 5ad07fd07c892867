/*
 * Tests of FilterCommandItems, which matches a query's words against command items and returns
 * item indices best first. Items are built with the shown text, a source text that is also
 * searched, and their index. The tests cover word-start ranking, the stable order of equal scores,
 * blank and missed queries, accent and case folding, and items whose caption carries another
 * command's name.
 */
#include "shell/UCommandSearch.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Each item gets the given text and source, an empty third field, true, and its index as the last
// field.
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
    // Both items match, but in item 1 both query words start words, so it ranks first. "Copia"
    // does not match and is left out.
    EXPECT_EQ(FilterCommandItems("nuovo liv", items), (std::vector<int>{1, 0}));
    const auto equal = Items({{"Livello › Unisci", ""}, {"Livello › Unisce", ""}, {"Livello › Duplica", ""}});
    // All three match "livello" equally and stay in input order.
    EXPECT_EQ(FilterCommandItems("livello", equal), (std::vector<int>{0, 1, 2}));
}

TEST(CommandSearch, BlankQueriesKeepEveryItemInOrderAndMissesListNothing)
{
    const auto items = Items({{"Zeta", ""}, {"Alfa", ""}, {"Beta lunga lunga", ""}});
    for (const char* query : {"", " ", "    "})
        EXPECT_EQ(FilterCommandItems(query, items), (std::vector<int>{0, 1, 2})) << '"' << query << '"';
    // Every query word must match: "alfa gamma" finds nothing because "gamma" is missing.
    EXPECT_TRUE(FilterCommandItems("gamma", items).empty());
    EXPECT_TRUE(FilterCommandItems("alfa gamma", items).empty());
}

TEST(CommandSearch, AccentsCaseAndTheHiddenSourceAllFind)
{
    // The second item is found only through its source text, "Modifica › Annulla".
    const auto items = Items({{"Colore › Opacità", "Colore › Opacità"}, {"Edit › Undo", "Modifica › Annulla"}});
    for (const char* query : {"opacita", "OPACITÀ", "Opacità"})
        EXPECT_EQ(FilterCommandItems(query, items), (std::vector<int>{0})) << query;
    EXPECT_EQ(FilterCommandItems("annulla", items), (std::vector<int>{1}));
}

// An entry whose caption carries another command's name ("Ripeti Copia trasformata") comes after
// every item that matches by its own name, whatever the scores; matched by its own words it
// keeps its rank.
TEST(CommandSearch, AnEntryMatchedOnlyByTheNameItCarriesComesAfterTheCommands)
{
    std::vector<TCommandItem> items = Items({{"Modifica › Ripeti Copia trasformata", "Modifica/Ripeti"},
                                             {"Modifica › Annulla Copia trasformata", "Modifica/Annulla"},
                                             {"Tileset › Genera › Copia trasformata", "Tileset/Genera/Copia trasformata…"},
                                             {"Modifica › Copia", "Modifica/Copia"}});
    // The first two entries carry the name, while the third is the command with that name.
    items[0].Carried = items[1].Carried = "Copia trasformata";
    EXPECT_EQ(FilterCommandItems("Copia trasformata", items), (std::vector<int>{2, 0, 1}));
    // "copia" matches all four by their own words except where it is carried, so the two carrying
    // entries come last.
    EXPECT_EQ(FilterCommandItems("copia", items), (std::vector<int>{3, 2, 0, 1}));
    // Matched by its own word "ripeti", entry 0 keeps its rank and is the only hit.
    EXPECT_EQ(FilterCommandItems("ripeti", items), (std::vector<int>{0}));
    EXPECT_EQ(FilterCommandItems("ripeti copia", items), (std::vector<int>{0}));
    EXPECT_EQ(FilterCommandItems("modifica", items).front(), 3);
}
