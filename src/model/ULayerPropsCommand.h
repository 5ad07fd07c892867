#pragma once
// Makes an edit of one layer's properties undoable (name, visibility, lock, opacity, blend
// mode, kind, reference picture, effect, parallax). Pixels are not part of it. Finds the
// layer again by id, so it keeps working after other commands moved layers around.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UCommand.h"

namespace qm {

class TSpriteDocument;
class TSpriteLayer;

class TLayerPropsCommand final : public ICommand {
public:
    // Copies the properties of the layer at ALayerIndex now (a bad index raises
    // std::out_of_range) and takes AAfter, a detached layer holding the edited properties.
    // Build it before applying anything.
    TLayerPropsCommand(TSpriteDocument& ADocument, int32_t ALayerIndex, std::unique_ptr<TSpriteLayer> AAfter,
                       TText ADescription);
    ~TLayerPropsCommand() override;

    // Both raise ESpriteError "Il layer del comando non esiste più" when the layer is gone.
    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    // A fixed estimate; the reference picture's pixels are not counted.
    int64_t MemorySize() const override { return 128; }

private:
    TSpriteLayer& FindLayer() const;

    TSpriteDocument& FDocument;
    int32_t FLayerId;
    std::unique_ptr<TSpriteLayer> FBefore;
    std::unique_ptr<TSpriteLayer> FAfter;
    TText FDescription;
};

} // namespace qm
