#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "tilegen/TerrainTestTilesets.h"
#include "tilegen/UAutotiler.h"

namespace qm {
namespace {

using test::AddTile;
using test::AllBits;
using test::Bits;
using test::MakeTerrainTileset;
using B = TPeeringBit;

TEST(AutotileRandom, MatchesTheHashOfCellAndSeed)
{
    // Values computed independently with Python's integers masked to 32 bits.
    struct TCase {
        int32_t X, Y;
        uint32_t Seed;
        double Expected;
    };
    const TCase cases[] = {
        {0, 0, 0, 0.0},
        {1, 0, 0, 0.6146618127822876},
        {0, 1, 0, 0.15762019157409668},
        {-1, -1, 0, 0.43935340642929077},
        {5, 7, 12345, 0.6773930191993713},
        {-3, 2, 0xFFFFFFFFu, 0.6369372010231018},
    };
    for (const TCase& c : cases) EXPECT_DOUBLE_EQ(AutotileRandom(c.X, c.Y, c.Seed), c.Expected) << c.X << "," << c.Y;
    for (int32_t y = -40; y < 40; ++y)
        for (int32_t x = -40; x < 40; ++x) {
            const double r = AutotileRandom(x, y, 0xDEADBEEFu);
            EXPECT_GE(r, 0.0);
            EXPECT_LT(r, 1.0);
        }
}

TEST(PeeringOffset, LooksAtTheNeighbourOfEachBit)
{
    const std::pair<B, TPoint> table[] = {{B::Right, {1, 0}},  {B::BottomRight, {1, 1}}, {B::Bottom, {0, 1}},
                                          {B::BottomLeft, {-1, 1}}, {B::Left, {-1, 0}},  {B::TopLeft, {-1, -1}},
                                          {B::Top, {0, -1}},   {B::TopRight, {1, -1}}};
    for (const auto& [bit, offset] : table) EXPECT_EQ(PeeringOffset(bit), offset) << static_cast<int>(bit);
}

TEST(RequiredPeeringBits, FollowsTheModeAndTheFlankingSides)
{
    // Neighbours: terrain 0 on every side, 1 on every corner.
    TPeeringBits around = AllBits(0);
    for (B corner : {B::BottomRight, B::BottomLeft, B::TopLeft, B::TopRight}) around[static_cast<size_t>(corner)] = 1;

    EXPECT_EQ(RequiredPeeringBits(TTerrainMode::Sides, 0, around), (TPeeringBits{0, -2, 0, -2, 0, -2, 0, -2}));
    EXPECT_EQ(RequiredPeeringBits(TTerrainMode::Corners, -1, around), (TPeeringBits{-2, 1, -2, 1, -2, 1, -2, 1}));
    // Both flanks continue the centre: the diagonals count.
    EXPECT_EQ(RequiredPeeringBits(TTerrainMode::CornersAndSides, 0, around), (TPeeringBits{0, 1, 0, 1, 0, 1, 0, 1}));
    // The right side differs: the two corners beside it are free.
    around[static_cast<size_t>(B::Right)] = -1;
    EXPECT_EQ(RequiredPeeringBits(TTerrainMode::CornersAndSides, 0, around),
              (TPeeringBits{-1, -2, 0, 1, 0, 1, 0, -2}));
}

TEST(TAutotiler, CollectsTheSetsTerrainTilesInReadingOrder)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Sides, TTerrainMode::CornersAndSides});
    AddTile(*tileset, 3, 1, 0, 0, AllBits(-1));                   // centre only
    AddTile(*tileset, 1, 0, 0, -1, Bits({{B::Right, 1}}));        // one used bit
    AddTile(*tileset, 0, 2, 0, -1, AllBits(-1));                  // nothing: no candidate
    AddTile(*tileset, 2, 0, 0, -1, Bits({{B::TopLeft, 0}}));      // only an unused bit: no candidate
    AddTile(*tileset, 0, 0, 1, 0, AllBits(0));                    // another set
    AddTile(*tileset, 2, 2, 0, 1, AllBits(1), 0.25);

    TAutotiler autotiler(tileset.get(), 0);
    EXPECT_EQ(autotiler.Mode(), TTerrainMode::Sides);
    const auto& candidates = autotiler.Candidates();
    ASSERT_EQ(candidates.size(), 3u);
    EXPECT_EQ(candidates[0].Tile, (TPoint{1, 0}));
    EXPECT_EQ(candidates[0].Terrain, -1);
    EXPECT_EQ(candidates[0].Bits, Bits({{B::Right, 1}}));
    EXPECT_EQ(candidates[1].Tile, (TPoint{3, 1}));
    EXPECT_EQ(candidates[2].Tile, (TPoint{2, 2}));
    EXPECT_DOUBLE_EQ(candidates[2].Probability, 0.25);

    EXPECT_TRUE(TAutotiler(nullptr, 0).Candidates().empty());
    EXPECT_TRUE(TAutotiler(tileset.get(), 2).Candidates().empty());
    EXPECT_TRUE(TAutotiler(tileset.get(), -1).Candidates().empty());
}

// A later frame of an animated tile is no tile of its own, whatever its record says: the
// autotiler never chooses it, even where it would fit best.
TEST(TAutotiler, ALaterFrameOfAnAnimatedTileIsNeverChosen)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides});
    AddTile(*tileset, 0, 0, 0, 0, AllBits(-1));
    tileset->Tile(0, 0)->SetFrames(3, 100);
    AddTile(*tileset, 1, 0, 0, 0, AllBits(0));  // frame 1: the only exact tile for a full centre
    AddTile(*tileset, 2, 0, 0, 1, AllBits(1));  // frame 2
    AddTile(*tileset, 3, 0, 0, 1, AllBits(-1));  // past the frames: a tile again
    TAutotiler autotiler(tileset.get(), 0);
    std::vector<TPoint> tiles;
    for (const TAutotileCandidate& candidate : autotiler.Candidates()) tiles.push_back(candidate.Tile);
    EXPECT_EQ(tiles, (std::vector<TPoint>{{0, 0}, {3, 0}}));
    EXPECT_FALSE(autotiler.HasExact(0, AllBits(0)));
    const TAutotileChoice choice = autotiler.Choose(0, AllBits(0), 5, 5, 1);
    EXPECT_EQ(choice.Tile, (TPoint{0, 0}));
    EXPECT_FALSE(choice.Exact);
}

TEST(TAutotiler, ASetWithoutTilesChoosesNothing)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides});
    TAutotiler autotiler(tileset.get(), 0);
    const TAutotileChoice wanted = autotiler.Choose(0, AllBits(0), 0, 0, 1);
    EXPECT_TRUE(wanted.IsEmpty());
    EXPECT_FALSE(wanted.Exact);
    const TAutotileChoice none = autotiler.Choose(-1, AllBits(-1), 0, 0, 1);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.Exact);
}

TEST(TAutotiler, ScoresOnlyWhatTheModeUses)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Sides, TTerrainMode::Corners, TTerrainMode::CornersAndSides});
    TAutotileCandidate tile{{0, 0}, 1, AllBits(0), 1.0};

    TAutotiler sides(tileset.get(), 0);
    // Corners differ, sides match: perfect.
    EXPECT_EQ(sides.Mismatch(tile, 1, {0, 5, 0, 5, 0, 5, 0, 5}), 0);
    EXPECT_EQ(sides.Mismatch(tile, 0, {0, 5, 0, 5, 0, 5, 0, 5}), 100);
    EXPECT_EQ(sides.Mismatch(tile, 1, {1, -2, -2, -2, 1, -2, -2, -2}), 2);

    TAutotiler corners(tileset.get(), 1);
    // Centre and sides are ignored.
    EXPECT_EQ(corners.Mismatch(tile, 7, {5, 0, 5, 0, 5, 0, 5, 0}), 0);
    EXPECT_EQ(corners.Mismatch(tile, 7, {5, 1, 5, 0, 5, 0, 5, 1}), 2);

    TAutotiler both(tileset.get(), 2);
    EXPECT_EQ(both.Mismatch(tile, 0, AllBits(1)), 108);
    EXPECT_EQ(both.Mismatch(tile, 1, AllBits(kAnyTerrain)), 0);
}

TEST(TAutotiler, AWrongCentreAlwaysLosesAgainstTheRightOne)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides});
    AddTile(*tileset, 0, 0, 0, 1, AllBits(0));    // every bit right, wrong centre
    AddTile(*tileset, 1, 0, 0, 0, AllBits(1));    // every bit wrong, right centre
    TAutotiler autotiler(tileset.get(), 0);
    const TAutotileChoice choice = autotiler.Choose(0, AllBits(0), 4, 4, 9);
    EXPECT_EQ(choice.Tile, (TPoint{1, 0}));
    EXPECT_FALSE(choice.Exact);
    EXPECT_FALSE(autotiler.HasExact(0, AllBits(0)));
    EXPECT_TRUE(autotiler.HasExact(0, AllBits(1)));
}

TEST(TAutotiler, CornerModeWantsATileOnlyWhereACornerCarriesTerrain)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Corners});
    AddTile(*tileset, 0, 0, 0, 0, Bits({{B::TopLeft, 0}}));
    TAutotiler autotiler(tileset.get(), 0);
    const TPeeringBits none = RequiredPeeringBits(TTerrainMode::Corners, -1, AllBits(-1));
    EXPECT_TRUE(autotiler.Choose(-1, none, 0, 0, 0).IsEmpty());
    EXPECT_TRUE(autotiler.Choose(-1, none, 0, 0, 0).Exact);
    const TPeeringBits one = RequiredPeeringBits(TTerrainMode::Corners, -1, Bits({{B::TopLeft, 0}}));
    const TAutotileChoice choice = autotiler.Choose(-1, one, 0, 0, 0);
    EXPECT_EQ(choice.Tile, (TPoint{0, 0}));
    EXPECT_TRUE(choice.Exact);
}

TEST(TAutotiler, EqualTilesAreDrawnByProbability)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Sides});
    AddTile(*tileset, 0, 0, 0, 0, AllBits(-1), 3.0);
    AddTile(*tileset, 1, 0, 0, 0, AllBits(-1), 1.0);
    TAutotiler autotiler(tileset.get(), 0);
    int32_t first = 0;
    const int32_t cells = 64 * 64;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const TAutotileChoice choice = autotiler.Choose(0, AllBits(-1), x, y, 77);
            EXPECT_TRUE(choice.Exact);
            if (choice.Tile == TPoint{0, 0}) ++first;
        }
    EXPECT_NEAR(static_cast<double>(first) / cells, 0.75, 0.03);

    // Without weight the first tile in reading order wins everywhere.
    auto zero = MakeTerrainTileset({TTerrainMode::Sides});
    AddTile(*zero, 1, 0, 0, 0, AllBits(-1), 0.0);
    AddTile(*zero, 0, 1, 0, 0, AllBits(-1), 0.0);
    TAutotiler unweighted(zero.get(), 0);
    for (int32_t x = 0; x < 50; ++x) EXPECT_EQ(unweighted.Choose(0, AllBits(-1), x, 3, 5).Tile, (TPoint{1, 0}));

    // A negative probability weighs nothing.
    auto negative = MakeTerrainTileset({TTerrainMode::Sides});
    AddTile(*negative, 0, 0, 0, 0, AllBits(-1), -1.0);
    AddTile(*negative, 1, 0, 0, 0, AllBits(-1), 2.0);
    TAutotiler signedWeights(negative.get(), 0);
    for (int32_t x = 0; x < 50; ++x) EXPECT_EQ(signedWeights.Choose(0, AllBits(-1), x, x, 11).Tile, (TPoint{1, 0}));
}

TEST(TAutotiler, TheSameCellGetsTheSameTileWithOrWithoutCaches)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides});
    for (int32_t i = 0; i < 4; ++i) AddTile(*tileset, i, 0, 0, 0, AllBits(0), 1.0 + i);
    TAutotiler warm(tileset.get(), 0);
    for (int32_t x = 0; x < 20; ++x) warm.Choose(0, AllBits(0), x, 0, 3);
    for (int32_t x = 0; x < 20; ++x) {
        TAutotiler cold(tileset.get(), 0);
        EXPECT_EQ(cold.Choose(0, AllBits(0), x, 2, 3).Tile, warm.Choose(0, AllBits(0), x, 2, 3).Tile);
        EXPECT_EQ(warm.Choose(0, AllBits(0), x, 2, 3).Tile, warm.Choose(0, AllBits(0), x, 2, 3).Tile);
    }
    // Another seed reshuffles the variants somewhere.
    bool differs = false;
    for (int32_t x = 0; x < 50 && !differs; ++x)
        differs = warm.Choose(0, AllBits(0), x, 0, 3).Tile != warm.Choose(0, AllBits(0), x, 0, 4).Tile;
    EXPECT_TRUE(differs);
}

// The best tiles looked for among the candidates of the wanted centre only, and kept per
// requirement, are what scoring every candidate gives: random sets of every mode, with random
// centres (some without tiles of their own), bits and probabilities, and random requirements
// that repeat, choose the tiles a plain scan of the candidates chooses.
TEST(TAutotiler, ChoosesWhatAScanOfEveryCandidateChooses)
{
    std::mt19937 random(23);
    const auto terrain = [&](int32_t ACount) { return static_cast<int32_t>(random() % static_cast<uint32_t>(ACount + 1)) - 1; };
    for (const TTerrainMode mode : {TTerrainMode::CornersAndSides, TTerrainMode::Corners, TTerrainMode::Sides}) {
        for (int32_t round = 0; round < 6; ++round) {
            const int32_t terrains = 2 + round % 3;
            auto tileset = MakeTerrainTileset({mode}, terrains + 1);
            for (int32_t i = 0; i < 60; ++i) {
                TPeeringBits bits{};
                for (int32_t& bit : bits) bit = terrain(terrains);
                // The last terrain has no tile of its own centre.
                AddTile(*tileset, i % 10, i / 10, 0, terrain(terrains - 1), bits, (random() % 4) * 0.5);
            }
            TAutotiler autotiler(tileset.get(), 0);
            const std::vector<TAutotileCandidate>& candidates = autotiler.Candidates();
            ASSERT_FALSE(candidates.empty());
            for (int32_t k = 0; k < 400; ++k) {
                const int32_t center = terrain(terrains);
                TPeeringBits required{};
                for (int32_t& bit : required) bit = random() % 5 == 0 ? kAnyTerrain : terrain(terrains);
                if (k % 3 == 0) required = RequiredPeeringBits(mode, center, required);
                // The plain scan: the lowest mismatch, and every candidate that has it, in order.
                int32_t minimum = INT32_MAX;
                std::vector<size_t> best;
                for (size_t i = 0; i < candidates.size(); ++i) {
                    const int32_t score = autotiler.Mismatch(candidates[i], center, required);
                    if (score < minimum) best.clear();
                    if (score <= minimum) {
                        minimum = score;
                        best.push_back(i);
                    }
                }
                const int32_t x = static_cast<int32_t>(random() % 50), y = static_cast<int32_t>(random() % 50);
                TAutotileChoice expected;
                // Corner mode wants a tile where a corner carries terrain, the others where the
                // centre does.
                const bool wanted = mode == TTerrainMode::Corners
                                        ? required[1] >= 0 || required[3] >= 0 || required[5] >= 0 || required[7] >= 0
                                        : center >= 0;
                if (wanted) {
                    expected.Exact = minimum == 0;
                    double sum = 0;
                    for (const size_t i : best) sum += std::max(0.0, candidates[i].Probability);
                    expected.Tile = candidates[best.back()].Tile;
                    if (sum <= 0) expected.Tile = candidates[best.front()].Tile;
                    double r = AutotileRandom(x, y, 9) * sum;
                    for (const size_t i : best) {
                        if (sum <= 0) break;
                        r -= std::max(0.0, candidates[i].Probability);
                        if (r < 0) {
                            expected.Tile = candidates[i].Tile;
                            break;
                        }
                    }
                }
                const TAutotileChoice chosen = autotiler.Choose(center, required, x, y, 9);
                ASSERT_EQ(chosen.Tile, expected.Tile) << "round " << round << ", requirement " << k;
                ASSERT_EQ(chosen.Exact, expected.Exact) << "round " << round << ", requirement " << k;
                ASSERT_EQ(autotiler.HasExact(center, required), minimum == 0) << "round " << round << ", requirement " << k;
            }
        }
    }
}

TEST(ChooseTileGrid, ALoneCellNeedsEmptySidesAndLeavesItsCornersFree)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides});
    // Corners set to another terrain: still an exact match, the flanking sides being empty.
    AddTile(*tileset, 2, 1, 0, 0, Bits({{B::BottomRight, 1}, {B::TopLeft, 1}}));
    AddTile(*tileset, 0, 0, 0, 0, AllBits(0));
    TAutotiler autotiler(tileset.get(), 0);
    const auto choices = ChooseTileGrid(autotiler, 1, 1, {0}, 0);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].Tile, (TPoint{2, 1}));
    EXPECT_TRUE(choices[0].Exact);
}

TEST(ChooseTileGrid, ADiagonalCountsOnlyBetweenTwoContinuingSides)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::CornersAndSides});
    // Inner-corner tile: all sides 0, bottom-right corner 1; and the plain full tile.
    AddTile(*tileset, 0, 0, 0, 0, AllBits(0));
    TPeeringBits inner = AllBits(0);
    inner[static_cast<size_t>(B::BottomRight)] = 1;
    AddTile(*tileset, 1, 0, 0, 0, inner);
    TAutotiler autotiler(tileset.get(), 0);
    // 3 x 3 of terrain 0 with terrain 1 at the bottom-right: the centre sees the diagonal.
    const std::vector<int32_t> grid = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    const auto choices = ChooseTileGrid(autotiler, 3, 3, grid, 0);
    ASSERT_EQ(choices.size(), 9u);
    EXPECT_EQ(choices[4].Tile, (TPoint{1, 0}));
    EXPECT_TRUE(choices[4].Exact);
    // With the right side of the centre broken, the diagonal no longer matters.
    const std::vector<int32_t> broken = {0, 0, 0, 0, 0, -1, 0, 0, 1};
    const auto other = ChooseTileGrid(autotiler, 3, 3, broken, 0);
    EXPECT_TRUE(other[5].IsEmpty());
    EXPECT_TRUE(other[5].Exact);
    EXPECT_FALSE(other[4].Exact);  // its right side must be empty, no tile has that
}

TEST(ChooseTileGrid, CornerModeReadsTheVertices)
{
    auto tileset = MakeTerrainTileset({TTerrainMode::Corners});
    AddTile(*tileset, 0, 0, 0, 0, Bits({{B::BottomRight, 0}}));
    AddTile(*tileset, 1, 0, 0, 0, Bits({{B::BottomLeft, 0}}));
    AddTile(*tileset, 2, 0, 0, 0, Bits({{B::TopRight, 0}}));
    AddTile(*tileset, 3, 0, 0, 0, Bits({{B::TopLeft, 0}}));
    TAutotiler autotiler(tileset.get(), 0);
    // 2 x 2 cells, 3 x 3 vertices, terrain on the middle vertex only.
    const std::vector<int32_t> vertices = {-1, -1, -1, -1, 0, -1, -1, -1, -1};
    const auto choices = ChooseTileGrid(autotiler, 2, 2, vertices, 0);
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0].Tile, (TPoint{0, 0}));
    EXPECT_EQ(choices[1].Tile, (TPoint{1, 0}));
    EXPECT_EQ(choices[2].Tile, (TPoint{2, 0}));
    EXPECT_EQ(choices[3].Tile, (TPoint{3, 0}));
    for (const auto& choice : choices) EXPECT_TRUE(choice.Exact);
}

} // namespace
} // namespace qm
