/*
 * Tests the JSON readers and writers for the project sections: grid settings, guides, frame data
 * types, per-frame data, rectangles and layer effects. Each test parses literal JSON text, hands
 * it to a FromJson function that fills a model object, and then checks the defaults for missing
 * keys, the clamping of out-of-range numbers, the entries dropped silently and the exact error
 * text for names it does not know. The writers are checked either by their exact dump text or by a
 * write-then-read round trip. Effects need a document, because the file stores layers and frames
 * by index while the model holds their ids.
 */
#include "files/UProjectSections.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/DocumentTestUtils.h"
#include "model/USpriteDocument.h"

namespace qm {
namespace {

// Starts from default settings on every call, so keys missing from the text show their default
// values.
TGridSettings ReadGrids(const char* AText)
{
    TGridSettings grids;
    GridsFromJson(TJson::parse(AText), grids);
    return grids;
}

TEST(ProjectSections, GridsReadWithTheirDefaultsAndClamps)
{
    // A width of 0 is raised to 1, the missing height becomes 16, and a grid with no name gets one
    // built from its size.
    TGridSettings grids = ReadGrids(R"({"custom": [{"width": 0}, {"width": 5, "height": 6, "name": "mia",
        "visible": false, "offsetX": 2, "color": "#01020304", "style": "DOTS"}]})");
    ASSERT_EQ(grids.Count(), 2);
    EXPECT_EQ(grids.GetGrid(0).Name, "1 × 16");
    EXPECT_EQ(grids.GetGrid(0).CellWidth, 1);
    EXPECT_EQ(grids.GetGrid(0).CellHeight, 16);
    EXPECT_EQ(grids.GetGrid(0).Color, 0x8C5B9BD5u);
    EXPECT_EQ(grids.GetGrid(1).Name, "mia");
    EXPECT_FALSE(grids.GetGrid(1).Visible);
    // In "#01020304" the last hex pair ends up as the top byte of the stored color.
    EXPECT_EQ(grids.GetGrid(1).Color, 0x04010203u);
    EXPECT_EQ(grids.GetGrid(1).Style, TGridStyle::Dots);
    EXPECT_EQ(grids.Light, TLightDirection::NorthWest);
    EXPECT_FALSE(grids.IsoEnabled);
    EXPECT_EQ(grids.IsoColor, 0x8CE0A040u);

    // Snap grid indexes are clamped to the custom grid count: with two grids, 5 becomes 1 and -3
    // becomes -1, and with no grids, 4 becomes 0. Tile width 33 reads as 32, and both 1 and -7
    // read as 2.
    const struct {
        const char* text;
        int32_t snapGrid;
        int32_t tileWidth;
    } cases[] = {{R"({"custom": [{}, {}], "snap": {"grid": 5}, "isometric": {"tileWidth": 33}})", 1, 32},
                 {R"({"custom": [{}, {}], "snap": {"grid": -3}, "isometric": {"tileWidth": 1}})", -1, 2},
                 {R"({"snap": {"grid": 4}, "isometric": {"tileWidth": -7}})", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TGridSettings read = ReadGrids(c.text);
        EXPECT_EQ(read.SnapGrid, c.snapGrid);
        EXPECT_EQ(read.Iso.TileWidth, c.tileWidth);
    }
    // A level height of 0 is raised to 1.
    EXPECT_EQ(ReadGrids(R"({"isometric": {"levelHeight": 0}})").Iso.LevelHeight, 1);
    // Any pivot object, even an empty one, sets HasPivot, while an array does not.
    EXPECT_TRUE(ReadGrids(R"({"pivot": {}})").HasPivot);
    EXPECT_FALSE(ReadGrids(R"({"pivot": [1, 2]})").HasPivot);
}

// Only the first 1000 array elements are read. Within those, the string "skip" and the object
// without x or y are dropped, which leaves 998 guides, and the 500 horizontal guides at 2 that
// come after the limit never appear.
TEST(ProjectSections, GuidesKeepOnlyTheFirstThousandElements)
{
    TJson root = TJson::object();
    TJson guides = TJson::array();
    guides.push_back({{"x", 5000}});
    guides.push_back({{"y", -3}});
    guides.push_back("skip");
    guides.push_back({{"x", "7"}, {"y", 9}});
    guides.push_back({{"z", 1}});
    while (guides.size() < 1000) guides.push_back({{"x", 1}});
    for (int i = 0; i < 500; ++i) guides.push_back({{"y", 2}});
    root["guides"] = guides;
    TGridSettings grids;
    GridsFromJson(root, grids);
    ASSERT_EQ(grids.Guides.size(), 998u);
    // An x key makes a vertical guide: 5000 is clamped to 4096 and -3 to 0. The string "7" is
    // ignored, so the numeric y of 9 wins.
    EXPECT_EQ(grids.Guides[0], TGuide::Create(true, 4096));
    EXPECT_EQ(grids.Guides[1], TGuide::Create(false, 0));
    EXPECT_EQ(grids.Guides[2], TGuide::Create(false, 9));
    for (const TGuide& guide : grids.Guides) EXPECT_FALSE(!guide.Vertical && guide.Position == 2);
}

TEST(ProjectSections, UnknownNamesFailTheLoad)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{R"({"custom": [{"style": "wavy"}]})", "Stile di griglia non valido: wavy"},
                 {R"({"snap": {"mode": "edge"}})", "Snap non valido: edge"},
                 {R"({"isometric": {"projection": "3:1"}})", "Proiezione non valido: 3:1"},
                 {R"({"light": "up"})", "Luce non valido: up"},
                 {R"({"isometric": {"color": "rosso"}})", "Colore non valido: rosso"}};
    for (const auto& c : cases) {
        try {
            ReadGrids(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EProjectFormat& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // A custom entry that is not an object throws EJsonValue rather than EProjectFormat, so
    // callers have to handle both types.
    EXPECT_THROW(ReadGrids(R"({"custom": [3]})"), EJsonValue);
}

TEST(ProjectSections, FrameDataTypesSkipEmptyAndRepeatedNames)
{
    TFrameDataTypes types;
    FrameDataTypesFromJson(TJson::parse(R"([{"name": "hit", "kind": "box", "color": 12},
        {"name": "hit", "kind": "point"}, {"name": "", "kind": "event"}, {"name": "Hit", "kind": "event", "color": -1}])"),
                           types);
    // The repeated "hit" and the empty name are skipped, but "Hit" stays because name matching is
    // case-sensitive. The color 12 is clamped to 7 and -1 to 0.
    ASSERT_EQ(types.Count(), 2);
    EXPECT_EQ(types.GetItem(0), TFrameDataType::Create("hit", TFrameDataKind::Box, 7));
    EXPECT_EQ(types.GetItem(1), TFrameDataType::Create("Hit", TFrameDataKind::Event, 0));
    try {
        // Kind names are case-sensitive: "box" is accepted and "Box" fails the load.
        FrameDataTypesFromJson(TJson::parse(R"([{"name": "a", "kind": "Box"}])"), types);
        ADD_FAILURE();
    } catch (const EProjectFormat& e) {
        EXPECT_EQ(std::string(e.what()), "Genere di dato non valido: Box");
    }
}

TEST(ProjectSections, FrameDataDropsEmptyBoxesAndNamelessPoints)
{
    TFrameData data;
    FrameDataFromJson(TJson::parse(R"({"boxes": [{"type": "a", "x": 1, "y": 2, "w": 0, "h": 4},
        {"type": "", "w": 2, "h": 2}, {"type": "b", "x": 1, "y": 2, "w": 3, "h": 4}],
        "points": [{"type": "", "x": 1}, {"type": "p", "x": 1}, {"type": "p", "x": 5, "y": 6}],
        "events": ["", "step", "step", 3]})"),
                      data);
    // The box with zero width and the box with no type are dropped.
    ASSERT_EQ(data.Boxes().size(), 1u);
    EXPECT_EQ(data.Boxes()[0], TFrameBox::Create("b", TRect::FromSize(1, 2, 3, 4)));
    ASSERT_EQ(data.Points().size(), 1u);
    // Points with the same type replace each other, so only the last "p" at (5, 6) survives, and
    // the point with no type is dropped.
    EXPECT_EQ(data.Points()[0], TFramePoint::Create("p", {5, 6}));
    // Events drop empty strings and repeats, and the number 3 is kept as the string "3".
    EXPECT_EQ(data.Events(), (std::vector<std::string>{"step", "3"}));
    // The writer's key order is fixed at boxes, points, events, and each box writes type, x, y, w,
    // h in that order.
    EXPECT_EQ(FrameDataToJson(data).dump(), R"({"boxes":[{"type":"b","x":1,"y":2,"w":3,"h":4}],)"
                                            R"("points":[{"type":"p","x":5,"y":6}],"events":["step","3"]})");
    // A point that is not an object throws instead of being skipped.
    EXPECT_THROW(FrameDataFromJson(TJson::parse(R"({"points": [1]})"), data), EJsonValue);
}

TEST(ProjectSections, RectanglesNeedFourNumbers)
{
    EXPECT_EQ(RectFromJson(TJson::parse("[1, 2, 3, 4]")), TRect::FromSize(1, 2, 3, 4));
    // Strings, fractions, negative numbers and oversized values are coerced or clamped instead of
    // rejected, and 9000 stops at 4096, the same bound guides use.
    EXPECT_EQ(RectFromJson(TJson::parse(R"(["1", 2.5, -3, 9000])")), (TRect{1, 0, 1, 4096}));
    // Fewer than four numbers, or anything that is not an array, gives an empty rectangle.
    EXPECT_EQ(RectFromJson(TJson::parse("[1, 2, 3]")), TRect{});
    EXPECT_EQ(RectFromJson(TJson::parse("{}")), TRect{});
    // The writer emits a negative x exactly as stored.
    EXPECT_EQ(RectToJson(TRect::FromSize(-1, 2, 3, 4)).dump(), "[-1,2,3,4]");
}

TEST(ProjectSections, EffectsReferToLayersAndFramesByIndex)
{
    const auto doc = test::MakeAnimation(4, 3);
    // The mask "x" cannot be decoded, so both the mask and its bounds stay empty. Layer index 7 is
    // out of range and becomes -1. Frame "3" is accepted as index 3, while 9 and "a" each map to
    // -1, and the removed entry with bad pixels is dropped.
    const TLayerEffect read = EffectFromJson(*doc, TJson::parse(R"({"id": "blur", "values": {"r": 2},
        "zone": [0, 0, 2, 2], "selection": [1, 1, 2, 1], "mask": "x", "sourceLayer": 7, "sourceFrame": 2,
        "frames": [0, "3", 9, "a"], "removed": [{"layer": 1, "frame": 0, "pixels": "bad"}]})"));
    EXPECT_EQ(read.EffectId, "blur");
    EXPECT_EQ(read.Values, R"({"r":2})");
    EXPECT_EQ(read.Zone, TRect::FromSize(0, 0, 2, 2));
    EXPECT_TRUE(read.SelectionMask.empty());
    EXPECT_EQ(read.SelectionBounds, TRect{});
    EXPECT_EQ(read.SourceLayerId, -1);
    EXPECT_EQ(read.SourceFrameId, doc->GetFrame(2).Id());
    EXPECT_EQ(read.FrameIds, (std::vector<int32_t>{doc->GetFrame(0).Id(), doc->GetFrame(3).Id(), -1, -1}));
    EXPECT_TRUE(read.Removed.empty());

    const TLayerEffect shortZone = EffectFromJson(*doc, TJson::parse(R"({"id": "e", "zone": [0, 0, 2],
        "removed": [{"layer": 0, "frame": 0, "pixels": "eNpjYGBgAAAABAAB"}]})"));
    // A zone with three numbers is empty, and the removed entry is dropped here as well.
    EXPECT_EQ(shortZone.Zone, TRect{});
    EXPECT_TRUE(shortZone.Removed.empty());
    // Values that are not a JSON object are read as an empty string.
    EXPECT_TRUE(EffectFromJson(*doc, TJson::parse(R"({"id": "e", "values": "testo"})")).Values.empty());
    // Anything unreadable inside the effect gives no effect at all, never a failed load.
    EXPECT_TRUE(EffectFromJson(*doc, TJson::parse(R"({"id": "e", "removed": [1]})")).IsEmpty());

    TLayerEffect effect;
    effect.EffectId = "e";
    effect.Zone = TRect::FromSize(0, 0, 2, 1);
    effect.SelectionBounds = TRect::FromSize(0, 0, 1, 2);
    effect.SelectionMask = {1, 1};
    effect.Removed.push_back({doc->GetLayer(2).Id(), doc->GetFrame(1).Id(), {5, 6}});
    // Writing turns ids into indexes and reading turns them back, so the layer id and pixels of
    // the removed entry survive.
    const TLayerEffect back = EffectFromJson(*doc, EffectToJson(*doc, effect));
    EXPECT_EQ(back.SelectionBounds, effect.SelectionBounds);
    EXPECT_EQ(back.SelectionMask, effect.SelectionMask);
    ASSERT_EQ(back.Removed.size(), 1u);
    EXPECT_EQ(back.Removed[0].LayerId, doc->GetLayer(2).Id());
    EXPECT_EQ(back.Removed[0].Pixels, (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(back.Values, "{}");  // an empty object is written for empty values
    EXPECT_EQ(EffectToJson(*doc, effect)["values"].dump(), "{}");
}

} // namespace
} // namespace qm
