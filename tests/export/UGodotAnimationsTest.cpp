#include "export/UGodotAnimations.h"

#include "export/GodotTestSupport.h"
#include "export/UGodotText.h"

namespace qm {
namespace {

using namespace qm::test;

TGodotAnimOptions AllTracks()
{
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Boxes = options.Points = options.Events = true;
    return options;
}

std::string GodotVector2Args(int64_t X, int64_t Y)
{
    return GodotFloatText(static_cast<double>(X)) + ", " + GodotFloatText(static_cast<double>(Y));
}

std::vector<std::string> Names(const std::vector<TLibAnimation>& AList)
{
    std::vector<std::string> names;
    for (const TLibAnimation& animation : AList) names.push_back(animation.Name);
    return names;
}

TEST(GodotAnimations, LibraryMatchesTheHandWrittenResource)
{
    auto document = RunDocument();
    EXPECT_EQ(GodotAnimationLibraryText(*document, 1, AllTracks()), GodotGolden("hero_anims.tres"));
}

TEST(GodotAnimations, FilesOptionsAndPivots)
{
    const TGodotAnimationFiles files = GodotAnimationFiles("/out/hero.tres");
    EXPECT_EQ(files.Png, "/out/hero.png");
    EXPECT_EQ(files.Frames, "/out/hero.tres");
    EXPECT_EQ(files.Anims, "/out/hero-anims.tres");
    EXPECT_EQ(files.Scene, "/out/hero.tscn");
    EXPECT_EQ(files.Script, "/out/hero.gd");
    const TGodotAnimOptions defaults = TGodotAnimOptions::Default();
    EXPECT_FALSE(defaults.Boxes || defaults.Points || defaults.Events || defaults.Occluders);
    EXPECT_TRUE(defaults.Material.empty());
    EXPECT_EQ(defaults.OccluderTolerance, 0);

    auto document = RunDocument();
    document->GetFrame(1).SetMirrored(true);
    EXPECT_EQ(FramePivotX(*document, 0, false), 1);
    EXPECT_EQ(FramePivotX(*document, 0, true), 3);
    EXPECT_EQ(FramePivotX(*document, 1, false), 3);
    EXPECT_EQ(FramePivotX(*document, 1, true), 1);
    // A mirrored frame moves the offset: the run animation's offset track has two keys.
    const std::string text = GodotAnimationLibraryText(*document, 2, TGodotAnimOptions::Default());
    EXPECT_NE(text.find("\"values\": [Vector2(-2.0, -8.0), Vector2(-6.0, -8.0)]"), std::string::npos);
}

TEST(GodotAnimations, KeyTimesAndLength)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 3);
    document->GetFrame(2).SetDuration(50);
    const std::string text = GodotAnimationLibraryText(*document, 1, TGodotAnimOptions::Default());
    EXPECT_NE(text.find("length = 0.25\n"), std::string::npos);
    EXPECT_NE(text.find("\"times\": PackedFloat32Array(0.0, 0.1, 0.2),\n"
                        "\"transitions\": PackedFloat32Array(1, 1, 1),\n\"update\": 1,\n\"values\": [0, 1, 2]"),
              std::string::npos);
    EXPECT_NE(text.find("[resource]\n_data = {\n&\"default\": SubResource(\"Animation_0\")\n}\n"), std::string::npos);
}

TEST(GodotAnimations, MirroredTagsAndNamesThatWouldRepeat)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 4);
    document->AddTag("idle", 0, 1, TAnimDirection::Forward);
    document->AddTag("Run", 2, 3, TAnimDirection::Forward);
    // Mirrors named like an existing animation: each gets a free name, so no _data key repeats.
    document->AddTag("idle", 2, 3, TAnimDirection::Forward).SetMirrorExport(true);
    document->AddTag("idle", 0, 1, TAnimDirection::Forward).SetMirrorExport(true);
    document->AddTag("orphan", 1, 3, TAnimDirection::Forward).SetMirrorExport(true);  // no partner
    const auto list = LibraryAnimations(*document);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"idle", "Run", "idle 2", "idle 3"}));
    EXPECT_EQ(list[2].Source, "Run");
    EXPECT_TRUE(list[2].Flip);
    EXPECT_EQ(list[3].Source, "idle");
    const std::string text = GodotAnimationLibraryText(*document, 1, TGodotAnimOptions::Default());
    // Ordinal order: "Run" before "idle".
    EXPECT_NE(text.find("_data = {\n&\"Run\": SubResource(\"Animation_1\"),\n&\"idle\": SubResource(\"Animation_0\"),\n"
                        "&\"idle 2\": SubResource(\"Animation_2\"),\n&\"idle 3\": SubResource(\"Animation_3\")\n}\n"),
              std::string::npos);

    auto mirroredOnly = MakeDocument(TDocumentKind::Animation, 2, 2, 2);
    mirroredOnly->AddTag("left", 0, 1, TAnimDirection::Forward).SetMirrorExport(true);
    EXPECT_TRUE(LibraryAnimations(*mirroredOnly).empty());
    EXPECT_EQ(GodotAnimationLibraryText(*mirroredOnly, 1, TGodotAnimOptions::Default()),
              "[gd_resource type=\"AnimationLibrary\" format=3]\n\n[resource]\n_data = {\n\n}\n");
}

TEST(GodotAnimations, TypeNodesAreUniqueAndCountSimultaneousBoxes)
{
    auto document = MakeDocument(TDocumentKind::Animation, 8, 8, 3);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("a.b", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("a/b", TFrameDataKind::Box, 1));
    types.Add(TFrameDataType::Create("never", TFrameDataKind::Box, 2));
    types.Add(TFrameDataType::Create("a.b2", TFrameDataKind::Point, 3));
    document->SetFrameDataTypes(types);
    document->GetFrame(0).Data().AddBox("a.b", {0, 0, 2, 2});
    document->GetFrame(0).Data().AddBox("a.b", {4, 4, 8, 6});
    document->GetFrame(1).Data().AddBox("a.b", {2, 2, 4, 4});
    const auto boxes = FrameDataTypeNodes(*document, TFrameDataKind::Box);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Node, "a_b");
    EXPECT_EQ(boxes[1].Node, "a_b2");
    EXPECT_EQ(boxes[0].Count, 2);
    EXPECT_EQ(boxes[1].Count, 0);
    EXPECT_EQ(boxes[2].Count, 0);
    const auto points = FrameDataTypeNodes(*document, TFrameDataKind::Point);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].Node, "a_b2");  // unique only among its own kind

    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Boxes = true;
    const std::string text = GodotAnimationLibraryText(*document, 1, options);
    EXPECT_EQ(text.find("Boxes/never"), std::string::npos);
    EXPECT_EQ(text.find("Boxes/a_b2"), std::string::npos);
    // Shape 1 shows on frame 0 only; later it is disabled at the origin and keeps its size.
    const size_t shape1 = text.find("NodePath(\"Boxes/a_b/Shape1:position\")");
    ASSERT_NE(shape1, std::string::npos);
    EXPECT_NE(text.find("\"values\": [Vector2(2.0, -3.0), Vector2(0.0, 0.0), Vector2(0.0, 0.0)]", shape1),
              std::string::npos);
    EXPECT_NE(text.find("\"values\": [Vector2(4.0, 2.0)]", shape1), std::string::npos);
    EXPECT_NE(text.find("\"values\": [false, true, true]", shape1), std::string::npos);

    auto sheet = MakeDocument(TDocumentKind::Static, 4, 2);
    sheet->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    EXPECT_TRUE(FrameDataTypeNodes(*sheet, TFrameDataKind::Box).empty());
}

TEST(GodotAnimations, EventsBecomeMethodKeysOnTheirFrames)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 4);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 0));
    types.Add(TFrameDataType::Create("shout", TFrameDataKind::Event, 1));
    document->SetFrameDataTypes(types);
    document->GetFrame(0).Data().SetEvent("step", true);
    document->GetFrame(2).Data().SetEvent("shout", true);
    document->GetFrame(2).Data().SetEvent("step", true);
    document->GetFrame(3).Data().Events().push_back("unknown");
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Events = true;
    const std::string text = GodotAnimationLibraryText(*document, 1, options);
    EXPECT_NE(text.find("tracks/4/type = \"method\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"times\": PackedFloat32Array(0.0, 0.2),\n\"transitions\": PackedFloat32Array(1, 1),\n"
                        "\"values\": [{\n\"args\": [[&\"step\"]],\n\"method\": &\"_quillmere_events\"\n}, {\n"
                        "\"args\": [[&\"step\", &\"shout\"]],\n\"method\": &\"_quillmere_events\"\n}]\n}\n"),
              std::string::npos);
    EXPECT_EQ(text.find("unknown"), std::string::npos);

    document->GetFrame(0).Data().SetEvent("step", false);
    document->GetFrame(2).Data().Events().clear();
    EXPECT_EQ(GodotAnimationLibraryText(*document, 1, options).find("method"), std::string::npos);
}

TEST(GodotAnimations, OccludersAreSharedPerFrameAndMirroredWithTheirWinding)
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
    SetPivot(*document, 1, 4);
    for (int32_t y = 1; y < 3; ++y)
        for (int32_t x = 1; x < 3; ++x) document->Cel(0, 0).SetPixel(x, y, 1);
    document->AddTag("run", 0, 1, TAnimDirection::Forward);
    document->AddTag("again", 0, 0, TAnimDirection::Forward);
    document->AddTag("left", 0, 1, TAnimDirection::Forward).SetMirrorExport(true);
    const TFrameOccluderList occluders = FrameOccluders(*document, 0);
    ASSERT_EQ(occluders.Max, 1);
    ASSERT_TRUE(occluders.Frames[1].empty());
    const TPolygon& polygon = occluders.Frames[0][0];
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Occluders = true;
    const std::string text = GodotAnimationLibraryText(*document, 2, options);
    std::string plain;
    std::string flipped;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const TPoint p = polygon[i];
        const TPoint q = polygon[polygon.size() - 1 - i];
        plain += (i ? ", " : "") + GodotVector2Args((p.X - 1) * 2, (p.Y - 4) * 2);
        flipped += (i ? ", " : "") + GodotVector2Args((1 - q.X) * 2, (q.Y - 4) * 2);
    }
    EXPECT_NE(text.find("[sub_resource type=\"OccluderPolygon2D\" id=\"OccluderPolygon2D_f0_0\"]\n"
                        "polygon = PackedVector2Array(" + plain + ")\n"),
              std::string::npos);
    EXPECT_NE(text.find("[sub_resource type=\"OccluderPolygon2D\" id=\"OccluderPolygon2D_f0_0_flip\"]\n"
                        "polygon = PackedVector2Array(" + flipped + ")\n"),
              std::string::npos);
    // Written once although run and again both show frame 0.
    EXPECT_EQ(text.find("id=\"OccluderPolygon2D_f0_0\"]", text.find("id=\"OccluderPolygon2D_f0_0\"]") + 1),
              std::string::npos);
    EXPECT_NE(text.find("\"values\": [SubResource(\"OccluderPolygon2D_f0_0_flip\"), null]"), std::string::npos);
    EXPECT_NE(text.find("NodePath(\"Occluders/Occluder0:visible\")"), std::string::npos);
}

} // namespace
} // namespace qm
