#pragma once
// True colours to palette indices by one perceptual distance, and the ordered-dither decision.

#include <cstdint>
#include <memory>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"

namespace qm {

class TPalette;

// Weighted squared RGBA distance (red-mean weighting, alpha weighted 3); 0 only for equal words.
double ColorDistance(TAlphaColor AFirst, TAlphaColor ASecond);

// The index 1..Count whose colour is nearest (the lowest index wins ties); 0 for an empty palette.
uint8_t NearestPaletteIndex(const TPalette& APalette, TAlphaColor AColor);
// The index other than AIndex whose colour is nearest to AIndex's colour (lowest wins ties); 0
// when there is no other entry. AIndex must be 0..Count (the palette's own index check applies).
uint8_t NearestOtherIndex(const TPalette& APalette, uint8_t AIndex);
// Identity, with 1..source Count replaced by the nearest target index of each source colour:
// re-expresses the pixels of one palette in another.
TIndexMap BuildNearestIndexMap(const TPalette& ASource, const TPalette& ATarget);
// Identity, with only the source indices above the target's Count replaced by their nearest
// target index: used when a palette shrinks, so indices in both palettes keep their number.
TIndexMap BuildOverflowIndexMap(const TPalette& ASource, const TPalette& ATarget);
// A new buffer of the picture's size (the pixel buffer's size rule applies): alpha below
// AAlphaThreshold becomes 0, any other pixel its nearest palette index.
std::unique_ptr<TPixelBuffer> MapImageToPalette(const TRgbaImage& APicture, const TPalette& APalette,
                                                uint8_t AAlphaThreshold);

// Ordered-dither patterns by number, in the order the dither brush offers them.
constexpr int32_t kDitherChecker = 0;
constexpr int32_t kDitherBayer2 = 1;
constexpr int32_t kDitherBayer4 = 2;
constexpr int32_t kDitherBayer8 = 3;

// 8 x 8 Bayer matrix value 0..63, built from the 4 x 4 and 2 x 2 matrices.
int32_t Bayer8Value(int32_t X, int32_t Y);
// Threshold in (0, 1) of the pattern at a pixel; unknown patterns count as Bayer 8 x 8. Negative
// coordinates use their two's-complement low bits, so the patterns tile across the origin.
double DitherThreshold(int32_t APattern, int32_t X, int32_t Y);
// Checkerboard: X xor Y odd, whatever the density; Bayer: density strictly above the threshold.
bool DitherPixelOn(int32_t APattern, double ADensity, int32_t X, int32_t Y);

} // namespace qm
