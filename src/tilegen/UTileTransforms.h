#pragma once
// Turning and mirroring a tile consistently: its pixels, its terrain peering bits and its
// collision polygons, so that a turned tile still fits its neighbours and collides where it
// shows pixels. Pure functions: inputs are never changed.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"
#include "model/UTileset.h"

namespace qm {

// Rotate90 is a quarter turn clockwise, Rotate270 a quarter turn counter-clockwise.
enum class TTileTransform { Rotate90, Rotate180, Rotate270, FlipH, FlipV };

// False only for a quarter turn of a tile that is not square.
bool CanTransformTile(int32_t AWidth, int32_t AHeight, TTileTransform ATransform);
// A new buffer; the quarter turns exchange width and height.
std::unique_ptr<TPixelBuffer> TransformTileBuffer(const TPixelBuffer& ASource, TTileTransform ATransform);
TPeeringBits TransformPeeringBits(const TPeeringBits& ABits, TTileTransform ATransform);
// AP is a pixel-corner point of an AWidth x AHeight tile: (0, 0) top-left, (W, H) bottom-right.
TPoint TransformTilePoint(TPoint AP, int32_t AWidth, int32_t AHeight, TTileTransform ATransform);
// Same layers in the same order, every point through TransformTilePoint.
std::vector<TTileCollision> TransformCollisions(const std::vector<TTileCollision>& ACollisions, int32_t AWidth,
                                                int32_t AHeight, TTileTransform ATransform);
// A same-sized copy turned as tile-map cell flags say (TMapCell::kFlipHorizontal,
// kFlipVertical, kTranspose after the mirrors); the transposition is ignored on a buffer that
// is not square.
std::unique_ptr<TPixelBuffer> FlipBuffer(const TPixelBuffer& ASource, uint8_t AFlags);

} // namespace qm
