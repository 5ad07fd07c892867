#pragma once
// A panel picture enlarged by a nine-slice: the corners keep their size, the edges and the
// middle are stretched or repeated as the slice's modes say.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UNineSlice.h"

namespace qm {

// The picture drawn at AWidth x AHeight, never smaller than the slice's two borders on each
// axis (and at least 1 x 1). The slice is first clamped to the source. Colours are copied
// unchanged; an empty source gives a transparent picture.
TRgbaImage RenderNineSlice(const TRgbaImage& ASource, const TNineSlice& ASlice, int32_t AWidth, int32_t AHeight);

// The source index that destination column or row AIndex samples, for a destination of
// ADestLength and a source of ASourceLength with borders AStart and AEnd; 0..ASourceLength - 1.
int32_t MapNineSliceCoordinate(int32_t AIndex, int32_t ADestLength, int32_t ASourceLength, int32_t AStart,
                               int32_t AEnd, TNineSliceMode AMode);

// "Allunga", "Ripeti", "Ripeti adattando", translated, in the order of TNineSliceMode.
std::vector<std::string> NineSliceModeNames();

} // namespace qm
