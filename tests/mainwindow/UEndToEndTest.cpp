// Whole sessions of the editor: one drawn with the mouse and keys on the real window and read
// back after saving, and one in which the real program is killed and its work recovered.

#include "AnswerEveryDialog.h"
#include "MainWindowTestUtils.h"
#include "algorithms/UPngTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/WindowParts.h"

#include "mainwindow/parts/UPalettePart.h"

#include "export/UFrameImages.h"
#include "files/UAsepriteWriter.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteLayer.h"
#include "tools/UToolTypes.h"
#include "tools/UToolContext.h"
#include "views/UPaletteView.h"
#include "views/UPixelCanvasView.h"
#include "shell/ui/UFormChoice.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include "support/TestPaths.h"

namespace qm {
namespace {

using test::TMainWindowTest;
using test::TScopedEnv;
using test::WithModal;
namespace fs = std::filesystem;

// The editor's window in a child process (a probe: the recovery probe unless named) with its own
// settings and runtime folders, on the offscreen platform; its standard output is read through a
// pipe, its standard error goes to AErrors when given.
class TEditorProcess {
public:
    TEditorProcess(const fs::path& AConfig, const fs::path& ARuntime, const std::vector<std::string>& AArgs,
                   const std::string& AProbe = "QuillmereRecoveryProbe", const std::string& AErrors = "")
    {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        // The editor's window code, built with a test's own additions.
        const std::string binary = std::string(QM_BINARY_DIR) + "/" + AProbe;
        std::vector<std::string> args{binary};
        args.insert(args.end(), AArgs.begin(), AArgs.end());
        // Everything the child needs is made before the split: between fork and exec the child
        // only calls what takes no lock another thread could have held.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"XDG_CONFIG_HOME=" + AConfig.string(), "XDG_RUNTIME_DIR=" + ARuntime.string(),
                                             "QT_QPA_PLATFORM=offscreen"};
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text(*entry);
            if (!text.starts_with("XDG_CONFIG_HOME=") && !text.starts_with("XDG_RUNTIME_DIR=") &&
                !text.starts_with("QT_QPA_PLATFORM="))
                environment.emplace_back(text);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int errors = AErrors.empty() ? -1 : ::open(AErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        FPid = ::fork();
        if (FPid == 0) {
            if (errors >= 0) ::dup2(errors, STDERR_FILENO);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execve(binary.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        if (errors >= 0) ::close(errors);
        FOutput = fds[0];
    }
    ~TEditorProcess()
    {
        Kill();
        if (FOutput >= 0) ::close(FOutput);
    }

    // True once the child wrote ALine, false when it ended or the time ran out first.
    bool WaitForLine(const std::string& ALine, std::chrono::milliseconds ATimeout)
    {
        const auto end = std::chrono::steady_clock::now() + ATimeout;
        while (FText.find(ALine) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{FOutput, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[256];
            const ssize_t got = ::read(FOutput, buffer, sizeof buffer);
            if (got <= 0) return false;
            FText.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }
    // Waits until the child ends on its own, reading what it writes: its exit code, or -1 when
    // the time ran out (the child is then killed) or a signal ended it.
    int WaitForExit(std::chrono::milliseconds ATimeout)
    {
        const auto end = std::chrono::steady_clock::now() + ATimeout;
        while (FPid > 0) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > end) {
                Kill();
                return -1;
            }
            pollfd fd{FOutput, POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0) {
                char buffer[256];
                const ssize_t got = ::read(FOutput, buffer, sizeof buffer);
                if (got > 0) FText.append(buffer, static_cast<size_t>(got));
                else ::poll(nullptr, 0, 20);
            }
        }
        return -1;
    }
    // SIGKILL: nothing of the editor's own shutdown runs. Answers whether the signal ended it.
    bool Kill()
    {
        if (FPid <= 0) return false;
        ::kill(FPid, SIGKILL);
        int status = 0;
        ::waitpid(FPid, &status, 0);
        FPid = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    const std::string& Output() const { return FText; }

private:
    pid_t FPid = -1;
    int FOutput = -1;
    std::string FText;
};

// The pixels, layers and palette of two documents compare equal.
void ExpectSameDrawing(const TSpriteDocument& AExpected, const TSpriteDocument& AActual)
{
    ASSERT_EQ(AActual.Width(), AExpected.Width());
    ASSERT_EQ(AActual.Height(), AExpected.Height());
    ASSERT_EQ(AActual.LayerCount(), AExpected.LayerCount());
    for (int32_t l = 0; l < AExpected.LayerCount(); ++l) {
        EXPECT_EQ(AActual.GetLayer(l).Name(), AExpected.GetLayer(l).Name());
        for (int32_t y = 0; y < AExpected.Height(); ++y)
            for (int32_t x = 0; x < AExpected.Width(); ++x)
                ASSERT_EQ(AActual.Cel(l, 0).GetPixel(x, y), AExpected.Cel(l, 0).GetPixel(x, y))
                    << "layer " << l << " at " << x << ", " << y;
    }
    ASSERT_EQ(AActual.Palette().Count(), AExpected.Palette().Count());
    for (int32_t i = 1; i <= AExpected.Palette().Count(); ++i)
        EXPECT_EQ(AActual.Palette().GetColor(i), AExpected.Palette().GetColor(i));
}

class EndToEndSession : public TMainWindowTest {
protected:
    // Where document pixel (X, Y) lies on the canvas view.
    QPoint CanvasPoint(int32_t X, int32_t Y) const
    {
        int32_t zoom = 1;
        TPointF origin;
        Form->CanvasView()->GetViewport(zoom, origin);
        const double scale = Form->CanvasView()->devicePixelRatioF();
        return QPoint(static_cast<int>((origin.X + (X + 0.5) * zoom) / scale),
                      static_cast<int>((origin.Y + (Y + 0.5) * zoom) / scale));
    }
    // A key typed on the canvas of the active window, its shortcuts included. (A closed dialog
    // leaves the offscreen platform without an active window, where a desktop gives the
    // activation back.)
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QApplication::setActiveWindow(Form.get());
        Form->CanvasView()->setFocus();
        QTest::keyClick(Form->CanvasView(), AKey, AModifiers);
    }
    void PickPaletteEntry(int32_t AIndex)
    {
        const QPoint at = test::PartOf<TPalettePart>(*Form).PaletteView()->CellRect(AIndex).center().toPoint();
        QTest::mouseClick(test::PartOf<TPalettePart>(*Form).PaletteView(), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_EQ(Form->Context()->PrimaryIndex(), AIndex);
        Form->CanvasView()->setFocus();
    }
    void Stroke(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
    {
        QWidget* canvas = Form->CanvasView();
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, CanvasPoint(X0, Y0));
        QTest::mouseMove(canvas, CanvasPoint((X0 + X1) / 2, (Y0 + Y1) / 2));
        QTest::mouseMove(canvas, CanvasPoint(X1, Y1));
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, CanvasPoint(X1, Y1));
    }
};

TEST_F(EndToEndSession, WhatIsDrawnWithMouseAndKeysComesBackAfterSavingClosingAndReopening)
{
    StartForm(false);
    Form->resize(1200, 800);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->CanvasView()->setFocus();

    // A new 16 x 12 picture from the new-document dialog, opened with Ctrl+N.
    WithModal(
        [](QDialog& ADialog) {
            test::TypeValue(ADialog.findChild<QSpinBox*>("Width"), 16);
            test::TypeValue(ADialog.findChild<QSpinBox*>("Height"), 12);
            QTest::mouseClick(ADialog.findChild<QPushButton*>("Create"), Qt::LeftButton);
        },
        [&] {
            Key(Qt::Key_N, Qt::ControlModifier);
            return 0;
        });
    ASSERT_EQ(Form->Sessions().size(), 1u);
    TSpriteDocument& document = *Form->Document();
    ASSERT_EQ(document.Width(), 16);
    ASSERT_EQ(document.Height(), 12);
    ASSERT_GE(document.Palette().Count(), 6);
    QApplication::processEvents();
    Form->CanvasView()->setFocus();

    // A pencil line in colour 3 on the first layer.
    PickPaletteEntry(3);
    Key(Qt::Key_B);
    ASSERT_EQ(Form->CanvasView()->GetTool()->GetId(), "pencil");
    Stroke(2, 2, 9, 2);
    for (int32_t x = 2; x <= 9; ++x) EXPECT_EQ(document.Cel(0, 0).GetPixel(x, 2), 3) << x;
    EXPECT_EQ(document.Cel(0, 0).GetPixel(1, 2), 0);

    // A new layer from the Layer menu's key, which makes it current; then a bucket fill in
    // colour 5 on it.
    Key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(document.LayerCount(), 2);
    ASSERT_EQ(Form->Context()->LayerIndex(), 1);
    EXPECT_EQ(Form->History()->UndoDescription(), "Nuovo livello");
    PickPaletteEntry(5);
    Key(Qt::Key_G);
    ASSERT_EQ(Form->CanvasView()->GetTool()->GetId(), "bucket");
    QTest::mouseClick(Form->CanvasView(), Qt::LeftButton, Qt::NoModifier, CanvasPoint(12, 8));
    EXPECT_EQ(document.Cel(1, 0).GetPixel(0, 0), 5);
    EXPECT_EQ(document.Cel(1, 0).GetPixel(15, 11), 5);

    // Undo and redo with their keys.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document.Cel(1, 0).GetPixel(0, 0), 0);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(document.Cel(1, 0).GetPixel(0, 0), 5);
    const std::unique_ptr<TSpriteDocument> drawn = CloneDocument(document);

    // Save As into the test's folder, with its keys and the save dialog.
    const std::string path = File("drawing.quillmere");
    WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, path); }, [&] {
        Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        return 0;
    });
    ASSERT_EQ(Form->FileName(), path);
    EXPECT_FALSE(Form->ActiveSession()->Modified());

    // Closed with Ctrl+W: nothing to ask, the window keeps one blank document.
    Key(Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(Form->Sessions().size(), 1u);
    EXPECT_TRUE(Form->FileName().empty());

    // Opened again with Ctrl+O and the open dialog.
    WithModal([&](QDialog& ADialog) { test::AnswerFileDialog(ADialog, path); }, [&] {
        Key(Qt::Key_O, Qt::ControlModifier);
        return 0;
    });
    ASSERT_EQ(Form->FileName(), path);
    ExpectSameDrawing(*drawn, *Form->Document());
    // And by an independent reading of the file.
    ExpectSameDrawing(*drawn, *LoadProjectFile(path));
}

class EndToEndRecovery : public TMainWindowTest {
protected:
    // Makes the settings folder Config and the runtime folder Runtime of the editors a test starts,
    // and the project sketch.quillmere (8 x 8, two colours, nothing drawn), which an editor opens,
    // draws on and is killed once its snapshot is written: its one snapshot is left in Config.
    void LeaveKilledEditorsSnapshot()
    {
        fs::create_directories(Config);
        fs::create_directory(Runtime);
        fs::permissions(Runtime, fs::perms::owner_all, fs::perm_options::replace);
        {
            TSpriteDocument document(TDocumentKind::Static, 8, 8);
            document.Palette().Add(0xFF102030, "a");
            document.Palette().Add(0xFF405060, "b");
            SaveProjectFile(document, Project());
        }
        TEditorProcess editor(Config, Runtime, {Project()});
        ASSERT_TRUE(editor.WaitForLine("snapshot written", std::chrono::seconds(30))) << editor.Output();
        ASSERT_TRUE(editor.Kill());
    }
    // Starts the window with AArgs and takes the copy it offers ("Recupera la copia", the first
    // answer, with OK); returns once the recovered tab is active.
    void StartRecovering(const std::vector<std::string>& AArgs = {})
    {
        WithModal(
            [&](QDialog& ADialog) {
                auto* recover = test::ButtonNamed(ADialog, "OK");
                ASSERT_NE(recover, nullptr);
                QTest::mouseClick(recover, Qt::LeftButton);
            },
            [&] {
                StartForm(false, AArgs);
                Form->show();
                [[maybe_unused]] const bool modified =
                    QTest::qWaitFor([&] { return Form->ActiveSession() && Form->ActiveSession()->Modified(); }, 30000);
                return 0;
            });
    }
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        Config = Folder / "config";
        Runtime = Folder / "runtime";
    }
    std::string Project() const { return File("sketch.quillmere"); }

    fs::path Config, Runtime;
};

// "--help" and "-h" print how the editor is started, in the user's language, and end at once with
// 0: no window opens (one would keep the program running until the time limit ends it), and no
// file or running editor is looked at.
TEST_F(EndToEndRecovery, HelpPrintsTheUsageAndEndsWithoutAWindow)
{
    const std::string editor = test::ShellQuote(std::string(QM_BINARY_DIR) + "/Quillmere");
    const std::string environment = "XDG_CONFIG_HOME=" + test::ShellQuote(Folder.string()) + " XDG_RUNTIME_DIR=" +
                                    test::ShellQuote(Folder.string()) + " QT_QPA_PLATFORM=offscreen";
    for (const char* option : {"--help", "-h"}) {
        for (const auto& [language, line] :
             {std::pair{"it_IT.UTF-8", "se Quillmere è già aperto, li apre lì in nuove schede."},
              std::pair{"de_DE.UTF-8", "läuft Quillmere bereits, öffnet es sie dort in neuen Tabs."}}) {
            SCOPED_TRACE(std::string(option) + " " + language);
            const test::TCommandResult run = test::RunCommand("env LC_ALL=" + std::string(language) + " " + environment +
                                                              " timeout 60 " + editor + " " + option + " " +
                                                              test::ShellQuote(File("a.quillmere")));
            EXPECT_EQ(run.Status, 0) << run.Output;
            EXPECT_TRUE(run.Output.starts_with("Quillmere [<file>...] [--theme=<name>]")) << run.Output;
            EXPECT_NE(run.Output.find(line), std::string::npos) << run.Output;
        }
        // A usage that cannot be written (a full device) ends with an error.
        const test::TCommandResult full =
            test::RunCommand("env " + environment + " timeout 60 " + editor + " " + option + " >/dev/full");
        EXPECT_TRUE(WIFEXITED(full.Status) && WEXITSTATUS(full.Status) == 1) << full.Status;
    }
}

TEST(ShippedEditor, HasNoTestHook)
{
    // Nothing in the program a user runs lets the environment edit the user's document.
    const std::string bytes = test::ReadBytes(std::string(QM_BINARY_DIR) + "/Quillmere");
    ASSERT_GT(bytes.size(), 100000u);
    EXPECT_EQ(bytes.find("QUILLMERE_TEST_HOOK"), std::string::npos);
    EXPECT_EQ(bytes.find("edit-and-autosave"), std::string::npos);
}

TEST_F(EndToEndRecovery, TheDocumentOfAKilledEditorIsOfferedAndComesBackAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(LeaveKilledEditorsSnapshot());
    const fs::path recovery = Config / "Quillmere" / "recovery";
    size_t snapshots = 0;
    for (const auto& entry : fs::directory_iterator(recovery)) snapshots += entry.path().extension() == ".quillmere";
    ASSERT_EQ(snapshots, 1u);
    EXPECT_EQ(LoadProjectFile(Project())->Cel(0, 0).GetPixel(0, 0), 0) << "the user's own file is untouched";

    // The next editor starts with the same settings folder and offers the copy after 300 ms.
    TScopedEnv settings("XDG_CONFIG_HOME", Config.string());
    std::string question;
    WithModal(
        [&](QDialog& ADialog) {
            for (const QLabel* label : ADialog.findChildren<QLabel*>()) question += label->text().toStdString();
            auto* recover = test::ButtonNamed(ADialog, "OK");
            ASSERT_NE(recover, nullptr);
            EXPECT_TRUE(ADialog.findChildren<QRadioButton*>().front()->isChecked());  // "Recupera la copia"
            QTest::mouseClick(recover, Qt::LeftButton);
        },
        [&] {
            StartForm(false);
            Form->show();
            [[maybe_unused]] const bool modified = QTest::qWaitFor([&] { return Form->ActiveSession()->Modified(); }, 30000);
            return 0;
        });
    EXPECT_NE(question.find("«sketch.quillmere»"), std::string::npos) << question;
    ASSERT_TRUE(Form->ActiveSession()->Modified());
    EXPECT_EQ(Form->FileName(), Project());
    EXPECT_NE(Form->Document()->Cel(0, 0).GetPixel(0, 0), 0);
    EXPECT_EQ(Form->Document()->Palette().Count(), 2);
    EXPECT_EQ(Status(), "Documento recuperato: salvalo per conservarlo");
    // The recovered copy left the store; this editor's own snapshots are its own business.
    EXPECT_TRUE(Form->Autosave().Recovery()->FindOrphans().empty());
}

// A recovered document is on disk from the moment "Recupera la copia" is taken: an editor killed
// at once after the choice, or seconds later (before any autosave, two minutes away), leaves it
// offered at the next start with everything the first copy held. The last start has the
// project's file on its command line: the recovered work takes the place of that file's
// unchanged tab, and Save writes the file.
TEST_F(EndToEndRecovery, ARecoveredDocumentOutlivesAKillAtOnceAfterTheChoiceAndSecondsLater)
{
    ASSERT_NO_FATAL_FAILURE(LeaveKilledEditorsSnapshot());
    const fs::path recovery = Config / "Quillmere" / "recovery";
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "killed seconds after the choice" : "killed at once after the choice");
        {
            TEditorProcess editor(Config, Runtime, {"--recover"});
            ASSERT_TRUE(editor.WaitForLine("recovered", std::chrono::seconds(60))) << editor.Output();
            // The second crash of the workflow: some seconds on, nothing else done.
            if (later) std::this_thread::sleep_for(std::chrono::seconds(3));
            ASSERT_TRUE(editor.Kill());
        }
        const TRecoveryStore reader(recovery.string());
        const std::vector<TRecoveryEntry> entries = reader.FindOrphans();
        ASSERT_EQ(entries.size(), 1u) << "offered again, once";
        EXPECT_EQ(entries[0].OriginalName, Project());
        const std::unique_ptr<TSpriteDocument> copy = reader.Load(entries[0]);
        EXPECT_NE(copy->Cel(0, 0).GetPixel(0, 0), 0) << "the work of the first copy";
        EXPECT_EQ(copy->Palette().Count(), 2);
    }

    TScopedEnv settings("XDG_CONFIG_HOME", Config.string());
    StartRecovering({Project()});
    ASSERT_TRUE(Form->ActiveSession()->Modified());
    EXPECT_EQ(test::SessionTitles(*Form), std::vector<std::string>{"sketch"}) << "one tab: the file's own";
    std::string told;
    test::AnswerEveryModal(
        [&](QDialog& ADialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&ADialog)) told += box->text().toStdString() + "\n";
            ADialog.accept();
        },
        [&] { Form->CommandAction("ActSave")->trigger(); });
    EXPECT_EQ(told, "");
    EXPECT_FALSE(Form->ActiveSession()->Modified());
    EXPECT_NE(LoadProjectFile(Project())->Cel(0, 0).GetPixel(0, 0), 0) << "Save wrote the recovered work to its file";
    EXPECT_TRUE(Form->Autosave().Recovery()->FindOrphans().empty());
}

// A picture or an Aseprite file opened as an imported tab, the editor killed once its snapshot is
// written: the next start gives the tab back standing for the file it came from, so "Esporta
// PNG…" onto the picture and the Aseprite export onto the Aseprite file are refused as for an
// open tab, and the file keeps its bytes.
TEST_F(EndToEndRecovery, ARecoveredImportedTabKeepsTheFileItCameFrom)
{
    const struct {
        const char* Name;
        const char* Command;
    } rows[] = {{"pic.png", "ActExportPng"}, {"a.aseprite", "ActExportAseprite"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const fs::path folder = Folder / fs::path(row.Name).stem();
        const fs::path config = folder / "config";
        const fs::path runtime = folder / "runtime";
        fs::create_directories(config);
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        const std::string source = (folder / row.Name).string();
        {
            TSpriteDocument document(TDocumentKind::Static, 4, 4);
            document.Palette().Add(0xFF2040A0u, "blue");
            document.Cel(0, 0).SetPixel(1, 1, 1);
            if (std::string_view(row.Name).ends_with(".png")) SaveFramePng(document, 0, source, 1);
            else SaveAsepriteFile(document, source);
        }
        const std::string bytes = test::ReadBytes(source);
        {
            TEditorProcess editor(config, runtime, {source});
            ASSERT_TRUE(editor.WaitForLine("snapshot written", std::chrono::seconds(30))) << editor.Output();
            ASSERT_TRUE(editor.Kill());
        }
        TScopedEnv settings("XDG_CONFIG_HOME", config.string());
        StartRecovering();
        ASSERT_TRUE(Form->ActiveSession()->Modified());
        EXPECT_EQ(Form->FileName(), "");
        EXPECT_EQ(Form->ActiveSession()->SourceFiles(), std::vector<std::string>{source});
        // Not in capture mode, the refusal comes as a message box.
        std::string told;
        test::AnswerEveryModal(
            [&](QDialog& ADialog) {
                if (qobject_cast<QFileDialog*>(&ADialog)) {
                    test::AnswerFileDialog(ADialog, source);
                    return;
                }
                auto* box = qobject_cast<QMessageBox*>(&ADialog);
                // The file dialog's question about the existing file: yes.
                if (box && box->button(QMessageBox::Yes)) {
                    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                    return;
                }
                if (box) told += box->text().toStdString() + "\n";
                ADialog.accept();
            },
            [&] { Form->CommandAction(row.Command)->trigger(); },
            [](QDialog& ADialog) { return !qobject_cast<QProgressDialog*>(&ADialog); });
        EXPECT_NE((told + Status()).find(source + " è aperto in una scheda: nessun export lo sostituisce"), std::string::npos)
            << told << Status();
        EXPECT_EQ(test::ReadBytes(source), bytes);
        Form.reset();
    }
}

// A settings folder whose personal scripts folder holds AScripts (file name, text), the two
// project files a.quillmere and b.quillmere (8 x 8, two colours, nothing drawn) and a runtime
// folder, for an editor started as a probe.
struct TStuckEditorFolders {
    TStuckEditorFolders(const fs::path& AFolder, const std::vector<std::pair<std::string, std::string>>& AScripts)
        : Config(AFolder / "config"), Runtime(AFolder / "runtime"), A((AFolder / "a.quillmere").string()),
          B((AFolder / "b.quillmere").string()), Errors((AFolder / "errors.txt").string())
    {
        fs::create_directories(Config / "Quillmere" / "scripts");
        fs::create_directory(Runtime);
        fs::permissions(Runtime, fs::perms::owner_all, fs::perm_options::replace);
        for (const auto& [name, text] : AScripts) test::WriteBytes(Config / "Quillmere" / "scripts" / name, text);
        for (const std::string& path : {A, B}) {
            TSpriteDocument document(TDocumentKind::Static, 8, 8);
            document.Palette().Add(0xFF102030, "a");
            document.Palette().Add(0xFF405060, "b");
            SaveProjectFile(document, path);
        }
    }
    fs::path Recovery() const { return Config / "Quillmere" / "recovery"; }
    // The crash logs' text, joined.
    std::string CrashLogs() const
    {
        std::string text;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Config / "Quillmere" / "logs", error))
            if (entry.path().filename().string().starts_with("crash-")) text += test::ReadBytes(entry.path());
        return text;
    }

    fs::path Config, Runtime;
    std::string A, B, Errors;
};

// A command script that loops in native code for ever holds the window's thread: it hears no
// Stop, the window answers nothing and cannot even be closed. Five seconds without an answer and
// the editor ends by itself (exit code 1, the reason on standard error and in a crash log) with
// recovery copies of its open documents taken as the run began: the document the script was
// changing comes back as it was before the command, without the script's half-made change, as a
// stop leaves it. The next start offers both through the recovery checklist.
TEST_F(EndToEndRecovery, AnEditorWhoseScriptCannotBeStoppedEndsAndItsDocumentsComeBackAtTheNextStart)
{
    const TStuckEditorFolders folders(
        Folder, {{"hang.lua", "return { kind = 'command', name = 'Hang', "
                              "run = function(doc) doc:setPixel(1, 1, 2, 2, 2) stuck() end }"}});
    {
        TEditorProcess editor(folders.Config, folders.Runtime, {folders.A, folders.B, "--run=hang"}, "QuillmereStuckProbe",
                              folders.Errors);
        ASSERT_TRUE(editor.WaitForLine("running", std::chrono::seconds(60))) << editor.Output();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(editor.WaitForExit(std::chrono::seconds(120)), 1) << editor.Output();
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60);
    }
    const std::string errors = test::ReadBytes(folders.Errors);
    EXPECT_NE(errors.find("hang.lua"), std::string::npos) << errors;
    EXPECT_NE(folders.CrashLogs().find("TStuckRun"), std::string::npos) << folders.CrashLogs();
    size_t snapshots = 0;
    for (const auto& entry : fs::directory_iterator(folders.Recovery())) snapshots += entry.path().extension() == ".quillmere";
    ASSERT_EQ(snapshots, 2u) << "both open documents";
    EXPECT_EQ(LoadProjectFile(folders.B)->Cel(0, 0).GetPixel(0, 0), 0) << "the user's own file is untouched";

    TScopedEnv settings("XDG_CONFIG_HOME", folders.Config.string());
    WithModal(
        [&](QDialog& ADialog) {
            auto* recover = ADialog.findChild<QPushButton*>("main");  // "Recupera i selezionati"
            ASSERT_NE(recover, nullptr);
            QTest::mouseClick(recover, Qt::LeftButton);
        },
        [&] {
            StartForm(false);
            Form->show();
            [[maybe_unused]] const bool recovered = QTest::qWaitFor([&] { return Form->Sessions().size() >= 2; }, 30000);
            return 0;
        });
    const TDocumentSession* a = nullptr;
    const TDocumentSession* b = nullptr;
    for (const auto& session : Form->Sessions()) {
        if (session->FileName() == folders.A) a = session.get();
        if (session->FileName() == folders.B) b = session.get();
    }
    ASSERT_TRUE(a && b) << test::SessionTitles(*Form).size();
    EXPECT_TRUE(b->Modified());
    EXPECT_NE(b->Document().Cel(0, 0).GetPixel(0, 0), 0) << "the edit made before the command";
    EXPECT_EQ(b->Document().Cel(0, 0).GetPixel(2, 2), 0) << "nothing of the command that never ended";
    EXPECT_EQ(a->Document().Cel(0, 0).GetPixel(0, 0), 0);
    EXPECT_EQ(Status(), "Documento recuperato: salvalo per conservarlo");
}

// A run stuck on another thread (here the read of the script folders at start, whose script's
// top level never ends, past its limit) leaves the window answering, but the program could
// never end: its close waits for that thread. Some seconds after the read's limit the window's
// thread takes the crash road itself: recovery copies of the documents as they stand, the crash
// log, the crash dialog naming the script (the probe answers it), and the end. A window's thread
// still busy starting when the road is handed to it (a loaded machine), past the backstop's
// grace periods, still comes to it: busy is not waiting.
TEST_F(EndToEndRecovery, ARunStuckOnAnotherThreadEndsTheEditorThroughTheCrashDialog)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "the window's thread busy" : "the window's thread free");
        const fs::path folder = Folder / (busy ? "busy" : "free");
        const TStuckEditorFolders folders(folder, {{"slow.lua", "stuckPastLimit() return { kind = 'command', run = function() end }"}});
        {
            std::vector<std::string> args{folders.A, folders.B};
            if (busy) args.push_back("--busy");
            TEditorProcess editor(folders.Config, folders.Runtime, args, "QuillmereStuckProbe", folders.Errors);
            ASSERT_TRUE(editor.WaitForLine("edited", std::chrono::seconds(60))) << editor.Output();
            ASSERT_EQ(editor.WaitForExit(std::chrono::seconds(120)), 1) << editor.Output();
            EXPECT_NE(editor.Output().find("crash dialog: "), std::string::npos) << editor.Output();
            EXPECT_NE(editor.Output().find("slow.lua"), std::string::npos) << editor.Output();
        }
        EXPECT_NE(folders.CrashLogs().find("slow.lua"), std::string::npos) << folders.CrashLogs();
        // Another editor's store finds them as the copies of a dead session.
        const TRecoveryStore reader(folders.Recovery().string());
        const std::vector<TRecoveryEntry> entries = reader.FindOrphans();
        ASSERT_EQ(entries.size(), 2u);
        for (const TRecoveryEntry& entry : entries) {
            SCOPED_TRACE(entry.OriginalName);
            const bool edited = entry.OriginalName == folders.B;
            EXPECT_EQ(reader.Load(entry)->Cel(0, 0).GetPixel(0, 0) != 0, edited) << "the dot of the active document";
        }
    }
}

// The other side: a window's thread that waits (for ever here, as one waiting for the stuck
// thread itself would) never comes to the road; the watchdog's thread takes it and the editor
// still ends, the reason on standard error and in the crash log.
TEST_F(EndToEndRecovery, ARunStuckOnAnotherThreadEndsTheEditorWhoseThreadWaits)
{
    const TStuckEditorFolders folders(Folder, {{"slow.lua", "stuckPastLimit() return { kind = 'command', run = function() end }"}});
    {
        TEditorProcess editor(folders.Config, folders.Runtime, {folders.A, folders.B, "--wait"}, "QuillmereStuckProbe",
                              folders.Errors);
        ASSERT_EQ(editor.WaitForExit(std::chrono::seconds(120)), 1) << editor.Output();
    }
    EXPECT_NE(test::ReadBytes(folders.Errors).find("slow.lua"), std::string::npos) << test::ReadBytes(folders.Errors);
    EXPECT_NE(folders.CrashLogs().find("slow.lua"), std::string::npos) << folders.CrashLogs();
}

} // namespace
} // namespace qm
