#pragma once
// The pixel selection of a document: a canvas-sized mask of 0 (outside) and 1 (selected),
// with the selected count and bounds cached because views and tools ask on every repaint.

#include <cstdint>
#include <memory>

#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"

namespace qm {

class TSelection {
public:
    // Sides follow the pixel buffer's rules (1..4096), else ESpriteError.
    TSelection(int32_t AWidth, int32_t AHeight);
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

    static std::unique_ptr<TSelection> Create(int32_t AWidth, int32_t AHeight);
    std::unique_ptr<TSelection> Clone() const;
    // Takes the source's size and pixels.
    void Assign(const TSelection& ASource);
    // Same size and same pixels; false for null.
    bool SameAs(const TSelection* AOther) const;

    // Read-only on purpose: every write goes through this class so the cache stays right.
    const TPixelBuffer& Mask() const { return *FMask; }
    int32_t Width() const { return FMask->Width(); }
    int32_t Height() const { return FMask->Height(); }

    bool IsEmpty() const { return Count() == 0; }
    int32_t Count() const;
    // Bounds of the selected pixels (right and bottom exclusive); (0, 0, 0, 0) when none.
    TRect Bounds() const;
    bool Contains(int32_t X, int32_t Y) const { return FMask->GetPixel(X, Y) != 0; }

    // Pixels outside the mask are ignored.
    void SetPixel(int32_t X, int32_t Y, bool AInside);
    void Clear();
    void SelectAll();
    // Clears, then selects the part of ARect inside the mask.
    void SelectRect(const TRect& ARect);
    void Invert();
    // Merges a shape of the same size; a different size raises ESpriteError and changes nothing.
    void Combine(const TSelection& AShape, TSelectionMode AMode);
    // Takes AMask (same size as the selection) and turns every non-zero pixel into 1. On a size
    // mismatch it raises ESpriteError and AMask stays with the caller.
    void ReplaceMask(std::unique_ptr<TPixelBuffer>&& AMask);
    // A new selection of the same size with the mask moved; pixels moved out are lost.
    std::unique_ptr<TSelection> Offset(int32_t DX, int32_t DY) const;
    // A new selection of the new size with the mask placed at DX, DY (canvas resize).
    std::unique_ptr<TSelection> Resized(int32_t AWidth, int32_t AHeight, int32_t DX, int32_t DY) const;

private:
    explicit TSelection(std::unique_ptr<TPixelBuffer> AMask);
    void InvalidateCache() { FCacheValid = false; }
    void UpdateCache() const;

    std::unique_ptr<TPixelBuffer> FMask;
    mutable int32_t FCount = 0;
    mutable TRect FBounds;
    mutable bool FCacheValid = true;
};

} // namespace qm
