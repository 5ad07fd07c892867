#pragma once
// Small helpers shared by the tests of the outline, array, rotation, font and resize
// operations, on top of the buffer and history helpers of the other test folders.

#include <cstdint>

#include "algorithms/TestBuffers.h"
#include "model/UPixelBuffer.h"
#include "tools/TilesetTestDocs.h"

namespace qm::test {

inline int32_t CountNonZero(const TPixelBuffer& ABuffer)
{
    int32_t count = 0;
    for (size_t i = 0; i < ABuffer.ByteSize(); ++i) count += ABuffer.Data()[i] != 0 ? 1 : 0;
    return count;
}

} // namespace qm::test
