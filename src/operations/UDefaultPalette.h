#pragma once
// The 16 colours a new document gets when no preset is chosen.

#include <array>
#include <string>

#include "model/UCoreTypes.h"

namespace qm {

class TPalette;

struct TNamedColor {
    TAlphaColor Color = 0;
    // The Italian name, translated where the palette is built.
    const char* Name = "";
};

const std::array<TNamedColor, 16>& DefaultPaletteColors();
// Appends the 16 colours with translated names, names the palette "Quillmere 16" and adds the
// four groups of greys, warm colours, greens and blues.
void BuildDefaultPalette(TPalette& APalette);

} // namespace qm
