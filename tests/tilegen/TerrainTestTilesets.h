#pragma once
// Small tilesets for the autotiling tests: tiles are placed by hand with their terrain, peering
// bits and probability.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/UTileset.h"

namespace qm::test {

// A tileset with one terrain set per mode given, each with ATerrains terrains "T0", "T1", ...
inline std::unique_ptr<TTileset> MakeTerrainTileset(std::initializer_list<TTerrainMode> AModes, int32_t ATerrains = 2)
{
    auto tileset = TTileset::Create();
    for (TTerrainMode mode : AModes) {
        auto set = TTerrainSet::Create(mode);
        for (int32_t t = 0; t < ATerrains; ++t) set->Terrains().push_back(TTerrain::Create("T" + std::to_string(t), t % 8));
        tileset->TerrainSets().push_back(std::move(set));
    }
    return tileset;
}

// Bits given as (bit, terrain) pairs; every other bit -1.
inline TPeeringBits Bits(std::initializer_list<std::pair<TPeeringBit, int32_t>> AValues)
{
    TPeeringBits bits = EmptyPeeringBits();
    for (const auto& [bit, value] : AValues) bits[static_cast<size_t>(bit)] = value;
    return bits;
}

inline TPeeringBits AllBits(int32_t AValue)
{
    TPeeringBits bits;
    bits.fill(AValue);
    return bits;
}

inline void AddTile(TTileset& ATileset, int32_t AColumn, int32_t ARow, int32_t ASet, int32_t ATerrain,
                    const TPeeringBits& ABits, double AProbability = 1.0)
{
    TTileInfo& info = ATileset.EnsureTile(AColumn, ARow);
    info.TerrainSet = ASet;
    info.Terrain = ATerrain;
    info.Bits = ABits;
    info.Probability = AProbability;
}

// One tile for every combination a set of ATerrains terrains can require in its mode (each
// bit -1 or a terrain; with corners and sides a corner only between two sides of the centre
// terrain, else -1), laid out 32 per row from row AFirstRow. Returns the number of tiles.
inline int32_t AddEveryCombination(TTileset& ATileset, int32_t ASet, int32_t ATerrains, int32_t AFirstRow = 0)
{
    const TTerrainMode mode = ATileset.TerrainSets()[static_cast<size_t>(ASet)]->Mode();
    const int32_t values = ATerrains + 1;
    int32_t count = 0;
    auto add = [&](int32_t ACenter, const TPeeringBits& ABits) {
        AddTile(ATileset, count % 32, AFirstRow + count / 32, ASet, ACenter, ABits);
        ++count;
    };
    auto valueOf = [](int32_t ACode) { return ACode - 1; };
    if (mode == TTerrainMode::Corners) {
        for (int32_t code = 1; code < values * values * values * values; ++code) {
            TPeeringBits bits = EmptyPeeringBits();
            int32_t rest = code;
            for (size_t corner : {size_t{1}, size_t{3}, size_t{5}, size_t{7}}) {
                bits[corner] = valueOf(rest % values);
                rest /= values;
            }
            int32_t center = -1;
            for (size_t i = 1; i < 8 && center < 0; i += 2) center = bits[i];
            add(center, bits);
        }
        return count;
    }
    for (int32_t center = 0; center < ATerrains; ++center)
        for (int32_t code = 0; code < values * values * values * values; ++code) {
            TPeeringBits bits = EmptyPeeringBits();
            int32_t rest = code;
            for (size_t side : {size_t{0}, size_t{2}, size_t{4}, size_t{6}}) {
                bits[side] = valueOf(rest % values);
                rest /= values;
            }
            if (mode == TTerrainMode::Sides) {
                add(center, bits);
                continue;
            }
            std::vector<size_t> open;
            for (size_t corner : {size_t{1}, size_t{3}, size_t{5}, size_t{7}})
                if (bits[corner - 1] == center && bits[(corner + 1) % 8] == center) open.push_back(corner);
            int32_t combos = 1;
            for (size_t k = 0; k < open.size(); ++k) combos *= values;
            for (int32_t c = 0; c < combos; ++c) {
                TPeeringBits full = bits;
                int32_t r = c;
                for (size_t corner : open) {
                    full[corner] = valueOf(r % values);
                    r /= values;
                }
                add(center, full);
            }
        }
    return count;
}

} // namespace qm::test
