#pragma once
// A level drawn as one picture turned into a tileset document: the picture is cut into equal
// tiles, identical tiles are kept once (turned and mirrored copies too, when asked), the
// distinct tiles are laid out in an atlas and the tileset's map rebuilds the level cell by cell
// with the flip flags that turn each stored tile into the cell's pixels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/UPixelBuffer.h"

namespace qm {

class TPalette;
class TSpriteDocument;

struct TLevelImportOptions {
    int32_t TileWidth = 16;
    int32_t TileHeight = 16;
    int32_t OffsetX = 0;  // pixels skipped at the left of the picture
    int32_t OffsetY = 0;  // pixels skipped at the top
    bool Transforms = true;          // recognise turned and mirrored copies
    bool UseCurrentPalette = false;  // map the picture to the given palette
};

// One grid cell of a sliced level: the index of its tile in TLevelSlices::Tiles (-1 for a
// fully transparent cell) and the flip flags (TMapCell's) that turn that tile into the cell's
// pixels. The index is 32-bit: a big picture can hold more distinct tiles than a map cell's
// 16-bit column numbers.
struct TLevelCell {
    int32_t Tile = -1;
    uint8_t Flags = 0;

    bool IsEmpty() const { return Tile < 0; }
    friend bool operator==(const TLevelCell&, const TLevelCell&) = default;
};

struct TLevelSlices {
    // The distinct tiles, in order of first appearance.
    std::vector<std::unique_ptr<TPixelBuffer>> Tiles;
    int32_t Columns = 0;
    int32_t Rows = 0;
    // Rows x Columns, row-major.
    std::vector<TLevelCell> Cells;
};

// Tile sizes below 1 count as 1, negative offsets as 0; pixels right of and below the last
// whole tile are ignored. The caller bounds the grid: every cell costs a key and a lookup.
TLevelSlices SliceLevel(const TPixelBuffer& APicture, int32_t ATileWidth, int32_t ATileHeight, int32_t AOffsetX,
                        int32_t AOffsetY, bool ATransforms);
bool BufferIsBlank(const TPixelBuffer& ABuffer);
// The pixels row by row, one byte per pixel: two buffers of the same size have the same key
// exactly when all their pixels are equal.
std::string PixelKey(const TPixelBuffer& ABuffer);
// Reads the PNG file and returns the new tileset document; ESpriteError when the picture
// cannot be read, is too large, holds no drawn tile, or gives a grid or an atlas beyond the
// editor's limits.
std::unique_ptr<TSpriteDocument> ImportLevel(const std::string& AFileName, const TLevelImportOptions& AOptions,
                                             const TPalette& APalette);

} // namespace qm
