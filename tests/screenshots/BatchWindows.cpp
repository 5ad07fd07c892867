// The batch window: the outline operation with listed files, and the canvas-size panel.

#include "tests/screenshots/ScreenshotWindows.h"

#include "files/UProjectFile.h"
#include "files/ui/UFormBatch.h"
#include "mainwindow/UFormMain.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"

#include <QComboBox>
#include <QTemporaryDir>

namespace qm {

namespace {

// AOperation is the index chosen in the Operation combo: 0, 1 and 2 in the registrations below.
std::unique_ptr<QWidget> BatchWindow(TFormMain& AMain, int AOperation)
{
    // The predicate returns true only for paths ending in "eroe.quillmere", so one of the four
    // listed files is treated differently.
    auto form = std::make_unique<TFormBatch>(
        nullptr, AMain.Theme(), AMain.Library(), "", 0xFF3C7850u, "Contorno",
        [](const std::string& APath) { return APath.ends_with("eroe.quillmere"); }, TBatchOpenApply(),
        TBatchExportRun());
    // Real files, since the window lists only project files that exist.
    QTemporaryDir folder;
    std::vector<std::string> files;
    for (const char* name : {"eroe.quillmere", "nemico.quillmere", "forziere.quillmere", "porta.quillmere"}) {
        // Each file is a 16 x 16 static document with one palette colour, saved for real into the
        // temporary folder.
        const std::string file = folder.path().toStdString() + "/" + name;
        TSpriteDocument document(TDocumentKind::Static, 16, 16);
        document.Palette().Add(0xFF101018u, "");
        SaveProjectFile(document, file);
        files.push_back(file);
    }
    form->AddPaths(files);
    // The combo is found by its object name; a wrong name would give null here.
    form->findChild<QComboBox*>("Operation")->setCurrentIndex(AOperation);
    return form;
}

} // namespace

static const TScreenshotRegistrar registrar({
    {"batch", [](TFormMain& AMain) { return BatchWindow(AMain, 0); }},
    {"batch-palette", [](TFormMain& AMain) { return BatchWindow(AMain, 1); }},
    {"batch-canvas-size", [](TFormMain& AMain) { return BatchWindow(AMain, 2); }},
});

} // namespace qm
