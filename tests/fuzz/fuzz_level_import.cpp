// The level import (a map picture cut into tiles) on pictures made from the input: the first
// bytes choose the picture's size, its block size, the tile size, the offsets and the options;
// the rest paints the picture. Each import gives a tileset document or an ESpriteError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tilemaps/ULevelImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    qm::fuzz::TByteReader input(AData, ASize);
    const int32_t width = input.Range(1, 128);
    const int32_t height = input.Range(1, 128);
    const int32_t block = input.Range(1, 16);
    qm::TLevelImportOptions options;
    options.TileWidth = input.Range(-1, 32);
    options.TileHeight = input.Range(-1, 32);
    options.OffsetX = input.Range(-2, 20);
    options.OffsetY = input.Range(-2, 20);
    const uint8_t flags = input.Next();
    options.Transforms = (flags & 1) != 0;
    options.UseCurrentPalette = (flags & 2) != 0;
    const std::string file = qm::fuzz::ScratchFolder("level") + "/level.png";
    qm::fuzz::WritePicture(file, input, width, height, block);

    const qm::TPalette& palette = qm::fuzz::DefaultPalette();
    try {
        const std::unique_ptr<qm::TSpriteDocument> document = qm::ImportLevel(file, options, palette);
        if (!document->IsTileset()) __builtin_trap();
    } catch (const qm::ESpriteError&) {
    }
    return 0;
}
