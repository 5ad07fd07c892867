/*
 * Places item rectangles on one sheet for PackRects. PackRects picks one of four layouts, works in
 * 64-bit arithmetic and checks the resulting sheet size before narrowing it to 32 bits. Each
 * layout helper returns positions in item order and writes the sheet size through its last
 * parameter. In every helper, s is the spacing between items and b the border around the sheet.
 */
#include "export/USheetPacker.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "export/UFrameImages.h"

namespace qm {

namespace {

struct TWidePoint {
    int64_t X = 0;
    int64_t Y = 0;
};

// Ceiling of the square root of a non-negative 64-bit value, exact for every input.
int64_t CeilSqrt(int64_t AValue)
{
    // The double square root can be off by one for large values; the two loops fix it. For 10:
    // sqrt gives 3, 9 < 10 moves it up to 4. For 16: 4 steps down to 3, then back up to 4.
    int64_t root = static_cast<int64_t>(std::sqrt(static_cast<double>(AValue)));
    while (root > 0 && root * root >= AValue) --root;
    while (root * root < AValue) ++root;
    return root;
}

std::vector<TWidePoint> PackRow(const std::vector<TPoint>& ASizes, int64_t s, int64_t b, TWidePoint& ASheet)
{
    std::vector<TWidePoint> positions;
    // Items are laid left to right, each s after the previous one's right edge.
    int64_t x = b;
    int64_t tallest = 0;
    for (const TPoint& size : ASizes) {
        positions.push_back({x, b});
        x += size.X + s;
        tallest = std::max<int64_t>(tallest, size.Y);
    }
    // x has gone one spacing past the last item, so the width is x + b - s. Widths 10 and 20, s 2,
    // b 1: x ends at 35, and the width is 34 = 1 + 10 + 2 + 20 + 1.
    ASheet = {x + b - s, 2 * b + tallest};
    return positions;
}

// A row with the axes exchanged.
std::vector<TWidePoint> PackColumn(const std::vector<TPoint>& ASizes, int64_t s, int64_t b, TWidePoint& ASheet)
{
    std::vector<TPoint> swapped;
    swapped.reserve(ASizes.size());
    // Widths and heights are swapped so PackRow's horizontal walk stacks the items vertically.
    for (const TPoint& size : ASizes) swapped.push_back({size.Y, size.X});
    std::vector<TWidePoint> positions = PackRow(swapped, s, b, ASheet);
    for (TWidePoint& p : positions) std::swap(p.X, p.Y);
    std::swap(ASheet.X, ASheet.Y);
    return positions;
}

std::vector<TWidePoint> PackGrid(const std::vector<TPoint>& ASizes, int32_t AColumns, int64_t s, int64_t b,
                                 TWidePoint& ASheet)
{
    const int64_t n = static_cast<int64_t>(ASizes.size());
    // Requires at least one item, which PackRects ensures. Every cell takes the widest and tallest
    // item's size.
    const int64_t c = std::clamp<int64_t>(AColumns, 1, n);
    int64_t cw = 0;
    int64_t ch = 0;
    for (const TPoint& size : ASizes) {
        cw = std::max<int64_t>(cw, size.X);
        ch = std::max<int64_t>(ch, size.Y);
    }
    std::vector<TWidePoint> positions;
    // Row-major: with 5 items and 2 columns, item 4 sits in column 0 of row 2, and r below comes
    // to 3.
    for (int64_t i = 0; i < n; ++i) positions.push_back({(i % c) * (cw + s) + b, (i / c) * (ch + s) + b});
    const int64_t r = (n + c - 1) / c;
    ASheet = {c * cw + (c - 1) * s + 2 * b, r * ch + (r - 1) * s + 2 * b};
    return positions;
}

std::vector<TWidePoint> PackShelves(const std::vector<TPoint>& ASizes, int64_t s, int64_t b, TWidePoint& ASheet)
{
    int64_t area = 0;
    int64_t widest = 0;
    for (const TPoint& size : ASizes) {
        // The area includes one spacing per item each way, so the shelf width allows for the gaps.
        area += (size.X + s) * (size.Y + s);
        widest = std::max<int64_t>(widest, size.X);
    }
    // The shelf limit is the side of a square of that area, but never narrower than the widest
    // item, so every item fits on some shelf.
    const int64_t limit = std::max(CeilSqrt(std::max<int64_t>(area, 0)), widest);
    std::vector<size_t> order(ASizes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Tallest first, then widest, then item order, so equal sizes always pack the same way.
    std::sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        if (ASizes[i].Y != ASizes[j].Y) return ASizes[i].Y > ASizes[j].Y;
        if (ASizes[i].X != ASizes[j].X) return ASizes[i].X > ASizes[j].X;
        return i < j;
    });
    std::vector<TWidePoint> positions(ASizes.size());
    int64_t x = b;
    int64_t y = b;
    int64_t rowHeight = 0;
    int64_t right = 0;
    for (const size_t i : order) {
        // A new shelf starts when the item would cross the limit, but never for the first item on
        // a shelf (x > b), so an oversized item still gets placed.
        if (x > b && x + ASizes[i].X > b + limit) {
            x = b;
            y += rowHeight + s;
            rowHeight = 0;
        }
        positions[i] = {x, y};
        // The sheet width follows the rightmost item actually placed, not the limit.
        right = std::max(right, x + ASizes[i].X);
        x += ASizes[i].X + s;
        rowHeight = std::max<int64_t>(rowHeight, ASizes[i].Y);
    }
    ASheet = {right + b, y + rowHeight + b};
    return positions;
}

} // namespace

std::vector<TPoint> PackRects(const std::vector<TPoint>& ASizes, const TPackSettings& ASettings, TPoint& ASheetSize)
{
    // Negative spacing and border count as 0.
    const int64_t s = std::max(ASettings.Spacing, 0);
    const int64_t b = std::max(ASettings.Border, 0);
    // With no items the sheet is just the border, 2b by 2b.
    TWidePoint sheet{2 * b, 2 * b};
    std::vector<TWidePoint> positions;
    if (!ASizes.empty()) {
        switch (ASettings.Layout) {
        case TExportSheetLayout::Vertical: positions = PackColumn(ASizes, s, b, sheet); break;
        case TExportSheetLayout::Grid: positions = PackGrid(ASizes, ASettings.Columns, s, b, sheet); break;
        case TExportSheetLayout::AutoPack: positions = PackShelves(ASizes, s, b, sheet); break;
        // Horizontal and any other layout value fall back to a single row.
        default: positions = PackRow(ASizes, s, b, sheet); break;
        }
    }
    // Every position lies inside the sheet, so checking the sheet keeps all of them in range.
    CheckExportImageSize(sheet.X, sheet.Y);
    // The narrowing casts come after CheckExportImageSize, which raises for a sheet beyond the
    // export limits.
    ASheetSize = {static_cast<int32_t>(sheet.X), static_cast<int32_t>(sheet.Y)};
    std::vector<TPoint> result;
    result.reserve(positions.size());
    for (const TWidePoint& p : positions) result.push_back({static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)});
    return result;
}

} // namespace qm
