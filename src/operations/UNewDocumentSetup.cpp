/*
 * Computes what the new-document dialog shows and allows from a plain setup record, without
 * touching any widget. ApplyNewDocumentTypeDefaults and FollowNewDocumentGrid change the setup in
 * place when the type or its inputs change. The other functions only read it, deriving the sheet
 * layout, the canvas size, the baseline, the code points, the summary text and whether creation is
 * allowed. The sheet-based types (sheet, tileset, font) take their canvas size from the layout;
 * the other types use Width and Height directly.
 */
#include "operations/UNewDocumentSetup.h"

#include <algorithm>

#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "tilegen/UTileTemplates.h"

namespace qm {

bool IsSheetDocumentType(TNewDocumentType AType)
{
    return AType == TNewDocumentType::Sheet || AType == TNewDocumentType::Tileset || AType == TNewDocumentType::Font;
}

void ApplyNewDocumentTypeDefaults(TNewDocumentSetup& ASetup, TNewDocumentType AType)
{
    ASetup.Type = AType;
    // Only the starting 32 x 32 counts as untouched, so any other size the user typed is kept on a
    // type switch. Columns and baseline are reset only for a font that starts from 32 x 32.
    const bool untouched = ASetup.Width == 32 && ASetup.Height == 32;
    if (AType == TNewDocumentType::Tileset && untouched) {
        ASetup.Width = 16;
        ASetup.Height = 16;
    } else if (AType == TNewDocumentType::Font && untouched) {
        ASetup.Width = 8;
        ASetup.Height = 8;
        ASetup.Columns = 16;
        ASetup.Baseline = 6;
    }
}

std::vector<int32_t> NewDocumentCodePoints(const TNewDocumentSetup& ASetup)
{
    // An out-of-range charset is clamped rather than refused, so 5 behaves as 2 and -1 as 0.
    return FontCharacterSet(std::clamp(ASetup.Charset, 0, 2), ASetup.CustomChars);
}

void FollowNewDocumentGrid(TNewDocumentSetup& ASetup, bool& AColumnsEditable, bool& ARowsEditable)
{
    AColumnsEditable = true;
    ARowsEditable = true;
    if (ASetup.Type == TNewDocumentType::Font) {
        const int64_t count = static_cast<int64_t>(NewDocumentCodePoints(ASetup).size());
        const int64_t columns = std::max(1, ASetup.Columns);
        // Rows are the ceiling of characters over columns, with at least 1: 100 characters in 16
        // columns give (100 + 15) / 16 = 7 rows. A non-positive Columns counts as 1 only in this
        // division. The 64-bit arithmetic keeps count + columns from overflowing.
        ASetup.Rows = static_cast<int32_t>(std::max<int64_t>(1, (count + columns - 1) / columns));
        ARowsEditable = false;
    } else if (ASetup.Type == TNewDocumentType::Tileset) {
        int32_t columns = 0, rows = 0;
        // An out-of-range Template ordinal is clamped into 0..6 before the cast.
        TemplateAtlasSize(static_cast<TTileTemplate>(std::clamp(ASetup.Template, 0, 6)), columns, rows);
        // A template that reports no columns leaves the user's grid and keeps both counts
        // editable.
        if (columns > 0) {
            ASetup.Columns = columns;
            ASetup.Rows = rows;
            AColumnsEditable = false;
            ARowsEditable = false;
        }
    }
}

TSheetLayout NewDocumentLayout(const TNewDocumentSetup& ASetup)
{
    // The layout is built without refusing any value; the size limit is judged later by
    // SheetTooBig.
    return TSheetLayout::Unchecked(ASetup.Width, ASetup.Height, ASetup.Columns, ASetup.Rows, ASetup.Spacing,
                                   ASetup.Margin);
}

int32_t NewDocumentWidth(const TNewDocumentSetup& ASetup)
{
    return IsSheetDocumentType(ASetup.Type) ? NewDocumentLayout(ASetup).SheetWidth() : ASetup.Width;
}

int32_t NewDocumentHeight(const TNewDocumentSetup& ASetup)
{
    return IsSheetDocumentType(ASetup.Type) ? NewDocumentLayout(ASetup).SheetHeight() : ASetup.Height;
}

int32_t NewDocumentBaseline(const TNewDocumentSetup& ASetup)
{
    // A negative height makes the upper bound 0, which keeps std::clamp's lo <= hi precondition.
    return std::clamp(ASetup.Baseline, 0, std::max(0, ASetup.Height));
}

namespace {

bool SheetTooBig(const TSheetLayout& ALayout)
{
    return ALayout.SheetWidth() > kNewDocumentMaxSheetSide || ALayout.SheetHeight() > kNewDocumentMaxSheetSide;
}

} // namespace

std::string NewDocumentSummary(const TNewDocumentSetup& ASetup)
{
    if (!IsSheetDocumentType(ASetup.Type)) return {};
    const TSheetLayout layout = NewDocumentLayout(ASetup);
    const int32_t w = layout.SheetWidth(), h = layout.SheetHeight();
    // An oversized sheet shows the error text in place of the count summary.
    if (SheetTooBig(layout))
        return TranslateFmt("Foglio di %d × %d px: troppo grande (massimo %d)", w, h, kNewDocumentMaxSheetSide);
    switch (ASetup.Type) {
    case TNewDocumentType::Tileset:
        return TranslatePlural("Atlante di %d × %d px · %d tile", "Atlante di %d × %d px · %d tile", layout.Count(), w, h, layout.Count());
    case TNewDocumentType::Font:
    {
        const auto glyphs = static_cast<int64_t>(NewDocumentCodePoints(ASetup).size());
        return TranslatePlural("Foglio di %d × %d px · %d carattere", "Foglio di %d × %d px · %d caratteri", glyphs, w, h, glyphs);
    }
    default:
        return TranslatePlural("Foglio di %d × %d px · %d cella", "Foglio di %d × %d px · %d celle", layout.Count(), w, h, layout.Count());
    }
}

bool NewDocumentCanCreate(const TNewDocumentSetup& ASetup)
{
    if (!IsSheetDocumentType(ASetup.Type)) return true;
    if (SheetTooBig(NewDocumentLayout(ASetup))) return false;
    // A non-font sheet only needs to fit. A font also needs at least one character.
    return ASetup.Type != TNewDocumentType::Font || !NewDocumentCodePoints(ASetup).empty();
}

} // namespace qm
