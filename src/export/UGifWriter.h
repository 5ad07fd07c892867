#pragma once
// Animated GIF89a: every frame full size, one shared 256-entry colour table, index 0
// transparent, the frame durations as delays, disposal "restore to background" and a loop
// count; our own LZW compressor and block writer.
//
// Limits of the format are checked before the first byte is written: a side above 65,535
// pixels raises ESpriteError; delays above 65,535 hundredths of a second are clamped.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UExportTargets.h"

namespace qm {

class TSpriteDocument;

struct TGifFrame {
    std::vector<uint8_t> Indices;  // one palette index per pixel, row-major
    int32_t DelayMs = 0;
};

inline constexpr int32_t kMaxGifSide = 65535;

// The delay field of a duration: milliseconds / 10 rounded half to even, at least 2, at most
// 65,535.
uint16_t GifDelay(int32_t AMilliseconds);

// The LZW code stream of one frame's indices (minimum code size 8), without sub-blocks.
std::vector<uint8_t> GifLzwEncode(std::span<const uint8_t> AIndices);

// AColors: 1..256 entries, entry k the colour of index k (alpha ignored); otherwise
// std::invalid_argument "La palette di una GIF ha da 1 a 256 colori" before anything is
// written. A frame of another pixel count raises std::invalid_argument "Numero di pixel del
// frame diverso da larghezza x altezza" before anything is written. Frames are compressed in
// parallel; the bytes do not depend on it.
void WriteGif(std::ostream& AStream, int32_t AWidth, int32_t AHeight, const std::vector<TGifFrame>& AFrames,
              std::span<const TAlphaColor> AColors, uint16_t ALoopCount);

// Pixels of the written frames, at the export's scale: ChangedPixels those whose colour differs
// from the rendered frame (0 whenever the frames show at most 255 distinct colours),
// FlattenedPixels those rendered half-transparent (alpha 1 to 254), which the GIF shows fully
// opaque or fully transparent.
using TGifExportResult = TPictureLoss;

// Frames AFirst..ALast as rendered (opacity and blend modes applied, in the palette's display
// colours), enlarged by AScale, loop count 0. When the frames show at most 255 distinct colours
// (pixels with alpha 128 or more, alpha dropped), the table holds exactly those colours after
// the transparent entry 0, in order of first appearance; beyond that every colour is mapped to
// the nearest display colour of the document's palette and the changed pixels are counted. The
// half-transparent pixels are counted too.
// "Intervallo di frame non valido" for a bad range.
TGifExportResult ExportGifToStream(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast, int32_t AScale,
                                   std::ostream& AStream);
// Creates or replaces the file.
TGifExportResult ExportGif(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast, int32_t AScale,
                           const std::string& AFileName);

} // namespace qm
