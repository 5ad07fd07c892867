// Every question that asks to save changes, answered with keys: a "No" is final (the work the
// user declined is gone, and quitting afterwards with Enter on whatever asks writes nothing),
// "Annulla" keeps the work where it was, unsaved, and writes nothing either.

#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"
#include "mainwindow/parts/UEffectsPart.h"

#include "scripting/UScriptLibrary.h"
#include "scripting/UScriptWindows.h"
#include "scripting/ui/UCodeEditor.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "views/UFormSaveChanges.h"

#include <QMenu>
#include <QPushButton>

#include <cctype>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// A command script of ALines lines.
std::string LongScript(int ALines)
{
    std::string text;
    for (int line = 1; line < ALines; ++line) text += "-- riga " + std::to_string(line) + "\n";
    return text + "return { name = 'Lungo', kind = 'command', run = function() end }\n";
}

class SaveQuestions : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        Start();
    }
    void TearDown() override
    {
        TMainWindowTest::TearDown();
        std::error_code error;
        fs::remove_all(Personal, error);
        ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
    }
    void Start()
    {
        StartForm(false);
        Personal = ScriptLibrary().PersonalFolder();
        ASSERT_FALSE(Personal.empty());
        fs::create_directories(Personal);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Keys go to the active window: under a loaded window manager the activation comes late,
        // and a shortcut pressed before it (Ctrl+W) would reach no window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    TEffectsPart& Effects() const { return PartOf<TEffectsPart>(*Form); }
    // The script editor from the Script menu, with AFile in it when given, its editor focused.
    TFormScriptEditor* ShowScriptEditor(const fs::path& AFile = {})
    {
        if (AFile.empty())
            FindMenuAction(*Form, "Script/Editor di script…")->trigger();
        else
            Effects().ShowScriptEditor(AFile.string());
        TFormScriptEditor* editor = Effects().ScriptEditor();
        EXPECT_TRUE(editor && QTest::qWaitForWindowExposed(editor));
        return editor;
    }
    // A line typed with keys at the end of the script editor's text.
    static void TypeLine(TFormScriptEditor& AEditor, const std::string& AText)
    {
        RealKey(&AEditor, Qt::Key_End, Qt::ControlModifier);
        RealKey(&AEditor, Qt::Key_Return, {}, "\r");
        for (const char c : AText)
            RealKey(&AEditor, static_cast<Qt::Key>(std::toupper(static_cast<unsigned char>(c))), {}, QString(QChar(c)));
    }
    // File › Esci, with Enter on every dialog that shows; how many showed.
    size_t QuitWithEnter()
    {
        if (!Form->isVisible()) return 0;
        return AnswerEveryModal([](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Return); },
                                [&] {
                                    FindMenuAction(*Form, "File/Esci")->trigger();
                                    // What the application does once its last main window has gone.
                                    if (!Form->isVisible()) QApplication::closeAllWindows();
                                });
    }

    // Ctrl+W once the window is active again after the last question, each question answered
    // with AAnswer; the documents the questions named, as their informative text reads.
    std::vector<std::string> CloseTab(const std::function<void(QDialog&)>& AAnswer)
    {
        std::vector<std::string> questions;
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        AnswerEveryModal(
            [&](QDialog& ADialog) {
                auto* box = qobject_cast<QMessageBox*>(&ADialog);
                ASSERT_TRUE(box) << DescribeDialog(ADialog);
                questions.push_back(box->informativeText().toStdString());
                AAnswer(ADialog);
            },
            [this] { RealKey(Form.get(), Qt::Key_W, Qt::ControlModifier); });
        return questions;
    }

    fs::path Personal;
};

// The case as it was met: long.lua (5,000 lines) changed in the script editor, the window closed
// with "No" to its question, then File › Esci and Enter. The declined edits are gone from the
// window at once, so quitting has nothing to ask about and the file keeps its bytes.
TEST_F(SaveQuestions, ANoInTheScriptEditorIsKeptWhenQuittingWithEnter)
{
    const fs::path file = fs::path(Personal) / "long.lua";
    const std::string original = LongScript(5000);
    WriteBytes(file, original);
    TFormScriptEditor* editor = ShowScriptEditor(file);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Editor()->Code().GetLineCount(), 5001);
    // The text doubled, with the clipboard.
    RealKey(editor, Qt::Key_A, Qt::ControlModifier);
    RealKey(editor, Qt::Key_C, Qt::ControlModifier);
    RealKey(editor, Qt::Key_End, Qt::ControlModifier);
    RealKey(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(editor->Editor()->Code().GetLineCount(), 10001);
    ASSERT_TRUE(editor->HasUnsavedText());

    std::string question;
    WithModal(
        [&](QDialog& ADialog) {
            question = static_cast<QMessageBox&>(ADialog).text().toStdString();
            RealKey(&ADialog, Qt::Key_N, {}, "n");
        },
        [&] { RealCloseRequest(editor); });
    EXPECT_EQ(question, "Salvare le modifiche a long.lua?");
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->HasUnsavedText());
    EXPECT_EQ(editor->Editor()->Code().GetText(), ScriptEditorText(original));
    EXPECT_EQ(editor->FileName(), file.string());

    EXPECT_EQ(QuitWithEnter(), 0u) << "a question about work already answered";
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(ReadBytes(file), original);
}

// Every road to a question about unsaved work, answered "No" and "Annulla" with keys. After a
// "No" nothing asks again: quitting with Enter shows no dialog and every file keeps its bytes.
TEST_F(SaveQuestions, EveryQuestionToSaveKeepsItsNoAndItsCancel)
{
    struct TRun {
        TFormScriptEditor* Editor = nullptr;
        std::vector<fs::path> Files;  // the files the work would be saved to
    };
    struct TRoad {
        const char* Name;
        std::function<void(TRun&)> Make;  // the unsaved work
        std::function<void(TRun&)> Ask;   // the command that asks about it
        // The keys that answer "No" (on a question of the toolkit, its letter), and those for the
        // dialogs that follow it.
        std::vector<TModalAct> No;
        std::function<void(TRun&)> AfterNo;      // what a "No" leaves
        std::function<void(TRun&)> AfterCancel;  // what "Annulla" leaves
    };
    const auto pressN = [](QDialog& ADialog) {
        ASSERT_TRUE(qobject_cast<QMessageBox*>(&ADialog)) << DescribeDialog(ADialog);
        RealKey(&ADialog, Qt::Key_N, {}, "n");
    };
    const auto scriptFile = [this](TRun& ARun) {
        const fs::path file = fs::path(Personal) / "long.lua";
        WriteBytes(file, LongScript(50));
        ARun.Files.push_back(file);
        ARun.Editor = ShowScriptEditor(file);
        ASSERT_NE(ARun.Editor, nullptr);
        TypeLine(*ARun.Editor, "-- in piu");
    };
    const auto untitledScript = [this](TRun& ARun) {
        ARun.Editor = ShowScriptEditor();
        ASSERT_NE(ARun.Editor, nullptr);
        TypeLine(*ARun.Editor, "-- in piu");
    };
    const auto project = [this](TRun& ARun) {
        const std::string file = File("a.quillmere");
        WriteProject(file);
        Form->OpenFile(file);
        EditActive(*Form);
        ARun.Files.push_back(file);
    };
    const auto closeEditor = [](TRun& ARun) { RealCloseRequest(ARun.Editor); };
    // A menu of the script editor's toolbar popped up by its button, and an item chosen with keys.
    const auto fromToolbarMenu = [](TRun& ARun, const char* AButton, QMenu* AMenu, std::vector<Qt::Key> AKeys) {
        QPushButton* button = nullptr;
        for (QPushButton* candidate : ARun.Editor->findChildren<QPushButton*>())
            if (candidate->text().toStdString() == AButton) button = candidate;
        ASSERT_NE(button, nullptr) << AButton;
        RealClick(button, button->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return AMenu->isVisible(); }, 5000));
        for (const Qt::Key key : AKeys) RealKey(AMenu, key);
    };
    const auto editorKeepsEdits = [](TRun& ARun) {
        EXPECT_TRUE(ARun.Editor->isVisible());
        EXPECT_TRUE(ARun.Editor->HasUnsavedText());
        EXPECT_TRUE(ARun.Editor->Editor()->Code().GetText().ends_with("-- in piu"));
    };
    const auto editorShowsFile = [](TRun& ARun) {
        EXPECT_FALSE(ARun.Editor->HasUnsavedText());
        EXPECT_EQ(ARun.Editor->FileName(), ARun.Files.front().string());
        EXPECT_EQ(ARun.Editor->Editor()->Code().GetText(), ScriptEditorText(ReadBytes(ARun.Files.front())));
    };
    const auto documentKept = [this](TRun&) {
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(SessionTitles(*Form), std::vector<std::string>{"a"});
        EXPECT_TRUE(Form->ActiveSession()->Modified());
    };

    const std::vector<TRoad> roads = {
        {"the script editor closed, a script with a file", scriptFile, closeEditor, {pressN},
         [&](TRun& ARun) {
             EXPECT_FALSE(ARun.Editor->isVisible());
             editorShowsFile(ARun);
         },
         editorKeepsEdits},
        {"the script editor closed, a script never saved", untitledScript, closeEditor, {pressN},
         [](TRun& ARun) {
             EXPECT_FALSE(ARun.Editor->isVisible());
             EXPECT_FALSE(ARun.Editor->HasUnsavedText());
             EXPECT_EQ(ARun.Editor->FileName(), "");
             EXPECT_EQ(ARun.Editor->Editor()->Code().GetText(), "");
         },
         editorKeepsEdits},
        {"the script editor's Nuovo, Comando", scriptFile,
         [&](TRun& ARun) { fromToolbarMenu(ARun, "Nuovo", ARun.Editor->NewMenu(), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}); },
         {pressN},
         [](TRun& ARun) {
             EXPECT_FALSE(ARun.Editor->HasUnsavedText());
             EXPECT_EQ(ARun.Editor->Editor()->Code().GetText(), ScriptTemplateText(TScriptTemplate::Command));
         },
         editorKeepsEdits},
        // "No", then the file dialog closed without a file: what was declined is gone all the same.
        {"the script editor's Apri, Altro file…", scriptFile,
         [&](TRun& ARun) { fromToolbarMenu(ARun, "Apri", ARun.Editor->OpenMenu(), {Qt::Key_Up, Qt::Key_Return}); },
         {pressN,
          [](QDialog& AFiles) {
              EXPECT_TRUE(qobject_cast<QFileDialog*>(&AFiles)) << DescribeDialog(AFiles);
              RealKey(&AFiles, Qt::Key_Escape);
          }},
         editorShowsFile, editorKeepsEdits},
        {"a document's tab closed with Ctrl+W", project, [this](TRun&) { RealKey(Form.get(), Qt::Key_W, Qt::ControlModifier); },
         {pressN},
         [this](TRun&) {
             EXPECT_TRUE(Form->isVisible());
             // The window's last tab gives way to a blank document.
             ASSERT_EQ(Form->Sessions().size(), 1u);
             EXPECT_EQ(Form->ActiveSession()->FileName(), "");
             EXPECT_FALSE(Form->ActiveSession()->Modified());
         },
         documentKept},
        {"the main window closed, one document", project, [this](TRun&) { RealCloseRequest(Form.get()); },
         {pressN}, [this](TRun&) { EXPECT_FALSE(Form->isVisible()); }, documentKept},
        // The list of unsaved work: "Non salvare" reached with Tab and pressed with Space.
        {"the main window closed, the list of a document and a script",
         [&](TRun& ARun) {
             project(ARun);
             scriptFile(ARun);
         },
         [this](TRun&) { RealCloseRequest(Form.get()); },
         {[](QDialog& ADialog) {
             ASSERT_TRUE(dynamic_cast<TFormSaveChanges*>(&ADialog)) << DescribeDialog(ADialog);
             QPushButton* no = ButtonNamed(ADialog, "Non salvare");
             for (int i = 0; i < 10 && ADialog.focusWidget() != no; ++i) RealKey(&ADialog, Qt::Key_Tab);
             ASSERT_EQ(ADialog.focusWidget(), no);
             RealKey(&ADialog, Qt::Key_Space, {}, " ");
         }},
         [this](TRun& ARun) {
             EXPECT_FALSE(Form->isVisible());
             EXPECT_FALSE(ARun.Editor->isVisible());
         },
         [&](TRun& ARun) {
             documentKept(ARun);
             editorKeepsEdits(ARun);
         }},
    };

    for (const TRoad& road : roads)
        for (const bool no : {true, false}) {
            SCOPED_TRACE(std::string(road.Name) + (no ? ", No" : ", Annulla"));
            if (!Form) Start();
            TRun run;
            road.Make(run);
            if (HasFatalFailure()) return;
            std::vector<std::string> before;
            for (const fs::path& file : run.Files) before.push_back(ReadBytes(file));
            if (no)
                AnswerModals(road.No, [&] { road.Ask(run); });
            else
                WithModal([](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Escape); }, [&] { road.Ask(run); });
            (no ? road.AfterNo : road.AfterCancel)(run);
            if (no) {
                EXPECT_EQ(QuitWithEnter(), 0u) << "a question about work already answered";
            }
            for (size_t i = 0; i < run.Files.size(); ++i) EXPECT_EQ(ReadBytes(run.Files[i]), before[i]) << run.Files[i];
            Form.reset();
            std::error_code error;
            fs::remove_all(Personal, error);
            fs::remove(File("a.quillmere"), error);
        }
}

// A project opened and changed, its file deleted outside the editor: closing the tab asks, and
// the question says the file has gone, so that a "No" is not taken to leave the file there.
// Escape keeps the tab; Enter ("Sì") writes the file again before the tab goes. With its file
// present the question names the file alone.
TEST_F(SaveQuestions, ClosingATabWhoseProjectFileHasGoneSaysSo)
{
    const std::string file = File("a.quillmere");
    WriteProject(file);
    Form->OpenFile(file);
    EditActive(*Form);
    ASSERT_EQ(SessionTitles(*Form), std::vector<std::string>{"a"});

    const auto closeTab = [this](const std::function<void(QDialog&)>& AAnswer) { return CloseTab(AAnswer); };
    const auto escape = [](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Escape); };
    EXPECT_EQ(closeTab(escape), std::vector<std::string>{"a \u00b7 " + file});

    fs::remove(file);
    const std::vector<std::string> gone{"a \u00b7 " + file + " (il file non esiste più)"};
    EXPECT_EQ(closeTab(escape), gone);
    EXPECT_EQ(SessionTitles(*Form), std::vector<std::string>{"a"});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(closeTab([](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Return); }), gone);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(Form->ActiveSession()->FileName(), "");
}

// A project opened and left unchanged, its file deleted outside the editor: the tab holds the
// only copy, so closing it asks as for unsaved work, naming the file with the note. Escape keeps
// the tab, "Sì" writes the file again, "No" lets it go; quitting asks the same. An unchanged tab
// whose file is there, and a document never saved, close with no question.
TEST_F(SaveQuestions, AnUnchangedTabWhoseProjectFileHasGoneAsksBeforeItCloses)
{
    const std::string file = File("a.quillmere");
    const std::string other = File("b.quillmere");
    WriteProject(file);
    WriteProject(other);
    const auto escape = [](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Escape); };
    const auto yes = [](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_Return); };
    const auto no = [](QDialog& ADialog) { RealKey(&ADialog, Qt::Key_N, {}, "n"); };
    const std::vector<std::string> gone{"a \u00b7 " + file + " (il file non esiste più)"};

    Form->OpenFile(file);
    Form->OpenFile(other);
    ASSERT_EQ(SessionTitles(*Form), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(CloseTab(escape), std::vector<std::string>{});
    ASSERT_EQ(SessionTitles(*Form), std::vector<std::string>{"a"});

    fs::remove(file);
    EXPECT_EQ(CloseTab(escape), gone);
    EXPECT_EQ(SessionTitles(*Form), std::vector<std::string>{"a"});
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(CloseTab(yes), gone);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Form->ActiveSession()->FileName(), "");
    // The blank document left in its place has no file: nothing to ask.
    EXPECT_EQ(CloseTab(escape), std::vector<std::string>{});

    Form->OpenFile(file);
    ASSERT_EQ(SessionTitles(*Form), std::vector<std::string>{"a"});
    fs::remove(file);
    EXPECT_EQ(CloseTab(no), gone);
    EXPECT_EQ(Form->ActiveSession()->FileName(), "");
    EXPECT_FALSE(fs::exists(file));

    // Quitting: the one document asks its question, and Enter writes the file again.
    WriteProject(file);
    Form->OpenFile(file);
    ASSERT_EQ(SessionTitles(*Form), std::vector<std::string>{"a"});
    fs::remove(file);
    EXPECT_EQ(QuitWithEnter(), 1u);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
} // namespace qm::test
