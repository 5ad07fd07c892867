#pragma once
// Automatic tile choice: for the terrain a map cell should show and the terrains around it,
// the tile of one terrain set whose centre and peering bits fit best. Equally good tiles are
// weighted by their probability with a hash of the cell and the map's seed, so the same cell
// of the same map always gets the same tile.
//
// An autotiler copies the candidate tiles of its set when it is made and never looks at the
// tileset again; its caches depend only on the requirement, so one autotiler serves a whole
// operation (a stroke, a fill, a preview, an export). One thread at a time.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileset.h"

namespace qm {

// A required bit that is not compared ("any"); tiles themselves hold -1 or a terrain index.
inline constexpr int32_t kAnyTerrain = -2;

struct TAutotileCandidate {
    TPoint Tile;           // sheet column and row
    int32_t Terrain = -1;  // centre terrain, -1 none
    TPeeringBits Bits = EmptyPeeringBits();
    double Probability = 1.0;
};

struct TAutotileChoice {
    TPoint Tile{-1, -1};  // (-1, -1) when no tile is chosen
    // The chosen tile matches exactly, or no tile was wanted.
    bool Exact = true;

    bool IsEmpty() const { return Tile.X < 0; }
};

// The neighbour cell (column, row offset; rows grow downwards) that a peering bit looks at.
TPoint PeeringOffset(TPeeringBit ABit);
// A value in [0, 1) that depends only on the cell and the seed (wrap-around unsigned hash).
double AutotileRandom(int32_t X, int32_t Y, uint32_t ASeed);
// The bits a cell requires, given its centre and the eight neighbour terrains (-1 none): -2
// for a bit the mode does not use and, with corners and sides, for a corner whose two flanking
// sides do not both continue the centre terrain.
TPeeringBits RequiredPeeringBits(TTerrainMode AMode, int32_t ACenter, const TPeeringBits& ANeighbours);

class TAutotiler {
public:
    // No candidates for a null tileset or a set index outside its terrain sets.
    TAutotiler(const TTileset* ATileset, int32_t ASet);

    TTerrainMode Mode() const { return FMode; }
    // The set's terrain tiles in row-then-column order; a later frame of an animated tile is
    // never one.
    const std::vector<TAutotileCandidate>& Candidates() const { return FCandidates; }

    // 0 is a perfect match; a wrong centre (outside corner mode) costs 100, each differing
    // compared bit 1.
    int32_t Mismatch(const TAutotileCandidate& ACandidate, int32_t ACenter, const TPeeringBits& ARequired) const;
    bool HasExact(int32_t ACenter, const TPeeringBits& ARequired);
    TAutotileChoice Choose(int32_t ACenter, const TPeeringBits& ARequired, int32_t X, int32_t Y, uint32_t ASeed);

private:
    struct TBest {
        std::vector<int32_t> Indexes;  // into FCandidates, in candidate order
        bool Exact = false;
    };
    // A centre and the required bits, with the bits the mode does not use as "any".
    struct TRequirement {
        std::array<int32_t, 9> Values{};
        friend bool operator==(const TRequirement&, const TRequirement&) = default;
    };
    struct TRequirementHash {
        size_t operator()(const TRequirement& AKey) const;
    };
    const TBest& BestCandidates(int32_t ACenter, const TPeeringBits& ARequired);

    TTerrainMode FMode = TTerrainMode::CornersAndSides;
    std::vector<TAutotileCandidate> FCandidates;
    std::array<bool, 8> FUsedBits{};  // the bits the mode compares
    // Outside corner mode, the candidates of each centre terrain (index terrain + 1), in
    // candidate order: a wrong centre costs more than all bits together, so when any candidate
    // has the wanted centre, the best are among these.
    std::vector<std::vector<int32_t>> FByCenter;
    std::unordered_map<TRequirement, TBest, TRequirementHash> FBest;
};

// The choices for a whole grid, row-major. In corner mode ATerrains holds the (AWidth + 1) x
// (AHeight + 1) vertex terrains, else one terrain per cell; outside the grid counts as -1.
std::vector<TAutotileChoice> ChooseTileGrid(TAutotiler& AAutotiler, int32_t AWidth, int32_t AHeight,
                                            const std::vector<int32_t>& ATerrains, uint32_t ASeed);

} // namespace qm
