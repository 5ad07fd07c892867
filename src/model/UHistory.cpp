/*
 * Keeps executed commands on an undo list and undone ones on a redo list. Each entry holds the
 * size counted for it and an optional active-layer pair. Position, the undo count plus trimmed
 * entries, is compared with the saved position to answer Modified. Execute, Undo, Redo, Clear, the
 * save marks and SetMemoryLimit end in Changed, which fires OnChange.
 */
#include "model/UHistory.h"

namespace qm {

THistory::THistory(int64_t AMemoryLimit) : FMemoryLimit(AMemoryLimit) {}

void THistory::Changed()
{
    if (FOnChange) FOnChange(*this);
}

void THistory::Execute(std::unique_ptr<ICommand> ACommand)
{
    if (!ACommand) return;
    // Runs before any list is touched, so a throwing command leaves the history as it was and is
    // destroyed with ACommand.
    ACommand->Execute();
    for (const auto& entry : FRedo) FMemoryUsed -= entry.Size;
    FRedo.clear();
    // The saved state lay in the redo list that was just cleared and can no longer be reached. For
    // example, 3 undo steps with the save at 5 leave no position equal to 5.
    if (FSavedPosition > Position()) FSavedPosition = -1;
    const int64_t size = ACommand->MemorySize();
    TText name = ACommand->Name();
    FUndo.push_back({std::move(ACommand), size, -1, -1, std::move(name)});
    FMemoryUsed += size;
    Trim();
    Changed();
}

void THistory::DropFailed(int64_t ASize)
{
    FMemoryUsed -= ASize;
    // -1 never equals Position, so the document counts as modified from now on.
    FSavedPosition = -1;
    Changed();
}

void THistory::Step(std::vector<TEntry>& AFrom, std::vector<TEntry>& ATo, void (ICommand::*AAction)())
{
    if (AFrom.empty()) return;
    TEntry entry = std::move(AFrom.back());
    AFrom.pop_back();
    try {
        (entry.Command.get()->*AAction)();
    } catch (...) {
        DropFailed(entry.Size);
        throw;
    }
    ATo.push_back(std::move(entry));
    Changed();
}

void THistory::SetLastLayers(int32_t ABefore, int32_t AAfter)
{
    if (FUndo.empty()) return;
    FUndo.back().LayerBefore = ABefore;
    FUndo.back().LayerAfter = AAfter;
}

bool THistory::LayersOf(const std::vector<TEntry>& AList, int32_t& ABefore, int32_t& AAfter)
{
    if (AList.empty() || AList.back().LayerBefore < 0) return false;
    ABefore = AList.back().LayerBefore;
    AAfter = AList.back().LayerAfter;
    return true;
}

bool THistory::UndoLayers(int32_t& ABefore, int32_t& AAfter) const { return LayersOf(FUndo, ABefore, AAfter); }
bool THistory::RedoLayers(int32_t& ABefore, int32_t& AAfter) const { return LayersOf(FRedo, ABefore, AAfter); }

void THistory::Undo() { Step(FUndo, FRedo, &ICommand::Undo); }

void THistory::Redo() { Step(FRedo, FUndo, &ICommand::Redo); }

void THistory::Clear()
{
    FUndo.clear();
    FRedo.clear();
    FMemoryUsed = 0;
    FDropped = 0;
    // Position is 0 after clearing too, so the document counts as unmodified.
    FSavedPosition = 0;
    Changed();
}

void THistory::MarkSaved()
{
    FSavedPosition = Position();
    Changed();
}

void THistory::MarkUnsaved()
{
    FSavedPosition = -1;
    Changed();
}

std::string THistory::UndoDescription() const
{
    return FUndo.empty() ? std::string() : FUndo.back().Name.Shown();
}

std::string THistory::RedoDescription() const
{
    return FRedo.empty() ? std::string() : FRedo.back().Name.Shown();
}

void THistory::SetMemoryLimit(int64_t AValue)
{
    FMemoryLimit = AValue;
    Trim();
    Changed();
}

// The newest command always stays, however large; the redo list is never trimmed.
void THistory::Trim()
{
    size_t drop = 0;
    // Drops the oldest first. With limit 1000 and sizes 600, 300, 400, only the 600 goes, leaving
    // 700 used.
    while (FMemoryUsed > FMemoryLimit && FUndo.size() - drop > 1) {
        FMemoryUsed -= FUndo[drop].Size;
        ++drop;
    }
    if (drop == 0) return;
    FUndo.erase(FUndo.begin(), FUndo.begin() + static_cast<ptrdiff_t>(drop));
    FDropped += static_cast<int32_t>(drop);
}

} // namespace qm
