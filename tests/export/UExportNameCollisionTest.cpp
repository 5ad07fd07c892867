// Names that clean to one file name never make an export write one file twice: each writer
// gives the later ones "_2", "_3" ..., every scene or resource refers to a file of its own,
// and the predicted file lists name the same files.

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "algorithms/UPngReader.h"
#include "export/GodotTestSupport.h"
#include "export/UExportFiles.h"
#include "export/UExportRunner.h"
#include "export/UGodotPalette.h"
#include "export/UGodotParallax.h"
#include "export/UGodotStyleBox.h"
#include "export/USpriteSheet.h"
#include "model/UPalette.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Splits text on newlines. A last line without a newline is still kept, and empty text gives no
// lines.
std::vector<std::string> Lines(const std::string& AText)
{
    std::vector<std::string> lines;
    std::istringstream in(AText);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The value of name="..." in a Godot section line; empty when absent.
std::string Attribute(const std::string& ALine, const std::string& AName)
{
    // The leading space keeps a search for id from matching the tail of another attribute such as
    // uid=". If the closing quote is missing, find gives npos and substr returns the rest of the
    // line.
    const std::string key = " " + AName + "=\"";
    const size_t at = ALine.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    return ALine.substr(from, ALine.find('"', from) - from);
}

// ext_resource id -> path of a scene or resource text.
std::map<std::string, std::string> ExtResources(const std::string& AText)
{
    // Keyed by id, so if an id repeats, the path of its later line replaces the earlier one.
    std::map<std::string, std::string> resources;
    for (const std::string& line : Lines(AText))
        if (line.starts_with("[ext_resource ")) resources[Attribute(line, "id")] = Attribute(line, "path");
    return resources;
}

std::string ValueOf(const std::string& AText, const std::string& AKey)
{
    // The first line beginning with the key and " = " wins, and the 3 skips that separator. For
    // example, "texture_margin_left = 1.0" with key texture_margin_left yields "1.0".
    for (const std::string& line : Lines(AText))
        if (line.starts_with(AKey + " = ")) return line.substr(AKey.size() + 3);
    return {};
}

std::vector<std::string> InFolder(const TTempDir& AFolder, const std::vector<std::string>& ANames)
{
    std::vector<std::string> paths;
    for (const std::string& name : ANames) paths.push_back((AFolder / name).string());
    return paths;
}

// A 2 x 2 picture whose pixel (0, 0) is red, blue in variant "Fire!" and green in "Fire?":
// both variant names clean to Fire_.
std::unique_ptr<TSpriteDocument> FireDocument()
{
    // Palette index 1 is the entry each variant overrides. Pixel (0, 0) is set to it, so the base
    // picture and the two variant pictures differ exactly at that pixel.
    auto document = MakeDocument(TDocumentKind::Static, 2, 2);
    TPalette& palette = document->Palette();
    palette.SetVariantColor(palette.AddVariant("Fire!", -1), 1, kBlue);
    palette.SetVariantColor(palette.AddVariant("Fire?", -1), 1, kGreen);
    document->Cel(0, 0).SetPixel(0, 0, 1);
    return document;
}

TEST(UniqueFileNames, LaterDuplicatesGetTheFirstFreeNumber)
{
    // Each case pairs an input list with the list UniqueFileNames must return, in the same order.
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}},
        {{"a", "b"}, {"a", "b"}},
        {{"Sky_Far", "Sky_Far", "Sky_Far"}, {"Sky_Far", "Sky_Far_2", "Sky_Far_3"}},
        // A later entry keeps its own name: the duplicate skips it.
        {{"x", "x", "x_2"}, {"x", "x_3", "x_2"}},
        {{"x_2", "x", "x"}, {"x_2", "x", "x_3"}},
        // Names compare exactly, as Linux paths do.
        {{"Fire", "fire", "Fire"}, {"Fire", "fire", "Fire_2"}},
        {{"/o/base", "/o/base", "/o/base_2", "/o/base"}, {"/o/base", "/o/base_3", "/o/base_2", "/o/base_4"}},
    };
    // Every case runs through one call, including the empty list, which must come back empty.
    for (const auto& c : cases) EXPECT_EQ(UniqueFileNames(c.names), c.expected);
}

TEST(ExportNameCollisions, ParallaxLayersThatCleanAlikeKeepTheirOwnPictures)
{
    // The layer "Sky Far" cleans to Sky_Far, the same name as the second layer. That second layer
    // would take Sky_Far_2, but the third layer already holds it, so it takes Sky_Far_3.
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    document->GetLayer(0).SetName("Sky Far");
    document->AddLayer("Sky_Far", 1);
    document->AddLayer("Sky_Far_2", 2);
    // Each layer gets its own palette index (1, 2, 3), so each picture can be told apart by pixel
    // (0, 0) alone.
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(1, 0).SetPixel(0, 0, 2);
    document->Cel(2, 0).SetPixel(0, 0, 3);
    const fs::path scene = folder / "bg.tscn";
    std::vector<std::string> expected = {scene.string()};
    for (const std::string& png : InFolder(folder, {"bg_Sky_Far.png", "bg_Sky_Far_3.png", "bg_Sky_Far_2.png"}))
        expected.push_back(png);
    // The predicted file list and the list the export returns must match each other and the
    // expected names, scene first.
    EXPECT_EQ(GodotParallaxFiles(*document, scene.string()), expected);
    EXPECT_EQ(ExportGodotParallax(*document, scene.string(), 1), expected);
    // Checks that every ext_resource the written scene refers to can be resolved.
    EXPECT_EQ(GodotReferenceCheck(scene.string()), "ok\n");

    // Read back: every layer's sprite shows a picture of its own holding that layer's pixel.
    const std::string text = ReadText(scene);
    const std::map<std::string, std::string> textures = ExtResources(text);
    // Keyed by the layer's raw name, because the sprite's parent attribute is compared against
    // these keys unchanged.
    const std::map<std::string, TAlphaColor> colours = {{"Sky Far", kRed}, {"Sky_Far", kGreen}, {"Sky_Far_2", kBlue}};
    const std::vector<std::string> lines = Lines(text);
    std::set<std::string> used;
    // Stops one line early because each sprite's texture is read from the line after its node
    // line.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].starts_with("[node name=\"Sprite\" type=\"Sprite2D\"")) continue;
        const std::string layer = Attribute(lines[i], "parent");
        const std::string texture = lines[i + 1];
        ASSERT_TRUE(texture.starts_with("texture = ExtResource(\"")) << texture;
        // 23 is the length of the prefix texture = ExtResource(" and 25 adds the closing "). For
        // example, texture = ExtResource("2_ab") gives 2_ab.
        const std::string id = texture.substr(23, texture.size() - 25);
        ASSERT_EQ(textures.count(id), 1u) << id;
        const std::string path = textures.at(id);
        used.insert(path);
        ASSERT_EQ(colours.count(layer), 1u) << layer;
        // Paths in the scene are relative to its folder, so they are joined onto it before
        // loading.
        const TRgbaImage picture = LoadPngFile((folder / path).string());
        EXPECT_EQ(picture.GetPixel(0, 0), colours.at(layer)) << layer << " shows " << path;
    }
    // Three distinct paths across the sprites show that no two layers share a picture.
    EXPECT_EQ(used.size(), 3u);
}

TEST(ExportNameCollisions, PaletteVariantsThatCleanAlikeGetTheirOwnMaterials)
{
    TTempDir folder;
    auto document = FireDocument();
    // Both variant names clean to Fire_, so the second variant's material becomes Fire_ plus _2,
    // that is hero_Fire__2.tres.
    const std::string target = (folder / "hero.tres").string();
    const std::vector<std::string> expected =
        InFolder(folder, {"hero_indices.png", "hero_palette.png", "quillmere_palette.gdshader", "hero.tres",
                          "hero_Fire_.tres", "hero_Fire__2.tres", "hero-palette-demo.tscn"});
    // The prediction and the real export must agree. The demo scene is listed last.
    EXPECT_EQ(GodotPaletteExportFiles(*document, target, TExportVariants::All, "", {}, true), expected);
    EXPECT_EQ(ExportGodotPalette(*document, TSheetExportOptions::Default(*document), target, TExportVariants::All, "",
                                 {}, true),
              expected);
    // The materials of a tileset or SpriteFrames export take the same names after "_material".
    EXPECT_EQ(GodotPaletteFiles(*document, "/o/t", "/o/t_material", TExportVariants::SwapTable, "", {}).Materials,
              (std::vector<std::string>{"/o/t_material.tres", "/o/t_material_Fire_.tres",
                                        "/o/t_material_Fire__2.tres"}));

    // Read back: the demo scene names three materials, each present, each selecting its own
    // row of the palette texture, and the rows hold the variants' colours.
    const fs::path demo = folder / "hero-palette-demo.tscn";
    EXPECT_EQ(GodotReferenceCheck(demo.string()), "ok\n");
    std::vector<std::string> materials;
    for (const std::string& line : Lines(ReadText(demo)))
        if (line.starts_with("[ext_resource type=\"Material\"")) materials.push_back(Attribute(line, "path"));
    // The order is base material first, then the variants in the order they were added.
    ASSERT_EQ(materials, (std::vector<std::string>{"hero.tres", "hero_Fire_.tres", "hero_Fire__2.tres"}));
    const TRgbaImage texture = LoadPngFile((folder / "hero_palette.png").string());
    // Row 0 holds the base colour (red), row 1 holds Fire! (blue) and row 2 holds Fire? (green).
    const TAlphaColor rowColours[] = {kRed, kBlue, kGreen};
    for (size_t m = 0; m < materials.size(); ++m) {
        const std::string text = ReadText(folder / materials[m]);
        // Each material must select the row at its own position in the list. Column 1 holds
        // palette index 1, the entry each variant changes.
        const int32_t row = std::stoi(ValueOf(text, "shader_parameter/palette_row"));
        EXPECT_EQ(row, static_cast<int32_t>(m)) << materials[m];
        EXPECT_EQ(texture.GetPixel(1, row), rowColours[m]) << materials[m];
    }
}

TEST(ExportNameCollisions, NineSlicesOfOnePlaceGetTheirOwnStyleBoxes)
{
    // Both slices of a case sit on the same cell, or on the whole canvas when the cell is -1. They
    // therefore clean to one name, and the second slice's files take _2 after each per-frame or
    // per-cell name.
    const struct {
        const char* name;
        TDocumentKind kind;
        int32_t frames;
        bool sheet;
        int32_t cell;
        std::vector<std::string> boxes;
    } cases[] = {
        {"static, whole canvas", TDocumentKind::Static, 1, false, -1, {"box.tres", "box_2.tres"}},
        {"animation, whole canvas", TDocumentKind::Animation, 2, false, -1,
         {"box_0.tres", "box_1.tres", "box_0_2.tres", "box_1_2.tres"}},
        {"sheet, one cell", TDocumentKind::Static, 1, true, 3, {"box_1_1.tres", "box_1_1_2.tres"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir folder;
        auto document = MakeDocument(c.kind, 8, 8, c.frames);
        if (c.sheet) document->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
        document->SetNineSlices({TNineSlice::Create(c.cell, 1, 1, 1, 1), TNineSlice::Create(c.cell, 2, 2, 2, 2)});
        const std::string output = (folder / "box.tres").string();
        // The expected list is the shared texture, then the style boxes, then the test scene.
        std::vector<std::string> expected = {(folder / "box.png").string()};
        for (const std::string& box : InFolder(folder, c.boxes)) expected.push_back(box);
        expected.push_back((folder / "box-test.tscn").string());
        EXPECT_EQ(GodotStyleBoxFiles(*document, output, 1, true), expected);
        ExportGodotStyleBox(*document, output, 1, true);

        // Read back: every resource is there and carries its own slice's margins, over the
        // one texture.
        const size_t half = c.boxes.size() / 2;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            const fs::path box = folder / c.boxes[i];
            ASSERT_TRUE(fs::exists(box)) << box;
            EXPECT_EQ(GodotReferenceCheck(box.string()), "ok\n") << box;
            const std::string text = ReadText(box);
            // Each box refers to exactly one resource, the shared box.png under id 1_texture.
            EXPECT_EQ(ExtResources(text), (std::map<std::string, std::string>{{"1_texture", "box.png"}}));
            EXPECT_EQ(ValueOf(text, "texture_margin_left"), i < half ? "1.0" : "2.0") << box;
        }
        EXPECT_EQ(GodotReferenceCheck((folder / "box-test.tscn").string()), "ok\n");
    }
}

TEST(ExportNameCollisions, VariantRunsThatCleanAlikeWriteTheirOwnFiles)
{
    TTempDir folder;
    auto document = FireDocument();
    // Setting Variants to All writes the base picture plus one picture per variant, and both
    // variants clean to Fire_.
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = (folder / "hero.png").string();
    target.Variants = TExportVariants::All;
    const std::vector<std::string> expected = InFolder(folder, {"hero.png", "hero_Fire_.png", "hero_Fire__2.png"});
    // The predicted files must equal the ones the run reports writing.
    EXPECT_EQ(ExportTargetFiles(*document, target), expected);
    const TExportOutcome outcome = RunExportTarget(*document, target);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(outcome.Files, expected);
    // The colours follow the order of expected: base red, Fire! blue, Fire? green, read at the one
    // pixel that differs.
    const TAlphaColor colours[] = {kRed, kBlue, kGreen};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(LoadPngFile(expected[i]).GetPixel(0, 0), colours[i]) << expected[i];
}

} // namespace
} // namespace qm
