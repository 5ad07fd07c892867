// The effect dialog for a few families and the combinations dialog, on the window's sample.

#include "tests/screenshots/ScreenshotWindows.h"

#include "effects/UEffectOps.h"
#include "mainwindow/UFormEffect.h"
#include "mainwindow/UFormEffectCombinations.h"
#include "mainwindow/UFormMain.h"
#include "model/USpriteDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace qm {

namespace {

// Lets the worker deliver the first preview (at most a few seconds).
template <typename TForm>
std::unique_ptr<QWidget> Ready(std::unique_ptr<TForm> AForm)
{
    // Runs pending events in slices of at most 20 ms until the form reports no pending preview or
    // 10000 ms pass. The form is returned either way, converted to a QWidget pointer.
    QElapsedTimer clock;
    clock.start();
    while (AForm->PreviewPending() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return AForm;
}

std::unique_ptr<QWidget> EffectDialog(TFormMain& AMain, const char* AId, bool AEditing)
{
    const TEffect* effect = FindEffect(AId);
    // Returns null when the id names no effect or the window has no document.
    if (!effect || !AMain.Document()) return nullptr;
    const TSpriteDocument& document = *AMain.Document();
    // The dialog starts from the effect's default settings for this document; AEditing is passed
    // through unchanged.
    return Ready(std::make_unique<TFormEffect>(nullptr, AMain.Theme(), document, *effect,
                                               DefaultEffectSettings(*effect, document), 0, 0, AEditing));
}

// The same dialog with its rows scrolled to the end: the frame rows of an animated effect.
std::unique_ptr<QWidget> EffectDialogEnd(TFormMain& AMain, const char* AId)
{
    // If the dialog is null, or has no scroll area named "EffectRows", it is returned unscrolled.
    std::unique_ptr<QWidget> form = EffectDialog(AMain, AId, false);
    if (form)
        if (auto* rows = form->findChild<QScrollArea*>("EffectRows"))
            rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    return form;
}

// Only the lightning entry passes true for AEditing.
const TScreenshotRegistrar registrar({
    {"effect-glow", [](TFormMain& AMain) { return EffectDialog(AMain, "glow", false); }},
    {"effect-fire", [](TFormMain& AMain) { return EffectDialog(AMain, "fire", false); }},
    {"effect-fire-frames", [](TFormMain& AMain) { return EffectDialogEnd(AMain, "fire"); }},
    {"effect-cast-shadow", [](TFormMain& AMain) { return EffectDialog(AMain, "cast-shadow", false); }},
    {"effect-lightning-edit", [](TFormMain& AMain) { return EffectDialog(AMain, "lightning", true); }},
    {"effect-combinations",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         if (!AMain.Document()) return nullptr;
         // One personal combination named "Mia torcia" that lists the glow effect with the
         // settings text "{}".
         const std::vector<TEffectCombination> personal = {{"Mia torcia", false, {{"glow", "{}"}}}};
         // Goes through Ready as well, so its preview can arrive before the grab.
         return Ready(std::make_unique<TFormEffectCombinations>(nullptr, AMain.Theme(), *AMain.Document(), 0, 0,
                                                                personal, "glow", "{}"));
     }},
});

} // namespace

} // namespace qm
