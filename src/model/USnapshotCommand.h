#pragma once
// Undoable steps for edits that may change the structure, the palette, the selection and the
// grid settings at once (effects, resizes, rotations, scripts): the whole state is copied
// before and after the edit, and undo and redo put the right copy back.

#include <functional>
#include <memory>
#include <string>

#include "model/UCommand.h"

namespace qm {

class TDocumentSnapshot;
class TGridSettings;
class THistory;
class TPalette;
class TSelection;
class TSpriteDocument;

class TSnapshotCommand final : public ICommand {
public:
    // The edit has already run: the first Execute only marks the command as live.
    TSnapshotCommand(TSpriteDocument& ADocument, TText ADescription, std::unique_ptr<TDocumentSnapshot> ABefore,
                     std::unique_ptr<TDocumentSnapshot> AAfter, std::unique_ptr<TPalette> APaletteBefore,
                     std::unique_ptr<TPalette> APaletteAfter, std::unique_ptr<TSelection> ASelectionBefore,
                     std::unique_ptr<TSelection> ASelectionAfter);
    ~TSnapshotCommand() override;

    // Grid copies to restore as well; without them the grid settings are left alone.
    void SetGrids(std::unique_ptr<TGridSettings> ABefore, std::unique_ptr<TGridSettings> AAfter);

    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    // Both captures plus two bytes per pixel of the document's current canvas, so the
    // estimate moves with later resizes.
    int64_t MemorySize() const override;

private:
    void Apply(const TDocumentSnapshot& ASnapshot, const TPalette& APalette, const TSelection& ASelection,
               const TGridSettings* AGrids);

    TSpriteDocument& FDocument;
    TText FDescription;
    std::unique_ptr<TDocumentSnapshot> FBefore;
    std::unique_ptr<TDocumentSnapshot> FAfter;
    std::unique_ptr<TPalette> FPaletteBefore;
    std::unique_ptr<TPalette> FPaletteAfter;
    std::unique_ptr<TSelection> FSelectionBefore;
    std::unique_ptr<TSelection> FSelectionAfter;
    std::unique_ptr<TGridSettings> FGridsBefore;
    std::unique_ptr<TGridSettings> FGridsAfter;
    bool FApplied = true;
};

// Runs AEdit as one undoable step. AEdit answers whether it changed something worth an undo
// step; false records nothing. An edit that throws is rolled back (structure, palette,
// selection and grids) and the error propagates. Returns AEdit's answer.
bool RunWithSnapshot(TSpriteDocument& ADocument, THistory& AHistory, const TText& ADescription,
                     const std::function<bool()>& AEdit);

} // namespace qm
