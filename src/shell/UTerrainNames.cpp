/*
 * Gives translated display names for the terrain modes and the eight colour slots. Each call
 * translates again, so the names follow the language in force.
 */
#include "shell/UTerrainNames.h"

#include "model/ULocalization.h"

namespace qm {

std::string TerrainSetModeName(TTerrainMode AMode)
{
    switch (AMode) {
    case TTerrainMode::CornersAndSides: return Translate("Angoli e lati (blob)");
    case TTerrainMode::Corners: return Translate("Angoli");
    case TTerrainMode::Sides: return Translate("Lati");
    }
    // Reached only for a value outside the listed modes, giving an empty name.
    return {};
}

std::array<std::string, 8> TerrainColorNames()
{
    return {Translate("Verde"), Translate("Blu"),   Translate("Ambra"), Translate("Rosso"),
            Translate("Viola"), Translate("Ciano"), Translate("Rosa"),  Translate("Marrone")};
}

} // namespace qm
