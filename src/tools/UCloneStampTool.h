#pragma once
// The clone stamp: repeats a captured brush of pixel art. A stroke lays copies edge to edge
// on a grid of brush-sized cells anchored at its first stamp, so patterns line up; between
// strokes the brush follows the pointer as a preview held in an open edit that only a
// stroke commits. Stamps ignore the selection used for capturing.

#include <memory>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"
#include "tools/UToolBase.h"

namespace qm {

class TCloneStampTool final : public TToolBase {
public:
    explicit TCloneStampTool(TToolContext& AContext);
    ~TCloneStampTool() override;

    std::vector<TToolKeyHint> GetKeyHints() const override;
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    void PointerHover(const TToolPointer& P) override;
    void Cancel() override;

    // Captures the brush from the document's selection: the active cel's pixels, or with
    // AAllLayers the visible image's. False (keeping the old brush) without a selection. The
    // main window calls it every time the tool is chosen.
    bool Capture(bool AAllLayers);
    // Installs a brush from the stamp collection (always a colour brush); null removes it.
    void SetBrush(std::unique_ptr<TPixelBuffer> ABrush, const std::string& AName);

    const TPixelBuffer* Brush() const { return FBrush.get(); }
    bool BrushNormals() const { return FBrushNormals; }

private:
    // The brush's top-left when the pointer sits on its centre pixel (for an even size the
    // one right of and below the centre).
    TPoint BrushOrigin(const TToolPointer& P) const;
    bool CanPreview() const;
    bool EnsureEdit(bool AForPreview);
    void StampAt(const TPoint& AOrigin);
    void UpdateHover(const TToolPointer& P);

    // Index 0 is transparent and never stamped.
    std::unique_ptr<TPixelBuffer> FBrush;
    // The brush holds normal indices (captured from a normals layer).
    bool FBrushNormals = false;
    bool FStroking = false;
    // Top-left of the stroke's first stamp, and the grid cell (in brush units) stamped last.
    TPoint FOrigin;
    TPoint FLastCell;
};

} // namespace qm
