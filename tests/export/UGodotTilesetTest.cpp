/*
 * Exercises the Godot TileSet export: the atlas PNG, the TileSet resource, an optional
 * TileMapLayer scene and an optional normal map, all written from a document with a sheet layout
 * and a tileset. TilesDocument builds one sheet carrying terrains, physics and data layers and a
 * small map; smaller documents isolate single rules. The tests check value literals, output file
 * names, the golden resource and scene, scale handling, which sheet cells become atlas tiles,
 * animation frames, occluders, the map byte encoding, and refusals that come before any file is
 * written. Settings and ExpectRefusal keep setup and refusal checks short.
 */
#include "export/UGodotTileset.h"

#include "algorithms/UPngReader.h"
#include "export/GodotTestSupport.h"
#include "export/UGodotText.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// A 3 x 1 sheet of 8 x 8 cells with spacing 1 and margin 1 (28 x 10 pixels). Cell (0, 0) holds
// a red pixel and a full tile info: a Corners terrain set of two terrains, peering bits on a
// corner and a side, probability 0.5, collisions on two physics layers (one too short) and
// four data values. Cell (1, 0) is transparent but used by the map, cell (2, 0) transparent
// and unused. The 3 x 1 map shows (0, 0), (1, 0) mirrored and transposed, and (5, 0) beyond
// the sheet.
std::unique_ptr<TSpriteDocument> TilesDocument()
{
    // 28 = margin 1 + three 8-pixel cells + two 1-pixel gaps + margin 1, and 10 = 1 + 8 + 1.
    auto document = MakeDocument(TDocumentKind::Static, 28, 10);
    document->SetSheet(TSheetLayout::Create(8, 8, 3, 1, 1, 1));
    // With the 1-pixel margin, (1, 1) is the top-left pixel of cell (0, 0).
    document->Cel(0, 0).SetPixel(1, 1, 1);
    TTileset tileset;
    auto set = TTerrainSet::Create(TTerrainMode::Corners);
    set->Terrains().push_back(TTerrain::Create("Erba", 0));
    // The second terrain's name holds a quote, a tab, a backslash, CR and LF, which the golden
    // resource expects escaped.
    set->Terrains().push_back(TTerrain::Create("Acqua \"blu\"\t\\\r\nx", 1));
    tileset.TerrainSets().push_back(std::move(set));
    tileset.PhysicsLayers().push_back(TPhysicsLayer::Create("muri", 1, 0xFFFFFFFFu));
    tileset.PhysicsLayers().push_back(TPhysicsLayer::Create("acqua", 2, 3));
    tileset.DataLayers().push_back(TDataLayer::Create("solido", TDataKind::Bool));
    tileset.DataLayers().push_back(TDataLayer::Create("danno", TDataKind::Int));
    tileset.DataLayers().push_back(TDataLayer::Create("peso", TDataKind::Float));
    tileset.DataLayers().push_back(TDataLayer::Create("nota", TDataKind::Text));
    TTileInfo& info = tileset.EnsureTile(0, 0);
    info.TerrainSet = 0;
    info.Terrain = 0;
    info.Bits[static_cast<size_t>(TPeeringBit::Right)] = 1;  // a side: not in a Corners set
    info.Bits[static_cast<size_t>(TPeeringBit::BottomRight)] = 1;
    info.Bits[static_cast<size_t>(TPeeringBit::TopLeft)] = 0;
    info.Bits[static_cast<size_t>(TPeeringBit::TopRight)] = 2;  // beyond the set's terrains
    info.Probability = 0.5;
    info.Collisions.push_back({1, {{0, 0}, {4, 4}}});
    info.Collisions.push_back({0, {{0, 0}, {8, 0}, {8, 8}, {0, 8}}});
    info.Collisions.push_back({1, {{0, 0}, {4, 0}, {0, 4}}});
    // One value per data layer in order; by the literal rules tested below they come out as true,
    // 0, 0.0 and an empty string.
    info.Data = {"TRUE", "abc", "1,5", ""};
    tileset.Map().Resize(3, 1);
    tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
    tileset.Map().SetCell(1, 0, TMapCell::Create(1, 0, TMapCell::kFlipHorizontal | TMapCell::kTranspose));
    tileset.Map().SetCell(2, 0, TMapCell::Create(5, 0, 0));
    document->SetTileset(&tileset);
    return document;
}

// Starts from the defaults and sets only folder, name and scale.
TGodotExportSettings Settings(const fs::path& AFolder, const std::string& AName, int32_t AScale)
{
    TGodotExportSettings settings = TGodotExportSettings::Default();
    settings.Folder = AFolder.string();
    settings.Name = AName;
    settings.Scale = AScale;
    return settings;
}

// Fails the test when the action returns and compares the thrown message with the translation of
// AMessage; other exception types are not caught.
void ExpectRefusal(const std::function<void()>& AAction, const char* AMessage)
{
    try {
        AAction();
        ADD_FAILURE() << "no refusal";
    } catch (const ESpriteError& error) {
        EXPECT_EQ(std::string(error.what()), Translate(AMessage));
    }
}

TEST(GodotTextLiterals, ColoursAndCustomDataValues)
{
    // Each channel byte is divided by 255: 0x4C = 76 gives 0.298039, 0xAF = 175 gives 0.686275,
    // 0x50 = 80 gives 0.313725, and the top byte 0xFF gives alpha 1.0.
    EXPECT_EQ(GodotColorText(0xFF4CAF50u), "Color(0.298039, 0.686275, 0.313725, 1.0)");
    EXPECT_EQ(GodotColorText(0x00000000u), "Color(0.0, 0.0, 0.0, 0.0)");
    const struct {
        TDataKind Kind;
        const char* Text;
        const char* Expected;
    } cases[] = {
        {TDataKind::Bool, "TRUE", "true"},   {TDataKind::Bool, "yes", "false"},
        {TDataKind::Int, "abc", "0"},        {TDataKind::Int, "-9000000000", "-9000000000"},
        {TDataKind::Int, "12x", "0"},        {TDataKind::Int, "99999999999999999999", "0"},
        {TDataKind::Float, "1,5", "0.0"},    {TDataKind::Float, "1.5", "1.5"},
        {TDataKind::Float, "-2", "-2.0"},    {TDataKind::Float, "inf", "0.0"},
        {TDataKind::Float, "nan", "0.0"},    {TDataKind::Text, "a\"b\\c\r\n", "\"a\\\"b\\\\c\\n\""},
    };
    for (const auto& c : cases) EXPECT_EQ(GodotDataValueText(c.Kind, c.Text), c.Expected) << c.Text;
}

TEST(GodotTileset, FileNamesFollowTheSettings)
{
    TGodotExportSettings settings = Settings("/o", "tiles", 1);
    // The scene is "<name>-map.tscn" and the normal map "<name>_n.png"; each is an empty string
    // when its setting is off.
    TGodotExportFiles files = GodotExportFiles(settings);
    EXPECT_EQ(files.Png, "/o/tiles.png");
    EXPECT_EQ(files.Tres, "/o/tiles.tres");
    EXPECT_EQ(files.Scene, "/o/tiles-map.tscn");
    EXPECT_EQ(files.Normal, "");
    settings.Scene = false;
    settings.NormalMap = true;
    files = GodotExportFiles(settings);
    EXPECT_EQ(files.Scene, "");
    EXPECT_EQ(files.Normal, "/o/tiles_n.png");
}

// The resource and the scene of the tiles document at scale 2, against files written by hand;
// Python follows every reference; pngcheck and ImageMagick read the atlas.
TEST(GodotTileset, TheExportMatchesTheHandWrittenResourceAndScene)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("convert");
    TTempDir folder;
    auto document = TilesDocument();
    // The "out" folder does not exist before the export, which creates it.
    ExportGodotTileset(*document, Settings(folder / "out", "tiles", 2));
    EXPECT_EQ(ReadText(folder / "out" / "tiles.tres"), GodotGolden("tiles_tileset.tres"));
    EXPECT_EQ(ReadText(folder / "out" / "tiles-map.tscn"), GodotGolden("tiles_map.tscn"));
    EXPECT_FALSE(fs::exists(folder / "out" / "tiles_n.png"));
    EXPECT_EQ(GodotReferenceCheck((folder / "out" / "tiles-map.tscn").string()), "ok\n");
    const fs::path atlas = folder / "out" / "tiles.png";
    EXPECT_TRUE(PngcheckAccepts(atlas));
    const std::vector<TAlphaColor> pixels = MagickPixels(atlas);
    // The 28 x 10 sheet at scale 2 is 56 x 20; the red pixel (1, 1) covers (2..3, 2..3), so
    // row-major indices 2 x 56 + 2 and 3 x 56 + 3 are red while (4, 4) is clear.
    ASSERT_EQ(pixels.size(), 56u * 20u);
    EXPECT_EQ(pixels[2 * 56 + 2], kRed);
    EXPECT_EQ(pixels[3 * 56 + 3], kRed);
    EXPECT_EQ(pixels[4 * 56 + 4], 0u);
}

TEST(GodotTileset, ScaleBelowOneCountsAsOne)
{
    auto document = TilesDocument();
    // Scale 0 and -3 produce exactly the text of scale 1, whose region size and margins are the
    // sheet's own 8 and 1.
    const std::string one = GodotTileSetText(*document, 1, "a.png", "", TOccluderSource::None, 0);
    EXPECT_EQ(GodotTileSetText(*document, 0, "a.png", "", TOccluderSource::None, 0), one);
    EXPECT_EQ(GodotTileSetText(*document, -3, "a.png", "", TOccluderSource::None, 0), one);
    EXPECT_NE(one.find("texture_region_size = Vector2i(8, 8)\n"), std::string::npos);
    EXPECT_NE(one.find("margins = Vector2i(1, 1)\n"), std::string::npos);
    // No occluder source: no occluder resources, lines or light mask.
    EXPECT_EQ(one.find("ccluder"), std::string::npos);
    EXPECT_EQ(one.find("occlusion"), std::string::npos);
}

TEST(GodotTileset, ATerrainColourSlotOutsideTheTableTakesTheFirstColour)
{
    auto document = TilesDocument();
    TTileset tileset;
    tileset.Assign(*document->Tileset());
    // Colour slot 12 is outside the table, so terrain 1 takes the first colour, the same Color as
    // 0xFF4CAF50 above.
    tileset.TerrainSets()[0]->Terrains()[1].Color = 12;
    document->SetTileset(&tileset);
    const std::string text = GodotTileSetText(*document, 1, "a.png", "", TOccluderSource::None, 0);
    EXPECT_NE(text.find("terrain_set_0/terrain_1/color = Color(0.298039, 0.686275, 0.313725, 1.0)\n"),
              std::string::npos);
}

TEST(GodotTileset, AnOversizedAtlasIsRefusedBeforeAnythingIsWritten)
{
    TTempDir folder;
    auto document = TilesDocument();
    // At scale 65536 the 28 x 10 atlas would be 1835008 x 655360 pixels; neither the PNG nor the
    // resource may appear.
    EXPECT_THROW(ExportGodotTileset(*document, Settings(folder / "out", "tiles", 1 << 16)), ESpriteError);
    EXPECT_FALSE(fs::exists(folder / "out" / "tiles.png"));
    EXPECT_FALSE(fs::exists(folder / "out" / "tiles.tres"));
}

// A cell that is neither a tile nor on the map is listed when it shows a pixel, its last one
// included: with many such cells (the frame is drawn once) and with few (each drawn alone).
TEST(GodotTileset, CellsOutsideTheTilesetAreListedWhenTheyShowAPixel)
{
    // In the "many" pass the tileset is empty, so only the two drawn cells are listed; in the
    // "few" pass every other cell but (2, 2) is a tile, so the drawn two are the only unknown
    // cells, and (2, 2), empty and no tile, stays out. Expected cells are in row-major order.
    for (const bool fewUnknown : {false, true}) {
        SCOPED_TRACE(fewUnknown ? "few" : "many");
        auto document = MakeDocument(TDocumentKind::Static, 64, 64);
        document->SetSheet(TSheetLayout::Create(16, 16, 4, 4, 0, 0));
        // (16, 0) is the first pixel of cell (1, 0) and (63, 63) the last pixel of cell (3, 3).
        document->Cel(0, 0).SetPixel(16, 0, 2);   // cell 1, 0
        document->Cel(0, 0).SetPixel(63, 63, 2);  // cell 3, 3
        TTileset tileset;
        std::vector<TPoint> expected;
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c) {
                const bool drawn = (c == 1 && r == 0) || (c == 3 && r == 3);
                const bool tile = fewUnknown && !drawn && !(c == 2 && r == 2);
                if (tile) tileset.EnsureTile(c, r);
                if (tile || drawn) expected.push_back({c, r});
            }
        document->SetTileset(&tileset);
        EXPECT_EQ(GodotAtlasTiles(*document), expected);
    }
}

// A later frame of an animated tile is never listed, whatever its cell holds (a tile of its own,
// an animation, a place on the map), nor is a cell an animation outside the sheet would reach;
// animations that nest, reach past the right edge or start a row below another's stay apart.
TEST(GodotTileset, ALaterFrameIsHiddenWhateverItsCellHolds)
{
    auto document = MakeDocument(TDocumentKind::Static, 128, 48);
    document->SetSheet(TSheetLayout::Create(16, 16, 8, 3, 0, 0));
    TTileset tileset;
    // (0, 0) with 8 frames covers the whole row, so (1, 0) and (2, 0) are hidden despite a terrain
    // and an animation of their own, as is (3, 0) despite the map.
    tileset.EnsureTile(0, 0).SetFrames(8, 100);
    tileset.EnsureTile(2, 0).SetFrames(3, 100);
    tileset.EnsureTile(1, 0).Terrain = 0;
    tileset.EnsureTile(0, 1).Terrain = 0;
    // (6, 1) with 16 frames runs past the right edge and hides (7, 1), yet (0, 2) below stays a
    // tile; (-1, 2) and (9, 2) lie outside the 8-column sheet and hide nothing, so (0, 2) and map
    // cell (1, 2) are listed.
    tileset.EnsureTile(6, 1).SetFrames(16, 100);
    tileset.EnsureTile(7, 1).Terrain = 0;
    tileset.EnsureTile(-1, 2).SetFrames(4, 100);
    tileset.EnsureTile(0, 2).Terrain = 0;
    tileset.EnsureTile(9, 2).SetFrames(2, 100);
    tileset.Map().Resize(2, 1);
    tileset.Map().SetCell(0, 0, TMapCell::Create(3, 0, 0));
    tileset.Map().SetCell(1, 0, TMapCell::Create(1, 2, 0));
    document->SetTileset(&tileset);
    const std::vector<TPoint> listed = GodotAtlasTiles(*document);
    EXPECT_EQ(listed, (std::vector<TPoint>{{0, 0}, {0, 1}, {6, 1}, {0, 2}, {1, 2}}));
    for (const TPoint& cell : listed) EXPECT_EQ(tileset.FrameOwner(cell.X, cell.Y), (TPoint{-1, -1}));
}

TEST(GodotTileset, AnimatedTilesDeclareTheirFramesAndHideTheCellsTheyCover)
{
    auto document = MakeDocument(TDocumentKind::Static, 64, 16);
    document->SetSheet(TSheetLayout::Create(16, 16, 4, 1, 0, 0));
    for (int32_t c = 0; c < 4; ++c) document->Cel(0, 0).SetPixel(16 * c + 3, 3, 2);
    TTileset tileset;
    TTileInfo& info = tileset.EnsureTile(0, 0);
    info.SetFrames(3, 100);
    // The three durations replace those from SetFrames and are written in seconds: 100, 250 and 50
    // ms become 0.1, 0.25 and 0.05.
    info.Durations = {100, 250, 50};
    document->SetTileset(&tileset);
    // Cells (1, 0) and (2, 0) are the animation's later frames and are hidden though drawn; (3, 0)
    // is drawn and listed.
    EXPECT_EQ(GodotAtlasTiles(*document), (std::vector<TPoint>{{0, 0}, {3, 0}}));
    const std::string text = GodotTileSetText(*document, 1, "a.png", "", TOccluderSource::None, 0);
    EXPECT_NE(text.find("0:0/animation_frame_0/duration = 0.1\n"
                        "0:0/animation_frame_1/duration = 0.25\n"
                        "0:0/animation_frame_2/duration = 0.05\n"
                        "0:0/0 = 0\n"
                        "3:0/0 = 0\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("1:0/0"), std::string::npos);
}

TEST(GodotTileset, OccludersComeFromCollisionsRelativeToTheTileCentre)
{
    auto document = MakeDocument(TDocumentKind::Static, 16, 16);
    document->SetSheet(TSheetLayout::Create(16, 16, 1, 1, 0, 0));
    TTileset tileset;
    tileset.PhysicsLayers().push_back(TPhysicsLayer::Create("muri", 1, 1));
    tileset.EnsureTile(0, 0).Collisions.push_back({0, {{0, 0}, {16, 0}, {16, 16}}});
    document->SetTileset(&tileset);
    // Points are taken relative to the tile centre (8, 8) and then scaled by 2: (0, 0) becomes
    // (-16, -16), (16, 0) becomes (16, -16) and (16, 16) stays (16, 16); the tile size doubles to
    // 32.
    const std::string text = GodotTileSetText(*document, 2, "a.png", "", TOccluderSource::Collisions, 0);
    EXPECT_NE(text.find("[sub_resource type=\"OccluderPolygon2D\" id=\"OccluderPolygon2D_0_0_0\"]\n"
                        "polygon = PackedVector2Array(-16.0, -16.0, 16.0, -16.0, 16.0, 16.0)\n\n"
                        "[sub_resource type=\"TileSetAtlasSource\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0:0/0 = 0\n0:0/0/occlusion_layer_0/polygon_0/polygon = "
                        "SubResource(\"OccluderPolygon2D_0_0_0\")\n"),
              std::string::npos);
    EXPECT_NE(text.find("tile_size = Vector2i(32, 32)\nocclusion_layer_0/light_mask = 1\n"), std::string::npos);
}

TEST(GodotTileset, ANormalMapGoesThroughACanvasTexture)
{
    QM_REQUIRE_TOOL("pngcheck");
    TTempDir folder;
    auto document = TilesDocument();
    TGodotExportSettings settings = Settings(folder / "out", "tiles", 3);
    settings.NormalMap = true;
    settings.Scene = false;
    ExportGodotTileset(*document, settings);
    const std::string text = ReadText(folder / "out" / "tiles.tres");
    // Both PNGs feed a CanvasTexture, and the atlas source takes that CanvasTexture as its texture
    // instead of the PNG.
    EXPECT_TRUE(text.starts_with("[gd_resource type=\"TileSet\" load_steps=5 format=3]\n\n"
                                 "[ext_resource type=\"Texture2D\" path=\"tiles.png\" id=\"1_atlas\"]\n"
                                 "[ext_resource type=\"Texture2D\" path=\"tiles_n.png\" id=\"2_normal\"]\n\n"
                                 "[sub_resource type=\"CanvasTexture\" id=\"CanvasTexture_atlas\"]\n"
                                 "diffuse_texture = ExtResource(\"1_atlas\")\n"
                                 "normal_texture = ExtResource(\"2_normal\")\n\n"
                                 "[sub_resource type=\"TileSetAtlasSource\" id=\"TileSetAtlasSource_atlas\"]\n"
                                 "texture = SubResource(\"CanvasTexture_atlas\")\n"))
        << text;
    EXPECT_FALSE(fs::exists(folder / "out" / "tiles-map.tscn"));
    EXPECT_TRUE(PngcheckAccepts(folder / "out" / "tiles_n.png"));
    const TRgbaImage normal = LoadPngFile((folder / "out" / "tiles_n.png").string());
    // At scale 3 the normal map matches the 84 x 30 atlas; (3, 3) falls inside the scaled red
    // pixel, which covers 3..5, while (6, 6) lies outside it.
    EXPECT_EQ(normal.Width, 84);
    EXPECT_EQ(normal.Height, 30);
    EXPECT_NE(AlphaOf(normal.GetPixel(3, 3)), 0);
    EXPECT_EQ(normal.GetPixel(6, 6), 0u);
    EXPECT_EQ(GodotReferenceCheck((folder / "out" / "tiles.tres").string()), "ok\n");
}

TEST(GodotTileset, TheSceneNamesAMaterialAndAnEmptyMapGivesNoBytes)
{
    auto document = MakeDocument(TDocumentKind::Static, 8, 8);
    document->SetSheet(TSheetLayout::Create(8, 8, 1, 1, 0, 0));
    TTileset tileset;
    document->SetTileset(&tileset);
    // An empty map gives no bytes and so an empty PackedByteArray(); naming a material adds a
    // second external resource and sets the node's material.
    EXPECT_TRUE(TileMapDataBytes(*document).empty());
    EXPECT_EQ(GodotTileMapSceneText(*document, "t.tres", "t_material.tres"),
              "[gd_scene load_steps=3 format=3]\n\n"
              "[ext_resource type=\"TileSet\" path=\"t.tres\" id=\"1_tileset\"]\n"
              "[ext_resource type=\"Material\" path=\"t_material.tres\" id=\"2_material\"]\n\n"
              "[node name=\"TestMap\" type=\"TileMapLayer\"]\n"
              "material = ExtResource(\"2_material\")\n"
              "texture_filter = 1\n"
              "tile_map_data = PackedByteArray()\n"
              "tile_set = ExtResource(\"1_tileset\")\n");
}

TEST(GodotTileset, TheMapBytesAreLittleEndianWithFlagsAsAlternatives)
{
    auto document = TilesDocument();
    TTileset tileset;
    tileset.Assign(*document->Tileset());
    tileset.Map().Resize(300, 2);  // clamped to 256
    tileset.Map().SetCell(255, 1, TMapCell::Create(2, 0, TMapCell::kFlipVertical | 8));
    document->SetTileset(&tileset);
    const std::vector<uint8_t> bytes = TileMapDataBytes(*document);
    // Three cells are written, 12 bytes each, after 2 leading bytes.
    ASSERT_EQ(bytes.size(), 2u + 12u * 3u);
    // The last cell: x 255, y 1, source 0, column 2, row 0, alternative 8192 (flag 8 not written).
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 12, bytes.end()),
              (std::vector<uint8_t>{255, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 32}));
}

TEST(GodotTileset, RefusalsComeBeforeAnythingIsWritten)
{
    TTempDir folder;
    auto picture = MakeDocument(TDocumentKind::Static, 8, 8);
    const char* notTileset = "Il documento non è un tileset";
    // Each of the three entry points refuses a document that is not a tileset; an empty name or an
    // empty folder is refused next.
    ExpectRefusal([&] { ExportGodotTileset(*picture, Settings(folder / "a", "a", 1)); }, notTileset);
    ExpectRefusal([&] { GodotTileSetText(*picture, 1, "a.png", "", TOccluderSource::None, 0); }, notTileset);
    ExpectRefusal([&] { GodotTileMapSceneText(*picture, "a.tres", ""); }, notTileset);
    auto tiles = TilesDocument();
    const char* noName = "Indica la cartella e il nome dei file";
    ExpectRefusal([&] { ExportGodotTileset(*tiles, Settings(folder / "b", "", 1)); }, noName);
    ExpectRefusal([&] { ExportGodotTileset(*tiles, Settings("", "b", 1)); }, noName);
    // Neither output folder is created by the refused exports.
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_FALSE(fs::exists(folder / "b"));
}

} // namespace
} // namespace qm
