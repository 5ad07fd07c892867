#include "export/UGodotPalette.h"

#include <algorithm>

#include "algorithms/UPngReader.h"
#include "export/GodotTestSupport.h"
#include "export/UExportRunner.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// A 32 x 32 picture with variants Fire and Ice (Fire turns index 1 blue) and a layer at
// opacity 128 showing index 3 at (0, 0) and index 1 at (31, 31).
std::unique_ptr<TSpriteDocument> HeroDocument()
{
    auto document = MakeDocument(TDocumentKind::Static, 32, 32);
    TPalette& palette = document->Palette();
    palette.SetVariantColor(palette.AddVariant("Fire", -1), 1, kBlue);
    palette.AddVariant("Ice", -1);
    document->GetLayer(0).SetOpacity(128);
    document->Cel(0, 0).SetPixel(0, 0, 3);
    document->Cel(0, 0).SetPixel(31, 31, 1);
    return document;
}

std::vector<std::string> InFolder(const TTempDir& AFolder, const std::vector<std::string>& ANames)
{
    std::vector<std::string> paths;
    for (const std::string& name : ANames) paths.push_back((AFolder / name).string());
    return paths;
}

TEST(GodotPalette, ThePaletteTextureHasOneRowPerVariant)
{
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    TPalette& palette = document->Palette();
    for (int32_t i = 5; i <= 16; ++i) palette.Add(MakeAlphaColor(static_cast<uint8_t>(i), 1, 2, 255), "c");
    TRgbaImage texture = PaletteTexture(palette);
    ASSERT_EQ(texture.Width, 256);
    ASSERT_EQ(texture.Height, 1);
    EXPECT_EQ(texture.GetPixel(0, 0), 0u);
    EXPECT_EQ(texture.GetPixel(1, 0), kRed);
    EXPECT_EQ(texture.GetPixel(16, 0), MakeAlphaColor(16, 1, 2, 255));
    EXPECT_EQ(texture.GetPixel(17, 0), 0u);
    const TGodotPaletteFiles files = GodotPaletteFiles(*document, "/o/hero", "/o/hero", TExportVariants::All, "", {});
    EXPECT_EQ(files.Materials, (std::vector<std::string>{"/o/hero.tres"}));
    EXPECT_EQ(files.MaterialRows, (std::vector<int32_t>{0}));
    EXPECT_EQ(files.Cycles, "");
    EXPECT_EQ(files.Shader, "/o/quillmere_palette.gdshader");

    auto hero = HeroDocument();
    texture = PaletteTexture(hero->Palette());
    ASSERT_EQ(texture.Height, 3);
    EXPECT_EQ(texture.GetPixel(1, 1), kBlue);
    EXPECT_EQ(texture.GetPixel(1, 2), kRed);
    EXPECT_EQ(texture.GetPixel(4, 2), kWhite);
}

TEST(GodotPalette, MaterialsFollowTheVariantChoice)
{
    auto document = HeroDocument();
    const auto materials = [&](TExportVariants AVariants, const std::string& AName) {
        return GodotPaletteFiles(*document, "/o/hero", "/o/hero_material", AVariants, AName, {}).Materials;
    };
    const std::vector<std::string> all = {"/o/hero_material.tres", "/o/hero_material_Fire.tres",
                                          "/o/hero_material_Ice.tres"};
    EXPECT_EQ(materials(TExportVariants::All, ""), all);
    EXPECT_EQ(materials(TExportVariants::SwapTable, ""), all);
    EXPECT_EQ(materials(TExportVariants::Base, "Ice"), (std::vector<std::string>{"/o/hero_material.tres"}));
    EXPECT_EQ(materials(TExportVariants::Single, "ice"),
              (std::vector<std::string>{"/o/hero_material.tres", "/o/hero_material_Ice.tres"}));
    EXPECT_EQ(materials(TExportVariants::Single, "Water"), (std::vector<std::string>{"/o/hero_material.tres"}));
    EXPECT_EQ(GodotPaletteFiles(*document, "/o/hero", "/o/hero", TExportVariants::Single, "Ice", {}).MaterialRows,
              (std::vector<int32_t>{0, 2}));
}

TEST(GodotPalette, CyclesAreValidatedAndLaidOutForTheShader)
{
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    TPalette& palette = document->Palette();
    for (int32_t i = 5; i <= 12; ++i) palette.Add(MakeAlphaColor(static_cast<uint8_t>(i), 0, 0, 255), "c");
    palette.AddGroup("Acqua", {5, 6, 7});
    palette.AddGroup("Lava", {7, 8});
    palette.AddGroup("Solo", {9});
    palette.AddGroup("Luci", {10, 11, 12, 10});
    const std::vector<TPaletteCycle> cycles = {{"acqua", 120}, {"Manca", 50}, {"Solo", 50}, {"LAVA", -80},
                                               {"Luci", 0}};
    const std::vector<TPaletteCycle> valid = ValidCycles(palette, cycles);
    ASSERT_EQ(valid.size(), 3u);
    EXPECT_EQ(valid[1].Group, "LAVA");
    const TRgbaImage texture = CyclesTexture(palette, valid);
    ASSERT_EQ(texture.Width, 256);
    ASSERT_EQ(texture.Height, 4);
    EXPECT_EQ(texture.GetPixel(6, 0), MakeAlphaColor(1, 1, 3, 255));
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(texture.GetPixel(k, 1), MakeAlphaColor(5 + k, 0, 0, 255));
    EXPECT_EQ(texture.GetPixel(3, 1), MakeAlphaColor(0, 0, 0, 255));
    // Index 7 belongs to its first cycle; 10 to its first position.
    EXPECT_EQ(texture.GetPixel(7, 0), MakeAlphaColor(1, 2, 3, 255));
    EXPECT_EQ(texture.GetPixel(8, 0), MakeAlphaColor(2, 1, 2, 255));
    EXPECT_EQ(texture.GetPixel(10, 0), MakeAlphaColor(3, 0, 4, 255));
    EXPECT_EQ(texture.GetPixel(0, 3), MakeAlphaColor(10, 0, 0, 255));
    EXPECT_EQ(texture.GetPixel(3, 3), MakeAlphaColor(10, 0, 0, 255));
    EXPECT_EQ(texture.GetPixel(9, 0), MakeAlphaColor(0, 0, 0, 255));

    // A group longer than the texture is wide keeps the positions that fit; its length wraps.
    std::vector<uint8_t> longGroup;
    for (int32_t i = 0; i < 300; ++i) longGroup.push_back(static_cast<uint8_t>(1 + i % 12));
    palette.AddGroup("Lunga", longGroup);
    const TRgbaImage wide = CyclesTexture(palette, ValidCycles(palette, {{"Lunga", 10}}));
    EXPECT_EQ(wide.GetPixel(255, 1), MakeAlphaColor(static_cast<uint8_t>(1 + 255 % 12), 0, 0, 255));
    EXPECT_EQ(wide.GetPixel(1, 0), MakeAlphaColor(1, 0, 300 % 256, 255));

    // At most eight valid cycles; a ninth is dropped.
    std::vector<TPaletteCycle> many(9, TPaletteCycle{"Acqua", 10});
    EXPECT_EQ(ValidCycles(palette, many).size(), 8u);
    EXPECT_EQ(FindPaletteGroup(palette, "luci"), 3);
    EXPECT_EQ(FindPaletteGroup(palette, "nessuno"), -1);
}

TEST(GodotPalette, ShaderAndMaterialMatchTheHandWrittenFiles)
{
    QM_REQUIRE_TOOL("pngcheck");
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    TPalette& palette = document->Palette();
    palette.AddGroup("a", {1, 2});
    palette.AddGroup("b", {2, 3});
    palette.AddGroup("c", {3, 4});
    const std::string base = (folder / "hero").string();
    const std::vector<std::string> written =
        WriteGodotPaletteFiles(*document, base, base + "_material", TExportVariants::Base, "",
                               {{"a", 120}, {"b", -80}, {"x", 5}, {"c", 0}});
    EXPECT_EQ(written, InFolder(folder, {"hero_palette.png", "hero_cycles.png", "quillmere_palette.gdshader",
                                         "hero_material.tres"}));
    EXPECT_EQ(ReadText(folder / "quillmere_palette.gdshader"), GodotGolden("quillmere_palette.gdshader"));
    EXPECT_EQ(PaletteShaderText(), GodotGolden("quillmere_palette.gdshader"));
    EXPECT_EQ(ReadText(folder / "hero_material.tres"), GodotGolden("hero_material.tres"));
    EXPECT_EQ(GodotReferenceCheck((folder / "hero_material.tres").string()), "ok\n");
    EXPECT_TRUE(PngcheckAccepts(folder / "hero_palette.png"));
    EXPECT_TRUE(PngcheckAccepts(folder / "hero_cycles.png"));

    // Without a valid cycle: no cycles texture, no cycle lines.
    const std::string plain = PaletteMaterialText("p.png", "", 2, {});
    EXPECT_EQ(plain.find("cycle"), std::string::npos);
    EXPECT_NE(plain.find("shader_parameter/palette_row = 2\n"), std::string::npos);
    EXPECT_TRUE(GodotPaletteFiles(*document, base, base, TExportVariants::Base, "", {{"x", 1}}).Cycles.empty());
}

// The whole palette target of the hero: indices image, palette texture, shader, three
// materials and the demo scene written by hand; ImageMagick reads the indices.
TEST(GodotPalette, ExportWritesIndicesMaterialsAndTheDemo)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("convert");
    TTempDir folder;
    auto document = HeroDocument();
    const std::string target = (folder / "hero.tres").string();
    const std::vector<std::string> expected =
        InFolder(folder, {"hero_indices.png", "hero_palette.png", "quillmere_palette.gdshader", "hero.tres",
                          "hero_Fire.tres", "hero_Ice.tres", "hero-palette-demo.tscn"});
    EXPECT_EQ(GodotPaletteExportFiles(*document, target, TExportVariants::All, "", {}, true), expected);
    const std::vector<std::string> written = ExportGodotPalette(
        *document, TSheetExportOptions::Default(*document), target, TExportVariants::All, "", {}, true);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(ReadText(folder / "hero-palette-demo.tscn"), GodotGolden("hero-palette-demo.tscn"));
    EXPECT_EQ(GodotReferenceCheck((folder / "hero-palette-demo.tscn").string()), "ok\n");
    EXPECT_NE(ReadText(folder / "hero_Ice.tres").find("shader_parameter/palette_row = 2\n"), std::string::npos);
    for (const std::string& file : written) {
        if (file.ends_with(".png")) {
            EXPECT_TRUE(PngcheckAccepts(file)) << file;
        }
    }
    // The layer's opacity of 128 does not reach the indices: opaque, red = index.
    const std::vector<TAlphaColor> indices = MagickPixels(folder / "hero_indices.png");
    ASSERT_EQ(indices.size(), 32u * 32u);
    EXPECT_EQ(indices[0], MakeAlphaColor(3, 0, 0, 255));
    EXPECT_EQ(indices.back(), MakeAlphaColor(1, 0, 0, 255));
    EXPECT_EQ(indices[1], 0u);
    // The document itself is left as it was.
    EXPECT_EQ(document->GetLayer(0).Opacity(), 128);
    EXPECT_EQ(document->Palette().GetColor(1), kRed);
}

TEST(GodotPalette, TheIndicesCopyIgnoresLockLinkDepthAndBlending)
{
    auto document = HeroDocument();
    document->GetLayer(0).SetBlendMode(TBlendMode::Screen);
    document->AddLayer("nascosto", 1).SetVisible(false);
    document->GetLayer(1).SetOpacity(10);
    document->AddLayer("normale", 2);
    TPalette& palette = document->Palette();
    palette.SetChannelBits(3);
    palette.SetLinkPath("/somewhere/colours.gpl");
    palette.SetLocked(true);
    const std::vector<std::string> warnings = IndicesWarnings(*document);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              TranslateFmt("Il livello «%s» ha opacità o fusione: nell'immagine degli indici vale al 100%% e in "
                           "modalità normale.",
                           document->GetLayer(0).Name()));
    EXPECT_NE(warnings[0].find("100%"), std::string::npos);
    EXPECT_EQ(warnings[0].find("%%"), std::string::npos);
    const std::unique_ptr<TSpriteDocument> copy = IndicesDocument(*document);
    EXPECT_FALSE(copy->Palette().Locked());
    EXPECT_FALSE(copy->Palette().Linked());
    EXPECT_EQ(copy->Palette().ChannelBits(), 8);
    for (int32_t i = 1; i <= copy->Palette().Count(); ++i)
        EXPECT_EQ(copy->Palette().GetColor(i), MakeAlphaColor(static_cast<uint8_t>(i), 0, 0, 255));
    EXPECT_EQ(copy->GetLayer(0).Opacity(), 255);
    EXPECT_EQ(copy->GetLayer(0).BlendMode(), TBlendMode::Normal);
    EXPECT_TRUE(IndicesWarnings(*copy).empty());
    EXPECT_TRUE(document->Palette().Locked());
}

TEST(GodotPalette, PaletteShaderTargetsThroughTheRunner)
{
    QM_REQUIRE_TOOL("pngcheck");
    auto animation = MakeDocument(TDocumentKind::Animation, 4, 2, 2);
    animation->Cel(0, 1).SetPixel(1, 1, 2);
    animation->Palette().AddVariant("Notte", -1);
    animation->Palette().AddGroup("acqua", {1, 2});
    auto tiles = MakeDocument(TDocumentKind::Static, 4, 2);
    tiles->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    tiles->Cel(0, 0).SetPixel(0, 0, 4);
    TTileset tileset;
    tileset.Map().Resize(1, 1);
    tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
    tiles->SetTileset(&tileset);
    const std::vector<TPaletteCycle> cycles = {{"acqua", 100}};
    const struct {
        TExportKind Kind;
        TSpriteDocument* Document;
        const char* Name;
        const char* Root;  // the file whose references lead to every other text file
        std::vector<std::string> Files;
    } cases[] = {
        {TExportKind::GodotPalette, animation.get(), "hero.tres", "hero-palette-demo.tscn",
         {"hero-palette-demo.tscn", "hero.tres", "hero_Notte.tres", "hero_cycles.png", "hero_indices.png",
          "hero_palette.png", "quillmere_palette.gdshader"}},
        {TExportKind::GodotFrames, animation.get(), "frames.tres", "frames.tres",
         {"frames.png", "frames.tres", "frames_cycles.png", "frames_material.tres", "frames_material_Notte.tres",
          "frames_palette.png", "quillmere_palette.gdshader"}},
        {TExportKind::GodotAnimations, animation.get(), "hero.tres", "hero.tscn",
         {"hero-anims.tres", "hero.gd", "hero.png", "hero.tres", "hero.tscn", "hero_cycles.png",
          "hero_material.tres", "hero_material_Notte.tres", "hero_palette.png", "quillmere_palette.gdshader"}},
        {TExportKind::GodotTileset, tiles.get(), "tiles.tres", "tiles-map.tscn",
         {"quillmere_palette.gdshader", "tiles-map.tscn", "tiles.png", "tiles.tres", "tiles_material.tres",
          "tiles_palette.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir folder;
        TExportTarget target = TExportTarget::Default(c.Kind);
        target.Path = (folder / c.Name).string();
        target.PaletteShader = true;
        target.Variants = c.Kind == TExportKind::GodotTileset ? TExportVariants::Base : TExportVariants::All;
        target.Cycles = c.Kind == TExportKind::GodotTileset ? std::vector<TPaletteCycle>{} : cycles;
        std::vector<std::string> predicted = ExportTargetFiles(*c.Document, target);
        std::sort(predicted.begin(), predicted.end());
        const TExportOutcome outcome = RunExportTarget(*c.Document, target);
        ASSERT_TRUE(outcome.Ok()) << outcome.Error;
        EXPECT_EQ(outcome.Files, InFolder(folder, c.Files));
        EXPECT_EQ(predicted, outcome.Files);
        for (const std::string& file : outcome.Files) {
            if (file.ends_with(".png")) {
                EXPECT_TRUE(PngcheckAccepts(file)) << file;
            }
        }
        EXPECT_EQ(GodotReferenceCheck((folder / c.Root).string()), "ok\n");
    }
}

TEST(GodotPalette, TheScenesOfShaderTargetsUseTheBaseMaterial)
{
    TTempDir folder;
    auto tiles = MakeDocument(TDocumentKind::Static, 2, 2);
    tiles->SetSheet(TSheetLayout::Create(2, 2, 1, 1, 0, 0));
    tiles->Cel(0, 0).SetPixel(1, 0, 2);
    TTileset tileset;
    tiles->SetTileset(&tileset);
    TExportTarget target = TExportTarget::Default(TExportKind::GodotTileset);
    target.Path = (folder / "tiles.tres").string();
    target.PaletteShader = true;
    ASSERT_TRUE(RunExportTarget(*tiles, target).Ok());
    EXPECT_NE(ReadText(folder / "tiles-map.tscn")
                  .find("[ext_resource type=\"Material\" path=\"tiles_material.tres\" id=\"2_material\"]\n"),
              std::string::npos);
    // The atlas holds indices: index 2 at (1, 0) is red 2.
    const TRgbaImage atlas = LoadPngFile((folder / "tiles.png").string());
    EXPECT_EQ(atlas.GetPixel(1, 0), MakeAlphaColor(2, 0, 0, 255));

    auto animation = MakeDocument(TDocumentKind::Animation, 2, 2, 1);
    TExportTarget anims = TExportTarget::Default(TExportKind::GodotAnimations);
    anims.Path = (folder / "hero.tres").string();
    anims.PaletteShader = true;
    // The palette shader the tileset's run wrote is no file of this document's: replaced on
    // the word the rules give.
    TExportWriteRules replaceAny;
    replaceAny.ReplaceAny = true;
    ASSERT_TRUE(RunExportTarget(*animation, anims, "", 0, replaceAny).Ok());
    EXPECT_NE(ReadText(folder / "hero.tscn").find("path=\"hero_material.tres\""), std::string::npos);
}

TEST(GodotParallaxTarget, RunsThroughTheRunner)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    document->GetLayer(0).SetName("Cielo lontano");
    TExportTarget target = TExportTarget::Default(TExportKind::GodotParallax);
    target.Path = (folder / "bg.tscn").string();
    target.Scale = 2;
    EXPECT_EQ(ExportTargetFiles(*document, target), InFolder(folder, {"bg.tscn", "bg_Cielo_lontano.png"}));
    const TExportOutcome outcome = RunExportTarget(*document, target);
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_EQ(outcome.Files, InFolder(folder, {"bg.tscn", "bg_Cielo_lontano.png"}));
    EXPECT_EQ(LoadPngFile((folder / "bg_Cielo_lontano.png").string()).Width, 8);
    EXPECT_EQ(GodotReferenceCheck((folder / "bg.tscn").string()), "ok\n");
}

} // namespace
} // namespace qm
