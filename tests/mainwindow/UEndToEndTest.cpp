// Whole sessions of the editor: one drawn with the mouse and keys on the real window and read
// back after saving, and one in which the real program is killed and its work recovered.

#include "MainWindowTestUtils.h"

#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "model/UPixelBuffer.h"
#include "shell/ui/UFormChoice.h"

#include <QLabel>
#include <QRadioButton>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace qm {
namespace {

using test::TMainWindowTest;
using test::WithModal;
namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts the old value back.
class TScopedEnv {
public:
    TScopedEnv(const char* AName, const std::string& AValue) : FName(AName)
    {
        if (const char* old = std::getenv(AName)) FOld = old;
        ::setenv(AName, AValue.c_str(), 1);
    }
    ~TScopedEnv()
    {
        if (FOld) ::setenv(FName, FOld->c_str(), 1);
        else ::unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// The real editor as a child process with its own settings and runtime folders, on the
// offscreen platform; its standard output is read through a pipe.
class TEditorProcess {
public:
    TEditorProcess(const fs::path& AConfig, const fs::path& ARuntime, const std::vector<std::string>& AArgs)
    {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        const std::string binary = std::string(QM_BINARY_DIR) + "/Quillmere";
        std::vector<std::string> args{binary};
        args.insert(args.end(), AArgs.begin(), AArgs.end());
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::setenv("XDG_CONFIG_HOME", AConfig.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", ARuntime.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("QUILLMERE_TEST_HOOK", "edit-and-autosave", 1);
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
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

class EndToEndRecovery : public TMainWindowTest {};

TEST_F(EndToEndRecovery, TheDocumentOfAKilledEditorIsOfferedAndComesBackAtTheNextStart)
{
    const fs::path config = Folder / "config";
    const fs::path runtime = Folder / "runtime";
    fs::create_directories(config);
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string project = File("sketch.quillmere");
    {
        TSpriteDocument document(TDocumentKind::Static, 8, 8);
        document.Palette().Add(0xFF102030, "a");
        document.Palette().Add(0xFF405060, "b");
        SaveProjectFile(document, project);
    }
    {
        TEditorProcess editor(config, runtime, {project});
        ASSERT_TRUE(editor.WaitForLine("snapshot written", std::chrono::seconds(30))) << editor.Output();
        ASSERT_TRUE(editor.Kill());
    }
    const fs::path recovery = config / "Quillmere" / "recovery";
    size_t snapshots = 0;
    for (const auto& entry : fs::directory_iterator(recovery)) snapshots += entry.path().extension() == ".quillmere";
    ASSERT_EQ(snapshots, 1u);
    EXPECT_EQ(LoadProjectFile(project)->Cel(0, 0).GetPixel(0, 0), 0) << "the user's own file is untouched";

    // The next editor starts with the same settings folder and offers the copy after 300 ms.
    TScopedEnv settings("XDG_CONFIG_HOME", config.string());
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
            for (int i = 0; i < 500 && !Form->ActiveSession()->Modified(); ++i) QTest::qWait(10);
            return 0;
        });
    EXPECT_NE(question.find("«sketch.quillmere»"), std::string::npos) << question;
    ASSERT_TRUE(Form->ActiveSession()->Modified());
    EXPECT_EQ(Form->FileName(), project);
    EXPECT_NE(Form->Document()->Cel(0, 0).GetPixel(0, 0), 0);
    EXPECT_EQ(Form->Document()->Palette().Count(), 2);
    EXPECT_EQ(Status(), "Documento recuperato: salvalo per conservarlo");
    // The recovered copy left the store; this editor's own snapshots are its own business.
    EXPECT_TRUE(Form->Recovery()->FindOrphans().empty());
}

} // namespace
} // namespace qm
