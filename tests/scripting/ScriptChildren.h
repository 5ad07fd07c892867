#pragma once
// Child processes of the hostile-script suite: the console program, or the script_job helper
// running one job. Both are started with posix_spawn, which only executes the program: the
// child never runs this process's code after the split, so a lock held by another of its
// threads (the sanitizers' allocator's among them) cannot stop it. Each child is awaited until
// a deadline, then killed, so a limit that gives way fails its test instead of hanging it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "support/TestPaths.h"

extern char** environ;

namespace qm::test {

using TClock = std::chrono::steady_clock;

// Far beyond any limit of these attacks even on a loaded machine; reaching it means the limit
// gave way.
constexpr int kChildDeadlineSeconds = 90;

struct TChild {
    bool Finished = false;  // false: killed at the deadline
    int Code = -1;
    std::string Message;    // the job's answer on its pipe, or the console program's error output
    std::string Output;
    uint64_t PeakBytes = 0; // the child's resident high-water mark
    double Seconds = 0;
};

// A child started and not yet awaited: several run at once.
struct TPending {
    pid_t Pid = -1;
    int Pipe = -1;
    TClock::time_point Start;
    std::string ErrFile, OutFile;
};

inline std::string ReadAll(int AFd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(AFd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// Waits for APid until the deadline (then kills it), reading APipe as it goes.
inline TChild Await(pid_t APid, int APipe, TClock::time_point AStart)
{
    TChild child;
    std::string message;
    const auto deadline = AStart + std::chrono::seconds(kChildDeadlineSeconds);
    int status = 0;
    rusage usage{};
    for (;;) {
        pollfd entry{APipe, POLLIN, 0};
        if (APipe >= 0 && ::poll(&entry, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(APipe, buffer, sizeof(buffer));
            if (got > 0) message.append(buffer, static_cast<size_t>(got));
            else if (got == 0) {
                ::close(APipe);
                APipe = -1;
            }
        } else if (APipe < 0) {
            ::poll(nullptr, 0, 20);
        }
        const pid_t done = ::wait4(APid, &status, WNOHANG, &usage);
        if (done == APid) break;
        if (TClock::now() > deadline) {
            ::kill(APid, SIGKILL);
            ::wait4(APid, &status, 0, &usage);
            if (APipe >= 0) ::close(APipe);
            child.Message = message;
            return child;
        }
    }
    if (APipe >= 0) {
        message += ReadAll(APipe);
        ::close(APipe);
    }
    child.Finished = WIFEXITED(status);
    child.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    child.Message = message;
    child.PeakBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    child.Seconds = std::chrono::duration<double>(TClock::now() - AStart).count();
    return child;
}

inline TChild Finish(const TPending& APending)
{
    TChild child = Await(APending.Pid, APending.Pipe, APending.Start);
    if (!APending.ErrFile.empty()) {
        child.Message = ReadFile(APending.ErrFile);
        child.Output = ReadFile(APending.OutFile);
    }
    return child;
}

// Everything the child gets is prepared here, before the split: the child only executes.
struct TSpawnPlan {
    std::vector<std::string> Arguments;  // the program first
    std::string Folder;                  // the working folder; "" keeps ours
    std::string In = "/dev/null", Out, Err;
    int AnswerFd = -1;                   // becomes the child's descriptor 3
};

inline pid_t Spawn(const TSpawnPlan& APlan)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!APlan.Folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, APlan.Folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, APlan.In.c_str(), O_RDONLY, 0);
    if (!APlan.Out.empty()) posix_spawn_file_actions_addopen(&actions, 1, APlan.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!APlan.Err.empty()) posix_spawn_file_actions_addopen(&actions, 2, APlan.Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (APlan.AnswerFd >= 0) posix_spawn_file_actions_adddup2(&actions, APlan.AnswerFd, 3);
    std::vector<char*> argv;
    for (const std::string& argument : APlan.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("posix_spawn " + APlan.Arguments[0] + ": " + std::to_string(error));
    return pid;
}

// AProgram with AArguments, on a C stack of AStackKib KiB when that is not 0 (the shell's
// "ulimit -s", as a build script's shell may set it, then the program in its place).
inline std::vector<std::string> CommandLine(const std::string& AProgram, const std::vector<std::string>& AArguments,
                                            int AStackKib)
{
    std::vector<std::string> line;
    if (AStackKib > 0) line = {"/bin/sh", "-c", "ulimit -s " + std::to_string(AStackKib) + " && exec \"$0\" \"$@\""};
    line.push_back(AProgram);
    line.insert(line.end(), AArguments.begin(), AArguments.end());
    return line;
}

// Starts the console program in AFolder with AArguments; its error output is the message.
inline TPending StartCli(const std::string& AFolder, const std::vector<std::string>& AArguments, int AStackKib = 0)
{
    TSpawnPlan plan;
    plan.Arguments = CommandLine(QM_CLI_PROGRAM, AArguments, AStackKib);
    plan.Folder = AFolder;
    plan.Out = AFolder + "/.cli-out";
    plan.Err = AFolder + "/.cli-err";
    const auto start = TClock::now();
    return {Spawn(plan), -1, start, plan.Err, plan.Out};
}

inline TChild RunCli(const std::string& AFolder, const std::vector<std::string>& AArguments)
{
    return Finish(StartCli(AFolder, AArguments));
}

// Starts one job of the script_job program (its jobs and their arguments are listed there);
// the job's answer, or the message of its exception, is the message. AStackKib as for
// CommandLine.
inline TPending StartJob(const std::vector<std::string>& AJob, int AStackKib = 0)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    TSpawnPlan plan;
    plan.Arguments = CommandLine(QM_SCRIPT_JOB_PROGRAM, AJob, AStackKib);
    plan.AnswerFd = fds[1];
    const auto start = TClock::now();
    pid_t pid = -1;
    try {
        pid = Spawn(plan);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    return {pid, fds[0], start, {}, {}};
}

inline TChild RunJob(const std::vector<std::string>& AJob) { return Finish(StartJob(AJob)); }

} // namespace qm::test
