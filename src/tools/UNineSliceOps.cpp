#include "tools/UNineSliceOps.h"

#include <memory>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"

namespace qm {

TNineSliceCommand::TNineSliceCommand(TSpriteDocument& ADocument, TNineSlices ABefore, TNineSlices AAfter,
                                     TText ADescription)
    : FDocument(ADocument), FBefore(std::move(ABefore)), FAfter(std::move(AAfter)),
      FDescription(std::move(ADescription))
{
}

void TNineSliceCommand::Execute() { FDocument.SetNineSlices(FAfter); }

void TNineSliceCommand::Undo() { FDocument.SetNineSlices(FBefore); }

int64_t TNineSliceCommand::MemorySize() const
{
    return static_cast<int64_t>(FBefore.size() + FAfter.size()) * 24 + 64;
}

void ApplyNineSlices(TSpriteDocument& ADocument, THistory& AHistory, const TNineSlices& AAfter,
                     const std::string& ADescription)
{
    if (SameNineSlices(ADocument.NineSlices(), AAfter)) return;
    AHistory.Execute(std::make_unique<TNineSliceCommand>(ADocument, ADocument.NineSlices(), AAfter, ADescription));
}

} // namespace qm
