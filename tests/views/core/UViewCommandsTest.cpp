// The window-free rules of the view commands: check view choice, isolated status text, guide
// snapping, wrap flags, the symmetry axis answers and the occluder source of a document.

#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "views/core/UViewCommands.h"

using namespace qm;

// ChosenCheckView acts as a toggle: choosing the view already active returns Normal, and any other
// choice replaces the current view. The language is set before the status texts because they are
// checked as Italian strings.
TEST(ViewCommandRules, CheckViewsIsolatedTextGuideSnapAndWrapFlags)
{
    SetLanguage("it");
    EXPECT_EQ(ChosenCheckView(TCheckView::Normal, TCheckView::Values), TCheckView::Values);
    EXPECT_EQ(ChosenCheckView(TCheckView::Values, TCheckView::Values), TCheckView::Normal);
    EXPECT_EQ(ChosenCheckView(TCheckView::Values, TCheckView::Tritanopia), TCheckView::Tritanopia);

    // The text is empty whenever the first flag is false, whatever the count. In Italian, zero
    // takes the plural form, as 12 does, and only 1 is singular.
    EXPECT_EQ(IsolatedStatusText(false, 5), "");
    EXPECT_EQ(IsolatedStatusText(true, 0), "0 pixel isolati");
    EXPECT_EQ(IsolatedStatusText(true, 1), "1 pixel isolato");
    EXPECT_EQ(IsolatedStatusText(true, 12), "12 pixel isolati");
    SetLanguage("en");
    EXPECT_EQ(IsolatedStatusText(true, 1), "1 isolated pixel");
    // The Italian language is restored so the checks below run under the same language as those
    // above.
    SetLanguage("it");

    // Snapping is active only when both flags are true.
    EXPECT_FALSE(GuideSnapActive(true, false));
    EXPECT_TRUE(GuideSnapActive(true, true));
    EXPECT_FALSE(GuideSnapActive(false, true));
    // Out-of-range values are clamped into the range -1 to 7.
    EXPECT_EQ(ClampTestLight(-5), -1);
    EXPECT_EQ(ClampTestLight(9), 7);

    // In this table, X wrapping is on for modes 1 and 3 and Y wrapping for modes 2 and 3, so each
    // mode maps to its own pair of flags.
    const bool x[] = {false, true, false, true};
    const bool y[] = {false, false, true, true};
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(WrapModeX(mode), x[mode]) << mode;
        EXPECT_EQ(WrapModeY(mode), y[mode]) << mode;
    }
    EXPECT_EQ(ToolColumnWidth(true), 118);
    EXPECT_EQ(ToolColumnWidth(false), 80);
    // The overlay shows when the first flag is set, or when the tool name is "nine-slice".
    EXPECT_TRUE(NineSliceOverlayShown(false, "nine-slice"));
    EXPECT_FALSE(NineSliceOverlayShown(false, "pencil"));
    EXPECT_TRUE(NineSliceOverlayShown(true, "pencil"));
}

TEST(ViewCommandRules, AxisPositionsAreShownAndReadInHalfPixels)
{
    EXPECT_EQ(FormatAxisPosition(33), "16.5");
    EXPECT_EQ(FormatAxisPosition(32), "16");
    EXPECT_EQ(FormatAxisPosition(0), "0");
    EXPECT_EQ(FormatAxisPosition(-3), "-1.5");
    EXPECT_EQ(FormatAxisPosition(-4), "-2");

    // The parser stores twice the typed position in axis2, and it accepts a comma or a point as
    // the decimal mark, along with padding spaces and a leading plus. Halves are rounded to even:
    // "0,25" gives 0.5, which goes to 0, and "0,75" gives 1.5, which goes to 2. On failure, axis2
    // must keep its sentinel value of 99.
    const struct {
        const char* text;
        bool ok;
        int32_t axis2;
    } cases[] = {{"15,5", true, 31}, {"8", true, 16},    {" 16.5 ", true, 33}, {"0,25", true, 0},  // 0.5 to even
                 {"0,75", true, 2},  {"-3", true, -6},   {"abc", false, 99},   {"", false, 99},
                 {"1,2,3", false, 99}, {"7x", false, 99}, {"+4", true, 8},     {"1e3", false, 99}};
    for (const auto& c : cases) {
        int32_t axis2 = 99;
        EXPECT_EQ(ParseAxisPosition(c.text, axis2), c.ok) << c.text;
        EXPECT_EQ(axis2, c.axis2) << c.text;
    }
}

// A document that is not a tileset takes the alpha source and the tolerance passed in. Once a
// tileset is attached, the tileset's own export settings replace both values.
TEST(ViewCommandRules, OccludersOfATilesetComeFromItsExportSettings)
{
    TSpriteDocument sprite(TDocumentKind::Static, 8, 8);
    const TOccluderView plain = OccluderViewFor(&sprite, 3);
    EXPECT_EQ(plain.Source, TOccluderSource::Alpha);
    EXPECT_EQ(plain.Tolerance, 3);

    sprite.SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    auto tileset = TTileset::Create();
    tileset->GodotExport.Occluders = TOccluderSource::Collisions;
    tileset->GodotExport.OccluderTolerance = 2;
    sprite.SetTileset(tileset.get());
    ASSERT_TRUE(sprite.IsTileset());
    const TOccluderView own = OccluderViewFor(&sprite, 3);
    EXPECT_EQ(own.Source, TOccluderSource::Collisions);
    EXPECT_EQ(own.Tolerance, 2);
}
