#pragma once
// Common base of the tools that turn or shear the selected pixels about a pivot. The first
// press lifts the selection into the context's floating content and keeps an untouched copy
// of it, the source, from which every step is recomputed, so repeated changes never degrade
// the pixels. The pivot sits on one of nine anchors of the lifted box or wherever the user
// drags or Ctrl-clicks it. Enter commits the floating content as one undo step, Escape drops
// it; releasing the pointer never commits.
//
// Pivot positions are half-pixels: X2 stands for X2 / 2, so pixel x spans 2x..2x + 2 and its
// centre is 2x + 1.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UPixelBuffer.h"
#include "model/UText.h"
#include "tools/UToolBase.h"

namespace qm {

class TPivotTransformTool : public TToolBase {
public:
    ~TPivotTransformTool() override;

    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;
    // Shows the anchor that the context keeps for all pivot tools, without acting on it.
    void SyncOptions() override;

protected:
    // Adds the "pivot" option.
    TPivotTransformTool(TToolContext& AContext, std::string AId, std::string AName);

    // Recomputes the floating content from the source and the transform, hands it to the
    // context and shows the status text.
    virtual void Render() = 0;
    // Resets the transform after a lift.
    virtual void BeginTransform() = 0;
    // The pivot has moved away from AOldX2, AOldY2: keep the content where it is.
    virtual void PivotMoved(int32_t AOldX2, int32_t AOldY2) = 0;
    virtual void DragStart(const TToolPointer& P) = 0;
    // Follows the pointer, then renders.
    virtual void DragMove(const TToolPointer& P) = 0;
    virtual TText CommitDescription() const = 0;
    virtual TText LiftDescription() const = 0;
    // Renders after ATransform (the angle or factor) has taken a new value; when the result
    // cannot be made (larger than a pixel buffer may be) ATransform goes back to AGood before
    // the error propagates, so the floating content and the transform that Enter commits
    // stay those last shown.
    void RenderOrRollBack(double& ATransform, double AGood);

    // The lifted pixels and mask (1 = lifted) as lifted; null while no transform is open.
    std::unique_ptr<TPixelBuffer> FSourceContent;
    std::unique_ptr<TPixelBuffer> FSourceMask;
    // Canvas position of the source's top-left pixel.
    TPoint FSourcePos;
    bool FDown = false;

private:
    void FreeSource();
    // The anchor's point of the lifted box, in half-pixels.
    TPoint AnchorPoint(int32_t AAnchor) const;
    void MovePivot(const TPoint& APivot2);
    // The pointer pixel's centre lies within one pixel of the shown pivot on both axes.
    bool HitsPivot(const TToolPointer& P) const;
    // The pointer pixel's centre, snapped to guides, in half-pixels.
    TPoint PivotUnderPointer(const TToolPointer& P) const;
    void AnchorChanged();
    void ShowAnchor(int32_t AAnchor);

    TToolOption* FAnchor;
    bool FDraggingPivot = false;
};

} // namespace qm
