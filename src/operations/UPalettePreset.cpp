/*
 * A library preset reads its palette file once, in the constructor. BuildFor turns it into the
 * palette to apply over the current one. A plain preset gives an unlocked copy, translated when it
 * is built in. A template instead keeps the current palette's colours and groups, but at the
 * preset's channel depth and within its colour limit, and can add a half-bright copy of each
 * colour.
 */
#include "operations/UPalettePreset.h"

#include <algorithm>

#include "algorithms/URgbaImage.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"

namespace qm {

uint8_t HalfBrightChannel(uint8_t AValue, int32_t ABits)
{
    // The value snaps to a level on the grid, the level is halved with integer division, and the
    // result maps back to 0–255. For example, with ABits 4 there are 15 steps: 255 gives level 15,
    // halved to 7, and 7 × 255 / 15 = 119. ABits is clamped to 1–8.
    const double steps = static_cast<double>((1 << std::clamp(ABits, 1, 8)) - 1);
    const int32_t level = RoundHalfEven(AValue * steps / 255.0);
    return static_cast<uint8_t>(RoundHalfEven((level / 2) * 255.0 / steps));
}

TPalettePreset::TPalettePreset(const std::string& AFileName, bool AReadOnly)
    : FFileName(AFileName), FPalette(TPalette::Create()), FReadOnly(AReadOnly)
{
    LoadPaletteFile(AFileName, *FPalette, FMeta);
}

TPalettePreset::~TPalettePreset() = default;

const std::string& TPalettePreset::Name() const { return FPalette->Name(); }

std::string TPalettePreset::DisplayName() const { return DisplayText().Shown(); }

TText TPalettePreset::DisplayText() const
{
    return FReadOnly ? TText::TranslateWithContext("palette", Name()) : TText::Verbatim(Name());
}

std::unique_ptr<TPalette> TPalettePreset::BuildFor(const TPalette& ACurrent) const
{
    if (!IsTemplate()) {
        auto copy = FPalette->Clone();
        copy->SetLocked(false);
        if (FReadOnly) {
            // The built-in files name their colours and groups in Italian, the source language.
            copy->SetPaletteName(DisplayName());
            // Colours are numbered from 1 to Count, and unnamed colours stay unnamed.
            for (int32_t i = 1; i <= copy->Count(); ++i)
                if (const std::string name = copy->GetName(i); !name.empty()) copy->SetName(i, Translate(name));
            for (int32_t g = 0; g < copy->GroupCount(); ++g) copy->RenameGroup(g, Translate(copy->GetGroup(g).Name));
        }
        return copy;
    }
    auto result = TPalette::Create();
    result->SetPaletteName(DisplayName());
    result->SetChannelBits(FPalette->ChannelBits());
    const int32_t limit = FPalette->MaxColors();
    // With half-bright, only half the limit is left for base colours. For example, a limit of 32
    // keeps at most 16 current colours, and their halves fill indices 17–32.
    const int32_t n = std::min(ACurrent.Count(), FMeta.HalfBright ? limit / 2 : limit);
    for (int32_t i = 1; i <= n; ++i) result->Add(ACurrent.GetColor(i), ACurrent.GetName(i));
    if (FMeta.HalfBright) {
        const int32_t bits = result->ChannelBits();
        for (int32_t i = 1; i <= n; ++i) {
            const TAlphaColor color = result->GetColor(i);
            result->Add(MakeAlphaColor(HalfBrightChannel(RedOf(color), bits), HalfBrightChannel(GreenOf(color), bits),
                                       HalfBrightChannel(BlueOf(color), bits), AlphaOf(color)),
                        std::string());
        }
    }
    for (int32_t g = 0; g < ACurrent.GroupCount(); ++g) {
        TPaletteGroup group = ACurrent.GetGroup(g);
        // Groups drop indices above n and are skipped once empty. The half-bright copies join no
        // group.
        std::erase_if(group.Indices, [n](uint8_t AIndex) { return AIndex > n; });
        if (!group.Indices.empty()) result->AddGroup(group.Name, group.Indices);
    }
    // The limit never falls below the number of colours added.
    result->SetMaxColors(std::max(limit, result->Count()));
    return result;
}

} // namespace qm
