#pragma once
// The editor's application object: an exception that escapes an event handler is handed to the
// main window's handler (crash log, recovery copies, crash dialog) instead of ending the program.

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

namespace qm {

class TFormMain;

class TEditorApplication : public QApplication {
public:
    TEditorApplication(int& AArgc, char** AArgv);
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

// Starts the editor as the program does: registers the built-in effects and the script exporter,
// makes the application, its fonts and the main window for AArgs, shows it, calls AOnShown (if
// any) once the event loop runs, and runs the loop to its end.
int RunEditor(int& AArgc, char** AArgv, const std::vector<std::string>& AArgs,
              const std::function<void(TFormMain&)>& AOnShown = {});

// What the editor does once its event loop has ended, before the program's statics go: a closed
// effect dialog's render may still be ending on its own thread, reading the script runtime's
// watchdog and the effect registry, so it is waited for while they are still there.
void FinishEditorRun();

} // namespace qm
