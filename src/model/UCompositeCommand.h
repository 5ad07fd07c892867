#pragma once
// Several commands run as one undo step under one description.

#include <memory>
#include <string>
#include <vector>

#include "model/UCommand.h"

namespace qm {

class TCompositeCommand final : public ICommand {
public:
    explicit TCompositeCommand(TText ADescription) : FDescription(std::move(ADescription)) {}

    void Add(std::unique_ptr<ICommand> ACommand);
    int32_t Count() const { return static_cast<int32_t>(FCommands.size()); }

    // Runs the commands in order; when one throws, those before it are undone again and the
    // error propagates, so a failed run leaves the document as it was.
    void Execute() override;
    // Undoes the commands in reverse order, stopping at the first that throws.
    void Undo() override;
    // Redoes the commands in order, all or none like Execute.
    void Redo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override;

private:
    std::vector<std::unique_ptr<ICommand>> FCommands;
    TText FDescription;
};

} // namespace qm
