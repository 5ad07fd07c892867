#include "views/core/USessionTexts.h"

#include "model/ULocalization.h"
#include "algorithms/URgbaImage.h"
#include "model/UPalette.h"

namespace qm {

namespace {

std::string ColorLine(const TPalette& APalette, const char* APrefix, uint8_t AIndex)
{
    if (AIndex == 0 || AIndex > APalette.Count()) return APrefix + Translate(" · trasparenza");
    const TAlphaColor color = APalette.DisplayColor(AIndex);
    std::string line = TranslateFmt("%s · %d · #%.2X%.2X%.2X", APrefix, static_cast<int32_t>(AIndex),
                                    static_cast<int32_t>(RedOf(color)), static_cast<int32_t>(GreenOf(color)),
                                    static_cast<int32_t>(BlueOf(color)));
    const std::string name = APalette.GetName(AIndex);
    if (!name.empty()) line += " · " + name;
    return line;
}

} // namespace

std::string ColorLabelText(const TPalette& APalette, uint8_t APrimary, uint8_t ASecondary)
{
    return ColorLine(APalette, "P", APrimary) + "\n" + ColorLine(APalette, "S", ASecondary);
}

std::string PaletteInfoText(const TPalette& APalette)
{
    std::string text = TranslateFmt("%d/%d", APalette.Count(), APalette.MaxColors());
    if (APalette.ChannelBits() < 8) text += TranslateFmt(" · %d bit", APalette.ChannelBits());
    return text;
}

} // namespace qm
