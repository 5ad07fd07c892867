/*
 * An undoable palette command that runs its edit function once and afterwards only replays stored
 * states. The first Execute snapshots the palette, and the cels when pixels are involved, runs the
 * edit and keeps copies of the states before and after it. Later Executes and every Undo only
 * restore those copies.
 */
#include "operations/UPaletteCommand.h"

namespace qm {

namespace {

int64_t CelBytes(const TCelCopies* ACels)
{
    int64_t total = 0;
    if (ACels)
        for (const auto& cel : *ACels)
            if (cel) total += static_cast<int64_t>(cel->Width()) * cel->Height();
    return total;
}

} // namespace

TPaletteCommand::TPaletteCommand(TSpriteDocument& ADocument, TText ADescription, TEdit AEdit,
                                 bool AWithPixels)
    : FDocument(ADocument), FDescription(std::move(ADescription)), FEdit(std::move(AEdit)),
      FWithPixels(AWithPixels)
{
}

void TPaletteCommand::Execute()
{
    // A stored after-state means the edit has already run, so this call is a redo.
    if (FAfter) {
        FDocument.RestorePaletteState(*FAfter, FCelsAfter.get());
        return;
    }
    auto before = FDocument.Palette().Clone();
    std::unique_ptr<TCelCopies> celsBefore;
    if (FWithPixels) celsBefore = std::make_unique<TCelCopies>(FDocument.SnapshotCels());
    try {
        FEdit();
    } catch (...) {
        FDocument.RestorePaletteState(*before, celsBefore.get());
        throw;
    }
    // The edit is released once it has succeeded; redo relies on the snapshots from then on.
    FEdit = nullptr;
    FBefore = std::move(before);
    FCelsBefore = std::move(celsBefore);
    FAfter = FDocument.Palette().Clone();
    if (FWithPixels) FCelsAfter = std::make_unique<TCelCopies>(FDocument.SnapshotCels());
}

void TPaletteCommand::Undo()
{
    // An Undo before any successful Execute does nothing.
    if (FBefore) FDocument.RestorePaletteState(*FBefore, FCelsBefore.get());
}

int64_t TPaletteCommand::MemorySize() const
{
    // A fixed 8192 stands for the palettes, plus width times height for each cel in both
    // snapshots.
    return 8192 + CelBytes(FCelsBefore.get()) + CelBytes(FCelsAfter.get());
}

} // namespace qm
