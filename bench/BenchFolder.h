#pragma once
// One private folder per benchmark process, made with mkdtemp (mode 0700) and removed at exit; the
// settings folder lies in it.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace qm::bench {

inline const std::string& BenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(BenchFolder(), error);
        });
        // Every write of a file records itself in the settings folder while it lasts: never the
        // user's real one.
        if (made) ::setenv("XDG_CONFIG_HOME", (std::string(made) + "/settings").c_str(), 1);
        return std::string(made ? made : "");
    }();
    return folder;
}

} // namespace qm::bench
