#pragma once
// Whole files read and written as bytes, for every test program: one set of helpers whatever
// the test compares the bytes with.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

inline std::vector<uint8_t> ToBytes(std::string_view AText) { return {AText.begin(), AText.end()}; }

} // namespace qm::test
