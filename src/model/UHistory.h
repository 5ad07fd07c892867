#pragma once
// The undo and redo lists of one document, bounded by a memory budget, with the position
// at which the document was last saved.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/UCommand.h"

namespace qm {

class THistory {
public:
    using TChangeEvent = std::function<void(THistory&)>;

    explicit THistory(int64_t AMemoryLimit);
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;

    // Runs the command, then keeps it; when its Execute throws the history is untouched and
    // the command is destroyed.
    void Execute(std::unique_ptr<ICommand> ACommand);
    // A command whose Undo or Redo throws is dropped from the history (it belongs to neither
    // list any more); the document then counts as modified, OnChange fires and the error
    // propagates.
    void Undo();
    void Redo();
    void Clear();
    void MarkSaved();
    void MarkUnsaved();

    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    bool Modified() const { return FSavedPosition != Position(); }
    // The names of the next steps, made in the language in force from what each was made of.
    std::string UndoDescription() const;
    std::string RedoDescription() const;
    // The editor's active layer before and after the last executed command, when whoever ran
    // it moved the active layer; undo goes back to the first, redo to the second. The lists'
    // next steps answer false when nothing was recorded for them.
    void SetLastLayers(int32_t ABefore, int32_t AAfter);
    bool UndoLayers(int32_t& ABefore, int32_t& AAfter) const;
    bool RedoLayers(int32_t& ABefore, int32_t& AAfter) const;

    int64_t MemoryLimit() const { return FMemoryLimit; }
    void SetMemoryLimit(int64_t AValue);
    // The sum of the sizes the kept commands had when they were pushed.
    int64_t MemoryUsed() const { return FMemoryUsed; }
    const TChangeEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent AHandler) { FOnChange = std::move(AHandler); }

private:
    // A command's MemorySize may change after it was pushed (a snapshot command counts the
    // current canvas), so the size counted in is remembered and taken out again verbatim.
    struct TEntry {
        std::unique_ptr<ICommand> Command;
        int64_t Size = 0;
        int32_t LayerBefore = -1;
        int32_t LayerAfter = -1;
        TText Name;  // the command's, taken when it ran
    };
    static bool LayersOf(const std::vector<TEntry>& AList, int32_t& ABefore, int32_t& AAfter);

    int32_t Position() const { return static_cast<int32_t>(FUndo.size()) + FDropped; }
    void Trim();
    void Changed();
    // Takes the last command of AFrom, runs AAction on it and appends it to ATo.
    void Step(std::vector<TEntry>& AFrom, std::vector<TEntry>& ATo, void (ICommand::*AAction)());
    void DropFailed(int64_t ASize);

    std::vector<TEntry> FUndo;
    std::vector<TEntry> FRedo;
    int64_t FMemoryLimit;
    int64_t FMemoryUsed = 0;
    int32_t FSavedPosition = 0;
    int32_t FDropped = 0;
    TChangeEvent FOnChange;
};

} // namespace qm
