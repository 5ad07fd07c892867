#pragma once
// Makes an edit of a document's structure undoable without the edit knowing how to reverse
// itself: the structure is captured around the edit's first run, and undo and redo put the
// right capture back.

#include <functional>
#include <memory>
#include <string>

#include "model/UCommand.h"

namespace qm {

class TDocumentSnapshot;
class TSpriteDocument;

class TStructureCommand final : public ICommand {
public:
    // An empty AEdit raises std::invalid_argument.
    TStructureCommand(TSpriteDocument& ADocument, TText ADescription, std::function<void()> AEdit);
    ~TStructureCommand() override;

    // First run: captures, runs the edit (an edit that throws is rolled back and the error
    // propagates), captures again and drops the edit. Later runs restore the after capture.
    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    // 256 plus the captures held.
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    TText FDescription;
    std::function<void()> FEdit;
    std::unique_ptr<TDocumentSnapshot> FBefore;
    std::unique_ptr<TDocumentSnapshot> FAfter;
};

} // namespace qm
