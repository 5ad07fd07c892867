#pragma once
// The two PNG writers of the program: 8-bit RGBA and 8-bit indexed. Each writes signature,
// IHDR, (PLTE and tRNS for indexed), the image data compressed at zlib level 9 with filter 0
// on every row, and IEND; nothing else. Pictures of a million pixels and more are compressed
// on every core, in segments of rows joined at full-flush points into the one zlib stream.
//
// Argument errors throw std::invalid_argument with a translated text before any byte is
// written. A stream that fails (its state turns bad or failed, also when the bytes are flushed
// at the end) raises std::ios_base::failure "Scrittura del PNG non riuscita", or the stream's
// own exception when the caller enabled them; a stream that fails midway keeps what it took
// before and nothing more is written to it.

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>

#include "model/UCoreTypes.h"

namespace qm {

// AOnProgress, when given, is called on the calling thread as the rows are compressed (after
// each band of rows, or each wave of segments compressed on every core); it may raise to end
// the writing, and the stream then keeps what it took before.

// APixels: row-major, exactly AWidth * AHeight straight ARGB words (the TRgbaImage layout).
void WritePngRgba(std::ostream& AStream, int32_t AWidth, int32_t AHeight, std::span<const TAlphaColor> APixels,
                  const std::function<void()>& AOnProgress = {});

// AIndices: row-major, exactly AWidth * AHeight bytes; index i names palette entry i.
// APalette: 1 to 256 entries. An index at or beyond the palette's end reads back as
// transparent black: the written palette is padded with such entries up to the highest index
// used, so every file written here is a valid PNG.
void WritePngIndexed(std::ostream& AStream, int32_t AWidth, int32_t AHeight, std::span<const uint8_t> AIndices,
                     std::span<const TAlphaColor> APalette, const std::function<void()>& AOnProgress = {});

// One chunk: big-endian length, the four-letter type, the data, the CRC-32 of type and data.
// Data longer than a chunk can hold (2^31 - 1 bytes) is the caller's to split.
void WritePngChunk(std::ostream& AStream, const char (&AType)[5], std::span<const uint8_t> AData);

} // namespace qm
