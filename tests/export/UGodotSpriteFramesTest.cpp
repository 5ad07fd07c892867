/*
 * Exercises the Godot SpriteFrames export, which packs a document's frames into a sheet PNG and
 * writes a .tres resource whose animations come from its tags. HeroDocument gives a three-frame
 * animation with three tags and frame data. The tests compare the written resource with a golden
 * file, then check single rules of GodotSpriteFramesText: tag-to-animation naming and directions,
 * speed from the durations' greatest common divisor, margins for trimmed frames, scaling of frame
 * data and pivot, the normal-map CanvasTexture, escaping, and refusal of non-animation documents.
 * Texts that need packed frames get them from PackFrames; the others pass an empty list.
 */
#include "export/UGodotSpriteFrames.h"

#include "algorithms/UPngReader.h"
#include "export/GodotTestSupport.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

using namespace qm::test;
namespace fs = std::filesystem;

// Three 4 x 4 frames of 100, 100 and 300 ms; tags run (0..1), hit (ping-pong 0..2) and
// run_left (mirrored export of run's frames); the hero's frame data on frame 0.
std::unique_ptr<TSpriteDocument> HeroDocument()
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 3);
    document->GetFrame(2).SetDuration(300);
    // One pixel on the diagonal of each frame, at (f, f), makes every frame different.
    for (int32_t f = 0; f < 3; ++f) document->Cel(0, f).SetPixel(f, f, 1);
    document->AddTag("run", 0, 1, TAnimDirection::Forward);
    document->AddTag("hit", 0, 2, TAnimDirection::PingPong);
    document->AddTag("run_left", 0, 1, TAnimDirection::Forward).SetMirrorExport(true);
    AddHeroFrameData(*document);
    return document;
}

// Collects the animation names in list order.
std::vector<std::string> Names(const std::vector<TGodotAnimation>& AList)
{
    std::vector<std::string> names;
    for (const TGodotAnimation& animation : AList) names.push_back(animation.Name);
    return names;
}

TEST(GodotSpriteFrames, ExportWritesSheetAndTheHandWrittenResource)
{
    QM_REQUIRE_TOOL("pngcheck");
    TTempDir folder;
    auto document = HeroDocument();
    TSheetExportOptions options = TSheetExportOptions::Default(*document);
    options.FromFrame = options.ToFrame = 1;  // ignored: every frame is packed
    const std::string resource = (folder / "hero.tres").string();
    const auto files = ExportGodotSpriteFrames(*document, options, resource);
    // The sheet PNG, named from the resource stem, comes before the resource.
    EXPECT_EQ(files, (std::vector<std::string>{(folder / "hero.png").string(), resource}));
    EXPECT_EQ(ReadText(resource), GodotGolden("hero_frames.tres"));
    EXPECT_TRUE(PngcheckAccepts(files[0]));
    // A width of 12 is the three 4-pixel frames side by side.
    EXPECT_EQ(LoadPngFile(files[0]).Width, 12);
    EXPECT_EQ(GodotReferenceCheck(resource), "ok\n");
}

TEST(GodotSpriteFrames, AnimationsFollowTagsNamesAndDirections)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 6);
    // Without tags a single "default" animation plays all six frames in order.
    auto none = GodotAnimationsOf(*document);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].Name, "default");
    EXPECT_EQ(none[0].Frames, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

    document->AddTag("Run", 0, 1, TAnimDirection::Forward);
    document->AddTag("Run", 2, 5, TAnimDirection::PingPong);
    document->AddTag("Run 2", 3, 3, TAnimDirection::PingPong);
    document->AddTag("  ", 1, 3, TAnimDirection::Reverse);
    document->AddTag(" \tjump\n", 4, 5, TAnimDirection::Forward);
    document->AddTag("left", 0, 1, TAnimDirection::Forward).SetMirrorExport(true);
    const auto list = GodotAnimationsOf(*document);
    // Names are trimmed and made unique by appending " 2": the second "Run" becomes "Run 2", which
    // pushes the tag really called "Run 2" to "Run 2 2"; the blank fourth tag is named by its
    // 1-based position, "tag 4"; the mirrored tag adds no animation.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Run", "Run 2", "Run 2 2", "tag 4", "jump"}));
    // Ping-pong over 2..5 turns back without repeating either end, giving 2, 3, 4, 5, 4, 3, and
    // over a single frame gives just 3; Reverse over 1..3 gives 3, 2, 1.
    EXPECT_EQ(list[1].Frames, (std::vector<int32_t>{2, 3, 4, 5, 4, 3}));
    EXPECT_EQ(list[2].Frames, (std::vector<int32_t>{3}));
    EXPECT_EQ(list[3].Frames, (std::vector<int32_t>{3, 2, 1}));

    auto mirroredOnly = MakeDocument(TDocumentKind::Animation, 2, 2, 2);
    mirroredOnly->AddTag("left", 0, 1, TAnimDirection::Forward).SetMirrorExport(true);
    // A document whose only tag is mirrored has no animations, yet its resource text still holds
    // an empty animations array.
    EXPECT_TRUE(GodotAnimationsOf(*mirroredOnly).empty());
    const std::string text = GodotSpriteFramesText(*mirroredOnly, TSheetExportOptions::Default(*mirroredOnly), {}, "s.png");
    EXPECT_NE(text.find("animations = []\n"), std::string::npos);
    EXPECT_EQ(text.find("metadata/mirrors"), std::string::npos);  // no source tag
}

TEST(GodotSpriteFrames, SpeedIsTheDurationsGreatestCommonDivisor)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 3);
    document->GetFrame(2).SetDuration(300);
    document->AddTag("a", 0, 2, TAnimDirection::Forward);
    document->AddTag("b", 2, 2, TAnimDirection::Forward);
    // Durations are read when the text is written, so frame 2 counts as 70 ms, not the 300 set
    // before the tags.
    document->GetFrame(2).SetDuration(70);
    document->GetFrame(1).SetDuration(150);
    const std::string text = GodotSpriteFramesText(*document, TSheetExportOptions::Default(*document), {}, "s.png");
    // a: 100, 150, 70 ms -> g = 10; b: 70 ms -> 14.285714 fps.
    EXPECT_NE(text.find("\"duration\": 10.0,"), std::string::npos);
    // Each frame's "duration" is its time over the divisor (150 / 10 = 15, 70 / 10 = 7) and
    // "speed" is 1000 over the divisor (1000 / 10 = 100).
    EXPECT_NE(text.find("\"duration\": 15.0,"), std::string::npos);
    EXPECT_NE(text.find("\"duration\": 7.0,"), std::string::npos);
    EXPECT_NE(text.find("\"speed\": 100.0\n"), std::string::npos);
    EXPECT_NE(text.find("\"speed\": 14.285714\n"), std::string::npos);
}

TEST(GodotSpriteFrames, MarginOnlyForTrimmedFramesAndScaleAppliesToDataAndPivot)
{
    auto document = MakeDocument(TDocumentKind::Animation, 32, 32, 2);
    // Frame 0 has pixels in opposite corners, so trimming keeps its whole picture; frame 1 keeps
    // only the pixel at (3, 5).
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(0, 0).SetPixel(31, 31, 1);  // whole picture kept
    document->Cel(0, 1).SetPixel(3, 5, 2);    // trimmed to one pixel
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 0));
    document->SetFrameDataTypes(types);
    document->GetFrame(0).Data().AddBox("hit", TRect::FromSize(1, 2, 3, 4));
    document->GetFrame(0).Data().AddBox("gone", TRect::FromSize(0, 0, 1, 1));  // type no longer exists
    TSheetExportOptions options = TSheetExportOptions::Default(*document);
    options.Trim = true;
    options.Scale = 2;
    std::vector<TPackedFrame> packed;
    PackFrames(*document, options, packed);
    const std::string text = GodotSpriteFramesText(*document, options, packed, "s.png");
    ASSERT_EQ(packed.size(), 2u);
    // Frame 0 keeps its whole picture; frame 1 keeps 2 x 2 of 64 x 64 at (6, 10).
    EXPECT_EQ(text.find("margin = Rect2(0, 0"), std::string::npos);
    // At scale 2 the kept 2 x 2 of a 64 x 64 frame leaves offset (6, 10) and a size difference of
    // 64 - 2 = 62 on each axis.
    EXPECT_NE(text.find("margin = Rect2(6, 10, 62, 62)\n"), std::string::npos);
    // The box (1, 2, 3, 4) doubles to (2, 4, 6, 8); the "gone" box, whose type is not among the
    // document's types, is left out.
    EXPECT_NE(text.find("\"rect\": Rect2(2, 4, 6, 8),"), std::string::npos);
    EXPECT_EQ(text.find("gone"), std::string::npos);
    // The pivot is written in scaled pixels of the 64 x 64 frame.
    EXPECT_NE(text.find("metadata/pivot = Vector2(32, 64)\n"), std::string::npos);

    auto plain = MakeDocument(TDocumentKind::Animation, 2, 2, 1);
    const std::string noData = GodotSpriteFramesText(*plain, TSheetExportOptions::Default(*plain), {}, "s.png");
    // A document with no frame data writes no frame_data entry.
    EXPECT_EQ(noData.find("frame_data"), std::string::npos);
}

TEST(GodotSpriteFrames, NormalMapGoesThroughACanvasTexture)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 1);
    TSheetExportOptions options = TSheetExportOptions::Default(*document);
    // With NormalMap the resource also references the sheet name with "_n" before the extension,
    // and each AtlasTexture points at a CanvasTexture joining both pictures instead of at the
    // sheet.
    options.NormalMap = true;
    std::vector<TPackedFrame> packed;
    PackFrames(*document, options, packed);
    const std::string text = GodotSpriteFramesText(*document, options, packed, "hero.png");
    EXPECT_NE(text.find("[ext_resource type=\"Texture2D\" path=\"hero.png\" id=\"1_sheet\"]\n"
                        "[ext_resource type=\"Texture2D\" path=\"hero_n.png\" id=\"2_normal\"]\n\n"
                        "[sub_resource type=\"CanvasTexture\" id=\"CanvasTexture_sheet\"]\n"
                        "diffuse_texture = ExtResource(\"1_sheet\")\n"
                        "normal_texture = ExtResource(\"2_normal\")\n\n"
                        "[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_f0\"]\n"
                        "atlas = SubResource(\"CanvasTexture_sheet\")\n"),
              std::string::npos);
}

TEST(GodotSpriteFrames, NamesWithControlCharactersStayOnTheirLine)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 1);
    document->AddTag("a\"b\x01" "c\\", 0, 0, TAnimDirection::Forward);
    const std::string text = GodotSpriteFramesText(*document, TSheetExportOptions::Default(*document), {}, "s\n.png");
    EXPECT_NE(text.find("\"name\": &\"a\\\"b\\u0001c\\\\\","), std::string::npos);
    EXPECT_NE(text.find("path=\"s\\n.png\""), std::string::npos);
    // Every character of the text is a line break or printable, so no raw control character
    // reaches the file.
    for (const char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20);
}

TEST(GodotSpriteFrames, ANonAnimationIsRefusedBeforeWriting)
{
    TTempDir folder;
    auto picture = MakeDocument(TDocumentKind::Static, 2, 2);
    try {
        // A static picture is refused with the translated message, and the sheet PNG is not
        // written.
        ExportGodotSpriteFrames(*picture, TSheetExportOptions::Default(*picture), (folder / "x.tres").string());
        FAIL() << "no refusal";
    } catch (const ESpriteError& error) {
        EXPECT_EQ(std::string(error.what()), Translate("Le SpriteFrames si esportano dai documenti di animazione"));
    }
    EXPECT_FALSE(fs::exists(folder / "x.png"));
}

} // namespace
} // namespace qm
