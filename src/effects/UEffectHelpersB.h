#pragma once
// Small arithmetic shared by the water, backdrop and colour-and-signal families.

#include <cmath>
#include <cstdint>

#include "effects/UEffectTypes.h"

namespace qm {

// The non-negative remainder of A by N (N > 0), in 64 bits so that positions times speeds and
// frame counts never overflow.
inline int64_t EffectMod(int64_t A, int64_t N)
{
    const int64_t r = A % N;
    return r < 0 ? r + N : r;
}

// AValue minus its truncation toward zero.
inline double EffectFrac(double AValue) { return AValue - std::trunc(AValue); }

// The run's seed as the signed argument the noise routines take (same bit pattern).
inline int32_t EffectSeed(const TEffectInput& AInput) { return static_cast<int32_t>(AInput.Settings.Seed); }

// The loop position of step AFrame: t = AFrame mod F (F = the run's frame count, at least 1)
// as the phase t / F in [0, 1).
inline double FramePhase(const TEffectInput& AInput, int32_t AFrame)
{
    const int64_t frames = AInput.Settings.Frames < 1 ? 1 : AInput.Settings.Frames;
    return static_cast<double>(EffectMod(AFrame, frames)) / static_cast<double>(frames);
}

} // namespace qm
