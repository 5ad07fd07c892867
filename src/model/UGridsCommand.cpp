/*
 * Makes a change to a document's grid settings undoable. The constructor clones the current
 * settings as the before state, so the command must be built before the document changes. Execute
 * applies the after copy and Undo the before copy.
 */
#include "model/UGridsCommand.h"

#include <stdexcept>

#include "model/USpriteDocument.h"

namespace qm {

TGridsCommand::TGridsCommand(TSpriteDocument& ADocument, std::unique_ptr<TGridSettings> AAfter,
                             TText ADescription)
    : FDocument(ADocument), FBefore(ADocument.Grids().Clone()), FAfter(std::move(AAfter)),
      FDescription(std::move(ADescription))
{
    if (!FAfter) throw std::invalid_argument("a grids command needs the new settings");
}

TGridsCommand::~TGridsCommand() = default;

void TGridsCommand::Execute() { FDocument.SetGrids(*FAfter); }

void TGridsCommand::Undo() { FDocument.SetGrids(*FBefore); }

} // namespace qm
