/*
 * Runs a structure edit once between two document captures, then replays those captures for redo
 * and undo; clearing the edit after its first successful run marks the command as done.
 */
#include "model/UStructureCommand.h"

#include <stdexcept>

#include "model/UDocumentSnapshot.h"
#include "model/USpriteDocument.h"

namespace qm {

TStructureCommand::TStructureCommand(TSpriteDocument& ADocument, TText ADescription,
                                     std::function<void()> AEdit)
    : FDocument(ADocument), FDescription(std::move(ADescription)), FEdit(std::move(AEdit))
{
    if (!FEdit) throw std::invalid_argument("a structure command needs an edit");
}

TStructureCommand::~TStructureCommand() = default;

void TStructureCommand::Execute()
{
    // The edit has already run, so redo puts back the after capture instead of editing again.
    if (!FEdit) {
        FDocument.RestoreStructure(*FAfter);
        return;
    }
    FBefore = FDocument.CaptureStructure();
    try {
        FEdit();
    } catch (...) {
        // After a rollback FEdit stays set, so a later Execute tries the edit again.
        FDocument.RestoreStructure(*FBefore);
        throw;
    }
    FEdit = nullptr;
    FAfter = FDocument.CaptureStructure();
}

void TStructureCommand::Undo()
{
    if (FBefore) FDocument.RestoreStructure(*FBefore);
}

int64_t TStructureCommand::MemorySize() const
{
    int64_t size = 256;
    if (FBefore) size += FBefore->MemorySize();
    if (FAfter) size += FAfter->MemorySize();
    return size;
}

} // namespace qm
