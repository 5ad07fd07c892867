#pragma once
// The undoable changes between the sheet and animation forms of a document: laying a static
// sheet out again (or cutting a plain picture into a sheet), one frame per cell, and the
// frames of an animation laid out as a sheet. Refusals raise ESpriteError before anything
// changes.

#include <cstdint>
#include <functional>
#include <string>

#include "model/UCoreTypes.h"
#include "model/USheetLayout.h"

namespace qm {

class THistory;
class TPixelBuffer;
class TSpriteDocument;

class TSheetOps {
public:
    // Both are borrowed and must outlive the object.
    TSheetOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    // The document's layout, or one cell holding the whole canvas when it is no sheet.
    TSheetLayout CurrentLayout() const;
    // Only for static documents; each cell keeps its pixels (by grid position on a tileset,
    // by index otherwise).
    void ApplyLayout(const TSheetLayout& ALayout);
    // One frame per cell; trailing cells blank on every layer are dropped. A tileset is
    // detached, since only a sheet can carry one.
    void SheetToAnimation();
    // The frames in reading order in cells the size of the canvas; AColumns is clamped to
    // 1..FrameCount.
    void AnimationToSheet(int32_t AColumns, int32_t ASpacing, int32_t AMargin);

    // Refuses a sheet beyond 4096 x 4096 pixels; otherwise returns ALayout.
    static TSheetLayout CheckSheetSize(const TSheetLayout& ALayout);

private:
    void RecordStructure(const std::string& ADescription, std::function<void()> AEdit);
    void NotifyAllCels();

    TSpriteDocument& FDocument;
    THistory& FHistory;
};

// The sheet first proposed for AFrameCount frames of AWidth x AHeight: ceiling(sqrt(count))
// columns (at least one), as many rows as the frames need, no spacing or margin. Not measured
// against the largest canvas: the layout dialog says when it is too large.
TSheetLayout ProposedFramesSheet(int32_t AFrameCount, int32_t AWidth, int32_t AHeight);

// Copies, from ASource at ASourceRect's corner into ATarget at ATargetRect's corner, a block
// as wide and high as the smaller of the two rectangles, every pixel replaced; parts outside
// either buffer are skipped.
void CopyCell(const TPixelBuffer& ASource, const TRect& ASourceRect, TPixelBuffer& ATarget, const TRect& ATargetRect);
// Every pixel is 0.
bool IsBlank(const TPixelBuffer& ABuffer);

} // namespace qm
