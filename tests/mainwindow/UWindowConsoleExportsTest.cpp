// Window, then console: what the window's runs of a document's targets write, every kind and a
// script included, the console runs again in place; and after the user changed every target's
// settings, the window runs them again without a question, and so does the console.

#include "export/EveryKindTestSupport.h"

#include "MainWindowTestUtils.h"
#include "shell/ui/ModalAnswers.h"
#include "support/WindowParts.h"

#include "files/UFileCommands.h"
#include "tools/UFrameDataOps.h"
#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"

#include <QAction>

#include <filesystem>
#include <map>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

std::map<std::string, std::string> FolderBytes(const fs::path& AFolder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(AFolder))
        if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
    return files;
}

// Runs ARun and closes every modal dialog it opens, which it counts: none is expected.
int DialogsWhile(const std::function<void()>& ARun)
{
    return static_cast<int>(AnswerEveryModal([](QDialog& ADialog) { ADialog.reject(); }, ARun));
}

class WindowConsoleExports : public TMainWindowTest {};

// "Riesporta tutto" on every document kind with a target of each kind that suits it, then the
// console in place: exit 0 and the window's bytes. The user changes a setting of every target:
// "Riesporta tutto" asks nothing and updates every target, and so does the save's run; the
// console again exits 0 with the bytes the window wrote.
TEST_F(WindowConsoleExports, AfterTheWindowTheConsoleRunsEveryKindAgain)
{
    fs::create_directories(File("scripts"));
    WriteBytes(File("scripts/dump.lua"), kDumpScript);
    StartForm(true);
    ScriptLibrary().Configure(File("scripts"), "", {});
    ScriptLibrary().Refresh();
    InstallScriptExportHook();
    const auto console = [&](const std::string& AProject) {
        return RunCommand(ShellQuote(std::string(QM_BINARY_DIR) + "/QuillmereCli") + " export " + ShellQuote(AProject) +
                          " " + ShellQuote("--script-dir=" + File("scripts")) + " --lang=it 2>&1");
    };
    for (const TDocumentRow& row : EveryKindDocuments()) {
        SCOPED_TRACE(row.Project);
        const fs::path folder = Folder / "out" / row.Project;
        fs::create_directories(folder);
        const auto targetsOf = [&](bool AChanged) {
            TExportTargets targets;
            for (const TKindRow& kind : row.Kinds) targets.Add(KindTarget(kind, folder.string(), AChanged));
            return targets;
        };
        const int32_t count = static_cast<int32_t>(row.Kinds.size());
        auto document = row.Make();
        document->SetExportTargets(targetsOf(false));
        const std::string project = File(std::string(row.Project) + ".quillmere");
        SaveProjectFile(*document, project);
        Form->OpenFile(project);
        ASSERT_EQ(Form->FileName(), project);

        EXPECT_EQ(DialogsWhile([&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); }), 0);
        EXPECT_EQ(Status(), ExportSummaryText(count, 0));
        auto written = FolderBytes(folder);
        TCommandResult run = console(project);
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(FolderBytes(folder), written);

        Form->RunDocumentCommand([&] {
            TFrameDataOps(*Form->Document(), *Form->History()).SetExportTargets(targetsOf(true), "Destinazioni d'export");
        });
        EXPECT_EQ(DialogsWhile([&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); }), 0);
        EXPECT_EQ(Status(), ExportSummaryText(count, 0));
        EXPECT_EQ(DialogsWhile([&] { FindMenuAction(*Form, "File/Salva")->trigger(); }), 0);
        EXPECT_EQ(Status(), "Salvato; " + ExportSummaryText(count, 0));
        written = FolderBytes(folder);
        run = console(project);
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_EQ(FolderBytes(folder), written);
    }
    ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
}

} // namespace
} // namespace qm
