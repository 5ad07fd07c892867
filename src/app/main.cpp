// The editor's entry: hand the files to an editor that is already running, or start one.

#include "effects/UEffectsBuiltin.h"
#include "mainwindow/UEditorApplication.h"
#include "mainwindow/UFormMain.h"
#include "scripting/UScriptExporter.h"
#include "shell/UPreferences.h"
#include "shell/USingleInstance.h"
#include "shell/ui/USingleInstanceWin.h"
#include "shell/ui/USystemFonts.h"

#include <QApplication>

#include <string>
#include <vector>

namespace {

std::vector<std::string> CommandLineArgs(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = CommandLineArgs(argc, argv);
    const std::vector<std::string> paths = qm::ForwardablePaths(args);
    if (!paths.empty()) {
        // The hand-off needs Qt's local sockets, but no window.
        QCoreApplication probe(argc, argv);
        if (qm::SendFilesToRunningInstance(paths)) return 0;
    }
    // The effects and the script exporter every document may use; the window configures the
    // script folders.
    qm::RegisterBuiltinEffects();
    qm::InstallScriptExportHook();
    qm::TEditorApplication app(argc, argv);
    QApplication::setApplicationName("Quillmere");
    qm::RegisterEmbeddedFonts();
    qm::TFormMain form(&args);
    form.show();
    return QApplication::exec();
}
