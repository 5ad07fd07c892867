// A console run into a folder that another process holds (as another export run does from its
// look at the folder until its files are in place): it says so on standard error within a
// second, waits without writing, and goes on once the other lets go.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "CliTestSupport.h"
#include "algorithms/UPngReader.h"
#include "support/HeldFolderLock.h"
#include "tilemaps/RpgSheetSupport.h"
#include "tilemaps/URpgMakerImport.h"
#include "support/TestPaths.h"

extern char** environ;

namespace qm {
namespace {

using namespace qm::test;

// The console program running with its standard error on a pipe the test reads as it comes.
class TWatchedRun {
public:
    TWatchedRun(const std::vector<std::string>& AArguments, const fs::path& AOut)
    {
        int errors[2];
        if (::pipe2(errors, O_CLOEXEC) != 0) return;
        std::vector<std::string> words = {QM_CLI_PROGRAM};
        words.insert(words.end(), AArguments.begin(), AArguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, AOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        if (::posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(errors[1]);
        FErrors = errors[0];
    }
    ~TWatchedRun()
    {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FErrors >= 0) ::close(FErrors);
    }

    // The first line of standard error, waited for up to a minute ("" without one).
    std::string FirstErrorLine()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (FRead.find('\n') == std::string::npos && ReadSome(deadline)) {
        }
        const size_t end = FRead.find('\n');
        if (end == std::string::npos) return {};
        std::string line = FRead.substr(0, end);
        FRead.erase(0, end + 1);
        return line;
    }
    // The exit code, waited for up to a minute (-1 when the program did not end: it is killed);
    // ARest gets what it wrote on standard error after the lines read.
    int Wait(std::string& ARest)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (ReadSome(deadline)) {
        }
        ARest = FRead;
        int status = 0;
        while (::waitpid(FPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // False at the end of the stream or past the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point ADeadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - std::chrono::steady_clock::now());
        pollfd wait{FErrors, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) != 1) return false;
        char buffer[4096];
        const ssize_t got = ::read(FErrors, buffer, sizeof buffer);
        if (got <= 0) return false;
        FRead.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t FPid = -1;
    int FErrors = -1;
    std::string FRead;
};

TEST(CliFolderLock, ARunIntoAFolderAnotherRunHoldsSaysSoWaitsAndGoesOnOnceItIsFree)
{
    TCliScratch scratch;
    fs::create_directories(scratch / "out");
    const std::string folder = (scratch / "out").string();
    auto document = MakeCliDocument();
    SetTargets(*document, {MakeTarget(TExportKind::Png, folder + "/hero.png")});
    SaveProjectFile(*document, (scratch / "hero.quillmere").string());
    THeldFolderLock other(folder);
    ASSERT_TRUE(other.Held());
    TWatchedRun run({"export", (scratch / "hero.quillmere").string(), "--lang=it"}, scratch / ".out");
    EXPECT_EQ(run.FirstErrorLine(),
              "Un altro export nella cartella " + folder + " è in corso: attendo fino a 60 secondi che finisca");
    EXPECT_FALSE(fs::exists(folder + "/hero.png"));
    other.Release();
    std::string errors;
    EXPECT_EQ(run.Wait(errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(ReadText(scratch / ".out"), folder + "/hero.png\n");
    EXPECT_EQ(LoadPngFile(folder + "/hero.png").Width, 4);
}

// A command whose outputs write into a folder another process holds past the limit (the
// console program with a limit of a fraction of a second, run to its end): it says once that it
// waits, waits one limit in all, and gives up its other outputs into that folder at once,
// whatever the command (two export targets, two RPG Maker sheets); each output fails saying why,
// and nothing is written. Its outputs into a folder nobody holds go through.
TEST(CliFolderLock, ACommandWaitsOneLimitForAllItsOutputsAndSaysSoOnce)
{
    TCliScratch scratch;
    const std::string folder = (scratch / "out").string();
    const std::string free = (scratch / "free").string();
    fs::create_directories(folder);
    fs::create_directories(free);
    auto document = MakeCliDocument();
    SetTargets(*document, {MakeTarget(TExportKind::Png, folder + "/a.png"), MakeTarget(TExportKind::Png, free + "/c.png"),
                           MakeTarget(TExportKind::Png, folder + "/b.png")});
    SaveProjectFile(*document, (scratch / "hero.quillmere").string());
    fs::create_directories(scratch / "in");
    for (const std::string name : {"Set_B.png", "Other_B.png"})
        WritePngFileSafely((scratch / "in" / name).string(), FullSheet(TRpgTileType::BE, 16));
    THeldFolderLock other(folder);
    ASSERT_TRUE(other.Held());
    const std::string waits = "Un altro export nella cartella " + folder + " è in corso: attendo fino a 1 secondi che finisca\n";
    const std::string givesUp = "Un altro export nella cartella " + folder + " è in corso da oltre 1 secondi: questo export rinuncia\n";

    TCliRun run = scratch.RunProgram(QM_CLI_FOLDER_WAIT_PROBE, {"300", "export", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, waits + "hero.quillmere: png: " + givesUp + "hero.quillmere: png: " + givesUp);
    EXPECT_EQ(run.Out, free + "/c.png\n");

    run = scratch.RunProgram(QM_CLI_FOLDER_WAIT_PROBE,
                             {"300", "import-rpgmaker", "in/Set_B.png", "in/Other_B.png", "--out=out", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, waits + "in/Set_B.png: B–E 16 px · errore: " + givesUp + "in/Other_B.png: B–E 16 px · errore: " + givesUp);
    EXPECT_TRUE(fs::is_empty(folder));
}

// Once one folder's wait has spent the command's whole limit, a wait for a second folder another
// process holds gives up after its moment, and its line says what it waited and why no longer
// (not that the other export has run for the whole limit).
TEST(CliFolderLock, ASecondFoldersGiveUpSaysWhatItWaited)
{
    TCliScratch scratch;
    const std::string first = (scratch / "first").string();
    const std::string second = (scratch / "second").string();
    fs::create_directories(first);
    fs::create_directories(second);
    auto document = MakeCliDocument();
    SetTargets(*document, {MakeTarget(TExportKind::Png, first + "/a.png"), MakeTarget(TExportKind::Png, second + "/b.png")});
    SaveProjectFile(*document, (scratch / "hero.quillmere").string());
    THeldFolderLock holdsFirst(first), holdsSecond(second);
    ASSERT_TRUE(holdsFirst.Held());
    ASSERT_TRUE(holdsSecond.Held());
    const TCliRun run = scratch.RunProgram(QM_CLI_FOLDER_WAIT_PROBE, {"300", "export", "hero.quillmere", "--lang=it"});
    EXPECT_EQ(run.Code, 1);
    EXPECT_EQ(run.Err, "Un altro export nella cartella " + first + " è in corso: attendo fino a 1 secondi che finisca\n"
                       "hero.quillmere: png: Un altro export nella cartella " + first +
                           " è in corso da oltre 1 secondi: questo export rinuncia\n"
                           "hero.quillmere: png: Un altro export nella cartella " + second +
                           " è in corso: questo export rinuncia dopo 500 ms di attesa, perché il comando ha già atteso tutto il "
                           "suo limite di 1 secondi\n");
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_TRUE(fs::is_empty(second));
}

} // namespace
} // namespace qm
