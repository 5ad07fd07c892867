#include "tools/UToolBase.h"

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TToolBase::TToolBase(TToolContext& AContext, std::string AId, std::string AName)
    : FContext(AContext), FId(std::move(AId)), FName(std::move(AName))
{
}

TToolBase::~TToolBase() = default;

std::string TToolBase::GetName() const { return Translate(FName); }

TBrushMask TToolBase::GetFootprint() const { return BuildBrushMask(1, false); }

void TToolBase::Cancel() { FContext.CancelEdit(); }

TToolOption* TToolBase::AddOption(std::unique_ptr<TToolOption> AOption)
{
    FOptions.push_back(std::move(AOption));
    return FOptions.back().get();
}

} // namespace qm
