#pragma once
// Face select: the magic wand fixed to a contiguous selection on the active layer, for picking
// the faces of isometric art. Its options bar shows only "mode" and "tolerance".

#include <memory>

#include "tools/UMagicWandTool.h"

namespace qm {

class TFaceSelectTool final : public TMagicWandTool {
public:
    explicit TFaceSelectTool(TToolContext& AContext);
    ~TFaceSelectTool() override;

    // The wand's press while the iso grid is enabled; otherwise only a status text.
    void PointerDown(const TToolPointer& P) override;

private:
    // The fixed "contiguous" and "sample" options, taken out of the shown list but still read
    // by the wand.
    std::unique_ptr<TToolOption> FFixedContiguous;
    std::unique_ptr<TToolOption> FFixedSample;
};

} // namespace qm
