#pragma once
// Nine-slice cuts: four border lines that divide a sheet cell (or a whole canvas) into a 3 x 3
// grid whose corners stay, whose edges stretch or repeat along one axis and whose middle along
// both. A document's cuts are a value array with at most one entry per cell; the helpers below
// never change an array in place, they return the changed copy.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

// Per axis: Stretch scales the middle band, Tile repeats it at its own size, TileFit repeats
// it a whole number of times scaled to fill the length exactly.
enum class TNineSliceMode : uint8_t { Stretch, Tile, TileFit };

struct TNineSlice {
    // Sheet cell counted row by row; -1 is the whole canvas of a document that is not a sheet.
    int32_t Cell = -1;
    // Border widths in pixels, measured inward from each edge of the cell.
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    TNineSliceMode Horizontal = TNineSliceMode::Stretch;
    TNineSliceMode Vertical = TNineSliceMode::Stretch;

    static TNineSlice Create(int32_t ACell, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom);
    // The default cut of a cell: a third of its width and of its height on each side.
    static TNineSlice Thirds(int32_t ACell, const TRect& ARect);
    bool SameAs(const TNineSlice& AOther) const { return *this == AOther; }
    // A copy whose borders leave the middle band at least one pixel wide and high in a cell of
    // AWidth x AHeight (Left before Right, Top before Bottom, so the near border wins).
    TNineSlice Clamped(int32_t AWidth, int32_t AHeight) const;
    friend bool operator==(const TNineSlice&, const TNineSlice&) = default;
};

using TNineSlices = std::vector<TNineSlice>;

// -1 when the cell has no cut.
int32_t IndexOfNineSlice(const TNineSlices& ASlices, int32_t ACell);
// Replaces the cut of ASlice's cell in place, or appends ASlice when the cell has none.
TNineSlices WithNineSlice(const TNineSlices& ASlices, const TNineSlice& ASlice);
TNineSlices WithoutNineSlice(const TNineSlices& ASlices, int32_t ACell);
// Order matters: the same cuts in another order are different.
bool SameNineSlices(const TNineSlices& A, const TNineSlices& B);

// The stored texts "stretch", "tile" and "fit".
std::string NineSliceModeName(TNineSliceMode AMode);
// Exact, case-sensitive; any other text answers false and sets AMode to Stretch.
bool TryParseNineSliceMode(std::string_view AText, TNineSliceMode& AMode);

} // namespace qm
