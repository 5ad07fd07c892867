#pragma once
// Replaces the document's whole grid settings, keeping complete copies before and after.

#include <memory>
#include <string>

#include "model/UCommand.h"

namespace qm {

class TGridSettings;
class TSpriteDocument;

class TGridsCommand final : public ICommand {
public:
    // Copies the document's current settings now and takes AAfter.
    TGridsCommand(TSpriteDocument& ADocument, std::unique_ptr<TGridSettings> AAfter, TText ADescription);
    ~TGridsCommand() override;

    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override { return 512; }

private:
    TSpriteDocument& FDocument;
    std::unique_ptr<TGridSettings> FBefore;
    std::unique_ptr<TGridSettings> FAfter;
    TText FDescription;
};

} // namespace qm
