#pragma once
// The move tool. A drag or an arrow key, decided when it starts: moves the reference picture
// of a reference layer; scrolls the whole cel around itself when a wrap axis is chosen and
// nothing is selected; otherwise lifts the selection (the whole cel without one) into the
// context's floating content, or takes content that already floats, and moves that.

#include <cstdint>

#include "model/ULayerRecords.h"
#include "tools/UToolBase.h"

namespace qm {

class TSpriteLayer;

class TMoveTool final : public TToolBase {
public:
    explicit TMoveTool(TToolContext& AContext);

    std::vector<TToolKeyHint> GetKeyHints() const override;
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

private:
    bool WrapsX() const;
    bool WrapsY() const;
    // "Conserva fuori dalla tela" counts only while no axis wraps.
    bool KeepsOutside() const;
    // A document is open, nothing floats and the active layer is a reference layer.
    bool OnReferenceLayer() const;
    // No document counts as nothing selected.
    bool SelectionEmpty() const;
    // The layer whose reference picture is being moved; null when it is gone.
    TSpriteLayer* ReferenceLayer() const;

    bool Lift(bool ACopy);
    // Replaces the working copy by the untouched cel scrolled along the wrapping axes.
    void ScrollBy(int32_t DX, int32_t DY);
    // Live placement of the reference picture, measured from the placement at the press;
    // bypasses the history until CommitReference.
    void OffsetReference(int32_t DX, int32_t DY);
    void CommitReference();
    // Moves the floating content with its edges snapped to guides.
    void MoveFloatSnapped(TPoint APos);
    // Nudges of the arrow keys; one undo step per key wherever the content does not keep floating.
    void Nudge(int32_t DX, int32_t DY);

    // 0 "No", 1 "Orizzontale", 2 "Verticale", 3 "Entrambi".
    TToolOption* FWrap;
    TToolOption* FKeep;
    bool FDown = false;
    TPoint FStart;
    TPoint FFloatStart;
    bool FCommitOnUp = false;
    bool FScrolling = false;
    bool FReference = false;
    TReferenceImage FRefStart;
    // The reference layer is found again by identifier, so a layer change in between cannot
    // make the tool write another layer's picture.
    int32_t FRefLayerId = 0;
};

} // namespace qm
