// The spritesheet import on pictures made from the input: the first bytes choose the picture's
// size, its block size and the cutting (cell size or grid, spacing, margin, empty cells,
// palette mode); the rest paints the picture. Each import gives an animation whose frames have
// the cell's size, or an ESpriteError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "files/USheetImport.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    qm::fuzz::TByteReader input(AData, ASize);
    const int32_t width = input.Range(1, 96);
    const int32_t height = input.Range(1, 96);
    const int32_t block = input.Range(1, 8);
    const uint8_t flags = input.Next();
    const int32_t first = input.Range(0, 40);
    const int32_t second = input.Range(0, 40);
    const int32_t spacing = input.Range(-1, 4);
    const int32_t margin = input.Range(-1, 4);
    const std::string file = qm::fuzz::ScratchFolder("sheet") + "/sheet.png";
    qm::fuzz::WritePicture(file, input, width, height, block);

    const qm::TPalette& palette = qm::fuzz::DefaultPalette();
    const qm::TImageImportMode mode = (flags & 2) ? qm::TImageImportMode::MapToPalette : qm::TImageImportMode::NewPalette;
    try {
        qm::TSheetSlice slice;
        if (flags & 1) {
            slice = qm::SheetSliceForGrid(width, height, first, second, spacing, margin, (flags & 4) != 0);
        } else {
            slice = qm::SheetSliceFromCount(width, height, first, second);
            slice.SkipEmpty = (flags & 4) != 0;
        }
        const std::unique_ptr<qm::TSpriteDocument> document = qm::ImportSheetFrames(file, slice, mode, palette);
        if (document->Width() != slice.CellWidth || document->Height() != slice.CellHeight) __builtin_trap();
        if (document->FrameCount() < 1) __builtin_trap();
    } catch (const qm::ESpriteError&) {
    }
    return 0;
}
