#include "model/UDirectionTags.h"

#include <algorithm>

#include "model/USpriteDocument.h"

namespace qm {

std::vector<std::string> DirectionalAnimationNames(const TSpriteDocument& ADocument)
{
    std::vector<std::string> names;
    for (int32_t t = 0; t < ADocument.TagCount(); ++t) {
        const TAnimTag& tag = ADocument.GetTag(t);
        if (tag.Facing() != TFacing::None && std::find(names.begin(), names.end(), tag.Name()) == names.end())
            names.push_back(tag.Name());
    }
    return names;
}

int32_t FindDirectionTag(const TSpriteDocument& ADocument, const std::string& AName, TFacing AFacing,
                         int32_t& AIndex)
{
    AIndex = ADocument.IndexOfTag(AName, AFacing);
    if (AIndex >= 0) return 1;
    const TFacing source = MirrorSourceFacing(AFacing, ADocument.Directions().DrawnSide);
    if (source != TFacing::None) {
        AIndex = ADocument.IndexOfTag(AName, source);
        if (AIndex >= 0) return 2;
    }
    AIndex = -1;
    return 0;
}

std::vector<TDerivedDirection> DerivedDirections(const TSpriteDocument& ADocument)
{
    std::vector<TDerivedDirection> derived;
    if (!ADocument.Directions().Enabled()) return derived;
    const auto facings = ADocument.Directions().Facings();
    for (const std::string& name : DirectionalAnimationNames(ADocument))
        for (TFacing facing : facings) {
            int32_t index = -1;
            if (FindDirectionTag(ADocument, name, facing, index) == 2) derived.push_back({name, facing, index});
        }
    return derived;
}

void TagFacingGuesses(const TSpriteDocument& ADocument, std::vector<std::string>& ABases,
                      std::vector<TFacing>& AFacings)
{
    ABases.clear();
    AFacings.clear();
    const bool numbers = ADocument.Directions().Naming == TDirectionNaming::Numbers;
    for (int32_t t = 0; t < ADocument.TagCount(); ++t) {
        const TAnimTag& tag = ADocument.GetTag(t);
        std::string base = tag.Name();
        TFacing facing = TFacing::None;
        if (tag.Facing() == TFacing::None) SplitFacingSuffix(tag.Name(), base, facing, numbers);
        ABases.push_back(std::move(base));
        AFacings.push_back(facing);
    }
}

} // namespace qm
