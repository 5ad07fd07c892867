// A project saved as into another folder keeps its targets' full paths, which now write the
// original project's files outside the copy's folder: they are held at once by the outside-folder
// question, which lists every file they write, keeps them on Enter as on Escape, and whose no holds
// while the document stays open. A question that would replace files keeps them on Enter, its no
// holds for those files while the document stays open too, and the user's explicit yes still
// writes them.

#include "MainWindowTestUtils.h"
#include "export/ExportTestSupport.h"
#include "ModalTestUtils.h"
#include "support/RealInput.h"

#include "export/UExportFiles.h"
#include "export/UExportRecord.h"
#include "files/UProjectFile.h"
#include "mainwindow/parts/UExportTargetsPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "support/WindowParts.h"
#include "shell/ui/UFormImportReport.h"

#include <QLabel>
#include <QListWidget>

#include <filesystem>
#include <map>
#include <set>

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

constexpr const char* kOutsideTitle = "Destinazioni d'export";
constexpr const char* kOutsidePrompt =
    "Questo progetto esporta anche fuori dalla sua cartella, in questi file. Eseguire questi export? La risposta vale "
    "finché il documento resta aperto.";
constexpr const char* kReplaceTitle = "Sostituire i file esistenti?";
constexpr const char* kReplacePrompt =
    "Gli export di questo documento scrivono anche questi file, che esistono già e non li hanno scritti loro. Sostituirli? La "
    "risposta vale finché il documento resta aperto.";

// What a question showed: its title, its longest label and its lines.
struct TQuestion {
    std::string Title, Prompt;
    std::set<std::string> Lines;
};

TQuestion Read(QDialog& ADialog)
{
    TQuestion question;
    question.Title = ADialog.windowTitle().toStdString();
    for (const QLabel* label : ADialog.findChildren<QLabel*>())
        if (label->text().size() > static_cast<int>(question.Prompt.size())) question.Prompt = label->text().toStdString();
    if (auto* report = dynamic_cast<TFormImportReport*>(&ADialog))
        for (int row = 0; row < report->List()->count(); ++row) question.Lines.insert(report->List()->item(row)->text().toStdString());
    return question;
}

class SavedCopyExports : public TMainWindowTest {
protected:
    std::string Game(const std::string& AName) const { return File("game/" + AName); }

    // game/level.quillmere, an animation whose targets write inside game/ (a PNG, a sheet with its
    // JSON, a GIF unless AWithGif is false), opened in the window and saved once there: the
    // original's files.
    void OpenOriginal(bool AWithGif = true)
    {
        fs::create_directories(Game("out"));
        fs::create_directories(Game("anim"));
        auto document = MakeDocument(TDocumentKind::Animation, 8, 8, 2);
        document->Cel(0, 0).SetPixel(1, 1, 1);
        TExportTargets targets;
        std::vector<std::pair<TExportKind, std::string>> kinds{{TExportKind::Png, "out/x.png"}, {TExportKind::Sheet, "out/sheet.png"}};
        if (AWithGif) kinds.emplace_back(TExportKind::Gif, "anim/x.gif");
        for (const auto& [kind, name] : kinds) {
            TExportTarget target = TExportTarget::Default(kind);
            target.Path = Game(name);
            targets.Add(target);
        }
        document->SetExportTargets(targets);
        SaveProjectFile(*document, Game("level.quillmere"));
        StartForm(false);
        Form->OpenFile(Game("level.quillmere"));
        ASSERT_EQ(Form->FileName(), Game("level.quillmere"));
        ASSERT_TRUE(PartOf<TFilesPart>(*Form).Save());
        ASSERT_EQ(Status(), AWithGif ? "Salvato; 3 export aggiornati" : "Salvato; 2 export aggiornati");
        // The pictures and texts the targets wrote, their folders' records aside.
        for (const auto& entry : fs::recursive_directory_iterator(Folder / "game"))
            if (entry.is_regular_file() && entry.path().extension() != ".quillmere" &&
                entry.path().filename() != kExportRecordName)
                Original[entry.path().string()] = ReadBytes(entry.path());
        ASSERT_GE(Original.size(), AWithGif ? 4u : 3u);
        // The copy's pictures differ from the original's.
        Form->Document()->Cel(0, 0).SetPixel(2, 2, 2);
        Form->Document()->Cel(0, 1).SetPixel(3, 3, 3);
    }
    // The original's files, where a run would land (links followed), as the outside question lists them.
    std::set<std::string> OriginalFiles() const
    {
        std::set<std::string> files;
        for (const auto& [path, bytes] : Original) files.insert(fs::weakly_canonical(path).string());
        return files;
    }
    // How many of the original's files now hold other bytes.
    int Changed() const
    {
        int changed = 0;
        for (const auto& [path, bytes] : Original) changed += ReadBytes(path) != bytes;
        return changed;
    }
    // "Salva con nome…" into AFileName; each following question read into AAsked and answered by
    // its act in AAnswers.
    void SaveAs(const std::string& AFileName, std::vector<TQuestion>& AAsked, std::vector<std::function<void(QDialog&)>> AAnswers)
    {
        std::vector<TModalAct> acts{[&](QDialog& ADialog) { AnswerFileDialog(ADialog, AFileName); }};
        for (auto& answer : AAnswers)
            acts.push_back([&AAsked, answer](QDialog& ADialog) {
                AAsked.push_back(Read(ADialog));
                answer(ADialog);
            });
        fs::create_directories(fs::path(AFileName).parent_path());
        AnswerModals(acts, [&] { FindMenuAction(*Form, "File/Salva con nome…")->trigger(); });
    }
    // A save ("Salva"); each question read into AAsked and answered by its act in AAnswers.
    void Save(std::vector<TQuestion>& AAsked, std::vector<std::function<void(QDialog&)>> AAnswers)
    {
        std::vector<TModalAct> acts;
        for (auto& answer : AAnswers)
            acts.push_back([&AAsked, answer](QDialog& ADialog) {
                AAsked.push_back(Read(ADialog));
                answer(ADialog);
            });
        AnswerModals(acts, [&] { FindMenuAction(*Form, "File/Salva")->trigger(); });
    }
    static std::function<void(QDialog&)> Key(Qt::Key AKey)
    {
        return [AKey](QDialog& ADialog) { RealKey(&ADialog, AKey); };
    }
    static std::function<void(QDialog&)> ClickOn(const char* AText)
    {
        return [AText](QDialog& ADialog) { Click(ADialog, AText); };
    }

    // The case of a "no" to replacing the original's files (below), saved as game/level2 or
    // through game3/.
    void NoToReplacingHolds(bool AThroughGame3);

    std::map<std::string, std::string> Original;
};

// The case as it was met: game/level.quillmere with targets writing inside game/, "Salva con
// nome…" into game3/. The targets keep their full paths ("../game/out/x.png" in the copy's file),
// which now write outside game3/: the save asks the outside-folder question at once, listing every
// file the targets write, and Enter keeps them from running. The next save asks nothing and
// writes nothing: the no holds, as the question says. Byte for byte, the original's files stay.
TEST_F(SavedCopyExports, ASaveAsIntoAnotherFolderHoldsTheOriginalsTargetsAndEnterKeepsTheirFiles)
{
    OpenOriginal();
    std::vector<TQuestion> asked;
    SaveAs(File("game3/level.quillmere"), asked, {Key(Qt::Key_Return)});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, kOutsideTitle);
    EXPECT_EQ(asked[0].Prompt, kOutsidePrompt);
    EXPECT_EQ(asked[0].Lines, OriginalFiles());
    EXPECT_EQ(Status(), "Salvato in " + File("game3/level.quillmere") + " · 3 export fuori dalla cartella del progetto non eseguiti");
    EXPECT_NE(ReadBytes(File("game3/level.quillmere")).find("\"path\": \"../game/out/x.png\""), std::string::npos);
    EXPECT_EQ(Changed(), 0);
    EXPECT_FALSE(fs::exists(File("game3/out")));

    asked.clear();
    Save(asked, {});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Status(), "Salvato in " + File("game3/level.quillmere") + " · 3 export fuori dalla cartella del progetto non eseguiti");
    EXPECT_EQ(Changed(), 0);
}

// Escape keeps them as Enter does, and the no holds through another Save As: those targets are
// not asked about again while the document stays open.
TEST_F(SavedCopyExports, EscapeKeepsThemAsEnterDoesAndTheNoHoldsThroughAnotherSaveAs)
{
    OpenOriginal();
    std::vector<TQuestion> asked;
    SaveAs(File("game4/level.quillmere"), asked, {Key(Qt::Key_Escape)});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, kOutsideTitle);
    EXPECT_EQ(Changed(), 0);

    asked.clear();
    SaveAs(File("game5/level.quillmere"), asked, {});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Changed(), 0);
}

// The reverse side: the user's explicit "Esporta" lets the targets run, and they then ask before
// they replace the original's files, which they did not write: Enter keeps those files too, and
// that answer holds at the next save as the outside one does. Reopened, the document asks both
// questions again, and the user's "Sostituisci" writes the copy's pictures there.
TEST_F(SavedCopyExports, TheUsersYesRunsTheTargetsWhichStillAskBeforeReplacingTheOriginalsFiles)
{
    OpenOriginal();
    std::vector<TQuestion> asked;
    SaveAs(File("game4/level.quillmere"), asked, {ClickOn("Esporta"), Key(Qt::Key_Return)});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Title, kOutsideTitle);
    EXPECT_EQ(asked[1].Title, kReplaceTitle);
    EXPECT_EQ(asked[1].Prompt, kReplacePrompt);
    EXPECT_EQ(Changed(), 0);
    EXPECT_NE(Status().find("3 export non eseguiti per non sostituire file che non hanno scritto"), std::string::npos) << Status();

    asked.clear();
    Save(asked, {});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Changed(), 0);

    ASSERT_TRUE(Form->CloseSession(Form->ActiveSession()));
    Form->OpenFile(File("game4/level.quillmere"));
    asked.clear();
    Save(asked, {ClickOn("Esporta"), ClickOn("Sostituisci")});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Title, kOutsideTitle);
    EXPECT_EQ(asked[1].Title, kReplaceTitle);
    EXPECT_EQ(Status(), "Salvato; 3 export aggiornati");
    EXPECT_EQ(Changed(), static_cast<int>(Original.size()));
}

// The case as it was met: game/level.quillmere with a PNG and a sheet target in game/out/, saved
// as game/level2.quillmere (or into game3/, whose outside-folder question keeps them, then back
// into game/ as level3.quillmere): the copy's save asks before it replaces the original's
// files, and "Annulla" keeps them. The next two saves ask nothing and keep them: the no holds,
// as the question says. A target added later that would replace a user's file is asked about,
// that file alone; its "Sostituisci" writes it while the original's files stay kept.
void SavedCopyExports::NoToReplacingHolds(bool AThroughGame3)
{
    OpenOriginal(false);
    std::vector<TQuestion> asked;
    std::string copy = Game("level2.quillmere");
    if (AThroughGame3) {
        SaveAs(File("game3/level.quillmere"), asked, {Key(Qt::Key_Return)});
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Title, kOutsideTitle);
        asked.clear();
        copy = Game("level3.quillmere");
    }
    SaveAs(copy, asked, {ClickOn("Annulla")});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, kReplaceTitle);
    EXPECT_EQ(asked[0].Prompt, kReplacePrompt);
    EXPECT_EQ(asked[0].Lines, OriginalFiles());
    const std::string kept = "2 export non eseguiti per non sostituire file che non hanno scritto";
    EXPECT_EQ(Status(), "Salvato; " + kept);
    EXPECT_EQ(Changed(), 0);
    for (int save = 0; save < 2; ++save) {
        asked.clear();
        Save(asked, {});
        EXPECT_TRUE(asked.empty()) << save;
        EXPECT_EQ(Status(), "Salvato; " + kept);
        EXPECT_EQ(Changed(), 0);
    }

    const std::string mine = Game("out/mine.png");
    WriteBytes(mine, "the user's own file");
    TExportTarget added = TExportTarget::Default(TExportKind::Png);
    added.Path = mine;
    PartOf<TExportTargetsPart>(*Form).RememberExportTarget(added);
    asked.clear();
    Save(asked, {ClickOn("Sostituisci")});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, kReplaceTitle);
    EXPECT_EQ(asked[0].Lines, std::set<std::string>{fs::weakly_canonical(mine).string()});
    EXPECT_NE(ReadBytes(mine), "the user's own file");
    EXPECT_EQ(Status(), "Salvato; 1 export aggiornato · " + kept);
    EXPECT_EQ(Changed(), 0);
    asked.clear();
    Save(asked, {});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Changed(), 0);
}

TEST_F(SavedCopyExports, ANoToReplacingTheOriginalsFilesHoldsWhileTheCopyStaysOpen) { NoToReplacingHolds(false); }

TEST_F(SavedCopyExports, ANoToReplacingHoldsAfterASaveAsIntoAnotherFolderAndBack) { NoToReplacingHolds(true); }

// The no belongs to the document it was given in: another document saved as a copy of the same
// project, open beside it, is asked about the same files, and its "Sostituisci" writes them.
TEST_F(SavedCopyExports, ANoToReplacingHoldsForItsDocumentOnly)
{
    OpenOriginal(false);
    std::vector<TQuestion> asked;
    SaveAs(Game("level2.quillmere"), asked, {ClickOn("Annulla")});
    ASSERT_EQ(asked.size(), 1u);
    TDocumentSession* held = Form->ActiveSession();

    Form->OpenFile(Game("level.quillmere"));
    ASSERT_NE(Form->ActiveSession(), held);
    asked.clear();
    SaveAs(Game("level4.quillmere"), asked, {ClickOn("Sostituisci")});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, kReplaceTitle);
    EXPECT_EQ(asked[0].Lines, OriginalFiles());
    EXPECT_EQ(Status(), "Salvato; 2 export aggiornati");
}

// A one-off over a file of the user's own, which no export wrote: "Sostituire i file esistenti?"
// keeps it on Enter and on Escape; "Sostituisci" writes it.
TEST_F(SavedCopyExports, AOneOffOverAUsersFileKeepsItOnEnterAndEscape)
{
    OpenOriginal();
    const std::string mine = Game("mine.gif");
    WriteBytes(mine, "the user's own file");
    for (const auto& entry : {std::pair{Key(Qt::Key_Return), true}, std::pair{Key(Qt::Key_Escape), true},
                              std::pair{ClickOn("Sostituisci"), false}}) {
        const std::function<void(QDialog&)> answer = entry.first;
        const bool kept = entry.second;
        std::vector<TQuestion> asked;
        AnswerModals({[&](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Return); },
                      [&](QDialog& ADialog) { AnswerFileDialog(ADialog, mine); },
                      [&, answer](QDialog& ADialog) {
                          asked.push_back(Read(ADialog));
                          answer(ADialog);
                      }},
                     [&] { FindMenuAction(*Form, "File/Esporta/GIF animata…")->trigger(); });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Title, kReplaceTitle);
        EXPECT_EQ(asked[0].Prompt, "Questo export scrive questi file, che esistono già e non li ha scritti questo export. Sostituirli?");
        EXPECT_EQ(ReadBytes(mine) == "the user's own file", kept);
    }
}

} // namespace
} // namespace qm
