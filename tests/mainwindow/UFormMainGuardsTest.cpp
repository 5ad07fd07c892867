// The main window's command guards, driven on a real window in capture mode.

#include "mainwindow/UFormMain.h"

#include "model/UCoreTypes.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <stdexcept>

namespace qm {
namespace {

// Each test gets a freshly built main window started in capture mode, so refusals that would
// otherwise open a dialog end up on the status bar, where the tests read them back.
class FormMainGuards : public testing::Test {
protected:
    void SetUp() override
    {
        // The capture argument is what sends dialog-bound palette refusals to the status bar, as
        // the palette test below relies on.
        const std::vector<std::string> args = {"--capture=test"};
        Form = std::make_unique<TFormMain>(&args);
        // The language is set after the window is built, so the Italian texts compared below hold
        // whatever language the machine runs in.
        SetLanguage("it");  // the window takes the system's language
    }
    // The status bar's message field.
    std::string StatusText() const { return Form->StatusBar().Message()->text().toStdString(); }
    // Built anew in each SetUp, so no float, history step or status text carries over between
    // tests.
    std::unique_ptr<TFormMain> Form;
};

// The body runs and true is returned when nothing throws; an ESpriteError turns into a false
// return, with the error's own text shown as the status message.
TEST_F(FormMainGuards, ADocumentRefusalGoesToTheStatusBarAndReportsFailure)
{
    bool ran = false;
    EXPECT_TRUE(Form->RunDocumentCommand([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Form->RunDocumentCommand([] { throw ESpriteError("Il documento deve avere almeno un layer"); }));
    EXPECT_EQ(StatusText(), "Il documento deve avere almeno un layer");
}

TEST_F(FormMainGuards, PaletteRefusalsInCaptureModeStayOnTheStatusBarOnOneLine)
{
    // A locked palette shows a fixed message, not the thrown text: "x" is thrown, yet the status
    // reads the lock message.
    EXPECT_FALSE(Form->RunPaletteCommand([] { throw EPaletteLocked("x"); }));
    EXPECT_EQ(StatusText(), "La palette è bloccata: sbloccala per modificarla");
    EXPECT_FALSE(Form->RunPaletteCommand([] { throw EPaletteLinked("La palette è collegata a un file"); }));
    EXPECT_EQ(StatusText(), "La palette è collegata a un file");
    // Another refusal would open a dialog; capture mode puts it on the status bar instead.
    EXPECT_FALSE(Form->RunPaletteCommand([] { throw EPaletteFull("La palette è piena\r\nRimuovi un colore"); }));
    // The CR LF inside the thrown text is collapsed to one space, so the message fits on a single
    // status line.
    EXPECT_EQ(StatusText(), "La palette è piena Rimuovi un colore");
}

TEST_F(FormMainGuards, ADocumentCommandPutsFloatingContentDownFirst)
{
    // ASSERT stops the test here rather than letting it dereference a null context or document
    // below.
    ASSERT_TRUE(Form->Context() && Form->Document());
    // Index 1 at (3, 3) on layer 0, frame 0 gives the lift something to carry.
    Form->Document()->Cel(0, 0).SetPixel(3, 3, 1);
    ASSERT_TRUE(Form->Context()->BeginLift(false, "Sposta"));
    // After this move the pixel from (3, 3) is expected at (5, 3), two columns to the right.
    Form->Context()->MoveFloatingTo({2, 0});
    // The float is put down before the body runs, so the moved pixel is kept even though the
    // command then throws.
    EXPECT_FALSE(Form->RunDocumentCommand([] { throw ESpriteError("Nessun livello attivo"); }));
    EXPECT_FALSE(Form->Context()->IsFloating());
    EXPECT_TRUE(Form->History()->CanUndo()) << "the float became one undo step before the refusal";
    EXPECT_EQ(Form->Document()->Cel(0, 0).GetPixel(5, 3), 1);
    EXPECT_EQ(StatusText(), "Nessun livello attivo");
}

TEST_F(FormMainGuards, APaletteCommandOnlyCancelsTheEdit)
{
    ASSERT_TRUE(Form->Context() && Form->Document());
    Form->Document()->Cel(0, 0).SetPixel(3, 3, 1);
    ASSERT_TRUE(Form->Context()->BeginLift(false, "Sposta"));
    // Even a command that succeeds ends the lift, but by cancelling it rather than committing it
    // as the document guard does.
    EXPECT_TRUE(Form->RunPaletteCommand([] {}));
    // Cancelling the edit drops the float without an undo step; the cel keeps its pixels.
    EXPECT_FALSE(Form->Context()->IsFloating());
    // No undo step was recorded, which shows the float was cancelled, not committed.
    EXPECT_FALSE(Form->History()->CanUndo());
    // The pixel is still at its original place, because the cancel restores the lifted content.
    EXPECT_EQ(Form->Document()->Cel(0, 0).GetPixel(3, 3), 1);
}

TEST_F(FormMainGuards, UnexpectedErrorsReachTheCaller)
{
    // Only the known refusal types become a false return; any other exception, here a
    // std::logic_error, leaves both guards unchanged.
    EXPECT_THROW(Form->RunDocumentCommand([] { throw std::logic_error("fault"); }), std::logic_error);
    EXPECT_THROW(Form->RunPaletteCommand([] { throw std::logic_error("fault"); }), std::logic_error);
}

} // namespace
} // namespace qm
