#pragma once
// Undoable changes of a document's nine-slice cuts: one command swaps the whole array.

#include <cstdint>
#include <string>

#include "model/UCommand.h"
#include "model/UNineSlice.h"

namespace qm {

class TSpriteDocument;
class THistory;

class TNineSliceCommand final : public ICommand {
public:
    // Keeps copies of both arrays; ADescription is already translated.
    TNineSliceCommand(TSpriteDocument& ADocument, TNineSlices ABefore, TNineSlices AAfter, TText ADescription);

    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    TNineSlices FBefore;
    TNineSlices FAfter;
    TText FDescription;
};

// Replaces the document's cuts by AAfter as one undo step; nothing when they are equal.
void ApplyNineSlices(TSpriteDocument& ADocument, THistory& AHistory, const TNineSlices& AAfter,
                     const std::string& ADescription);

} // namespace qm
