/*
 * Holds what every tool shares: the context, the id, the untranslated name and an owned list of
 * options. GetName translates the stored name on each call. Cancel hands off to the context's
 * CancelEdit. AddOption keeps ownership and returns a borrowed pointer, which stays valid while
 * the option is in the list and until TakeOption hands the option back out.
 */
#include "tools/UToolBase.h"

#include <algorithm>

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
    // Growing the vector moves only the unique_ptrs, so earlier returned pointers keep pointing at
    // their options.
    return FOptions.back().get();
}

std::unique_ptr<TToolOption> TToolBase::TakeOption(const TToolOption* AOption)
{
    const auto found = std::find_if(FOptions.begin(), FOptions.end(),
                                    [AOption](const std::unique_ptr<TToolOption>& AEntry) { return AEntry.get() == AOption; });
    // A pointer the list does not hold gives null and leaves the list unchanged.
    if (found == FOptions.end()) return nullptr;
    std::unique_ptr<TToolOption> option = std::move(*found);
    FOptions.erase(found);
    return option;
}

} // namespace qm
