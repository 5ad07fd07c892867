#pragma once
// The test program run again as a child process, for a test that needs another process (one
// that is killed, or holds something while the test looks): the child runs the one test
// AFilter names, with AVariable ("NAME=value") added to its environment, which that test reads
// to know it runs as a child (and skips itself otherwise). It is started with posix_spawn, never
// forked, so it starts afresh whatever threads this process runs. Its standard input and output
// are pipes to the test; the child is killed when the object goes.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace qm::test {

class TChildTestProcess {
public:
    TChildTestProcess(const std::string& AFilter, const std::string& AVariable)
    {
        int input[2];
        int output[2];
        if (::pipe(input) != 0) return;
        if (::pipe(output) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        environment.push_back(AVariable);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=" + AFilter;
        char* argv[] = {program.data(), filter.data(), nullptr};
        if (::posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        FInput = input[1];
        FOutput = ::fdopen(output[0], "r");
    }
    ~TChildTestProcess()
    {
        if (FInput >= 0) ::close(FInput);
        if (FOutput) std::fclose(FOutput);
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TChildTestProcess(const TChildTestProcess&) = delete;
    TChildTestProcess& operator=(const TChildTestProcess&) = delete;

    pid_t Pid() const { return FPid; }
    void Send(char ACommand) { [[maybe_unused]] const auto n = ::write(FInput, &ACommand, 1); }
    // The next line starting with APrefix, without it; empty at the end of the output.
    std::string WaitFor(const std::string& APrefix)
    {
        char line[512];
        while (FOutput && std::fgets(line, sizeof line, FOutput)) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (text.starts_with(APrefix)) return text.substr(APrefix.size());
        }
        return {};
    }
    // Waits for the child's end; its status as waitpid gives it, -1 when there is no child.
    int Wait()
    {
        if (FPid <= 0) return -1;
        int status = 0;
        if (::waitpid(FPid, &status, 0) != FPid) return -1;
        FPid = -1;
        return status;
    }

private:
    pid_t FPid = -1;
    int FInput = -1;
    FILE* FOutput = nullptr;
};

} // namespace qm::test
