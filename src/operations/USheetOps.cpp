/*
 * Converts a document between a static sheet and an animation, and lays a sheet out again, each as
 * one step handed to the history. Every public operation checks its input and the computed sheet
 * size first, then passes a lambda to RecordStructure, which wraps it in a TStructureCommand for
 * the history. The lambda copies the pixels it needs out of the document before it clears the
 * sheet, resizes the canvas and replaces the cels. CopyCell moves a block between buffers,
 * skipping what falls outside either one, and CheckSheetSize bounds the sheet's sides.
 */
#include "operations/USheetOps.h"

#include <cmath>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"

namespace qm {

namespace {

// Both sides of any sheet are checked against this limit.
constexpr int32_t kMaxSheetSide = TPixelBuffer::kMaxSide;

// The side a layout needs, in 64 bits so absurd layouts are measured, not wrapped.
int64_t SheetExtent(int32_t AMargin, int32_t ACount, int32_t ACell, int32_t ASpacing)
{
    // Counts the margin on both sides, every cell, and one spacing between neighbours only. Margin
    // 2, three cells of 16 and spacing 1 give 4 + 48 + 2 = 54. With no cells the spacing term is
    // zero, not negative.
    return 2 * static_cast<int64_t>(AMargin) + static_cast<int64_t>(ACount) * ACell +
           std::max<int64_t>(0, static_cast<int64_t>(ACount) - 1) * ASpacing;
}

using TLayerBuffers = std::vector<std::shared_ptr<TPixelBuffer>>;

} // namespace

void CopyCell(const TPixelBuffer& ASource, const TRect& ASourceRect, TPixelBuffer& ATarget, const TRect& ATargetRect)
{
    // The block is the size of the smaller rectangle; rows and columns outside either buffer are
    // then trimmed.
    const int32_t width = std::min(ASourceRect.Width(), ATargetRect.Width());
    const int32_t height = std::min(ASourceRect.Height(), ATargetRect.Height());
    for (int32_t row = 0; row < height; ++row) {
        const int32_t sy = ASourceRect.Top + row;
        const int32_t ty = ATargetRect.Top + row;
        // A row is skipped whole when it lies outside the source or the target.
        if (sy < 0 || sy >= ASource.Height() || ty < 0 || ty >= ATarget.Height()) continue;
        // Columns that lie inside both buffers.
        const int32_t first = std::max({0, -ASourceRect.Left, -ATargetRect.Left});
        // Example: source Left -2, target Left 0, width 5, both buffers 10 wide: first = 2 and
        // last = min(5, 12, 10) = 5, so columns 2 to 4 are copied.
        const int32_t last = std::min({width, ASource.Width() - ASourceRect.Left, ATarget.Width() - ATargetRect.Left});
        if (last <= first) continue;
        // The length passed is the column count, so each pixel is copied as one byte.
        std::memcpy(ATarget.RowData(ty) + ATargetRect.Left + first, ASource.RowData(sy) + ASourceRect.Left + first,
                    static_cast<size_t>(last - first));
    }
}

bool IsBlank(const TPixelBuffer& ABuffer) { return ABuffer.IsEmpty(); }

TSheetLayout TSheetOps::CheckSheetSize(const TSheetLayout& ALayout)
{
    const int64_t width = SheetExtent(ALayout.Margin, ALayout.Columns, ALayout.CellWidth, ALayout.Spacing);
    const int64_t height = SheetExtent(ALayout.Margin, ALayout.Rows, ALayout.CellHeight, ALayout.Spacing);
    // Either side over the limit refuses the whole layout, and nothing has been changed yet.
    if (width > kMaxSheetSide || height > kMaxSheetSide)
        throw ESpriteError(TranslateFmt("Il foglio sarebbe di %d × %d pixel: il massimo è %d × %d", width, height,
                                        kMaxSheetSide, kMaxSheetSide));
    return ALayout;
}

void TSheetOps::RecordStructure(const std::string& ADescription, std::function<void()> AEdit)
{
    // The edit is not run here; it is handed, inside a TStructureCommand, to the history's
    // Execute.
    FHistory.Execute(std::make_unique<TStructureCommand>(FDocument, ADescription, std::move(AEdit)));
}

void TSheetOps::NotifyAllCels()
{
    // Reports every cel of every frame as changed over the whole canvas; it is used after frames
    // have been added and filled.
    for (int32_t f = 0; f < FDocument.FrameCount(); ++f)
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l) FDocument.NotifyPixelsChanged(l, f, FDocument.Bounds());
}

TSheetLayout TSheetOps::CurrentLayout() const
{
    // A plain picture is treated as a sheet of one cell the size of the canvas, with no spacing or
    // margin, so ApplyLayout can cut it into cells with the same copying.
    if (FDocument.Sheet().IsSheet()) return FDocument.Sheet();
    return TSheetLayout{FDocument.Width(), FDocument.Height(), 1, 1, 0, 0};
}

void TSheetOps::ApplyLayout(const TSheetLayout& ALayout)
{
    // Animations are refused with a text that points to the frames-to-sheet command instead.
    if (FDocument.Kind() != TDocumentKind::Static)
        throw ESpriteError(Translate("Un'animazione si dispone in un foglio con") + " \"" +
                           Translate("Disponi i frame in un foglio") + "\"");
    const TSheetLayout layout = CheckSheetSize(ALayout);
    // A layout equal to the current sheet records nothing in the history.
    if (FDocument.Sheet().IsSheet() && FDocument.Sheet().SameAs(layout)) return;
    const TSheetLayout old = CurrentLayout();
    // layout and old are captured by value, so the edit uses the sizes checked here whenever the
    // command runs.
    RecordStructure(Translate("Disposizione del foglio"), [this, layout, old] {
        // The nine slices are read before the sheet is cleared, because they are set again from
        // this copy afterwards.
        const TNineSlices slices = FDocument.NineSlices();
        const bool byGrid = FDocument.IsTileset();
        TLayerBuffers buffers;
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l) {
            const TPixelBuffer& cel = FDocument.Cel(l, 0);
            auto buffer = std::make_shared<TPixelBuffer>(layout.SheetWidth(), layout.SheetHeight());
            // On a tileset, cells keep their column and row, so fewer columns drops the right-hand
            // cells of each row instead of moving them. Otherwise cells keep their reading-order
            // index. Only cells present in both layouts are copied, and the rest of each new
            // buffer stays as created.
            if (byGrid) {
                for (int32_t row = 0; row < std::min(old.Rows, layout.Rows); ++row)
                    for (int32_t column = 0; column < std::min(old.Columns, layout.Columns); ++column)
                        CopyCell(cel, old.CellRect(column, row), *buffer, layout.CellRect(column, row));
            } else {
                for (int32_t i = 0; i < std::min(old.Count(), layout.Count()); ++i)
                    CopyCell(cel, old.CellRect(i), *buffer, layout.CellRect(i));
            }
            buffers.push_back(std::move(buffer));
        }
        // The tileset and the font are cloned, cut down to the new layout and detached before the
        // sheet is cleared and the canvas resized. They are attached again only after the new
        // layout is set.
        std::unique_ptr<TTileset> tileset;
        if (FDocument.Tileset()) {
            tileset = FDocument.Tileset()->Clone();
            tileset->Crop(layout.Columns, layout.Rows);
            FDocument.SetTileset(nullptr);
        }
        std::unique_ptr<TBitmapFont> font;
        if (FDocument.Font()) {
            font = FDocument.Font()->Clone();
            font->Truncate(layout.Count());
            FDocument.SetFont(nullptr);
        }
        FDocument.SetSheet(TSheetLayout::None());
        FDocument.Resize(layout.SheetWidth(), layout.SheetHeight(), TCanvasAnchor::TopLeft);
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l)
            FDocument.GetFrame(0).ReplaceCel(l, buffers[static_cast<size_t>(l)]);
        FDocument.SetSheet(layout);
        if (tileset) FDocument.SetTileset(tileset.get());
        if (font) FDocument.SetFont(font.get());
        TNineSlices kept;
        // Slices whose cell no longer exists are dropped and the rest are clamped to the new cell
        // size. SetNineSlices is called only when at least one slice remains.
        for (const TNineSlice& slice : slices)
            if (slice.Cell >= 0 && slice.Cell < layout.Count())
                kept.push_back(slice.Clamped(layout.CellWidth, layout.CellHeight));
        if (!kept.empty()) FDocument.SetNineSlices(kept);
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l) FDocument.NotifyPixelsChanged(l, 0, FDocument.Bounds());
    });
}

void TSheetOps::SheetToAnimation()
{
    // Refused before anything is recorded when the document has no sheet layout.
    if (!FDocument.Sheet().IsSheet()) throw ESpriteError(Translate("Il documento non è un foglio"));
    const TSheetLayout layout = FDocument.Sheet();
    RecordStructure(Translate("Converti il foglio in animazione"), [this, layout] {
        std::vector<TLayerBuffers> cells;
        // Every cell of every layer is copied out of frame 0 before the canvas shrinks to one
        // cell.
        for (int32_t i = 0; i < layout.Count(); ++i) {
            TLayerBuffers copies;
            for (int32_t l = 0; l < FDocument.LayerCount(); ++l)
                copies.push_back(FDocument.Cel(l, 0).CopyRect(layout.CellRect(i)));
            cells.push_back(std::move(copies));
        }
        size_t count = cells.size();
        const auto blank = [](const TLayerBuffers& ACopies) {
            return std::all_of(ACopies.begin(), ACopies.end(), [](const auto& ACopy) { return IsBlank(*ACopy); });
        };
        while (count > 1 && blank(cells[count - 1])) --count;
        // Only a sheet carries a tileset: the animation leaves it behind rather than keeping a
        // tileset on a document that is no sheet.
        FDocument.SetTileset(nullptr);
        FDocument.SetSheet(TSheetLayout::None());
        // The order matters: the sheet is cleared before the canvas shrinks to the cell size, and
        // the document becomes an animation before frames are added.
        FDocument.Resize(layout.CellWidth, layout.CellHeight, TCanvasAnchor::TopLeft);
        FDocument.ConvertToAnimation();
        // The converted document starts with one frame, so count - 1 more are appended.
        for (size_t f = 1; f < count; ++f) FDocument.AddFrame(-1, 100);
        for (size_t f = 0; f < count; ++f)
            for (int32_t l = 0; l < FDocument.LayerCount(); ++l)
                FDocument.GetFrame(static_cast<int32_t>(f)).ReplaceCel(l, cells[f][static_cast<size_t>(l)]);
        NotifyAllCels();
    });
}

void TSheetOps::AnimationToSheet(int32_t AColumns, int32_t ASpacing, int32_t AMargin)
{
    if (FDocument.Kind() != TDocumentKind::Animation)
        throw ESpriteError(Translate("Il documento non è un'animazione"));
    const int32_t frames = FDocument.FrameCount();
    // Example: 10 frames and AColumns 4 give 4 columns and (10 + 3) / 4 = 3 rows, with the last
    // row half empty. AColumns 0 gives one column of 10 rows.
    const int32_t columns = std::clamp(AColumns, 1, frames);
    const int32_t rows = (frames + columns - 1) / columns;
    // Each cell is the size of the canvas. The size check runs before the command, so a refusal
    // changes nothing.
    const TSheetLayout layout = CheckSheetSize(
        TSheetLayout::Unchecked(FDocument.Width(), FDocument.Height(), columns, rows, ASpacing, AMargin));
    RecordStructure(Translate("Disponi i frame in un foglio"), [this, layout, frames] {
        TLayerBuffers buffers;
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l) {
            auto buffer = std::make_shared<TPixelBuffer>(layout.SheetWidth(), layout.SheetHeight());
            for (int32_t f = 0; f < frames; ++f) {
                const TRect cell = layout.CellRect(f);
                // Each frame is pasted at its cell's corner on every layer, filling rows left to
                // right and top to bottom.
                buffer->Paste(FDocument.Cel(l, f), cell.Left, cell.Top, false);
            }
            buffers.push_back(std::move(buffer));
        }
        // Frames are deleted from the last down to frame 1, so each index stays valid. Frame 0 is
        // kept to hold the sheet.
        for (int32_t f = frames - 1; f >= 1; --f) FDocument.DeleteFrame(f);
        FDocument.ConvertToStatic();
        FDocument.Resize(layout.SheetWidth(), layout.SheetHeight(), TCanvasAnchor::TopLeft);
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l)
            FDocument.GetFrame(0).ReplaceCel(l, buffers[static_cast<size_t>(l)]);
        FDocument.SetSheet(layout);
        for (int32_t l = 0; l < FDocument.LayerCount(); ++l) FDocument.NotifyPixelsChanged(l, 0, FDocument.Bounds());
    });
}

TSheetLayout ProposedFramesSheet(int32_t AFrameCount, int32_t AWidth, int32_t AHeight)
{
    // Zero or negative counts are treated as one frame.
    const int32_t count = std::max(1, AFrameCount);
    // Takes the truncated square root, then raises it until columns squared covers the count, with
    // the product taken in 64 bits. 10 frames give 3, then 4 columns and 3 rows; 9 frames give 3 ×
    // 3.
    int32_t columns = std::max(1, static_cast<int32_t>(std::sqrt(static_cast<double>(count))));
    while (static_cast<int64_t>(columns) * columns < count) ++columns;
    const int32_t rows = (count + columns - 1) / columns;
    return TSheetLayout::Unchecked(AWidth, AHeight, columns, rows, 0, 0);
}

} // namespace qm
