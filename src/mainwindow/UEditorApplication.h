#pragma once
// The editor's application object: an exception that escapes an event handler is handed to the
// main window's handler (crash log, recovery copies, crash dialog) instead of ending the program.

#include <QApplication>

namespace qm {

class TEditorApplication : public QApplication {
public:
    TEditorApplication(int& AArgc, char** AArgv);
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

} // namespace qm
