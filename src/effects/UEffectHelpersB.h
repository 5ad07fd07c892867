#pragma once
// Small arithmetic shared by the water, backdrop and colour-and-signal families.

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

// The run's seed as the signed argument the noise routines take (same bit pattern).
inline int32_t EffectSeed(const TEffectInput& AInput) { return static_cast<int32_t>(AInput.Settings.Seed); }

} // namespace qm
