/*
 * Maps pixels, peering bits and polygon points under the same five transforms, so a tile info
 * passed through TransformPeeringBits and TransformCollisions matches the pixels from
 * TransformTileBuffer. FlipBuffer stands apart: it applies tile-map cell flags to a buffer read as
 * one byte per pixel, rows Width bytes apart, and keeps its size.
 */
#include "tilegen/UTileTransforms.h"

#include <algorithm>
#include <array>

#include "algorithms/UPixelTransforms.h"
#include "model/UTileMap.h"

namespace qm {

bool CanTransformTile(int32_t AWidth, int32_t AHeight, TTileTransform ATransform)
{
    // Mirrors and the half turn keep the shape, so only a quarter turn needs a square tile.
    const bool quarterTurn = ATransform == TTileTransform::Rotate90 || ATransform == TTileTransform::Rotate270;
    return !quarterTurn || AWidth == AHeight;
}

std::unique_ptr<TPixelBuffer> TransformTileBuffer(const TPixelBuffer& ASource, TTileTransform ATransform)
{
    switch (ATransform) {
    case TTileTransform::Rotate90: return RotateBuffer90(ASource, true);
    case TTileTransform::Rotate180: return RotateBuffer180(ASource);
    case TTileTransform::Rotate270: return RotateBuffer90(ASource, false);
    case TTileTransform::FlipH: return FlipBufferHorizontal(ASource);
    case TTileTransform::FlipV: return FlipBufferVertical(ASource);
    }
    // Reached only by a value outside the enumeration: the tile comes back unchanged.
    return ASource.Clone();
}

TPeeringBits TransformPeeringBits(const TPeeringBits& ABits, TTileTransform ATransform)
{
    // New position of each bit, in TPeeringBit order (clockwise from the right side).
    static constexpr std::array<int32_t, 8> kFlipH = {4, 3, 2, 1, 0, 7, 6, 5};
    static constexpr std::array<int32_t, 8> kFlipV = {0, 7, 6, 5, 4, 3, 2, 1};
    TPeeringBits result = EmptyPeeringBits();
    // A quarter turn moves each bit two places clockwise: under Rotate90, Right (0) goes to Bottom
    // (2) and Top (6) to (6 + 2) % 8 = 0, Right. FlipH swaps left and right, so BottomRight (1)
    // goes to BottomLeft (3) while Bottom (2) stays.
    for (size_t i = 0; i < 8; ++i) {
        size_t to = i;
        switch (ATransform) {
        case TTileTransform::Rotate90: to = (i + 2) % 8; break;
        case TTileTransform::Rotate180: to = (i + 4) % 8; break;
        case TTileTransform::Rotate270: to = (i + 6) % 8; break;
        case TTileTransform::FlipH: to = static_cast<size_t>(kFlipH[i]); break;
        case TTileTransform::FlipV: to = static_cast<size_t>(kFlipV[i]); break;
        }
        result[to] = ABits[i];
    }
    return result;
}

TPoint TransformTilePoint(TPoint AP, int32_t AWidth, int32_t AHeight, TTileTransform ATransform)
{
    switch (ATransform) {
    // Corners map to corners: on a 16 x 16 tile, Rotate90 sends the top-left (0, 0) to (16, 0),
    // the top-right, as a clockwise turn does.
    case TTileTransform::Rotate90: return {AHeight - AP.Y, AP.X};
    case TTileTransform::Rotate180: return {AWidth - AP.X, AHeight - AP.Y};
    case TTileTransform::Rotate270: return {AP.Y, AWidth - AP.X};
    case TTileTransform::FlipH: return {AWidth - AP.X, AP.Y};
    case TTileTransform::FlipV: return {AP.X, AHeight - AP.Y};
    }
    return AP;
}

std::vector<TTileCollision> TransformCollisions(const std::vector<TTileCollision>& ACollisions, int32_t AWidth,
                                                int32_t AHeight, TTileTransform ATransform)
{
    std::vector<TTileCollision> result;
    result.reserve(ACollisions.size());
    for (const TTileCollision& collision : ACollisions) {
        TTileCollision& turned = result.emplace_back();
        turned.Layer = collision.Layer;
        turned.Points.reserve(collision.Points.size());
        for (TPoint p : collision.Points) turned.Points.push_back(TransformTilePoint(p, AWidth, AHeight, ATransform));
    }
    return result;
}

std::unique_ptr<TPixelBuffer> FlipBuffer(const TPixelBuffer& ASource, uint8_t AFlags)
{
    const int32_t w = ASource.Width();
    const int32_t h = ASource.Height();
    const bool mirrorX = (AFlags & TMapCell::kFlipHorizontal) != 0;
    const bool mirrorY = (AFlags & TMapCell::kFlipVertical) != 0;
    // Transposition applies only to square buffers; on others only the mirrors take effect.
    const bool transpose = (AFlags & TMapCell::kTranspose) != 0 && w == h;
    auto result = TPixelBuffer::Create(w, h);
    const uint8_t* source = ASource.Data();
    uint8_t* target = result->Data();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = target + static_cast<size_t>(y) * w;
        // b is the source row after the vertical mirror; when transposing it is read as the source
        // column instead.
        const int32_t b = mirrorY ? h - 1 - y : y;
        if (transpose) {
            // Column b of the source, read down (or up when mirrored across).
            for (int32_t x = 0; x < w; ++x) out[x] = source[static_cast<size_t>(mirrorX ? w - 1 - x : x) * w + b];
        } else {
            const uint8_t* row = source + static_cast<size_t>(b) * w;
            if (mirrorX)
                std::reverse_copy(row, row + w, out);
            else
                std::copy(row, row + w, out);
        }
    }
    return result;
}

} // namespace qm
