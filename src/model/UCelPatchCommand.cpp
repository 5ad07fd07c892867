/*
 * Builds and replays one pixel patch. Create checks both copies and turns the layer and frame
 * indices into ids at the moment of creation. FromDiff narrows two full cels to their DiffBounds
 * and keeps only that rectangle of each. Execute and Undo both go through Apply, which maps the
 * ids back to current indices, pastes the chosen copy and reports the changed rectangle to the
 * document.
 */
#include "model/UCelPatchCommand.h"

#include <cstring>
#include <stdexcept>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Shared by Create and FromDiff, so both report a size mismatch with the same text.
[[noreturn]] void RaiseSizeMismatch()
{
    throw ESpriteError(Translate("Le due copie del rettangolo hanno dimensioni diverse"));
}

// The smallest rectangle holding every differing pixel; empty when the buffers are equal.
// Rows are compared whole first, so unchanged rows cost one memcmp.
TRect DiffBounds(const TPixelBuffer& A, const TPixelBuffer& B)
{
    const int32_t width = A.Width();
    TRect bounds;
    bool found = false;
    for (int32_t y = 0; y < A.Height(); ++y) {
        const uint8_t* a = A.RowData(y);
        const uint8_t* b = B.RowData(y);
        // Past this check the row is known to differ, so the left and right scans each stop inside
        // it; right ends up exclusive.
        if (std::memcmp(a, b, static_cast<size_t>(width)) == 0) continue;
        int32_t left = 0;
        while (a[left] == b[left]) ++left;
        int32_t right = width;
        while (a[right - 1] == b[right - 1]) --right;
        // Rows arrive in order, so Top comes from the first differing row and Bottom only grows. A
        // 4-wide pair differing at (1,2) and (3,5) gives Left 1, Top 2, Right 4, Bottom 6.
        if (!found) {
            bounds = {left, y, right, y + 1};
            found = true;
        } else {
            bounds.Left = std::min(bounds.Left, left);
            bounds.Right = std::max(bounds.Right, right);
            bounds.Bottom = y + 1;
        }
    }
    return bounds;
}

} // namespace

TCelPatchCommand::TCelPatchCommand(TSpriteDocument& ADocument, int32_t ALayerId, int32_t AFrameId, TPoint AOrigin,
                                   std::unique_ptr<TPixelBuffer> ABefore, std::unique_ptr<TPixelBuffer> AAfter,
                                   TText ADescription)
    : FDocument(ADocument), FLayerId(ALayerId), FFrameId(AFrameId), FOrigin(AOrigin), FBefore(std::move(ABefore)),
      FAfter(std::move(AAfter)), FDescription(std::move(ADescription))
{
}

std::unique_ptr<TCelPatchCommand> TCelPatchCommand::Create(TSpriteDocument& ADocument, int32_t ALayerIndex,
                                                           int32_t AFrameIndex, TPoint AOrigin,
                                                           std::unique_ptr<TPixelBuffer>&& ABefore,
                                                           std::unique_ptr<TPixelBuffer>&& AAfter,
                                                           TText ADescription)
{
    // Checked before the sizes so neither pointer is dereferenced when null.
    if (!ABefore || !AAfter) throw std::invalid_argument("a cel patch needs both copies");
    if (ABefore->Width() != AAfter->Width() || ABefore->Height() != AAfter->Height()) RaiseSizeMismatch();
    // Ids are captured now, so a later reorder of layers or frames does not send the patch
    // elsewhere.
    const int32_t layerId = ADocument.GetLayer(ALayerIndex).Id();
    const int32_t frameId = ADocument.GetFrame(AFrameIndex).Id();
    return std::unique_ptr<TCelPatchCommand>(new TCelPatchCommand(
        ADocument, layerId, frameId, AOrigin, std::move(ABefore), std::move(AAfter), std::move(ADescription)));
}

std::unique_ptr<ICommand> TCelPatchCommand::FromDiff(TSpriteDocument& ADocument, int32_t ALayerIndex,
                                                     int32_t AFrameIndex, const TPixelBuffer& ABefore,
                                                     const TPixelBuffer& AAfter, TText ADescription)
{
    if (ABefore.Width() != AAfter.Width() || ABefore.Height() != AAfter.Height()) RaiseSizeMismatch();
    const TRect bounds = DiffBounds(ABefore, AAfter);
    // No command at all when nothing differs.
    if (bounds.IsEmpty()) return nullptr;
    // The rectangle's top-left becomes the origin, so Apply pastes each copy back where it was cut
    // from.
    return Create(ADocument, ALayerIndex, AFrameIndex, {bounds.Left, bounds.Top}, ABefore.CopyRect(bounds),
                  AAfter.CopyRect(bounds), std::move(ADescription));
}

int64_t TCelPatchCommand::MemorySize() const
{
    // A 10 by 20 patch counts 2 * 200 + 64 = 464.
    return 2 * static_cast<int64_t>(FBefore->Width()) * FBefore->Height() + 64;
}

void TCelPatchCommand::Apply(const TPixelBuffer& ABuffer)
{
    // Resolved on every call, because indices may have shifted since the last one.
    const int32_t layer = FDocument.IndexOfLayerId(FLayerId);
    const int32_t frame = FDocument.IndexOfFrameId(FFrameId);
    // Checked before pasting, so a missing layer or frame leaves the cel untouched.
    if (layer == -1 || frame == -1) throw ESpriteError(Translate("Il layer o il frame del comando non esiste più"));
    FDocument.Cel(layer, frame).Paste(ABuffer, FOrigin.X, FOrigin.Y, false);
    // Only the patched rectangle is reported as changed.
    FDocument.NotifyPixelsChanged(layer, frame, TRect::FromSize(FOrigin.X, FOrigin.Y, ABuffer.Width(), ABuffer.Height()));
}

} // namespace qm
