#pragma once
// The surface family: still effects that recolour a drawing with shades of its own palette or
// add matter and shadows to it, and the shade step they and other families share.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"

namespace qm {

class TPalette;

// The palette index ASteps shades lighter (ASteps > 0) or darker (ASteps < 0) than AIndex: along
// the index's colour group when it has one (clamped to the group's ends), else the entry nearest
// to the colour mixed towards white or black. AIndex itself for 0, 0 steps or an index beyond
// the palette.
uint8_t ShadeStep(const TPalette& APalette, uint8_t AIndex, int32_t ASteps);
// Five opaque colours from darkest to lightest around ABase (entry 2): lightness spread by
// AContrast 0..100 (clamped), hues leaning cool in the shadows and warm in the lights; strong
// saturation is softened unless AKeepSaturation.
std::vector<TAlphaColor> ShadeRamp(TAlphaColor ABase, int32_t AContrast, bool AKeepSaturation);
// The display names of the terrain materials a fill can use, in enumeration order.
std::vector<std::string> MaterialFillChoices();

} // namespace qm
