#pragma once
// LDtk expresses terrains as IntGrid values and picks tiles with auto-layer rules: a 3 x 3
// pattern of required neighbour values and the tiles a rule may place. This module turns a
// terrain set into such rules, says which sets LDtk can express, and lists (translated) what an
// LDtk export of a tileset loses or approximates.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class TSpriteDocument;
class TTileset;

// The pattern value that forbids every terrain of the set in a cell (LDtk's "nothing").
inline constexpr int32_t kLdtkNothing = -1000001;

struct TLdtkRule {
    // The neighbourhood in row-major order, top-left first, the centre at index 4: 0 = any,
    // k + 1 = terrain k, kLdtkNothing = no terrain of the set.
    std::array<int32_t, 9> Pattern{};
    std::vector<int32_t> Tiles;          // tile ids, row x Columns + column
    std::vector<double> Probabilities;  // one per tile
};

// A set whose mode is not Corners and that has a terrain. An index outside the terrain sets
// raises std::out_of_range.
bool LdtkTerrainSetUsable(const TTileset& ATileset, int32_t ASet);

// The rules of terrain set ASet, in the order of the first tile showing each pattern; each rule
// lists its tiles by row, then column.
std::vector<TLdtkRule> LdtkRules(const TSpriteDocument& ADocument, int32_t ASet);

// Translated warnings; empty for a document without a tileset.
std::vector<std::string> LdtkExportWarnings(const TSpriteDocument& ADocument);

} // namespace qm
