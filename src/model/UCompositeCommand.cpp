#include "model/UCompositeCommand.h"

namespace qm {

void TCompositeCommand::Add(std::unique_ptr<ICommand> ACommand)
{
    if (ACommand) FCommands.push_back(std::move(ACommand));
}

void TCompositeCommand::Execute()
{
    for (auto& command : FCommands) command->Execute();
}

void TCompositeCommand::Undo()
{
    for (auto it = FCommands.rbegin(); it != FCommands.rend(); ++it) (*it)->Undo();
}

void TCompositeCommand::Redo()
{
    for (auto& command : FCommands) command->Redo();
}

int64_t TCompositeCommand::MemorySize() const
{
    int64_t total = 0;
    for (const auto& command : FCommands) total += command->MemorySize();
    return total;
}

} // namespace qm
