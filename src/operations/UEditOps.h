#pragma once
// The undoable Edit and Image commands on one cel and the document's selection: selecting,
// copying, clearing, flipping, turning, scaling and scrolling the selected content. With
// nothing selected the whole canvas counts as selected.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UCoreTypes.h"
#include "model/UText.h"

namespace qm {

class THistory;
class TPixelBuffer;
class TSelection;
class TSpriteDocument;
enum class TScaleMethod;

enum class TTransformKind { FlipHorizontal, FlipVertical, RotateClockwise, RotateCounterClockwise, Rotate180, Scale };

class TEditOps {
public:
    // Both are borrowed and must outlive the object.
    TEditOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    void SelectAll();
    // ADescription is recorded as given.
    void SelectRect(const TRect& ARect, const TText& ADescription);
    void Deselect();
    void InvertSelection();
    // The selected indices of the cel in a buffer the size of the working rectangle, whose
    // top-left corner AOrigin receives; null when they are all 0. Layers that cannot be edited
    // can still be copied.
    std::unique_ptr<TPixelBuffer> CopyContent(int32_t ALayer, int32_t AFrame, TPoint& AOrigin) const;
    // ADescription is an Italian source text, translated here.
    void ClearContent(int32_t ALayerIndex, int32_t AFrameIndex, const std::string& ADescription);
    // Scale uses AFactor / ADen (both at least 1) and AMethod; the other kinds ignore them.
    void Transform(int32_t ALayer, int32_t AFrame, TTransformKind AKind, int32_t AFactor, int32_t ADen,
                   TScaleMethod AMethod);
    // Scrolls the working rectangle's content with wrap-around.
    void ScrollWrapped(int32_t ALayerIndex, int32_t AFrameIndex, int32_t DX, int32_t DY);

    // Refuses a reference, hidden or locked layer, in that order.
    void CheckEditable(int32_t ALayer) const;

private:
    // Records the change to ASelection unless it equals the current selection.
    void ApplySelection(std::unique_ptr<TSelection> ASelection, const TText& ADescription);
    // The selection's bounds, or the canvas when nothing is selected.
    TRect WorkingRect() const;

    TSpriteDocument& FDocument;
    THistory& FHistory;
};

} // namespace qm
