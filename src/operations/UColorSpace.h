#pragma once
// Colours in hue, saturation and value, and colours written as hexadecimal text, for the colour
// picker and the colour dialog.

#include <cstdint>
#include <string>

#include "model/UCoreTypes.h"

namespace qm {

// Hue in degrees [0, 360), saturation and value in 0..1.
void RgbToHsv(uint8_t ARed, uint8_t AGreen, uint8_t ABlue, double& AHue, double& ASat, double& AVal);
// Channels rounded with halves to even; the alpha goes in the top byte.
TAlphaColor HsvToRgb(double AHue, double ASat, double AVal, uint8_t AAlpha);
// "#RRGGBB" for an opaque colour, "#RRGGBBAA" otherwise, upper case.
std::string ColorHexText(TAlphaColor AColor);
// Blanks around and one leading "#" are ignored; six digits are RRGGBB (opaque), eight RRGGBBAA.
// False for anything else.
bool TryParseColorHex(const std::string& AText, TAlphaColor& AColor);

// Opacity percent fields: round(alpha * 100 / 255), and round(percent * 255 / 100) within 0..255.
int32_t OpacityToPercent(uint8_t AAlpha);
uint8_t PercentToOpacity(int32_t APercent);

} // namespace qm
