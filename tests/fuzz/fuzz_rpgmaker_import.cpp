// The RPG Maker tile sheet import on pictures made from the input: the first bytes choose the
// sheet type (by size or by name), the cell size, an enlargement of the art, the options and a
// window of the sheet; the rest paints the window once from its top left, and what it does not
// reach stays empty, as does the sheet around it: the tileset made of it holds a few autotiles,
// wherever they lie on the sheet, and a run stays quick. A sheet of no layout's size is painted
// whole. Each import writes into the scratch folder or reports why not; nothing is raised.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tilemaps/URpgMakerImport.h"
#include "tilemaps/URpgMakerSheets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    qm::fuzz::TByteReader input(AData, ASize);
    static const char* const names[] = {"Sheet", "Outside_A1", "Outside_A2", "Outside_A3",
                                        "Outside_A4", "Outside_A5", "Outside_B", "$Hero"};
    static const int32_t sizes[][2] = {{16, 12}, {16, 12}, {16, 8}, {16, 15}, {8, 16}, {16, 16}};
    const uint8_t shape = input.Next();
    const int32_t type = shape % 6;
    // Cells of 32 pixels for one shape in four: the art, not its scale, steers the import, and
    // a sheet of them takes four times as long as one of 16.
    const int32_t cell = (shape & 0x88) == 0x88 ? 32 : 16;
    int32_t width = sizes[type][0] * cell;
    int32_t height = sizes[type][1] * cell;
    const bool layout = (shape >> 4) % 4 != 3;
    if (!layout) {  // a size that fits no layout
        width = input.Range(1, 300);
        height = input.Range(1, 300);
    }
    int32_t block = input.Range(1, 4) * ((shape >> 6) % 2 == 0 ? 1 : cell / 4);
    // Art in cells of 32 pixels is always enlarged and read at its art size, so its tileset is
    // made of cells of 16 or 8: a tileset of 32-pixel cells takes the same roads as one of 16
    // at four times the pixels to compose, compress and write. The recognition of the cell and
    // of the scale still sees the whole sheet.
    if (cell == 32 && block % 2 != 0) ++block;
    const uint8_t flags = input.Next();
    qm::TRpgImportOptions options;
    options.Format = static_cast<qm::TRpgFormat>(flags % 4);
    options.ArtSize = (flags & 4) != 0 || cell == 32;
    options.WriteGodot = (flags & 8) != 0;
    options.WriteQuillmere = (flags & 16) != 0;
    options.WriteScene = (flags & 32) != 0;
    options.SkipDuplicates = (flags & 64) != 0;
    const qm::TRpgTileType forced = static_cast<qm::TRpgTileType>(input.Next() % 7);
    const std::string folder = qm::fuzz::ScratchFolder("rpgmaker");
    const std::string file = folder + "/" + names[input.Next() % 8] + ".png";
    if (!layout) {
        qm::fuzz::WritePicture(file, input, width, height, block, qm::fuzz::TPictureFill::Once);
    } else {
        // A window of 4 x 6 cells anywhere on the sheet is painted and the rest stays empty: a
        // few autotiles, never all. A sheet of every autotile takes the same roads as one of a
        // few, tens of times over, and the fuzzer, which keeps inputs that run a loop more often,
        // would drift toward whole sheets at a few runs a second.
        const int32_t left = input.Range(0, sizes[type][0] - 1) * cell;
        const int32_t top = input.Range(0, sizes[type][1] - 1) * cell;
        const int32_t windowWidth = std::min(4 * cell, width - left);
        const int32_t windowHeight = std::min(6 * cell, height - top);
        const std::vector<uint32_t>& window =
            qm::fuzz::PaintPicture(input, windowWidth, windowHeight, block, qm::fuzz::TPictureFill::Once);
        thread_local std::vector<uint32_t> sheet;
        sheet.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        for (int32_t y = 0; y < windowHeight; ++y)
            std::copy_n(window.begin() + static_cast<ptrdiff_t>(y) * windowWidth, windowWidth,
                        sheet.begin() + static_cast<ptrdiff_t>(top + y) * width + left);
        qm::fuzz::WritePicturePixels(file, width, height, sheet);
    }

    qm::TRpgDuplicateRegister seen;
    const qm::TRpgImportResult result = qm::ImportRpgMakerSheet(file, forced, options, folder + "/out/sheet", &seen);
    (void)qm::RpgImportSummary(result);
    // A second import of the same art is known as a duplicate.
    if (result.Status == qm::TRpgImportStatus::Written && options.SkipDuplicates &&
        qm::ImportRpgMakerSheet(file, forced, options, folder + "/out/again", &seen).Status !=
            qm::TRpgImportStatus::Duplicate)
        __builtin_trap();
    return 0;
}
