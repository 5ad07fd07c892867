#pragma once
// The canvas's mask of isolated pixels: which composited pixels of the shown frame stand alone
// (no neighbour of exactly their colour), kept up to date one changed area at a time, with the
// number of pixels marked.

#include <cstdint>
#include <memory>

#include "model/UCoreTypes.h"
#include "views/core/UPixelCanvasComposition.h"

namespace qm {

class TPixelBuffer;
class TSpriteDocument;

class TCanvasIsolated {
public:
    TCanvasIsolated();
    ~TCanvasIsolated();

    // Rescans AArea grown by one pixel (a change there can isolate or join its neighbours) in
    // frame AFrame, with the edit override in place of its layer's cel. A mask of another size
    // than the document is made anew (all clear) and the whole document scanned. Returns true
    // when the count changed.
    bool Update(const TSpriteDocument& ADocument, const TRect& AArea, int32_t AFrame, const TCanvasOverride& AOverride);
    // No mask, count 0.
    void Clear();

    bool HasMask() const { return FMask != nullptr; }
    // 1 = isolated; null without a mask.
    const TPixelBuffer* Mask() const { return FMask.get(); }
    int32_t Count() const { return FCount; }

private:
    std::unique_ptr<TPixelBuffer> FMask;
    int32_t FCount = 0;
};

} // namespace qm
