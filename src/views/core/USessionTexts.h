#pragma once
// The texts the window shows about the active document's colours: the primary and secondary
// colour description and the palette's fill and depth.

#include <cstdint>
#include <string>

namespace qm {

class TPalette;

// One line per colour, "P" for the primary then "S" for the secondary, joined by a line break:
// the index and hexadecimal colour (with the entry's name when it has one), or the transparency
// for index 0 and indices past the palette.
std::string ColorLabelText(const TPalette& APalette, uint8_t APrimary, uint8_t ASecondary);
// "count/maximum", with the bits per channel when they are fewer than 8.
std::string PaletteInfoText(const TPalette& APalette);

} // namespace qm
