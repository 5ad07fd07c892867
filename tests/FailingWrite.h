#pragma once
// Writes that fail part-way, as on a full disk: the write runs in a forked child whose file-size
// limit stops it after a few bytes (the signal that would end the child is ignored, so the write
// call itself fails).

#include <algorithm>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qm::test {

struct TChildWrite {
    bool Finished = false;  // the child ran to its end (it raised or returned)
    bool Raised = false;    // AWrite raised an exception
    std::string Message;    // its text
};

// Runs AWrite in a child that may write at most ALimitBytes bytes into any file.
inline TChildWrite RunWithFileSizeLimit(size_t ALimitBytes, const std::function<void()>& AWrite)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(ALimitBytes), static_cast<rlim_t>(ALimitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        std::string message;
        try {
            AWrite();
        } catch (const std::exception& error) {
            message = error.what();
            code = 1;
        } catch (...) {
            code = 1;
        }
        [[maybe_unused]] const ssize_t written = ::write(channel[1], message.data(), message.size());
        ::_exit(code);
    }
    ::close(channel[1]);
    TChildWrite result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.Message.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return result;
    result.Finished = true;
    result.Raised = WEXITSTATUS(status) == 1;
    return result;
}

// While it lives, this process may write at most ALimitBytes bytes into any file; for tests that
// cannot fork (a window's). Other threads are limited too, so keep its scope to the one write.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(size_t ALimitBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = static_cast<rlim_t>(ALimitBytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
};

// The names in a folder, sorted; none when the folder is missing.
inline std::vector<std::string> FolderNames(const std::filesystem::path& AFolder)
{
    std::vector<std::string> names;
    std::error_code error;  // a folder that is not there has no names
    for (const auto& entry : std::filesystem::directory_iterator(AFolder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The names in a folder that end with ".tmp".
inline std::vector<std::string> TemporaryNames(const std::filesystem::path& AFolder)
{
    std::vector<std::string> names = FolderNames(AFolder);
    std::erase_if(names, [](const std::string& AName) { return !AName.ends_with(".tmp"); });
    return names;
}

} // namespace qm::test
