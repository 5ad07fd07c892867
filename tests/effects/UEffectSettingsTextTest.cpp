/*
 * Tests that effect settings turn into compact JSON text and back, using the probe effect from the
 * test support. Writing normalises the settings first, and the full form adds the "points",
 * "perFrame", "selectedFrom" and "selectedTo" members that the short form leaves out. Reading
 * starts from the normalised defaults and changes only members whose JSON type and value it
 * accepts. The last test has Python parse and re-dump every written line with compact separators,
 * so the writer's spacing, key order and number format must match Python's byte for byte.
 */
#include "effects/UEffectSettingsText.h"

#include <sstream>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace qm {
namespace {

using test::TProbeEffect;

// The short form drops points, per-frame and selection even though they are set here, and the full
// form puts them between "colors" and "seed". Colours are written as "#" and six uppercase hex
// digits, so the zero alpha of 0x00ABCDEF never shows.
TEST(EffectSettingsText, WritesTheShortAndTheFullForm)
{
    TProbeEffect effect;
    TEffectSettings s = effect.DefaultSettings();
    s.Values[0] = 7;
    s.Colors[3] = 0x00ABCDEFu;
    s.Points[4] = {3, -2};
    s.Seed = 4000000000u;
    s.PerFrame = true;
    s.SelectedFrom = 2;
    s.SelectedTo = 5;
    s.FrameMode = TEffectFrameMode::ExistingFrames;
    s.FrameScope = TEffectFrameScope::Selected;
    s.AllLayers = true;
    EXPECT_EQ(EffectSettingsToJson(effect, s, false),
              R"({"values":{"size":7,"take":0,"mode":1,"gap":0},"colors":{"color":"#ABCDEF"},)"
              R"("seed":4000000000,"frames":1,"duration":100,"mode":"existing","allLayers":true,)"
              R"("existingColors":false,"insideOnly":false,"frameScope":"selected","pointsFollow":false})");
    EXPECT_EQ(EffectSettingsToJson(effect, s, true),
              R"({"values":{"size":7,"take":0,"mode":1,"gap":0},"colors":{"color":"#ABCDEF"},)"
              R"("points":{"center":[3,-2]},"perFrame":true,"selectedFrom":2,"selectedTo":5,)"
              R"("seed":4000000000,"frames":1,"duration":100,"mode":"existing","allLayers":true,)"
              R"("existingColors":false,"insideOnly":false,"frameScope":"selected","pointsFollow":false})");
    // Written values are the normalised ones.
    s.Values[0] = 99;
    // Size 99 is clamped to its maximum 10 and seed 0 is raised to 1 before writing, so the text
    // never holds values that reading would change.
    s.Seed = 0;
    const std::string text = EffectSettingsToJson(effect, s, false);
    EXPECT_NE(text.find(R"("size":10)"), std::string::npos);
    EXPECT_NE(text.find(R"("seed":1,)"), std::string::npos);
}

TEST(EffectSettingsText, FullFormRoundTripsAndShortFormDropsPlacement)
{
    TProbeEffect effect("p", true);
    TEffectSettings s = effect.DefaultSettings();
    s.Values = {4, 1, 2, 0, 2, -3};
    s.Colors[3] = 0xFF010203u;
    s.Points[4] = {11, 12};
    s.Seed = 99;
    s.Frames = 12;
    s.Duration = 40;
    s.FrameMode = TEffectFrameMode::ExistingFrames;
    s.AllLayers = s.ExistingColors = s.InsideOnly = s.PerFrame = s.PointsFollow = true;
    s.FrameScope = TEffectFrameScope::All;
    s.SelectedFrom = 1;
    s.SelectedTo = 3;
    // The round trip returns Normalized(s), not s, because the writer normalises before writing.
    EXPECT_EQ(EffectSettingsFromJson(effect, EffectSettingsToJson(effect, s, true)), effect.Normalized(s));
    TEffectSettings shortForm = effect.Normalized(s);
    // Reading the short form leaves the placement members at their defaults: the point unset,
    // per-frame off and both selection ends -1.
    shortForm.Points[4] = UnsetEffectPoint;
    shortForm.PerFrame = false;
    shortForm.SelectedFrom = shortForm.SelectedTo = -1;
    EXPECT_EQ(EffectSettingsFromJson(effect, EffectSettingsToJson(effect, s, false)), shortForm);
}

TEST(EffectSettingsText, ReadingIsForgiving)
{
    TProbeEffect effect("p", true);
    const TEffectSettings defaults = effect.Normalized(effect.DefaultSettings());
    // Empty text, broken JSON, a top-level value that is not an object, a "values" that is not an
    // object and unknown keys all give the normalised defaults.
    for (const char* text : {"{}", "", "not json", "[1,2]", "42", "{\"values\":3}", "{\"unknown\":{\"a\":1}}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(EffectSettingsFromJson(effect, text), defaults);
    }

    const auto read = [&](const std::string& AText) { return EffectSettingsFromJson(effect, AText); };
    // Only the member given changes.
    TEffectSettings expected = defaults;
    expected.Values[1] = 1;
    EXPECT_EQ(read(R"({"values":{"take":1}})"), expected);
    // Members of the wrong JSON type are skipped, not converted: a boolean, a numeric string and
    // 2.5 each leave the default in place.
    EXPECT_EQ(read(R"({"values":{"take":true,"size":"4","mode":2.5}})"), defaults);
    EXPECT_EQ(read(R"({"values":{"size":1000}})").Values[0], 10);
    // Inside "values" the keys of colour and point parameters are ignored, so these two change
    // nothing.
    EXPECT_EQ(read(R"({"values":{"color":5,"center":3}})"), defaults);

    // Colours.
    EXPECT_EQ(read(R"({"colors":{"color":"#a0b1c2"}})").Colors[3], 0xFFA0B1C2u);
    // A colour needs a leading "#" and exactly six hex digits; without the "#", with an extra
    // letter or with five digits the default stays.
    EXPECT_EQ(read(R"({"colors":{"color":"a0b1c2"}})").Colors[3], defaults.Colors[3]);
    EXPECT_EQ(read(R"({"colors":{"color":"xa0b1c2"}})").Colors[3], defaults.Colors[3]);
    EXPECT_EQ(read(R"({"colors":{"color":"#12345"}})").Colors[3], defaults.Colors[3]);
    // Colours are read as opaque, so "#00FF00" gives 0xFF00FF00, and the colour text under the
    // "size" key is ignored.
    EXPECT_EQ(read(R"({"colors":{"color":"#00FF00","size":"#000000"}})").Colors[3], 0xFF00FF00u);
    EXPECT_EQ(read(R"({"colors":{"color":"#00FF00"}})").Colors[0], defaults.Colors[0]);
    // Not hexadecimal: the default colour, even over an earlier value.
    EXPECT_EQ(read(R"({"colors":{"color":"#GG0000"}})").Colors[3], 0xFFFF8000u);

    // Seed, frames, mode, scope.
    EXPECT_EQ(read(R"({"seed":0})").Seed, 1u);
    // Seeds are clamped into the 32-bit range with 1 as the minimum: -7 gives 1 and 4294967296
    // gives 4294967295.
    EXPECT_EQ(read(R"({"seed":-7})").Seed, 1u);
    EXPECT_EQ(read(R"({"seed":4294967296})").Seed, 4294967295u);
    EXPECT_EQ(read(R"({"seed":123})").Seed, 123u);
    // This probe is animated, so frames are kept within 2 to 64: 500 gives 64 and 1 gives 2.
    EXPECT_EQ(read(R"({"frames":500})").Frames, 64);
    EXPECT_EQ(read(R"({"frames":1})").Frames, 2);
    // Duration has a floor of 10.
    EXPECT_EQ(read(R"({"duration":3})").Duration, 10);
    // Mode and scope names are matched case-sensitively, so "Existing" and "ALL" keep their
    // defaults, NewFrames and Tag.
    EXPECT_EQ(read(R"({"mode":"Existing"})").FrameMode, TEffectFrameMode::NewFrames);
    EXPECT_EQ(read(R"({"mode":"existing"})").FrameMode, TEffectFrameMode::ExistingFrames);
    EXPECT_EQ(read(R"({"frameScope":"all"})").FrameScope, TEffectFrameScope::All);
    EXPECT_EQ(read(R"({"frameScope":"selected"})").FrameScope, TEffectFrameScope::Selected);
    EXPECT_EQ(read(R"({"frameScope":"ALL"})").FrameScope, TEffectFrameScope::Tag);
    // Flags must be JSON booleans; the number 1 leaves "insideOnly" false while "allLayers" still
    // reads.
    EXPECT_TRUE(read(R"({"allLayers":true,"insideOnly":1})").AllLayers);
    EXPECT_FALSE(read(R"({"allLayers":true,"insideOnly":1})").InsideOnly);
    EXPECT_EQ(read(R"({"selectedFrom":3,"selectedTo":"4"})").SelectedFrom, 3);
    // A string "4" is not accepted as a selection end, so SelectedTo stays -1 while SelectedFrom
    // reads 3.
    EXPECT_EQ(read(R"({"selectedFrom":3,"selectedTo":"4"})").SelectedTo, -1);

    // Points.
    EXPECT_TRUE(IsUnsetEffectPoint(read(R"({"points":{"center":[7]}})").Points[4]));
    // A point needs an array of at least two entries, or it stays unset. With two entries, an
    // integer string such as "7" or "-3" is read, but "x" or 1.5 becomes 0 rather than dropping
    // the point.
    EXPECT_EQ(read(R"({"points":{"center":[7,"x"]}})").Points[4], (TPoint{7, 0}));
    EXPECT_EQ(read(R"({"points":{"center":["7",1.5]}})").Points[4], (TPoint{7, 0}));
    EXPECT_EQ(read(R"({"points":{"center":["-3",8]}})").Points[4], (TPoint{-3, 8}));
    // "size" is not a point parameter, so its array is ignored.
    EXPECT_TRUE(IsUnsetEffectPoint(read(R"({"points":{"size":[1,2]}})").Points[0]));
    // A byte-order mark in front of the text is tolerated.
    EXPECT_EQ(read("\xEF\xBB\xBF{\"seed\":9}").Seed, 9u);
}

// Each settings object is written in short and full form as one line. Python's json.dumps with
// (',', ':') separators prints the same text only if the writer uses no spaces, keeps the key
// order and formats numbers as Python does.
TEST(EffectSettingsText, PythonReadsAndRewritesTheTextByteForByte)
{
    TProbeEffect effect("p", true);
    std::ostringstream input;
    std::vector<std::string> texts;
    for (uint32_t seed : {1u, 77u, 4294967295u}) {
        TEffectSettings s = effect.DefaultSettings();
        s.Seed = seed;
        // Gives the last value 0 to -5 and the centre a varied x, so negative numbers and several
        // magnitudes reach the text.
        s.Values[5] = -static_cast<int32_t>(seed % 6);
        s.Points[4] = {static_cast<int32_t>(seed % 50), -4};
        // The multiplication wraps modulo 2^32 and gives each seed a different colour.
        s.Colors[3] = seed * 2654435761u;
        for (bool full : {false, true}) {
            texts.push_back(EffectSettingsToJson(effect, s, full));
            input << texts.back() << '\n';
        }
    }
    const std::string script = R"py(
import json, sys
for line in open(sys.argv[1], encoding='utf-8').read().splitlines():
    print(json.dumps(json.loads(line), separators=(',', ':')))
)py";
    // The script reads its lines from the file named by its first argument and prints one line per
    // input line, in order.
    const test::TPythonResult result = test::RunPython(script, input.str());
    // A non-zero status fails at once and shows Python's output.
    ASSERT_EQ(result.Status, 0) << result.Output;
    std::istringstream lines(result.Output);
    // Lines come back in the order written: short then full for each seed.
    for (const std::string& text : texts) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, text);
    }
}

} // namespace
} // namespace qm
