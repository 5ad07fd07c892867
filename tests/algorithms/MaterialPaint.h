#pragma once
// Paints material tiles for the painter tests with ramps of distinct indices: R = 0..4,
// A = 5..9 and, when asked, S = 10..14, so every result names the ramp slot it came from.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/UTerrainMaterials.h"

namespace qm::testing_materials {

inline const TMaterialRamp kR{0, 1, 2, 3, 4};
inline const TMaterialRamp kA{5, 6, 7, 8, 9};
inline const TMaterialRamp kS{10, 11, 12, 13, 14};

struct TPaintArgs {
    int32_t Contrast = 50;
    TLightDirection Light = TLightDirection::NorthWest;
    bool Cracks = false;
    int32_t Seed = 7;
    int32_t FaceRow = -1;
    int32_t FaceHeight = 0;
    bool Extra = false;
    int32_t Frame = 0;
    int32_t FrameCount = 1;
};

struct TTile {
    int32_t W = 0, H = 0;
    std::vector<uint8_t> Pixels;
    uint8_t At(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * W + x]; }
};

inline std::string NameOf(TTerrainMaterial m) { return MaterialInfo(m).Name; }

inline TTile Paint(TTerrainMaterial m, int32_t w, int32_t h, const TPaintArgs& a = {})
{
    TTile t{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            t.Pixels[static_cast<size_t>(y) * w + x] =
                MaterialPixel(m, kR, kA, a.Contrast, a.Light, a.Cracks, x, y, w, h, a.Seed, a.FaceRow, a.FaceHeight,
                              a.Extra ? &kS : nullptr, a.Frame, a.FrameCount);
    return t;
}

} // namespace qm::testing_materials
