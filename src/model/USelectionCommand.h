#pragma once
// Replaces the document's whole selection, keeping complete copies before and after.

#include <memory>
#include <string>

#include "model/UCommand.h"

namespace qm {

class TSelection;
class TSpriteDocument;

class TSelectionCommand final : public ICommand {
public:
    TSelectionCommand(TSpriteDocument& ADocument, std::unique_ptr<TSelection> ABefore,
                      std::unique_ptr<TSelection> AAfter, TText ADescription);
    ~TSelectionCommand() override;

    // Both raise what TSpriteDocument::SetSelection raises when the stored selection no
    // longer has the canvas size; the document then keeps its selection.
    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    // Both masks at one byte per pixel.
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    std::unique_ptr<TSelection> FBefore;
    std::unique_ptr<TSelection> FAfter;
    TText FDescription;
};

} // namespace qm
