#pragma once
// Hand-offs as a second launch of the editor makes them, to a window that listens on a socket of
// the test's own, and the tab close a user attempts meanwhile.

#include "mainwindow/UFormMain.h"

#include "shell/ui/USingleInstanceWin.h"
#include "views/UDocumentTabs.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>
#include "support/TestPaths.h"

namespace qm::test {

// While it lives, the editor's socket is in a runtime folder of its own: a window started
// meanwhile listens there, and no other test program's window answers in its place.
class TPrivateRuntimeFolder {
public:
    TPrivateRuntimeFolder()
    {
        const char* saved = std::getenv("XDG_RUNTIME_DIR");
        FSaved = saved ? saved : "";
        FHadOne = saved != nullptr;
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-run-XXXXXX").string();
        if (::mkdtemp(pattern.data())) FFolder = pattern;
        EXPECT_FALSE(FFolder.empty());
        setenv("XDG_RUNTIME_DIR", FFolder.c_str(), 1);
    }
    ~TPrivateRuntimeFolder()
    {
        if (FHadOne) setenv("XDG_RUNTIME_DIR", FSaved.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::error_code error;
        if (!FFolder.empty()) std::filesystem::remove_all(FFolder, error);
    }
    TPrivateRuntimeFolder(const TPrivateRuntimeFolder&) = delete;
    TPrivateRuntimeFolder& operator=(const TPrivateRuntimeFolder&) = delete;

private:
    std::string FFolder, FSaved;
    bool FHadOne = false;
};

// Hands the paths over as a second launch does: from another thread, answered by this thread's
// event loop (an open dialog's or a running command's, when there is one).
inline THandOffResult HandOver(const std::vector<std::string>& APaths)
{
    std::atomic<int> result{-1};
    std::thread launch([&] { result = static_cast<int>(SendFilesToRunningInstance(APaths)); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result >= 0; }, 10000));
    launch.join();
    return static_cast<THandOffResult>(result.load());
}

// Starts the editor program itself with APaths, as a double-click in the file manager does while
// this window runs: the launch hands them over through the socket and ends. Answers its exit
// code once it has ended, this thread's event loop (an open dialog's or a running command's)
// answering it meanwhile; -2 when it was still running after a minute (it is then killed).
inline int SecondLaunch(const std::vector<std::string>& APaths)
{
    const std::string editor = std::string(QM_BINARY_DIR) + "/Quillmere";
    std::vector<char*> argv{const_cast<char*>(editor.c_str())};
    for (const std::string& path : APaths) argv.push_back(const_cast<char*>(path.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(editor.c_str(), argv.data());
        ::_exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// A click on the close box of the tab at AIndex.
inline void ClickTabClose(TFormMain& AForm, size_t AIndex)
{
    const std::vector<TDocumentTab*> tabs = AForm.DocTabs()->Tabs();
    ASSERT_LT(AIndex, tabs.size());
    TDocumentTab* tab = tabs[AIndex];
    const QPoint box = tab->CloseBox().center().toPoint();
    QTest::mousePress(tab, Qt::LeftButton, {}, box);
    QTest::mouseRelease(tab, Qt::LeftButton, {}, box);
}

} // namespace qm::test
