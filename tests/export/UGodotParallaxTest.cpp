/*
 * Exercises the Godot parallax background export on small documents built with the shared test
 * support. Each test sets per-layer parallax through the Parallax helper and checks one part of
 * the exporter: the predicted and returned file lists, the scene text against golden files and an
 * external reference check, the per-layer PNGs, layer node naming, which layers take part, the
 * refusals, and which scene quantities the scale multiplies. ExportRefusal turns a thrown
 * ESpriteError into its message, so a refusal can be compared with the translated text.
 */
#include "export/UGodotParallax.h"

#include "algorithms/UPngReader.h"
#include "export/GodotTestSupport.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Starts from TLayerParallax::Default(), so the vertical fields that are not parameters keep their
// defaults; AAutoX is 0 unless given.
TLayerParallax Parallax(int32_t AFactorX, bool ARepeatX, int32_t AOffsetX, int32_t AOffsetY, int32_t AAutoX = 0)
{
    TLayerParallax parallax = TLayerParallax::Default();
    parallax.FactorX = AFactorX;
    parallax.RepeatX = ARepeatX;
    parallax.OffsetX = AOffsetX;
    parallax.OffsetY = AOffsetY;
    parallax.AutoX = AAutoX;
    return parallax;
}

// Exports at scale 1 and returns the ESpriteError message, or "no refusal" when the export returns
// normally; exceptions of other types reach the test unchanged.
std::string ExportRefusal(const TSpriteDocument& ADocument, const fs::path& AScene)
{
    try {
        ExportGodotParallax(ADocument, AScene.string(), 1);
    } catch (const ESpriteError& error) {
        return error.what();
    }
    return "no refusal";
}

// The static 320 x 180 background with Sky (20 %, repeating across) and Hills (50 %, offset
// 0, 40), against the scene written by hand; Python follows the references, pngcheck and
// ImageMagick read the layer pictures.
TEST(GodotParallax, AStaticBackgroundOfTwoLayers)
{
    QM_REQUIRE_TOOL("pngcheck");
    QM_REQUIRE_TOOL("convert");
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 320, 180);
    document->GetLayer(0).SetName("Sky");
    document->GetLayer(0).SetParallax(Parallax(20, true, 0, 0));
    document->AddLayer("Hills", 1).SetParallax(Parallax(50, false, 0, 40));
    // Value 3 at Sky's top-left and 2 at Hills' bottom-right put one known pixel in each layer at
    // opposite corners, so the checks below can tell which picture holds which layer.
    document->Cel(0, 0).SetPixel(0, 0, 3);
    document->Cel(1, 0).SetPixel(319, 179, 2);
    const std::string scene = (folder / "bg.tscn").string();
    // The scene comes first, then one PNG per layer named from the scene stem and the layer name,
    // in layer order; GodotParallaxFiles must predict exactly what the export returns.
    const std::vector<std::string> expected = {scene, (folder / "bg_Sky.png").string(),
                                               (folder / "bg_Hills.png").string()};
    EXPECT_EQ(GodotParallaxFiles(*document, scene), expected);
    EXPECT_EQ(ExportGodotParallax(*document, scene, 1), expected);
    EXPECT_EQ(ReadText(scene), GodotGolden("bg_parallax.tscn"));
    EXPECT_EQ(GodotReferenceCheck(scene), "ok\n");
    for (const char* name : {"bg_Sky.png", "bg_Hills.png"}) EXPECT_TRUE(PngcheckAccepts(folder / name)) << name;
    const std::vector<TAlphaColor> sky = MagickPixels(folder / "bg_Sky.png");
    const std::vector<TAlphaColor> hills = MagickPixels(folder / "bg_Hills.png");
    ASSERT_EQ(sky.size(), 320u * 180u);
    ASSERT_EQ(hills.size(), 320u * 180u);
    EXPECT_EQ(sky[0], kBlue);
    EXPECT_EQ(sky.back(), 0u);  // each picture holds its own layer alone
    EXPECT_EQ(hills[0], 0u);
    EXPECT_EQ(hills.back(), kGreen);
}

TEST(GodotParallax, AnAnimationAtScaleTwoGetsSpriteFramesPerLayer)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Animation, 4, 2, 3);
    document->SetFrameDuration(2, 200);
    document->GetLayer(0).SetName("Sky");
    document->GetLayer(0).SetParallax(Parallax(100, false, 1, 2, -3));
    document->Cel(0, 1).SetPixel(0, 0, 1);
    const std::string scene = (folder / "anim.tscn").string();
    ExportGodotParallax(*document, scene, 2);
    EXPECT_EQ(ReadText(scene), GodotGolden("anim_parallax.tscn"));
    EXPECT_EQ(GodotReferenceCheck(scene), "ok\n");
    const TRgbaImage picture = LoadPngFile((folder / "anim_Sky.png").string());
    ASSERT_EQ(picture.Width, 24);  // three frames of 4 x 2 at scale 2
    ASSERT_EQ(picture.Height, 4);
    // The red pixel sits at (0, 0) of frame 1; at scale 2 frame 1 starts at x = 1 x 4 x 2 = 8, so
    // the pixel covers (8..9, 0..1), while frames 0 and 2, starting at x 0 and 16, stay
    // transparent.
    EXPECT_EQ(picture.GetPixel(8, 0), kRed);
    EXPECT_EQ(picture.GetPixel(9, 1), kRed);
    EXPECT_EQ(picture.GetPixel(0, 0), 0u);
    EXPECT_EQ(picture.GetPixel(16, 0), 0u);
}

// Names that clash without regard to case get a counter from 2 ("sky2", "SKY3"), '.' and ':'
// become '_', a blank name becomes "node", and non-ASCII letters stay; for these inputs node names
// and file-name parts agree.
TEST(GodotParallax, LayerNamesAreMadeUniqueAndSafe)
{
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    document->GetLayer(0).SetName("Sky");
    document->AddLayer("sky", 1);
    document->AddLayer("SKY", 2);
    document->AddLayer("a.b", 3);
    document->AddLayer("   ", 4);
    document->AddLayer("Città:1", 5);
    std::vector<std::string> nodes;
    std::vector<std::string> parts;
    ParallaxLayerNames(*document, ParallaxLayers(*document), nodes, parts);
    EXPECT_EQ(nodes, (std::vector<std::string>{"Sky", "sky2", "SKY3", "a_b", "node", "Città_1"}));
    EXPECT_EQ(parts, (std::vector<std::string>{"Sky", "sky2", "SKY3", "a_b", "node", "Città_1"}));
    // Quotes become "_"; a backslash stays escaped inside the string literal.
    document->GetLayer(0).SetName("say \"hi\"\\");
    const std::string text = GodotParallaxSceneText(*document, 1, {"a.png"}, "root");
    // In the scene text the name reads say _hi_ followed by two backslashes: the quotes are
    // replaced and the backslash is escaped; the Sprite2D child's parent path repeats the same
    // escaped name.
    EXPECT_NE(text.find("[node name=\"say _hi_\\\\\" type=\"Parallax2D\" parent=\".\"]\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[node name=\"Sprite\" type=\"Sprite2D\" parent=\"say _hi_\\\\\"]\n"), std::string::npos);
}

TEST(GodotParallax, OnlyVisibleColourLayersTakePart)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Static, 4, 4);
    // Hidden, Reference and Normals layers are all left out, so this document has nothing to
    // export and is refused; adding a visible colour layer at index 3 makes it the only
    // participant.
    document->GetLayer(0).SetVisible(false);
    document->AddLayer("ref", 1).SetKind(TLayerKind::Reference);
    document->AddLayer("normals", 2).SetKind(TLayerKind::Normals);
    EXPECT_TRUE(ParallaxLayers(*document).empty());
    EXPECT_EQ(ExportRefusal(*document, folder / "bg.tscn"),
              Translate("Non ci sono livelli di colore visibili da esportare"));
    document->AddLayer("Hills", 3);
    EXPECT_EQ(ParallaxLayers(*document), (std::vector<int32_t>{3}));

    auto sheet = MakeDocument(TDocumentKind::Static, 4, 4);
    // A document with a sheet layout is refused with its own message.
    sheet->SetSheet(TSheetLayout::Create(2, 2, 2, 2, 0, 0));
    EXPECT_EQ(ExportRefusal(*sheet, folder / "bg.tscn"),
              Translate("Lo sfondo con parallasse si esporta dagli sprite e dalle animazioni"));
    // Neither refusal leaves any file in the folder.
    EXPECT_TRUE(fs::is_empty(folder / ""));
}

TEST(GodotParallax, LayerPicturesCarryTheOpacityAndSeamsAreFound)
{
    auto document = MakeDocument(TDocumentKind::Static, 4, 3);
    document->GetLayer(0).SetOpacity(128);
    document->GetLayer(0).SetBlendMode(TBlendMode::Multiply);
    TPixelBuffer& cel = document->Cel(0, 0);
    for (const TPoint p : {TPoint{0, 0}, TPoint{0, 2}, TPoint{3, 0}, TPoint{3, 2}}) cel.SetPixel(p.X, p.Y, 4);
    cel.SetPixel(2, 0, 4);  // column 2: top only
    cel.SetPixel(3, 1, 4);  // row 1: right only
    const TRgbaImage image = ParallaxLayerImage(*document, 0, 0);
    EXPECT_EQ(image.GetPixel(0, 0), 0x80FFFFFFu);  // 255 x 128 / 255
    EXPECT_EQ(image.GetPixel(1, 1), 0u);
    // Seam lines compare opposite edges: column 2 is listed because its top pixel is set and its
    // bottom one is not, row 1 because its right pixel is set and its left one is not; the corner
    // pixels match at both ends, so columns 0 and 3 and rows 0 and 2 are not listed.
    EXPECT_EQ(ParallaxSeamLines(*document, 0, 0, true), (std::vector<int32_t>{2}));
    EXPECT_EQ(ParallaxSeamLines(*document, 0, 0, false), (std::vector<int32_t>{1}));
}

TEST(GodotParallax, AnOversizedPictureIsRefusedBeforeAllocation)
{
    TTempDir folder;
    auto document = MakeDocument(TDocumentKind::Animation, 1024, 1024, 3);
    // Three 1024 x 1024 frames at scale 4096 would need a strip 12582912 x 4194304 pixels; the
    // export must throw ESpriteError and leave the folder empty.
    EXPECT_THROW(ExportGodotParallax(*document, (folder / "big.tscn").string(), 1 << 12), ESpriteError);
    EXPECT_TRUE(fs::is_empty(folder / ""));
}

TEST(GodotParallax, ScaleTwoDoublesPixelQuantitiesButNotTheScrollScale)
{
    auto document = MakeDocument(TDocumentKind::Static, 10, 6);
    // Factors are percentages that the scale leaves alone: 150 and 25 give scroll_scale (1.5,
    // 0.25). Pixel quantities double at scale 2: offset (3, -4) becomes (6, -8), the 10 x 6
    // picture repeats every (20, 12), autoscroll (5, 1) becomes (10, 2), and the sprite position
    // (10, 6) is half of 20 x 12.
    TLayerParallax parallax = Parallax(150, true, 3, -4, 5);
    parallax.RepeatY = true;
    parallax.AutoY = 1;
    parallax.FactorY = 25;
    document->GetLayer(0).SetName("Sky");
    document->GetLayer(0).SetParallax(parallax);
    const std::string text = GodotParallaxSceneText(*document, 2, {"x_Sky.png"}, "x");
    EXPECT_NE(text.find("scroll_scale = Vector2(1.5, 0.25)\n"
                        "scroll_offset = Vector2(6.0, -8.0)\n"
                        "repeat_size = Vector2(20.0, 12.0)\n"
                        "repeat_times = 3\n"
                        "autoscroll = Vector2(10.0, 2.0)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("position = Vector2(10.0, 6.0)\n"), std::string::npos);
}

} // namespace
} // namespace qm
