#pragma once
// The undoable record of one pixel edit: the pixels of one rectangle of one cel before and
// after. Finds its layer and frame again by id, so other commands may add, remove or reorder
// layers and frames around it.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UCommand.h"
#include "model/UCoreTypes.h"
#include "model/UPixelBuffer.h"

namespace qm {

class TSpriteDocument;

class TCelPatchCommand final : public ICommand {
public:
    // ABefore and AAfter must have the same size, else ESpriteError "Le due copie del
    // rettangolo hanno dimensioni diverse"; a bad layer or frame index raises
    // std::out_of_range. The buffers are moved from only when the command is made, so on a
    // throw they still belong to the caller.
    static std::unique_ptr<TCelPatchCommand> Create(TSpriteDocument& ADocument, int32_t ALayerIndex,
                                                    int32_t AFrameIndex, TPoint AOrigin,
                                                    std::unique_ptr<TPixelBuffer>&& ABefore,
                                                    std::unique_ptr<TPixelBuffer>&& AAfter, TText ADescription);
    // The patch of the smallest rectangle holding every pixel that differs between two full
    // cels of the same size; null when none differs. Not applied yet: hand it to the history.
    static std::unique_ptr<ICommand> FromDiff(TSpriteDocument& ADocument, int32_t ALayerIndex, int32_t AFrameIndex,
                                              const TPixelBuffer& ABefore, const TPixelBuffer& AAfter,
                                              TText ADescription);

    // Both raise ESpriteError "Il layer o il frame del comando non esiste più" and change
    // nothing when the layer or frame is gone.
    void Execute() override { Apply(*FAfter); }
    void Undo() override { Apply(*FBefore); }
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    // Both copies at one byte per pixel, plus 64.
    int64_t MemorySize() const override;

    TPoint Origin() const { return FOrigin; }
    const TPixelBuffer& Before() const { return *FBefore; }
    const TPixelBuffer& After() const { return *FAfter; }

private:
    TCelPatchCommand(TSpriteDocument& ADocument, int32_t ALayerId, int32_t AFrameId, TPoint AOrigin,
                     std::unique_ptr<TPixelBuffer> ABefore, std::unique_ptr<TPixelBuffer> AAfter,
                     TText ADescription);
    // Pastes ABuffer at the origin without skipping transparent pixels, then notifies.
    void Apply(const TPixelBuffer& ABuffer);

    TSpriteDocument& FDocument;
    int32_t FLayerId;
    int32_t FFrameId;
    TPoint FOrigin;
    std::unique_ptr<TPixelBuffer> FBefore;
    std::unique_ptr<TPixelBuffer> FAfter;
    TText FDescription;
};

} // namespace qm
