// The crash dialog and the question about export destinations outside the project's folder.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "shell/ui/UFormImportReport.h"

#include <QDialog>

namespace qm {

// Uses a static registrar rather than an unnamed namespace.
static const TScreenshotRegistrar registrar({
    {"crash-dialog",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // CreateCrashDialog returns a raw pointer, which is wrapped here. The arguments are an
         // exception name, 2 and a log file path.
         std::unique_ptr<QWidget> dialog(AMain.CreateCrashDialog(
             "std::bad_alloc", 2, "/home/artista/.config/Quillmere/logs/crash-20261213-171500.txt"));
         // Drops any parent the dialog has while keeping its window flags. The unique_ptr then is
         // its only owner, and it stays a top-level window.
         dialog->setParent(nullptr, dialog->windowFlags());
         return dialog;
     }},
    {"export-destinations",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         // Two export paths, a flag, and "Esporta" as the confirm caption.
         return std::make_unique<TFormImportReport>(
             nullptr, AMain.Theme(), Translate("Destinazioni d'export"),
             Translate("Questo progetto esporta anche fuori dalla sua cartella, in questi file. Eseguire questi export? La risposta vale finché il documento resta aperto."),
             std::vector<std::string>{"/home/artista/giochi/eroe/sprites/eroe.png",
                                      "/home/artista/giochi/eroe/sprites/eroe.json"},
             true, "Esporta");
     }},
});

} // namespace qm
