#pragma once
// Helpers of the terrain generator tests.

#include <initializer_list>

#include "model/UTileset.h"

namespace qm::test {

// Terrain 0 on the listed bits, none on the others.
inline TPeeringBits TerrainBits(std::initializer_list<TPeeringBit> ATerrainBits)
{
    TPeeringBits bits = EmptyPeeringBits();
    for (TPeeringBit b : ATerrainBits) bits[static_cast<size_t>(b)] = 0;
    return bits;
}

inline TPeeringBits AllTerrainBits() { return {0, 0, 0, 0, 0, 0, 0, 0}; }

} // namespace qm::test
