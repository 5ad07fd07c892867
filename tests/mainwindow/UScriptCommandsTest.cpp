// The Script menu and script runs on the real window: a command script written in the script
// editor with keys, saved and run from the menu as one undo step; long scripts stopped from the
// running window while the window keeps answering; failures that leave the document as it was.

#include "HandOffTestUtils.h"
#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
#include "support/ScriptReadGate.h"
#include "support/WindowParts.h"
#include "mainwindow/parts/UEffectsPart.h"

#include "effects/UEffectTypes.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/USnapshotCommand.h"
#include "shell/UPreferences.h"

#include "scripting/UScriptExporter.h"
#include "scripting/UScriptLibrary.h"
#include "scripting/ui/UCodeEditor.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "views/UFormSaveChanges.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class ScriptCommands : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        StartForm(false);
        Personal = ScriptLibrary().PersonalFolder();
        ASSERT_FALSE(Personal.empty());
        fs::create_directories(Personal);
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 6);
        document->Palette().Add(0xFF102030u, "");
        document->Palette().Add(0xFF405060u, "");
        document->Palette().Add(0xFF708090u, "");
        Form->ReplaceActiveSession(std::move(document), "");
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void TearDown() override
    {
        TMainWindowTest::TearDown();
        std::error_code error;
        fs::remove_all(Personal, error);
        ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
    }
    void WriteScript(const std::string& AName, const std::string& ACode)
    {
        WriteBytes(fs::path(Personal) / AName, ACode);
        Reload();
    }
    // "Ricarica gli script" as the user gives it: once the command is enabled (a read of the
    // script folders may still run from the start), then until the read it asked for has ended.
    void Reload()
    {
        QAction* reload = FindMenuAction(*Form, "Script/Ricarica gli script");
        ASSERT_NE(reload, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reload->isEnabled(); }, 120000));
        reload->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reload->isEnabled() && !ScriptLibrary().Refreshing(); }, 120000));
    }
    QAction* ScriptItem(const std::string& AName) const
    {
        for (QAction* action : test::PartOf<TEffectsPart>(*Form).ScriptMenu()->actions())
            if (action->text().toStdString() == AName) return action;
        return nullptr;
    }
    uint8_t Pixel(int32_t X, int32_t Y) const { return Form->Document()->Cel(0, 0).GetPixel(X, Y); }
    // Runs the script's menu item, presses "Interrompi" once the running window shows, and
    // answers how many times the event loop ran a timer while the script ran before that window
    // showed: the window answers from the run's start, not only once the running window is up.
    int32_t RunAndStop(const std::string& AName)
    {
        int32_t ticks = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (Form->ScriptRunning() && !test::PartOf<TEffectsPart>(*Form).RunningForm()) ++ticks;
        });
        bool pressed = false;
        QTimer stopper;
        stopper.setInterval(20);
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            QDialog* running = test::PartOf<TEffectsPart>(*Form).RunningForm();
            if (!running || !running->isVisible()) return;
            stopper.stop();
            pressed = true;
            auto* stop = running->findChild<QPushButton*>("stop");
            QTest::mouseClick(stop, Qt::LeftButton);
            // Until the script has heard it, the window says it is stopping.
            StoppingText = running->findChild<QLabel*>("running")->text().toStdString();
            StopEnabled = stop->isEnabled();
        });
        QAction* item = ScriptItem(AName);
        EXPECT_NE(item, nullptr) << AName;
        if (!item) return -1;
        tick.start();
        stopper.start();
        item->trigger();
        EXPECT_TRUE(pressed);
        return ticks;
    }

    std::string Personal;
    std::string StoppingText;
    bool StopEnabled = true;
};

TEST_F(ScriptCommands, ACommandWrittenInTheEditorRunsFromTheMenuAsOneStep)
{
    // Without command scripts the menu says so.
    Reload();
    EXPECT_EQ(Status(), "Script: 0 comandi, 0 effetti, 0 export");
    QAction* none = ScriptItem("Nessun comando da script");
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->isEnabled());

    FindMenuAction(*Form, "Script/Editor di script…")->trigger();
    TFormScriptEditor* editor = test::PartOf<TEffectsPart>(*Form).ScriptEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    editor->Editor()->setFocus();
    TCodeEditor* code = editor->Editor();
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(code, Qt::Key_Delete);
    for (const char* line : {"return { name = \"Punti\", kind = \"command\",",
                             "run = function(doc, params)",
                             "doc:setPixel(doc.activeLayer, doc.activeFrame, 1, 2, 3)",
                             "doc:setPixel(doc.activeLayer, doc.activeFrame, 5, 0, 1)",
                             "end }"}) {
        QTest::keyClicks(code, line);
        QTest::keyClick(code, Qt::Key_Escape);
        QTest::keyClick(code, Qt::Key_Return);
    }
    const std::string file = (fs::path(Personal) / "punti.lua").string();
    bool asked = false;
    WithModal([&](QDialog& ADialog) { asked = true; AnswerFileDialog(ADialog, file); },
              [&] { QTest::keyClick(code, Qt::Key_S, Qt::ControlModifier); });
    EXPECT_EQ(editor->FileName(), file) << asked << editor->Status()->text().toStdString() << " focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_NE(ReadBytes(file).find("doc:setPixel(doc.activeLayer, doc.activeFrame, 5, 0, 1)"), std::string::npos);
    // Saving rebuilds the menu with the new command once the folders have been read, off the
    // window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ScriptItem("Punti") != nullptr; }, 60000));
    QAction* item = ScriptItem("Punti");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ScriptItem("Nessun comando da script"), nullptr);
    EXPECT_NE(Form->FindAction("Script/script:punti"), nullptr);

    EXPECT_FALSE(Form->History()->CanUndo());
    item->trigger();
    EXPECT_EQ(Pixel(1, 2), 3);
    EXPECT_EQ(Pixel(5, 0), 1);
    EXPECT_EQ(Pixel(0, 0), 0);
    EXPECT_EQ(Status(), "Script «Punti» eseguito");
    ASSERT_TRUE(Form->History()->CanUndo());
    EXPECT_NE(Form->History()->UndoDescription().find("Punti"), std::string::npos);
    Form->History()->Undo();
    EXPECT_FALSE(Form->History()->CanUndo());
    EXPECT_EQ(Pixel(1, 2), 0);
    EXPECT_EQ(Pixel(5, 0), 0);

    // Run from the editor, the status goes to its output instead.
    QTest::keyClick(code, Qt::Key_F5);
    EXPECT_EQ(Pixel(1, 2), 3);
    ASSERT_GE(editor->Output()->count(), 1);
    EXPECT_EQ(editor->Output()->item(editor->Output()->count() - 1)->text().toStdString(), "Script «Punti» eseguito");
    EXPECT_EQ(editor->Status()->text().toStdString(), "Eseguito");
}

TEST_F(ScriptCommands, EndlessAndMemoryHungryScriptsStopWhileTheWindowAnswers)
{
    WriteScript("giro.lua", "return { name = 'Giro', kind = 'command', run = function(doc)\n"
                            "  doc:setPixel(1, 1, 0, 0, 2)\n"
                            "  while true do end\n"
                            "end }\n");
    WriteScript("fame.lua", "return { name = 'Fame', kind = 'command', run = function(doc)\n"
                            "  doc:setPixel(1, 1, 0, 0, 2)\n"
                            "  local t, i = {}, 0\n"
                            "  while true do\n"
                            "    i = i + 1\n"
                            "    t[i % 60000 + 1] = string.rep('x', 1000) .. i\n"
                            "  end\n"
                            "end }\n");
    // One call of the library that writes its text in one step of many seconds (numbers of 300
    // digits and quoted control bytes) would hold the window past its backstop, which ends the
    // editor: it hears the Stop while it runs.
    WriteScript("formato.lua", "return { name = 'Formato', kind = 'command', run = function(doc)\n"
                               "  doc:setPixel(1, 1, 0, 0, 2)\n"
                               "  local s, t = ('\\1'):rep(8192), {}\n"
                               "  for i = 1, 130000 do t[i] = i <= 6000 and s or -1.7976931348623157e308 end\n"
                               "  local f = ('%q'):rep(6000) .. ('%f'):rep(124000)\n"
                               "  while true do local _ = string.format(f, table.unpack(t)) end\n"
                               "end }\n");
    for (const char* name : {"Giro", "Fame", "Formato"}) {
        SCOPED_TRACE(name);
        // The running window waits a second; the loop must not wait with it.
        EXPECT_GE(RunAndStop(name), 2);
        EXPECT_EQ(StoppingText, TranslateFmt("Interruzione di «%s»…", name));
        EXPECT_FALSE(StopEnabled);
        EXPECT_FALSE(Form->ScriptRunning());
        EXPECT_EQ(Status(), TranslateFmt("Script «%s» interrotto: il documento non è cambiato", name));
        EXPECT_EQ(Pixel(0, 0), 0);
        EXPECT_FALSE(Form->History()->CanUndo());
        EXPECT_TRUE(QTest::qWaitFor([this] { return test::PartOf<TEffectsPart>(*Form).RunningForm() == nullptr; }));
    }
}

TEST_F(ScriptCommands, WhileARunGoesOnEveryOtherRunIsRefusedInTheWindowThatAskedAndNothingIsSaved)
{
    InstallScriptExportHook();  // as the editor does at start
    // A step of its own first: the document is modified, so an autosave tick would write it.
    RunWithSnapshot(*Form->Document(), *Form->History(), "prima", [&] {
        Form->Document()->Cel(0, 0).SetPixel(7, 5, 1);
        return true;
    });
    WriteScript("giro.lua", "return { name = 'Giro', kind = 'command', run = function(doc)\n"
                            "  doc:setPixel(1, 1, 0, 0, 2)\n"
                            "  while true do end\n"
                            "end }\n");
    WriteScript("punto.lua", "return { name = 'Punto', kind = 'command', run = function(doc)\n"
                             "  doc:setPixel(1, 1, 3, 3, 1) end }\n");
    WriteScript("testo.lua", "return { name = 'Testo', kind = 'exporter', extension = '.txt',\n"
                             "  export = function(doc, out, params) out:text(params.fileName, 'x') end }\n");
    WriteScript("luce.lua", "return { name = 'Luce', kind = 'effect', render = function() end }\n");
    const std::string refused = TranslateFmt("«%s» è in esecuzione, quindi questo script non è partito", "Giro");
    auto& part = test::PartOf<TEffectsPart>(*Form);
    for (const char* second : {"punto.lua", "testo.lua", "luce.lua"}) {
        SCOPED_TRACE(second);
        part.ShowScriptEditor((fs::path(Personal) / second).string());
        TFormScriptEditor* editor = part.ScriptEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->FileName(), (fs::path(Personal) / second).string());
        editor->Output()->clear();
        bool asked = false;
        int32_t snapshots = -1;
        std::string status;
        QTimer during;
        during.setInterval(20);
        QObject::connect(&during, &QTimer::timeout, [&] {
            QDialog* running = part.RunningForm();
            if (!running || !running->isVisible()) return;
            during.stop();
            asked = true;
            snapshots = Form->Autosave().AutosaveTick();
            QTest::keyClick(editor->Editor(), Qt::Key_F5);
            status = editor->Status()->text().toStdString();
            QTest::mouseClick(running->findChild<QPushButton*>("stop"), Qt::LeftButton);
        });
        during.start();
        ScriptItem("Giro")->trigger();
        // The editor's run has the scripts read again in the background: the command may start
        // once they are read, after the trigger.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked && !Form->ScriptRunning(); }, 30000)) << "Giro ran and was stopped";
        EXPECT_EQ(snapshots, 0) << "no snapshot of a document a script is changing";
        EXPECT_EQ(status, refused);
        ASSERT_GE(editor->Output()->count(), 1);
        EXPECT_EQ(editor->Output()->item(editor->Output()->count() - 1)->text().toStdString(), refused);
        // The first run was stopped and rolled back; the refused one left no step behind.
        EXPECT_FALSE(Form->ScriptRunning());
        EXPECT_EQ(Status(), "Script «Giro» interrotto: il documento non è cambiato");
        EXPECT_EQ(Pixel(0, 0), 0);
        EXPECT_EQ(Pixel(3, 3), 0);
        EXPECT_EQ(Pixel(7, 5), 1);
        EXPECT_EQ(Form->History()->UndoDescription(), "prima");
        Form->History()->Undo();
        EXPECT_EQ(Pixel(7, 5), 0);
        EXPECT_FALSE(Form->History()->CanUndo());
        Form->History()->Redo();
        EXPECT_TRUE(QTest::qWaitFor([&] { return part.RunningForm() == nullptr; }));
    }
    // Once the run has ended the document is saved again.
    EXPECT_EQ(Form->Autosave().AutosaveTick(), 1);
    Form->Autosave().FinishAutosaveWrites();
}

// A command run from the editor and stopped does not read as done there.
TEST_F(ScriptCommands, AStoppedRunFromTheEditorSaysSoInItsStatus)
{
    WriteScript("giro.lua", "return { name = 'Giro', kind = 'command', run = function() while true do end end }\n");
    auto& part = test::PartOf<TEffectsPart>(*Form);
    part.ShowScriptEditor((fs::path(Personal) / "giro.lua").string());
    TFormScriptEditor* editor = part.ScriptEditor();
    ASSERT_NE(editor, nullptr);
    QTimer stopper;
    stopper.setInterval(20);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        QDialog* running = part.RunningForm();
        if (!running || !running->isVisible()) return;
        stopper.stop();
        QTest::mouseClick(running->findChild<QPushButton*>("stop"), Qt::LeftButton);
    });
    stopper.start();
    QTest::keyClick(editor->Editor(), Qt::Key_F5);
    EXPECT_FALSE(Form->ScriptRunning());
    EXPECT_EQ(editor->Status()->text().toStdString(), "Script interrotto");
}

TEST_F(ScriptCommands, AFailingScriptLeavesTheDocumentAndShowsFileAndLine)
{
    WriteScript("rotto.lua", "return { name = 'Rotto', kind = 'command', run = function(doc)\n"
                             "  doc:setPixel(1, 1, 0, 0, 2)\n"
                             "  doc:addLayer('in piu')\n"
                             "  error('rotto davvero')\n"
                             "end }\n");
    const int32_t layers = Form->Document()->LayerCount();
    std::string shown;
    WithModal(
        [&](QDialog& ADialog) {
            shown = static_cast<QMessageBox&>(ADialog).text().toStdString();
            ADialog.accept();
        },
        [&] { ScriptItem("Rotto")->trigger(); });
    EXPECT_NE(shown.find("Lo script «Rotto» si è fermato con un errore; il documento non è cambiato."), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("rotto.lua, riga 4"), std::string::npos) << shown;
    EXPECT_EQ(Pixel(0, 0), 0);
    EXPECT_EQ(Form->Document()->LayerCount(), layers);
    EXPECT_FALSE(Form->History()->CanUndo());
}

TEST_F(ScriptCommands, ClosingDuringARunAsksThenStopsTheScript)
{
    WriteScript("giro.lua", "return { name = 'Giro', kind = 'command', run = function() while true do end end }\n");
    bool asked = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!Form->ScriptRunning()) return;
        closer.stop();
        WithModal(
            [&](QDialog& ADialog) {
                asked = true;
                ADialog.accept();
            },
            [&] { Form->close(); });
    });
    closer.start();
    ScriptItem("Giro")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(Status(), "Script «Giro» interrotto: il documento non è cambiato");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Form->isVisible(); }, 5000));
}

// The running window stays when the window manager asks it to close (its close box, Alt+F4), and
// a real Ctrl+Z given meanwhile to the main window (made the active one) undoes nothing: only
// "Interrompi" ends the run, which leaves the document as it was.
TEST_F(ScriptCommands, TheRunningWindowStaysWhenTheWindowManagerClosesIt)
{
    WriteScript("giro.lua", "return { name = 'Giro', kind = 'command', run = function() while true do end end }\n");
    EditActive(*Form, "prima");
    bool stayed = false;
    std::string nameAfterKey;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QDialog* running = test::PartOf<TEffectsPart>(*Form).RunningForm();
        if (!running || !running->isVisible()) return;
        closer.stop();
        RealCloseRequest(running);
        stayed = running->isVisible();
        QWindowSystemInterface::handleWindowActivated(Form->windowHandle());
        QCoreApplication::processEvents();
        RealKey(Form.get(), Qt::Key_Z, Qt::ControlModifier);
        nameAfterKey = Form->Document()->Palette().Name();
        QTest::mouseClick(running->findChild<QPushButton*>("stop"), Qt::LeftButton);
    });
    closer.start();
    ScriptItem("Giro")->trigger();
    EXPECT_TRUE(stayed) << "the running window stays while the script runs";
    EXPECT_EQ(nameAfterKey, "prima") << "Ctrl+Z waits for the run";
    EXPECT_EQ(Status(), "Script «Giro» interrotto: il documento non è cambiato");
    EXPECT_TRUE(Form->History()->CanUndo());
}

// Quitting with unsaved text in the script editor asks once, before the window goes, in the list
// of unsaved work: the editor's text alone, or with the modified documents. "Annulla" keeps both
// windows open; "Non salvare" lets both go with no question left for the way out.
TEST_F(ScriptCommands, QuittingAsksAboutTheEditorsUnsavedTextWithTheDocuments)
{
    FindMenuAction(*Form, "Script/Editor di script…")->trigger();
    TFormScriptEditor* editor = test::PartOf<TEffectsPart>(*Form).ScriptEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    editor->Editor()->setFocus();
    QTest::keyClicks(editor->Editor(), "-- appunto");
    ASSERT_TRUE(editor->HasUnsavedText());
    QAction* exit = FindMenuAction(*Form, "File/Esci");
    ASSERT_NE(exit, nullptr);

    std::vector<std::string> listed;
    const auto quit = [&](const char* AAnswer) {
        listed.clear();
        AnswerModals({[&](QDialog& ADialog) {
                         auto* list = dynamic_cast<TFormSaveChanges*>(&ADialog);
                         ASSERT_TRUE(list) << "the list of unsaved work, not another question";
                         for (QCheckBox* check : list->Checks()) listed.push_back(check->text().toStdString());
                         QTest::mouseClick(ButtonNamed(ADialog, AAnswer), Qt::LeftButton);
                     }},
                     [&] {
                         exit->trigger();
                         // What the application does once its last main window has gone.
                         if (!Form->isVisible()) QApplication::closeAllWindows();
                     });
    };
    quit("Annulla");
    EXPECT_EQ(listed, std::vector<std::string>{"senza nome.lua"});
    ASSERT_TRUE(Form->isVisible());
    EXPECT_TRUE(editor->isVisible());

    EditActive(*Form);
    quit("Annulla");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], Form->ActiveSession()->Title());
    EXPECT_EQ(listed[1], "senza nome.lua");
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->HasUnsavedText());

    quit("Non salvare");
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(ScriptCommands, ParametersAreAskedBeforeTheRunAndRemembered)
{
    // The settings folder lives as long as the test program: a value remembered by an earlier
    // run of this test is forgotten first.
    Form->Preferences().ScriptParams().erase("indice");
    WriteScript("indice.lua", "return { name = 'Indice', kind = 'command',\n"
                              "  params = { { id = 'i', kind = 'integer', default = 2, min = 1, max = 3 } },\n"
                              "  run = function(doc, params) doc:setPixel(1, 1, 4, 4, params.i) end }\n");
    // Cancelling the parameters runs nothing.
    AnswerModals({[](QDialog& ADialog) { ADialog.reject(); }}, [&] { ScriptItem("Indice")->trigger(); });
    EXPECT_EQ(Pixel(4, 4), 0);
    EXPECT_FALSE(Form->History()->CanUndo());
    AnswerModals({[](QDialog& ADialog) {
                     auto* spin = ADialog.findChild<QSpinBox*>();
                     ASSERT_NE(spin, nullptr);
                     EXPECT_EQ(spin->value(), 2);
                     TypeValue(spin, 3);
                     ADialog.accept();
                 }},
                 [&] { ScriptItem("Indice")->trigger(); });
    EXPECT_EQ(Pixel(4, 4), 3);
    EXPECT_EQ(Form->Preferences().ScriptParams()["indice"], "{\"i\":3}");
    // The next run starts from the remembered value.
    AnswerModals({[](QDialog& ADialog) {
                     EXPECT_EQ(ADialog.findChild<QSpinBox*>()->value(), 3);
                     ADialog.reject();
                 }},
                 [&] { ScriptItem("Indice")->trigger(); });
    // Cancelled from the script editor, the run is not reported as done.
    auto& part = test::PartOf<TEffectsPart>(*Form);
    part.ShowScriptEditor((fs::path(Personal) / "indice.lua").string());
    TFormScriptEditor* editor = part.ScriptEditor();
    ASSERT_NE(editor, nullptr);
    AnswerModals({[](QDialog& ADialog) { ADialog.reject(); }}, [&] { QTest::keyClick(editor->Editor(), Qt::Key_F5); });
    EXPECT_EQ(editor->Status()->text().toStdString(), "Parametri annullati: lo script non è partito");
    EXPECT_EQ(Pixel(4, 4), 3);
}

TEST_F(ScriptCommands, ExportWithAScriptWritesTheFileAndCanBeKeptAsATarget)
{
    InstallScriptExportHook();  // as the editor does at start
    QAction* command = FindMenuAction(*Form, "File/Esporta/Con uno script…");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    WithModal([](QDialog& ADialog) { ADialog.accept(); }, [&] { command->trigger(); });
    WriteScript("testo.lua", "print('in cima')\n"
                             "return { name = 'Testo', kind = 'exporter', extension = '.txt',\n"
                             "  export = function(doc, out, params) print('scritto') out:text(params.fileName, 'larghezza ' .. doc.width) end }\n");
    const std::string target = File("uscita.dat");
    // The lines the script printed are shown after the export, as a command's are.
    std::vector<std::string> shown;
    AnswerModals({[](QDialog& ADialog) {
                      auto* update = ADialog.findChild<QCheckBox*>();
                      ASSERT_NE(update, nullptr);
                      update->setChecked(true);
                      ADialog.accept();
                  },
                  [&](QDialog& ADialog) { AnswerFileDialog(ADialog, target); },
                  [&](QDialog& ADialog) {
                      EXPECT_EQ(ADialog.windowTitle().toStdString(), "Testo");
                      if (auto* list = ADialog.findChild<QListWidget*>())
                          for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
                      ADialog.accept();
                  }},
                 [&] { command->trigger(); });
    EXPECT_EQ(shown, (std::vector<std::string>{"in cima", "scritto"}));
    const std::string written = File("uscita.txt");
    EXPECT_EQ(ReadBytes(written), "larghezza 8");
    EXPECT_EQ(Status(), "Esportato in " + written);
    ASSERT_EQ(Form->Document()->ExportTargets().Count(), 1);
    const TExportTarget kept = Form->Document()->ExportTargets().GetItem(0);
    EXPECT_EQ(kept.Kind, TExportKind::Script);
    EXPECT_EQ(kept.Script, "testo");
    EXPECT_EQ(kept.Path, written);
    EXPECT_EQ(Form->History()->UndoDescription(), "Destinazione d'export");
}

// A window that listens for the files of later launches, on a socket of the test's own.
class ScriptHandOff : public ScriptCommands {
protected:
    TPrivateRuntimeFolder Runtime;
};

// Every script run lets the window's events in: a file handed over by a second launch waits
// until the run has ended, and neither it nor a click on the tab's close box takes the untouched
// untitled tab away from the run (the run went on writing into the freed document before). The
// run's result stays with its document, and the file opens in a tab of its own afterwards.
TEST_F(ScriptHandOff, FilesHandedOverAndTabClosesWaitForEveryScriptRun)
{
    InstallScriptExportHook();  // as the editor does at start
    WriteProject(File("other.quillmere"));
    const std::string wait = "local t = os.clock() while os.clock() - t < 1 do end\n";
    WriteScript("attesa.lua", "return { name = 'Attesa', kind = 'command', run = function(doc)\n"
                              "  doc:setPixel(doc.activeLayer, doc.activeFrame, 1, 1, 1)\n" + wait + "end }\n");
    WriteScript("lento.lua", "return { name = 'Lento', kind = 'exporter', extension = '.txt',\n"
                             "  export = function(doc, out, params)\n" + wait +
                                 "  out:text(params.fileName, 'fatto') end }\n");
    WriteScript("fermo.lua", "return { name = 'Fermo', kind = 'exporter', extension = '.txt',\n"
                             "  export = function(doc, out, params)\n" + wait + "  error('fermo') end }\n");
    const std::string exported = File("uscita.txt");
    struct TRoad {
        const char* Name;
        std::function<void()> Run;
        // What the run left in its document's session (null once it gave its tab to the file).
        std::function<void(TDocumentSession*)> Check;
    };
    const auto editorRun = [&](const char* AScript) {
        auto& part = test::PartOf<TEffectsPart>(*Form);
        part.ShowScriptEditor((fs::path(Personal) / AScript).string());
        ASSERT_NE(part.ScriptEditor(), nullptr);
        QTest::keyClick(part.ScriptEditor()->Editor(), Qt::Key_F5);
        // The run may wait for the read of the folders the window started with.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !part.ScriptEditor()->Running(); }, 60000));
    };
    const auto stepped = [](TDocumentSession* ASession) {
        ASSERT_NE(ASession, nullptr);
        EXPECT_EQ(ASession->Document().Cel(0, 0).GetPixel(1, 1), 1);
        EXPECT_NE(ASession->History().UndoDescription().find("Attesa"), std::string::npos);
    };
    const TRoad roads[] = {
        {"menu command", [&] { ScriptItem("Attesa")->trigger(); }, stepped},
        {"editor's run of a command", [&] { editorRun("attesa.lua"); }, stepped},
        {"editor's run of an exporter", [&] { editorRun("fermo.lua"); },
         // Still untouched once the run failed, the tab then gives its place to the file.
         [](TDocumentSession* ASession) { EXPECT_EQ(ASession, nullptr); }},
        {"export with a script, kept as a target",
         [&] {
             AnswerModals({[](QDialog& AChoice) {
                               for (QRadioButton* radio : AChoice.findChildren<QRadioButton*>())
                                   if (radio->text() == "Lento") QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, 6));
                               AChoice.accept();
                           },
                           [](QDialog& ADialog) {
                               ADialog.findChild<QCheckBox*>()->setChecked(true);
                               ADialog.accept();
                           },
                           [&](QDialog& ADialog) { AnswerFileDialog(ADialog, exported); }},
                          [&] { FindMenuAction(*Form, "File/Esporta/Con uno script…")->trigger(); });
         },
         [&](TDocumentSession* ASession) {
             EXPECT_EQ(ReadBytes(exported), "fatto");
             ASSERT_NE(ASession, nullptr);
             ASSERT_EQ(ASession->Document().ExportTargets().Count(), 1);
             EXPECT_EQ(ASession->Document().ExportTargets().GetItem(0).Path, exported);
             EXPECT_EQ(ASession->History().UndoDescription(), "Destinazione d'export");
         }},
    };
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.Name);
        Form.reset();
        StartForm(false);
        ASSERT_TRUE(IsListening());
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        TDocumentSession* held = Form->ActiveSession();
        ASSERT_TRUE(held->IsPristine());
        const uint64_t identity = held->Document().Identity();
        bool during = false;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!Form->ScriptRunning() || during) return;
            during = true;
            EXPECT_EQ(HandOver({File("other.quillmere")}), THandOffResult::Taken);
            QCoreApplication::processEvents();
            ClickTabClose(*Form, 0);
            QTest::keyClick(Form.get(), Qt::Key_W, Qt::ControlModifier);
            QCoreApplication::processEvents();
            ASSERT_EQ(Form->Sessions().size(), 1u) << "nothing opens or closes under the run";
            EXPECT_EQ(Form->ActiveSession(), held);
        });
        tick.start();
        road.Run();
        tick.stop();
        EXPECT_TRUE(during);
        EXPECT_FALSE(Form->ScriptRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form->FileName() == File("other.quillmere"); }, 10000));
        road.Check(FindSessionByIdentity(Form->Sessions(), identity));
        EXPECT_EQ(Form->Document()->ExportTargets().Count(), 0) << "the file opened holds none of the run's results";
    }
}

// A command given while the script folders are read again waits for that read, off the window's
// thread, with its document held from the click: a real Ctrl+Tab to another tab meanwhile, or a
// file handed over by a second launch, changes nothing of what it acts on. The document is the
// active one again when the command goes on (the change lands there, the other tab keeps its
// pixels), and the handed-over file opens in a tab of its own once the command has ended. The
// Script menu's command and "Esporta con uno script…" alike.
TEST_F(ScriptHandOff, ACommandGivenDuringAScriptReadActsOnItsOwnDocument)
{
    InstallScriptExportHook();  // as the editor does at start
    WriteProject(File("other.quillmere"));
    WriteScript("segno.lua", "return { name = 'Segno', kind = 'command', run = function(doc)\n"
                             "  doc:setPixel(doc.activeLayer, doc.activeFrame, 2, 3, 1) end }\n");
    WriteScript("testo.lua", "return { name = 'Testo', kind = 'exporter', extension = '.txt',\n"
                             "  export = function(doc, out, params) out:text(params.fileName, 'larghezza ' .. doc.width) end }\n");
    enum class TRoad { Menu, Export };
    enum class TMeanwhile { CtrlTab, HandOff };
    struct TCase {
        const char* Name;
        TRoad Road;
        TMeanwhile Meanwhile;
    };
    const TCase cases[] = {
        {"menu command, Ctrl+Tab", TRoad::Menu, TMeanwhile::CtrlTab},
        {"menu command, hand-off", TRoad::Menu, TMeanwhile::HandOff},
        {"export with a script, Ctrl+Tab", TRoad::Export, TMeanwhile::CtrlTab},
        {"export with a script, hand-off", TRoad::Export, TMeanwhile::HandOff},
    };
    int32_t round = 0;
    // One case: a failure ends that case only.
    const auto check = [&](const TCase& c) {
        Form.reset();
        StartForm(false);
        ASSERT_TRUE(IsListening());
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::setActiveWindow(Form.get());
        // The scripts are read at start; the menu fills once they have been.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ScriptItem("Segno") != nullptr && !ScriptLibrary().Refreshing(); }, 60000));
        if (c.Meanwhile == TMeanwhile::CtrlTab) {
            // Two tabs: the file, then the document the command is given for.
            Form->OpenFile(File("other.quillmere"));
            auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 6);
            document->Palette().Add(0xFF102030u, "");
            Form->OpenDocument(std::move(document), "");
            ASSERT_EQ(Form->Sessions().size(), 2u);
        }
        TDocumentSession* given = Form->ActiveSession();
        const uint64_t identity = given->Document().Identity();
        const int32_t width = given->Document().Width();
        // A script that joined the folder since: the command has the folders read first.
        const std::string slow = "lento" + std::to_string(++round) + ".lua";
        TScriptReadGate gate(slow);
        WriteBytes(fs::path(Personal) / slow, "return { name = 'Lento', kind = 'command', run = function() end }\n");
        const std::string exported = File("uscita" + std::to_string(round) + ".txt");
        const auto meanwhile = [&] {
            EXPECT_TRUE(gate.WaitReached()) << "the folders were not read off the window's thread";
            EXPECT_EQ(Status(), "Lettura degli script…");
            if (c.Meanwhile == TMeanwhile::CtrlTab) {
                RealKey(Form.get(), Qt::Key_Tab, Qt::ControlModifier);
                EXPECT_NE(Form->ActiveSession(), given) << "Ctrl+Tab did not reach the window";
            } else {
                EXPECT_EQ(HandOver({File("other.quillmere")}), THandOffResult::Taken);
                QCoreApplication::processEvents();
                EXPECT_EQ(Form->Sessions().size(), 1u) << "the file took the untouched tab the command was given for";
                EXPECT_EQ(Form->ActiveSession(), given);
            }
            gate.Release();
        };
        // Done once the document the command was given for, or another one, took the change.
        const auto done = [&] {
            for (const auto& session : Form->Sessions())
                if (c.Road == TRoad::Menu ? session->History().CanUndo() : session->Document().ExportTargets().Count() > 0)
                    return true;
            return false;
        };
        if (c.Road == TRoad::Menu) {
            ScriptItem("Segno")->trigger();
            meanwhile();
            ASSERT_TRUE(QTest::qWaitFor(done, 60000)) << Status();
        } else {
            AnswerModals({[](QDialog& ADialog) {
                              ADialog.findChild<QCheckBox*>()->setChecked(true);
                              ADialog.accept();
                          },
                          [&](QDialog& ADialog) { AnswerFileDialog(ADialog, exported); }},
                         [&] {
                             FindMenuAction(*Form, "File/Esporta/Con uno script…")->trigger();
                             meanwhile();
                             ASSERT_TRUE(QTest::qWaitFor(done, 60000)) << Status();
                         });
        }
        EXPECT_FALSE(gate.ReadOnWindowThread());
        TDocumentSession* held = FindSessionByIdentity(Form->Sessions(), identity);
        ASSERT_NE(held, nullptr) << "the document the command was given for is gone";
        if (c.Road == TRoad::Menu) {
            EXPECT_EQ(held->Document().Cel(0, 0).GetPixel(2, 3), 1);
            EXPECT_NE(held->History().UndoDescription().find("Segno"), std::string::npos);
        } else {
            EXPECT_EQ(ReadBytes(exported), "larghezza " + std::to_string(width));
            ASSERT_EQ(held->Document().ExportTargets().Count(), 1);
            EXPECT_EQ(held->Document().ExportTargets().GetItem(0).Path, exported);
        }
        if (c.Meanwhile == TMeanwhile::CtrlTab) {
            EXPECT_EQ(Form->ActiveSession(), held) << "the command showed another tab";
        }
        // The file has its own tab; nothing of the command reached it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return FindSessionByFile(Form->Sessions(), File("other.quillmere")) != nullptr; }, 10000));
        const TDocumentSession* other = FindSessionByFile(Form->Sessions(), File("other.quillmere"));
        EXPECT_NE(other, held);
        EXPECT_EQ(other->Document().Cel(0, 0).GetPixel(2, 3), 0);
        EXPECT_EQ(other->Document().ExportTargets().Count(), 0);
        EXPECT_FALSE(other->History().CanUndo());
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        check(c);
    }
}

// Closing the window while a command waits for the read of the script folders drops the command:
// the window closes at once rather than after the read, and nothing runs once the read has ended.
TEST_F(ScriptCommands, ClosingWhileACommandWaitsForAReadDropsTheCommand)
{
    WriteScript("segno.lua", "return { name = 'Segno', kind = 'command', run = function(doc)\n"
                             "  doc:setPixel(doc.activeLayer, doc.activeFrame, 2, 3, 1) end }\n");
    TScriptReadGate gate("lento.lua");
    WriteBytes(fs::path(Personal) / "lento.lua", "return { name = 'Lento', kind = 'command', run = function() end }\n");
    ScriptItem("Segno")->trigger();
    ASSERT_TRUE(gate.WaitReached());
    Form->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }, 10000)) << "the close waited for the read";
    gate.Release();
    // The read is taken in (the menu lists the new script) and the dropped command stays dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ScriptItem("Lento") != nullptr; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(Pixel(2, 3), 0);
    EXPECT_FALSE(Form->History()->CanUndo());
}

// A new effect script saved from the script editor runs on its first Run: the run waits for the
// read of the folders that its save started (off the window's thread) and finds the effect that
// read registered, with what was saved; a second new one likewise, and a changed one with its
// change. The effect's window opens after the trial of frame 0.
TEST_F(ScriptCommands, ANewEffectScriptSavedFromTheEditorRunsAtOnceAsSaved)
{
    auto& part = test::PartOf<TEffectsPart>(*Form);
    FindMenuAction(*Form, "Script/Editor di script…")->trigger();
    TFormScriptEditor* editor = part.ScriptEditor();
    ASSERT_NE(editor, nullptr);
    const auto effect = [](const std::string& AName) {
        return "return { name = '" + AName + "', kind = 'effect', needsShape = false,\n"
               "  render = function(input, frame, out) out:paint(0, 0, 1) end }\n";
    };
    struct TRound {
        const char* File;
        const char* Name;
        bool New;
    };
    const TRound rounds[] = {{"effetto1.lua", "Primo", true}, {"effetto2.lua", "Secondo", true}, {"effetto2.lua", "Secondo bis", false}};
    for (const TRound& round : rounds) {
        SCOPED_TRACE(round.Name);
        const std::string file = (fs::path(Personal) / round.File).string();
        const std::string id = fs::path(round.File).stem().string();
        if (round.New) editor->NewFromTemplate(TScriptTemplate::Effect);
        editor->Editor()->Code().SelectAll();
        editor->Editor()->Code().InsertText(effect(round.Name), false);
        std::vector<std::function<void(QDialog&)>> answers;
        if (round.New) answers.push_back([&](QDialog& ADialog) { AnswerFileDialog(ADialog, file); });
        std::string shown;
        answers.push_back([&](QDialog& ADialog) {
            const TEffect* found = FindEffect("script:" + id);
            shown = found ? found->Name() : "(none)";
            ADialog.reject();
        });
        AnswerModals(answers, [&] {
            QTest::keyClick(editor->Editor(), Qt::Key_F5);
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->Status()->text() == "Eseguito" || editor->StatusIsError(); }, 60000));
        });
        EXPECT_EQ(editor->FileName(), file);
        EXPECT_EQ(editor->Status()->text().toStdString(), "Eseguito");
        ASSERT_GE(editor->Output()->count(), 1);
        EXPECT_EQ(editor->Output()->item(0)->text().toStdString(), "Frame 0 provato senza errori: si apre la finestra dell'effetto.");
        EXPECT_EQ(shown, round.Name) << "the effect's window opened on what was saved";
        EXPECT_EQ(editor->Editor()->ErrorLine(), -1);
    }
}

// The script editor's Run of a changed command script saves it and has it read off the window's
// thread: while the script is being read (held here) the window answers and the run waits; once
// the read has ended the run changes the document with what was saved.
TEST_F(ScriptCommands, TheEditorsRunReadsTheSavedScriptOffTheWindowsThread)
{
    WriteScript("segno.lua", "return { name = 'Segno', kind = 'command', run = function(doc)\n"
                             "  doc:setPixel(doc.activeLayer, doc.activeFrame, 1, 1, 1) end }\n");
    auto& part = test::PartOf<TEffectsPart>(*Form);
    part.ShowScriptEditor((fs::path(Personal) / "segno.lua").string());
    TFormScriptEditor* editor = part.ScriptEditor();
    ASSERT_NE(editor, nullptr);
    TScriptReadGate gate("segno.lua");
    editor->Editor()->Code().SelectAll();
    editor->Editor()->Code().InsertText("return { name = 'Segno due', kind = 'command', run = function(doc)\n"
                                        "  doc:setPixel(doc.activeLayer, doc.activeFrame, 4, 2, 1) end }\n",
                                        false);
    QTest::keyClick(editor->Editor(), Qt::Key_F5);
    ASSERT_TRUE(gate.WaitReached()) << "the saved script was not read off the window's thread";
    EXPECT_TRUE(editor->Running());
    EXPECT_EQ(editor->Status()->text().toStdString(), "Lettura degli script…");
    EXPECT_FALSE(Form->History()->CanUndo()) << "the run did not wait for the read";
    // The window answers meanwhile: its event loop runs.
    bool ticked = false;
    QTimer::singleShot(0, Form.get(), [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));
    EXPECT_TRUE(gate.Holding());
    gate.Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->Running(); }, 60000));
    EXPECT_FALSE(gate.ReadOnWindowThread());
    EXPECT_EQ(editor->Status()->text().toStdString(), "Eseguito");
    ASSERT_GE(editor->Output()->count(), 1);
    EXPECT_EQ(editor->Output()->item(editor->Output()->count() - 1)->text().toStdString(), "Script «Segno due» eseguito");
    EXPECT_EQ(Pixel(4, 2), 1);
    EXPECT_EQ(Pixel(1, 1), 0);
}

// A command run from the menu after five slow scripts joined the folder reads them off the
// window's thread, as "Ricarica gli script" does: the command answers at once, the status says
// the scripts are being read, and the command runs once they have been read.
TEST_F(ScriptCommands, ACommandRunAfterTheScriptsChangedReadsThemOffTheWindowsThread)
{
    WriteScript("punto.lua", "return { name = 'Punto', kind = 'command', run = function(doc) "
                             "doc:setPixel(doc.activeLayer, doc.activeFrame, 1, 2, 3) end }\n");
    QAction* item = ScriptItem("Punto");
    ASSERT_NE(item, nullptr);
    for (const char* name : {"lento1.lua", "lento2.lua", "lento3.lua", "lento4.lua", "lento5.lua"})
        WriteBytes(fs::path(Personal) / name, "while true do end\nreturn {}\n");
    item->trigger();
    EXPECT_TRUE(ScriptLibrary().Refreshing()) << "the command read the scripts on the window's thread";
    EXPECT_EQ(Status(), "Lettura degli script…");
    EXPECT_EQ(Pixel(1, 2), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pixel(1, 2) == 3; }, 120000));
    EXPECT_FALSE(ScriptLibrary().Refreshing());
}

class ScriptStart : public TMainWindowTest {
protected:
    void TearDown() override
    {
        TMainWindowTest::TearDown();
        ScriptLibrary().Configure(BuiltinScriptsFolder(), "", {});
        // The personal scripts written here would be read by every later window of this program.
        std::error_code error;
        fs::remove_all(fs::path(TPreferences::DefaultFolder()) / "scripts", error);
    }
};

// Notes whether the personal scripts were still being read when the window was first painted.
class TFirstPaintWatch : public QObject {
public:
    bool Painted = false;
    bool ReadingThen = false;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (!Painted && AEvent->type() == QEvent::Paint) {
            Painted = true;
            ReadingThen = ScriptLibrary().Refreshing();
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// The personal scripts are read off the window's thread: top levels that run to their limit
// (2 s each, one after the other), also in loops over library calls that run long in C, do not
// hold the window as it starts: it is first painted while they are still being read, and the
// Script menu fills once they have been read.
TEST_F(ScriptStart, SlowPersonalScriptsDoNotHoldTheWindowAsItStarts)
{
    const fs::path personal = fs::path(TPreferences::DefaultFolder()) / "scripts";
    fs::create_directories(personal);
    for (const char* name : {"lento1.lua", "lento2.lua", "lento3.lua"})
        WriteBytes(personal / name, "while true do end\nreturn {}\n");
    WriteBytes(personal / "ordina.lua",
               "local t = {} for i = 1, 300000 do t[i] = (i * 7919) % 300007 end while true do table.sort(t) end\n");
    WriteBytes(personal / "compila.lua", "local c = ('x = 1\\n'):rep(1 << 20) while true do load(c) end\n");
    WriteBytes(personal / "punto.lua", "return { name = 'Punto', kind = 'command', run = function(doc) end }\n");
    TFirstPaintWatch watch;
    qApp->installEventFilter(&watch);
    StartForm(false);
    Form->show();
    const auto listed = [this] {
        for (QAction* action : test::PartOf<TEffectsPart>(*Form).ScriptMenu()->actions())
            if (action->text() == "Punto") return true;
        return false;
    };
    EXPECT_FALSE(listed()) << "the window waited for the scripts";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.Painted; }, 60000));
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.ReadingThen) << "the first paint waited for the scripts";
    EXPECT_TRUE(QTest::qWaitFor(listed, 60000));
    for (const char* id : {"lento1", "ordina", "compila"}) {
        const TScriptInfoPtr slow = ScriptLibrary().Find(id);
        ASSERT_NE(slow, nullptr) << id;
        EXPECT_FALSE(slow->Error.empty()) << id;
    }
}

// While the personal scripts are still being read, "Ricarica gli script" answers at once: it
// waits, disabled, for that read and reports once it has ended; a script it names is found
// meanwhile without waiting for the others.
TEST_F(ScriptStart, ReloadingWhileTheScriptsAreReadWaitsWithoutHoldingTheWindow)
{
    const fs::path personal = fs::path(TPreferences::DefaultFolder()) / "scripts";
    fs::create_directories(personal);
    for (const char* name : {"lento1.lua", "lento2.lua", "lento3.lua", "lento4.lua", "lento5.lua"})
        WriteBytes(personal / name, "while true do end\nreturn {}\n");
    WriteBytes(personal / "punto.lua", "return { name = 'Punto', kind = 'command', run = function(doc) end }\n");
    StartForm(false);
    Form->show();
    ASSERT_TRUE(ScriptLibrary().Refreshing());
    QAction* reload = FindMenuAction(*Form, "Script/Ricarica gli script");
    ASSERT_NE(reload, nullptr);
    reload->trigger();
    EXPECT_TRUE(ScriptLibrary().Refreshing()) << "the command waited for the read";
    EXPECT_FALSE(reload->isEnabled());
    EXPECT_EQ(Status(), "Lettura degli script…");
    const TScriptInfoPtr punto = ScriptLibrary().FindForRun("punto", nullptr);
    ASSERT_NE(punto, nullptr);
    EXPECT_EQ(punto->Name, "Punto");
    EXPECT_TRUE(ScriptLibrary().Refreshing()) << "the lookup waited for the read";
    EXPECT_TRUE(QTest::qWaitFor([&] { return reload->isEnabled(); }, 120000));
    EXPECT_FALSE(ScriptLibrary().Refreshing());
    // Every kind counted, each in its number.
    const auto counted = [](TScriptKind AKind, const char* AOne, const char* AMany) {
        const size_t count = ScriptLibrary().OfKind(AKind).size();
        return std::to_string(count) + " " + (count == 1 ? AOne : AMany);
    };
    EXPECT_EQ(Status(), "Script: " + counted(TScriptKind::Command, "comando", "comandi") + ", " +
                            counted(TScriptKind::Effect, "effetto", "effetti") + ", " +
                            counted(TScriptKind::Exporter, "export", "export"));
    const QList<QAction*> items = test::PartOf<TEffectsPart>(*Form).ScriptMenu()->actions();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](QAction* A) { return A->text() == "Punto"; }));
}

} // namespace
} // namespace qm::test
