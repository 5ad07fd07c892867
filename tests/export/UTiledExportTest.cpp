/*
 * Tests the Tiled export: the tileset (.tsx) and map (.tmx) text builders against exact expected
 * XML, the small text helpers against tables of cases, and the file export against what it writes
 * to disk, with xmllint, pngcheck and tmxrasterizer checking the output. Most tests share
 * RichDocument, which puts FillRichTileset and FillMap into one tile document through
 * MakeTileDocument. The expected strings below therefore depend on both fillers, and changing a
 * filler means changing those strings with it. The file-writing tests compare what lands on disk
 * with TiledTilesetText and TiledMapText, so those two builders are the reference for every
 * written file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "algorithms/UPngReader.h"
#include "export/TileExportTestSupport.h"
#include "export/UExportRunner.h"
#include "export/UFrameImages.h"
#include "export/UTileMapImage.h"
#include "export/UTiledExport.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Pairs a physics layer index with a polygon's points, in the brace order TTileCollision takes
// them.
TTileCollision Polygon(int32_t ALayer, std::vector<TPoint> APoints) { return {ALayer, std::move(APoints)}; }

// Four data layers, two physics layers, a Sides set with two terrains and a Corners set, and
// tiles that exercise every element of the tileset file.
void FillRichTileset(TTileset& ATileset)
{
    // One data layer per TDataKind, so the expected properties show each kind's type attribute;
    // the properties come out in this layer order.
    ATileset.DataLayers() = {TDataLayer::Create("solid", TDataKind::Bool), TDataLayer::Create("hp", TDataKind::Int),
                             TDataLayer::Create("speed", TDataKind::Float),
                             TDataLayer::Create("note", TDataKind::Text)};
    // Only physics layers 0 and 1 exist, so a collision on any other index is dropped, as
    // thinShapes shows.
    ATileset.PhysicsLayers() = {TPhysicsLayer::Create("world", 1, 1), TPhysicsLayer::Create("hazard", 2, 2)};
    auto sides = TTerrainSet::Create(TTerrainMode::Sides);
    // The second name carries quotes, an ampersand, angle brackets and CR LF; the expected
    // wangcolor shows them escaped, with the CR dropped and the LF written as &#10;.
    sides->Terrains() = {TTerrain::Create("Grass", 0), TTerrain::Create("Sea \"deep\" & <cold>\r\nx", 1)};
    ATileset.TerrainSets().push_back(std::move(sides));
    auto corners = TTerrainSet::Create(TTerrainMode::Corners);
    // The control byte is dropped from the written name, which comes out as "Sand".
    corners->Terrains() = {TTerrain::Create("Sa\x01nd", 2)};
    ATileset.TerrainSets().push_back(std::move(corners));

    TTileInfo& first = ATileset.EnsureTile(0, 0);
    // Five values for four layers, so the fifth is not written; "TRUE" becomes true, "abc" is no
    // integer and becomes 0, and the quote in the text value is escaped.
    first.Data = {"TRUE", "abc", "0.5", "a\"b", "beyond the data layers"};
    // The shapes come out sorted by physics layer: the layer-0 square is object 1 and the layer-1
    // triangle object 2, each point scaled by 3 (so {1,1} becomes 3,3), while the two-point shape
    // is left out.
    first.Collisions = {Polygon(1, {{1, 1}, {3, 1}, {2, 3}}), Polygon(0, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
                        Polygon(0, {{0, 0}, {1, 1}})};
    first.Probability = 0.5;
    first.TerrainSet = 0;
    first.Terrain = 0;
    // Terrain indices are written plus one into an eight-slot wangid: Right 0 gives 1 in the third
    // slot and Bottom 1 gives 2 in the fifth, hence "0,0,1,0,2,0,0,0".
    first.Bits[static_cast<size_t>(TPeeringBit::Right)] = 0;
    first.Bits[static_cast<size_t>(TPeeringBit::Bottom)] = 1;
    first.Bits[static_cast<size_t>(TPeeringBit::TopRight)] = 0;  // a corner: Sides sets ignore it

    TTileInfo& animated = ATileset.EnsureTile(1, 0);
    // Two frames of 100 ms with the second raised to 150; the animation lists tile ids 1 and 2, so
    // the frames follow along the row.
    animated.SetFrames(2, 100);
    animated.Durations[1] = 150;
    // Its data and its Right bit appear nowhere in the expected text: there is no tile 2 element
    // and no wangtile with id 2.
    TTileInfo& laterFrame = ATileset.EnsureTile(2, 0);  // shown by the animation: never written
    laterFrame.Data = {"true"};
    laterFrame.TerrainSet = 0;
    laterFrame.Bits[static_cast<size_t>(TPeeringBit::Right)] = 0;

    // Written as "0.333333", with six decimals at most.
    ATileset.EnsureTile(3, 0).Probability = 1.0 / 3.0;

    // With four columns, row 1 column 0 is tile id 4.
    TTileInfo& terrainOnly = ATileset.EnsureTile(0, 1);
    terrainOnly.TerrainSet = 0;
    // Left 1 gives 2 in the seventh slot, so wangtile 4 reads "0,0,0,0,0,0,2,0".
    terrainOnly.Bits[static_cast<size_t>(TPeeringBit::Left)] = 1;
    terrainOnly.Bits[static_cast<size_t>(TPeeringBit::Top)] = 5;  // no such terrain: 0

    TTileInfo& thinShapes = ATileset.EnsureTile(1, 1);
    // Too few points, a negative layer, a layer the tileset lacks: no shape Tiled can take.
    thinShapes.Collisions = {Polygon(0, {{0, 0}, {2, 2}}), Polygon(-1, {{0, 0}, {2, 0}, {2, 2}}),
                             Polygon(2, {{0, 0}, {2, 0}, {2, 2}})};
    // A set but no bits and no usable shape, so tile id 5 gets neither a tile element nor a
    // wangtile.
    thinShapes.TerrainSet = 1;

    TTileInfo& corner = ATileset.EnsureTile(2, 1);
    corner.TerrainSet = 1;
    // In the Corners set TopLeft 0 puts 1 in the eighth slot: wangtile 6 reads "0,0,0,0,0,0,0,1".
    corner.Bits[static_cast<size_t>(TPeeringBit::TopLeft)] = 0;
    corner.Bits[static_cast<size_t>(TPeeringBit::Right)] = 0;  // a side: Corners sets ignore it

    ATileset.EnsureTile(3, 1);  // default: nothing to say
}

// Cells with every flip, an empty cell and a cell beyond the sheet.
void FillMap(TTileMap& AMap)
{
    // Three columns by two rows; cell (0, 1) is never set and exports as gid 0.
    AMap.Resize(3, 2);
    // Tile (0, 0) becomes gid 1 because firstgid is 1 and 0 marks an empty cell.
    AMap.SetCell(0, 0, TMapCell::Create(0, 0, 0));
    // Tile (1, 0) is gid 2, and the horizontal flip adds 0x80000000, giving 2147483650.
    AMap.SetCell(1, 0, TMapCell::Create(1, 0, TMapCell::kFlipHorizontal));
    // Tile (3, 1) is id 7, gid 8; the two flags together add 0x60000000, giving 1610612744.
    AMap.SetCell(2, 0, TMapCell::Create(3, 1, TMapCell::kFlipVertical | TMapCell::kTranspose));
    // Column 5 lies beyond the four-column sheet, so this cell also exports as 0.
    AMap.SetCell(1, 1, TMapCell::Create(5, 0, 0));
    // Tile (2, 1) is id 6, gid 7; every flag in kFlagMask adds 0xE0000000, giving 3758096391.
    AMap.SetCell(2, 1, TMapCell::Create(2, 1, TMapCell::kFlagMask));
}

std::unique_ptr<TSpriteDocument> RichDocument()
{
    TTileset tileset;
    FillRichTileset(tileset);
    FillMap(tileset.Map());
    return MakeTileDocument(tileset);
}

TEST(TiledExport, TilesetTextFollowsTheFormatLineByLine)
{
    const auto document = RichDocument();
    // At scale 3 the 4-pixel tiles become 12 and spacing and margin become 3, so the image is 3 +
    // 4 × 12 + 3 × 3 + 3 = 63 wide and 3 + 2 × 12 + 3 + 3 = 33 high; tilecount is 4 columns × 2
    // rows.
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="my &quot;set&quot;" tilewidth="12" tileheight="12" spacing="3" margin="3" tilecount="8" columns="4">
 <image source="my&amp;set.png" width="63" height="33"/>
 <tile id="0" probability="0.5">
  <properties>
   <property name="solid" type="bool" value="true"/>
   <property name="hp" type="int" value="0"/>
   <property name="speed" type="float" value="0.5"/>
   <property name="note" value="a&quot;b"/>
  </properties>
  <objectgroup draworder="index">
   <object id="1" x="0" y="0">
    <properties>
     <property name="physics_layer" type="int" value="0"/>
    </properties>
    <polygon points="0,0 12,0 12,12 0,12"/>
   </object>
   <object id="2" x="0" y="0">
    <properties>
     <property name="physics_layer" type="int" value="1"/>
    </properties>
    <polygon points="3,3 9,3 6,9"/>
   </object>
  </objectgroup>
 </tile>
 <tile id="1">
  <animation>
   <frame tileid="1" duration="100"/>
   <frame tileid="2" duration="150"/>
  </animation>
 </tile>
 <tile id="3" probability="0.333333"/>
 <wangsets>
  <wangset name="Set 0" type="edge" tile="-1">
   <wangcolor name="Grass" color="#4caf50" tile="-1" probability="1"/>
   <wangcolor name="Sea &quot;deep&quot; &amp; &lt;cold&gt;&#10;x" color="#2f8fe0" tile="-1" probability="1"/>
   <wangtile tileid="0" wangid="0,0,1,0,2,0,0,0"/>
   <wangtile tileid="4" wangid="0,0,0,0,0,0,2,0"/>
  </wangset>
  <wangset name="Set 1" type="corner" tile="-1">
   <wangcolor name="Sand" color="#e0a030" tile="-1" probability="1"/>
   <wangtile tileid="6" wangid="0,0,0,0,0,0,0,1"/>
  </wangset>
 </wangsets>
</tileset>
)";
    // The tileset name and image file both pass through XML escaping, as the &quot; and &amp; in
    // the expected text show.
    EXPECT_EQ(TiledTilesetText(*document, 3, "my \"set\"", "my&set.png"), expected);
}

TEST(TiledExport, ScaleBelowOneCountsAsOneAndTheWangBlockNeedsATerrainSet)
{
    TTileset tileset;
    // A probability above one is kept and written as "2".
    tileset.EnsureTile(0, 0).Probability = 2;
    const auto document = MakeTileDocument(tileset);
    const std::string text = TiledTilesetText(*document, 0, "t", "t.png");
    // Scales 0 and -4 both act as 1, so the two texts match.
    EXPECT_EQ(text, TiledTilesetText(*document, -4, "t", "t.png"));
    EXPECT_NE(text.find("tilewidth=\"4\" tileheight=\"4\" spacing=\"1\" margin=\"1\""), std::string::npos);
    // With no terrain set the last tile element is followed directly by the closing tag, with no
    // wangsets block.
    EXPECT_NE(text.find(" <tile id=\"0\" probability=\"2\"/>\n</tileset>\n"), std::string::npos);
    EXPECT_EQ(text.find("wangsets"), std::string::npos);
    // Lines end in LF only.
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // A set whose tiles carry no bits keeps its colours only.
    auto set = TTerrainSet::Create(TTerrainMode::CornersAndSides);
    // CornersAndSides is written as type "mixed".
    set->Terrains() = {TTerrain::Create("Dirt", 7)};
    tileset.TerrainSets().push_back(std::move(set));
    // The tile joins the set but carries no bits, so the set keeps its wangcolor and has no
    // wangtile.
    tileset.EnsureTile(1, 0).TerrainSet = 0;
    const auto withSet = MakeTileDocument(tileset);
    EXPECT_NE(TiledTilesetText(*withSet, 1, "t", "t.png")
                  .find("  <wangset name=\"Set 0\" type=\"mixed\" tile=\"-1\">\n"
                        "   <wangcolor name=\"Dirt\" color=\"#a08060\" tile=\"-1\" probability=\"1\"/>\n"
                        "  </wangset>\n"),
              std::string::npos);
}

TEST(TiledExport, MapTextWritesGidsWithFlipBitsAsUnsignedNumbers)
{
    const auto document = RichDocument();
    // At scale 2 the map's tiles are 8 wide, the tileset path is escaped in the source attribute,
    // and each map row is one CSV line that ends in a comma, except the last.
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" renderorder="right-down" width="3" height="2" tilewidth="8" tileheight="8" infinite="0" nextlayerid="2" nextobjectid="1">
 <tileset firstgid="1" source="a&lt;b.tsx"/>
 <layer id="1" name="map" width="3" height="2">
  <data encoding="csv">
1,2147483650,1610612744,
0,0,3758096391
</data>
 </layer>
</map>
)";
    EXPECT_EQ(TiledMapText(*document, 2, "a<b.tsx"), expected);

    // A 1 × 1 map with no cell set writes the single gid 0.
    TTileset single;
    single.Map().Resize(1, 1);
    const auto one = MakeTileDocument(single);
    EXPECT_NE(TiledMapText(*one, 1, "t.tsx").find("  <data encoding=\"csv\">\n0\n</data>\n"), std::string::npos);
}

TEST(TiledExport, TextHelpers)
{
    // Tab and apostrophe are kept, CR is dropped, LF becomes &#10;, and &, <, > and the double
    // quote take entity form.
    EXPECT_EQ(XmlEscape("a&b<c>d\"e'f\r\ng"), "a&amp;b&lt;c&gt;d&quot;e'f&#10;g");
    // The explicit length 9 keeps the embedded NUL in the string; the NUL, 0x01 and 0x1F are
    // dropped, while the tab stays.
    EXPECT_EQ(XmlEscape(std::string("t\tu\x01v\x1Fw\0x", 9)), "t\tuvwx");
    struct TFloatCase {
        double Value;
        const char* Text;
    };
    // Six decimals at most with trailing zeros trimmed: 1e-9 rounds to "0", 0.0000015 to
    // "0.000002", and large values stay in plain digits with no exponent.
    for (const TFloatCase& c : {TFloatCase{1.0 / 3.0, "0.333333"}, TFloatCase{1.0, "1"}, TFloatCase{0.5, "0.5"},
                                TFloatCase{20.0, "20"}, TFloatCase{-2.25, "-2.25"}, TFloatCase{1e-9, "0"},
                                TFloatCase{1e15, "1000000000000000"}, TFloatCase{0.0000015, "0.000002"}})
        EXPECT_EQ(TiledFloatText(c.Value), c.Text) << c.Value;
    // The top byte is dropped whatever its value, leaving six lowercase hex digits.
    EXPECT_EQ(TiledColorText(0xFF4CAF50), "#4caf50");
    EXPECT_EQ(TiledColorText(0x80ABCDEF), "#abcdef");

    struct TPropertyCase {
        TDataKind Kind;
        const char* Stored;
        const char* Type;
        const char* Value;
    };
    // Bool accepts only a case-insensitive "true"; Int and Float need the whole text to parse or
    // give 0 ("12abc", "2,5"); Int ignores surrounding spaces and goes beyond 32 bits; Text comes
    // back untouched with an empty type.
    for (const TPropertyCase& c : {TPropertyCase{TDataKind::Bool, "TRUE", "bool", "true"},
                                   TPropertyCase{TDataKind::Bool, "yes", "bool", "false"},
                                   TPropertyCase{TDataKind::Int, "-9000000000", "int", "-9000000000"},
                                   TPropertyCase{TDataKind::Int, "12abc", "int", "0"},
                                   TPropertyCase{TDataKind::Int, " 7 ", "int", "7"},
                                   TPropertyCase{TDataKind::Float, "2.50", "float", "2.5"},
                                   TPropertyCase{TDataKind::Float, "2,5", "float", "0"},
                                   TPropertyCase{TDataKind::Float, "1e3", "float", "1000"},
                                   TPropertyCase{TDataKind::Text, " as stored ", "", " as stored "}}) {
        // Starting from "stale" shows the call sets the type in every case, Text included.
        std::string type = "stale";
        EXPECT_EQ(TiledPropertyValue(c.Kind, c.Stored, type), c.Value) << c.Stored;
        EXPECT_EQ(type, c.Type) << c.Stored;
    }
}

TEST(TiledExport, InfoPositionsSkipLaterFramesAndCellsBeyondTheSheet)
{
    TTileset tileset;
    tileset.EnsureTile(5, 0);  // beyond the 4 columns
    tileset.EnsureTile(1, 1);
    tileset.EnsureTile(0, 0).SetFrames(3, 100);
    tileset.EnsureTile(2, 0);  // third frame of (0, 0)
    tileset.EnsureTile(3, 0);
    const auto document = MakeTileDocument(tileset);
    // The positions come in row-major order; (5, 0) lies outside the sheet and (2, 0) is a frame
    // of the three-frame animation at (0, 0), so both are skipped.
    EXPECT_EQ(InfoPositions(*document), (std::vector<TPoint>{{0, 0}, {3, 0}, {1, 1}}));
}

TEST(TiledExport, RefusesOtherDocumentsAndMissingNamesBeforeWriting)
{
    TTempDir folder;
    const auto plain = MakeDocument(TDocumentKind::Static, 8, 8);
    TGodotExportSettings settings = TileExportSettings((folder / "out").string(), "tiles");
    // A static document without a tileset is refused by the export and by both text builders.
    EXPECT_THROW(ExportTiledTileset(*plain, settings), ESpriteError);
    EXPECT_THROW(TiledTilesetText(*plain, 1, "t", "t.png"), ESpriteError);
    EXPECT_THROW(TiledMapText(*plain, 1, "t.tsx"), ESpriteError);
    const auto document = RichDocument();
    // An empty folder and an empty name, each tried on its own.
    for (const auto& [folderName, name] : {std::pair<std::string, std::string>{"", "tiles"}, {settings.Folder, ""}}) {
        TGodotExportSettings incomplete = settings;
        incomplete.Folder = folderName;
        incomplete.Name = name;
        EXPECT_THROW(ExportTiledTileset(*document, incomplete), ESpriteError);
    }
    // No refused export creates the output folder.
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST(TiledExport, WritesPngTilesetAndMapThatTiledsSchemaAccepts)
{
    QM_REQUIRE_TOOL("xmllint");
    QM_REQUIRE_TOOL("pngcheck");
    TTempDir folder;
    const auto document = RichDocument();
    // Two folder levels that do not exist yet; the export creates them.
    TGodotExportSettings settings = TileExportSettings((folder / "deep" / "out").string(), "tiles", 2);
    const TTiledExportFiles files = TiledExportFiles(settings);
    // All three files take the settings name and sit in the settings folder.
    EXPECT_EQ(files.Png, settings.Folder + "/tiles.png");
    EXPECT_EQ(files.Tsx, settings.Folder + "/tiles.tsx");
    EXPECT_EQ(files.Tmx, settings.Folder + "/tiles.tmx");
    ExportTiledTileset(*document, settings);
    EXPECT_TRUE(PngcheckAccepts(files.Png));
    const TRgbaImage png = LoadPngFile(files.Png);
    EXPECT_EQ(png.Width, document->Width() * 2);
    // The written files equal the builders' output, with the settings name as tileset name and the
    // PNG and TSX referenced by bare file name.
    EXPECT_EQ(ReadText(files.Tsx), TiledTilesetText(*document, 2, "tiles", "tiles.png"));
    EXPECT_EQ(ReadText(files.Tmx), TiledMapText(*document, 2, "tiles.tsx"));
    EXPECT_EQ(TiledSchemaVerdict(files.Tsx), "ok");
    EXPECT_EQ(TiledSchemaVerdict(files.Tmx), "ok");

    // Without Scene no map path is planned and no TMX is written.
    settings.Scene = false;
    settings.Name = "nomap";
    EXPECT_TRUE(TiledExportFiles(settings).Tmx.empty());
    ExportTiledTileset(*document, settings);
    EXPECT_TRUE(fs::exists(settings.Folder + "/nomap.tsx"));
    EXPECT_FALSE(fs::exists(settings.Folder + "/nomap.tmx"));
}

TEST(TiledExport, TheSchemaStillRejectsABrokenTileset)
{
    QM_REQUIRE_TOOL("xmllint");
    TTempDir folder;
    const std::string path = (folder / "bad.tsx").string();
    // A tile id of -1 must fail, which shows the verdict is not "ok" for any input.
    WriteBytes(path, ToBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.10\" name=\"t\">\n"
                             " <tile id=\"-1\"/>\n</tileset>\n"));
    EXPECT_NE(TiledSchemaVerdict(path), "ok");
}

// Tiled's own renderer draws our map through our tileset exactly as our map image does, flips
// and quarter turns included.
TEST(TiledExport, TiledsRasteriserDrawsTheMapLikeOurMapImage)
{
    QM_REQUIRE_TOOL("tmxrasterizer");
    TTempDir folder;
    const auto document = RichDocument();
    TGodotExportSettings settings = TileExportSettings((folder / "out").string(), "tiles", 2);
    ExportTiledTileset(*document, settings);
    const std::string rendered = (folder / "rendered.png").string();
    const TCommandResult r =
        RunCommand("QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + ShellQuote((folder / ".").string()) +
                   " tmxrasterizer --no-smoothing " + ShellQuote(TiledExportFiles(settings).Tmx) + " " +
                   ShellQuote(rendered) + " >&2");
    ASSERT_EQ(r.Status, 0);
    const TRgbaImage theirs = LoadPngFile(rendered);
    // Our own map image, scaled by the export's factor of 2, is the reference.
    const TRgbaImage ours = UpscaleImage(RenderTileMapImage(*document), 2);
    ASSERT_EQ(theirs.Width, ours.Width);
    ASSERT_EQ(theirs.Height, ours.Height);
    // Cell (0, 0) holds a tile, so an opaque top-left pixel shows the image is not blank before
    // the loop compares the two.
    ASSERT_EQ(ours.GetPixel(0, 0) >> 24, 0xFFu);
    for (int32_t y = 0; y < ours.Height; ++y)
        for (int32_t x = 0; x < ours.Width; ++x) {
            const TAlphaColor a = theirs.GetPixel(x, y);
            const TAlphaColor b = ours.GetPixel(x, y);
            // Fully transparent pixels match whatever colour they keep.
            if ((a >> 24) == 0 && (b >> 24) == 0) continue;
            ASSERT_EQ(a, b) << "at " << x << ", " << y;
        }
}

TEST(TiledExport, RunnerWritesAndPredictsTheTiledFiles)
{
    TTempDir folder;
    const auto document = RichDocument();
    fs::create_directories(folder / "dest");
    TExportTarget target = TExportTarget::Default(TExportKind::Tiled);
    // The target path names the TSX; the PNG and TMX take its stem in the same folder.
    target.Path = (folder / "dest" / "level.tsx").string();
    target.Scale = 2;
    target.Scene = true;
    const std::vector<std::string> predicted = ExportTargetFiles(*document, target);
    const TExportOutcome outcome = RunExportTarget(*document, target);
    ASSERT_EQ(outcome.Error, "");
    std::vector<std::string> sortedPrediction = predicted;
    // The runner reports its files sorted, so the prediction is sorted before the comparison.
    std::sort(sortedPrediction.begin(), sortedPrediction.end());
    EXPECT_EQ(outcome.Files, sortedPrediction);
    // Reported paths are absolute and lexically normalised.
    const std::string base = fs::absolute(folder / "dest").lexically_normal().string();
    EXPECT_EQ(outcome.Files,
              (std::vector<std::string>{base + "/level.png", base + "/level.tmx", base + "/level.tsx"}));
    EXPECT_EQ(ReadText(folder / "dest" / "level.tmx"), TiledMapText(*document, 2, "level.tsx"));

    target.Scene = false;
    // Without Scene the TMX drops out, leaving the PNG and TSX.
    EXPECT_EQ(ExportTargetFiles(*document, target).size(), 2u);
}

} // namespace
} // namespace qm
