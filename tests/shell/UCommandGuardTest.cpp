/*
 * Tests of the two guards that run an edit callback and turn the program's refusals into a
 * TGuardOutcome holding success, where to show the refusal, and its message. GuardDocumentEdit
 * reports every refusal in the status bar with the exception's own text. GuardPaletteEdit shows
 * plain and full-palette refusals in a dialog and locked or linked ones in the status bar, with
 * the locked text translated. Other exceptions pass through both guards. StatusLineText flattens
 * line breaks for the status bar.
 */
#include "shell/UCommandGuard.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

// One edit and the outcome each guard must give for it.
struct TGuardCase {
    const char* Name;
    std::function<void()> Edit;
    bool Succeeded;
    TRefusalDisplay Document;  // how the document guard reports it
    TRefusalDisplay Palette;   // how the palette guard reports it
    // Expected palette-guard message; the document guard's is checked in its own test.
    std::string PaletteMessage;
};

TEST(CommandGuard, EachRefusalIsReportedWhereItsGuardSays)
{
    SetLanguage("it");
    // The palette guard replaces whatever an EPaletteLocked carries with this text, so "own text"
    // never shows.
    const std::string locked = "La palette è bloccata: sbloccala per modificarla";
    const TGuardCase cases[] = {
        {"success", [] {}, true, TRefusalDisplay::None, TRefusalDisplay::None, ""},
        {"plain refusal", [] { throw ESpriteError("Nessun livello"); }, false, TRefusalDisplay::StatusBar,
         TRefusalDisplay::Dialog, "Nessun livello"},
        {"full palette", [] { throw EPaletteFull("La palette ha già 255 colori su 255"); }, false,
         TRefusalDisplay::StatusBar, TRefusalDisplay::Dialog, "La palette ha già 255 colori su 255"},
        {"locked palette", [] { throw EPaletteLocked("own text"); }, false, TRefusalDisplay::StatusBar,
         TRefusalDisplay::StatusBar, locked},
        {"linked palette", [] { throw EPaletteLinked("collegata"); }, false, TRefusalDisplay::StatusBar,
         TRefusalDisplay::StatusBar, "collegata"},
    };
    // The same edit runs through both guards, so one row checks both outcomes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TGuardOutcome document = GuardDocumentEdit(c.Edit);
        EXPECT_EQ(document.Succeeded, c.Succeeded);
        EXPECT_EQ(document.Display, c.Document);
        const TGuardOutcome palette = GuardPaletteEdit(c.Edit);
        EXPECT_EQ(palette.Succeeded, c.Succeeded);
        EXPECT_EQ(palette.Display, c.Palette);
        EXPECT_EQ(palette.Message, c.PaletteMessage);
    }
}

TEST(CommandGuard, TheDocumentGuardShowsTheErrorsOwnMessage)
{
    // Unlike the palette guard, the document guard keeps the locked exception's own message.
    EXPECT_EQ(GuardDocumentEdit([] { throw EPaletteLocked("bloccata a modo suo"); }).Message, "bloccata a modo suo");
}

TEST(CommandGuard, UnexpectedExceptionsPassThroughBothGuards)
{
    // Exceptions that are not refusals, std::logic_error and std::runtime_error, must propagate
    // rather than be reported.
    const auto fault = [] { throw std::logic_error("fault"); };
    EXPECT_THROW(GuardDocumentEdit(fault), std::logic_error);
    EXPECT_THROW(GuardPaletteEdit(fault), std::logic_error);
    EXPECT_THROW(GuardDocumentEdit([] { throw std::runtime_error("io"); }), std::runtime_error);
}

TEST(CommandGuard, TheLockedTextIsTranslated)
{
    // Under English the locked text is the translation and differs from the Italian. The language
    // is set back afterwards.
    SetLanguage("en");
    const TGuardOutcome outcome = GuardPaletteEdit([] { throw EPaletteLocked("x"); });
    EXPECT_EQ(outcome.Message, Translate("La palette è bloccata: sbloccala per modificarla"));
    EXPECT_NE(outcome.Message, "La palette è bloccata: sbloccala per modificarla");
    SetLanguage("it");
}

TEST(CommandGuard, StatusLineTextPutsEveryLineOnOne)
{
    // "\r\n" counts as one break, and a lone "\r" or "\n" as one each. Each break becomes one
    // space: two CRLF give two spaces, and a closing break leaves a trailing space.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {{"a\r\nb", "a b"}, {"a\nb\nc", "a b c"}, {"a\rb", "a b"}, {"a\r\n\r\nb", "a  b"},
                 {"plain", "plain"}, {"", ""}, {"end\r\n", "end "}};
    for (const auto& c : cases) EXPECT_EQ(StatusLineText(c.In), c.Out) << c.In;
}

} // namespace
} // namespace qm
