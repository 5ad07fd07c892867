#pragma once
// Writes that fail part-way, as on a full disk: a file-size limit stops the write after a few bytes
// (the signal that would end the process is ignored, so the write call itself fails).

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

// While it lives, this process may write at most ALimitBytes bytes into any file. Other threads
// are limited too, so keep its scope to the one write.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(size_t ALimitBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = static_cast<rlim_t>(ALimitBytes);
        rlimit now{};
        FHeld = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && ::getrlimit(RLIMIT_FSIZE, &now) == 0 &&
                now.rlim_cur == limit.rlim_cur;
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    // The limit is in force (a hard limit below it, for one, refuses it).
    bool Held() const { return FHeld; }

private:
    rlimit FOld{};
    bool FHeld = false;
    void (*FOldHandler)(int) = SIG_DFL;
};

struct TLimitedWrite {
    bool Limited = false;   // the size limit was in force during the write
    bool Raised = false;    // AWrite raised an exception
    std::string Message;    // its text
};

// Runs AWrite while this process may write at most ALimitBytes bytes into any file. It runs here,
// not in a forked child: a child of a process with other threads may find an allocator's lock
// taken by a thread that no longer exists, and wait for ever.
inline TLimitedWrite RunWithFileSizeLimit(size_t ALimitBytes, const std::function<void()>& AWrite)
{
    TLimitedWrite result;
    {
        TFileSizeLimit limit(ALimitBytes);
        result.Limited = limit.Held();
        try {
            AWrite();
        } catch (const std::exception& error) {
            result.Message = error.what();
            result.Raised = true;
        } catch (...) {
            result.Raised = true;
        }
    }
    return result;
}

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
