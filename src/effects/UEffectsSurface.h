#pragma once
// The surface family: still effects that recolour a drawing with shades of its own palette or
// add matter and shadows to it, and the shade step they and other families share.

#include <cstdint>

namespace qm {

class TPalette;

// The palette index ASteps shades lighter (ASteps > 0) or darker (ASteps < 0) than AIndex: along
// the index's colour group when it has one (clamped to the group's ends), else the entry nearest
// to the colour mixed towards white or black. AIndex itself for 0, 0 steps or an index beyond
// the palette.
uint8_t ShadeStep(const TPalette& APalette, uint8_t AIndex, int32_t ASteps);

} // namespace qm
