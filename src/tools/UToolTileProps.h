#pragma once
// The tile-properties brush: a secondary click picks a source tile, a primary drag copies the
// source's probability, data, collisions or animation (or all of them) to every tile it
// touches. Terrains and peering bits are never copied; one drag is one undo step.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/UTilesetWorkingCopy.h"
#include "tools/UToolBase.h"

namespace qm {

class TTilePropsTool final : public TToolBase {
public:
    explicit TTilePropsTool(TToolContext& AContext);

    bool GetWritesPixels() const override { return false; }
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    void Cancel() override;

    // The source cell (column, row); (-1, -1) until one is chosen. It survives drags and
    // document changes.
    TPoint Source() const { return FSource; }
    void SetSource(TPoint AValue) { FSource = AValue; }

private:
    void ApplyAt(const TToolPointer& P);
    // The question before the drag's copied frames hide cells in use (FramesSwallowQuestion);
    // empty when they hide none, or when no drag runs.
    std::string HiddenCellsQuestion() const;
    void Finish(bool ACommit);

    TToolOption* FWhat;
    TPoint FSource{-1, -1};
    TTilesetWorkingCopy FWorking;
    std::vector<TPoint> FDone;
};

} // namespace qm
