#pragma once
// Common ground of the selection tools: each gesture builds a canvas-sized shape, the base
// merges it with the document's selection by the "mode" option, previews the merge while the
// gesture lasts and commits it as one undoable selection change. Selection tools never write
// pixels, so they work on hidden, locked and reference layers alike.

#include <memory>
#include <span>
#include <string>

#include "model/UCoreTypes.h"
#include "tools/UToolBase.h"

namespace qm {

class TSelection;

class TSelectToolBase : public TToolBase {
public:
    bool GetWritesPixels() const final { return false; }
    // Drops the preview, then whatever the base drops.
    void Cancel() override;

protected:
    // Adds the "mode" option after the base has stored the id and the Italian name.
    TSelectToolBase(TToolContext& AContext, std::string AId, std::string AName);

    TSelectionMode Mode() const { return static_cast<TSelectionMode>(FMode->Value()); }
    // An empty selection of the document's size; null without a document.
    std::unique_ptr<TSelection> NewShape() const;
    // A new shape holding the even-odd fill of the polygon and its closed outline (one point
    // gives that pixel, two the line between them); null without a document.
    std::unique_ptr<TSelection> PolygonShape(std::span<const TPoint> APoints) const;
    // A copy of the document's selection merged with AShape in the current mode; null
    // without a document.
    std::unique_ptr<TSelection> CombineWithSelection(const TSelection& AShape) const;
    // Shows the merge of AShape as the context's preview selection; AShape stays the caller's.
    void PreviewShape(const TSelection& AShape);
    void ClearPreview();
    // Merges AShape (taken over) into the document's selection as one undo step named after
    // the tool; a merge equal to the current selection adds nothing. A null shape only ends
    // the preview.
    void CommitShape(std::unique_ptr<TSelection> AShape);

    TToolOption* FMode;
};

} // namespace qm
