#pragma once
// The clipboard and selection commands: cut, copy and paste through the system clipboard with the
// part's own copy of the palette indices, clearing, selecting, the transforms and scrolling. In
// map mode the same commands work on the test map's cells.

#include "mainwindow/UWindowPart.h"
#include "operations/UEditingCommandRules.h"

#include <cstdint>

namespace qm {

enum class TTransformKind;

class TClipboardPart final : public TWindowPart {
public:
    explicit TClipboardPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;

    void ActCut();
    void ActCopy();
    void ActPaste();
    void ActPasteNewLayer();
    void ActClear();
    void ActSelectAll();
    void ActDeselect();
    void ActInvertSelection();
    void ActFlipHorizontal();
    void ActFlipVertical();
    void ActRotateClockwise();
    void ActRotateCounterClockwise();
    void ActRotate180();
    void ActScroll();
    // Forgets the copy of the palette indices kept with the last copied pixels.
    void ClearInternalClipboard();
    const TPixelClipboard& PixelClipboard() const { return FClipboard; }

private:
    void CopySelection();
    void PasteFromClipboard(bool AIntoNewLayer);
    void DoTransform(TTransformKind AKind, int32_t AFactor);
    // Flips floating content in place; false when nothing floats.
    bool FlipFloating(bool AHorizontal);
    // Map mode: the selected map cells into the map brush; false for an empty selection.
    bool CopyMapCells();

    TPixelClipboard FClipboard;
};

} // namespace qm
