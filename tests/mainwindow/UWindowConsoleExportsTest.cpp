// Window, then console: what the window's runs of a document's targets write, every kind and a
// script included, the console runs again in place; and after the user changed every target's
// settings, the window runs them again without a question, and so does the console.

#include "export/EarlierMarksTestSupport.h"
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
#include "support/TestPaths.h"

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

// Three sheet targets of one file name (outputs 1, 2 and 3, in folders of their own) find their
// files as a release before this one marked them, in every form it did: "Riesporta tutto" and
// the save replace them without a question, and each file carries its output's mark now.
TEST_F(WindowConsoleExports, MarksOfEveryEarlierFormAreReplacedWithoutAQuestion)
{
    StartForm(true);
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 4, 4);
    document->Palette().Add(0xFFFF0000u, "rosso");
    document->AddFrame(-1, 100);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    TExportTargets targets;
    for (int32_t output = 1; output <= 3; ++output) {
        TExportTarget target = TExportTarget::Default(TExportKind::Sheet);
        target.Path = File("o" + std::to_string(output) + "/hero.png");
        targets.Add(target);
    }
    document->SetExportTargets(targets);
    const std::string project = File("p.quillmere");
    SaveProjectFile(*document, project);
    Form->OpenFile(project);
    ASSERT_EQ(Form->FileName(), project);
    const auto marked = [&](size_t AForm) {
        for (int32_t output = 1; output <= 3; ++output) {
            const std::vector<TEarlierMark> marks = EarlierSheetMarks("../p.quillmere", output);
            // The first output's own forms are more: the others keep their last one.
            WriteMarkedSheetFiles(*document, Folder / ("o" + std::to_string(output)), marks[std::min(AForm, marks.size() - 1)].Text);
        }
    };
    const auto expectCurrent = [&] {
        for (int32_t output = 1; output <= 3; ++output)
            for (const char* file : {"hero.png", "hero.json"})
                EXPECT_EQ(ReadExportMark(File("o" + std::to_string(output) + "/" + file)),
                          CurrentSheetMark("../p.quillmere", output))
                    << output << " " << file;
    };
    for (size_t form = 0; form < EarlierSheetMarks("../p.quillmere", 1).size(); ++form) {
        SCOPED_TRACE(EarlierSheetMarks("../p.quillmere", 1)[form].Form);
        marked(form);
        EXPECT_EQ(DialogsWhile([&] { FindMenuAction(*Form, "File/Riesporta tutto")->trigger(); }), 0);
        EXPECT_EQ(Status(), ExportSummaryText(3, 0));
        expectCurrent();
        marked(form);
        EXPECT_EQ(DialogsWhile([&] { FindMenuAction(*Form, "File/Salva")->trigger(); }), 0);
        EXPECT_EQ(Status(), "Salvato; " + ExportSummaryText(3, 0));
        expectCurrent();
    }
}

} // namespace
} // namespace qm
