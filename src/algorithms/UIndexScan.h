#pragma once
// Whole-cel scans by palette index that the colour tools need, done row by row.

#include <cstdint>
#include <memory>

#include "model/UCoreTypes.h"

namespace qm {

class TPixelBuffer;
class TSpriteDocument;

// Bounding rectangle (right and bottom exclusive) of the pixels holding AIndex; empty when none.
TRect IndexBounds(const TPixelBuffer& ABuffer, uint8_t AIndex);

// A canvas-sized buffer holding at every pixel what SampleVisibleIndex answers there: the
// index of the top-most visible colour layer that is not transparent, 0 when none.
std::unique_ptr<TPixelBuffer> VisibleIndexBuffer(const TSpriteDocument& ADocument, int32_t AFrameIndex);

} // namespace qm
