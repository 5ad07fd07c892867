/*
 * Checks that the LDtk export turns a tile document into a project JSON: one IntGrid auto-layer
 * per usable terrain set, then a plain Tiles layer, all sharing one tileset definition.
 * `ProjectDocument` builds a small mixed case, and `ProjectJson` renders it through
 * `LdtkProjectText`. The tests then trace the uid numbering, the rules, the placed tiles, the
 * custom tile data and the text helpers. Later tests cover refusals that must happen before any
 * file exists, an on-disk export checked against the LDtk schema, and the runner's file
 * prediction.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "algorithms/UPngReader.h"
#include "export/TileExportTestSupport.h"
#include "export/UExportRunner.h"
#include "export/ULdtkExport.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;
using TJson = nlohmann::ordered_json;

// Every peering bit gets the tile's own terrain, so each side (and corner) of the tile matches its
// centre.
void AllBits(TTileInfo& AInfo, int32_t ATerrain)
{
    AInfo.Bits.fill(ATerrain);
}

// `EnsureTile` returns a reference into the tileset, so callers can chain `.Data` or
// `SetDataValue` on the result.
TTileInfo& AddTile(TTileset& ATileset, int32_t AColumn, int32_t ARow, int32_t ASet, int32_t ATerrain)
{
    TTileInfo& info = ATileset.EnsureTile(AColumn, ARow);
    info.TerrainSet = ASet;
    info.Terrain = ATerrain;
    AllBits(info, ATerrain);
    return info;
}

// Set 0 (sides: Grass, Grass), set 1 (corners: Sand, unusable) and set 2 (corners and sides:
// water); one rule tile per terrain; a 4 x 2 map mixing rule tiles, flipped and transposed
// cells, a stale terrain, a cell beyond the sheet and an empty painted cell.
std::unique_ptr<TSpriteDocument> ProjectDocument()
{
    TTileset tileset;
    // The order of the data layers is the key order of the custom-data JSON expected for tile 0.
    tileset.DataLayers() = {TDataLayer::Create("solid", TDataKind::Bool), TDataLayer::Create("hp", TDataKind::Int),
                            TDataLayer::Create("name", TDataKind::Text),
                            TDataLayer::Create("speed", TDataKind::Float)};
    auto sides = TTerrainSet::Create(TTerrainMode::Sides);
    // Two terrains share the name "Grass", so the identifier of the second must become "Grass_2".
    sides->Terrains() = {TTerrain::Create("Grass", 0), TTerrain::Create("Grass", 1)};
    tileset.TerrainSets().push_back(std::move(sides));
    auto corners = TTerrainSet::Create(TTerrainMode::Corners);
    corners->Terrains() = {TTerrain::Create("Sand", 2)};
    tileset.TerrainSets().push_back(std::move(corners));
    auto mixed = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    mixed->Terrains() = {TTerrain::Create("water", 5)};
    tileset.TerrainSets().push_back(std::move(mixed));

    // "TRUE" must turn into true, "12" into 12 and "0.25" into 0.25; the name needs JSON escaping
    // of é, the newline and the quotes. Tile 1 has only empty values, so it gets no custom-data
    // entry.
    AddTile(tileset, 0, 0, 0, 0).Data = {"TRUE", "12", "R\xC3\xA9\n\"x\"", "0.25"};
    AddTile(tileset, 1, 0, 0, 1).Data = {"", ""};
    AddTile(tileset, 2, 0, 2, 0);
    // Index 7 lies past the four data layers, so this value never reaches the export.
    AddTile(tileset, 3, 1, 1, 0).SetDataValue(7, "beyond the data layers");

    TTileMap& map = tileset.Map();
    map.Resize(4, 2);
    // The set layers expect seed 0 for this value, while the Tiles-only project in a later test
    // keeps its seed of 123.
    map.SetSeed(4000000000u);
    // The cell terrain packs set * 256 + terrain index; for example, 2 * 256 means set 2, terrain
    // 0, and 256 means set 1, terrain 0.
    const auto paint = [&](int32_t AX, int32_t AY, int16_t ATileX, int16_t ATileY, uint8_t AFlags, int32_t ATerrain) {
        map.SetCell(AX, AY, TMapCell::Create(ATileX, ATileY, AFlags));
        map.SetCellTerrain(AX, AY, ATerrain);
    };
    paint(0, 0, 0, 0, 0, 0);
    paint(1, 0, 1, 0, TMapCell::kFlipHorizontal, 1);
    paint(2, 0, 2, 0, 0, 2 * 256);
    paint(3, 0, 3, 1, TMapCell::kFlipVertical | TMapCell::kTranspose, 256);
    paint(0, 1, 0, 0, 0, 5);  // terrain 5 of set 0 no longer exists
    paint(1, 1, 5, 0, 0, 0);  // beyond the sheet
    // A cell with no tile but with terrain 1 still gives the value 2 in Set_0's int grid, yet no
    // tile is placed for it.
    paint(2, 1, -1, -1, 0, 1);
    paint(3, 1, 1, 0, 0, 1);
    return MakeTileDocument(tileset);
}

// `AScale` multiplies the pixel coordinates in the tileset (src, pxWid, spacing, padding); the
// grid size stays 8 in the tests.
TJson ProjectJson(const TSpriteDocument& ADocument, int32_t AScale = 2)
{
    return TJson::parse(LdtkProjectText(ADocument, AScale, "my level", "my level.png"));
}

// Uids come from one counter in output order: tileset 1, Set_0 layer 2, its group 3, rules 4 and
// 5, Set_2 layer 6, group 7, rule 8, Tiles layer 9, level 10, so nextUid is 11.
TEST(LdtkExport, UidsLayersAndRulesFollowTheUsableSets)
{
    const TJson root = ProjectJson(*ProjectDocument());
    const TJson& layers = root["defs"]["layers"];
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]["identifier"], "Set_0");
    EXPECT_EQ(layers[0]["uid"], 2);
    EXPECT_EQ(layers[0]["autoRuleGroups"][0]["uid"], 3);
    EXPECT_EQ(layers[0]["autoRuleGroups"][0]["name"], "Set 0");
    const TJson& rules = layers[0]["autoRuleGroups"][0]["rules"];
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]["uid"], 4);
    // Each rule lists the tile ids it may place; tile 0 and tile 1 each get their own rule because
    // their terrains differ.
    EXPECT_EQ(rules[0]["tileRectsIds"], TJson::parse("[[0]]"));
    // In this 3 x 3 row-major pattern the centre and the four sides hold terrain 0 + 1 = 1. The
    // corners stay 0 because a sides set does not constrain them.
    EXPECT_EQ(rules[0]["pattern"], TJson::parse("[0, 1, 0, 1, 1, 1, 0, 1, 0]"));
    EXPECT_EQ(rules[1]["uid"], 5);
    EXPECT_EQ(rules[1]["tileRectsIds"], TJson::parse("[[1]]"));
    EXPECT_EQ(layers[1]["identifier"], "Set_2");  // the corner set leaves its gap
    EXPECT_EQ(layers[1]["uid"], 6);
    EXPECT_EQ(layers[1]["autoRuleGroups"][0]["uid"], 7);
    EXPECT_EQ(layers[1]["autoRuleGroups"][0]["rules"][0]["uid"], 8);
    EXPECT_EQ(layers[2]["identifier"], "Tiles");
    EXPECT_EQ(layers[2]["__type"], "Tiles");
    EXPECT_EQ(layers[2]["uid"], 9);
    EXPECT_EQ(root["levels"][0]["uid"], 10);
    EXPECT_EQ(root["nextUid"], 11);
    for (const TJson& layer : layers) {
        EXPECT_EQ(layer["gridSize"], 8);
        EXPECT_EQ(layer["tilesetDefUid"], 1);
    }

    const TJson& values = layers[0]["intGridValues"];
    EXPECT_EQ(values[0]["identifier"], "Grass");
    // IntGrid values are the terrain index + 1, so Grass at index 1 gets the value 2.
    EXPECT_EQ(values[1]["identifier"], "Grass_2");
    EXPECT_EQ(values[1]["value"], 2);
    EXPECT_EQ(values[1]["color"], "#2F8FE0");
    EXPECT_EQ(layers[1]["intGridValues"][0]["identifier"], "Water");
    EXPECT_EQ(layers[1]["intGridValues"][0]["color"], "#3CC8C8");
}

TEST(LdtkExport, MapCellsBecomeIntGridValuesRuleTilesAndPlainTiles)
{
    const TJson root = ProjectJson(*ProjectDocument());
    const TJson& instances = root["levels"][0]["layerInstances"];
    ASSERT_EQ(instances.size(), 3u);
    const TJson& set0 = instances[0];
    EXPECT_EQ(set0["__identifier"], "Set_0");
    EXPECT_EQ(set0["layerDefUid"], 2);
    EXPECT_EQ(set0["levelId"], 10);
    EXPECT_EQ(set0["seed"], 0);
    // Row 0 gives 1, 2, then 0 for the set 2 and set 1 cells. Row 1 gives 0 for the stale terrain
    // 5, then 1, 2, 2: cells outside the sheet or without a tile still carry their terrain.
    EXPECT_EQ(set0["intGridCsv"], TJson::parse("[1, 2, 0, 0, 0, 1, 2, 2]"));
    // Tile 7 sits at column 3, row 1 of a sheet with margin 1 and spacing 1: (16, 6) x 2.
    EXPECT_EQ(set0["autoLayerTiles"],
              TJson::parse(R"([{"px": [0, 0], "src": [2, 2], "f": 0, "t": 0, "d": [4, 0], "a": 1},
                                {"px": [24, 8], "src": [12, 2], "f": 0, "t": 1, "d": [5, 7], "a": 1}])"));
    // Set layers place only rule tiles; cells that don't fit a rule fall to the Tiles layer.
    EXPECT_EQ(set0["gridTiles"], TJson::array());

    const TJson& set2 = instances[1];
    // Only cell (2, 0), which has set 2 and terrain 0, shows water; everything else is 0 in this
    // layer.
    EXPECT_EQ(set2["intGridCsv"], TJson::parse("[0, 0, 1, 0, 0, 0, 0, 0]"));
    EXPECT_EQ(set2["autoLayerTiles"],
              TJson::parse(R"([{"px": [16, 0], "src": [22, 2], "f": 0, "t": 2, "d": [8, 2], "a": 1}])"));

    const TJson& tiles = instances[2];
    EXPECT_EQ(tiles["__type"], "Tiles");
    // The Tiles layer has no int grid or rules, so both arrays are empty rather than missing.
    EXPECT_EQ(tiles["intGridCsv"], TJson::array());
    EXPECT_EQ(tiles["autoLayerTiles"], TJson::array());
    // The flipped cell keeps its flip, the transposed one loses the transposition, the cell
    // with a stale terrain is a plain tile, the cell beyond the sheet is left out.
    EXPECT_EQ(tiles["gridTiles"],
              TJson::parse(R"([{"px": [8, 0], "src": [12, 2], "f": 1, "t": 1, "d": [1], "a": 1},
                                {"px": [24, 0], "src": [32, 12], "f": 2, "t": 7, "d": [3], "a": 1},
                                {"px": [0, 8], "src": [2, 2], "f": 0, "t": 0, "d": [4], "a": 1}])"));
    // The iid depends only on the project name and the tag, so repeated exports reproduce it.
    EXPECT_EQ(tiles["iid"], LdtkIid("my level", "layer-Tiles"));
    EXPECT_EQ(tiles["__tilesetRelPath"], "my level.png");
}

TEST(LdtkExport, TilesetDefinitionCarriesTheTilesCustomData)
{
    const TJson root = ProjectJson(*ProjectDocument());
    const TJson& tileset = root["defs"]["tilesets"][0];
    // `LdtkIdentifier` capitalises the first letter and turns the space into an underscore: "my
    // level" becomes "My_level".
    EXPECT_EQ(tileset["identifier"], "My_level");
    EXPECT_EQ(tileset["__cWid"], 4);
    EXPECT_EQ(tileset["__cHei"], 2);
    // Width = (margin 1 + 4 tiles * 4 + 3 gaps * 1 + margin 1) * scale 2 = 42; height = (1 + 2 * 4
    // + 1 + 1) * 2 = 22.
    EXPECT_EQ(tileset["pxWid"], 42);
    EXPECT_EQ(tileset["pxHei"], 22);
    EXPECT_EQ(tileset["spacing"], 2);
    EXPECT_EQ(tileset["padding"], 2);
    EXPECT_EQ(tileset["tileGridSize"], 8);
    // Only tile 0 has a non-empty value inside the data layers, so only it gets an entry.
    ASSERT_EQ(tileset["customData"].size(), 1u);
    EXPECT_EQ(tileset["customData"][0]["tileId"], 0);
    EXPECT_EQ(tileset["customData"][0]["data"],
              R"({"solid":true,"hp":12,"name":"R\u00e9\u000a\"x\"","speed":0.25})");
    EXPECT_EQ(root["iid"], LdtkIid("my level", "project"));
    EXPECT_EQ(root["dummyWorldIid"], LdtkIid("my level", "world"));
    EXPECT_EQ(root["levels"][0]["iid"], LdtkIid("my level", "level"));
    // Level size in pixels is map cells * grid size: 4 * 8 = 32 wide and 2 * 8 = 16 high.
    EXPECT_EQ(root["worldGridWidth"], 32);
    EXPECT_EQ(root["defaultLevelHeight"], 16);
}

// The corner set and the terrainless sides set are both unusable, so only the Tiles layer exists:
// tileset 1, layer 2, level 3, nextUid 4.
TEST(LdtkExport, WithoutUsableSetsEveryTileIsAPlainTile)
{
    TTileset tileset;
    auto corners = TTerrainSet::Create(TTerrainMode::Corners);
    corners->Terrains() = {TTerrain::Create("Sand", 2)};
    tileset.TerrainSets().push_back(std::move(corners));
    tileset.TerrainSets().push_back(TTerrainSet::Create(TTerrainMode::Sides));
    tileset.Map().Resize(2, 1);
    tileset.Map().SetSeed(123);
    tileset.Map().SetCell(0, 0, TMapCell::Create(1, 1, TMapCell::kFlipHorizontal | TMapCell::kFlipVertical));
    tileset.Map().SetCell(1, 0, TMapCell::Create(0, 0, 0));
    const TJson root = ProjectJson(*MakeTileDocument(tileset), 1);
    ASSERT_EQ(root["defs"]["layers"].size(), 1u);
    EXPECT_EQ(root["defs"]["layers"][0]["uid"], 2);
    const TJson& instances = root["levels"][0]["layerInstances"];
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0]["seed"], 123);
    EXPECT_EQ(instances[0]["gridTiles"].size(), 2u);
    // Horizontal plus vertical flip is f = 1 + 2 = 3.
    EXPECT_EQ(instances[0]["gridTiles"][0]["f"], 3);
    EXPECT_EQ(root["nextUid"], 4);
}

// A sheet of more than a million tiles: tile 1000005 of set 0 and tile 5 of set 1 must not
// share a slot of the rule lookup.
TEST(LdtkExport, RuleLookupKeepsTheSetsApartOnHugeSheets)
{
    TTileset tileset;
    for (int32_t s = 0; s < 2; ++s) {
        auto set = TTerrainSet::Create(TTerrainMode::Sides);
        set->Terrains() = {TTerrain::Create("T", 0)};
        tileset.TerrainSets().push_back(std::move(set));
    }
    // With 1000 columns the tile id is row * columns + column = 1000 * 1000 + 5. Any rule key that
    // combined set and tile id in a narrow field would clash with tile 5 of set 1.
    AddTile(tileset, 5, 1000, 0, 0);  // tile 1000005 with 1000 columns
    AddTile(tileset, 5, 0, 1, 0);     // tile 5
    tileset.Map().Resize(2, 1);
    tileset.Map().SetCell(0, 0, TMapCell::Create(5, 1000, 0));
    tileset.Map().SetCellTerrain(0, 0, 0);
    tileset.Map().SetCell(1, 0, TMapCell::Create(5, 0, 0));
    // 256 packs set 1, terrain 0, so this cell belongs to the second layer.
    tileset.Map().SetCellTerrain(1, 0, 256);
    auto document = MakeDocument(TDocumentKind::Static, 1000, 1001);
    document->SetSheet(TSheetLayout::Create(1, 1, 1000, 1001, 0, 0));
    document->SetTileset(&tileset);

    const TJson root = TJson::parse(LdtkProjectText(*document, 1, "big", "big.png"));
    const TJson& layers = root["defs"]["layers"];
    const int32_t rule0 = layers[0]["autoRuleGroups"][0]["rules"][0]["uid"];
    const int32_t rule1 = layers[1]["autoRuleGroups"][0]["rules"][0]["uid"];
    EXPECT_NE(rule0, rule1);
    const TJson& instances = root["levels"][0]["layerInstances"];
    ASSERT_EQ(instances[0]["autoLayerTiles"].size(), 1u);
    EXPECT_EQ(instances[0]["autoLayerTiles"][0]["t"], 1000005);
    EXPECT_EQ(instances[0]["autoLayerTiles"][0]["d"][0], rule0);
    ASSERT_EQ(instances[1]["autoLayerTiles"].size(), 1u);
    EXPECT_EQ(instances[1]["autoLayerTiles"][0]["t"], 5);
    EXPECT_EQ(instances[1]["autoLayerTiles"][0]["d"][0], rule1);
}

TEST(LdtkExport, TextHelpers)
{
    struct TIdentifierCase {
        const char* Name;
        const char* Identifier;
    };
    // Each non-alphanumeric character, including a multi-byte UTF-8 one, becomes one underscore. A
    // leading digit gets a "_" prefix, an empty name becomes "_", and only a leading lowercase
    // letter is capitalised.
    for (const TIdentifierCase& c : {TIdentifierCase{"grass", "Grass"}, TIdentifierCase{"3 rocks", "_3_rocks"},
                                     TIdentifierCase{"", "_"}, TIdentifierCase{"\xC3\xA9rba", "_rba"},
                                     TIdentifierCase{"a-b\xF0\x9F\x8C\xB3z", "A_b_z"},
                                     TIdentifierCase{"_low", "_low"}, TIdentifierCase{"Deep Water", "Deep_Water"}})
        EXPECT_EQ(LdtkIdentifier(c.Name), c.Identifier) << c.Name;
    // The top byte (alpha) is dropped and the remaining 24 bits are printed as six uppercase hex
    // digits.
    EXPECT_EQ(LdtkColorText(0x804CAF50), "#4CAF50");
    EXPECT_EQ(LdtkColorText(0xFF0000AB), "#0000AB");

    // The iid is the MD5 of the UTF-8 bytes of name + "|" + tag, grouped 8-4-4-4-12 with dashes,
    // as the Python check below rebuilds it.
    const std::string iid = LdtkIid("h\xC3\xA9ro", "level");
    EXPECT_EQ(iid, LdtkIid("h\xC3\xA9ro", "level"));
    EXPECT_NE(iid, LdtkIid("h\xC3\xA9ro", "world"));
    // Python's hashlib agrees on the digest of the UTF-8 bytes.
    const TCommandResult r = RunPython(
        "import hashlib,sys\n"
        "h = hashlib.md5((sys.argv[1] + '|level').encode('utf-8')).hexdigest()\n"
        "print('-'.join([h[:8], h[8:12], h[12:16], h[16:20], h[20:]]), end='')\n",
        {"h\xC3\xA9ro"});
    ASSERT_EQ(r.Status, 0);
    EXPECT_EQ(iid, r.Output);

    TTileset tileset;
    tileset.DataLayers() = {TDataLayer::Create("a", TDataKind::Int), TDataLayer::Create("b", TDataKind::Float)};
    TTileInfo info;
    info.Data = {"", "x"};
    // An empty Int value is left out, and a Float value that doesn't parse becomes 0.
    EXPECT_EQ(LdtkTileData(tileset, info), R"({"b":0})");
    info.Data = {"", ""};
    // When every value is empty, the result is the empty string, not "{}".
    EXPECT_EQ(LdtkTileData(tileset, info), "");
    int32_t counter = 1;
    // `NextUid` returns the current counter and then increments it.
    EXPECT_EQ(NextUid(counter), 1);
    EXPECT_EQ(NextUid(counter), 2);
    EXPECT_EQ(counter, 3);
}

// A document without a tileset, with non-square tiles, or with an empty export name must throw
// before the output folder is created.
TEST(LdtkExport, RefusalsComeBeforeAnythingIsWritten)
{
    TTempDir folder;
    TGodotExportSettings settings = TileExportSettings((folder / "out").string(), "level");
    const auto plain = MakeDocument(TDocumentKind::Static, 8, 8);
    EXPECT_THROW(ExportLdtkTileset(*plain, settings), ESpriteError);
    EXPECT_THROW(LdtkProjectText(*plain, 1, "p", "p.png"), ESpriteError);

    TTileset tileset;
    auto wide = MakeDocument(TDocumentKind::Static, 8, 4);
    wide->SetSheet(TSheetLayout::Create(4, 2, 2, 2, 0, 0));
    wide->SetTileset(&tileset);
    try {
        ExportLdtkTileset(*wide, settings);
        ADD_FAILURE() << "non-square tiles were exported";
    } catch (const ESpriteError& error) {
        EXPECT_STREQ(error.what(), "LDtk vuole tile quadrate");
    }
    const auto document = ProjectDocument();
    TGodotExportSettings unnamed = settings;
    unnamed.Name.clear();
    EXPECT_THROW(ExportLdtkTileset(*document, unnamed), ESpriteError);
    // The folder check confirms that none of the refused exports created any output.
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST(LdtkExport, WritesAProjectThatTheLdtkSchemaAccepts)
{
    QM_REQUIRE_TOOL("pngcheck");
    TTempDir folder;
    const auto document = ProjectDocument();
    TGodotExportSettings settings = TileExportSettings((folder / "a" / "b").string(), "level", 2);
    const TLdtkExportFiles files = LdtkExportFiles(settings);
    // Both file names come from the settings folder plus the export name, with .png and .ldtk.
    EXPECT_EQ(files.Png, settings.Folder + "/level.png");
    EXPECT_EQ(files.Ldtk, settings.Folder + "/level.ldtk");
    ExportLdtkTileset(*document, settings);
    EXPECT_TRUE(PngcheckAccepts(files.Png));
    // The sheet image is written at the export scale, so its height doubles at scale 2.
    EXPECT_EQ(LoadPngFile(files.Png).Height, document->Height() * 2);
    const std::string text = ReadText(files.Ldtk);
    EXPECT_EQ(text, LdtkProjectText(*document, 2, "level", "level.png"));
    // The file must hold exactly the in-memory text, with LF line ends, two-space indentation and
    // a final newline.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.substr(0, 12), "{\n  \"iid\": \"");
    EXPECT_EQ(text.back(), '\n');
    const std::string order = PythonJsonKeyOrder(files.Ldtk);
    // LDtk key order is part of the expected output, so an ordered JSON type is used for the
    // project root.
    EXPECT_EQ(order.substr(0, order.find('\n')),
              "iid,jsonVersion,appBuildId,nextUid,identifierStyle,toc,worldLayout,worldGridWidth,worldGridHeight,"
              "defaultLevelWidth,defaultLevelHeight,defaultPivotX,defaultPivotY,defaultGridSize,defaultEntityWidth,"
              "defaultEntityHeight,bgColor,defaultLevelBgColor,minifyJson,externalLevels,exportTiled,"
              "simplifiedExport,imageExportMode,exportLevelBg,pngFilePattern,backupOnSave,backupLimit,"
              "backupRelPath,levelNamePattern,tutorialDesc,customCommands,flags,defs,levels,worlds,dummyWorldIid");

    // A tileset without terrain sets, data or map tiles is a valid project too.
    TTileset bare;
    const auto empty = MakeTileDocument(bare, 2, 2, 8, 0, 0);
    settings.Name = "bare";
    ExportLdtkTileset(*empty, settings);
    // The bare project and the full one are checked together by the schema tool, which answers
    // "ok" only when both pass.
    EXPECT_EQ(LdtkSchemaVerdict({files.Ldtk, LdtkExportFiles(settings).Ldtk}), "ok");

    // The schema check does see a fault.
    std::string broken = text;
    const std::string version = "\"jsonVersion\": \"1.5.3\"";
    // Replacing the version string with a number must make the schema verdict start with the
    // broken file's path and the jsonVersion key.
    broken.replace(broken.find(version), version.size(), "\"jsonVersion\": 153");
    const std::string brokenPath = (folder / "broken.ldtk").string();
    WriteBytes(brokenPath, ToBytes(broken));
    EXPECT_EQ(LdtkSchemaVerdict({brokenPath}).rfind(brokenPath + ": jsonVersion", 0), 0u);
}

TEST(LdtkExport, RunnerPredictsTheFilesTheWriterNames)
{
    TTempDir folder;
    const auto document = ProjectDocument();
    TExportTarget target = TExportTarget::Default(TExportKind::Ldtk);
    target.Path = (folder / "world.json").string();
    const std::vector<std::string> predicted = ExportTargetFiles(*document, target);
    // The runner swaps the target's extension and predicts the PNG first, then the project.
    EXPECT_EQ(predicted, (std::vector<std::string>{(folder / "world.png").string(), (folder / "world.ldtk").string()}));
    const TExportOutcome outcome = RunExportTarget(*document, target);
    ASSERT_EQ(outcome.Error, "");
    // The real outcome lists the same two files in the other order, so the comparison above is not
    // order-free.
    EXPECT_EQ(outcome.Files,
              (std::vector<std::string>{(folder / "world.ldtk").string(), (folder / "world.png").string()}));
}

} // namespace
} // namespace qm
