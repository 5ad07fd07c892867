#pragma once
// Rotation of pixel art by any angle: nearest neighbour, or RotSprite, which samples the
// source magnified eight times by three Scale2x passes so outlines stay clean. Angles are in
// degrees and turn clockwise on screen (Y points down). Pivots are passed doubled: 2p stands
// for the coordinate p, so a pivot can sit on a pixel edge or a pixel centre.

#include <cstdint>
#include <memory>

#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"

namespace qm {

enum class TRotateMethod { Nearest, RotSprite };

// The eight-times up-scale of one source, made once and shared by every rotation of that
// source. While the up-scale fits a pixel buffer (sources up to 512 pixels a side) it is kept
// whole, 64 times the source's memory; a larger source is kept as a copy and its up-scale is
// rebuilt a band of rows at a time while sampling, so memory stays bounded and any source whose
// rotated result fits the limits can rotate.
class TUpscale8x {
public:
    explicit TUpscale8x(const TPixelBuffer& ASource);
    int32_t SourceWidth() const { return FSourceWidth; }
    int32_t SourceHeight() const { return FSourceHeight; }
    // The whole 8W x 8H up-scale, or null when it is rebuilt in bands.
    const TPixelBuffer* Whole() const { return FWhole.get(); }
    // The copied source when the up-scale is rebuilt in bands, else null.
    const TPixelBuffer* BandSource() const { return FSource.get(); }

private:
    int32_t FSourceWidth;
    int32_t FSourceHeight;
    std::unique_ptr<TPixelBuffer> FWhole;
    std::unique_ptr<TPixelBuffer> FSource;
};

// Angle - 360 * Floor(angle / 360), with results from 359.999999999 on taken as 0.
double NormalizeAngle(double AAngle);
bool IsRightAngle(double AAngle);
std::unique_ptr<TUpscale8x> Upscale8x(const TPixelBuffer& ASource);

// A new buffer of max(1, width) x max(1, height) holding the source turned about its pivot and
// placed with that pivot on the target pivot. Right angles sample the source exactly whatever
// the method. AUpscaled, when given, must be the up-scale of this source (std::invalid_argument
// otherwise); without one, RotSprite builds what it needs itself. A NaN or infinite angle raises
// ESpriteError "Angolo di rotazione non valido".
std::unique_ptr<TPixelBuffer> RotSpriteRotate(const TPixelBuffer& ASource, double AAngle, int32_t ASourcePivotX2,
                                              int32_t ASourcePivotY2, int32_t ATargetWidth, int32_t ATargetHeight,
                                              int32_t ATargetPivotX2, int32_t ATargetPivotY2, TRotateMethod AMethod,
                                              const TUpscale8x* AUpscaled = nullptr);
// The whole buffer turned about its centre into its bounding size (each side keeping the
// source's parity); nearest neighbour for Nearest and for right angles. Angles as RotSpriteRotate.
std::unique_ptr<TPixelBuffer> RotateBuffer(const TPixelBuffer& ASource, double AAngle, TRotateMethod AMethod);

// No one of the 8 neighbours holds the same index; neighbours outside the buffer read 0.
bool IsIsolatedPixel(const TPixelBuffer& ABuffer, int32_t X, int32_t Y);
// Replaces stray single pixels that a rotation created by the most frequent index around them
// (lowest index on ties, possibly 0); colours that stand alone in the source are left alone.
// Returns the number of replaced pixels.
int32_t CleanIsolatedPixels(TPixelBuffer& AResult, const TPixelBuffer& ASource);
// The pixel rectangle covering ARect turned about the canvas centre; empty gives (0, 0, 0, 0).
TRect RotatedBounds(const TRect& ARect, double AAngle, int32_t ACanvasWidth, int32_t ACanvasHeight);

} // namespace qm
