#pragma once
// The colour and signal family (colour cycle, shine sweep, bubbles, drip, emote, animated
// outline) and the ramp the colour cycle runs along.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

class TEffectInput;

// 0.2126 R + 0.7152 G + 0.0722 B of the 8-bit channels (0..255): the order of a ramp built
// from a shape's own colours.
double RampLuma(TAlphaColor AColor);
// The palette indices the colour cycle runs along: palette group AGroup (1-based; 0 picks the
// group most of the shape's pixels belong to), else the shape's own colours from dark to light
// without the darkest when there are three or more; then entries AFrom..ATo (1-based, ATo 0 =
// the last).
std::vector<uint8_t> CycleRamp(const TEffectInput& AInput, int32_t AGroup, int32_t AFrom, int32_t ATo);

} // namespace qm
