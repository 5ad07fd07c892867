/*
 * Checks sprite sheet export: PackFrames lays frames out with border, spacing, extrusion, trimming
 * and scale and fills a TPackedFrame per frame, BuildSheet and ExportSheet write the JSON beside
 * the PNG, and ExportPngSequence writes one numbered PNG per frame. RichDocument fills every kind
 * of metadata the JSON carries, so one export shows member order, the scaling of pivots, boxes and
 * nine-slices, mirroring and string escaping. The other tests pin frame ranges, the size limit, a
 * caller's check that may throw, and a normal map whose opacity must match the colour sheet pixel
 * for pixel.
 */
#include "export/USpriteSheet.h"

#include <nlohmann/json.hpp>

#include "algorithms/UPngReader.h"
#include "export/ExportTestSupport.h"
#include "export/UExportFiles.h"

namespace qm {
namespace {

using namespace qm::test;
using TJson = nlohmann::ordered_json;

// BuildSheet's JSON names frames after this image name, as walk 0, walk 1 and so on; ExportSheet's
// JSON instead names frames and image after the path it is given, hero below.
TSheetExportOptions OptionsFor(const TSpriteDocument& ADocument)
{
    TSheetExportOptions options = TSheetExportOptions::Default(ADocument);
    options.ImageName = "walk.png";
    return options;
}

TEST(PackFrames, ExtrusionSpacingAndBorderPlaceTheRegions)
{
    // Frame 0 sits at border 1 + extrusion 1 = 2; frame 1 at 2 + 8 + 1 extruded + 2 spacing + 1
    // extruded = 14; the sheet is 14 + 8 + 1 + 1 = 24 wide and 1 + 1 + 8 + 1 + 1 = 12 high.
    auto document = MakeDocument(TDocumentKind::Animation, 8, 8, 2);
    document->Cel(0, 0).FillRect({0, 0, 8, 8}, 1);
    document->Cel(0, 1).FillRect({0, 0, 8, 8}, 2);
    TSheetExportOptions options = OptionsFor(*document);
    options.Spacing = 2;
    options.Border = 1;
    options.Extrude = 1;
    std::vector<TPackedFrame> packed;
    const TRgbaImage sheet = PackFrames(*document, options, packed);
    EXPECT_EQ(sheet.Width, 24);
    EXPECT_EQ(sheet.Height, 12);
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_EQ(packed[0].Region, TRect::FromSize(2, 2, 8, 8));
    EXPECT_EQ(packed[1].Region, TRect::FromSize(14, 2, 8, 8));
    // Extrusion repeats each frame's edge pixels one step outward, so column 1 matches column 2.
    EXPECT_EQ(sheet.GetPixel(1, 2), sheet.GetPixel(2, 2));
    EXPECT_EQ(sheet.GetPixel(1, 1), kRed);    // the extruded corner
    EXPECT_EQ(sheet.GetPixel(0, 0), 0u);      // the border stays transparent
    EXPECT_EQ(sheet.GetPixel(13, 10), kGreen);  // the second frame's extruded corner
    // Columns 11 and 12 are the spacing, between frame 0's extruded column 10 and frame 1's at 13.
    EXPECT_EQ(sheet.GetPixel(12, 5), 0u);     // the spacing gap between the margins
}

// A caller's check runs between the bands of every step, the sheet it gives is the same as the
// unchecked one, and a check that throws ends the packing.
TEST(PackFrames, ACheckRunsThroughoutAndCanEndThePacking)
{
    // Three tall frames coloured 1, 2, 1 give the check many chances to run per step.
    auto document = MakeDocument(TDocumentKind::Animation, 40, 300, 3);
    for (int32_t f = 0; f < 3; ++f) document->Cel(0, f).FillRect({f, 5 + f, 30, 280}, static_cast<uint8_t>(1 + f % 2));
    // Each mix of trimming and of scale 1 or 2 is packed both without and with the check.
    for (const bool trim : {false, true})
        for (const int32_t scale : {1, 2}) {
            SCOPED_TRACE(std::to_string(trim) + " " + std::to_string(scale));
            TSheetExportOptions options = OptionsFor(*document);
            options.Trim = trim;
            options.Scale = scale;
            options.Extrude = 1;
            options.Layout = TExportSheetLayout::Grid;
            options.Columns = 2;
            std::vector<TPackedFrame> plain, checked;
            const TRgbaImage expected = PackFrames(*document, options, plain);
            int32_t calls = 0;
            const TRgbaImage sheet = PackFrames(*document, options, checked, [&] { ++calls; });
            EXPECT_EQ(sheet.Pixels, expected.Pixels);
            ASSERT_EQ(checked.size(), plain.size());
            for (size_t k = 0; k < plain.size(); ++k) EXPECT_EQ(checked[k].Region, plain[k].Region);
            // Drawing, enlarging, trimming and placing 300-row frames: several calls per frame.
            EXPECT_GE(calls, 3 * 5 * scale);
            // Throwing on the first, a middle and the last call each ends PackFrames with that
            // exception, and seen equal to stopAt shows no call ran after the throw.
            for (const int32_t stopAt : {1, calls / 2, calls}) {
                int32_t seen = 0;
                EXPECT_THROW(PackFrames(*document, options, checked, [&] {
                    if (++seen == stopAt) throw std::runtime_error("stop");
                }),
                             std::runtime_error);
                EXPECT_EQ(seen, stopAt);
            }
        }
}

TEST(PackFrames, TrimKeepsTheOpaqueBoundsAndABadRangeIsRefused)
{
    // Frame 0 holds one opaque pixel and frame 1 none.
    auto document = MakeDocument(TDocumentKind::Animation, 8, 8, 2);
    document->Cel(0, 0).SetPixel(3, 5, 1);
    TSheetExportOptions options = OptionsFor(*document);
    options.Trim = true;
    std::vector<TPackedFrame> packed;
    PackFrames(*document, options, packed);
    // Trimming crops to the opaque bounds, 1 x 1 at (3, 5); the empty frame still gets a 1 x 1
    // crop at the origin, while SourceSize keeps the untrimmed 8 x 8.
    EXPECT_EQ(packed[0].Crop, TRect::FromSize(3, 5, 1, 1));
    EXPECT_EQ(packed[1].Crop, TRect::FromSize(0, 0, 1, 1));
    EXPECT_EQ(packed[0].SourceSize, (TPoint{8, 8}));
    // From -1, to past the last frame (index 1 of 2), and from after to are each refused.
    for (const auto& [from, to] : {std::pair{-1, 0}, {0, 2}, {1, 0}}) {
        options.FromFrame = from;
        options.ToFrame = to;
        EXPECT_THROW(PackFrames(*document, options, packed), ESpriteError);
    }
}

TEST(PackFrames, ASheetPastTheLimitIsRefusedBeforeAnyFrameIsDrawn)
{
    // Six frames of 5120 x 5120 side by side: 157 Mpx, past the 128 Mpx limit.
    auto document = MakeDocument(TDocumentKind::Animation, 256, 256, 6);
    TSheetExportOptions options = OptionsFor(*document);
    options.Scale = 20;
    std::vector<TPackedFrame> packed;
    EXPECT_THROW(PackFrames(*document, options, packed), ESpriteError);
    options.Scale = 1 << 20;  // one frame alone is too large, and scale x size overflows 32 bits
    EXPECT_THROW(PackFrames(*document, options, packed), ESpriteError);
}

// A document with everything the JSON can carry.
std::unique_ptr<TSpriteDocument> RichDocument()
{
    // Types hit (box, colour slot 3), hand (point, slot 12) and step (event); frame 0 gets a box
    // of the unknown type other, a hit box, a hand point and the step event.
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 3);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 3));
    types.Add(TFrameDataType::Create("hand", TFrameDataKind::Point, 12));
    types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 0));
    document->SetFrameDataTypes(types);
    TFrameData data;
    data.AddBox("other", {0, 0, 1, 1});
    // The box {1, 1, 3, 2} runs corner to corner, 2 x 1 pixels, which becomes x 2, y 2, w 4, h 2
    // at scale 2.
    data.AddBox("hit", {1, 1, 3, 2});
    data.SetPoint("hand", {2, 3});
    data.SetEvent("step", true);
    document->SetFrameData(0, data);
    // Index -1 gives the slice to every frame, and all three carry nineSlice; left 1 and right 2
    // double to 2 and 4, and swap on the mirrored frame 1.
    document->SetNineSlices({TNineSlice::Create(-1, 1, 0, 2, 1)});
    document->GetFrame(1).SetMirrored(true);
    TGridSettings grids = document->Grids();
    grids.HasPivot = true;
    // Pivot (1, 4) becomes (2, 8) at scale 2.
    grids.Pivot = {1, 4};
    grids.IsoEnabled = true;
    // Tile width 16 and level height 8 double to 32 and 16; tileHeight 16 is half the width, as
    // the 2:1 projection gives.
    grids.Iso.TileWidth = 16;
    grids.Iso.LevelHeight = 8;
    document->SetGrids(grids);
    document->Palette().AddVariant("notte", -1);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    document->SetDirections(directions);
    // The seven-byte tag name holds a control character and a quote, so JSON escaping is
    // exercised; SetMirrorExport adds the flipH member.
    document->AddTag(std::string("walk\x01\"x", 7), 0, 1, TAnimDirection::PingPong).SetMirrorExport(true);
    return document;
}

TEST(SheetJson, MembersInTheirOrderReadByPythonsJson)
{
    auto document = RichDocument();
    TTempDir folder;
    TSheetExportOptions options = OptionsFor(*document);
    options.Scale = 2;
    ExportSheet(*document, options, (folder / "hero.png").string());
    const auto path = folder / "hero.json";
    // Each line lists one object's members in order; frames 1 and 2 have no data member because
    // only frame 0 holds frame data.
    EXPECT_EQ(PythonJsonKeyOrder(path),
              "frames,meta\n"
              "filename,frame,rotated,trimmed,spriteSourceSize,sourceSize,duration,pivot,data,nineSlice\n"
              "x,y,w,h\nx,y,w,h\nw,h\nx,y\nboxes,points,events\nx,y,w,h,type\nx,y,w,h,type\ntype,x,y\n"
              "left,top,right,bottom,h,v\n"
              "filename,frame,rotated,trimmed,spriteSourceSize,sourceSize,duration,pivot,nineSlice\n"
              "x,y,w,h\nx,y,w,h\nw,h\nx,y\nleft,top,right,bottom,h,v\n"
              "filename,frame,rotated,trimmed,spriteSourceSize,sourceSize,duration,pivot,nineSlice\n"
              "x,y,w,h\nx,y,w,h\nw,h\nx,y\nleft,top,right,bottom,h,v\n"
              "app,version,image,format,size,scale,frameTags,directions,dataTypes,paletteVariants,isometric\n"
              "w,h\nname,from,to,direction,flipH\ncount,drawn,mirrors,names\n"
              "name,kind,color\nname,kind,color\nname,kind,color\nprojection,tileWidth,tileHeight,levelHeight\n");
    const TJson json = TJson::parse(ReadText(path));
    const TJson& first = json["frames"][0];
    EXPECT_EQ(first["filename"], "hero 0");
    EXPECT_EQ(first["pivot"], (TJson{{"x", 2}, {"y", 8}}));
    EXPECT_EQ(json["frames"][1]["pivot"]["x"], 6);  // mirrored: (4 - 1) * 2
    EXPECT_EQ(first["nineSlice"]["left"], 2);
    EXPECT_EQ(json["frames"][1]["nineSlice"]["left"], 4);
    EXPECT_EQ(json["frames"][1]["nineSlice"]["right"], 2);
    // Boxes follow the type order; the box of an unknown type comes last.
    EXPECT_EQ(first["data"]["boxes"][0], (TJson{{"x", 2}, {"y", 2}, {"w", 4}, {"h", 2}, {"type", "hit"}}));
    EXPECT_EQ(first["data"]["boxes"][1]["type"], "other");
    EXPECT_EQ(first["data"]["events"], TJson::array({"step"}));
    const TJson& meta = json["meta"];
    EXPECT_EQ(meta["scale"], "2");
    EXPECT_EQ(meta["image"], "hero.png");
    EXPECT_EQ(meta["frameTags"][0]["name"], std::string("walk\x01\"x", 7));
    EXPECT_EQ(meta["frameTags"][0]["direction"], "pingpong");
    EXPECT_EQ(meta["dataTypes"][0]["color"], "#D9534F");
    EXPECT_EQ(meta["dataTypes"][1]["color"], "#A08060");  // slot clamped to 7
    EXPECT_EQ(meta["isometric"], (TJson{{"projection", "2:1"}, {"tileWidth", 32}, {"tileHeight", 16}, {"levelHeight", 16}}));
    EXPECT_EQ(meta["directions"]["count"], 4);
    EXPECT_EQ(meta["paletteVariants"], TJson::array({"notte"}));
    // The control character is escaped as \u0001 in the text itself.
    EXPECT_NE(ReadText(path).find("walk\\u0001\\\"x"), std::string::npos);
}

TEST(SheetJson, TagsAreClippedToTheRangeAndNamesCountFromTheRangeStart)
{
    // Tag long spans frames 2 to 9 and before 0 to 1; exporting only 4 to 6 keeps long, clipped to
    // 0 to 2 counted from frame 4, and drops before.
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 10);
    document->AddTag("long", 2, 9, TAnimDirection::Forward);
    document->AddTag("before", 0, 1, TAnimDirection::Reverse);
    TSheetExportOptions options = OptionsFor(*document);
    options.FromFrame = 4;
    options.ToFrame = 6;
    std::string text;
    BuildSheet(*document, options, text);
    const TJson json = TJson::parse(text);
    ASSERT_EQ(json["meta"]["frameTags"].size(), 1u);
    EXPECT_EQ(json["meta"]["frameTags"][0], (TJson{{"name", "long"}, {"from", 0}, {"to", 2}, {"direction", "forward"}}));
    // Names count from the range start too, so frame 4 is walk 0.
    EXPECT_EQ(json["frames"][0]["filename"], "walk 0");
    EXPECT_EQ(json["frames"][2]["filename"], "walk 2");
    EXPECT_EQ(json["meta"]["scale"], "1");
    // Members with nothing to carry are left out: no normalMap without a normal map, no data
    // without frame data, no flipH on a tag without mirror export.
    EXPECT_FALSE(json["meta"].contains("normalMap"));
    EXPECT_FALSE(json["frames"][0].contains("data"));
    // An empty array still spans two lines.
    auto plain = MakeDocument(TDocumentKind::Animation, 2, 2, 1);
    BuildSheet(*plain, OptionsFor(*plain), text);
    EXPECT_NE(text.find("\"frameTags\": [\n    ]"), std::string::npos);
}

TEST(ExportSheet, WritesPngJsonAndAMatchingNormalMap)
{
    // Both tools are needed: pngcheck validates the written files, and convert reads them back for
    // a comparison with LoadPngFile.
    QM_REQUIRE_TOOL("pngcheck");
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    document->Cel(0, 1).SetPixel(2, 2, 2);
    TSpriteLayer& normals = document->AddLayer("normali", -1);
    normals.SetKind(TLayerKind::Normals);
    TTempDir folder;
    TSheetExportOptions options = OptionsFor(*document);
    options.Trim = true;
    options.NormalMap = true;
    options.Scale = 3;
    ExportSheet(*document, options, (folder / "hero.png").string());
    QM_REQUIRE_TOOL("convert");
    for (const char* name : {"hero.png", "hero_n.png"}) EXPECT_TRUE(PngcheckAccepts(folder / name)) << name;
    const TRgbaImage sheet = LoadPngFile((folder / "hero.png").string());
    EXPECT_EQ(MagickPixels(folder / "hero.png"), sheet.Pixels);
    const TRgbaImage normal = LoadPngFile((folder / "hero_n.png").string());
    ASSERT_EQ(sheet.Width, normal.Width);
    ASSERT_EQ(sheet.Height, normal.Height);
    // The normal map must line up with the trimmed, 3x scaled sheet: each pixel is opaque in one
    // image exactly when it is opaque in the other.
    for (size_t i = 0; i < sheet.Pixels.size(); ++i)
        EXPECT_EQ(AlphaOf(sheet.Pixels[i]) != 0, AlphaOf(normal.Pixels[i]) != 0) << i;
    // The normal map image is named after hero.png with _n added.
    EXPECT_EQ(TJson::parse(ReadText(folder / "hero.json"))["meta"]["normalMap"], "hero_n.png");
}

TEST(ExportPngSequence, NumbersFromZeroWithNormalMapsRightAfterEachFrame)
{
    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 12);
    document->AddLayer("normali", -1).SetKind(TLayerKind::Normals);
    TTempDir folder;
    const std::string path = (folder / "run.png").string();
    // Twelve frames at scale 1 give run_000 to run_011, three-digit numbers counted from zero.
    const auto plain = ExportPngSequence(*document, 0, 11, 1, path, false, false);
    ASSERT_EQ(plain.size(), 12u);
    EXPECT_EQ(PathFileName(plain[0]), "run_000.png");
    EXPECT_EQ(PathFileName(plain[11]), "run_011.png");
    // Frames 3 to 4 at scale 2 with normal maps: numbering still starts at 0, each frame's normal
    // map follows it, and the 2 x 2 frames come out 4 wide.
    const auto withNormals = ExportPngSequence(*document, 3, 4, 2, path, true, false);
    ASSERT_EQ(withNormals.size(), 4u);
    EXPECT_EQ(PathFileName(withNormals[0]), "run_000.png");
    EXPECT_EQ(PathFileName(withNormals[1]), "run_000_n.png");
    EXPECT_EQ(PathFileName(withNormals[3]), "run_001_n.png");
    EXPECT_EQ(LoadPngFile(withNormals[1]).Width, 4);
    // Frame 12 is past the last index, 11, so the range is refused.
    EXPECT_THROW(ExportPngSequence(*document, 5, 12, 1, path, false, false), ESpriteError);
}

} // namespace
} // namespace qm
