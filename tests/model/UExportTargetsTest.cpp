/*
 * Tests for export targets and the list that holds them. TExportTarget is a settings record with
 * defaults per kind. Its SameAs ignores some fields, folds ASCII case in others and compares the
 * rest exactly. ExportTargetKey joins a kind's stored text with the path. Name and parse helpers
 * turn kinds, sheet layouts and variant modes into stored text and back, accepting only exact
 * text. TExportTargets is an indexed list with bounds-checked access, copies on read, lookup by
 * kind and path, and whole-list compare, clone and assign. TExportOutcome reports a run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "model/UExportTargets.h"

using namespace qm;

namespace {

// Every field the comparison cases touch is filled, including two cycles, so changing cycle 1 or
// swapping the pair has something to compare.
TExportTarget SheetTarget(const std::string& APath)
{
    auto target = TExportTarget::Default(TExportKind::Sheet);
    target.Path = APath;
    target.Layout = TExportSheetLayout::Grid;
    target.Columns = 4;
    target.Script = "my.exporter";
    target.Cycles = {{"Acqua", 120}, {"Lava", 80}};
    return target;
}

} // namespace

TEST(ExportTarget, DefaultSettings)
{
    const auto t = TExportTarget::Default(TExportKind::Sheet);
    EXPECT_EQ(t.Kind, TExportKind::Sheet);
    EXPECT_TRUE(t.Enabled);
    EXPECT_EQ(t.Scale, 1);
    EXPECT_TRUE(t.Scene);
    EXPECT_EQ(t.Variants, TExportVariants::Base);
    EXPECT_EQ(t.Layout, TExportSheetLayout::Horizontal);
    EXPECT_EQ(t.Occluders, TOccluderSource::None);
    // One sum covers six numeric settings that start at zero.
    EXPECT_EQ(t.Frame + t.Columns + t.Spacing + t.Border + t.Extrude + t.OccluderTolerance, 0);
    EXPECT_TRUE(t.Path.empty() && t.TagName.empty() && t.VariantName.empty() && t.Script.empty() &&
                t.ScriptParams.empty() && t.Cycles.empty());
    EXPECT_FALSE(t.Indexed || t.Trim || t.NormalMap || t.NormalYDown || t.PaletteShader || t.AnimBoxes ||
                 t.AnimPoints || t.AnimEvents || t.RewriteScene);
}

TEST(ExportTarget, UsesPaletteShader)
{
    // GodotPalette uses the shader with or without the flag. GodotFrames, GodotTileset and
    // GodotAnimations follow the flag. GodotParallax and Png never use it.
    const struct { TExportKind kind; bool flag; bool expected; } cases[] = {
        {TExportKind::GodotPalette, false, true},   {TExportKind::GodotPalette, true, true},
        {TExportKind::GodotFrames, true, true},     {TExportKind::GodotFrames, false, false},
        {TExportKind::GodotTileset, true, true},    {TExportKind::GodotAnimations, true, true},
        {TExportKind::GodotParallax, true, false},  {TExportKind::Png, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ExportKindName(c.kind) + (c.flag ? " with shader" : ""));
        auto target = TExportTarget::Default(c.kind);
        target.PaletteShader = c.flag;
        EXPECT_EQ(target.UsesPaletteShader(), c.expected);
    }
}

TEST(ExportTarget, SameAsComparesEachSettingItsOwnWay)
{
    const TExportTarget base = SheetTarget("/home/ada/Export/hero.png");
    // Each case changes one field of a copy, and "same" tells whether SameAs must still hold.
    // Path, tag and script parameters are case-sensitive. The script id and cycle group fold case.
    // RewriteScene and, with base variants, the variant name are ignored.
    const struct { const char* name; std::function<void(TExportTarget&)> change; bool same; } cases[] = {
        // Linux file names are case-sensitive: these are two files.
        {"path case", [](TExportTarget& t) { t.Path = "/home/ada/export/Hero.png"; }, false},
        {"rewrite scene", [](TExportTarget& t) { t.RewriteScene = true; }, true},
        {"variant name unused", [](TExportTarget& t) { t.VariantName = "notte"; }, true},
        {"script id case", [](TExportTarget& t) { t.Script = "My.Exporter"; }, true},
        {"cycle group case", [](TExportTarget& t) { t.Cycles[1].Group = "LAVA"; }, true},
        {"cycle speed", [](TExportTarget& t) { t.Cycles[1].Ms = 81; }, false},
        {"cycle count", [](TExportTarget& t) { t.Cycles.pop_back(); }, false},
        {"cycle order", [](TExportTarget& t) { std::swap(t.Cycles[0], t.Cycles[1]); }, false},
        {"tag case", [](TExportTarget& t) { t.TagName = "Walk"; }, false},
        {"script params case", [](TExportTarget& t) { t.ScriptParams = "{\"A\":1}"; }, false},
        {"script", [](TExportTarget& t) { t.Script = "other"; }, false},
        {"kind", [](TExportTarget& t) { t.Kind = TExportKind::SheetDocument; }, false},
        {"enabled", [](TExportTarget& t) { t.Enabled = false; }, false},
        {"scale", [](TExportTarget& t) { t.Scale = 2; }, false},
        {"frame", [](TExportTarget& t) { t.Frame = 1; }, false},
        {"indexed", [](TExportTarget& t) { t.Indexed = true; }, false},
        {"layout", [](TExportTarget& t) { t.Layout = TExportSheetLayout::AutoPack; }, false},
        {"columns", [](TExportTarget& t) { t.Columns = 5; }, false},
        {"spacing", [](TExportTarget& t) { t.Spacing = 1; }, false},
        {"border", [](TExportTarget& t) { t.Border = 1; }, false},
        {"extrude", [](TExportTarget& t) { t.Extrude = 1; }, false},
        {"trim", [](TExportTarget& t) { t.Trim = true; }, false},
        {"scene", [](TExportTarget& t) { t.Scene = false; }, false},
        {"variants", [](TExportTarget& t) { t.Variants = TExportVariants::All; }, false},
        {"normal map", [](TExportTarget& t) { t.NormalMap = true; }, false},
        {"normal y down", [](TExportTarget& t) { t.NormalYDown = true; }, false},
        {"palette shader", [](TExportTarget& t) { t.PaletteShader = true; }, false},
        {"anim boxes", [](TExportTarget& t) { t.AnimBoxes = true; }, false},
        {"anim points", [](TExportTarget& t) { t.AnimPoints = true; }, false},
        {"anim events", [](TExportTarget& t) { t.AnimEvents = true; }, false},
        {"occluders", [](TExportTarget& t) { t.Occluders = TOccluderSource::Alpha; }, false},
        {"occluder tolerance", [](TExportTarget& t) { t.OccluderTolerance = 2; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExportTarget other = base;
        c.change(other);
        // Both directions are checked, so the comparison must give the same answer either way.
        EXPECT_EQ(base.SameAs(other), c.same);
        EXPECT_EQ(other.SameAs(base), c.same);
    }

    // With single variants, the variant name counts, though its case does not.
    TExportTarget single = base;
    single.Variants = TExportVariants::Single;
    single.VariantName = "Notte";
    TExportTarget other = single;
    other.VariantName = "NOTTE";
    EXPECT_TRUE(single.SameAs(other));
    other.VariantName = "giorno";
    EXPECT_FALSE(single.SameAs(other));
    // Only ASCII letters fold.
    single.VariantName = "città";
    // Matching the lowercase accented letter exactly keeps the names equal; its uppercase form
    // differs.
    other.VariantName = "CITTà";
    EXPECT_TRUE(single.SameAs(other));
    other.VariantName = "CITTÀ";
    EXPECT_FALSE(single.SameAs(other));
}

namespace {

// Every value's stored text is ANames[value], and each of them parses back to its value.
template <typename TEnum>
void ExpectStoredTexts(const std::vector<std::string>& ANames, std::string (*AName)(TEnum),
                       bool (*AParse)(std::string_view, TEnum&))
{
    for (size_t i = 0; i < ANames.size(); ++i) {
        SCOPED_TRACE(ANames[i]);
        EXPECT_EQ(AName(static_cast<TEnum>(i)), ANames[i]);
        // The starting value is the mirror index, so a parse that leaves it untouched fails. The
        // one exception is the middle entry of an odd-length list, such as kind 8 of the 17 kinds.
        TEnum value = static_cast<TEnum>(ANames.size() - 1 - i);
        EXPECT_TRUE(AParse(ANames[i], value));
        EXPECT_EQ(value, static_cast<TEnum>(i));
    }
}

} // namespace

TEST(ExportTarget, StoredTextsRoundTripAndParseExactly)
{
    // The names must be listed in the enums' own order, since entry i is checked against value i.
    ExpectStoredTexts<TExportKind>({"png", "sheet", "gif", "sequence", "sheet-doc", "godot-frames", "godot-tileset",
                                    "map-png", "aseprite", "tiled", "ldtk", "godot-stylebox", "bmfont", "script",
                                    "godot-palette", "godot-animations", "godot-parallax"},
                                   ExportKindName, TryParseExportKind);
    ExpectStoredTexts<TExportSheetLayout>({"horizontal", "vertical", "grid", "pack"}, ExportSheetLayoutName,
                                          TryParseExportSheetLayout);
    ExpectStoredTexts<TExportVariants>({"base", "all", "swapTable", "single"}, ExportVariantsName,
                                       TryParseExportVariants);

    TExportKind kind = TExportKind::Gif;
    // Wrong case, another spelling and empty text are refused, and a refused parse leaves the
    // output as it was.
    EXPECT_FALSE(TryParseExportKind("Png", kind));
    EXPECT_FALSE(TryParseExportKind("sheetdocument", kind));
    EXPECT_FALSE(TryParseExportKind("", kind));
    EXPECT_EQ(kind, TExportKind::Gif);
    EXPECT_TRUE(TryParseExportKind("sheet-doc", kind));
    EXPECT_EQ(kind, TExportKind::SheetDocument);

    TExportSheetLayout layout = TExportSheetLayout::Grid;
    // The stored text for AutoPack is "pack", so "autopack" is refused.
    EXPECT_FALSE(TryParseExportSheetLayout("autopack", layout));
    EXPECT_FALSE(TryParseExportSheetLayout("Grid", layout));
    EXPECT_EQ(layout, TExportSheetLayout::Grid);

    TExportVariants value = TExportVariants::All;
    EXPECT_FALSE(TryParseExportVariants("swaptable", value));
    EXPECT_EQ(value, TExportVariants::All);
}

TEST(ExportTarget, KeyKeepsThePathAsWritten)
{
    auto target = TExportTarget::Default(TExportKind::Gif);
    target.Path = "/home/Ada/Out/Walk.GIF";
    // The key is the kind's stored text, a bar, then the path with its case kept. An empty path
    // still gives the bar.
    EXPECT_EQ(ExportTargetKey(target), "gif|/home/Ada/Out/Walk.GIF");
    auto lower = target;
    lower.Path = "/home/ada/out/walk.gif";
    EXPECT_NE(ExportTargetKey(target), ExportTargetKey(lower));
    EXPECT_EQ(ExportTargetKey(TExportTarget::Default(TExportKind::SheetDocument)), "sheet-doc|");
}

TEST(ExportTargets, ListOperations)
{
    TExportTargets list;
    // Add returns the new index. The same path under another kind, or with another case, is a
    // separate entry.
    EXPECT_EQ(list.Add(SheetTarget("/out/a.png")), 0);
    auto gif = TExportTarget::Default(TExportKind::Gif);
    gif.Path = "/out/a.png";
    EXPECT_EQ(list.Add(gif), 1);
    EXPECT_EQ(list.Add(SheetTarget("/out/A.png")), 2);
    EXPECT_EQ(list.Count(), 3);

    // Lookup needs both kind and path to match exactly and gives -1 when none does.
    EXPECT_EQ(list.IndexOfSame(TExportKind::Sheet, "/out/a.png"), 0);
    EXPECT_EQ(list.IndexOfSame(TExportKind::Gif, "/out/a.png"), 1);
    EXPECT_EQ(list.IndexOfSame(TExportKind::Sheet, "/out/A.png"), 2);
    EXPECT_EQ(list.IndexOfSame(TExportKind::Gif, "/out/A.png"), -1);
    EXPECT_EQ(list.IndexOfSame(TExportKind::Png, "/out/a.png"), -1);

    EXPECT_EQ(list.GetItem(2).Path, "/out/A.png");
    auto changed = list.GetItem(1);
    changed.Scale = 3;
    EXPECT_EQ(list.GetItem(1).Scale, 1) << "GetItem hands out a copy";
    list.SetItem(1, changed);
    EXPECT_EQ(list.GetItem(1).Scale, 3);

    // Indices past the end and below zero throw for get, set and delete alike.
    EXPECT_THROW(list.GetItem(3), std::out_of_range);
    EXPECT_THROW(list.GetItem(-1), std::out_of_range);
    EXPECT_THROW(list.SetItem(3, gif), std::out_of_range);
    EXPECT_THROW(list.Delete(3), std::out_of_range);
    // Deleting shifts the later entries down, so the GIF target moves to index 0.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0).Kind, TExportKind::Gif);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ExportTargets, AssignCloneAndSameAs)
{
    TExportTargets list;
    list.Add(SheetTarget("/out/a.png"));
    list.Add(TExportTarget::Default(TExportKind::Aseprite));
    auto copy = list.Clone();
    EXPECT_TRUE(list.SameAs(copy.get()));
    EXPECT_FALSE(list.SameAs(nullptr));
    EXPECT_TRUE(TExportTargets().SameAs(TExportTargets::Create().get()));

    auto item = copy->GetItem(0);
    item.RewriteScene = true;
    copy->SetItem(0, item);
    // A RewriteScene change is ignored here as for single targets, while the path change below is
    // not.
    EXPECT_TRUE(list.SameAs(copy.get()));
    item.Path = "/out/A.png";
    copy->SetItem(0, item);
    EXPECT_FALSE(list.SameAs(copy.get()));

    TExportTargets reversed;
    reversed.Add(list.GetItem(1));
    reversed.Add(list.GetItem(0));
    // The same items in another order make the lists differ.
    EXPECT_FALSE(list.SameAs(&reversed));
    copy->Delete(1);
    EXPECT_FALSE(list.SameAs(copy.get()));

    reversed.Assign(list);
    EXPECT_TRUE(reversed.SameAs(&list));
    // Assigning a list to itself leaves its items as they were.
    reversed.Assign(reversed);
    EXPECT_TRUE(reversed.SameAs(&list));
    // Assigning from nullptr empties the list.
    reversed.Assign(nullptr);
    EXPECT_EQ(reversed.Count(), 0);
}

TEST(ExportOutcome, OkNeedsARunWithoutError)
{
    TExportOutcome outcome;
    // A fresh outcome is not Ok. It becomes Ok once Ran is set and stops being Ok once Error is
    // non-empty.
    EXPECT_FALSE(outcome.Ok());
    outcome.Ran = true;
    EXPECT_TRUE(outcome.Ok());
    outcome.Error = "disco pieno";
    EXPECT_FALSE(outcome.Ok());
}
