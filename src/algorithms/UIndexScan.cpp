/*
 * Two whole-canvas scans by palette index. IndexBounds finds where one index occurs in a buffer.
 * VisibleIndexBuffer flattens one frame's visible colour layers into a new buffer and treats index
 * 0 as transparent.
 */
#include "algorithms/UIndexScan.h"

#include <cstring>

#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"

namespace qm {

// memchr finds each row's leftmost match and a backward walk finds its rightmost; that walk always
// stops because the row holds at least one match. The first matching row fixes Top. Example:
// matches at x 3 and 7 on row 2 only give {3, 2, 8, 3}.
TRect IndexBounds(const TPixelBuffer& ABuffer, uint8_t AIndex)
{
    const int32_t width = ABuffer.Width();
    TRect bounds;
    bool found = false;
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        const uint8_t* row = ABuffer.RowData(y);
        const void* first = std::memchr(row, AIndex, static_cast<size_t>(width));
        if (first == nullptr) continue;
        int32_t left = static_cast<int32_t>(static_cast<const uint8_t*>(first) - row);
        int32_t right = width - 1;
        while (row[right] != AIndex) --right;
        if (!found) {
            bounds = {left, y, right + 1, y + 1};
            found = true;
        } else {
            bounds.Left = std::min(bounds.Left, left);
            bounds.Right = std::max(bounds.Right, right + 1);
            bounds.Bottom = y + 1;
        }
    }
    return bounds;
}

std::unique_ptr<TPixelBuffer> VisibleIndexBuffer(const TSpriteDocument& ADocument, int32_t AFrameIndex)
{
    auto result = TPixelBuffer::Create(ADocument.Width(), ADocument.Height());
    const size_t count = result->ByteSize();
    uint8_t* target = result->Data();
    // Bottom to top, each opaque pixel overwriting what lies below: the last writer is the
    // top-most visible colour layer, as the sampler walking down from the top would find.
    for (int32_t layer = 0; layer < ADocument.LayerCount(); ++layer) {
        const TSpriteLayer& properties = ADocument.GetLayer(layer);
        if (!properties.Visible() || !properties.IsColor()) continue;
        const uint8_t* source = ADocument.Cel(layer, AFrameIndex).Data();
        for (size_t i = 0; i < count; ++i)
            if (source[i] != 0) target[i] = source[i];
    }
    return result;
}

} // namespace qm
