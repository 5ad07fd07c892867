/*
 * Builds, clamps and looks up nine-slice cuts, and treats a document's cut array as a value: each
 * helper copies the array it is given and returns the changed copy, so callers replace their array
 * as a whole. The lookup is a linear search by cell that stops at the first match, and
 * WithNineSlice relies on it to overwrite a cell's cut rather than add a second one. Modes go to
 * and from their stored texts through the shared stored-name helpers.
 */
#include "model/UNineSlice.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "model/UTextUtils.h"

namespace qm {

namespace {

// The stored text of each mode, listed in the order of TNineSliceMode's enumerators.
constexpr std::array<std::string_view, 3> kModeNames = {"stretch", "tile", "fit"};

} // namespace

TNineSlice TNineSlice::Create(int32_t ACell, int32_t ALeft, int32_t ATop, int32_t ARight, int32_t ABottom)
{
    TNineSlice slice;
    slice.Cell = ACell;
    slice.Left = ALeft;
    slice.Top = ATop;
    slice.Right = ARight;
    slice.Bottom = ABottom;
    return slice;
}

TNineSlice TNineSlice::Thirds(int32_t ACell, const TRect& ARect)
{
    // Integer division rounds down: a 10 x 7 cell gets borders of 3 on the left and right and 2 on
    // the top and bottom, which leaves a middle band of 4 x 3.
    const int32_t side = ARect.Width() / 3;
    const int32_t band = ARect.Height() / 3;
    return Create(ACell, side, band, side, band);
}

TNineSlice TNineSlice::Clamped(int32_t AWidth, int32_t AHeight) const
{
    TNineSlice result = *this;
    // The max with 0 keeps the upper bound from going negative in an empty cell, where every
    // border becomes 0. Example: width 10, Left 12, Right 5 gives Left 9, then Right max(10 - 1 -
    // 9, 0) = 0, which leaves a middle of 1.
    result.Left = std::clamp(Left, 0, std::max(AWidth - 1, 0));
    result.Right = std::clamp(Right, 0, std::max(AWidth - 1 - result.Left, 0));
    result.Top = std::clamp(Top, 0, std::max(AHeight - 1, 0));
    result.Bottom = std::clamp(Bottom, 0, std::max(AHeight - 1 - result.Top, 0));
    return result;
}

int32_t IndexOfNineSlice(const TNineSlices& ASlices, int32_t ACell)
{
    const auto it = std::find_if(ASlices.begin(), ASlices.end(), [&](const TNineSlice& s) { return s.Cell == ACell; });
    return it == ASlices.end() ? -1 : static_cast<int32_t>(it - ASlices.begin());
}

TNineSlices WithNineSlice(const TNineSlices& ASlices, const TNineSlice& ASlice)
{
    TNineSlices result = ASlices;
    const int32_t index = IndexOfNineSlice(result, ASlice.Cell);
    if (index >= 0)
        result[static_cast<size_t>(index)] = ASlice;
    else
        result.push_back(ASlice);
    return result;
}

TNineSlices WithoutNineSlice(const TNineSlices& ASlices, int32_t ACell)
{
    TNineSlices result;
    result.reserve(ASlices.size());
    std::copy_if(ASlices.begin(), ASlices.end(), std::back_inserter(result),
                 [&](const TNineSlice& s) { return s.Cell != ACell; });
    return result;
}

bool SameNineSlices(const TNineSlices& A, const TNineSlices& B) { return A == B; }

std::string NineSliceModeName(TNineSliceMode AMode) { return StoredName(kModeNames, AMode); }

bool TryParseNineSliceMode(std::string_view AText, TNineSliceMode& AMode)
{
    // On failure the mode is still written, so the caller always gets a usable value.
    if (TryParseStoredName(kModeNames, AText, AMode)) return true;
    AMode = TNineSliceMode::Stretch;
    return false;
}

} // namespace qm
