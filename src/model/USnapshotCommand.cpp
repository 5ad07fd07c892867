/*
 * Keeps before and after copies of the structure, palette and selection, plus grid copies only
 * when the grids changed, and puts one set back through Apply. RunWithSnapshot captures the before
 * state and runs the edit. It then rolls back on a throw, records nothing when the edit reports no
 * change, or otherwise captures the after state and hands the command to the history. Because the
 * edit has already been applied by then, the command starts with FApplied set.
 */
#include "model/USnapshotCommand.h"

#include "model/UDocumentSnapshot.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"

namespace qm {

TSnapshotCommand::TSnapshotCommand(TSpriteDocument& ADocument, TText ADescription,
                                   std::unique_ptr<TDocumentSnapshot> ABefore,
                                   std::unique_ptr<TDocumentSnapshot> AAfter, std::unique_ptr<TPalette> APaletteBefore,
                                   std::unique_ptr<TPalette> APaletteAfter,
                                   std::unique_ptr<TSelection> ASelectionBefore,
                                   std::unique_ptr<TSelection> ASelectionAfter)
    : FDocument(ADocument), FDescription(std::move(ADescription)), FBefore(std::move(ABefore)),
      FAfter(std::move(AAfter)), FPaletteBefore(std::move(APaletteBefore)), FPaletteAfter(std::move(APaletteAfter)),
      FSelectionBefore(std::move(ASelectionBefore)), FSelectionAfter(std::move(ASelectionAfter))
{
}

TSnapshotCommand::~TSnapshotCommand() = default;

void TSnapshotCommand::SetGrids(std::unique_ptr<TGridSettings> ABefore, std::unique_ptr<TGridSettings> AAfter)
{
    FGridsBefore = std::move(ABefore);
    FGridsAfter = std::move(AAfter);
}

void TSnapshotCommand::Execute()
{
    // Only the first Execute is skipped; each later one (a redo) applies the after copies.
    if (FApplied) {
        FApplied = false;
        return;
    }
    Apply(*FAfter, *FPaletteAfter, *FSelectionAfter, FGridsAfter.get());
}

void TSnapshotCommand::Undo() { Apply(*FBefore, *FPaletteBefore, *FSelectionBefore, FGridsBefore.get()); }

int64_t TSnapshotCommand::MemorySize() const
{
    // Uses the document's current size, not the size of the stored selections.
    return FBefore->MemorySize() + FAfter->MemorySize() +
           2 * static_cast<int64_t>(FDocument.Width()) * FDocument.Height();
}

void TSnapshotCommand::Apply(const TDocumentSnapshot& ASnapshot, const TPalette& APalette,
                             const TSelection& ASelection, const TGridSettings* AGrids)
{
    // Structure comes first, because SetSelection checks the selection against the canvas size, so
    // it must run after the restored structure is in place.
    FDocument.RestoreStructure(ASnapshot);
    FDocument.RestorePaletteState(APalette, nullptr);
    FDocument.SetSelection(ASelection);
    // Null grids mean the edit left them alone; equal grids are skipped so that no Grids change is
    // raised.
    if (AGrids && !AGrids->SameAs(&FDocument.Grids())) FDocument.SetGrids(*AGrids);
}

bool RunWithSnapshot(TSpriteDocument& ADocument, THistory& AHistory, const TText& ADescription,
                     const std::function<bool()>& AEdit)
{
    auto structure = ADocument.CaptureStructure();
    auto palette = ADocument.Palette().Clone();
    auto selection = ADocument.Selection().Clone();
    auto grids = ADocument.Grids().Clone();
    bool changed;
    try {
        changed = AEdit();
    } catch (...) {
        // Rolled back in the same order as Apply before the exception goes on.
        ADocument.RestoreStructure(*structure);
        ADocument.RestorePaletteState(*palette, nullptr);
        ADocument.SetSelection(*selection);
        if (!ADocument.Grids().SameAs(grids.get())) ADocument.SetGrids(*grids);
        throw;
    }
    // An edit that reports no change drops the captures and leaves the history as it was.
    if (!changed) return false;
    auto command = std::make_unique<TSnapshotCommand>(ADocument, ADescription, std::move(structure),
                                                      ADocument.CaptureStructure(), std::move(palette),
                                                      ADocument.Palette().Clone(), std::move(selection),
                                                      ADocument.Selection().Clone());
    // Grid copies go into the command only when the grids differ from before, so otherwise Apply
    // leaves them alone.
    if (!ADocument.Grids().SameAs(grids.get())) command->SetGrids(std::move(grids), ADocument.Grids().Clone());
    AHistory.Execute(std::move(command));
    return true;
}

} // namespace qm
