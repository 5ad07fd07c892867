#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UText.h"

using namespace qm;

namespace {

// Every test leaves the process in Italian, as it starts.
class LocalizationTest : public ::testing::Test {
protected:
    void TearDown() override { SetLanguage("it"); }
};

} // namespace

TEST_F(LocalizationTest, ItalianIsTheStartingLanguageAndNeedsNoTable)
{
    EXPECT_EQ(CurrentLanguage(), "it");
    EXPECT_EQ(Translate("Annulla"), "Annulla");
}

TEST_F(LocalizationTest, EmbeddedTablesTranslateAndItalianRestores)
{
    SetLanguage("en");
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_EQ(Translate("Dimensione non valida: %d x %d"), "Invalid size: %d x %d");
    EXPECT_EQ(Translate("Testo che nessuna tabella contiene"), "Testo che nessuna tabella contiene");
    SetLanguage("de");
    EXPECT_EQ(Translate("Riga fuori dai bordi: %d"), "Zeile außerhalb der Grenzen: %d");
    SetLanguage("it");
    EXPECT_EQ(Translate("Dimensione non valida: %d x %d"), "Dimensione non valida: %d x %d");
}

TEST_F(LocalizationTest, UnsupportedOrCapitalCodesLoadEnglish)
{
    for (const char* code : {"EN", "pt", "", "xx"}) {
        SCOPED_TRACE(code);
        SetLanguage("fr");
        SetLanguage(code);
        EXPECT_EQ(CurrentLanguage(), "en");
        EXPECT_EQ(Translate("Riga fuori dai bordi: %d"), "Row out of bounds: %d");
    }
}

TEST_F(LocalizationTest, ContextLookupsFallBackToTheSourceText)
{
    ApplyTranslations("en", R"({"menu\u0004Annulla": "Undo", "Annulla": "Cancel"})");
    EXPECT_EQ(TranslateWithContext("menu", "Annulla"), "Undo");
    EXPECT_EQ(TranslateWithContext("palette", "Annulla"), "Annulla");
    EXPECT_EQ(Translate("Annulla"), "Cancel");
}

TEST_F(LocalizationTest, SourceTextOfFindsTheFirstSourceWithoutContext)
{
    ApplyTranslations("en", R"({"Chiudi": "Close", "Fine": "Close", "menu\u0004Annulla": "Undo"})");
    EXPECT_EQ(SourceTextOf("Close"), "Chiudi");
    EXPECT_EQ(SourceTextOf("Undo"), "Annulla");
    EXPECT_EQ(SourceTextOf("Nothing"), "Nothing");
}

// The reverse lookup answers by the table's order, whichever of a translation's sources was
// translated last.
TEST_F(LocalizationTest, SourceTextOfAnswersByTheTablesOrderWhateverWasTranslatedLast)
{
    ApplyTranslations("en", R"({"Scuro": "Black", "Nero": "Black", "Chiudi": "Close"})");
    EXPECT_EQ(Translate("Nero"), "Black");
    EXPECT_EQ(SourceTextOf("Black"), "Scuro");
    EXPECT_EQ(Translate("Scuro"), "Black");
    EXPECT_EQ(Translate("Nero"), "Black");
    EXPECT_EQ(SourceTextOf("Black"), "Scuro");
    EXPECT_EQ(SourceTextOf("Close"), "Chiudi");
}

// A text kept with its source and arguments reads, after any order of switches, as the same text
// made in the language in force: formats with translated, plain and numeric arguments, nested
// texts, and sources whose translation another source shares. A plain argument stays as given.
TEST_F(LocalizationTest, AKeptTextReadsAsTheSameTextMadeInTheLanguageInForce)
{
    const struct {
        const char* Name;
        std::function<TText()> Keep;
        std::function<std::string()> Make;
    } cases[] = {
        {"format of a translated name", [] { return TText::TranslateFmt("Effetto: %s", TText::Translate("Ombra proiettata")); },
         [] { return TranslateFmt("Effetto: %s", Translate("Ombra proiettata")); }},
        {"format of a name another source shares",
         [] { return TText::TranslateFmt("Modifica l'effetto: %s", TText::Translate("Fulmine")); },
         [] { return TranslateFmt("Modifica l'effetto: %s", Translate("Fulmine")); }},
        {"format of a number", [] { return TText::TranslateFmt("Ruota di %d°", -90); },
         [] { return TranslateFmt("Ruota di %d°", -90); }},
        {"format of a plain text", [] { return TText::TranslateFmt("Togli il carattere %s", "Nero"); },
         [] { return TranslateFmt("Togli il carattere %s", std::string("Nero")); }},
        {"source another source shares", [] { return TText::Translate("Pivot"); }, [] { return Translate("Pivot"); }},
        {"plain source", [] { return TText::Translate("Rinomina livello"); },
         [] { return Translate("Rinomina livello"); }},
        {"shown text read back", [] { return TText(Translate("Rinomina livello")); },
         [] { return Translate("Rinomina livello"); }},
        {"verbatim", [] { return TText::Verbatim("Nero"); }, [] { return std::string("Nero"); }},
        {"joined with a text of a context",
         [] { return TText::Joined(TText::Translate("Palette "), TText::TranslateWithContext("palette", "Grigi 8")); },
         [] { return Translate("Palette ") + TranslateWithContext("palette", "Grigi 8"); }},
    };
    const std::vector<std::vector<const char*>> orders = {{"de", "fr", "it", "en", "es"}, {"fr", "es", "en", "it", "de"}};
    for (const auto& c : cases) {
        for (const char* start : {"it", "de", "fr"}) {
            for (const std::vector<const char*>& order : orders) {
                SCOPED_TRACE(std::string(c.Name) + ", made in " + start + ", then " + order.front());
                SetLanguage(start);
                const TText text = c.Keep();
                EXPECT_EQ(text.Shown(), c.Make());
                for (const char* language : order) {
                    SetLanguage(language);
                    // Texts made and translated in between change nothing.
                    Translate("Lampo");
                    Translate("Fulcro");
                    EXPECT_EQ(text.Shown(), c.Make()) << language;
                }
            }
        }
    }
    SetLanguage("de");
    EXPECT_EQ(TText::TranslateFmt("Effetto: %s", TText::Translate("Ombra proiettata")).Shown(), "Effekt: Schlagschatten");
}

TEST_F(LocalizationTest, RepeatedMembersAreTakenAsWritten)
{
    // "Chiudi" comes twice: the later value wins the lookup, and each value still finds the
    // first source text that gives it.
    ApplyTranslations("en", R"({"Chiudi": "Close", "Fine": "End", "Chiudi": "Shut", "Esci": "Close",
                                "Termina": "Shut", "Nested": {"Chiudi": "Nope"}, "Lista": ["Chiudi"]})");
    EXPECT_EQ(Translate("Chiudi"), "Shut");
    EXPECT_EQ(Translate("Fine"), "End");
    EXPECT_EQ(SourceTextOf("Close"), "Chiudi");
    EXPECT_EQ(SourceTextOf("Shut"), "Chiudi");
    EXPECT_EQ(SourceTextOf("End"), "Fine");
    EXPECT_EQ(SourceTextOf("Nope"), "Nope");
    EXPECT_EQ(Translate("Nested"), "Nested");
    EXPECT_EQ(Translate("Lista"), "Lista");
}

TEST_F(LocalizationTest, LookupsBothWaysFollowTheTableInForce)
{
    ApplyTranslations("en", R"({"Chiudi": "Close", "Salva": "Save"})");
    EXPECT_EQ(SourceTextOf("Close"), "Chiudi");
    ApplyTranslations("fr", R"({"Chiudi": "Fermer", "Apri": "Ouvrir", "Numero": 5, "Esci": "Quitter"})");
    EXPECT_EQ(SourceTextOf("Close"), "Close");
    EXPECT_EQ(SourceTextOf("Quitter"), "Esci");
    EXPECT_EQ(Translate("Salva"), "Salva");
    EXPECT_EQ(Translate("Esci"), "Quitter");
    EXPECT_EQ(Translate("Numero"), "Numero");
    SetLanguage("it");
    EXPECT_EQ(SourceTextOf("Ouvrir"), "Ouvrir");
    EXPECT_EQ(Translate("Apri"), "Apri");
}

TEST_F(LocalizationTest, MalformedTablesAddNothingAndRaiseNothing)
{
    const char* cases[] = {R"(["Nero", "Black"])", "{not json", R"({"Nero": 5, "Bianco": {}, "Rosso": ""})",
                           R"("Nero")", R"({"Nero": "Black"} {"Bianco": "White"})"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        ApplyTranslations("en", R"({"Nero": "Black"})");
        EXPECT_NO_THROW(ApplyTranslations("en", text));
        EXPECT_EQ(CurrentLanguage(), "en");
        EXPECT_EQ(Translate("Nero"), "Nero");
        EXPECT_EQ(Translate("Bianco"), "Bianco");
    }
}

TEST_F(LocalizationTest, NormalizeLanguageKeepsSupportedPrefixes)
{
    const struct { const char* locale; const char* code; } cases[] = {
        {"it-IT", "it"}, {"  FR-ca ", "fr"}, {"pt-BR", "en"}, {"", "en"}, {"de", "de"}, {"e", "en"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(NormalizeLanguage(c.locale), c.code);
    }
}

TEST_F(LocalizationTest, TranslateFmtFormatsAndFallsBackWhenTheTranslationDoesNotFit)
{
    EXPECT_EQ(TranslateFmt("Dimensione non valida: %d x %d", 0, 5), "Dimensione non valida: 0 x 5");
    ApplyTranslations("en", R"({"Livello %d di %s": "Layer %s of %s", "Valore %.2f": "Value %.2f"})");
    EXPECT_EQ(TranslateFmt("Valore %.2f", 1.5), "Value 1.50");
    // The translation asks for a string where a number is given: the Italian text is used.
    EXPECT_EQ(TranslateFmt("Livello %d di %s", 3, std::string("Sfondo")), "Livello 3 di Sfondo");
    // A translation that lost a placeholder would drop a value: the Italian text is used.
    ApplyTranslations("en", R"({"Livello %d di %s": "Layer %d", "Cento %%": "Hundred %%", "Fatto": "Done %d"})");
    EXPECT_EQ(TranslateFmt("Livello %d di %s", 3, std::string("Sfondo")), "Livello 3 di Sfondo");
    EXPECT_EQ(TranslateFmt("Cento %%"), "Hundred %");
    EXPECT_EQ(TranslateFmt("Fatto"), "Fatto");
    // Even a source text that does not fit its arguments never crashes.
    EXPECT_EQ(TranslateFmt("Solo %d", std::string("testo")), "Solo %d");
    // A translation asking for a huge padding falls back instead of filling memory (found by
    // fuzzing the language tables).
    ApplyTranslations("en", R"({"Livello %d di %s": "Layer %0000211817575x of %s", "Riga %d": "Row %5.2d"})");
    EXPECT_EQ(TranslateFmt("Livello %d di %s", 3, std::string("Sfondo")), "Livello 3 di Sfondo");
    EXPECT_EQ(TranslateFmt("Riga %d", 4), "Row    04");
    // The same with positional placeholders.
    ApplyTranslations("en", R"({"Riga %d": "Row %1$0222222222d", "Colonna %d": "Column %1$4d"})");
    EXPECT_EQ(TranslateFmt("Riga %d", 4), "Riga 4");
    EXPECT_EQ(TranslateFmt("Colonna %d", 7), "Column    7");
}

// A count picks its form by the rule of the interface language, in the embedded tables: one thing
// in the singular (in French none as well), other counts in the plural, with a noun that Italian
// writes alike in both numbers still told apart in the other languages; the count may stand after
// other values.
TEST_F(LocalizationTest, CountsTakeTheNumberTheirLanguageGivesThem)
{
    const struct {
        const char* Language;
        int64_t Count;
        const char* Colours;
        const char* Files;
        const char* Palette;
    } rows[] = {
        {"it", 0, "0 colori", "0 file", "Palette Bosco: 0 colori"},
        {"it", 1, "1 colore", "1 file", "Palette Bosco: 1 colore"},
        {"it", 2, "2 colori", "2 file", "Palette Bosco: 2 colori"},
        {"en", 1, "1 colour", "1 file", "Palette Bosco: 1 colour"},
        {"en", 0, "0 colours", "0 files", "Palette Bosco: 0 colours"},
        {"en", 21, "21 colours", "21 files", "Palette Bosco: 21 colours"},
        {"de", 1, "1 Farbe", "1 Datei", "Palette Bosco: 1 Farbe"},
        {"de", 3, "3 Farben", "3 Dateien", "Palette Bosco: 3 Farben"},
        {"es", 1, "1 color", "1 archivo", "Paleta Bosco: 1 color"},
        {"es", 2, "2 colores", "2 archivos", "Paleta Bosco: 2 colores"},
        {"fr", 0, "0 couleur", "0 fichier", "Palette Bosco : 0 couleur"},
        {"fr", 1, "1 couleur", "1 fichier", "Palette Bosco : 1 couleur"},
        {"fr", 2, "2 couleurs", "2 fichiers", "Palette Bosco : 2 couleurs"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Language) + " " + std::to_string(row.Count));
        SetLanguage(row.Language);
        EXPECT_EQ(TranslatePlural("%d colore", "%d colori", row.Count), row.Colours);
        EXPECT_EQ(TranslatePlural("%d file", "%d file", row.Count), row.Files);
        EXPECT_EQ(TranslatePlural("Palette %s: %d colore", "Palette %s: %d colori", row.Count, std::string("Bosco"), row.Count),
                  row.Palette);
    }
}
