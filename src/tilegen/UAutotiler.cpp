/*
 * Chooses tiles of one terrain set for map cells from the terrains around them. The constructor
 * copies the set's terrain tiles into candidates and, outside corner mode, groups them by centre
 * terrain. BestCandidates scores candidates with Mismatch and caches the lowest-scoring ones for
 * each distinct requirement. Choose picks among those by probability, using AutotileRandom on the
 * cell and seed. RequiredPeeringBits turns neighbour terrains into a requirement, and
 * ChooseTileGrid applies both steps to a whole terrain array.
 */
#include "tilegen/UAutotiler.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qm {

namespace {

// Indexed by the peering bit's value, going clockwise from the right-hand neighbour with rows
// growing downwards; the odd entries are the diagonals, which the corner loops below rely on.
constexpr std::array<TPoint, 8> kOffsets = {
    TPoint{1, 0}, TPoint{1, 1}, TPoint{0, 1}, TPoint{-1, 1}, TPoint{-1, 0}, TPoint{-1, -1}, TPoint{0, -1}, TPoint{1, -1}};

constexpr size_t Index(TPeeringBit ABit) { return static_cast<size_t>(ABit); }

// The two side bits next to a corner bit: the sides one step before and after it.
constexpr TPeeringBit FlankBefore(size_t ACorner) { return static_cast<TPeeringBit>((ACorner + 7) % 8); }
constexpr TPeeringBit FlankAfter(size_t ACorner) { return static_cast<TPeeringBit>((ACorner + 1) % 8); }

} // namespace

TPoint PeeringOffset(TPeeringBit ABit) { return kOffsets[Index(ABit)]; }

double AutotileRandom(int32_t X, int32_t Y, uint32_t ASeed)
{
    // Unsigned multiplication wraps, so negative coordinates are valid and map to their own hash;
    // the shift and multiply steps that follow spread the bits.
    uint32_t h = ASeed ^ (static_cast<uint32_t>(X) * 73856093u) ^ (static_cast<uint32_t>(Y) * 19349663u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Keeps the top 24 bits and divides by 2^24, so the result is at least 0 and below 1.
    return static_cast<double>(h >> 8) / 16777216.0;
}

TPeeringBits RequiredPeeringBits(TTerrainMode AMode, int32_t ACenter, const TPeeringBits& ANeighbours)
{
    TPeeringBits result{};
    for (size_t i = 0; i < 8; ++i) {
        const auto bit = static_cast<TPeeringBit>(i);
        // A bit the mode never compares becomes "any", so it cannot add to a mismatch.
        if (!TerrainModeUsesBit(AMode, bit))
            result[i] = kAnyTerrain;
        else if (AMode != TTerrainMode::CornersAndSides || !IsCornerBit(bit))
            result[i] = ANeighbours[i];
        else
            result[i] = ANeighbours[Index(FlankBefore(i))] == ACenter && ANeighbours[Index(FlankAfter(i))] == ACenter
                            ? ANeighbours[i]
                            : kAnyTerrain;
    }
    return result;
}

TAutotiler::TAutotiler(const TTileset* ATileset, int32_t ASet)
{
    // On early return the autotiler has no candidates and every FUsedBits entry is false, so
    // Choose returns empty choices.
    if (!ATileset || ASet < 0 || ASet >= static_cast<int32_t>(ATileset->TerrainSets().size())) return;
    FMode = ATileset->TerrainSets()[static_cast<size_t>(ASet)]->Mode();
    for (const TPoint& position : ATileset->TilePositions()) {
        const TTileInfo* info = ATileset->Tile(position.X, position.Y);
        if (!info || info->TerrainSet != ASet) continue;
        // A later frame of an animated tile is no tile of its own: placing it would show one
        // frame standing still, and the exports define no such tile.
        if (ATileset->FrameOwner(position.X, position.Y).X >= 0) continue;
        // A tile qualifies through a centre terrain or through any bit the mode compares; a tile
        // with neither is skipped.
        bool terrain = info->Terrain >= 0;
        for (size_t i = 0; i < 8 && !terrain; ++i)
            terrain = TerrainModeUsesBit(FMode, static_cast<TPeeringBit>(i)) && info->Bits[i] >= 0;
        if (terrain) FCandidates.push_back({position, info->Terrain, info->Bits, info->Probability});
    }
    for (size_t i = 0; i < 8; ++i) FUsedBits[i] = TerrainModeUsesBit(FMode, static_cast<TPeeringBit>(i));
    // Corner mode ignores the centre, so FByCenter stays empty and BestCandidates scores every
    // candidate.
    if (FMode == TTerrainMode::Corners) return;
    for (size_t i = 0; i < FCandidates.size(); ++i) {
        const int32_t terrain = FCandidates[i].Terrain;
        if (terrain < 0) continue;
        // Slot terrain + 1 holds terrain t; slot 0 stays empty because candidates with no centre
        // are skipped above.
        if (FByCenter.size() <= static_cast<size_t>(terrain) + 1) FByCenter.resize(static_cast<size_t>(terrain) + 2);
        FByCenter[static_cast<size_t>(terrain) + 1].push_back(static_cast<int32_t>(i));
    }
}

size_t TAutotiler::TRequirementHash::operator()(const TRequirement& AKey) const
{
    uint64_t h = 0x9E3779B97F4A7C15u;
    // Folds all nine values in order, so the same centre and bits in different positions hash
    // differently.
    for (const int32_t value : AKey.Values) h = (h ^ static_cast<uint32_t>(value)) * 0x100000001B3u + (h >> 29);
    return static_cast<size_t>(h);
}

int32_t TAutotiler::Mismatch(const TAutotileCandidate& ACandidate, int32_t ACenter,
                             const TPeeringBits& ARequired) const
{
    // Example with centre 2 and a candidate of centre 1 that differs on two compared bits: 100 + 2
    // = 102.
    int32_t score = FMode == TTerrainMode::Corners || ACandidate.Terrain == ACenter ? 0 : 100;
    for (size_t i = 0; i < 8; ++i)
        if (ARequired[i] != kAnyTerrain && FUsedBits[i] && ACandidate.Bits[i] != ARequired[i]) ++score;
    return score;
}

const TAutotiler::TBest& TAutotiler::BestCandidates(int32_t ACenter, const TPeeringBits& ARequired)
{
    // Bits the mode does not compare, and the centre in corner mode, make no difference, so
    // requirements that differ only there share one entry.
    TRequirement key;
    key.Values[0] = FMode == TTerrainMode::Corners ? 0 : ACenter;
    for (size_t i = 0; i < 8; ++i) key.Values[i + 1] = FUsedBits[i] ? ARequired[i] : kAnyTerrain;
    // unordered_map keeps element references valid across rehashing and nothing is erased, so the
    // reference returned here stays usable for the autotiler's lifetime.
    if (auto found = FBest.find(key); found != FBest.end()) return found->second;
    TBest best;
    int32_t minimum = std::numeric_limits<int32_t>::max();
    // A lower score restarts the list and an equal score appends, so ties keep candidate order.
    const auto consider = [&](int32_t AIndex) {
        const int32_t score = Mismatch(FCandidates[static_cast<size_t>(AIndex)], ACenter, ARequired);
        if (score < minimum) {
            minimum = score;
            best.Indexes.assign(1, AIndex);
        } else if (score == minimum) {
            best.Indexes.push_back(AIndex);
        }
    };
    const size_t center = static_cast<size_t>(ACenter) + 1;
    // When no candidate has the wanted centre, every candidate costs 100 for the centre, so all of
    // them are scored to find the best bits.
    if (FMode != TTerrainMode::Corners && ACenter >= 0 && center < FByCenter.size() && !FByCenter[center].empty()) {
        for (const int32_t index : FByCenter[center]) consider(index);
    } else {
        for (size_t i = 0; i < FCandidates.size(); ++i) consider(static_cast<int32_t>(i));
    }
    // With no candidates, minimum stays at the int32 maximum and Exact is false with no indexes;
    // Choose returns before reaching that case.
    best.Exact = minimum == 0;
    return FBest.emplace(key, std::move(best)).first->second;
}

bool TAutotiler::HasExact(int32_t ACenter, const TPeeringBits& ARequired)
{
    return BestCandidates(ACenter, ARequired).Exact;
}

TAutotileChoice TAutotiler::Choose(int32_t ACenter, const TPeeringBits& ARequired, int32_t X, int32_t Y,
                                   uint32_t ASeed)
{
    TAutotileChoice choice;
    if (FMode == TTerrainMode::Corners) {
        bool anyCorner = false;
        // Odd indexes are the four corners; a cell whose corners all lack terrain wants no tile,
        // and the choice stays empty and exact.
        for (size_t i = 1; i < 8; i += 2) anyCorner = anyCorner || ARequired[i] >= 0;
        if (!anyCorner) return choice;
    } else if (ACenter < 0) {
        return choice;
    }
    // From here a tile is wanted, so having no candidates reports an inexact empty choice.
    choice.Exact = false;
    if (FCandidates.empty()) return choice;
    const TBest& best = BestCandidates(ACenter, ARequired);
    choice.Exact = best.Exact;
    double sum = 0.0;
    // Negative probabilities count as 0; if every weight is 0, the first best candidate is taken.
    for (int32_t index : best.Indexes) sum += std::max(0.0, FCandidates[static_cast<size_t>(index)].Probability);
    if (sum <= 0.0) {
        choice.Tile = FCandidates[static_cast<size_t>(best.Indexes.front())].Tile;
        return choice;
    }
    // Example with weights 1 and 3: sum 4; a random value of 0.5 gives r = 2; subtracting 1 leaves
    // 1, and subtracting 3 reaches -2, so the second candidate is chosen.
    double r = AutotileRandom(X, Y, ASeed) * sum;
    for (int32_t index : best.Indexes) {
        r -= std::max(0.0, FCandidates[static_cast<size_t>(index)].Probability);
        if (r < 0.0) {
            choice.Tile = FCandidates[static_cast<size_t>(index)].Tile;
            return choice;
        }
    }
    // Reached only when floating-point rounding keeps r from dropping below zero.
    choice.Tile = FCandidates[static_cast<size_t>(best.Indexes.back())].Tile;
    return choice;
}

std::vector<TAutotileChoice> ChooseTileGrid(TAutotiler& AAutotiler, int32_t AWidth, int32_t AHeight,
                                            const std::vector<int32_t>& ATerrains, uint32_t ASeed)
{
    std::vector<TAutotileChoice> result;
    if (AWidth <= 0 || AHeight <= 0) return result;
    result.reserve(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight));
    const bool corners = AAutotiler.Mode() == TTerrainMode::Corners;
    // Entries the array does not hold count as no terrain, like positions outside the grid.
    auto at = [&](int32_t X, int32_t Y, int32_t AColumns, int32_t ARows) {
        // AColumns and ARows give the row length of the array, which is one wider and taller in
        // corner mode.
        if (X < 0 || Y < 0 || X >= AColumns || Y >= ARows) return -1;
        const size_t index = static_cast<size_t>(Y) * static_cast<size_t>(AColumns) + static_cast<size_t>(X);
        return index < ATerrains.size() ? ATerrains[index] : -1;
    };
    for (int32_t r = 0; r < AHeight; ++r)
        for (int32_t c = 0; c < AWidth; ++c) {
            TPeeringBits neighbours = EmptyPeeringBits();
            int32_t center = -1;
            if (corners) {
                // Cell (c, r) reads its four corner vertices (c, r), (c + 1, r), (c + 1, r + 1)
                // and (c, r + 1) from the (AWidth + 1)-wide vertex array; the centre stays -1.
                neighbours[Index(TPeeringBit::TopLeft)] = at(c, r, AWidth + 1, AHeight + 1);
                neighbours[Index(TPeeringBit::TopRight)] = at(c + 1, r, AWidth + 1, AHeight + 1);
                neighbours[Index(TPeeringBit::BottomRight)] = at(c + 1, r + 1, AWidth + 1, AHeight + 1);
                neighbours[Index(TPeeringBit::BottomLeft)] = at(c, r + 1, AWidth + 1, AHeight + 1);
            } else {
                // Neighbours outside the grid read as -1, so edge cells require no terrain on
                // those sides.
                center = at(c, r, AWidth, AHeight);
                for (size_t i = 0; i < 8; ++i)
                    neighbours[i] = at(c + kOffsets[i].X, r + kOffsets[i].Y, AWidth, AHeight);
            }
            // Cells are pushed in row-major order, so result[r * AWidth + c] is the choice for
            // cell (c, r).
            result.push_back(AAutotiler.Choose(
                center, RequiredPeeringBits(AAutotiler.Mode(), center, neighbours), c, r, ASeed));
        }
    return result;
}

} // namespace qm
