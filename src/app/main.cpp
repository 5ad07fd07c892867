// The editor's entry: hand the files to an editor that is already running, or start one.

#include "mainwindow/UEditorApplication.h"
#include "model/UAtomicFile.h"
#include "model/ULocalization.h"
#include "shell/UOpenPaths.h"
#include "shell/UPreferences.h"
#include "shell/UProcessHeap.h"
#include "shell/USingleInstance.h"
#include "shell/ui/USingleInstanceWin.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <iostream>

#include <string>
#include <vector>

namespace {

std::vector<std::string> CommandLineArgs(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

// A launch that says something before any window speaks the language the editor would: the
// preferences' one, else the system's.
void UseEditorLanguage()
{
    qm::TPreferences preferences;
    try {
        // Read only: a bad file is the running editor's business, never moved aside here.
        std::string text = qm::ReadWholeFile(qm::TPreferences::DefaultFileName());
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        preferences.FromJson(text);
    } catch (const std::exception&) {
    }
    qm::SetLanguage(preferences.Language.empty() ? qm::NormalizeLanguage(QLocale::system().name().toStdString())
                                                 : preferences.Language);
}

// The running editor opened what it could and says what it could not in its window; the files
// are named on standard error too, in the user's language, and the launch ends with an error.
int ReportRefusedFiles(const std::vector<std::string>& APaths)
{
    UseEditorLanguage();
    for (const std::string& path : APaths) {
        const std::string refusal = qm::OpenPathRefusal(qm::CheckOpenPath(path), path);
        if (!refusal.empty()) std::cerr << refusal << '\n';
    }
    return 1;
}

// "--help" or "-h": how the editor is started, on standard output; no window opens.
int PrintUsage()
{
    UseEditorLanguage();
    std::cout << "Quillmere [<file>...] [--theme=<name>] [--ui-font=<family>] [--mono-font=<family>]\n"
              << "Quillmere --help\n\n"
              << qm::Translate(
                     "Apre i progetti, i file Aseprite e le immagini PNG indicati; se Quillmere è già aperto, li apre lì in nuove schede.")
              << '\n'
              << qm::Translate("--theme, --ui-font e --mono-font valgono solo per questa esecuzione e non si salvano.")
              << '\n';
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qm::PrepareEditorHeap();
    const std::vector<std::string> args = CommandLineArgs(argc, argv);
    if (std::any_of(args.begin(), args.end(), [](const std::string& AArgument) { return AArgument == "--help" || AArgument == "-h"; }))
        return PrintUsage();
    const std::vector<std::string> paths = qm::ForwardablePaths(args);
    if (!paths.empty()) {
        // The hand-off needs Qt's local sockets, but no window.
        QCoreApplication probe(argc, argv);
        switch (qm::SendFilesToRunningInstance(paths)) {
        case qm::THandOffResult::Taken: return 0;
        case qm::THandOffResult::Refused: return ReportRefusedFiles(paths);
        case qm::THandOffResult::NotTaken: break;
        }
    }
    return qm::RunEditor(argc, argv, args);
}
