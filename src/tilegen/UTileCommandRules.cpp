/*
 * Chooses the source and target cells that the transformed-copy command proposes. The target is
 * searched first along the source's row after it, then through the later rows, wrapping around the
 * sheet.
 */
#include "tilegen/UTileCommandRules.h"

#include "model/USpriteDocument.h"
#include "tools/UTilesetOps.h"

namespace qm {

TPoint TransformedCopySource(TPoint ACurrentTile)
{
    return ACurrentTile.X >= 0 && ACurrentTile.Y >= 0 ? ACurrentTile : TPoint{0, 0};
}

TPoint TransformedCopyTarget(const TSpriteDocument& ADocument, TPoint ASource)
{
    const TSheetLayout& sheet = ADocument.Sheet();
    // With no columns or rows there is nothing to search, so the source is proposed.
    if (sheet.Columns <= 0 || sheet.Rows <= 0) return ASource;
    const TTileCellUses uses(ADocument);
    const auto consider = [&](TPoint ACell) { return ACell != ASource && uses.IsFree(ACell); };
    // A source row outside the sheet starts the search in row 0.
    const int32_t row = ASource.Y >= 0 && ASource.Y < sheet.Rows ? ASource.Y : 0;
    for (int32_t k = 1; k <= sheet.Columns; ++k) {
        const TPoint cell{(ASource.X + k) % sheet.Columns, row};
        // Skips negative results: with 4 columns and X = -3, k = 1 gives (-2) % 4 = -2.
        if (cell.X >= 0 && consider(cell)) return cell;
    }
    for (int32_t k = 1; k < sheet.Rows; ++k)
        for (int32_t column = 0; column < sheet.Columns; ++column) {
            const TPoint cell{column, (row + k) % sheet.Rows};
            if (consider(cell)) return cell;
        }
    return ASource;
}

} // namespace qm
