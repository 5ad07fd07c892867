#pragma once
// The undoable step of every palette edit: it runs its edit once, then swaps between the
// palette (and, for edits that renumber pixels, the cels) as they were before and after.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/UCommand.h"
#include "model/USpriteDocument.h"

namespace qm {

class TPaletteCommand : public ICommand {
public:
    using TEdit = std::function<void()>;

    // ADocument is borrowed and must outlive the command. AWithPixels keeps copies of every
    // cel, for edits whose palette change renumbers pixels.
    TPaletteCommand(TSpriteDocument& ADocument, TText ADescription, TEdit AEdit, bool AWithPixels);

    // The first call runs the edit (restoring everything when it raises); later calls put
    // back the state captured right after that run.
    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    TText FDescription;
    TEdit FEdit;
    bool FWithPixels;
    std::unique_ptr<TPalette> FBefore;
    std::unique_ptr<TPalette> FAfter;
    std::unique_ptr<TCelCopies> FCelsBefore;
    std::unique_ptr<TCelCopies> FCelsAfter;
};

} // namespace qm
