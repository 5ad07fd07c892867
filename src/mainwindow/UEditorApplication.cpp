#include "mainwindow/UEditorApplication.h"

#include "mainwindow/UFormMain.h"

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

} // namespace qm
