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

#include <sys/stat.h>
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
            // Keys reach the name field once the dialog holds the keyboard, as a user's would: typed
            // before, the dialog keeps every entry each partial path selected ("/" among them) and
            // Enter takes the first of them.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 60000));
            edit->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 60000));
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, "/proc/");
            QTest::keyClick(edit, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.directory().absolutePath() == "/proc"; }, 60000))
                << "the dialog shows " << dialog.directory().absolutePath().toStdString() << ", its name field reads \""
                << edit->text().toStdString() << "\"";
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

// The case: "mkfifo ~/pic.png", Ctrl+I, the pipe's path into the dialog, Enter, Enter
// (the colours' question): the window keeps answering and says why the pipe is not imported.
// The same pipe as a reference picture, and on the Open road, which keeps its own words; as
// root, /proc/kmsg opened through a link, a regular file whose read waits for the next kernel
// message. (A window that hung would be ended by the watchdog, failing the test.)
TEST_F(FileDialogWindow, APipeOrTheKernelLogChosenKeepsTheWindowAnsweringWithTheReason)
{
    const std::string pipe = File("pic.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    StartForm(true);
    Form->OpenDocument(std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8), "");
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const size_t sessions = Form->Sessions().size();
    test::TWindowWatchdog watchdog("a pipe or the kernel log was chosen");
    const auto choose = [&](const std::string& APath) { return [APath](QDialog& ADialog) { test::AnswerFileDialog(ADialog, APath); }; };
    test::AnswerModals({choose(pipe), [](QDialog& AChoice) { QTest::keyClick(&AChoice, Qt::Key_Return); }}, [&] {
        Key(Qt::Key_I, Qt::ControlModifier);
        return 0;
    });
    EXPECT_TRUE(watchdog.SeesTurns(5));
    EXPECT_EQ(Status(), "Impossibile importare l'immagine: Non è un file che si possa aprire: " + pipe);
    EXPECT_EQ(Form->Sessions().size(), sessions);

    WithModal(choose(pipe), [&] {
        QAction* action = test::FindMenuAction(*Form, "Livello/Riferimento/Nuovo livello di riferimento da file…");
        EXPECT_TRUE(action && action->isEnabled());
        if (action) action->trigger();
        return 0;
    });
    EXPECT_TRUE(watchdog.SeesTurns(5));
    EXPECT_EQ(Status(), "Non è un file che si possa aprire: " + pipe);
    EXPECT_EQ(Form->Document()->LayerCount(), 1);

    WithModal(choose(pipe), [&] {
        Key(Qt::Key_O, Qt::ControlModifier);
        return 0;
    });
    EXPECT_EQ(Status(), "Non è un file che si possa aprire: " + pipe);

    if (::geteuid() != 0) GTEST_SKIP() << "only root can read /proc/kmsg: its row was not run";
    const std::string log = File("log.quillmere");
    fs::create_symlink("/proc/kmsg", log);
    WithModal(choose(log), [&] {
        Key(Qt::Key_O, Qt::ControlModifier);
        return 0;
    });
    EXPECT_TRUE(watchdog.SeesTurns(5));
    EXPECT_EQ(Status(), "Impossibile aprire il file: Il file non si può leggere senza attendere: " + log);
    EXPECT_EQ(Form->Sessions().size(), sessions);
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
