/*
 * Tests of HelpRows, which builds the help page as heading, paragraph and shortcut rows from the
 * action shortcuts given and an optional support address. The helpers find the shortcut section
 * and flatten rows to strings for comparing. The tests check section order, margins, paragraph
 * counts, the fixed keys, group headings, the support sentence and translation.
 */
#include "shell/UHelpContent.h"

#include "model/ULocalization.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qm;

namespace {

class HelpContent : public testing::Test {
protected:
    // Expected texts are Italian, so each test starts in Italian. The one that switches language
    // sets it back itself.
    void SetUp() override { SetLanguage("it"); }

    // The rows after the paragraph that opens the shortcut section.
    static std::vector<THelpRow> ShortcutPart(const std::vector<THelpRow>& ARows)
    {
        const auto start = std::find_if(ARows.begin(), ARows.end(), [](const THelpRow& ARow) {
            return ARow.Kind == THelpRowKind::Heading && ARow.Text == Translate("Scorciatoie da tastiera");
        });
        EXPECT_NE(start, ARows.end());
        // Skips the section heading and the paragraph that follows it. A missing heading is
        // reported by EXPECT_NE but still dereferenced.
        return {start + 2, ARows.end()};
    }
    static std::string Describe(const THelpRow& ARow)
    {
        switch (ARow.Kind) {
        // Headings are written as "# text margin" so the margins are compared too.
        case THelpRowKind::Heading: return "# " + ARow.Text + " " + std::to_string(ARow.TopMargin);
        case THelpRowKind::Shortcut: return ARow.Keys + " = " + ARow.Text;
        default: return ARow.Text;
        }
    }
    static std::vector<std::string> Describe(const std::vector<THelpRow>& ARows, size_t ACount)
    {
        std::vector<std::string> result;
        // Takes at most ACount rows, fewer when the list is shorter.
        for (size_t i = 0; i < std::min(ACount, ARows.size()); ++i) result.push_back(Describe(ARows[i]));
        return result;
    }
};

} // namespace

TEST_F(HelpContent, SectionsInOrderWithTheirMargins)
{
    const std::vector<THelpRow> rows = HelpRows({}, "");
    std::vector<std::string> headings;
    for (const THelpRow& row : rows)
        if (row.Kind == THelpRowKind::Heading) headings.push_back(row.Text + " " + std::to_string(row.TopMargin));
    // Each section opens at 18, the shortcut section at 26, and the fixed keys at 12 under it.
    EXPECT_EQ(headings, (std::vector<std::string>{
                            "Documenti 0", "Più documenti 18", "Colori e palette 18", "Strumenti 18",
                            "Livelli e animazione 18", "Effetti 18", "Dati di gioco 18", "Spritesheet 18",
                            "Tileset e mappa di prova 18", "Griglie e isometria 18", "Script 18",
                            "Sicurezza del lavoro 18", "Scorciatoie da tastiera 26", "Tasti fissi 12"}));
    // Paragraphs per section, in the order of the headings above.
    std::vector<int> counts;
    // Paragraphs are counted under the most recent heading; the first row must be a heading for
    // back() to exist.
    for (const THelpRow& row : rows) {
        if (row.Kind == THelpRowKind::Heading) counts.push_back(0);
        else if (row.Kind == THelpRowKind::Paragraph) ++counts.back();
    }
    EXPECT_EQ(counts, (std::vector<int>{10, 5, 3, 1, 11, 4, 9, 1, 11, 1, 7, 1, 1, 0}));
}

TEST_F(HelpContent, WithoutShortcutsTheFixedKeysFollowTheParagraph)
{
    const std::vector<THelpRow> part = ShortcutPart(HelpRows({}, ""));
    // With no shortcuts given, the section has the fixed-keys heading followed by 30 fixed rows.
    ASSERT_EQ(part.size(), 31u);
    EXPECT_EQ(Describe(part[0]), "# Tasti fissi 12");
    EXPECT_EQ(Describe(part[1]), "Spazio (tenuto) = Sposta la vista con il mouse");
    EXPECT_EQ(Describe(part[5]), "+  − = Ingrandisce e riduce");
    EXPECT_EQ(Describe(part[30]), "Spazio  /  Ctrl+Su  /  Giù (pannelli) = Apre o chiude il pannello; lo sposta");
}

TEST_F(HelpContent, GroupsBecomeHeadingsWhenTheyChange)
{
    const std::vector<THelpShortcut> shortcuts = {{"", "Senza gruppo", "F1"},
                                                  {"File", "Nuovo", "Ctrl+N"},
                                                  {"File", "Apri", "Ctrl+O"},
                                                  {"Modifica", "Annulla", "Ctrl+Z"},
                                                  {"File", "Salva", "Ctrl+S"}};
    // A group heading appears each time the group changes, including the return to File. The
    // ungrouped first row gets none, and the fixed keys still follow last.
    EXPECT_EQ(Describe(ShortcutPart(HelpRows(shortcuts, "")), 9),
              (std::vector<std::string>{"F1 = Senza gruppo", "# File 12", "Ctrl+N = Nuovo", "Ctrl+O = Apri",
                                        "# Modifica 12", "Ctrl+Z = Annulla", "# File 12", "Ctrl+S = Salva",
                                        "# Tasti fissi 12"}));
}

TEST_F(HelpContent, TheSupportAddressEndsTheReportParagraphOnlyWhenSet)
{
    const auto reportParagraph = [](const std::vector<THelpRow>& ARows) {
        for (const THelpRow& row : ARows)
            if (row.Text.find("Segnala un errore") != std::string::npos) return row.Text;
        return std::string();
    };
    EXPECT_EQ(reportParagraph(HelpRows({}, "")),
              "Aiuto → Segnala un errore prepara il testo di una segnalazione; non invia nulla da solo.");
    // With an address set, the report paragraph gains a closing sentence naming it.
    EXPECT_EQ(reportParagraph(HelpRows({}, "help@example.org")),
              "Aiuto → Segnala un errore prepara il testo di una segnalazione; non invia nulla da solo. Per "
              "inviarla scrivi a help@example.org.");
}

TEST_F(HelpContent, TextsFollowTheLanguage)
{
    SetLanguage("en");
    // In English both the section texts and the fixed-keys heading are translated, while the given
    // shortcut texts appear as passed.
    const std::vector<THelpRow> rows = HelpRows({{"Edit", "Undo", "Ctrl+Z"}}, "");
    EXPECT_EQ(rows.front().Text, "Documents");
    EXPECT_EQ(Describe(ShortcutPart(rows), 3), (std::vector<std::string>{"# Edit 12", "Ctrl+Z = Undo", "# Fixed keys 12"}));
    SetLanguage("it");
}
