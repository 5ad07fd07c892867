/*
 * Holds two whole selections and puts one of them into the document through SetSelection: Execute
 * puts the after copy and Undo puts the before copy.
 */
#include "model/USelectionCommand.h"

#include <stdexcept>

#include "model/USpriteDocument.h"

namespace qm {

TSelectionCommand::TSelectionCommand(TSpriteDocument& ADocument, std::unique_ptr<TSelection> ABefore,
                                     std::unique_ptr<TSelection> AAfter, TText ADescription)
    : FDocument(ADocument), FBefore(std::move(ABefore)), FAfter(std::move(AAfter)),
      FDescription(std::move(ADescription))
{
    // Execute, Undo and MemorySize dereference both, so null is refused here.
    if (!FBefore || !FAfter) throw std::invalid_argument("a selection command needs both selections");
}

TSelectionCommand::~TSelectionCommand() = default;

void TSelectionCommand::Execute() { FDocument.SetSelection(*FAfter); }

void TSelectionCommand::Undo() { FDocument.SetSelection(*FBefore); }

int64_t TSelectionCommand::MemorySize() const
{
    // Counted from the before copy's size only.
    return 2 * static_cast<int64_t>(FBefore->Width()) * FBefore->Height();
}

} // namespace qm
