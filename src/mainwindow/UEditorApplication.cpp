#include "mainwindow/UEditorApplication.h"

#include "effects/UEffectsBuiltin.h"
#include "effects/ui/UPreviewWorker.h"
#include "mainwindow/UFormMain.h"
#include "scripting/UScriptExporter.h"
#include "shell/ui/USystemFonts.h"

#include <QTimer>

#include <exception>
#include <iostream>

namespace qm {

TEditorApplication::TEditorApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {}

bool TEditorApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        for (QWidget* widget : topLevelWidgets())
            if (auto* form = qobject_cast<TFormMain*>(widget)) {
                form->AppException(std::current_exception());
                return false;
            }
        // No window to tell: the error goes to standard error and the event counts as unhandled.
        try {
            throw;
        } catch (const std::exception& e) {
            std::cerr << "Quillmere: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "Quillmere: unknown exception\n";
        }
        return false;
    }
}

int RunEditor(int& AArgc, char** AArgv, const std::vector<std::string>& AArgs,
              const std::function<void(TFormMain&)>& AOnShown)
{
    // The effects and the script exporter every document may use; the window configures the
    // script folders.
    RegisterBuiltinEffects();
    InstallScriptExportHook();
    TEditorApplication app(AArgc, AArgv);
    QApplication::setApplicationName("Quillmere");
    // The default families before the window; the window registers the bundled families its
    // preferences choose, the others when first asked for.
    RegisterStartupFonts();
    TFormMain form(&AArgs);
    form.show();
    if (AOnShown) QTimer::singleShot(0, &form, [&form, &AOnShown] { AOnShown(form); });
    const int result = QApplication::exec();
    FinishEditorRun();
    return result;
}

void FinishEditorRun() { JoinRetiredPreviewWorkers(); }

} // namespace qm
