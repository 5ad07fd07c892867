/*
 * Keeps a canvas-sized byte mask in which each writer (SetPixel, Clear, SelectAll, SelectRect,
 * Invert, Combine, ReplaceMask) stores only 0 or 1 and then marks the cache stale. Count and
 * Bounds rebuild the selected count and bounding rectangle in one scan, the first time they are
 * asked after a change, through the mutable cache fields. Clone, Offset and Resized return new
 * selections, while Assign and ReplaceMask change this one in place.
 */
#include "model/USelection.h"

#include <algorithm>
#include <cstring>

#include "model/ULocalization.h"

namespace qm {

TSelection::TSelection(int32_t AWidth, int32_t AHeight) : FMask(TPixelBuffer::Create(AWidth, AHeight)) {}

// The mask arrives with pixels already set (from Resized), while the cache starts valid at count
// 0, so it is marked stale.
TSelection::TSelection(std::unique_ptr<TPixelBuffer> AMask) : FMask(std::move(AMask)) { InvalidateCache(); }

std::unique_ptr<TSelection> TSelection::Create(int32_t AWidth, int32_t AHeight)
{
    return std::make_unique<TSelection>(AWidth, AHeight);
}

std::unique_ptr<TSelection> TSelection::Clone() const
{
    auto copy = Create(Width(), Height());
    copy->Assign(*this);
    return copy;
}

void TSelection::Assign(const TSelection& ASource)
{
    FMask->Assign(*ASource.FMask);
    InvalidateCache();
}

bool TSelection::SameAs(const TSelection* AOther) const
{
    return AOther != nullptr && FMask->SameAs(AOther->FMask.get());
}

int32_t TSelection::Count() const
{
    UpdateCache();
    return FCount;
}

TRect TSelection::Bounds() const
{
    UpdateCache();
    return FBounds;
}

void TSelection::UpdateCache() const
{
    if (FCacheValid) return;
    int32_t count = 0;
    TRect bounds;
    const auto selected = [](uint8_t v) { return v != 0; };
    for (int32_t y = 0; y < Height(); ++y) {
        const uint8_t* row = FMask->RowData(y);
        const uint8_t* end = row + Width();
        // Per row, only the span from the first to the last selected byte is counted, and it gives
        // the row's left and exclusive right; rows with no selected byte are skipped. Example: row
        // 3 selected at x = 2..5 gives first at 2 and last one past 5, so the bounds start as {2,
        // 3, 6, 4}.
        const uint8_t* first = std::find_if(row, end, selected);
        if (first == end) continue;
        const uint8_t* last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                                           selected).base();
        count += static_cast<int32_t>(std::count_if(first, last, selected));
        const auto left = static_cast<int32_t>(first - row);
        const auto right = static_cast<int32_t>(last - row);
        // Later rows widen left and right and push the bottom to y + 1; the top stays at the first
        // selected row because rows are visited top down.
        if (bounds.IsEmpty())
            bounds = {left, y, right, y + 1};
        else
            bounds = {std::min(bounds.Left, left), bounds.Top, std::max(bounds.Right, right), y + 1};
    }
    FCount = count;
    FBounds = bounds;
    FCacheValid = true;
}

void TSelection::SetPixel(int32_t X, int32_t Y, bool AInside)
{
    // An outside pixel neither writes nor marks the cache stale.
    if (!FMask->InBounds(X, Y)) return;
    FMask->SetPixel(X, Y, AInside ? 1 : 0);
    InvalidateCache();
}

void TSelection::Clear()
{
    FMask->Clear(0);
    InvalidateCache();
}

void TSelection::SelectAll()
{
    FMask->Clear(1);
    InvalidateCache();
}

void TSelection::SelectRect(const TRect& ARect)
{
    FMask->Clear(0);
    FMask->FillRect(ARect, 1);
    InvalidateCache();
}

void TSelection::Invert()
{
    uint8_t* data = FMask->Data();
    const size_t size = FMask->ByteSize();
    for (size_t i = 0; i < size; ++i) data[i] = data[i] == 0 ? 1 : 0;
    InvalidateCache();
}

void TSelection::Combine(const TSelection& AShape, TSelectionMode AMode)
{
    // Checked before any byte is touched, so a mismatch leaves the mask as it was.
    if (AShape.Width() != Width() || AShape.Height() != Height())
        throw ESpriteError(Translate("Le due selezioni hanno dimensioni diverse"));
    uint8_t* data = FMask->Data();
    const uint8_t* shape = AShape.FMask->Data();
    const size_t size = FMask->ByteSize();
    // Each mode writes only 0 or 1, and a shape byte counts as selected when non-zero. Example:
    // data 1 and shape 1 give 1 under Add and Intersect, and 0 under Subtract.
    switch (AMode) {
    case TSelectionMode::Replace:
        for (size_t i = 0; i < size; ++i) data[i] = shape[i] != 0 ? 1 : 0;
        break;
    case TSelectionMode::Add:
        for (size_t i = 0; i < size; ++i) data[i] = (data[i] != 0 || shape[i] != 0) ? 1 : 0;
        break;
    case TSelectionMode::Subtract:
        for (size_t i = 0; i < size; ++i) data[i] = (data[i] != 0 && shape[i] == 0) ? 1 : 0;
        break;
    case TSelectionMode::Intersect:
        for (size_t i = 0; i < size; ++i) data[i] = (data[i] != 0 && shape[i] != 0) ? 1 : 0;
        break;
    }
    InvalidateCache();
}

void TSelection::ReplaceMask(std::unique_ptr<TPixelBuffer>&& AMask)
{
    // The check comes before the move, so on a throw AMask is untouched; after it the old mask is
    // released.
    if (!AMask || AMask->Width() != Width() || AMask->Height() != Height())
        throw ESpriteError(Translate("La maschera ha una dimensione diversa dalla selezione"));
    FMask = std::move(AMask);
    uint8_t* data = FMask->Data();
    const size_t size = FMask->ByteSize();
    for (size_t i = 0; i < size; ++i) data[i] = data[i] != 0 ? 1 : 0;
    InvalidateCache();
}

std::unique_ptr<TSelection> TSelection::Offset(int32_t DX, int32_t DY) const
{
    // Same size with a shift, so bytes moved past an edge are lost in Resized.
    return Resized(Width(), Height(), DX, DY);
}

std::unique_ptr<TSelection> TSelection::Resized(int32_t AWidth, int32_t AHeight, int32_t DX, int32_t DY) const
{
    // Built through the private constructor, which takes the new buffer and marks its cache stale.
    return std::unique_ptr<TSelection>(new TSelection(FMask->Resized(AWidth, AHeight, DX, DY)));
}

} // namespace qm
