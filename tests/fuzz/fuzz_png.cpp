// The PNG reader on arbitrary bytes: it either decodes or refuses with its own error.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "algorithms/UPngReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(AData), ASize));
    try {
        const qm::TRgbaImage image = qm::ReadPng(stream);
        if (image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height)) __builtin_trap();
    } catch (const qm::ESpriteError&) {
    }
    return 0;
}
