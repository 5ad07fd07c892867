#pragma once
// Display-only colour checks (values, silhouette, colour-vision simulations), the test light
// over the normal map and the isolated-pixel test. They change pictures and swatch colours that
// the views draw, never the document.

#include <cstdint>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

enum class TCheckView { Normal, Values, Silhouette, Protanopia, Deuteranopia, Tritanopia, Achromatopsia };

using TColorMatrix = double[3][3];

// Linear light to an sRGB byte, clamped, rounded half to even.
uint8_t LinearToSrgbByte(double X);
// The linear light of an 8-bit sRGB channel value (table lookup).
double SrgbToLinear(uint8_t AValue);
TAlphaColor ApplyColorMatrix(TAlphaColor AColor, const TColorMatrix& AMatrix);
TAlphaColor CheckViewColor(TAlphaColor AColor, TCheckView ACheck, TAlphaColor ASilhouette);
// Every pixel of AArea (clipped to the picture) through CheckViewColor; nothing for Normal.
void ApplyCheckView(TRgbaImage& APicture, const TRect& AArea, TCheckView ACheck, TAlphaColor ASilhouette);
// Shades the opaque pixels of AArea by the frame's visible normals, lit from ADirection (the
// ordinal of a TLightDirection) 45 degrees above the picture.
void ApplyTestLight(TRgbaImage& APicture, const TSpriteDocument& ADocument, int32_t AFrame, const TRect& AArea,
                    int32_t ADirection);
// An opaque pixel none of whose neighbours inside the picture has exactly its colour.
bool IsIsolatedPixel(const TRgbaImage& APicture, int32_t X, int32_t Y);

} // namespace qm
