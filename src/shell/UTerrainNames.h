#pragma once
// The display names of the terrain modes and of the eight colour slots that terrains and
// frame-data types choose their colour from.

#include <array>
#include <string>

#include "model/UTileset.h"

namespace qm {

// "Angoli e lati (blob)", "Angoli", "Lati", translated.
std::string TerrainSetModeName(TTerrainMode AMode);
// The names of the slots of SlotColors in slot order, translated.
std::array<std::string, 8> TerrainColorNames();

} // namespace qm
