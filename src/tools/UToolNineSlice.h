#pragma once
// The nine-slice tool: marks on the canvas how each sheet cell (or the whole canvas of a plain
// document) is cut into nine parts, and lets the options bar edit the cut of the cell under the
// pointer numerically. A primary press on a cell without a cut adds the default cut, a press on
// a cut drags its nearest border line, a secondary press removes the cut. Never writes pixels.

#include <cstdint>

#include "model/UNineSlice.h"
#include "tools/UToolBase.h"

namespace qm {

class TSpriteDocument;

// The border line a drag moves.
enum class TNineSliceCut { None, Left, Top, Right, Bottom };

class TNineSliceTool final : public TToolBase {
public:
    explicit TNineSliceTool(TToolContext& AContext);
    ~TNineSliceTool() override;

    bool GetWritesPixels() const override { return false; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    // Over a sheet cell, the options bar moves to that cell's cut.
    void PointerHover(const TToolPointer& P) override;
    // Escape during a drag restores the cuts.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;
    // Copies the cut of the options bar's cell into the options without writing it back.
    void SyncOptions() override;

    // The cell the options may show: -1 without a document or on a document that is no sheet,
    // 0 for a cell outside the sheet, else ACell.
    int32_t ValidCell(int32_t ACell) const;
    // Moves the options bar to ACell's cut.
    void SelectCell(int32_t ACell);
    int32_t OptionCell() const { return FOptionCell; }
    bool Dragging() const { return FDown; }

private:
    void OptionChanged(TToolOption& AOption);
    void ShowSliceStatus(const TNineSlice& ASlice);
    void RestoreBefore();
    // Whether the context shows the document the drag began in.
    bool InDragDocument() const;
    void EndDrag();
    // Heard from the context during a drag: when it has switched to another document, the
    // preview written into the drag's document is taken back there and the drag ends.
    void ContextEvent();
    void Execute(const TNineSlices& ABefore, const TNineSlices& AAfter, const std::string& ADescription);
    // The cut whose border line lies nearest to P inside the cell rectangle ARect.
    static TNineSliceCut NearestCut(const TNineSlice& ASlice, const TRect& ARect, const TToolPointer& P);

    bool FDown = false;
    int32_t FCell = 0;
    TNineSliceCut FCut = TNineSliceCut::None;
    TNineSlices FBefore;
    // The document the drag writes its live preview into, recognised by its identity (an
    // address may be taken again by a later document). The pointer is used only to take the
    // preview back while the context switches away from it, when it is still alive.
    uint64_t FDragIdentity = 0;
    TSpriteDocument* FDragDocument = nullptr;
    int32_t FOptionCell = -1;
    bool FSyncing = false;
    TToolOption* FEnabled;
    TToolOption* FLeft;
    TToolOption* FTop;
    TToolOption* FRight;
    TToolOption* FBottom;
    TToolOption* FHorizontal;
    TToolOption* FVertical;
};

} // namespace qm
