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

#include <iostream>

#include <string>
#include <vector>

namespace {

std::vector<std::string> CommandLineArgs(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

// The running editor opened what it could; the files it could not open are named on standard
// error, in the user's language, and the launch ends with an error.
int ReportRefusedFiles(const std::vector<std::string>& APaths)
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
    for (const std::string& path : APaths) {
        const std::string refusal = qm::OpenPathRefusal(qm::CheckOpenPath(path), path);
        if (!refusal.empty()) std::cerr << refusal << '\n';
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qm::PrepareEditorHeap();
    const std::vector<std::string> args = CommandLineArgs(argc, argv);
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
