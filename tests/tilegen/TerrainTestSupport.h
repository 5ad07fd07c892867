#pragma once
// Helpers of the terrain generator tests.

#include <functional>
#include <initializer_list>
#include <string>

#include "model/UCoreTypes.h"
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

// The message of the ESpriteError that AAction raises; "(no error)" when it raises none.
inline std::string RefusalOf(const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const ESpriteError& AError) {
        return AError.what();
    }
    return "(no error)";
}

} // namespace qm::test
