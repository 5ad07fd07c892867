// The editor fed random input for a few fixed seeds (QuillmereRandomInputProbe): keys, clicks,
// drags and right clicks on the window, its menus opened by F10 and walked with the arrows, the
// dialogs the commands open answered with keys, over a sprite and a tileset document. A seed
// fails on a crash, on an exception that reaches the "Errore inatteso" window (or leaves a crash
// log), and on a window whose event loop stands still for more than 2 s.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/TestPaths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct TRunResult {
    bool Ended = false;   // false: it was still running when its time was up, and was killed
    int ExitCode = -1;    // when it ended by itself
    int Signal = 0;       // when a signal ended it
    std::string Errors;   // its standard error
    std::string Output;   // its standard output
};

std::string ReadAll(const fs::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The probe in a child process, in AFolder: its own home, settings and runtime folders.
TRunResult RunProbe(const fs::path& AFolder, uint32_t ASeed, int32_t AInputs, const std::vector<std::string>& AFiles,
                    std::chrono::seconds ATimeout)
{
    const fs::path home = AFolder / "home", config = AFolder / "config", runtime = AFolder / "run";
    for (const fs::path& folder : {home, config, runtime}) fs::create_directories(folder);
    ::chmod(runtime.c_str(), 0700);
    const std::string binary = std::string(QM_BINARY_DIR) + "/QuillmereRandomInputProbe";
    std::vector<std::string> args{binary, "--seed=" + std::to_string(ASeed), "--inputs=" + std::to_string(AInputs)};
    args.insert(args.end(), AFiles.begin(), AFiles.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment{"HOME=" + home.string(), "XDG_CONFIG_HOME=" + config.string(),
                                         "XDG_RUNTIME_DIR=" + runtime.string(),
                                         "XDG_DOCUMENTS_DIR=" + home.string()};
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("HOME=") && !text.starts_with("XDG_CONFIG_HOME=") && !text.starts_with("XDG_RUNTIME_DIR=") &&
            !text.starts_with("XDG_DOCUMENTS_DIR="))
            environment.emplace_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const fs::path errors = AFolder / "stderr.txt", output = AFolder / "stdout.txt";
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int outputFile = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string folder = AFolder.string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(errorFile, STDERR_FILENO);
        ::dup2(outputFile, STDOUT_FILENO);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(errorFile);
    ::close(outputFile);
    TRunResult result;
    const auto end = std::chrono::steady_clock::now() + ATimeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.Ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (result.Ended && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (result.Ended && WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    result.Errors = ReadAll(errors);
    result.Output = ReadAll(output);
    return result;
}

int32_t CrashLogs(const fs::path& AFolder)
{
    const fs::path logs = AFolder / "config" / "Quillmere" / "logs";
    int32_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(logs, error))
        if (entry.path().filename().string().starts_with("crash")) ++count;
    return count;
}

// Each seed: a few hundred inputs, well under a minute on a loaded machine.
TEST(RandomInput, TheWindowSurvivesRandomKeysClicksMenusAndDialogs)
{
    const fs::path root = fs::temp_directory_path() / ("qm-random-input-" + std::to_string(::getpid()));
    for (const uint32_t seed : {16u, 11u, 23u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const fs::path folder = root / std::to_string(seed);
        fs::create_directories(folder);
        std::vector<std::string> files;
        for (const char* name : {"sprite.quillmere", "tileset.quillmere"}) {
            fs::copy_file(fs::path(QM_TEST_DATA_DIR) / "random-input" / name, folder / name,
                          fs::copy_options::overwrite_existing);
            fs::permissions(folder / name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
            files.push_back((folder / name).string());
        }
        const TRunResult run = RunProbe(folder, seed, 300, files, std::chrono::seconds(120));
        EXPECT_TRUE(run.Ended) << "still running after 120 s\n" << run.Errors;
        EXPECT_EQ(run.Signal, 0) << "ended by signal " << run.Signal << "\n" << run.Errors;
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_NE(run.Output.find("300 inputs given"), std::string::npos) << run.Output << run.Errors;
        EXPECT_EQ(CrashLogs(folder), 0) << "an unexpected error was logged\n" << run.Errors;
        EXPECT_EQ(run.Errors.find("AddressSanitizer"), std::string::npos) << run.Errors;
        EXPECT_EQ(run.Errors.find("runtime error"), std::string::npos) << run.Errors;
    }
    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace
