#pragma once
// Unfiltered PNG rows turned into pixels: every colour type and bit depth to 8-bit straight
// RGBA. Only the PNG reader's sources include this header.

#include <array>
#include <cstddef>
#include <cstdint>

#include "algorithms/UPngChunks.h"
#include "algorithms/URgbaImage.h"

namespace qm::png {

// True when an index of the row (AWidth samples) lies at or past the palette's end.
bool RowLeavesPalette(const uint8_t* ARow, int32_t AWidth, uint8_t ADepth, size_t APaletteSize);
// One unfiltered row of AWidth samples to AWidth pixels at AOut. 16-bit samples are reduced
// to their most significant byte; smaller ones are scaled by 255 / (2^depth - 1), which is a
// whole number for depths 1, 2 and 4. ATable holds the palette (indices were checked).
void ConvertRow(const TPngState& AState, const std::array<TAlphaColor, 256>& ATable, const uint8_t* ARow,
                int32_t AWidth, TAlphaColor* AOut);

} // namespace qm::png
