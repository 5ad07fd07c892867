/*
 * Test helpers for PNG files: a temporary folder that is removed when it goes out of scope, shell
 * commands whose standard output is captured, wrappers around the pngcheck and ImageMagick
 * command-line tools, a splitter of PNG files into chunks, zlib compress and uncompress helpers,
 * and a builder of hand-made files. Every path handed to the shell passes through ShellQuote
 * first. ChunksOf and Inflate let tests look inside what a writer produced, while Header, Deflate
 * and TPngBuilder let tests put files together chunk by chunk.
 */
#pragma once
// Helpers of the PNG tests: temporary folders, raw file access, external checkers
// (pngcheck, ImageMagick) and small builders of hand-made PNG files.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "algorithms/UPngWriter.h"
#include "support/ByteFiles.h"
#include "model/UCoreTypes.h"

namespace qm::test {

namespace fs = std::filesystem;

class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "qm-png-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
        // passed; the created folder's name is then kept in FPath.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempDir()
    {
        // Removal errors are swallowed so that the destructor never throws.
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    // Not copyable, so exactly one owner removes the folder.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    fs::path operator/(const std::string& AName) const { return FPath / AName; }

private:
    fs::path FPath;
};

inline std::string ShellQuote(const std::string& AText)
{
    // Wraps the text in single quotes and turns each inner quote into '\'' (close, escaped quote,
    // reopen), so it's becomes 'it'\''s', which the shell reads back as the original text.
    std::string quoted = "'";
    for (char c : AText)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct TCommandResult {
    // The wait status from pclose; it stays -1 when popen fails, and 0 means the command exited
    // with code 0.
    int Status = -1;
    std::string Output;  // standard output only; standard error goes to the test log
};

inline TCommandResult RunCommand(const std::string& ACommand)
{
    TCommandResult result;
    FILE* pipe = popen(ACommand.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 65536> buffer;
    size_t got;
    // Reads until end of file so the whole standard output is kept, in 64 KiB pieces.
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.Output.append(buffer.data(), got);
    result.Status = pclose(pipe);
    return result;
}

inline bool HasTool(const std::string& AName)
{
    // command -v succeeds only when the shell can find the program; its output is discarded.
    return RunCommand("command -v " + ShellQuote(AName) + " >/dev/null 2>&1").Status == 0;
}

// Fails the calling test with a clear message when an independent checker is missing.
#define QM_REQUIRE_TOOL(name) \
    ASSERT_TRUE(::qm::test::HasTool(name)) << (name) << " is not installed: run scripts/setup"

// ImageMagick's own decoding of a picture file as straight 8-bit ARGB words.
inline std::vector<TAlphaColor> MagickPixels(const fs::path& APath)
{
    const TCommandResult r = RunCommand("convert " + ShellQuote(APath.string()) + " -depth 8 rgba:-");
    std::vector<TAlphaColor> pixels;
    if (r.Status != 0) return pixels;
    // The raw output holds R, G, B, A bytes per pixel, repacked with alpha in the top byte, so
    // bytes 10 20 30 FF give 0xFF102030. A trailing partial group is dropped, and a failed
    // conversion yields an empty vector.
    for (size_t i = 0; i + 4 <= r.Output.size(); i += 4) {
        const auto* p = reinterpret_cast<const uint8_t*>(&r.Output[i]);
        pixels.push_back((TAlphaColor(p[3]) << 24) | (TAlphaColor(p[0]) << 16) | (TAlphaColor(p[1]) << 8) | p[2]);
    }
    return pixels;
}

inline bool PngcheckAccepts(const fs::path& APath)
{
    // The report goes to standard error so it lands in the test log; only the exit status decides.
    return RunCommand("pngcheck -q " + ShellQuote(APath.string()) + " >&2").Status == 0;
}

struct TChunk {
    std::string Type;
    std::vector<uint8_t> Data;
};

// The chunks of a well-formed PNG file, in order (no checks: the file is ours).
inline std::vector<TChunk> ChunksOf(const std::vector<uint8_t>& AFile)
{
    std::vector<TChunk> chunks;
    // Skips the 8-byte signature; each chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte CRC, hence the step of 12 plus the length. CRCs are not checked.
    for (size_t p = 8; p + 12 <= AFile.size();) {
        const uint32_t length = (uint32_t(AFile[p]) << 24) | (uint32_t(AFile[p + 1]) << 16) |
                                (uint32_t(AFile[p + 2]) << 8) | AFile[p + 3];
        chunks.push_back({std::string(AFile.begin() + p + 4, AFile.begin() + p + 8),
                          std::vector<uint8_t>(AFile.begin() + p + 8, AFile.begin() + p + 8 + length)});
        p += 12 + length;
    }
    return chunks;
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& ARaw)
{
    // compressBound is the largest size the packed data can take; the vector is then shrunk to the
    // size compress2 reports.
    uLongf size = compressBound(ARaw.size());
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, ARaw.data(), ARaw.size(), 9);
    packed.resize(size);
    return packed;
}

inline std::vector<uint8_t> Inflate(const std::vector<uint8_t>& APacked, size_t ASize)
{
    // ASize is the expected unpacked size and the result never grows past it, so callers compare
    // the returned length with what they expected.
    std::vector<uint8_t> raw(ASize);
    uLongf size = ASize;
    uncompress(raw.data(), &size, APacked.data(), APacked.size());
    raw.resize(size);
    return raw;
}

inline std::vector<uint8_t> Header(uint32_t AWidth, uint32_t AHeight, uint8_t ADepth, uint8_t AColorType,
                                   uint8_t AInterlace = 0)
{
    // The 13-byte IHDR body: big-endian width and height, bit depth, colour type, compression and
    // filter method 0, then the interlace method.
    return {uint8_t(AWidth >> 24), uint8_t(AWidth >> 16), uint8_t(AWidth >> 8), uint8_t(AWidth),
            uint8_t(AHeight >> 24), uint8_t(AHeight >> 16), uint8_t(AHeight >> 8), uint8_t(AHeight),
            ADepth, AColorType, 0, 0, AInterlace};
}

// Builds PNG files chunk by chunk, in memory.
class TPngBuilder {
public:
    // Every PNG starts with this 8-byte signature, so it is written before any chunk.
    TPngBuilder() { FStream.write("\x89PNG\r\n\x1a\n", 8); }
    TPngBuilder& Chunk(const char (&AType)[5], const std::vector<uint8_t>& AData)
    {
        WritePngChunk(FStream, AType, AData);
        return *this;
    }
    TPngBuilder& Raw(const std::vector<uint8_t>& ABytes)
    {
        // Appends the bytes with no length, type or CRC around them.
        FStream.write(reinterpret_cast<const char*>(ABytes.data()), static_cast<std::streamsize>(ABytes.size()));
        return *this;
    }
    // IHDR, then the filtered rows deflated into one IDAT, then IEND.
    TPngBuilder& Image(const std::vector<uint8_t>& AHeader, const std::vector<uint8_t>& AFiltered)
    {
        return Chunk("IHDR", AHeader).Chunk("IDAT", Deflate(AFiltered)).Chunk("IEND", {});
    }
    std::string Text() const { return FStream.str(); }
    std::vector<uint8_t> Bytes() const { return ToBytes(FStream.str()); }

private:
    std::ostringstream FStream;
};

} // namespace qm::test
