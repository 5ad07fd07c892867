#pragma once
// The seam check: tiles whose edge carries the same terrain signature (same set, same side,
// same terrains on the three peering bits along that side) should show the same border
// pixels. For each such group the most common border strip is the reference and every tile
// whose strip differs is reported.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

enum class TSeamSide { Right, Bottom, Left, Top };

struct TSeamIssue {
    TPoint Tile;       // the sheet cell whose edge differs
    TSeamSide Side = TSeamSide::Right;
    TPoint Reference;  // the first tile of the group showing the most common strip
    friend bool operator==(const TSeamIssue&, const TSeamIssue&) = default;
};

// The strip along ASide of ARect, ADepth pixels deep (cut to the rectangle's size).
TRect SeamStrip(const TRect& ARect, TSeamSide ASide, int32_t ADepth);
// The issues of a tileset document, ordered by tile row, column and side; a depth below 1
// counts as 1.
std::vector<TSeamIssue> CheckSeams(const TSpriteDocument& ADocument, int32_t ADepth);
// The translated word of a side for report rows ("destro", "inferiore", "sinistro", "superiore").
std::string SeamSideName(TSeamSide ASide);

} // namespace qm
