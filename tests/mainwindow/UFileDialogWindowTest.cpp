// The window's file dialogs on a folder holding a file whose read never returns, and the folder
// they start in on a desktop that names its own documents folder.

#include "MainWindowTestUtils.h"
#include "support/FileOpens.h"
#include "support/ScopedEnv.h"
#include "support/WindowWatchdog.h"

#include "model/ULocalization.h"
#include "views/UPixelCanvasView.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

#include <unistd.h>

namespace qm {
namespace {

using test::TMainWindowTest;
using test::WithModal;
namespace fs = std::filesystem;

class FileDialogWindow : public TMainWindowTest {
protected:
    // A key typed on the canvas of the shown window, its shortcuts included.
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers)
    {
        QApplication::setActiveWindow(Form.get());
        Form->CanvasView()->setFocus();
        QTest::keyClick(Form->CanvasView(), AKey, AModifiers);
    }
};

// As root: Ctrl+O, Ctrl+A, "/proc/" typed, Enter. The open dialog goes to /proc and lists it,
// /proc/kmsg among the rest, whose read waits for the next kernel message; the window keeps
// answering and the file is never opened. (A window that hung would be ended by the watchdog,
// failing the test.)
TEST_F(FileDialogWindow, TheOpenDialogTakenToProcKeepsTheWindowAnswering)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can read /proc/kmsg";
    test::TOpenWatch opens({"/proc/kmsg"});
    ASSERT_TRUE(opens.Ready());
    StartForm(true);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    test::TWindowWatchdog watchdog("the open dialog listed /proc");
    WithModal(
        [&](QDialog& ADialog) {
            auto& dialog = static_cast<QFileDialog&>(ADialog);
            auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, "/proc/");
            QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.directory().absolutePath() == "/proc"; }, 60000));
            auto* model = dialog.findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            // Listed: the folders pass the dialog's filter (kmsg does not, but is listed with them).
            const QModelIndex proc = model->index("/proc");
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->index("/proc/self").isValid() && model->rowCount(proc) > 1; }, 60000));
            EXPECT_TRUE(watchdog.SeesTurns(5));
            ADialog.reject();
        },
        [&] {
            Key(Qt::Key_O, Qt::ControlModifier);
            return 0;
        });
    EXPECT_EQ(opens.Opened(), std::set<std::string>{});
}

// On a system in Italian, the window in Spanish, then switched to English while it runs: Ctrl+O
// shows a folder's type, a project's and an Aseprite file's (which no type of this desktop
// claims) in the window's language each time, not in the system's, nor in English where Qt's
// own Spanish lacks the text.
TEST_F(FileDialogWindow, TheOpenDialogNamesTypesInTheWindowsLanguage)
{
    const fs::path documents = Folder / "documenti";
    fs::create_directories(documents / "sprite");
    std::ofstream(documents / "livello.quillmere") << "{}";
    std::ofstream(documents / "vecchio.aseprite") << "x";
    const test::TScopedEnv documentsVariable("XDG_DOCUMENTS_DIR", documents.string());
    const QLocale system;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    StartForm(true);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const auto shownTypes = [&] {
        std::map<std::string, std::string> types;
        WithModal(
            [&](QDialog& ADialog) {
                auto* model = ADialog.findChild<QFileSystemModel*>();
                ASSERT_NE(model, nullptr);
                const QModelIndex folder = model->index(QString::fromStdString(documents.string()));
                EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) == 3; }, 60000));
                for (int row = 0; row < model->rowCount(folder); ++row)
                    types[model->index(row, 0, folder).data().toString().toStdString()] =
                        model->index(row, 2, folder).data().toString().toStdString();
                ADialog.reject();
            },
            [&] {
                Key(Qt::Key_O, Qt::ControlModifier);
                return 0;
            });
        return types;
    };
    Form->SetInterfaceLanguage("es");
    EXPECT_EQ(shownTypes(), (std::map<std::string, std::string>{
                                {"sprite", "Carpeta"}, {"livello.quillmere", "Proyecto de Quillmere"}, {"vecchio.aseprite", "Sprite de Aseprite"}}));
    Form->SetInterfaceLanguage("en");
    EXPECT_EQ(shownTypes(), (std::map<std::string, std::string>{
                                {"sprite", "Folder"}, {"livello.quillmere", "Quillmere project"}, {"vecchio.aseprite", "Aseprite sprite"}}));
    QLocale::setDefault(system);
}

// A desktop whose documents folder is "~/Documenti" (its user-dirs.dirs says so, as Italian
// desktops do): the open dialog of a document never saved starts there, the samples are
// looked for in it, and the user's $XDG_DOCUMENTS_DIR still wins.
TEST_F(FileDialogWindow, TheDialogsStartInTheDocumentsFolderTheDesktopNames)
{
    const fs::path home = Folder / "home", config = Folder / "desktop-config";
    fs::create_directories(home / "Documenti" / "Quillmere" / "Samples");
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
    {
        const test::TScopedEnv noVariable("XDG_DOCUMENTS_DIR", "");
        const test::TScopedEnv homeVariable("HOME", home.string());
        StartForm(true);
        Form->show();
        // The window's own settings stay where the tests keep them; the desktop's are read now.
        const test::TScopedEnv configVariable("XDG_CONFIG_HOME", config.string());
        const auto open = [&] { Key(Qt::Key_O, Qt::ControlModifier); };
        const auto sample = [&] {
            QAction* action = test::FindMenuAction(*Form, "?/Apri un esempio…");
            ASSERT_TRUE(action && action->isEnabled());
            action->trigger();
        };
        EXPECT_EQ(test::FileDialogStartFolder(open), (home / "Documenti").string());
        EXPECT_EQ(test::FileDialogStartFolder(sample), (home / "Documenti" / "Quillmere" / "Samples").string());
        fs::create_directories(Folder / "chosen" / "Quillmere" / "Samples");
        const test::TScopedEnv chosen("XDG_DOCUMENTS_DIR", (Folder / "chosen").string());
        EXPECT_EQ(test::FileDialogStartFolder(open), (Folder / "chosen").string());
        EXPECT_EQ(test::FileDialogStartFolder(sample), (Folder / "chosen" / "Quillmere" / "Samples").string());
    }
}

} // namespace
} // namespace qm
