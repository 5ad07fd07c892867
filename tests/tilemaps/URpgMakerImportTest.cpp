/*
 * Tests the import of tile sheets, from reading a file's name and size to writing its outputs. The
 * name rules and size recognition give each sheet a type, a cell size, an art scale or a problem.
 * Sheet keys are checked against MD5 digests made by outside tools, and duplicates are found
 * through a shared register. Whole imports run in a fixture that gives each test its own temporary
 * folder, writes sheets there as PNGs and removes the folder afterwards. They check the written
 * project, Godot files and test map, and also failed writes, re-imports that may replace only the
 * import's own unchanged files, and the path helpers.
 */
#include "FailingWrite.h"
#include "model/UAtomicFile.h"
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "RpgSheetSupport.h"
#include "algorithms/UColorQuantize.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngTestSupport.h"
#include "export/GodotTestSupport.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/UAutotiler.h"
#include "tilegen/UMapTerrain.h"
#include "tilemaps/URpgMakerImport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace qm::test;

// Every test gets a fresh folder, so outputs, sheets and configuration never leak between tests.
class RpgImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected summaries and errors below are Italian, so the language is set before
        // anything is translated.
        SetLanguage("it");
        // mkdtemp fills in the six X's in place, which is why the pattern is a writable
        // std::string passed through data().
        std::string pattern = (fs::temp_directory_path() / "qm-rpg-XXXXXX").string();
        // Pointing XDG_CONFIG_HOME inside the temporary folder keeps any configuration the code
        // under test reads or writes away from the user's own.
        Folder = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    }
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(Folder, error);
    }
    // Writes AImage as a PNG at a path relative to the folder, creating missing parent folders,
    // and returns the full path for the import to read.
    std::string Sheet(const std::string& AName, const TRgbaImage& AImage) const
    {
        const fs::path path = Folder / AName;
        fs::create_directories(path.parent_path());
        WritePngFileSafely(path.string(), AImage);
        return path.string();
    }
    // Output base without extension under "out"; the import adds ".png", ".tres", "-map.tscn" or
    // ".quillmere" to it, as the expected file lists show.
    std::string Base(const std::string& AName) const { return (Folder / "out" / AName).string(); }

    // With Godot output off, a successful import lists exactly one file, the project, which
    // several tests read back through Files[0].
    static TRpgImportOptions ProjectOnly()
    {
        TRpgImportOptions options;
        options.WriteGodot = false;
        return options;
    }

    fs::path Folder;
};

TEST(RpgNames, TypeFromTheFileName)
{
    // The cases show the rules: the letter case is ignored ("a5", "World_e"), C and E count as
    // B–E, and A6 or "_BE_" are unknown. A tag buried in a word ("castleA2") does not count,
    // though "tileA4" and "TILEA3" do. A tag in a folder name is ignored ("/folder_A2/plain.png").
    const std::pair<const char*, TRpgTileType> cases[] = {
        {"Outside_A2.png", TRpgTileType::A2}, {"tileA4.png", TRpgTileType::A4},
        {"Dungeon_B.png", TRpgTileType::BE}, {"a5", TRpgTileType::A5},
        {"castleA2.png", TRpgTileType::Unknown}, {"/x/World_e.png", TRpgTileType::BE},
        {"A1-water.png", TRpgTileType::A1}, {"A6.png", TRpgTileType::Unknown},
        {"_BE_", TRpgTileType::Unknown}, {"Inside_C_extra.png", TRpgTileType::BE},
        {"TILEA3", TRpgTileType::A3}, {"/folder_A2/plain.png", TRpgTileType::Unknown},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(RpgTileTypeFromName(name), type) << name;
    // The B–E name uses an en dash, not a hyphen.
    EXPECT_EQ(RpgTileTypeName(TRpgTileType::BE), "B–E");
    EXPECT_EQ(RpgTileTypeName(TRpgTileType::Unknown), "?");
    EXPECT_EQ(RpgProblemText(TRpgProblem::None), "");
}

TEST(RpgRecognition, SizesNamesAndProblems)
{
    SetLanguage("it");
    // Builds a blank picture of the given size, so only its size, the name and the chosen format
    // or type decide the result.
    const auto recognise = [](const char* AName, int32_t W, int32_t H, TRpgFormat AFormat = TRpgFormat::Auto,
                              TRpgTileType AForced = TRpgTileType::Unknown) {
        return RecogniseRpgSheet(AName, TRgbaImage(W, H), AFormat, AForced);
    };
    // 768×576 at 48-pixel cells is 16×12 cells.
    TRpgRecognition r = recognise("Outside_A2.png", 768, 576);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.FileType, TRpgTileType::A2);
    EXPECT_EQ(r.Cell, 48);
    EXPECT_EQ(r.Scale, 6);  // a blank picture is made of squares of every size
    // Without a type in the name this size fits both A1 and A2: the first is proposed and
    // NeedsType asks the user to choose, which a forced A2 settles.
    r = recognise("Outside.png", 768, 576);
    EXPECT_EQ(r.Problem, TRpgProblem::NeedsType);
    EXPECT_EQ(r.FileType, TRpgTileType::A1);
    EXPECT_TRUE(recognise("Outside.png", 768, 576, TRpgFormat::Auto, TRpgTileType::A2).Ok());
    // Forcing 32-pixel cells on a size that only fits 48-pixel cells gives an unknown layout;
    // 512×384 is the same 16×12 cells at 32 pixels.
    EXPECT_EQ(recognise("Outside_A2.png", 768, 576, TRpgFormat::Cell32).Problem, TRpgProblem::UnknownLayout);
    r = recognise("Outside_A2.png", 512, 384, TRpgFormat::Cell32);
    EXPECT_EQ(r.Cell, 32);
    // A leading "$" or "!" marks a character sheet whatever the size (even 50×50), while the two
    // fixed sizes name sheets of older formats.
    EXPECT_EQ(recognise("x.png", 96, 128).Problem, TRpgProblem::RpgMakerXp);
    EXPECT_EQ(recognise("x.png", 480, 256).Problem, TRpgProblem::RpgMaker2000);
    EXPECT_EQ(recognise("$Hero.png", 96, 128).Problem, TRpgProblem::CharacterSheet);
    EXPECT_EQ(recognise("!Door.png", 50, 50).Problem, TRpgProblem::CharacterSheet);
    EXPECT_EQ(recognise("x.png", 100, 100).Problem, TRpgProblem::UnknownLayout);
    // A type taken from the name must still match the size: B at the A2 size is refused.
    EXPECT_EQ(recognise("World_B.png", 768, 576).Problem, TRpgProblem::UnknownLayout);
    // Without a tag in the name, the size alone picks A5 or B–E here.
    EXPECT_EQ(recognise("x.png", 384, 768).FileType, TRpgTileType::A5);
    EXPECT_EQ(recognise("x.png", 256, 256).FileType, TRpgTileType::BE);
    // A3 at 24-pixel cells is refused in Auto, and 16-pixel cells are only taken when Cell16 is
    // asked for.
    EXPECT_EQ(RpgCellSize(TRpgTileType::A3, 16 * 24, 8 * 24, TRpgFormat::Auto), 0);
    EXPECT_EQ(RpgCellSize(TRpgTileType::A3, 16 * 16, 8 * 16, TRpgFormat::Cell16), 16);
    EXPECT_EQ(RpgCellSize(TRpgTileType::Unknown, 0, 0, TRpgFormat::Auto), 0);
}

TEST(RpgSheetKeys, Md5OfTypeSizeAndLittleEndianPixels)
{
    TRgbaImage image(2, 1);
    image.Row(0)[0] = 0x80402010u;
    image.Row(0)[1] = 0xFF0000FFu;
    // The expected digest comes from an external python3, so this test needs one at that path; the
    // prefix is the one the test expects for B–E, then the width and height.
    const TCommandResult md5 = RunCommand(
        "/usr/bin/python3 -c \"import hashlib; print(hashlib.md5(b'6|2|1|' + bytes([0x10,0x20,0x40,0x80,0xff,0,0,0xff]))"
        ".hexdigest())\"");
    ASSERT_EQ(md5.Status, 0);
    // print ends its output with a newline, hence the added "\n".
    EXPECT_EQ(RpgSheetKey(TRpgTileType::BE, image) + "\n", md5.Output);
    // The type is part of the key, so the same pixels under two types never match.
    EXPECT_NE(RpgSheetKey(TRpgTileType::A5, image), RpgSheetKey(TRpgTileType::BE, image));
}

TEST(RpgSheetKeys, APictureOfManySlicesIsDigestedWhole)
{
    // 9,000 pixels: more than one slice of the digest's buffer, the last one part filled.
    TRgbaImage image(120, 75);
    // Multiplying the index wraps modulo 2^32, giving pixels that vary in every byte.
    for (size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = static_cast<TAlphaColor>(i * 2654435761u);
    // The expected input is the prefix followed by each pixel's four bytes, lowest byte first
    // (shifts 0, 8, 16, 24).
    std::string bytes = "6|120|75|";
    for (const TAlphaColor pixel : image.Pixels)
        for (int32_t shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((pixel >> shift) & 0xFF);
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-rpgkey-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    std::ofstream(folder / "bytes", std::ios::binary) << bytes;
    // md5sum prints the 32 hex digits followed by a file marker, so only the first 32 characters
    // are compared.
    const TCommandResult md5 = RunCommand("/usr/bin/md5sum < " + (folder / "bytes").string());
    std::filesystem::remove_all(folder);
    ASSERT_EQ(md5.Status, 0);
    EXPECT_EQ(RpgSheetKey(TRpgTileType::BE, image), md5.Output.substr(0, 32));
}

TEST_F(RpgImport, AnA2SheetBecomesAProjectWithItsTilesetAndTestMap)
{
    const std::string file = Sheet("Outside_A2.png", FullSheet(TRpgTileType::A2, 16));
    TRpgImportOptions options = ProjectOnly();
    // Translated names give the Italian terrain name checked below.
    options.Names = TranslatedRpgNames();
    const TRpgImportResult result = ImportRpgMakerSheet(file, TRpgTileType::Unknown, options, Base("Outside_A2"), nullptr);
    ASSERT_EQ(result.Status, TRpgImportStatus::Written) << result.Error;
    EXPECT_EQ(result.Recognition.FileType, TRpgTileType::A2);
    EXPECT_EQ(result.Recognition.Cell, 16);
    EXPECT_EQ(result.Tiles, 1504);
    EXPECT_EQ(result.Terrains, 32);
    EXPECT_EQ(result.Files, std::vector<std::string>{Base("Outside_A2") + ".quillmere"});
    EXPECT_TRUE(result.Quantized);

    const auto document = LoadProjectFile(result.Files[0]);
    EXPECT_EQ(document->Kind(), TDocumentKind::Static);
    EXPECT_EQ(document->Width(), 64 * 16);
    EXPECT_EQ(document->Sheet().CellWidth, 16);
    EXPECT_EQ(document->Sheet().Columns, 64);
    EXPECT_EQ(document->Sheet().Rows, 24);
    EXPECT_EQ(document->Palette().Name(), "Outside_A2");
    EXPECT_EQ(document->Palette().Count(), 255);
    ASSERT_TRUE(document->IsTileset());
    EXPECT_EQ(document->Tileset()->TerrainSets()[0]->Terrains()[0].Name, "Pavimento 1");
    EXPECT_EQ(document->Tileset()->Map().Width(), 48);
    EXPECT_EQ(document->Tileset()->Map().Height(), 24);
    // The written test map carries seed 1, the seed the hand-painted map in a later test is given.
    EXPECT_EQ(document->Tileset()->Map().Seed(), 1u);
    // No ".tmp" file may be left beside the outputs once the writes are done.
    for (const auto& entry : fs::directory_iterator(Folder / "out"))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

TEST_F(RpgImport, GodotOutputsSitBesideTheProjectAndPassTheReferenceCheck)
{
    const std::string file = Sheet("Outside_A2.png", FullSheet(TRpgTileType::A2, 16));
    TRpgImportOptions options;
    // WriteScene adds the "-map.tscn" scene to the atlas and the resource.
    options.WriteScene = true;
    const TRpgImportResult result = ImportRpgMakerSheet(file, TRpgTileType::Unknown, options, Base("Outside_A2"), nullptr);
    ASSERT_EQ(result.Status, TRpgImportStatus::Written) << result.Error;
    const std::string base = Base("Outside_A2");
    EXPECT_EQ(result.Files,
              (std::vector<std::string>{base + ".png", base + ".tres", base + "-map.tscn", base + ".quillmere"}));
    // Each written Godot file must pass the support helper's reference check.
    EXPECT_EQ(GodotReferenceCheck(base + ".tres"), "ok\n");
    EXPECT_EQ(GodotReferenceCheck(base + "-map.tscn"), "ok\n");
    // The resource refers to its atlas by bare file name, so the atlas must sit beside it.
    EXPECT_NE(ReadText(base + ".tres").find("path=\"Outside_A2.png\""), std::string::npos);
    EXPECT_TRUE(PngcheckAccepts(base + ".png"));
    const TRpgTileset converted = BuildRpgTileset(FullSheet(TRpgTileType::A2, 16), TRpgTileType::A2, 16, {});
    EXPECT_EQ(LoadPngFile(base + ".png").Pixels, converted.Atlas.Pixels);  // full colour, not the palette's

    const std::string plain = Sheet("Inside_A5.png", FullSheet(TRpgTileType::A5, 16));
    // The A5 sheet writes three files and no map scene, even with WriteScene set.
    const TRpgImportResult a5 = ImportRpgMakerSheet(plain, TRpgTileType::Unknown, options, Base("Inside_A5"), nullptr);
    ASSERT_EQ(a5.Status, TRpgImportStatus::Written) << a5.Error;
    EXPECT_EQ(a5.Files.size(), 3u);
    EXPECT_FALSE(fs::exists(Base("Inside_A5") + "-map.tscn"));
    EXPECT_EQ(GodotReferenceCheck(Base("Inside_A5") + ".tres"), "ok\n");
}

TEST_F(RpgImport, TestMapHeightsFollowTheTerrainCount)
{
    // By the rule checked later (six rows for each band of eight terrains), 12 rows means two
    // bands and 36 rows six bands; with A2's 32 terrains it gives 6 × 4 = 24, the height seen
    // above.
    const std::pair<TRpgTileType, int32_t> cases[] = {{TRpgTileType::A1, 12}, {TRpgTileType::A4, 36}};
    for (const auto& [type, height] : cases) {
        TRpgTileset converted = BuildRpgTileset(FullSheet(type, 16), type, 16, TRpgNames::Default());
        auto document = BuildRpgDocument(converted.Atlas, 16, *converted.Tileset, "p");
        BuildRpgTestMap(*document);
        EXPECT_EQ(document->Tileset()->Map().Width(), 48);
        EXPECT_EQ(document->Tileset()->Map().Height(), height);
    }
}

TEST_F(RpgImport, TheTestMapShowsAPatchOfEveryTerrain)
{
    TRpgTileset converted = BuildRpgTileset(FullSheet(TRpgTileType::A2, 16), TRpgTileType::A2, 16, TRpgNames::Default());
    auto document = BuildRpgDocument(converted.Atlas, 16, *converted.Tileset, "p");
    BuildRpgTestMap(*document);
    const TTileMap& map = document->Tileset()->Map();
    int32_t painted = 0;
    // Terrain t gets a 5×5 patch at column 6·(t % 8) and row 6·(t / 8), with a one-cell gap after
    // it; t = 9 covers x 6–10, y 6–10.
    for (int32_t t = 0; t < 32; ++t)
        for (int32_t y = 6 * (t / 8); y < 6 * (t / 8) + 5; ++y)
            for (int32_t x = 6 * (t % 8); x < 6 * (t % 8) + 5; ++x) {
                // Cells where AutotileRandom(x, y, 7) reaches 0.8 are left out of the patch, so
                // only the others are checked.
                if (AutotileRandom(x, y, 7) >= 0.8) continue;
                ++painted;
                EXPECT_EQ(map.GetCellTerrain(x, y), t) << x << "," << y;
                EXPECT_FALSE(map.GetCell(x, y).IsEmpty()) << x << "," << y;
            }
    // At least some patches must be mostly painted: more than 10 of the 25 cells per terrain on
    // average.
    EXPECT_GT(painted, 32 * 10);
    // Column 5 is the gap after the first column of patches, and column 47 lies past the last
    // patch, which ends at 6·7 + 4 = 46.
    for (int32_t y = 0; y < map.Height(); ++y) {
        EXPECT_TRUE(map.GetCell(5, y).IsEmpty());
        EXPECT_EQ(map.GetCellTerrain(47, y), -1);
    }
}

// The test map made with one autotiler per set is the map that painting each picked cell on its
// own gives, for a sheet of animated water (frames laid out to the right) and one of floors.
TEST_F(RpgImport, TheTestMapIsTheOneEachCellPaintedOnItsOwnGives)
{
    for (const TRpgTileType type : {TRpgTileType::A1, TRpgTileType::A2}) {
        SCOPED_TRACE(RpgTileTypeName(type));
        TRpgTileset converted = BuildRpgTileset(FullSheet(type, 16), type, 16, TRpgNames::Default());
        auto document = BuildRpgDocument(converted.Atlas, 16, *converted.Tileset, "p");
        BuildRpgTestMap(*document);
        const TTileset& tileset = *document->Tileset();

        // The expected map starts from a clone with its map cleared and seed 1. Each picked cell
        // is painted alone with PaintMapTerrain, and t runs on across sets so that the patches
        // continue where the previous set ended.
        auto expected = tileset.Clone();
        TTileMap& map = expected->Map();
        map.Clear();
        map.SetSeed(1);
        int32_t t = 0;
        for (int32_t set = 0; set < static_cast<int32_t>(expected->TerrainSets().size()); ++set)
            for (int32_t terrain = 0; terrain < static_cast<int32_t>(expected->TerrainSets()[set]->Terrains().size());
                 ++terrain, ++t)
                for (int32_t y = 6 * (t / 8); y < 6 * (t / 8) + 5; ++y)
                    for (int32_t x = 6 * (t % 8); x < 6 * (t % 8) + 5; ++x)
                        if (AutotileRandom(x, y, 7) < 0.8) PaintMapTerrain(map, expected.get(), set, terrain, {{x, y}}, false);
        EXPECT_GT(t, 0);
        // SameAs compares the map the import's builder made with the one painted cell by cell.
        EXPECT_TRUE(tileset.Map().SameAs(&map));
    }
}

// The import paints the test map into its tileset before the document is made of it; the
// project it writes holds the map that the document made first and given its test map
// afterwards holds (for autotile sheets of one, two and three terrain sets, the whole tileset;
// a plain sheet keeps its empty map).
TEST_F(RpgImport, TheWrittenTestMapIsTheDocumentsAfterItsTileset)
{
    for (const TRpgTileType type : {TRpgTileType::A1, TRpgTileType::A2, TRpgTileType::A3, TRpgTileType::A4,
                                    TRpgTileType::A5}) {
        // The type reaches the import only through the file name, with Unknown passed as the
        // forced type.
        const std::string name = "World_" + RpgTileTypeName(type);
        SCOPED_TRACE(name);
        const TRgbaImage sheet = FullSheet(type, 16);
        const TRpgImportResult result =
            ImportRpgMakerSheet(Sheet(name + ".png", sheet), TRpgTileType::Unknown, ProjectOnly(), Base(name), nullptr);
        ASSERT_EQ(result.Status, TRpgImportStatus::Written) << result.Error;
        const auto written = LoadProjectFile(result.Files.at(0));

        TRpgTileset converted = BuildRpgTileset(sheet, type, 16, TRpgNames::Default());
        auto expected = BuildRpgDocument(converted.Atlas, 16, *converted.Tileset, "p");
        BuildRpgTestMap(*expected);
        ASSERT_TRUE(written->IsTileset());
        const TTileMap& map = written->Tileset()->Map();
        // The project read back must hold the same map and seed as a document built from the same
        // sheet and given its test map afterwards.
        EXPECT_TRUE(map.SameAs(&expected->Tileset()->Map()));
        EXPECT_EQ(map.Seed(), expected->Tileset()->Map().Seed());
        // For A5 the map stays as the conversion left it; for the other types the whole tileset
        // must match.
        if (type == TRpgTileType::A5) {
            EXPECT_TRUE(map.SameAs(&converted.Tileset->Map()));
        } else {
            EXPECT_TRUE(written->Tileset()->SameAs(expected->Tileset()));
            // The height rule: A2's 32 terrains give 6 · ((32 + 7) / 8) = 24.
            EXPECT_EQ(map.Height(), 6 * ((result.Terrains + 7) / 8));
        }
    }
}

TEST_F(RpgImport, PlainSheetsCountTheirDrawnCellsAndKeepTheEmptyMap)
{
    // An A5-sized sheet of 8×16 cells where only the first three cells of the top row are drawn,
    // so three tiles are counted.
    TRgbaImage sheet(8 * 16, 16 * 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 3 * 16; ++x) sheet.Row(y)[x] = 0xFF336699u;
    const std::string file = Sheet("Inside_A5.png", sheet);
    const TRpgImportResult result = ImportRpgMakerSheet(file, TRpgTileType::Unknown, ProjectOnly(), Base("Inside_A5"), nullptr);
    ASSERT_EQ(result.Status, TRpgImportStatus::Written) << result.Error;
    EXPECT_EQ(result.Tiles, 3);
    EXPECT_EQ(RpgImportSummary(result), "3 tile");
    const auto document = LoadProjectFile(result.Files[0]);
    EXPECT_EQ(document->Tileset()->Map().Width(), 32);
    EXPECT_EQ(document->Tileset()->Map().Height(), 24);
}

TEST_F(RpgImport, TheSameArtAtAnotherSizeIsADuplicate)
{
    const TRgbaImage art = FullSheet(TRpgTileType::A3, 16);
    // The same art enlarged three and two times stands in for one sheet at two cell sizes.
    const std::string mv = Sheet("mv/World_A3.png", Enlarged(art, 3));
    const std::string vx = Sheet("vx/World_A3.png", Enlarged(art, 2));
    TRpgDuplicateRegister duplicates;
    TRpgImportResult first = ImportRpgMakerSheet(mv, TRpgTileType::Unknown, ProjectOnly(), Base("mv/World_A3"), &duplicates);
    ASSERT_EQ(first.Status, TRpgImportStatus::Written) << first.Error;
    // With the art size detected, the 48-pixel cells are read as ×3 art and the project keeps
    // 16-pixel cells.
    EXPECT_EQ(first.Recognition.Scale, 3);
    EXPECT_EQ(LoadProjectFile(first.Files[0])->Sheet().CellWidth, 16);
    const TRpgImportResult second =
        ImportRpgMakerSheet(vx, TRpgTileType::Unknown, ProjectOnly(), Base("vx/World_A3"), &duplicates);
    // The second import matches the registered key, writes nothing and names the first base it
    // duplicates.
    EXPECT_EQ(second.Status, TRpgImportStatus::Duplicate);
    EXPECT_EQ(second.DuplicateOf, Base("mv/World_A3"));
    EXPECT_EQ(RpgImportSummary(second), "doppione di World_A3");
    EXPECT_FALSE(fs::exists(Base("vx/World_A3") + ".quillmere"));

    TRpgImportOptions cells = ProjectOnly();
    // Keeping the sheet's own cell size makes the two pictures differ, so after clearing the
    // register neither is a duplicate.
    cells.ArtSize = false;
    duplicates.clear();
    first = ImportRpgMakerSheet(mv, TRpgTileType::Unknown, cells, Base("c1"), &duplicates);
    EXPECT_EQ(LoadProjectFile(first.Files[0])->Sheet().CellWidth, 48);
    EXPECT_EQ(ImportRpgMakerSheet(vx, TRpgTileType::Unknown, cells, Base("c2"), &duplicates).Status,
              TRpgImportStatus::Written);
}

TEST_F(RpgImport, ColourCensusOfTheAtlas)
{
    TRgbaImage sheet(8 * 16, 16 * 16);
    // Colours i·97 for i below 300 stay below 2^24, so these are 300 distinct opaque colours; they
    // cover seven cells of the top row (x 0–99), and row 40 adds an eighth, hence "8 tile".
    for (int32_t i = 0; i < 300; ++i) sheet.Row(i / 100)[i % 100] = 0xFF000000u | static_cast<TAlphaColor>(i * 97);
    sheet.Row(40)[0] = 0x01FFFFFFu;
    sheet.Row(40)[1] = 0xFEFFFFFFu;
    sheet.Row(40)[2] = 0xFF000000u;  // the same colour as 0xFE000000 at full alpha
    // i = 0 already gave opaque black, so the four pixels here add only white: 300 + 1 = 301
    // colours, and the three pixels with partial alpha are the semi-transparent ones.
    sheet.Row(40)[3] = 0xFE000000u;
    const std::string file = Sheet("x_A5.png", sheet);
    const TRpgImportResult result = ImportRpgMakerSheet(file, TRpgTileType::Unknown, ProjectOnly(), Base("x_A5"), nullptr);
    ASSERT_EQ(result.Status, TRpgImportStatus::Written) << result.Error;
    EXPECT_EQ(result.Colors, 301);
    EXPECT_EQ(result.SemiTransparent, 3);
    EXPECT_TRUE(result.Quantized);
    EXPECT_EQ(RpgImportSummary(result), "8 tile · 301 colori ridotti a 255 nel documento · 3 pixel semitrasparenti "
                                        "(pieni o trasparenti nel documento)");
    // The document's palette is the drawn colours' median cut, as for any picture.
    const std::vector<TAlphaColor> expected = QuantizeImageColors(sheet, 255, 128);
    const auto project = LoadProjectFile(result.Files[0]);
    ASSERT_EQ(project->Palette().Count(), static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(project->Palette().GetColor(static_cast<int32_t>(i) + 1), expected[i]) << i;
}

TEST_F(RpgImport, NothingToWriteStillConvertsAndRegisters)
{
    const std::string file = Sheet("Tiles_B.png", FullSheet(TRpgTileType::BE, 16));
    TRpgImportOptions options;
    options.WriteGodot = false;
    options.WriteQuillmere = false;
    TRpgDuplicateRegister duplicates;
    // Nothing is written, yet the sheet is converted and counted, and its key still enters the
    // register.
    const TRpgImportResult result = ImportRpgMakerSheet(file, TRpgTileType::Unknown, options, Base("Tiles_B"), &duplicates);
    EXPECT_EQ(result.Status, TRpgImportStatus::Written);
    EXPECT_TRUE(result.Files.empty());
    EXPECT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(result.Tiles, 256);
}

TEST_F(RpgImport, UnreadableAndUnrecognisedSheetsAreSkipped)
{
    const fs::path bad = Folder / "Broken_A2.png";
    std::ofstream(bad) << "not a png";
    TRpgImportResult result = ImportRpgMakerSheet(bad.string(), TRpgTileType::Unknown, ProjectOnly(), Base("b"), nullptr);
    EXPECT_EQ(result.Status, TRpgImportStatus::Skipped);
    EXPECT_EQ(result.Recognition.Problem, TRpgProblem::Unreadable);
    EXPECT_EQ(RpgImportSummary(result), "saltato: non è un PNG leggibile");
    const std::string plain = Sheet("Outside.png", FullSheet(TRpgTileType::A2, 16));
    result = ImportRpgMakerSheet(plain, TRpgTileType::Unknown, ProjectOnly(), Base("Outside"), nullptr);
    // The same A2 art under a name without a type is skipped until a type is forced.
    EXPECT_EQ(RpgImportSummary(result), "saltato: A1 o A2: il nome non lo dice, scegli il tipo");
    result = ImportRpgMakerSheet(plain, TRpgTileType::A1, ProjectOnly(), Base("Outside"), nullptr);
    EXPECT_EQ(result.Status, TRpgImportStatus::Written) << result.Error;
    EXPECT_FALSE(fs::exists(Base("b") + ".quillmere"));

    // A file far larger than any sheet is not read at all (sparse: it takes no disk).
    const fs::path huge = Folder / "Huge_A2.png";
    std::ofstream(huge) << "x";
    // 65 MiB made by resize_file, so the file is sparse and costs no disk.
    fs::resize_file(huge, 65u << 20);
    result = ImportRpgMakerSheet(huge.string(), TRpgTileType::Unknown, ProjectOnly(), Base("h"), nullptr);
    EXPECT_EQ(result.Status, TRpgImportStatus::Skipped);
    EXPECT_EQ(RpgImportSummary(result), "saltato: troppo grande");
}

TEST_F(RpgImport, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const std::string file = Sheet("Tiles_B.png", FullSheet(TRpgTileType::BE, 16));
    // The disk fills up part-way through the project file.
    const test::TLimitedWrite run = test::RunWithFileSizeLimit(64, [&] {
        TRpgDuplicateRegister duplicates;
        const TRpgImportResult result =
            ImportRpgMakerSheet(file, TRpgTileType::Unknown, ProjectOnly(), Base("Tiles_B"), &duplicates);
        if (result.Status == TRpgImportStatus::Failed && duplicates.empty())
            throw std::runtime_error(RpgImportSummary(result));
    });
    // Limited must be true, or the write ran without any limit and the rest proves nothing.
    ASSERT_TRUE(run.Limited) << "the write ran without its size limit";
    EXPECT_TRUE(run.Raised);
    EXPECT_TRUE(run.Message.starts_with("errore: Impossibile salvare \"" + Base("Tiles_B") + ".quillmere\"")) << run.Message;
    EXPECT_FALSE(fs::exists(Base("Tiles_B") + ".quillmere"));
    EXPECT_TRUE(test::TemporaryNames(Folder / "out").empty());

    // A folder where the project goes: refused, nothing written.
    fs::create_directories(Base("Tiles_B") + ".quillmere");
    TRpgDuplicateRegister duplicates;
    const TRpgImportResult result = ImportRpgMakerSheet(file, TRpgTileType::Unknown, ProjectOnly(), Base("Tiles_B"), &duplicates);
    EXPECT_EQ(result.Status, TRpgImportStatus::Failed);
    EXPECT_TRUE(RpgImportSummary(result).starts_with("errore: ")) << RpgImportSummary(result);
    EXPECT_TRUE(test::TemporaryNames(Folder / "out").empty());
}

// Reads the whole file as bytes, so a missing file reads as empty.
std::string FileBytes(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Importing again after the sheet changed replaces what the import wrote and nobody touched
// since; a file the user put in an output's place, or changed since the import wrote it, is
// held: the sheet fails without writing anything, unless the question says yes.
TEST_F(RpgImport, ImportingAgainReplacesOnlyItsOwnUnchangedFiles)
{
    const std::string out = (Folder / "out").string();
    const struct {
        const char* name;
        // Runs after a first import of the first sheet and changes the outputs the way its row
        // describes.
        std::function<void(const std::string& ABase)> prepare;  // after a first import of another sheet
        const char* held;                                        // the extension held, "" for none
    } rows[] = {
        {"a user's file", [](const std::string& ABase) {
             fs::remove(ABase + ".png");
             std::ofstream(ABase + ".png") << "{\"format\": \"quillmere\"} a project saved under the atlas's name";
         }, ".png"},
        {"a file of the import that the user edited since", [](const std::string& ABase) {
             std::ofstream(ABase + ".quillmere", std::ios::app) << " ";
         }, ".quillmere"},
        {"its own files, unchanged", [](const std::string&) {}, ""},
    };
    TRgbaImage first = FullSheet(TRpgTileType::BE, 16);
    TRgbaImage second = first;
    // One changed pixel gives the second import new content to write.
    second.Row(0)[0] = MakeAlphaColor(1, 2, 3, 255);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string base = Base(std::string("Set_B"));
        const std::string sheet = Sheet("src/Set_B.png", first);
        // Default options write the Godot files too, so ".png" and ".tres" exist for the rows to
        // change.
        ASSERT_EQ(ImportRpgMakerSheet(sheet, TRpgTileType::Unknown, {}, base, nullptr).Status, TRpgImportStatus::Written);
        row.prepare(base);
        std::map<std::string, std::string> before;
        for (const char* extension : {".png", ".tres", ".quillmere"}) before[extension] = FileBytes(base + extension);
        Sheet("src/Set_B.png", second);

        std::vector<std::vector<std::string>> asked;
        TRpgImportOptions options;
        options.ReplaceFiles = [&](const std::vector<std::string>& AFiles) {
            asked.push_back(AFiles);
            return false;
        };
        TRpgImportResult result = ImportRpgMakerSheet(sheet, TRpgTileType::Unknown, options, base, nullptr);
        // An empty extension marks the row where nothing is held.
        if (*row.held == 0) {
            EXPECT_EQ(result.Status, TRpgImportStatus::Written) << RpgImportSummary(result);
            EXPECT_TRUE(asked.empty());
            // Its own unchanged files are replaced without a question.
            EXPECT_NE(FileBytes(base + ".png"), before[".png"]) << "the new atlas is in place";
        } else {
            const std::string held = base + row.held;
            EXPECT_EQ(result.Status, TRpgImportStatus::Failed);
            // The held file alone is asked about once; after the no, the sheet fails and every
            // output keeps its bytes.
            EXPECT_EQ(RpgImportSummary(result), "errore: Sostituirebbe file che non ha scritto: " + held);
            EXPECT_EQ(asked, std::vector<std::vector<std::string>>{{held}});
            EXPECT_EQ(result.Kept, std::vector<std::string>{held});
            for (const auto& [extension, bytes] : before) EXPECT_EQ(FileBytes(base + extension), bytes) << extension;
            // Without anybody to ask (the console) the same; agreed to, the sheet is written.
            result = ImportRpgMakerSheet(sheet, TRpgTileType::Unknown, {}, base, nullptr);
            EXPECT_EQ(result.Kept, std::vector<std::string>{held});
            EXPECT_EQ(FileBytes(held), before[row.held]);
            options.ReplaceFiles = [](const std::vector<std::string>&) { return true; };
            result = ImportRpgMakerSheet(sheet, TRpgTileType::Unknown, options, base, nullptr);
            EXPECT_EQ(result.Status, TRpgImportStatus::Written) << RpgImportSummary(result);
            EXPECT_NE(FileBytes(held), before[row.held]);
        }
        // What it wrote is its own again.
        Sheet("src/Set_B.png", first);
        options.ReplaceFiles = {};
        EXPECT_EQ(ImportRpgMakerSheet(sheet, TRpgTileType::Unknown, options, base, nullptr).Status,
                  TRpgImportStatus::Written);
        // Each row starts from an empty output folder.
        fs::remove_all(out);
    }
}

// On the window's road (a question for the files it may not replace by itself, answered yes) a
// file in the project's place that the import never wrote is kept without a question, and the
// result calls it a project only when it holds one.
TEST_F(RpgImport, AFileKeptInTheProjectsPlaceIsNamedByWhatItHolds)
{
    const std::string base = Base("Outside_A2");
    const std::string held = base + ".quillmere";
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool project;
    } rows[] = {
        {"a text file named like the project", [&] { std::ofstream(held) << "mine"; }, false},
        {"a user's project", [&] {
             // Saving a small real document gives a file that is a project the import never wrote.
             const TSpriteDocument document(TDocumentKind::Static, 4, 2);
             SaveProjectFile(document, held);
         }, true},
    };
    const std::string sheet = Sheet("src/Outside_A2.png", FullSheet(TRpgTileType::A2, 16));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(Folder / "out");
        fs::create_directories(Folder / "out");
        row.prepare();
        const std::string bytes = FileBytes(held);
        int32_t asked = 0;
        TRpgImportOptions options;
        // Returns yes, yet must never be called: such a file is kept without asking.
        options.ReplaceFiles = [&](const std::vector<std::string>&) {
            ++asked;
            return true;
        };
        const TRpgImportResult result = ImportRpgMakerSheet(sheet, TRpgTileType::Unknown, options, base, nullptr);
        EXPECT_EQ(result.Status, TRpgImportStatus::Failed);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(RpgImportSummary(result),
                  "errore: " + held +
                      (row.project ? " è un file di progetto che l'import non ha scritto: non lo sostituisce"
                                   : " è un file che l'import non ha scritto e non è un progetto: non lo sostituisce"));
        EXPECT_EQ(result.KeptProject, row.project ? held : "");
        EXPECT_EQ(result.KeptNonProject, row.project ? "" : held);
        EXPECT_EQ(FileBytes(held), bytes);
        // Only the prepared file remains in the output folder: neither the atlas nor the resource
        // was written beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "out"), fs::directory_iterator()), 1);
    }
}

TEST(RpgPaths, InsideCanonicalAndCaseSensitive)
{
    std::string pattern = (fs::temp_directory_path() / "qm-rpgpath-XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    fs::create_directories(root / "Out" / "deep");
    fs::create_directories(root / "Outside");
    fs::create_directory_symlink(root / "Out", root / "link");
    // A folder is inside itself, and a trailing separator or a ".." through a folder that does not
    // exist still resolves.
    EXPECT_TRUE(IsInFolder((root / "Out").string(), (root / "Out").string()));
    EXPECT_TRUE(IsInFolder((root / "Out" / "deep").string(), (root / "Out/").string()));
    EXPECT_TRUE(IsInFolder((root / "Out" / "new" / "..").string(), (root / "Out").string()));
    // "Outside" shares the prefix of "Out" without being inside it, and the lower-case "out" is
    // another folder.
    EXPECT_FALSE(IsInFolder((root / "Outside").string(), (root / "Out").string()));
    EXPECT_FALSE(IsInFolder((root / "out").string(), (root / "Out").string()));
    // Links are followed on both sides, and the parent of a folder is not inside it.
    EXPECT_TRUE(IsInFolder((root / "link" / "x").string(), (root / "Out").string()));
    EXPECT_TRUE(IsInFolder((root / "Out" / "x").string(), (root / "link").string()));
    EXPECT_FALSE(IsInFolder(root.string(), (root / "Out").string()));

    std::ofstream(root / "Out" / "b.png") << "";
    std::ofstream(root / "Out" / "a.png") << "";
    std::ofstream(root / "Out" / "C.PNG") << "";
    std::ofstream(root / "Out" / "deep" / "z.png") << "";
    // A folder named like a picture must not be listed.
    fs::create_directory(root / "Out" / "folder.png");
    // The extension in any letter case; folders, even named like pictures, are not listed.
    EXPECT_EQ(ListPngFiles((root / "Out").string(), false),
              (std::vector<std::string>{(root / "Out" / "C.PNG").string(), (root / "Out" / "a.png").string(),
                                        (root / "Out" / "b.png").string()}));
    // With subfolders, deep/z.png makes four.
    EXPECT_EQ(ListPngFiles((root / "Out").string(), true).size(), 4u);
    // A folder that cannot be read is reported, never taken for an empty one.
    try {
        // A file given as the folder must throw, not return an empty list.
        ListPngFiles((root / "Out" / "a.png").string(), false);
        ADD_FAILURE();
    } catch (const TFolderReadError& error) {
        EXPECT_EQ(std::string(error.what()), "Impossibile leggere la cartella \"" + (root / "Out" / "a.png").string() +
                                                 "\": la cartella non esiste");
    }
    EXPECT_THROW(ListPngFiles((root / "missing").string(), true), TFolderReadError);

    // The path below the chosen root is kept under the destination without its extension; a
    // trailing separator on the root changes nothing, and an empty root keeps only the file name.
    EXPECT_EQ(RpgDestinationBase("/rpg/tiles/outside/Outside_A2.png", "/rpg/tiles", "/game/tiles"),
              "/game/tiles/outside/Outside_A2");
    EXPECT_EQ(RpgDestinationBase("/rpg/tiles/Outside_A2.png", "/rpg/tiles/", "/game/tiles"), "/game/tiles/Outside_A2");
    EXPECT_EQ(RpgDestinationBase("/rpg/tiles/Outside_A2.png", "", "/game"), "/game/Outside_A2");
    fs::remove_all(root);
}

} // namespace
} // namespace qm
