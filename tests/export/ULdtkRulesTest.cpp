/*
 * Checks how terrain tiles become LDtk auto-rules and which loss warnings the export reports. Each
 * rule has a 3 x 3 row-major pattern with the centre at index 4: values are terrain + 1,
 * `kLdtkNothing` forbids every terrain, and 0 leaves a cell free. Tiles with equal patterns share
 * one rule. Other tests cover which sets are usable and the warning text for corner sets,
 * animations, transposed cells, non-square tiles and collisions.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "export/TileExportTestSupport.h"
#include "export/ULdtkRules.h"

namespace qm {
namespace {

using namespace qm::test;

// N in a pattern means no terrain of the set may be there.
constexpr int32_t N = kLdtkNothing;
using TPattern = std::array<int32_t, 9>;

void SetBits(TTileInfo& AInfo, std::initializer_list<std::pair<TPeeringBit, int32_t>> ABits)
{
    for (const auto& [bit, terrain] : ABits) AInfo.Bits[static_cast<size_t>(bit)] = terrain;
}

// Unlike the export test's helper, this one leaves the peering bits unset, so each test chooses
// them itself.
TTileInfo& AddTile(TTileset& ATileset, int32_t AColumn, int32_t ARow, int32_t ASet, int32_t ATerrain)
{
    TTileInfo& info = ATileset.EnsureTile(AColumn, ARow);
    info.TerrainSet = ASet;
    info.Terrain = ATerrain;
    return info;
}

void AddSet(TTileset& ATileset, TTerrainMode AMode, int32_t ATerrains)
{
    auto set = TTerrainSet::Create(AMode);
    // Terrain k gets both the name "Tk" and k as its second argument.
    for (int32_t k = 0; k < ATerrains; ++k) set->Terrains().push_back(TTerrain::Create("T" + std::to_string(k), k));
    ATileset.TerrainSets().push_back(std::move(set));
}

TEST(LdtkRules, SidesSetsNeverConstrainCornersAndMissingSidesForbidEveryTerrain)
{
    TTileset tileset;
    AddSet(tileset, TTerrainMode::Sides, 2);
    SetBits(AddTile(tileset, 0, 0, 0, 0),
            {{TPeeringBit::Right, 0}, {TPeeringBit::Bottom, 1}, {TPeeringBit::TopRight, 0}, {TPeeringBit::Left, 7}});
    const auto document = MakeTileDocument(tileset);
    // The second argument picks the terrain set.
    const std::vector<TLdtkRule> rules = LdtkRules(*document, 0);
    ASSERT_EQ(rules.size(), 1u);
    // Top missing and Left naming no terrain of the set both forbid every terrain there.
    EXPECT_EQ(rules[0].Pattern, (TPattern{0, N, 0, N, 1, 1, 0, 2, 0}));
    EXPECT_EQ(rules[0].Tiles, std::vector<int32_t>{0});
}

TEST(LdtkRules, CornersCountOnlyBetweenTwoSidesOfTheTilesOwnTerrain)
{
    TTileset tileset;
    AddSet(tileset, TTerrainMode::CornersAndSides, 2);
    TTileInfo& info = AddTile(tileset, 1, 0, 0, 0);
    SetBits(info, {{TPeeringBit::Right, 1},
                   {TPeeringBit::Bottom, 0},
                   {TPeeringBit::Left, 0},
                   {TPeeringBit::Top, 0},
                   {TPeeringBit::BottomRight, 1},
                   {TPeeringBit::TopRight, 0},
                   {TPeeringBit::BottomLeft, 1},
                   {TPeeringBit::TopLeft, -1}});
    const auto document = MakeTileDocument(tileset);
    const std::vector<TLdtkRule> rules = LdtkRules(*document, 0);
    // The top-left corner lies between Top 0 and Left 0, both the tile's own terrain, so its -1
    // becomes N. The bottom-left corner is likewise between two own sides, so its bit 1 becomes 2.
    ASSERT_EQ(rules.size(), 1u);
    // The right side shows terrain 1: both right corners stay free whatever their bits say.
    EXPECT_EQ(rules[0].Pattern, (TPattern{N, 1, 0, 1, 1, 2, 2, 1, 0}));
    EXPECT_EQ(rules[0].Tiles, std::vector<int32_t>{1});
}

TEST(LdtkRules, TilesWithOnePatternShareARuleInRowThenColumnOrder)
{
    TTileset tileset;
    AddSet(tileset, TTerrainMode::Sides, 2);
    const auto allSides = [](TTileInfo& AInfo, int32_t ATerrain) {
        SetBits(AInfo, {{TPeeringBit::Right, ATerrain},
                        {TPeeringBit::Bottom, ATerrain},
                        {TPeeringBit::Left, ATerrain},
                        {TPeeringBit::Top, ATerrain}});
    };
    allSides(AddTile(tileset, 3, 1, 0, 0), 0);
    allSides(AddTile(tileset, 2, 0, 0, 1), 1);
    allSides(AddTile(tileset, 0, 1, 0, 0), 0);
    allSides(AddTile(tileset, 3, 0, 0, 0), 0);
    tileset.Tile(0, 1)->Probability = 0.5;
    // (0, 0) shows (1, 0) as its second frame.
    allSides(AddTile(tileset, 0, 0, 0, 1), 1);
    tileset.Tile(0, 0)->SetFrames(2, 100);
    allSides(AddTile(tileset, 1, 0, 0, 0), 0);  // a later frame: in no rule
    AddTile(tileset, 1, 1, 0, 5);               // no such terrain: skipped
    SetBits(AddTile(tileset, 2, 1, 0, -1), {{TPeeringBit::Right, 0}});  // no centre terrain: skipped
    const auto document = MakeTileDocument(tileset);

    // Rules come in order of their first tile id in row-then-column order: tile 0 (terrain 1)
    // comes before tile 3 (terrain 0). Each rule lists its tiles in ascending id, with 4 columns:
    // (3,0)=3, (0,1)=4, (3,1)=7.
    const std::vector<TLdtkRule> rules = LdtkRules(*document, 0);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].Pattern, (TPattern{0, 2, 0, 2, 2, 2, 0, 2, 0}));
    EXPECT_EQ(rules[0].Tiles, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(rules[1].Pattern, (TPattern{0, 1, 0, 1, 1, 1, 0, 1, 0}));
    EXPECT_EQ(rules[1].Tiles, (std::vector<int32_t>{3, 4, 7}));
    // The probabilities run parallel to Tiles; only tile 4 has 0.5.
    EXPECT_EQ(rules[1].Probabilities, (std::vector<double>{1, 0.5, 1}));

    const std::vector<std::string> warnings = LdtkExportWarnings(*document);
    ASSERT_EQ(warnings.size(), 2u);
    // The first warning concerns equal patterns with unequal probabilities; the second counts the
    // one animated tile.
    EXPECT_EQ(warnings[0], "Set 0: tile con gli stessi bit e probabilità diverse: in LDtk la scelta è uniforme");
    EXPECT_EQ(warnings[1], "Tile animate (1): LDtk non ha animazioni, resta il primo frame");

    tileset.Tile(0, 1)->Probability = 1;
    const auto even = MakeTileDocument(tileset);
    // Once the probabilities match, the set-0 warning becomes the one about LDtk choosing at
    // random among tiles with the same bits.
    EXPECT_EQ(LdtkExportWarnings(*even)[0],
              "Set 0: LDtk sceglie a caso tra le tile con gli stessi bit, quindi Ricalcola le regole può cambiarle");
}

TEST(LdtkRules, UsableSetsHaveTerrainsAndAreNotCornerSets)
{
    TTileset tileset;
    AddSet(tileset, TTerrainMode::Corners, 2);
    AddSet(tileset, TTerrainMode::Sides, 0);
    AddSet(tileset, TTerrainMode::Sides, 1);
    AddSet(tileset, TTerrainMode::CornersAndSides, 3);
    EXPECT_FALSE(LdtkTerrainSetUsable(tileset, 0));
    // A corner set and a set with no terrains are both unusable; sides and corners-and-sides sets
    // with terrains are usable.
    EXPECT_FALSE(LdtkTerrainSetUsable(tileset, 1));
    EXPECT_TRUE(LdtkTerrainSetUsable(tileset, 2));
    EXPECT_TRUE(LdtkTerrainSetUsable(tileset, 3));
    // Indices outside the terrain-set list throw `std::out_of_range` instead of returning false.
    EXPECT_THROW(LdtkTerrainSetUsable(tileset, 4), std::out_of_range);
    EXPECT_THROW(LdtkTerrainSetUsable(tileset, -1), std::out_of_range);
}

TEST(LdtkRules, WarningsListWhatTheProjectLoses)
{
    TTileset tileset;
    AddSet(tileset, TTerrainMode::Corners, 1);
    AddSet(tileset, TTerrainMode::Sides, 0);  // nothing to say
    tileset.EnsureTile(0, 0).SetFrames(2, 100);
    tileset.EnsureTile(2, 1).SetFrames(2, 100);
    tileset.Map().Resize(2, 1);
    tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, TMapCell::kTranspose));
    tileset.Map().SetCell(1, 0, TMapCell::Create(1, 0, TMapCell::kFlipHorizontal));
    const auto document = MakeTileDocument(tileset);
    // The sides set with no terrains gives no warning, and a horizontal flip is kept, so only the
    // transposed cell is counted.
    EXPECT_EQ(LdtkExportWarnings(*document),
              (std::vector<std::string>{
                  "Set 0: i terreni ad angoli stanno sui vertici, che LDtk non ha; si esportano le tile senza regole",
                  "Tile animate (2): LDtk non ha animazioni, resta il primo frame",
                  "1 cella trasposta nella mappa: LDtk ha solo i ribaltamenti, si scrive senza trasposta"}));

    TTileset other;
    other.EnsureTile(1, 1).Collisions = {{0, {{0, 0}}}};
    auto wide = MakeDocument(TDocumentKind::Static, 8, 4);
    wide->SetSheet(TSheetLayout::Create(4, 2, 2, 2, 0, 0));
    wide->SetTileset(&other);
    // The non-square warning comes before the collision count; here one tile has a collision
    // shape.
    EXPECT_EQ(LdtkExportWarnings(*wide),
              (std::vector<std::string>{"LDtk vuole tile quadrate: il tileset non si può esportare",
                                        "Collisioni (1 tile): LDtk non ha collisioni delle tile"}));

    // A document without a tileset gives no warnings at all.
    EXPECT_TRUE(LdtkExportWarnings(*MakeDocument(TDocumentKind::Static, 4, 4)).empty());
}

} // namespace
} // namespace qm
