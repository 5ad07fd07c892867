/*
 * Tests the rules behind the export dialogs, which need no window to run. These cover the palette
 * cycle rows and the cycles built from them, and the sheet dialog's columns, range items and
 * options. They also cover the GIF scale text and the check for directional animations. The
 * fixture sets Italian so the captions compare against fixed Italian text.
 */
#include <gtest/gtest.h>

#include "export/ExportTestSupport.h"
#include "export/UExportDialogRules.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"

namespace qm {
namespace {

using test::MakeDocument;

class ExportDialogRules : public testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
};

TEST_F(ExportDialogRules, CycleRowsMatchGroupsIgnoringCaseAndKeepAtMostEight)
{
    EXPECT_EQ(CyclesButtonCaption({}), "Cicli di colore…");
    // The count in brackets is the number of cycles passed in.
    EXPECT_EQ(CyclesButtonCaption({{"a", 1}, {"b", 2}, {"c", 3}}), "Cicli di colore… (3)");

    auto document = MakeDocument(TDocumentKind::Static, 2, 2);
    TPalette& palette = document->Palette();
    palette.AddGroup("Water", {1, 2, 3});
    palette.AddGroup("Spot", {4});
    for (int i = 0; i < 9; ++i) palette.AddGroup("G" + std::to_string(i), {1, 2});
    // Two Water entries match in different letter case, and 'gone' matches no group; Water, Spot
    // and the nine G groups make eleven rows.
    const auto rows = PaletteCycleRows(palette, {{"WATER", 80}, {"water", -40}, {"Spot", 50}, {"gone", 9}});
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0].Caption, "Water (3)");
    EXPECT_TRUE(rows[0].Ticked);
    EXPECT_EQ(rows[0].Ms, -40);  // the last match counts
    EXPECT_FALSE(rows[1].Enabled);
    EXPECT_FALSE(rows[1].Ticked);  // a single colour never cycles
    EXPECT_EQ(rows[1].Ms, 50);
    // A group that no entry names gets 120 ms.
    EXPECT_EQ(rows[2].Ms, 120);

    std::vector<bool> ticked(11, true);
    std::vector<int32_t> speeds(11, 7);
    const auto cycles = PaletteCyclesFromRows(palette, ticked, speeds);
    // Every row is ticked, but Spot has one colour and is dropped, and only eight cycles are kept:
    // Water, then G0 to G6.
    ASSERT_EQ(cycles.size(), 8u);
    EXPECT_EQ(cycles.front().Group, "Water");
    EXPECT_EQ(cycles[1].Group, "G0");  // "Spot" is skipped
    EXPECT_EQ(cycles.back().Group, "G6");
}

TEST_F(ExportDialogRules, SheetDialogColumnsRangesAndOptions)
{
    auto three = MakeDocument(TDocumentKind::Animation, 2, 2, 3);
    auto twenty = MakeDocument(TDocumentKind::Animation, 2, 2, 20);
    EXPECT_EQ(SheetDialogColumns(*three), 3);
    EXPECT_EQ(SheetDialogColumns(*twenty), 8);
    twenty->AddTag("run", 0, 3, TAnimDirection::Forward);
    twenty->AddTag("jump", 5, 9, TAnimDirection::Forward);
    // Item 0 is all frames and each tag follows in order, with its frames shown one-based: run's
    // frames 0 to 3 read 1–4.
    EXPECT_EQ(SheetDialogRangeItems(*twenty), (std::vector<std::string>{"Tutti i frame", "Tag «run» (1–4)", "Tag «jump» (6–10)"}));

    TSheetDialogValues values;
    values.Layout = 2;
    values.Columns = 5;
    values.Extrude = 2;
    values.Scale = 3;
    values.Normal = 2;  // shown, but the combo is disabled without a normals layer
    // Range 2 is the second tag, jump, so the options take its frames 5 to 9.
    values.Range = 2;
    TSheetExportOptions options = SheetDialogOptions(*twenty, values);
    EXPECT_EQ(options.Layout, TExportSheetLayout::Grid);
    EXPECT_EQ(options.Columns, 5);
    EXPECT_EQ(options.Extrude, 2);
    EXPECT_EQ(options.Scale, 3);
    // The normal map stays off while NormalEnabled is false, whatever Normal holds.
    EXPECT_FALSE(options.NormalMap);
    EXPECT_EQ(options.FromFrame, 5);
    EXPECT_EQ(options.ToFrame, 9);
    EXPECT_EQ(SheetDialogTagName(*twenty, 2), "jump");
    EXPECT_EQ(SheetDialogTagName(*twenty, 0), "");
    values.Range = 0;
    values.NormalEnabled = true;
    options = SheetDialogOptions(*twenty, values);
    EXPECT_TRUE(options.NormalMap);
    EXPECT_TRUE(options.NormalYDown);
    // Range 0 spans all twenty frames, so the last frame is 19.
    EXPECT_EQ(options.ToFrame, 19);

    const TExportTarget target = ExportTargetFromSheetOptions(TExportKind::Sheet, "/x/a.png", "jump", options);
    EXPECT_EQ(target.Kind, TExportKind::Sheet);
    EXPECT_EQ(target.Path, "/x/a.png");
    EXPECT_EQ(target.TagName, "jump");
    EXPECT_EQ(target.Layout, TExportSheetLayout::Grid);
    EXPECT_EQ(target.Columns, 5);
    EXPECT_EQ(target.Scale, 3);
    EXPECT_TRUE(target.NormalMap && target.NormalYDown);
}

TEST_F(ExportDialogRules, GifScaleAnswersAndDirectionalAnimations)
{
    const std::pair<const char*, int32_t> answers[] = {{"0", 1}, {"99", 16}, {" 4 ", 4}, {"abc", 1}, {"", 1}, {"3x", 1}};
    // Text is trimmed before parsing; 0 gives 1, 99 gives 16, and anything that is not a whole
    // number gives 1.
    for (const auto& [text, scale] : answers) EXPECT_EQ(GifScaleFromText(text), scale) << text;

    auto document = MakeDocument(TDocumentKind::Animation, 2, 2, 2);
    document->AddTag("walk", 0, 1, TAnimDirection::Forward);
    EXPECT_FALSE(HasDirectionalAnimations(*document));
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    document->SetDirections(directions);
    // Direction settings alone are not enough; a tag also needs a facing.
    EXPECT_FALSE(HasDirectionalAnimations(*document));
    document->GetTag(0).SetFacing(TFacing::S);
    EXPECT_TRUE(HasDirectionalAnimations(*document));
}

} // namespace
} // namespace qm
