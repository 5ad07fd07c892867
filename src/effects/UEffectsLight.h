#pragma once
// The light family (glow, sparkles, rim light, highlights, pulse) and the helpers other
// families share with it: the light-direction captions and the masks of a drawing's body.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/UEffectTypes.h"

namespace qm {

class TPixelBuffer;

// "Nord" .. "Nord-ovest": index i is TLightDirection value i.
std::vector<std::string> LightDirectionNames();
// The shape mask without its dark outline (the shape itself when it has none, or when nothing
// but outline would remain).
std::unique_ptr<TPixelBuffer> ShapeInsideOutline(const TEffectInput& AInput);
// 1 on every empty pixel of AMask connected (4-way, through empty pixels) to the border.
std::unique_ptr<TPixelBuffer> OutsideMask(const TPixelBuffer& AMask);
// A set pixel with an empty 4-neighbour, or on the buffer's border.
bool IsShapeEdge(const TPixelBuffer& AMask, int32_t X, int32_t Y);
// Tone 0..ATones for strength AStrength at document pixel AX, AY (0 or below: no ink).
// ATransition 0 dithers, 1 bands, anything else is solid.
int32_t ToneIndex(double AStrength, int32_t ATones, int32_t ATransition, int32_t AX, int32_t AY);
// One star of size ASize centred on zone pixel AX, AY; the inks are palette indices.
void DrawSparkle(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t AX, int32_t AY, int32_t ASize,
                 int32_t AShape, uint8_t ACoreInk, uint8_t ARayInk);
// Pulse strength 0..1 at phase AT: 0 wave, 1 double beat, 2 sawtooth.
double PulseCurve(int32_t ACurve, double AT);

} // namespace qm
