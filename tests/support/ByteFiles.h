#pragma once
// Whole files read and written as bytes, for every test program: one set of helpers whatever
// the test compares the bytes with.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace qm::test {

// The file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file with the bytes.
inline void WriteBytes(const std::filesystem::path& APath, std::string_view ABytes)
{
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
}

inline void WriteBytes(const std::filesystem::path& APath, std::span<const uint8_t> ABytes)
{
    WriteBytes(APath, std::string_view(reinterpret_cast<const char*>(ABytes.data()), ABytes.size()));
}

// Sets the time the file was last written to AAge before now (after now for a negative age), as
// a file nobody wrote for that long; a link's own time, not its target's. False when it fails.
inline bool SetUntouchedFor(const std::filesystem::path& APath, std::chrono::seconds AAge)
{
    timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - static_cast<time_t>(AAge.count()), 0}};
    return ::utimensat(AT_FDCWD, APath.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

inline std::vector<uint8_t> ToBytes(std::string_view AText) { return {AText.begin(), AText.end()}; }

} // namespace qm::test
