/*
 * Checks how a project's export targets go to and from JSON. ExportTargetsFromJson fills a
 * TExportTargets from an array, resolving each path against a base folder and clamping or dropping
 * bad values. ExportTargetsToJson writes each target's shared keys, then only the keys its kind
 * uses, with paths made relative to the same base. An optional TExportWrites map, keyed by
 * ExportTargetKey, carries the files each target wrote, with their digests, through a trailing
 * "written" key. ReadTargets is the shared helper that parses text and reads it against the fixed
 * base.
 */
#include "files/UProjectExports.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/UExportTargets.h"

namespace qm {
namespace {

// Relative paths in the text resolve against ABase, which defaults to "/progetto".
TExportTargets ReadTargets(const char* AText, const std::string& ABase = "/progetto")
{
    TExportTargets targets;
    ExportTargetsFromJson(TJson::parse(AText), targets, ABase);
    return targets;
}

TEST(ProjectExports, UnknownKindsAreDroppedAndNumbersClamped)
{
    // Of the six elements, "PNG" and the unknown "bmp" are dropped, because kind names match only
    // in exact lower case. Four targets remain.
    const TExportTargets targets = ReadTargets(R"([{"kind": "PNG"}, {"kind": "bmp"}, {"kind": "png", "scale": 0},
        {"kind": "gif", "scale": 100, "frame": -4},
        {"kind": "godot-tileset", "occluders": "alpha", "occluderTolerance": 40},
        {"kind": "godot-tileset", "occluders": "Alpha", "occluderTolerance": -2}])");
    ASSERT_EQ(targets.Count(), 4);
    // Out-of-range numbers are clamped: a scale of 0 rises to 1, a scale of 100 falls to 64, and
    // frame -4 becomes 0.
    EXPECT_EQ(targets.GetItem(0).Scale, 1);
    EXPECT_EQ(targets.GetItem(1).Scale, 64);
    EXPECT_EQ(targets.GetItem(1).Frame, 0);
    EXPECT_EQ(targets.GetItem(2).Occluders, TOccluderSource::Alpha);
    // An occluder tolerance of 40 is capped at 16, and -2 rises to 0.
    EXPECT_EQ(targets.GetItem(2).OccluderTolerance, 16);
    // "Alpha" does not match "alpha", so the occluder source falls back to None.
    EXPECT_EQ(targets.GetItem(3).Occluders, TOccluderSource::None);
    EXPECT_EQ(targets.GetItem(3).OccluderTolerance, 0);
    // An element that is not an object throws EJsonValue for the whole array instead of being
    // skipped.
    EXPECT_THROW(ReadTargets(R"([{"kind": "png"}, 3])"), EJsonValue);
}

TEST(ProjectExports, EveryKeyIsReadWhateverTheKind)
{
    // Each key is read even when the kind would never write it: a png target still takes tag,
    // layout, cycles and variants.
    const TExportTargets targets = ReadTargets(R"([{"kind": "png", "tag": "corsa", "normalMap": "sideways",
        "layout": "pack", "cycles": [{"group": "g", "ms": -5}, {"group": ""}, 7], "variants": "single",
        "variant": "notte", "enabled": false, "path": "out/a.png", "scriptParams": [1]},
        {"kind": "sheet", "normalMap": "down", "layout": "Pack", "variants": "ALL"},
        {"kind": "sheet"}])");
    ASSERT_EQ(targets.Count(), 3);
    const TExportTarget png = targets.GetItem(0);
    EXPECT_EQ(png.TagName, "corsa");
    // Any normalMap value turns the normal map on, but only "down" sets NormalYDown, so "sideways"
    // leaves it false.
    EXPECT_TRUE(png.NormalMap);
    EXPECT_FALSE(png.NormalYDown);
    EXPECT_EQ(png.Layout, TExportSheetLayout::AutoPack);
    // Only the cycle with a non-empty group survives; the empty group and the bare 7 are dropped.
    // A negative ms is kept as written.
    ASSERT_EQ(png.Cycles.size(), 1u);
    EXPECT_EQ(png.Cycles[0].Ms, -5);
    EXPECT_EQ(png.Variants, TExportVariants::Single);
    EXPECT_EQ(png.VariantName, "notte");
    EXPECT_FALSE(png.Enabled);
    // The relative path resolves against the base: out/a.png becomes /progetto/out/a.png.
    EXPECT_EQ(png.Path, "/progetto/out/a.png");
    // scriptParams given as an array rather than text reads as empty.
    EXPECT_EQ(png.ScriptParams, "");
    EXPECT_FALSE(png.RewriteScene);
    const TExportTarget sheet = targets.GetItem(1);
    EXPECT_TRUE(sheet.NormalYDown);
    // "Pack" and "ALL" differ in case from the accepted names, so they read as the defaults
    // Horizontal and Base.
    EXPECT_EQ(sheet.Layout, TExportSheetLayout::Horizontal);
    EXPECT_EQ(sheet.Variants, TExportVariants::Base);
    // A target without a normalMap key has the normal map off.
    EXPECT_FALSE(targets.GetItem(2).NormalMap);
}

TEST(ProjectExports, EachKindWritesItsOwnKeys)
{
    TExportTargets targets;
    TExportTarget script = TExportTarget::Default(TExportKind::Script);
    script.Script = "s";
    script.ScriptParams = "[1, 2]";
    script.TagName = "ignored";
    targets.Add(script);
    TExportTarget palette = TExportTarget::Default(TExportKind::GodotPalette);
    palette.PaletteShader = true;
    palette.Cycles = {{"ramp", 90}};
    palette.Path = "/progetto/godot/p.tres";
    targets.Add(palette);
    TExportTarget frames = TExportTarget::Default(TExportKind::GodotFrames);
    frames.Cycles = {{"ramp", 90}};
    targets.Add(frames);
    targets.Add(TExportTarget::Default(TExportKind::Ldtk));
    const TJson json = ExportTargetsToJson(targets, "/progetto");
    // Every element starts with kind, enabled, path and scale. A script target adds only its
    // script, so the tag and ScriptParams set above are not written.
    EXPECT_EQ(json[0].dump(), R"({"kind":"script","enabled":true,"path":"","scale":1,"script":"s"})");
    // The palette target's path is written relative to the base. Its cycles follow the layout keys
    // because PaletteShader is on.
    EXPECT_EQ(json[1].dump(), R"({"kind":"godot-palette","enabled":true,"path":"godot/p.tres","scale":1,"tag":"",)"
                              R"("layout":"horizontal","columns":0,"spacing":0,"border":0,"extrude":0,"trim":false,)"
                              R"("scene":true,"cycles":[{"group":"ramp","ms":90}]})");
    // The frames target carries the same cycles but has no palette shader, so no "cycles" key is
    // written.
    EXPECT_FALSE(json[2].contains("cycles")) << "no palette shader, no cycles";
    EXPECT_EQ(json[3].dump(), R"({"kind":"ldtk","enabled":true,"path":"","scale":1})");
    TExportTargets read;
    ExportTargetsFromJson(json, read, "/progetto");
    // ScriptParams was never written, so it reads back empty.
    EXPECT_EQ(read.GetItem(0).ScriptParams, "");
    // The relative path written for the palette target resolves back to the absolute one it
    // started from.
    EXPECT_EQ(read.GetItem(1).Path, "/progetto/godot/p.tres");
}

// The variant a one-off left its target of the base colours to write is kept by name, and only
// for such a target; a target that chose its variants reads none.
TEST(ProjectExports, TheVariantShownIsKeptOnlyForATargetOfTheBase)
{
    TExportTargets targets;
    TExportTarget png = TExportTarget::Default(TExportKind::Png);
    png.ShownVariant = "Notte";
    targets.Add(png);
    TExportTarget gif = TExportTarget::Default(TExportKind::Gif);
    targets.Add(gif);
    const TJson json = ExportTargetsToJson(targets, "/progetto");
    // A png target of the base colours writes frame and indexed, then shownVariant last.
    EXPECT_EQ(json[0].dump(), R"({"kind":"png","enabled":true,"path":"","scale":1,"frame":0,"indexed":false,)"
                              R"("shownVariant":"Notte"})");
    // An empty ShownVariant is not written at all.
    EXPECT_FALSE(json[1].contains("shownVariant"));
    TExportTargets read;
    ExportTargetsFromJson(json, read, "/progetto");
    EXPECT_EQ(read.GetItem(0).ShownVariant, "Notte");
    // SameAs compares ShownVariant too, so the read target equals png but differs from a default
    // png target.
    EXPECT_TRUE(read.GetItem(0).SameAs(png));
    EXPECT_FALSE(read.GetItem(0).SameAs(TExportTarget::Default(TExportKind::Png)));
    const TExportTargets single = ReadTargets(R"([{"kind": "png", "variants": "single", "variant": "a", "shownVariant": "b"}])");
    // A target that chose a single variant ignores any shownVariant it carries and reads it as
    // empty.
    EXPECT_EQ(single.GetItem(0).ShownVariant, "");
}

// What a target's runs wrote without a mark is its element's last key: each file stored like
// its path, with the digest of the bytes written; the reader keeps the entries with a path and a
// digest and passes anything else by (a bare path of an earlier release's list vouches for
// nothing), and a target without it has none.
TEST(ProjectExports, TheFilesATargetWroteAreKeptAsItsLastKey)
{
    TExportTargets targets;
    TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
    sheet.Path = "/progetto/out/hero.png";
    targets.Add(sheet);
    targets.Add(TExportTarget::Default(TExportKind::Ldtk));
    // Two digests of 64 lower-case hex digits, one made only of 'a', one ending in 'f'.
    const std::string a(64, 'a');
    const std::string b = std::string(63, '0') + "f";
    // The map is keyed by ExportTargetKey(sheet), which ties the files to that target. The ldtk
    // target has no entry.
    const TExportWrites writes = {{ExportTargetKey(sheet), {{"/progetto/out/hero.json", a}, {"/altrove/hero.png", b}}}};
    TJson json = ExportTargetsToJson(targets, "/progetto", &writes);
    // Entries are sorted by stored path, so "../altrove" comes before "out/". Each path is
    // relative to the base, and "written" is the element's last key.
    EXPECT_EQ(json[0].dump(), R"({"kind":"sheet","enabled":true,"path":"out/hero.png","scale":1,"tag":"",)"
                              R"("layout":"horizontal","columns":0,"spacing":0,"border":0,"extrude":0,"trim":false,)"
                              R"("written":[{"path":"../altrove/hero.png","sha256":")" + b + R"("},)"
                              R"({"path":"out/hero.json","sha256":")" + a + R"("}]})");
    EXPECT_FALSE(json[1].contains("written"));
    // Junk appended to the written list: a number, a bare path, a short digest, an upper-case
    // digest, and an entry with no path. Each must be skipped on read.
    json[0]["written"].push_back(3);
    json[0]["written"].push_back("out/bare.png");
    json[0]["written"].push_back(TJson{{"path", "out/short.png"}, {"sha256", "abc"}});
    json[0]["written"].push_back(TJson{{"path", "out/upper.png"}, {"sha256", std::string(64, 'A')}});
    json[0]["written"].push_back(TJson{{"sha256", a}});
    // A "written" that is not an array, on a target with no writes, is also passed over.
    json[1]["written"] = "out/x.png";
    TExportTargets read;
    TExportWrites readWrites;
    ExportTargetsFromJson(json, read, "/progetto", &readWrites);
    // The map read back equals the one written. Every junk entry was dropped, and the stored paths
    // resolved back to their absolute form.
    EXPECT_EQ(readWrites, writes);
}

} // namespace
} // namespace qm
