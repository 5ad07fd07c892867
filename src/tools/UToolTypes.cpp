#include "tools/UToolTypes.h"

#include <algorithm>

namespace qm {

TToolOption::TToolOption(std::string AId, std::string ACaption, TToolOptionKind AKind, int32_t AMin, int32_t AMax,
                         int32_t AValue)
    : FId(std::move(AId)), FCaption(std::move(ACaption)), FKind(AKind), FMinValue(AMin), FMaxValue(AMax),
      FValue(std::clamp(AValue, AMin, AMax))
{
}

std::unique_ptr<TToolOption> TToolOption::CreateNumber(std::string AId, std::string ACaption, int32_t AMin,
                                                       int32_t AMax, int32_t ADefault)
{
    // A reversed range would make std::clamp undefined; an inverted range collapses to AMin.
    return std::unique_ptr<TToolOption>(new TToolOption(std::move(AId), std::move(ACaption), TToolOptionKind::Number,
                                                        AMin, std::max(AMin, AMax), ADefault));
}

std::unique_ptr<TToolOption> TToolOption::CreateToggle(std::string AId, std::string ACaption, bool ADefault)
{
    return std::unique_ptr<TToolOption>(
        new TToolOption(std::move(AId), std::move(ACaption), TToolOptionKind::Toggle, 0, 1, ADefault ? 1 : 0));
}

std::unique_ptr<TToolOption> TToolOption::CreateChoice(std::string AId, std::string ACaption,
                                                       std::vector<std::string> AChoices, int32_t ADefault)
{
    const int32_t last = std::max<int32_t>(0, static_cast<int32_t>(AChoices.size()) - 1);
    auto option = std::unique_ptr<TToolOption>(
        new TToolOption(std::move(AId), std::move(ACaption), TToolOptionKind::Choice, 0, last, ADefault));
    option->FChoices = std::move(AChoices);
    return option;
}

void TToolOption::SetValue(int32_t AValue)
{
    const int32_t clamped = std::clamp(AValue, FMinValue, FMaxValue);
    if (clamped == FValue) return;
    FValue = clamped;
    if (FOnChange) FOnChange(*this);
}

} // namespace qm
