#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "FailingWrite.h"
#include "model/ULocalization.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UCodeEditor.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "shell/ui/DialogTestUtils.h"
#include "support/RealInput.h"
#include "support/ScriptReadGate.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Answers every modal window that opens while ARun runs: message boxes with AButton (their
// texts go to AQuestions when given), file dialogs with APath typed into their name field (or
// cancelled when it is empty).
void AnswerEvery(QMessageBox::StandardButton AButton, const std::string& APath, const std::function<void()>& ARun,
                 std::vector<std::string>* AQuestions = nullptr)
{
    AnswerEveryModal(
        [&](QDialog& ADialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&ADialog)) {
                if (AQuestions) AQuestions->push_back(box->text().toStdString());
                box->button(AButton)->click();
            } else if (qobject_cast<QFileDialog*>(&ADialog) && !APath.empty()) {
                AnswerFileDialog(ADialog, APath);
            } else {
                EXPECT_TRUE(qobject_cast<QFileDialog*>(&ADialog)) << "unexpected " << DescribeDialog(ADialog);
                ADialog.reject();
            }
        },
        ARun);
}

class ScriptEditorWindow : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        Folder = MakeTestFolder("qm-script-editor");
        Builtin = Folder / "builtin";
        Personal = Folder / "personal";
        fs::create_directories(Builtin / "sub");
        fs::create_directories(Personal);
        ScriptLibrary().Configure(Builtin.string(), Personal.string(), {});
        ScriptLibrary().Refresh();
        Form = std::make_unique<TFormScriptEditor>(nullptr, Theme());
        Form->SetOnRun([this](TFormScriptEditor&, const TScriptInfo& AInfo, TScriptRunReport& AReport) {
            Runs.push_back(AInfo.FileName);
            AReport = Report;
        });
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->Editor()->setFocus();
    }
    void TearDown() override
    {
        Form.reset();
        ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
        fs::remove_all(Folder);
    }
    static void Write(const fs::path& AFile, const std::string& AText) { std::ofstream(AFile) << AText; }
    std::string Caption() const { return Form->windowTitle().toStdString(); }
    std::string Status() const { return Form->Status()->text().toStdString(); }
    // Waits for the background check that typing started.
    void WaitForCheck() { ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->CheckTimer()->isActive(); }, 5000)); }
    // F5, and the run: it waits for the library to read the script folders off the window's thread.
    void Run()
    {
        QTest::keyClick(Form->Editor(), Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Running(); }, 60000)) << "the run never went on";
    }
    std::vector<std::string> OutputLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < Form->Output()->count(); ++i) lines.push_back(Form->Output()->item(i)->text().toStdString());
        return lines;
    }

    fs::path Folder, Builtin, Personal;
    std::unique_ptr<TFormScriptEditor> Form;
    std::vector<std::string> Runs;
    TScriptRunReport Report;
};

TEST_F(ScriptEditorWindow, NewWindowShowsTheCommandTemplateThatCompiles)
{
    EXPECT_EQ(Form->Editor()->Code().GetText(), ScriptTemplateText(TScriptTemplate::Command));
    EXPECT_TRUE(Caption().ends_with("senza nome.lua")) << Caption();
    EXPECT_EQ(Form->PosLabel()->text().toStdString(), "Riga 1, colonna 1");
    WaitForCheck();
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Form->Editor()->ErrorLine(), -1);
    QTest::keyClick(Form->Editor(), Qt::Key_F7);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Checking(); }, 60000));
    EXPECT_EQ(OutputLines(), (std::vector<std::string>{"Nessun errore: comando «Il mio comando», 1 parametro."}));
    EXPECT_EQ(Status(), "Nessun errore");
}

// The check reads the descriptor of the text (its top level runs) off the window's thread: while
// that read is held here the window answers and says what it does, a second F7 starts no second
// read, and the outcome shows once the read has ended.
TEST_F(ScriptEditorWindow, TheCheckReadsTheDescriptorOffTheWindowsThread)
{
    TScriptReadGate gate(Form->DisplayName());
    QTest::keyClick(Form->Editor(), Qt::Key_F7);
    ASSERT_TRUE(gate.WaitReached()) << "the descriptor was not read off the window's thread";
    EXPECT_TRUE(Form->Checking());
    EXPECT_EQ(Status(), "Lettura dello script…");
    EXPECT_TRUE(OutputLines().empty());
    QTest::keyClick(Form->Editor(), Qt::Key_F7);
    EXPECT_TRUE(gate.Holding());
    gate.Release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->Checking(); }, 60000));
    EXPECT_FALSE(gate.ReadOnWindowThread());
    EXPECT_EQ(OutputLines(), (std::vector<std::string>{"Nessun errore: comando «Il mio comando», 1 parametro."}));
    EXPECT_EQ(Status(), "Nessun errore");
}

TEST_F(ScriptEditorWindow, TypingASyntaxErrorMarksItsLineUntilFixed)
{
    // A new line inside the run function, after the line of "local l, f".
    Form->Editor()->Code().SetCaret(TCodePos{8, 0}, false);
    QTest::keyClick(Form->Editor(), Qt::Key_End);
    QTest::keyClick(Form->Editor(), Qt::Key_Return);
    QTest::keyClicks(Form->Editor(), "local y = = 1");
    EXPECT_TRUE(Caption().ends_with(" *"));
    WaitForCheck();
    EXPECT_EQ(Form->Editor()->ErrorLine(), 9);
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_NE(Status().find("riga 10"), std::string::npos) << Status();
    // The run is refused with the line in the output.
    QTest::keyClick(Form->Editor(), Qt::Key_F5);
    EXPECT_TRUE(Runs.empty());
    ASSERT_EQ(Form->Output()->count(), 1);
    EXPECT_EQ(Form->Output()->item(0)->data(Qt::UserRole).toInt(), 10);
    // Clicking it goes to the line.
    QTest::keyClick(Form->Editor(), Qt::Key_Home, Qt::ControlModifier);
    const QRect row = Form->Output()->visualItemRect(Form->Output()->item(0));
    QTest::mouseClick(Form->Output()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Form->Editor()->Code().Caret().Line, 9);
    QTest::keyClick(Form->Editor(), Qt::Key_End);
    for (int i = 0; i < 6; ++i) QTest::keyClick(Form->Editor(), Qt::Key_Backspace);
    WaitForCheck();
    EXPECT_EQ(Form->Editor()->ErrorLine(), -1);
    EXPECT_EQ(Status(), "");
}

TEST_F(ScriptEditorWindow, OpeningBuiltInScriptsIsReadOnlyAndTabsBecomeBlanks)
{
    Write(Builtin / "glow.lua", "return { name = 'Glow', kind = 'command', run = function() end }\n");
    Write(Builtin / "sub" / "deep.lua", "\xEF\xBB\xBFreturn {\n\tname = 'D',\n}\n");
    ASSERT_TRUE(Form->OpenFile((Builtin / "glow.lua").string()));
    EXPECT_TRUE(Form->ReadOnly());
    EXPECT_FALSE(Form->SaveButton()->isEnabled());
    EXPECT_TRUE(Caption().ends_with("glow.lua  (sola lettura)")) << Caption();
    EXPECT_EQ(Status(), "Script incluso, in sola lettura: per cambiarlo salvalo con un altro nome.");
    QTest::keyClicks(Form->Editor(), "x");
    EXPECT_FALSE(Form->Editor()->Code().Modified());

    ASSERT_TRUE(Form->OpenFile((Builtin / "sub" / "deep.lua").string()));
    EXPECT_FALSE(Form->ReadOnly());
    EXPECT_TRUE(Form->SaveButton()->isEnabled());
    EXPECT_EQ(Form->Editor()->Code().GetText(), "return {\n  name = 'D',\n}\n");
    EXPECT_FALSE(Form->Editor()->Code().Modified());
    EXPECT_FALSE(Caption().ends_with("*"));

    EXPECT_FALSE(Form->OpenFile((Folder / "missing.lua").string()));
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_EQ(Form->FileName(), (Builtin / "sub" / "deep.lua").string());
}

TEST_F(ScriptEditorWindow, RunsSaveFirstAndOnlyFromTheScriptFolders)
{
    // A new script asks for a name first; cancelling runs nothing.
    AnswerEvery(QMessageBox::Cancel, "", [this] { QTest::keyClick(Form->Editor(), Qt::Key_F5); });
    EXPECT_TRUE(Runs.empty());
    EXPECT_EQ(Form->FileName(), "");

    // Saved outside the script folders: refused with the message.
    const fs::path outside = Folder / "outside.lua";
    Write(outside, "return { name = 'Fuori', kind = 'command', run = function() end }\n");
    ASSERT_TRUE(Form->OpenFile(outside.string()));
    Run();
    EXPECT_TRUE(Runs.empty());
    EXPECT_EQ(Status(), "Lo script si esegue solo dalla cartella personale degli script: salvalo lì con Salva con nome.");

    // In the personal folder it runs; an error pointing into another file marks no line.
    const fs::path inside = Personal / "frame.lua";
    Write(inside, "return { name = 'Cornice', kind = 'command', run = function() end }\n");
    ASSERT_TRUE(Form->OpenFile(inside.string()));
    Report.Lines = {"uno"};
    Report.Error = "lib.lua, riga 4: boom";
    Report.ErrorScript = "lib.lua";
    Report.ErrorLine = 4;
    Run();
    ASSERT_EQ(Runs, (std::vector<std::string>{inside.string()}));
    EXPECT_EQ(OutputLines(), (std::vector<std::string>{"uno", "lib.lua, riga 4: boom"}));
    EXPECT_EQ(Form->Output()->item(1)->data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(Form->Editor()->ErrorLine(), -1);
    // The same error inside this script marks its line; a clean run clears it.
    Report.ErrorScript = "frame.lua";
    Run();
    EXPECT_EQ(Form->Editor()->ErrorLine(), 3);
    Report = {};
    Run();
    EXPECT_EQ(Form->Editor()->ErrorLine(), -1);
    EXPECT_EQ(Status(), "Eseguito");
}

TEST_F(ScriptEditorWindow, SearchAndLineKeys)
{
    QTest::keyClick(Form->Editor(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form->FindField());
    QTest::keyClicks(Form->FindField(), "setPixel");
    QTest::keyClick(Form->FindField(), Qt::Key_Return);
    EXPECT_EQ(Form->Editor()->Code().SelectedText(), "setPixel");
    EXPECT_EQ(Form->Editor()->Code().Caret().Line, 11);
    // A selection over two lines keeps the field's text.
    Form->Editor()->setFocus();
    QTest::keyClick(Form->Editor(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(Form->Editor(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Form->FindField()->text().toStdString(), "setPixel");
    QTest::keyClick(Form->FindField(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), Form->Editor());
    Form->FindField()->setText("assente");
    QTest::keyClick(Form->Editor(), Qt::Key_F3);
    EXPECT_EQ(Status(), "«assente» non trovato");

    QTest::keyClick(Form->Editor(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), Form->LineField());
    QTest::keyClicks(Form->LineField(), "1x5");
    EXPECT_EQ(Form->LineField()->text().toStdString(), "15");
    QTest::keyClick(Form->LineField(), Qt::Key_Return);
    EXPECT_EQ(Form->Editor()->Code().Caret().Line, 14);
    EXPECT_EQ(Form->PosLabel()->text().toStdString(), "Riga 15, colonna 5");
}

TEST_F(ScriptEditorWindow, ClosingAsksAboutUnsavedChanges)
{
    QTest::keyClicks(Form->Editor(), "-- nota");
    AnswerEvery(QMessageBox::Cancel, "", [this] { Form->close(); });
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->Editor()->Code().GetText().starts_with("-- nota-- Comando"));
    // No discards the edits: a script never saved goes.
    AnswerEvery(QMessageBox::No, "", [this] { Form->close(); });
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->Editor()->Code().GetText(), "");
    EXPECT_FALSE(Form->HasUnsavedText());

    // Yes saves through the save dialog; the file holds the text without a byte-order mark.
    Form->show();
    QTest::keyClicks(Form->Editor(), "-- nota");
    const std::string target = (Personal / "nota.lua").string();
    AnswerEvery(QMessageBox::Yes, target, [this] { Form->close(); });
    EXPECT_FALSE(Form->isVisible());
    std::ifstream in(target, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "-- nota");
    EXPECT_FALSE(Form->Editor()->Code().Modified());

    // No on a script with a file brings the file's text back (a file that has gone: see below).
    QTest::keyClicks(Form->Editor(), " bis");
    std::vector<std::string> questions;
    AnswerEvery(QMessageBox::No, "", [this] { Form->close(); }, &questions);
    EXPECT_EQ(questions, std::vector<std::string>{"Salvare le modifiche a nota.lua?"});
    EXPECT_EQ(Form->Editor()->Code().GetText(), "-- nota");
    EXPECT_EQ(Form->FileName(), target);
    EXPECT_FALSE(Form->HasUnsavedText());
    EXPECT_FALSE(Caption().ends_with("*")) << Caption();
}

// A script of 200 lines opened, a line typed, its file deleted outside the editor and the window
// closed: the question says the file has gone; Escape and "Annulla" keep the window open with
// every line; "No" drops the typed line only, and the window, opened again, holds the file's text
// under its name, unsaved, which a save writes again.
TEST_F(ScriptEditorWindow, NoKeepsTheTextOfAScriptWhoseFileHasGone)
{
    const fs::path file = Personal / "g.lua";
    std::string original;
    for (int i = 1; i <= 199; ++i) original += "local v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    original += "return { name = 'G', kind = 'command', run = function() end }\n";
    Write(file, original);
    ASSERT_TRUE(Form->OpenFile(file.string()));
    ASSERT_EQ(Form->Editor()->Code().GetLineCount(), 201);
    QTest::keyClick(Form->Editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Form->Editor(), "-- una riga");
    const std::string typed = original + "-- una riga";
    ASSERT_EQ(Form->Editor()->Code().GetText(), typed);
    fs::remove(file);

    const std::string gone = "Il file g.lua non esiste più. Salvare lo script?";
    const std::pair<const char*, TModalAct> stays[] = {
        {"Escape", [](QDialog& ABox) { RealKey(&ABox, Qt::Key_Escape); }},
        {"Annulla", [](QDialog& ABox) { static_cast<QMessageBox&>(ABox).button(QMessageBox::Cancel)->click(); }},
    };
    for (const auto& [name, act] : stays) {
        SCOPED_TRACE(name);
        std::vector<std::string> questions;
        EXPECT_EQ(AnswerEveryModal(
                      [&](QDialog& ABox) {
                          questions.push_back(static_cast<QMessageBox&>(ABox).text().toStdString());
                          act(ABox);
                      },
                      [this] { RealCloseRequest(Form.get()); }),
                  1u);
        EXPECT_EQ(questions, std::vector<std::string>{gone});
        EXPECT_TRUE(Form->isVisible());
        EXPECT_EQ(Form->Editor()->Code().GetText(), typed);
    }

    std::vector<std::string> questions;
    AnswerEvery(QMessageBox::No, "", [this] { RealCloseRequest(Form.get()); }, &questions);
    EXPECT_EQ(questions, std::vector<std::string>{gone});
    EXPECT_FALSE(Form->isVisible());
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Form->Editor()->Code().GetText(), original);
    EXPECT_EQ(Form->FileName(), file.string());
    EXPECT_EQ(Form->DisplayName(), "g.lua");
    EXPECT_TRUE(Form->HasUnsavedText());
    EXPECT_TRUE(Caption().ends_with("g.lua *")) << Caption();
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_NE(Status().find("g.lua"), std::string::npos) << Status();
    EXPECT_FALSE(fs::exists(file));

    // The save asks nothing: it writes the file again.
    Form->Editor()->setFocus();
    EXPECT_EQ(AnswerEveryModal([](QDialog& ADialog) { ADialog.reject(); },
                               [this] { QTest::keyClick(Form->Editor(), Qt::Key_S, Qt::ControlModifier); }),
              0u);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), original);
    EXPECT_FALSE(Form->HasUnsavedText());
    EXPECT_FALSE(Caption().ends_with("*")) << Caption();
}

// The other roads away from a script whose file has gone ask first, even with nothing typed
// (the window holds the only copy): "Altro file…" answered "No" and its dialog cancelled keeps
// the file's text; a template answered "Annulla" keeps it, and "Sì" writes the file back before
// the template comes.
TEST_F(ScriptEditorWindow, TheOpenAndTemplateRoadsKeepAScriptWhoseFileHasGone)
{
    const fs::path file = Personal / "h.lua";
    const std::string original = "return { name = 'H', kind = 'command', run = function() end }\n";
    Write(file, original);
    ASSERT_TRUE(Form->OpenFile(file.string()));
    QTest::keyClicks(Form->Editor(), "-- prova");
    fs::remove(file);
    const auto item = [](QMenu* AMenu, const std::string& AText) {
        for (QAction* action : AMenu->actions())
            if (action->text().toStdString() == AText) return action;
        ADD_FAILURE() << AText;
        return static_cast<QAction*>(nullptr);
    };
    const std::string gone = "Il file h.lua non esiste più. Salvare lo script?";

    std::vector<std::string> questions;
    AnswerEvery(QMessageBox::No, "", [&] {
        for (QPushButton* button : Form->findChildren<QPushButton*>())
            if (button->text() == "Apri") QTest::mouseClick(button, Qt::LeftButton);
        item(Form->OpenMenu(), "Altro file…")->trigger();
    }, &questions);
    Form->OpenMenu()->hide();
    EXPECT_EQ(questions, std::vector<std::string>{gone});
    EXPECT_EQ(Form->Editor()->Code().GetText(), original);
    EXPECT_EQ(Form->FileName(), file.string());
    EXPECT_TRUE(Form->HasUnsavedText());

    questions.clear();
    AnswerEvery(QMessageBox::Cancel, "", [&] { item(Form->NewMenu(), "Effetto")->trigger(); }, &questions);
    EXPECT_EQ(questions, std::vector<std::string>{gone});
    EXPECT_EQ(Form->Editor()->Code().GetText(), original);

    questions.clear();
    AnswerEvery(QMessageBox::Yes, "", [&] { item(Form->NewMenu(), "Effetto")->trigger(); }, &questions);
    EXPECT_EQ(questions, std::vector<std::string>{gone});
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), original);
    EXPECT_EQ(Form->Editor()->Code().GetText(), ScriptTemplateText(TScriptTemplate::Effect));
    EXPECT_FALSE(Form->HasUnsavedText());
}

// A save that fails part-way (the disk full after a few bytes) leaves the file as it was.
TEST_F(ScriptEditorWindow, AFailedSaveLeavesTheFileWhole)
{
    const fs::path file = Personal / "long.lua";
    const std::string original = "-- " + std::string(3000, 'a') + "\nreturn { name = 'L', kind = 'command', run = function() end }\n";
    Write(file, original);
    ASSERT_TRUE(Form->OpenFile(file.string()));
    QTest::keyClicks(Form->Editor(), "-- b");
    QTest::keyClick(Form->Editor(), Qt::Key_Return);
    {
        TFileSizeLimit limit(64);
        QTest::keyClick(Form->Editor(), Qt::Key_S, Qt::ControlModifier);
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), original);
    EXPECT_TRUE(Form->StatusIsError());
    EXPECT_NE(Status().find("long.lua"), std::string::npos) << Status();
    EXPECT_TRUE(Form->Editor()->Code().Modified());
    EXPECT_EQ(TemporaryNames(Personal), std::vector<std::string>{});
}

// After a language switch every text of the window speaks the new language at once, and no
// caption is cut.
TEST_F(ScriptEditorWindow, EveryTextFollowsALanguageSwitch)
{
    WaitForCheck();
    Form->FindField()->setText("assente");
    QTest::keyClick(Form->Editor(), Qt::Key_F3);
    QTest::keyClick(Form->Editor(), Qt::Key_Down);
    const auto menuTexts = [this] {
        std::vector<std::string> texts;
        for (QAction* item : Form->NewMenu()->actions()) texts.push_back(item->text().toStdString());
        return texts;
    };
    EXPECT_EQ(menuTexts(), (std::vector<std::string>{"Export", "Comando", "Effetto"}));
    for (const char* language : {"de", "fr", "it"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        Form->Retranslate();
        QApplication::processEvents();
        EXPECT_EQ(Caption(), ScriptEditorCaption(ScriptDisplayName(""), false, false));
        EXPECT_EQ(Status(), TranslateFmt("«%s» non trovato", "assente"));
        EXPECT_EQ(Form->PosLabel()->text().toStdString(), TranslateFmt("Riga %d, colonna %d", 2, 1));
        EXPECT_EQ(menuTexts(), (std::vector<std::string>{Translate("Export"), Translate("Comando"), Translate("Effetto")}));
        EXPECT_EQ(Form->SaveButton()->text().toStdString(), Translate("Salva"));
        for (QPushButton* button : Form->findChildren<QPushButton*>()) {
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_GE(button->width(), text + 16) << button->text().toStdString();
        }
    }
    SetLanguage("de");
    Form->Retranslate();
    bool output = false;
    for (QLabel* label : Form->findChildren<QLabel*>()) output = output || label->text() == "Ausgabe";
    EXPECT_TRUE(output);
    EXPECT_EQ(Form->SaveButton()->text().toStdString(), "Speichern");
    SetLanguage("it");
}

} // namespace
} // namespace qm::test
