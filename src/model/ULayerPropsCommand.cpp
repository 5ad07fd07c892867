/*
 * Makes an edit of a layer's properties undoable. The constructor records the layer's id and a
 * clone of its current properties. Execute and Undo look the layer up by that id, then copy the
 * after or before properties onto it.
 */
#include "model/ULayerPropsCommand.h"

#include <stdexcept>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

TLayerPropsCommand::TLayerPropsCommand(TSpriteDocument& ADocument, int32_t ALayerIndex,
                                       std::unique_ptr<TSpriteLayer> AAfter, TText ADescription)
    : FDocument(ADocument), FLayerId(ADocument.GetLayer(ALayerIndex).Id()),
      FBefore(ADocument.GetLayer(ALayerIndex).Clone()), FAfter(std::move(AAfter)),
      FDescription(std::move(ADescription))
{
    if (!FAfter) throw std::invalid_argument("a layer properties command needs the new properties");
}

TLayerPropsCommand::~TLayerPropsCommand() = default;

TSpriteLayer& TLayerPropsCommand::FindLayer() const
{
    // The layer is looked up on each call, so moves and reorders between Execute and Undo do not
    // matter.
    const int32_t index = FDocument.IndexOfLayerId(FLayerId);
    if (index == -1) throw ESpriteError(Translate("Il layer del comando non esiste più"));
    return FDocument.GetLayer(index);
}

void TLayerPropsCommand::Execute() { FindLayer().AssignProps(*FAfter); }

void TLayerPropsCommand::Undo() { FindLayer().AssignProps(*FBefore); }

} // namespace qm
