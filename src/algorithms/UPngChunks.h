#pragma once
// The chunks of a PNG file that say what the picture is, the header (IHDR), the palette (PLTE)
// and the transparency (tRNS), read into the state the decoder works from; and the passes and
// row sizes the header implies. Sizes from the file are checked against the reader's limits.
// Only the PNG reader's sources include this header.

#include <cstdint>
#include <span>
#include <vector>

#include "algorithms/UPngFormat.h"
#include "algorithms/URgbaImage.h"

namespace qm::png {

struct TPngHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t BitDepth = 0;
    TPngColorType ColorType = TPngColorType::Grey;
    uint8_t Interlace = 0;
};

// What the chunks before and around the image data say about the picture.
struct TPngState {
    bool HeaderSeen = false;
    TPngHeader Header;
    std::vector<TAlphaColor> Palette;
    bool HasKey = false;
    uint16_t KeyGrey = 0;
    uint16_t KeyRed = 0;
    uint16_t KeyGreen = 0;
    uint16_t KeyBlue = 0;
};

struct TPass {
    int32_t ColumnStart = 0;
    int32_t RowStart = 0;
    int32_t ColumnStep = 1;
    int32_t RowStep = 1;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Samples per pixel.
int32_t ChannelsOf(TPngColorType AType);
// True when the four bytes at AType name the chunk AName.
bool IsChunk(const uint8_t* AType, const char* AName);
// Read the chunk's data into AState; EPngFormat for a header that is malformed or beyond the
// limits, and for transparency before the header.
void ReadHeader(std::span<const uint8_t> AData, TPngState& AState);
void ReadPalette(std::span<const uint8_t> AData, TPngState& AState);
void ReadTransparency(std::span<const uint8_t> AData, TPngState& AState);
// The one pass of a plain picture, or the Adam7 passes of an interlaced one that hold pixels.
std::vector<TPass> PassesOf(const TPngHeader& AHeader);
// Bytes of a row of AWidth pixels, without its filter byte.
uint64_t RowBytesOf(int64_t AWidth, int64_t ABitsPerPixel);
// Bytes of a pass's rows with their filter bytes.
uint64_t FilteredSizeOf(const TPass& APass, int32_t ABitsPerPixel);

} // namespace qm::png
