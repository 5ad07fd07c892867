#pragma once
// The particle family (particles, smoke, friction sparks, fire) and the pieces other families
// draw with: the particle noise, direction vectors, the frame phase and smoke clouds.

#include <cmath>
#include <cstdint>

#include "effects/UEffectTypes.h"
#include "model/UCoreTypes.h"

namespace qm {

// A value in [0, 1) that depends only on A, B and the run's seed.
double ParticleNoise(const TEffectInput& AInput, int32_t A, int32_t B);

struct TDirectionVector {
    float X = 0;
    float Y = 0;
};
// Unit vector of ADegrees in single precision: 0 points right, 90 up, 180 left, 270 down.
TDirectionVector DirectionVector(double ADegrees);

// The step of a loop of AFrames frames (at least 1) that AFrame stands for: 0..AFrames - 1.
int32_t LoopStep(int32_t AFrame, int32_t AFrames);

// Calls AVisit(x, y, distance) for every pixel of the disc of centre (ACx, ACy) and radius AR:
// rows Floor(ACy - AR) .. Ceil(ACy + AR), columns likewise, distance at most AR.
template <typename TVisit>
void ScanDisc(double ACx, double ACy, double AR, TVisit AVisit)
{
    for (int32_t y = FloorInt(ACy - AR); y <= CeilInt(ACy + AR); ++y)
        for (int32_t x = FloorInt(ACx - AR); x <= CeilInt(ACx + AR); ++x) {
            const double o = std::sqrt((x - ACx) * (x - ACx) + (y - ACy) * (y - ACy));
            if (o <= AR) AVisit(x, y, o);
        }
}

// A smoke cloud: puffs that rise from X, Y along Direction, grow and dissolve.
struct TPuffCloud {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Direction = 90;
    int32_t Sway = 0;
    int32_t Puffs = 1;
    int32_t Size = 1;
    int32_t Growth = 0;
    int32_t Rise = 2;
    int32_t Salt = 0;
    bool Sparse = false;
    TLightDirection Light = TLightDirection::NorthWest;
    uint8_t Inks[3] = {0, 0, 0}; // dark, middle, light palette indices
};

// Draws the cloud at phase APhase (0..1 over a puff's life).
void DrawPuffCloud(const TEffectInput& AInput, TEffectOutput& AOutput, const TPuffCloud& ACloud, double APhase);

} // namespace qm
