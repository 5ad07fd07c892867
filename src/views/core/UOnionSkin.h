#pragma once
// Onion skin: the user's settings and the tinted picture of the neighbouring frames that the
// canvas draws behind the current frame.

#include <cstdint>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

struct TOnionSettings {
    bool Enabled = false;
    int32_t Previous = 1;
    int32_t Next = 0;
    uint8_t Opacity = 96;
    bool ActiveLayerOnly = false;
    bool Loop = false;
    TAlphaColor PreviousTint = 0xFFE04040;
    TAlphaColor NextTint = 0xFF4070E0;

    static TOnionSettings Default() { return {}; }
    friend bool operator==(const TOnionSettings&, const TOnionSettings&) = default;
};

// A canvas-sized picture of the frames around AFrame, the farthest first, each tinted and faded
// by its distance; transparent when the skin is off or the document has fewer than two frames.
// ALayerIndex is the layer shown when ActiveLayerOnly is set.
TRgbaImage BuildOnionImage(const TSpriteDocument& ADocument, int32_t AFrame, const TOnionSettings& ASettings,
                           int32_t ALayerIndex);

// Lays the composed pixels of ATarget inside AArea over the onion picture. Both pictures have
// the document's size; the caller keeps AArea inside them.
void DrawOnionBehind(TRgbaImage& ATarget, const TRgbaImage& AOnion, const TRect& AArea);

} // namespace qm
