// The palette readers (GIMP .gpl, .hex lists, PNG swatches) on arbitrary bytes: the first byte
// picks the format, the rest is the file. Each either loads or refuses with its own error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "model/UCoreTypes.h"
#include "model/UPalette.h"
#include "operations/UPaletteFiles.h"

namespace {

// One private folder per process; the file is rewritten for every input.
const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/qm-fuzz-palette-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    if (ASize < 1) return 0;
    static const char* const extensions[] = {".gpl", ".hex", ".png"};
    const std::string file = FuzzFolder() + "/palette" + extensions[AData[0] % 3];
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(AData + 1), static_cast<std::streamsize>(ASize - 1));
    }
    qm::TPalette palette;
    qm::TPaletteMeta meta;
    try {
        qm::LoadPaletteFile(file, palette, meta);
        if (palette.Count() > 255) __builtin_trap();
    } catch (const qm::ESpriteError&) {
    }
    return 0;
}
