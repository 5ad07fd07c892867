#pragma once
// What the fuzz targets of readers of files share: a private scratch folder per process and
// target, byte input written to a file, and small pictures made from input bytes for the
// image-driven imports (their PNG reader has a target of its own).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "algorithms/UPngWriter.h"
#include "model/UPalette.h"
#include "operations/UDefaultPalette.h"

namespace qm::fuzz {

inline std::map<std::string, std::string>& ScratchFolders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}

// One per target name, made once with mkdtemp (mode 0700); the target rewrites its files inside
// it, in memory (/dev/shm) where the machine has it, so that the writes' syncs wait on no disk.
// The folders go when the process ends normally. (The replay build runs every target in one
// process.)
inline const std::string& ScratchFolder(const std::string& AName)
{
    std::map<std::string, std::string>& folders = ScratchFolders();
    if (folders.empty())
        std::atexit([] {
            std::error_code error;
            for (const auto& [name, folder] : ScratchFolders()) std::filesystem::remove_all(folder, error);
        });
    auto it = folders.find(AName);
    if (it == folders.end()) {
        const char* base = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/qm-fuzz-" + AName + "-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        it = folders.emplace(AName, std::string(made)).first;
    }
    return it->second;
}

// The editor's default palette, made once; the palette the imports map pictures to.
inline const TPalette& DefaultPalette()
{
    static const TPalette* palette = [] {
        auto* made = new TPalette();  // lives as long as the process
        BuildDefaultPalette(*made);
        return made;
    }();
    return *palette;
}

inline void WriteBytes(const std::string& AFileName, const uint8_t* AData, size_t ASize)
{
    std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(AData), static_cast<std::streamsize>(ASize));
}

// Reads the input front to back; past the end every byte reads as 0.
class TByteReader {
public:
    TByteReader(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
    uint8_t Next() { return FPos < FSize ? FData[FPos++] : 0; }
    // A value in [AMin, AMax].
    int32_t Range(int32_t AMin, int32_t AMax) { return AMin + static_cast<int32_t>(Next() % (AMax - AMin + 1)); }
    const uint8_t* Rest() const { return FData + FPos; }
    size_t RestSize() const { return FSize - FPos; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Eight colours, the first transparent, so that pictures repeat tiles and leave cells empty.
inline uint32_t FuzzColour(uint8_t AByte)
{
    static const uint32_t colours[8] = {0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFE03020u,
                                        0xFF20A040u, 0x803050E0u, 0xFFF0D000u, 0x40FFFFFFu};
    return colours[AByte % 8];
}

// Whether the input's bytes paint the picture over and over, or once with the blocks after them
// left transparent.
enum class TPictureFill { Repeat, Once };

// AWidth x AHeight pixels in blocks of ABlock x ABlock, one input byte per block, from the rest
// of the input, row by row. The pixels stay this thread's until its next picture.
inline std::vector<uint32_t>& PaintPicture(TByteReader& AInput, int32_t AWidth, int32_t AHeight, int32_t ABlock,
                                           TPictureFill AFill = TPictureFill::Repeat)
{
    const uint8_t* bytes = AInput.Rest();
    const size_t count = AInput.RestSize();
    const int32_t columns = (AWidth + ABlock - 1) / ABlock;
    // Every pixel is painted below, so the memory of the last picture serves again: memory made
    // afresh on every run costs the sanitizers' allocator more than the painting.
    thread_local std::vector<uint32_t> pixels;
    pixels.resize(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight));
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) {
            const size_t block = static_cast<size_t>(y / ABlock) * static_cast<size_t>(columns) + static_cast<size_t>(x / ABlock);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(AWidth) + static_cast<size_t>(x)] =
                FuzzColour(count == 0 || (AFill == TPictureFill::Once && block >= count) ? 0 : bytes[block % count]);
        }
    return pixels;
}

inline void WritePicturePixels(const std::string& AFileName, int32_t AWidth, int32_t AHeight,
                               const std::vector<uint32_t>& APixels)
{
    std::ostringstream png;
    WritePngRgba(png, AWidth, AHeight, APixels);
    const std::string text = png.str();
    WriteBytes(AFileName, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The picture above, written as a PNG file.
inline void WritePicture(const std::string& AFileName, TByteReader& AInput, int32_t AWidth, int32_t AHeight,
                         int32_t ABlock, TPictureFill AFill = TPictureFill::Repeat)
{
    WritePicturePixels(AFileName, AWidth, AHeight, PaintPicture(AInput, AWidth, AHeight, ABlock, AFill));
}

} // namespace qm::fuzz
