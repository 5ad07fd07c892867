// The window's backbone driven as the user does: shortcut overrides, the language switch,
// preferences, recent files, autosave with the recovery offer, command search, guide and About box.

#include "MainWindowTestUtils.h"
#include "support/PaintedText.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UEffectsPart.h"
#include "mainwindow/parts/UFilesPart.h"

#include "files/UProjectFile.h"
#include "export/UFrameImages.h"
#include "files/URecoveryStore.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "scripting/UScriptWindows.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "shell/UAuthorInfo.h"
#include "shell/UPreferenceChoices.h"
#include "shell/UPreferences.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/UFormCommandSearch.h"
#include "shell/ui/UFormHelp.h"
#include "shell/ui/UFormPreferences.h"
#include "shell/ui/UFormShortcuts.h"
#include "shell/ui/UShortcutKeys.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UPixelCanvasView.h"
#include "views/UToolOptionsBar.h"
#include "views/UToolbox.h"
#include "views/UFormSaveChanges.h"
#include "views/core/UDocumentSession.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include "support/TestPaths.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::ButtonNamed;
using test::AnswerModals;
using test::WithModal;

class Backbone : public test::TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        Config = Folder / "config";
        fs::create_directories(Config);
        setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    }
    void TearDown() override
    {
        TMainWindowTest::TearDown();
        SetLanguage("it");
    }
    void Start()
    {
        StartForm(false);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // A key as the user types it on the canvas of the active window.
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QApplication::setActiveWindow(Form.get());
        Form->CanvasView()->setFocus();
        QTest::keyClick(Form->CanvasView(), AKey, AModifiers);
    }
    void Restart()
    {
        Form.reset();
        Start();
    }
    nlohmann::json StoredPreferences() const
    {
        std::string text = test::ReadBytes(TPreferences::DefaultFileName());
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        return nlohmann::json::parse(text);
    }
    // Runs the action as a menu click would, answering the modal dialog it opens with AAct.
    void RunWithDialog(const std::string& AId, std::function<void(QDialog&)> AAct)
    {
        QAction* action = Form->FindAction(AId);
        ASSERT_NE(action, nullptr) << AId;
        WithModal(std::move(AAct), [&] {
            action->trigger();
            return 0;
        });
    }
    fs::path Config;
};

// Every action of a menu, submenus included.
void CollectActions(QMenu* AMenu, std::vector<QAction*>& AOut)
{
    for (QAction* action : AMenu->actions()) {
        AOut.push_back(action);
        if (action->menu()) CollectActions(action->menu(), AOut);
    }
}

TEST_F(Backbone, RebindingACommandAndAToolWorksAtOnceAndAfterRestart)
{
    Start();
    const std::vector<std::string> ids = Form->Actions().ActionIds();
    for (const char* id : {"?/Cerca un comando", "?/Guida", "Modifica/Preferenze", "Modifica/Scorciatoie da tastiera",
                           "File/Apri", "Modifica/Annulla"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;

    std::string refusal;
    RunWithDialog("Modifica/Scorciatoie da tastiera", [&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormShortcuts&>(ADialog);
        const auto select = [&](const std::string& AId) {
            QTest::keyClicks(dialog.Filter(), "");
            dialog.Filter()->clear();
            for (int row = 0; row < dialog.List()->count(); ++row)
                if (dialog.Entries()[TFormShortcuts::EntryOfRow(dialog.List(), row)].Id == AId) {
                    QListWidget* list = dialog.List();
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                    return;
                }
            ADD_FAILURE() << AId;
        };
        const auto press = [&](Qt::Key AKey, Qt::KeyboardModifiers AModifiers) {
            QTest::mouseClick(dialog.KeyEdit(), Qt::LeftButton);
            QTest::keyClick(dialog.KeyEdit(), AKey, AModifiers);
            QTest::mouseClick(ButtonNamed(dialog, "Assegna"), Qt::LeftButton);
        };
        select("?/Cerca un comando");
        press(Qt::Key_K, Qt::ControlModifier);
        // A key of the editor's own is refused with the dialog's message.
        select("tool:pencil");
        press(Qt::Key_N, {});
        refusal = dialog.Status()->text().toStdString();
        press(Qt::Key_Q, {});
        QTest::mouseClick(ButtonNamed(dialog, "OK"), Qt::LeftButton);
    });
    EXPECT_FALSE(refusal.empty());

    const auto checkBindings = [&] {
        EXPECT_EQ(Form->FindAction("?/Cerca un comando")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
        // The new key opens the search at once.
        bool opened = false;
        WithModal([&](QDialog& ADialog) {
            opened = dynamic_cast<TFormCommandSearch*>(&ADialog) != nullptr;
            ADialog.reject();
        }, [&] {
            Key(Qt::Key_K, Qt::ControlModifier);
            return 0;
        });
        EXPECT_TRUE(opened);
        // The toolbox names the tool's new letter.
        const QString pencil = QString::fromStdString(Form->Registry()->Find("pencil")->GetName());
        int named = 0;
        for (const QToolButton* button : Form->Toolbox()->findChildren<QToolButton*>())
            if (!button->isHidden() && button->toolTip().startsWith(pencil + " ")) {
                ++named;
                EXPECT_TRUE(button->toolTip().contains("(Q)")) << button->toolTip().toStdString();
            }
        EXPECT_EQ(named, 1);
        // The tool's new letter selects it.
        Form->SelectTool(Form->Registry()->Find("eraser"));
        Key(Qt::Key_Q);
        EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "pencil");
    };
    checkBindings();
    const nlohmann::json stored = StoredPreferences();
    EXPECT_EQ(stored["actionShortcuts"]["?/Cerca un comando"].get<int>(), 0x4000 | 'K');
    EXPECT_EQ(stored["toolShortcuts"]["pencil"].get<std::string>(), "Q");
    Restart();
    checkBindings();
}

// In English after a pencil stroke, Undo's caption names the stroke ("Undo Pencil"); the shortcut
// editor lists the command under its own name all the same, so a search for "pencil" finds the
// tool and not Undo. Q given to Undo takes the lasso's letter and replaces Undo's Ctrl+Z, and the
// message names both keys with their commands.
TEST_F(Backbone, TheShortcutEditorListsCommandsByTheirOwnNamesAndNamesEveryKeyItTakes)
{
    Start();
    Form->SetInterfaceLanguage("en");
    Form->SelectTool(Form->Registry()->Find("pencil"));
    test::RealClick(Form->CanvasView(), Form->CanvasView()->rect().center());
    QAction* undo = Form->FindAction("Modifica/Annulla");
    ASSERT_TRUE(undo && undo->isEnabled()) << "the stroke made a step";
    ASSERT_EQ(undo->text().toStdString(), "Undo " + Form->Registry()->Find("pencil")->GetName());
    const std::string separator = " \xE2\x80\xBA ";
    std::vector<std::string> found;
    std::string undoName, status;
    RunWithDialog("Modifica/Scorciatoie da tastiera", [&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormShortcuts&>(ADialog);
        QListWidget* list = dialog.List();
        const auto entryOf = [&](int ARow) -> const TShortcutEntry& {
            return dialog.Entries()[TFormShortcuts::EntryOfRow(list, ARow)];
        };
        dialog.Filter()->setFocus();
        QTest::keyClicks(dialog.Filter(), "pencil");
        for (int row = 0; row < list->count(); ++row) found.push_back(entryOf(row).Id);
        dialog.Filter()->clear();
        for (int row = 0; row < list->count(); ++row)
            if (entryOf(row).Id == "Modifica/Annulla") {
                undoName = list->item(row)->text().toStdString();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            }
        QTest::mouseClick(dialog.KeyEdit(), Qt::LeftButton);
        QTest::keyClick(dialog.KeyEdit(), Qt::Key_Q);
        QTest::mouseClick(ButtonNamed(dialog, QString::fromStdString(Translate("Assegna"))), Qt::LeftButton);
        status = dialog.Status()->text().toStdString();
        QTest::mouseClick(ButtonNamed(dialog, "OK"), Qt::LeftButton);
    });
    EXPECT_NE(std::find(found.begin(), found.end(), "tool:pencil"), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), "Modifica/Annulla"), found.end()) << "Undo is not the pencil";
    EXPECT_EQ(undoName, "Edit" + separator + "Undo");
    EXPECT_EQ(status, "Q removed from «Tools" + separator + "Lasso». Ctrl+Z removed from «Edit" + separator + "Undo».");
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::Key_Q));
    EXPECT_EQ(Form->Registry()->GetEntry(Form->Registry()->IndexOf("lasso")).Shortcut, 0);
}

// In German "Datei" takes Alt+D, the key "Duplica i frame selezionati" has of its own, which
// the command never receives there. The shortcut editor says so, with keys pressed as a keyboard
// gives them: when the command is chosen, when Alt+D is pressed in the capture field and when it
// is assigned; a free Alt key gives no warning, nor Alt+D in Italian, where no title takes it.
// The animation row's duplicate button names the key that works: none in German, Alt+D in
// Italian, and the free key once the command has it.
TEST_F(Backbone, TheShortcutEditorWarnsWhereAMenuTitleTakesTheKey)
{
    Start();
    Form->RetranslateTo("it");
    const std::string id = "Animazione/Duplica i frame selezionati";
    const TShortCut altD = ShortcutBits::Alt | 'D';
    auto* duplicate = Form->findChild<QToolButton*>("DuplicateFrameButton");
    ASSERT_NE(duplicate, nullptr);
    const std::string altDText = ShortcutText(altD);
    EXPECT_EQ(duplicate->toolTip().toStdString(), "Duplica i frame selezionati (" + altDText + ")");
    Form->SetInterfaceLanguage("de");
    const std::map<TShortCut, std::string> taken = Form->Actions().MenuTitleKeys();
    ASSERT_EQ(taken.count(altD), 1u);
    ASSERT_EQ(taken.at(altD), "Datei");
    EXPECT_EQ(duplicate->toolTip().toStdString(), Translate("Duplica i frame selezionati")) << "Alt+D opens Datei";
    // An Alt letter that no title takes and no command holds.
    std::set<TShortCut> held;
    for (const TShortcutEntry& row : Form->Actions().ShortcutRows()) held.insert({row.Current, row.Second});
    TShortCut free = 0;
    for (char letter = 'Z'; letter >= 'A' && free == 0; --letter) {
        const TShortCut key = ShortcutBits::Alt | static_cast<TShortCut>(letter);
        if (!taken.contains(key) && !held.contains(key)) free = key;
    }
    ASSERT_NE(free, 0);
    const std::string warning = TranslateFmt("%s apre il menu «%s» in questa lingua: il comando non la riceve.", altDText, "Datei");

    struct TSeen {
        std::string Name, Chosen, PressedTaken, AssignedTaken, PressedFree, AssignedFree;
    };
    const auto editShortcuts = [&](bool AKeepFree) {
        TSeen seen;
        RunWithDialog("Modifica/Scorciatoie da tastiera", [&](QDialog& ADialog) {
            auto& dialog = static_cast<TFormShortcuts&>(ADialog);
            QListWidget* list = dialog.List();
            for (int row = 0; row < list->count(); ++row)
                if (dialog.Entries()[TFormShortcuts::EntryOfRow(list, row)].Id == id) {
                    seen.Name = dialog.Entries()[TFormShortcuts::EntryOfRow(list, row)].Name;
                    list->scrollToItem(list->item(row));
                    test::RealClick(list->viewport(), list->visualItemRect(list->item(row)).center());
                }
            seen.Chosen = dialog.Status()->text().toStdString();
            const auto press = [&](TShortCut AKey) {
                test::RealClick(dialog.KeyEdit(), dialog.KeyEdit()->rect().center());
                const char letter = static_cast<char>(AKey & 0xFF);
                test::RealKey(&dialog, static_cast<Qt::Key>(letter), Qt::AltModifier, QString(QChar(letter).toLower()));
                return dialog.Status()->text().toStdString();
            };
            const auto assign = [&] {
                test::RealClick(ButtonNamed(dialog, QString::fromStdString(Translate("Assegna"))), QPoint(10, 10));
                return dialog.Status()->text().toStdString();
            };
            seen.PressedTaken = press(altD);
            seen.AssignedTaken = assign();
            seen.PressedFree = press(free);
            seen.AssignedFree = assign();
            if (AKeepFree) QTest::mouseClick(ButtonNamed(dialog, "OK"), Qt::LeftButton);
            else dialog.reject();
        });
        return seen;
    };
    const TSeen german = editShortcuts(true);
    EXPECT_EQ(german.Chosen, warning);
    EXPECT_EQ(german.PressedTaken, warning);
    EXPECT_EQ(german.AssignedTaken, warning);
    EXPECT_EQ(german.PressedFree, "");
    // A free key gives no warning: the status names only the key the command gave up.
    EXPECT_EQ(german.AssignedFree, TranslateFmt("%s tolta da «%s».", altDText, german.Name));
    EXPECT_EQ(duplicate->toolTip().toStdString(), TranslateFmt("%s (%s)", Translate("Duplica i frame selezionati"), ShortcutText(free)));

    // Back to its own key, in Italian: no title takes Alt+D there.
    Form->SetInterfaceLanguage("it");
    RunWithDialog("Modifica/Scorciatoie da tastiera", [&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormShortcuts&>(ADialog);
        dialog.RestoreDefault(static_cast<size_t>(std::find_if(dialog.Entries().begin(), dialog.Entries().end(),
                                                               [&](const TShortcutEntry& AEntry) { return AEntry.Id == id; }) -
                                                  dialog.Entries().begin()));
        QTest::mouseClick(ButtonNamed(dialog, "OK"), Qt::LeftButton);
    });
    EXPECT_EQ(duplicate->toolTip().toStdString(), "Duplica i frame selezionati (" + altDText + ")");
    const TSeen italian = editShortcuts(false);
    EXPECT_EQ(italian.Chosen, "");
    EXPECT_EQ(italian.PressedTaken, "");
    EXPECT_EQ(italian.AssignedTaken.find("apre il menu"), std::string::npos) << italian.AssignedTaken;
}

// "Ripeti" answers Ctrl+Y and Ctrl+Shift+Z: the editor lists both, and giving Ctrl+Shift+Z to
// another command takes it from "Ripeti" and says so. A real Ctrl+Shift+Z then runs that command
// (not the toolkit's ambiguous shortcut, which runs none), now and after a restart; "Predefinita"
// gives "Ripeti" both keys back.
TEST_F(Backbone, ASecondKeyGivenToAnotherCommandIsTakenFromItsCommand)
{
    Start();
    const std::string separator = " \xE2\x80\xBA ";
    QAction* redo = Form->FindAction("Modifica/Ripeti");
    ASSERT_NE(redo, nullptr);
    ASSERT_EQ(redo->shortcuts().size(), 2);
    std::string listedBefore, listedAfter, status, listedRestored;
    const auto editShortcuts = [&](const std::function<void(TFormShortcuts&)>& AAct) {
        RunWithDialog("Modifica/Scorciatoie da tastiera", [&](QDialog& ADialog) {
            auto& dialog = static_cast<TFormShortcuts&>(ADialog);
            AAct(dialog);
            QTest::mouseClick(ButtonNamed(dialog, "OK"), Qt::LeftButton);
        });
    };
    const auto rowOf = [](TFormShortcuts& ADialog, const std::string& AId) {
        for (int row = 0; row < ADialog.List()->count(); ++row)
            if (ADialog.Entries()[TFormShortcuts::EntryOfRow(ADialog.List(), row)].Id == AId) return row;
        return -1;
    };
    const auto select = [&](TFormShortcuts& ADialog, const std::string& AId) {
        QListWidget* list = ADialog.List();
        const int row = rowOf(ADialog, AId);
        ASSERT_GE(row, 0) << AId;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    editShortcuts([&](TFormShortcuts& ADialog) {
        listedBefore = TFormShortcuts::ShortcutOfRow(ADialog.List(), rowOf(ADialog, "Modifica/Ripeti")).toStdString();
        select(ADialog, "?/Cerca un comando");
        QTest::mouseClick(ADialog.KeyEdit(), Qt::LeftButton);
        QTest::keyClick(ADialog.KeyEdit(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(ButtonNamed(ADialog, "Assegna"), Qt::LeftButton);
        status = ADialog.Status()->text().toStdString();
        listedAfter = TFormShortcuts::ShortcutOfRow(ADialog.List(), rowOf(ADialog, "Modifica/Ripeti")).toStdString();
    });
    const std::string ctrlY = QKeySequence(Qt::CTRL | Qt::Key_Y).toString(QKeySequence::NativeText).toStdString();
    const std::string ctrlShiftZ =
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z).toString(QKeySequence::NativeText).toStdString();
    EXPECT_EQ(listedBefore, ctrlY + ", " + ctrlShiftZ) << "the editor lists both keys of the command";
    EXPECT_NE(status.find(ctrlShiftZ + " tolta da «Modifica" + separator + "Ripeti»"), std::string::npos) << status;
    EXPECT_EQ(listedAfter, ctrlY);

    const auto checkKeys = [&] {
        QAction* redoAction = Form->FindAction("Modifica/Ripeti");
        EXPECT_EQ(redoAction->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y)});
        // Every key of the window's commands is held once.
        std::map<QString, int> held;
        for (const std::string& id : Form->Actions().ActionIds())
            if (QAction* action = Form->FindAction(id))
                for (const QKeySequence& key : action->shortcuts()) ++held[key.toString()];
        for (const auto& [key, count] : held) EXPECT_EQ(count, 1) << key.toStdString();
        bool opened = false;
        WithModal([&](QDialog& ADialog) {
            opened = dynamic_cast<TFormCommandSearch*>(&ADialog) != nullptr;
            ADialog.reject();
        }, [&] {
            QApplication::setActiveWindow(Form.get());
            Form->CanvasView()->setFocus();
            test::RealKey(Form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            return 0;
        });
        EXPECT_TRUE(opened) << "a real Ctrl+Shift+Z runs the command it was given to";
    };
    checkKeys();
    Restart();
    checkKeys();

    // "Predefinita" on "Ripeti" takes both its keys back.
    editShortcuts([&](TFormShortcuts& ADialog) {
        select(ADialog, "Modifica/Ripeti");
        QTest::mouseClick(ButtonNamed(ADialog, "Predefinita"), Qt::LeftButton);
        listedRestored = TFormShortcuts::ShortcutOfRow(ADialog.List(), rowOf(ADialog, "Modifica/Ripeti")).toStdString();
    });
    EXPECT_EQ(listedRestored, ctrlY + ", " + ctrlShiftZ);
    EXPECT_EQ(Form->FindAction("Modifica/Ripeti")->shortcuts().size(), 2);
    EXPECT_TRUE(Form->FindAction("?/Cerca un comando")->shortcut().isEmpty()) << "the key went back to its command";
}

// A pencil stroke made in Italian: after each language switch the Undo and Redo captions name the
// stroke in the new language, and back in Italian they read as they did.
TEST_F(Backbone, TheUndoCaptionFollowsTheLanguageSwitch)
{
    Start();
    Form->SelectTool(Form->Registry()->Find("pencil"));
    test::RealClick(Form->CanvasView(), Form->CanvasView()->rect().center());
    test::RealClick(Form->CanvasView(), Form->CanvasView()->rect().center() + QPoint(20, 0));
    QAction* undo = Form->FindAction("Modifica/Annulla");
    QAction* redo = Form->FindAction("Modifica/Ripeti");
    ASSERT_TRUE(undo && undo->isEnabled());
    ASSERT_EQ(undo->text().toStdString(), "Annulla Matita");
    Form->History()->Undo();
    for (const char* language : {"en", "de", "fr", "es", "it"}) {
        SCOPED_TRACE(language);
        Form->SetInterfaceLanguage(language);
        const std::string pencil = Form->Registry()->Find("pencil")->GetName();
        EXPECT_EQ(undo->text().toStdString(), Translate("Annulla ") + pencil);
        EXPECT_EQ(redo->text().toStdString(), Translate("Ripeti ") + pencil);
    }
    EXPECT_EQ(undo->text().toStdString(), "Annulla Matita");
}

TEST_F(Backbone, ADamagedOverridesFileIsReportedAndTheDefaultsWork)
{
    fs::create_directories(fs::path(TPreferences::DefaultFileName()).parent_path());
    test::WriteBytes(TPreferences::DefaultFileName(), "{\"actionShortcuts\": {\"?/Guida\": ");
    Start();
    // Said in the language the window started in.
    EXPECT_NE(Status().find(".bad.json"), std::string::npos) << "[" << Status() << "]";
    EXPECT_EQ(Form->FindAction("?/Guida")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(Form->FindAction("?/Cerca un comando")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
}

TEST_F(Backbone, EveryTextFollowsTheLanguageSwitch)
{
    Start();
    // The script editor is open beside the main window.
    Key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    TFormScriptEditor* editor = test::PartOf<TEffectsPart>(*Form).ScriptEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    const auto table = [](const std::string& ACode) {
        nlohmann::json json = nlohmann::json::parse(test::ReadBytes(fs::path(QM_SOURCE_DIR) / "resources/lang/LANG_EN.json"));
        std::map<std::string, std::string> texts;
        SetLanguage(ACode);
        for (const auto& [key, value] : json.items()) texts[key] = Translate(key);
        return texts;
    };
    const auto seen = [&] {
        std::vector<std::pair<std::string, std::string>> texts;  // where, text
        for (QWidget* widget : Form->findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            if (auto* label = qobject_cast<QLabel*>(widget)) texts.emplace_back("label", label->text().toStdString());
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                texts.emplace_back("button", button->text().toStdString());
            texts.emplace_back("hint", widget->toolTip().toStdString());
        }
        std::vector<QAction*> actions;
        for (QAction* top : Form->MenuBar()->actions()) {
            actions.push_back(top);
            if (top->menu()) CollectActions(top->menu(), actions);
        }
        for (QAction* action : actions)
            if (action->isVisible()) texts.emplace_back("menu", action->text().remove('&').toStdString());
        for (QAction* action : editor->NewMenu()->actions()) texts.emplace_back("script menu", action->text().toStdString());
        return texts;
    };
    std::string previous = "it";
    QMenu* languages = Form->LanguageMenu();
    ASSERT_NE(languages, nullptr);
    for (const std::string code : {"en", "de", "es", "fr", "it"}) {
        const std::map<std::string, std::string> before = table(previous);
        const std::map<std::string, std::string> after = table(code);
        SetLanguage(previous);
        std::set<std::string> stale;  // texts of the previous language that the new one says otherwise
        std::set<std::string> current;
        for (const auto& [key, text] : after) current.insert(text);
        for (const auto& [key, text] : before)
            if (after.at(key) != text && !current.contains(text) && text.size() > 2) stale.insert(text);
        QAction* item = nullptr;
        for (QAction* candidate : languages->actions())
            if (candidate->text().toStdString() == std::string(code == "en"   ? "English"
                                                               : code == "de" ? "Deutsch"
                                                               : code == "es" ? "Español"
                                                               : code == "fr" ? "Français"
                                                                              : "Italiano"))
                item = candidate;
        ASSERT_NE(item, nullptr) << code;
        item->trigger();
        EXPECT_EQ(CurrentLanguage(), code);
        EXPECT_TRUE(item->isChecked());
        for (const auto& [where, text] : seen()) EXPECT_FALSE(stale.contains(text)) << code << " " << where << ": " << text;
        // The editor's texts made from its state, and its output header in the sense it has there.
        EXPECT_EQ(editor->windowTitle().toStdString(), ScriptEditorCaption(editor->DisplayName(), false, false)) << code;
        EXPECT_EQ(editor->PosLabel()->text().toStdString(), TranslateFmt("Riga %d, colonna %d", 1, 1)) << code;
        bool header = false;
        for (QLabel* label : editor->findChildren<QLabel*>())
            header = header || label->text().toStdString() == TranslateWithContext("script", "Uscita");
        EXPECT_TRUE(header) << code;
        previous = code;
    }
    EXPECT_EQ(StoredPreferences()["language"].get<std::string>(), "it");
}

TEST_F(Backbone, ToolboxHintsNameTheToolsInTheInterfaceLanguage)
{
    Start();
    for (const char* language : {"en", "de", "it"}) {
        SCOPED_TRACE(language);
        Form->SetInterfaceLanguage(language);
        QApplication::processEvents();
        int named = 0;
        for (const QToolButton* button : Form->Toolbox()->findChildren<QToolButton*>()) {
            const QVariant index = button->property("qmToolIndex");
            if (button->isHidden() || !index.isValid()) continue;
            const std::string name = Form->Registry()->GetEntry(index.toInt()).Tool->GetName();
            const std::string hint = button->toolTip().toStdString();
            EXPECT_TRUE(hint == name || hint.starts_with(name + " "))
                << hint << " for " << name;
            ++named;
        }
        EXPECT_GT(named, 10);
    }
}

TEST_F(Backbone, TheToolkitsOwnButtonsSpeakTheInterfaceLanguage)
{
    Start();
    const auto yes = [] {
        QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text().remove('&').toStdString();
    };
    Form->SetInterfaceLanguage("de");
    EXPECT_EQ(yes(), "Ja");
    Form->SetInterfaceLanguage("it");
    EXPECT_EQ(yes(), "Sì");
}

TEST_F(Backbone, TheStatusMessageAndTheKeyHintsShareTheBar)
{
    Start();
    Form->resize(1280, 800);
    for (const char* language : {"it", "de", "fr"}) {
        Form->SetInterfaceLanguage(language);
        Form->SelectTool(Form->Registry()->Find("gradient"));
        // Longer than the bar, now that the empty fields on the left give it their room.
        Form->SetStatusMessage(Translate("Salvato in ") + std::string(400, 'x') + ".quillmere");
        QApplication::processEvents();
        const QRect message = Form->StatusBar().Message()->geometry();
        const QRect keys = Form->StatusBar().Keys()->geometry();
        EXPECT_LE(message.right(), keys.left()) << language;
        EXPECT_GE(message.width(), 200) << language;
        EXPECT_LE(keys.right(), Form->StatusBar().Keys()->parentWidget()->width()) << language;
        // The whole text is kept and offered as the tooltip of what is cut.
        EXPECT_EQ(Form->StatusBar().Message()->toolTip(), Form->StatusBar().Message()->text());
    }
}

// At 1280 pixels a long message is drawn cut: the pointer resting on it, as a mouse moves it
// there, shows the whole message as a tooltip; a message that fits shows none.
TEST_F(Backbone, ThePointerOnACutMessageShowsItWhole)
{
    Start();
    Form->resize(1280, 800);
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->isActiveWindow(); }, 5000));
    QLabel* label = Form->StatusBar().Message();
    const std::string whole = "GIF esportata in /home/artista/Documenti/progetti/foresta/esportazioni/animazioni/"
                              "personaggi/eroe/versioni-definitive-per-il-gioco/eroe_che_corre_verso_destra.gif; "
                              "2 pixel semitrasparenti sono diventati pieni o trasparenti e 3 colori sono stati uniti";
    for (const std::string& message : {whole, Translate("Salvato in ") + std::string(400, 'x') + ".quillmere"}) {
        SCOPED_TRACE(message);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        Form->SetStatusMessage(message);
        QApplication::processEvents();
        ASSERT_GT(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << "drawn cut";
        test::RealMove(Form.get(), QPoint(2, 2));
        const QPoint on = label->mapTo(Form.get(), QPoint(label->width() / 3, label->height() / 2));
        test::RealMove(Form.get(), on);
        test::RealMove(Form.get(), on + QPoint(1, 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == label->text(); }, 5000))
            << "shown: " << QToolTip::text().toStdString();
    }
    QToolTip::hideText();
}

// Whatever the window's width when a message comes and whatever it becomes after, a message
// drawn cut can be read whole in its field's tooltip, and one that fits has none.
TEST_F(Backbone, AMessageCutAtAnyWidthIsWholeInItsTooltip)
{
    Start();
    const std::string gif = "GIF esportata in /home/artista/Documenti/progetti/foresta/esportazioni/animazioni/personaggi/"
                            "eroe/versioni-definitive-per-il-gioco/eroe_che_corre_verso_destra_versione_finale.gif; "
                            "2 pixel semitrasparenti sono diventati pieni o trasparenti";
    QLabel* label = Form->StatusBar().Message();
    const auto check = [&](const char* AWhen) {
        SCOPED_TRACE(AWhen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !label->text().isEmpty(); }, 1000));
        QApplication::processEvents();
        const bool cut = test::PaintedText(label).remove(' ') != QString(label->text()).remove(' ');
        EXPECT_EQ(label->toolTip(), cut ? label->text() : QString()) << label->width();
    };
    for (const int width : {1280, 900, 700}) {
        SCOPED_TRACE(width);
        Form->resize(width, 700);
        QApplication::processEvents();
        Form->SetStatusMessage(gif);
        check("set");
        Form->resize(width + 500, 700);
        check("wider");
        Form->resize(width, 700);
        check("narrower again");
        Form->StatusBar().SetKeyHints("");
        check("without key hints");
        Form->StatusBar().SetSize("4096 × 4096 · 1024 frame · tileset di 256 × 256 celle");
        check("beside a longer size");
        Form->StatusBar().SetSize("8 × 8");
        check("beside a shorter size");
        Form->SelectTool(Form->Registry()->Find("gradient"));
        Form->SetStatusMessage(gif);
        check("with the gradient's key hints");
        // The pointer resting on the field shows it.
        Form->SetStatusMessage(gif);
        check("again");
        test::RealMove(label, QPoint(label->width() / 2, label->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 5000));
        // Whole, in lines that stay on the screen.
        EXPECT_EQ(QToolTip::text().remove('\n'), QString::fromStdString(gif));
        bool seen = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) {
                seen = true;
                EXPECT_LE(top->width(), top->screen()->availableGeometry().width());
            }
        EXPECT_TRUE(seen);
        test::RealMove(Form->CanvasView(), Form->CanvasView()->rect().center());
        Form->SetStatusMessage("Salvato");
        check("short");
    }
    // A message that just fits, then less room beside a longer size or wider key hints.
    Form->resize(1280, 700);
    Form->StatusBar().SetSize("8 × 8");
    Form->StatusBar().SetKeyHints("");
    QApplication::processEvents();
    std::string fitting = "Documento recuperato: salvalo per conservarlo";
    while (label->fontMetrics().horizontalAdvance(QString::fromStdString(fitting + " parola")) < label->contentsRect().width())
        fitting += " parola";
    Form->SetStatusMessage(fitting);
    check("fitting");
    ASSERT_TRUE(label->toolTip().isEmpty());
    Form->StatusBar().SetSize("4096 × 4096 · 1024 frame · tileset di 256 × 256 celle");
    check("beside a longer size");
    Form->StatusBar().SetSize("8 × 8");
    check("beside a shorter size");

    // A message given before the window first shows, as the offer of recovered documents gives
    // its own at start.
    for (const int width : {1280, 700}) {
        SCOPED_TRACE(width);
        StartForm(false);
        Form->resize(width, 700);
        Form->SetStatusMessage(gif);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        label = Form->StatusBar().Message();
        check("shown after");
    }
}

// A picture named on the command line is imported while the window is built, before it shows and
// before the preferences give the bar its fonts: its message ("Importata …") takes the room it
// needs once the window is up, and a message cut for want of room is whole in its tooltip, with
// no resize needed.
TEST_F(Backbone, AMessageSetWhileTheEditorStartsFitsTheShownBar)
{
    TSpriteDocument picture(TDocumentKind::Static, 3, 2);
    picture.Palette().Add(0xFFFF0000, "red");
    picture.Cel(0, 0).SetPixel(0, 0, 1);
    const std::string name = "un-nome-di-file-lungo-quanto-basta-per-il-messaggio.png";
    SaveFramePng(picture, 0, File(name), 1);
    for (const int width : {1280, 1000, 760}) {
        SCOPED_TRACE(width);
        Form.reset();
        StartForm(false, {File(name)});
        Form->resize(width, 700);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::processEvents();
        QLabel* label = Form->StatusBar().Message();
        // (In the system's language: this window reads the user's settings.)
        ASSERT_NE(label->text().toStdString().find(name), std::string::npos) << label->text().toStdString();
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        const bool cut = test::PaintedText(label).remove(' ') != QString(label->text()).remove(' ');
        EXPECT_EQ(label->toolTip(), cut ? label->text() : QString()) << label->width();
        // The message keeps at least half of the room the key hints leave it, all it needs when less.
        const int room = label->width() + Form->StatusBar().Keys()->width();
        EXPECT_GE(label->contentsRect().width(), std::min(needed, room / 2 - 12)) << room;
    }
}

// At 1280 pixels, beside a tool's key hints, the messages a user needs are painted whole, in
// every language: on one line beside the key hints, with the key hints set aside, or on two lines
// in a bar grown to hold them; the message never runs into the key hints.
TEST_F(Backbone, TheMessagesAUserNeedsArePaintedWholeAt1280)
{
    Start();
    Form->resize(1280, 800);
    QApplication::processEvents();
    TWindowStatusBar& bar = Form->StatusBar();
    const int height = bar.Message()->parentWidget()->height();
    for (const char* language : {"it", "de", "fr"}) {
        Form->SetInterfaceLanguage(language);
        Form->SelectTool(Form->Registry()->Find("gradient"));
        const std::string messages[] = {
            TranslateFmt("Effetto applicato: %s", std::string("Hit flash")) + " \u00B7 " +
                TranslateFmt("Nei frame %d–%d i cel degli altri livelli restano collegati: un ritocco su uno si vede su tutti (\"Scollega\" nella timeline li separa).", 1, 4),
            Translate("Variante creata: i colori che modifichi ora cambiano solo in questa variante"),
            TranslateFmt("Importato da %s: Salva crea un progetto Quillmere", std::string("eroe-che-corre.aseprite")),
            Translate("SpriteFrames e PNG esportati in ") + "/home/artista/Documenti/progetti/foresta/godot/personaggi/eroe",
            TranslateFmt("Script «%s» interrotto: il documento non è cambiato", std::string("Contorno morbido")),
            Translate("Spritesheet e JSON esportati in ") + "/home/artista/Documenti/progetti/foresta/fogli/eroe.png",
        };
        for (const std::string& message : messages) {
            SCOPED_TRACE(std::string(language) + ": " + message);
            Form->SetStatusMessage(message);
            QApplication::processEvents();
            const QString painted = test::PaintedText(bar.Message());
            EXPECT_EQ(QString(painted).remove(' ').toStdString(), QString::fromStdString(message).remove(' ').toStdString());
            EXPECT_TRUE(bar.Message()->toolTip().isEmpty());
            // Clear of the key hints by a gap.
            if (bar.Keys()->width() > 0) {
                EXPECT_GE(bar.Keys()->x() - bar.Message()->geometry().right(), 8);
            }
            // The bar holds the lines painted, inside the window.
            EXPECT_GE(bar.Message()->height(), bar.Message()->fontMetrics().lineSpacing() *
                                                   (bar.Message()->fontMetrics().horizontalAdvance(bar.Message()->text()) >
                                                            bar.Message()->contentsRect().width()
                                                        ? 2
                                                        : 1));
            EXPECT_EQ(bar.Message()->parentWidget()->geometry().bottom(), Form->centralWidget()->height() - 1);
        }
        // A short message gives the bar its own height back.
        Form->SetStatusMessage("Salvato");
        QApplication::processEvents();
        EXPECT_EQ(bar.Message()->parentWidget()->height(), height);
    }
}

// At 1024 pixels, in every language, the fields on the left that are empty (no pointer on the
// canvas, no isolated pixels, no frame of a plain picture) give the message their room: a saved
// file's path is painted whole on one line, and a path too long even for that loses its middle on
// that line, never broken across two, and reads whole in the tooltip; the pointer coming onto the
// canvas takes its field back and the message refits.
TEST_F(Backbone, AtA1024WideWindowAPathMessageStaysOnOneLineBesideTheFieldsInUse)
{
    Start();
    Form->resize(1024, 700);
    QApplication::processEvents();
    TWindowStatusBar& bar = Form->StatusBar();
    QLabel* label = bar.Message();
    const int height = label->parentWidget()->height();
    const std::string folder = "/home/artista/Documenti/progetti/foresta/personaggi/";
    // Too long for one line of the bar at 1024 in the shipped font, in every language.
    const std::string longFolder = folder + "eroe/versioni-definitive-per-il-gioco/animazioni-della-corsa/da-rivedere/" +
                                   "prove-di-colore-e-di-luce/seconda-serie/";
    for (const char* language : {"it", "en", "de", "es", "fr"}) {
        SCOPED_TRACE(language);
        Form->SetInterfaceLanguage(language);
        Form->SelectTool(Form->Registry()->Find("pencil"));
        for (const std::string& path : {folder + "eroe-che-corre.quillmere", longFolder + "eroe-che-corre.quillmere"}) {
            SCOPED_TRACE(path);
            const std::string message = Translate("Salvato in ") + path;
            Form->SetStatusMessage(message);
            QApplication::processEvents();
            // Nothing blank on the left: the message follows the last field in use.
            EXPECT_LE(label->x(), bar.Zoom()->geometry().right() + 1 + 12 + 12) << "zoom ends at " << bar.Zoom()->geometry().right();
            EXPECT_EQ(label->parentWidget()->height(), height) << "one line";
            const QString painted = test::PaintedText(label);
            if (path.size() < 80) {
                EXPECT_EQ(painted.toStdString(), message) << "whole";
                EXPECT_TRUE(label->toolTip().isEmpty());
            } else {
                EXPECT_TRUE(painted.startsWith(QString::fromStdString(Translate("Salvato in ") + "/home/…/"))) << painted.toStdString();
                EXPECT_TRUE(painted.endsWith("/eroe-che-corre.quillmere")) << painted.toStdString();
                EXPECT_LE(label->fontMetrics().horizontalAdvance(painted), label->contentsRect().width());
                EXPECT_EQ(label->toolTip().toStdString(), message);
            }
        }
    }
    // The pointer on the canvas shows its position, and the message keeps to one line beside it.
    test::RealMove(Form->CanvasView(), Form->CanvasView()->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.Pos()->isVisible() && !bar.Pos()->text().isEmpty(); }, 2000));
    QApplication::processEvents();
    EXPECT_GE(label->x(), bar.Pos()->geometry().right());
    EXPECT_EQ(label->parentWidget()->height(), height);
    EXPECT_EQ(label->toolTip(), label->text());
    Form->SetInterfaceLanguage("it");
}

TEST_F(Backbone, AMessageThatDoesNotFitIsCutAfterAWholeWord)
{
    Start();
    Form->resize(1280, 800);
    Form->StatusBar().SetKeyHints("");
    std::vector<std::string> words;
    std::string message = "Salvato in";
    for (int i = 0; i < 60; ++i) {
        words.push_back("parola" + std::to_string(i * 7919 % 1000));
        message += " " + words.back();
    }
    Form->SetStatusMessage(message);
    QApplication::processEvents();
    QLabel* label = Form->StatusBar().Message();
    ASSERT_GT(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->toolTip().toStdString(), message);
    const QImage shown = label->grab().toImage();
    // What is drawn is one of the runs of whole words with an ellipsis after it, each of which
    // fits and is drawn as it is.
    bool matched = false;
    std::string head = "Salvato in";
    for (size_t i = 0; i < words.size() && !matched; ++i) {
        head += " " + words[i];
        Form->SetStatusMessage(head + "\u2026");
        QApplication::processEvents();
        matched = label->grab().toImage() == shown;
    }
    EXPECT_TRUE(matched) << "the message is not cut after a word";
}

TEST_F(Backbone, ToolNamesFitTheirLabelsInTheWeightTheyAreDrawnIn)
{
    Start();
    for (const char* id : {"pencil", "bucket", "eyedropper", "gradient", "replace"}) {
        const std::shared_ptr<ITool> tool = Form->Registry()->Find(id);
        if (!tool) continue;
        Form->SelectTool(tool);
        QApplication::processEvents();
        bool found = false;
        for (QLabel* label : Form->OptionsBar()->findChildren<QLabel*>()) {
            if (label->text().toStdString() != tool->GetName() || label->isHidden()) continue;
            found = true;
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())) << id;
        }
        EXPECT_TRUE(found) << id;
    }
}

TEST_F(Backbone, PreferencesApplyLiveAreSavedAndSurviveARestart)
{
    Start();
    ASSERT_NE(Form->Autosave().AutosaveTimer(), nullptr);
    EXPECT_EQ(Form->Autosave().AutosaveTimer()->interval(), 2 * 60000);
    WithModal([&](QDialog& ADialog) {
        auto& dialog = static_cast<TFormPreferences&>(ADialog);
        test::TypeValue(dialog.Minutes(), 5);
        test::ChooseItem(dialog.Checker(), 2);
        QTest::mouseClick(dialog.PixelGrid(), Qt::LeftButton, {}, QPoint(6, dialog.PixelGrid()->height() / 2));
        QTest::mouseClick(ButtonNamed(dialog, "OK"), Qt::LeftButton);
    }, [&] {
        Key(Qt::Key_Comma, Qt::ControlModifier);
        return 0;
    });
    const auto check = [&] {
        EXPECT_EQ(Form->Autosave().AutosaveTimer()->interval(), 5 * 60000);
        EXPECT_TRUE(Form->Autosave().AutosaveTimer()->isActive());
        EXPECT_FALSE(Form->CanvasView()->GetShowPixelGrid());
        EXPECT_EQ(Form->Theme()->GetTokens().Colors.CheckerA, 0xFFCCCCCCu);
        EXPECT_EQ(Form->Theme()->GetTokens().Colors.GridPixel >> 24, 26u);
    };
    check();
    EXPECT_EQ(StoredPreferences()["autosaveMinutes"].get<int>(), 5);
    EXPECT_FALSE(fs::exists(TPreferences::DefaultFileName() + ".tmp"));
    Restart();
    check();
}

// A theme chosen while the editor runs lays the bars out as a start in that theme does.
TEST_F(Backbone, ALiveThemeSwitchPlacesTheBarsAsARestartDoes)
{
    Start();
    // A first window is fitted to the screen (the offscreen one is small): the bars are compared
    // at a desktop's width.
    Form->resize(1280, 800);
    const auto placed = [&] {
        QApplication::processEvents();
        return std::vector<int>{Form->OptionsBar()->mapTo(Form.get(), QPoint()).y(),
                                Form->CanvasView()->mapTo(Form.get(), QPoint()).y()};
    };
    const std::vector<int> atStart = placed();
    const std::string first = Form->Theme()->GetTokens().Name;
    Form->Preferences().Theme = "light";
    Form->ApplyPreferences();
    const std::string chosen = Form->Theme()->GetTokens().Name;
    ASSERT_NE(chosen, first);
    const std::vector<int> live = placed();
    const QSize size = Form->size();
    Form->SavePreferences();
    Restart();
    ASSERT_EQ(Form->Theme()->GetTokens().Name, chosen);
    // At the same width: on a narrower window the options take more lines.
    Form->resize(size);
    EXPECT_EQ(live, placed());
    EXPECT_EQ(live, atStart);
}

// A theme and a language chosen in one visit to the preferences: the theme is applied first, in
// the language the window had, and the options bar is built again in the new one, its groups as
// wide as after a restart with both (the pencil's groups are 70/149/179 pixels wide in Italian
// and 68/107/168 in English: a bar measured in one language and shown in the other is cut or
// gapped). Every language is left for another, each time with another theme.
TEST_F(Backbone, AThemeAndALanguageChosenTogetherBuildTheOptionsBarAsARestartDoes)
{
    Start();
    Form->resize(1280, 800);
    const auto shown = [&] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::string bar;
        for (const QObject* child : Form->OptionsBar()->Content()->children())
            if (const auto* group = qobject_cast<const QWidget*>(child); group && group->isVisibleTo(Form->OptionsBar())) {
                const QRect place = group->geometry();
                bar += fmt::format(" {},{} {}", place.x(), place.y(), place.width());
                for (const QLabel* label : group->findChildren<QLabel*>()) bar += " " + label->text().toStdString();
            }
        return bar;
    };
    const std::vector<std::string> themes = ThemeIds();
    const std::vector<std::string> languages = {"it", "en", "de", "es", "fr", "it"};
    std::set<std::string> bars;
    for (size_t i = 1; i < languages.size(); ++i) {
        SCOPED_TRACE(languages[i - 1] + " > " + languages[i]);
        const std::string theme = themes[i % themes.size()];
        WithModal([&](QDialog& ADialog) {
            auto& dialog = static_cast<TFormPreferences&>(ADialog);
            test::ChooseItem(dialog.Theme(), ThemeIndex(theme));
            test::ChooseItem(dialog.Language(), LanguageComboIndex(languages[i]));
            QTest::mouseClick(ButtonNamed(dialog, "OK"), Qt::LeftButton);
        }, [&] {
            Key(Qt::Key_Comma, Qt::ControlModifier);
            return 0;
        });
        ASSERT_EQ(CurrentLanguage(), languages[i]);
        ASSERT_EQ(Form->Preferences().Theme, theme);
        const std::string live = shown();
        bars.insert(live);
        const QSize size = Form->size();
        Restart();
        Form->resize(size);
        EXPECT_EQ(live, shown());
    }
    EXPECT_EQ(bars.size(), 5u) << "two languages build the same bar: the case is not shown";
}

TEST_F(Backbone, TheStartSwitchesWinForTheRunAndAreNeverStored)
{
    StartForm(false, {"--theme=monokai"});
    const std::string name = Form->Theme()->GetTokens().Name;
    Form->SavePreferences();
    EXPECT_EQ(StoredPreferences()["theme"].get<std::string>(), "grafite");
    Form->Preferences().Theme = "grafite";
    Form->ApplyPreferences();
    EXPECT_EQ(Form->Theme()->GetTokens().Name, name);
}

TEST_F(Backbone, RecentFilesNewestFirstAndAVanishedFileIsDropped)
{
    Start();
    for (const char* name : {"a.quillmere", "b.quillmere", "c.quillmere"}) {
        TSpriteDocument document(TDocumentKind::Static, 8, 8);
        SaveProjectFile(document, File(name));
        Form->OpenFile(File(name));
    }
    QMenu* recent = test::PartOf<TFilesPart>(*Form).RecentMenu();
    const auto texts = [&] {
        std::vector<std::string> out;
        for (QAction* action : recent->actions()) out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"1  c.quillmere", "2  b.quillmere", "3  a.quillmere", "-",
                                                 "Svuota l'elenco"}));
    fs::remove(File("b.quillmere"));
    std::string message;
    WithModal([&](QDialog& ADialog) {
        for (QLabel* label : ADialog.findChildren<QLabel*>()) message += label->text().toStdString();
        ADialog.accept();
    }, [&] {
        recent->actions()[1]->trigger();
        return 0;
    });
    EXPECT_NE(message.find("Il file non esiste più: " + File("b.quillmere")), std::string::npos) << message;
    EXPECT_EQ(texts(), (std::vector<std::string>{"1  c.quillmere", "2  a.quillmere", "-", "Svuota l'elenco"}));
    recent->actions().back()->trigger();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Nessun file recente"}));
    EXPECT_TRUE(StoredPreferences()["recentFiles"].empty());
}

// A project opened through a link to its folder and by its real path is one file: Open Recent
// lists it once, under the spelling used last, and stores it once.
TEST_F(Backbone, OpenRecentListsAFileReachedThroughALinkOnce)
{
    Start();
    fs::create_directories(Folder / "work" / "game");
    fs::create_directory_symlink(Folder / "work" / "game", Folder / "lnk");
    const std::string real = (Folder / "work" / "game" / "level.quillmere").string();
    const std::string linked = (Folder / "lnk" / "level.quillmere").string();
    {
        TSpriteDocument document(TDocumentKind::Static, 8, 8);
        SaveProjectFile(document, real);
        SaveProjectFile(document, File("other.quillmere"));
    }
    QMenu* recent = test::PartOf<TFilesPart>(*Form).RecentMenu();
    const auto entries = [&] {
        std::vector<std::string> out;
        for (QAction* action : recent->actions())
            if (!action->data().toString().isEmpty()) out.push_back(action->data().toString().toStdString());
        return out;
    };
    Form->OpenFile(linked);
    Form->OpenFile(File("other.quillmere"));
    Form->OpenFile(real);
    EXPECT_EQ(entries(), (std::vector<std::string>{real, File("other.quillmere")}));
    Form->OpenFile(linked);
    EXPECT_EQ(entries(), (std::vector<std::string>{linked, File("other.quillmere")}));
    EXPECT_EQ(StoredPreferences()["recentFiles"], (nlohmann::json{linked, File("other.quillmere")}));
    EXPECT_EQ(Form->Sessions().size(), 2u);
}

// Edits pixel (0, 0) of the active document as one undoable step.
void Paint(TFormMain& AForm, uint8_t AIndex)
{
    RunWithSnapshot(*AForm.Document(), *AForm.History(), "test", [&] {
        AForm.Document()->Cel(0, 0).SetPixel(0, 0, AIndex);
        return true;
    });
}

TEST_F(Backbone, AutosaveWritesOffTheWindowAndACrashedEditorsDocumentsComeBack)
{
    Start();
    Paint(*Form, 3);
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16), "");
    Paint(*Form, 5);
    ASSERT_EQ(Form->Sessions().size(), 2u);
    EXPECT_EQ(Form->Autosave().AutosaveTick(), 2);
    Form->Autosave().FinishAutosaveWrites();
    EXPECT_NE(Status().find("Copia di sicurezza salvata alle"), std::string::npos) << Status();
    // Nothing changed since: nothing is written again.
    EXPECT_EQ(Form->Autosave().AutosaveTick(), 0);

    // What a crash leaves: the snapshots and the lock file of an editor that is gone.
    const fs::path other = Folder / "after-crash";
    fs::create_directories(other / "Quillmere" / "recovery");
    for (const auto& entry : fs::directory_iterator(Config / "Quillmere" / "recovery"))
        fs::copy_file(entry.path(), other / "Quillmere" / "recovery" / entry.path().filename());
    Form.reset();
    setenv("XDG_CONFIG_HOME", other.c_str(), 1);
    int rows = -1;
    WithModal([&](QDialog& ADialog) {
        auto& checklist = static_cast<TFormSaveChanges&>(ADialog);
        rows = static_cast<int>(checklist.Selected().size());
        QTest::mouseClick(ButtonNamed(ADialog, "Recupera i selezionati"), Qt::LeftButton);
    }, [&] {
        Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Form->Sessions().size() >= 2; }, 20000));
        return 0;
    });
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(Form->Sessions().size(), 2u);
    std::set<int> pixels;
    for (const auto& session : Form->Sessions()) {
        EXPECT_TRUE(session->Modified());
        pixels.insert(session->Document().Cel(0, 0).GetPixel(0, 0));
    }
    EXPECT_EQ(pixels, (std::set<int>{3, 5}));
    EXPECT_EQ(Status(), "Documento recuperato: salvalo per conservarlo");
}

// A recovery copy that cannot be read is refused with the name of the document it keeps.
TEST_F(Backbone, ARecoveryCopyThatCannotBeReadIsNamed)
{
    Start();
    const std::string project = File("sketch.quillmere");
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 16, 16), project);
    Paint(*Form, 3);
    ASSERT_EQ(Form->Autosave().AutosaveTick(), 1);
    Form->Autosave().FinishAutosaveWrites();
    // What a crash leaves, with the copy's project spoilt.
    const fs::path other = Folder / "after-crash";
    fs::create_directories(other / "Quillmere" / "recovery");
    for (const auto& entry : fs::directory_iterator(Config / "Quillmere" / "recovery")) {
        const fs::path copy = other / "Quillmere" / "recovery" / entry.path().filename();
        fs::copy_file(entry.path(), copy);
        if (copy.extension() == ".quillmere") test::WriteBytes(copy, "{}");
    }
    Form.reset();
    setenv("XDG_CONFIG_HOME", other.c_str(), 1);
    std::vector<std::string> said;
    // One copy: the question whose first answer, "Recupera la copia", is chosen.
    AnswerModals({[&](QDialog& ADialog) {
                      QPushButton* recover = ButtonNamed(ADialog, "OK");
                      ASSERT_NE(recover, nullptr);
                      QTest::mouseClick(recover, Qt::LeftButton);
                  },
                  [&](QDialog& ADialog) {
                      auto* box = qobject_cast<QMessageBox*>(&ADialog);
                      said.push_back(box ? box->text().toStdString() : "not a message");
                      ADialog.accept();
                  }},
                 [&] {
                     Start();
                     EXPECT_TRUE(QTest::qWaitFor([&] { return !said.empty(); }, 20000));
                 });
    EXPECT_EQ(said, std::vector<std::string>{"Impossibile leggere la copia di sicurezza: " + project +
                                             "\nIl file non è un progetto Quillmere"});
}

// A window closed while its autosave writer still writes waits for the write to end before the
// documents go: nothing half-written is left in the recovery folder.
TEST_F(Backbone, ClosingTheWindowDuringAnAutosaveWriteLetsTheWriteEnd)
{
    Start();
    Paint(*Form, 3);
    ASSERT_EQ(Form->Autosave().AutosaveTick(), 1);
    Form.reset();
    for (const auto& entry : fs::directory_iterator(Config / "Quillmere" / "recovery"))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(Backbone, CommandSearchFindsCommandsAndToolsInTheInterfaceLanguage)
{
    Start();
    Form->SetInterfaceLanguage("en");
    // An Italian word of the path finds the English item; Enter runs it.
    bool helpOpened = false;
    // The search closes on Enter, and the guide opens.
    AnswerModals({[&](QDialog& ADialog) {
                      auto& search = static_cast<TFormCommandSearch&>(ADialog);
                      QTest::keyClicks(search.Edit(), "Guida");
                      int row = -1;
                      const std::string wanted = "? \xE2\x80\xBA " + Translate("Guida");
                      for (int i = 0; i < search.List()->count(); ++i)
                          if (search.List()->item(i)->text().toStdString() == wanted && row < 0) row = i;
                      ASSERT_GE(row, 0) << wanted;
                      for (int i = 0; i < row; ++i) QTest::keyClick(search.Edit(), Qt::Key_Down);
                      QTest::keyClick(search.Edit(), Qt::Key_Return);
                  },
                  [&](QDialog& AHelp) {
                      helpOpened = dynamic_cast<TFormHelp*>(&AHelp) != nullptr;
                      AHelp.accept();
                  }},
                 [&] { Key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier); });
    EXPECT_TRUE(helpOpened);
    WithModal([&](QDialog& ADialog) {
        auto& search = static_cast<TFormCommandSearch&>(ADialog);
        QTest::keyClicks(search.Edit(), "eraser");
        QTest::keyClick(search.Edit(), Qt::Key_Return);
    }, [&] {
        Key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        return 0;
    });
    EXPECT_EQ(Form->CanvasView()->GetTool()->GetId(), "eraser");
}

TEST_F(Backbone, GuideAboutAndSupportItems)
{
    AuthorContact().WebSite.clear();
    Start();
    EXPECT_FALSE(Form->FindAction("?/Offrimi una birra")->isVisible());
    int rows = 0;
    WithModal([&](QDialog& ADialog) {
        rows = static_cast<int>(static_cast<TFormHelp&>(ADialog).Rows().size());
        ADialog.accept();
    }, [&] {
        Key(Qt::Key_F1);
        return 0;
    });
    EXPECT_GT(rows, 20);
    bool about = false;
    RunWithDialog("?/Informazioni su Quillmere", [&](QDialog& ADialog) {
        about = ADialog.isVisible();
        ADialog.accept();
    });
    EXPECT_TRUE(about);
}

TEST_F(Backbone, TheBeerButtonAsksAboutADonation)
{
    const std::string site = AuthorContact().WebSite;
    AuthorContact().WebSite = "https://example.org";
    Start();
    // The options row's own button, beside the tool's options.
    const QList<QToolButton*> own = Form->OptionsRow()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(own.size(), 1);
    QToolButton* beer = own.front();
    EXPECT_TRUE(beer->isEnabled());
    EXPECT_TRUE(beer->isVisibleTo(Form.get()));
    bool asked = false;
    WithModal([&](QDialog& ADialog) {
        asked = ADialog.isVisible();
        ADialog.reject();
    }, [&] {
        QTest::mouseClick(beer, Qt::LeftButton);
        return 0;
    });
    EXPECT_TRUE(asked);
    AuthorContact().WebSite = site;
}

} // namespace
} // namespace qm
