#pragma once
// One private folder per benchmark process, made with mkdtemp (mode 0700) and removed at exit.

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
        return std::string(made ? made : "");
    }();
    return folder;
}

} // namespace qm::bench
