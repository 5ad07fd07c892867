#include "model/UCompositeCommand.h"

namespace qm {

void TCompositeCommand::Add(std::unique_ptr<ICommand> ACommand)
{
    if (ACommand) FCommands.push_back(std::move(ACommand));
}

namespace {

// Runs AStep over the commands in order; when one raises, the commands already run are
// undone in reverse order (a failure there is dropped so the first error is the one that
// propagates) and the error goes on, leaving the document as it was before the run.
template <typename TStep>
void RunAllOrNone(std::vector<std::unique_ptr<ICommand>>& ACommands, TStep AStep)
{
    size_t done = 0;
    try {
        for (; done < ACommands.size(); ++done) AStep(*ACommands[done]);
    } catch (...) {
        while (done > 0) {
            --done;
            try {
                ACommands[done]->Undo();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace

void TCompositeCommand::Execute()
{
    RunAllOrNone(FCommands, [](ICommand& ACommand) { ACommand.Execute(); });
}

void TCompositeCommand::Undo()
{
    for (auto it = FCommands.rbegin(); it != FCommands.rend(); ++it) (*it)->Undo();
}

void TCompositeCommand::Redo()
{
    RunAllOrNone(FCommands, [](ICommand& ACommand) { ACommand.Redo(); });
}

int64_t TCompositeCommand::MemorySize() const
{
    int64_t total = 0;
    for (const auto& command : FCommands) total += command->MemorySize();
    return total;
}

} // namespace qm
