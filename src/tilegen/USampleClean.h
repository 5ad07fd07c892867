#pragma once
// Cleaning a painted sample picture back into palette-indexed pixel art: the art's pixel grid
// found and reduced to one colour per art pixel (averaged in Oklab), a uniform frame trimmed,
// and the colours reduced to a palette ordered in ramps. Deterministic.

#include <cstdint>
#include <memory>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UPixelBuffer.h"
#include "tilegen/USamplePalette.h"

namespace qm {

struct TPixelPitch {
    double Pitch = 1;       // screen pixels per art pixel; 1 means no grid
    double OffsetX = 0;     // x (modulo Pitch) of the vertical grid lines
    double OffsetY = 0;     // y (modulo Pitch) of the horizontal grid lines
    double Confidence = 0;  // 0..1
    bool Detected = false;  // true only when detection found the grid

    static TPixelPitch None() { return TPixelPitch{}; }
    static TPixelPitch Manual(double APitch, double AOffsetX, double AOffsetY)
    {
        return TPixelPitch{APitch, AOffsetX, AOffsetY, 1, false};
    }
};

struct TSampleCleanOptions {
    double Pitch = 0;       // above 0: this pitch instead of detection
    double OffsetX = 0;     // grid offsets used with a given Pitch
    double OffsetY = 0;
    int32_t ArtSide = 0;    // art pixels along the longer side when no grid is found; below 1 automatic
    bool TrimFrame = true;  // remove a uniform frame round the picture
    int32_t MaxColors = 0;  // below 1 automatic (at most 32), else clamped to 2..64

    static TSampleCleanOptions Default() { return TSampleCleanOptions{}; }
};

class TCleanSample {
public:
    TPixelPitch PitchInfo;   // the forced pitch, or the outcome of detection (also a failed one)
    double UsedPitch = 1;    // the pitch applied, at least 1
    TRect Trimmed;           // frame width trimmed at each side (all four equal), or zero
    TRgbaImage Image;        // each pixel the colour of its index, 0 where the index is 0
    std::unique_ptr<TPixelBuffer> Indices;  // 1-based into Colors, 0 transparent
    std::vector<TAlphaColor> Colors;        // opaque, in ramp order
    TColorRamps Ramps;                      // cover the palette once, in index order

    int32_t Width() const { return Image.Width; }
    int32_t Height() const { return Image.Height; }
};

// Throws the pixel buffer's size error when the cleaned picture is empty or larger than 4096
// on a side.
std::unique_ptr<TCleanSample> CleanSample(const TRgbaImage& AImage, const TSampleCleanOptions& AOptions);

// The steps of the clean-up, open to the tests.
TPixelPitch DetectPixelPitch(const TRgbaImage& AImage);
TRgbaImage DownsampleToGrid(const TRgbaImage& AImage, const TPixelPitch& APitch, double ACoverage);
// Width of a uniform opaque frame round the picture, at most AMaxDepth; 0 for none.
int32_t DetectFrame(const TRgbaImage& AImage, int32_t AMaxDepth);
// Share 0..1 of the strong edges that belong to lines one pixel wide.
double ThinLineShare(const TRgbaImage& AImage);

} // namespace qm
