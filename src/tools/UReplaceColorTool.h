#pragma once
// Replace colour: one click swaps the clicked index for the button's colour throughout the
// layer, the frame or the whole animation, as one undo step. The selection plays no part.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UCommand.h"
#include "tools/UToolBase.h"

namespace qm {

// The patch of cel (ALayerIndex, AFrameIndex) that turns every AFrom pixel into ATo, over
// the bounding rectangle of those pixels; null when the cel holds no AFrom. Not executed.
std::unique_ptr<ICommand> ReplaceInCel(TToolContext& AContext, int32_t ALayerIndex, int32_t AFrameIndex,
                                       uint8_t AFrom, uint8_t ATo, const std::string& ADescription);

class TReplaceColorTool final : public TToolBase {
public:
    explicit TReplaceColorTool(TToolContext& AContext);

    void PointerDown(const TToolPointer& P) override;

private:
    // 0 "Livello", 1 "Frame", 2 "Tutti i frame".
    TToolOption* FScope;
};

} // namespace qm
