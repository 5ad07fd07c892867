/*
 * Checks the geometry of the layer list, the palette groups and the colour pair swatches as plain
 * functions of counts, widths and coordinates. Layer rows are 26 units high, with the last layer
 * in the top row. Palette groups stack a title line and rows of 16-unit swatches on an 18-unit
 * pitch, with 8 units between groups. The note text is checked in both languages, and the language
 * is set back to Italian at the end.
 */
#include <gtest/gtest.h>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteLayer.h"
#include "views/core/UPanelGeometry.h"

using namespace qm;

TEST(LayerPanelGeometryTest, RowsShowTheLastLayerOnTop)
{
    EXPECT_EQ(LayerPanelHeight(0), 26) << "an empty document keeps one row";
    EXPECT_EQ(LayerPanelHeight(3), 78);
    // Row = floor(y / 26) and layer = count - 1 - row. So y = 30 is row 1, layer 1, and y = 77.9
    // is row 2, layer 0. y = 78 is past the three rows.
    EXPECT_EQ(LayerAtY(0, 3), 2);
    EXPECT_EQ(LayerAtY(30, 3), 1);
    EXPECT_EQ(LayerAtY(77.9, 3), 0);
    EXPECT_EQ(LayerAtY(78, 3), -1) << "below the last row";
    EXPECT_EQ(LayerAtY(-0.5, 3), -1);
    EXPECT_EQ(LayerAtY(10, 0), -1);
    EXPECT_EQ(LayerRowOf(0, 3), 2);
    EXPECT_EQ(LayerRowRect(1, 200), (TPanelRect{0, 26, 200, 52}));
}

TEST(LayerPanelGeometryTest, PressTargetsAndSlots)
{
    // Visibility covers x from 0 to below 26, the lock covers 26 to below 50, and the name starts
    // at 50.
    EXPECT_EQ(LayerRowPartAt(0), TLayerRowPart::Visibility);
    EXPECT_EQ(LayerRowPartAt(25), TLayerRowPart::Visibility);
    EXPECT_EQ(LayerRowPartAt(26), TLayerRowPart::Lock);
    EXPECT_EQ(LayerRowPartAt(49.9), TLayerRowPart::Lock);
    EXPECT_EQ(LayerRowPartAt(50), TLayerRowPart::Name);
    // With the flag set, the name ends at 118 instead of 136. The note rect ends 6 short of the
    // panel width.
    EXPECT_EQ(LayerNameRect(0, 200, false), (TPanelRect{52, 0, 136, 26}));
    EXPECT_EQ(LayerNameRect(0, 200, true), (TPanelRect{52, 0, 118, 26}));
    EXPECT_EQ(LayerNoteRect(2, 200), (TPanelRect{136, 52, 194, 78}));
}

TEST(LayerPanelGeometryTest, NoteOfReferenceOpacityAndBlend)
{
    SetLanguage("it");
    struct TCase {
        uint8_t Opacity;
        TBlendMode Blend;
        bool Reference;
        const char* Note;
    };
    // The parts come in this order: reference mark, opacity percent when it is not 255, then the
    // short blend name. The percent is rounded, so 254 shows 100% and 2 shows 1%.
    const TCase cases[] = {
        {255, TBlendMode::Normal, false, ""},
        {255, TBlendMode::Normal, true, "rif."},
        {128, TBlendMode::Multiply, true, "rif. 50% Molt"},
        {255, TBlendMode::Screen, false, "Schermo"},
        {0, TBlendMode::Normal, false, "0%"},
        {254, TBlendMode::Normal, false, "100%"},
        {2, TBlendMode::Normal, false, "1%"},
    };
    for (const TCase& c : cases) {
        TSpriteLayer layer("L");
        layer.SetOpacity(c.Opacity);
        layer.SetBlendMode(c.Blend);
        if (c.Reference) layer.SetKind(TLayerKind::Reference);
        EXPECT_EQ(LayerNoteText(layer), c.Note) << int(c.Opacity);
    }
    SetLanguage("en");
    TSpriteLayer layer("L");
    layer.SetKind(TLayerKind::Reference);
    layer.SetBlendMode(TBlendMode::Multiply);
    EXPECT_EQ(LayerNoteText(layer), "ref. Mult");
    // Restores the language that the other tests expect.
    SetLanguage("it");
}

TEST(PaletteGroupsGeometryTest, ColumnsHeightsAndTops)
{
    // Columns = floor((width + 2) / 18), but at least 1. So 100 gives 5, 34 gives 2 and 10 gives
    // 1.
    EXPECT_EQ(PaletteGroupColumns(100), 5);
    EXPECT_EQ(PaletteGroupColumns(10), 1);
    EXPECT_EQ(PaletteGroupColumns(16), 1);
    EXPECT_EQ(PaletteGroupColumns(34), 2);
    const TPaletteGroupsLayout layout = LayoutPaletteGroups(std::vector<int32_t>{12, 0, 5}, 100);
    // Height is 18 for the title plus 18 per swatch row, less the last 2. Twelve colours in five
    // columns need 3 rows: 18 + 54 - 2 = 70. An empty group keeps one row, 34. Tops add 8 between
    // groups: 70 + 8 = 78, then 78 + 34 + 8 = 120.
    EXPECT_EQ(layout.Heights, (std::vector<double>{70, 34, 34}));
    EXPECT_EQ(layout.Tops, (std::vector<double>{0, 78, 120}));
    // The view adds 2 below the last group. With no groups it is 20.
    EXPECT_EQ(layout.ViewHeight, 120 + 34 + 2);
    EXPECT_EQ(LayoutPaletteGroups(std::vector<int32_t>{12, 5}, 100).ViewHeight, 114);
    EXPECT_EQ(LayoutPaletteGroups(std::vector<int32_t>{}, 100).ViewHeight, 20);
    EXPECT_EQ(layout.SwatchRect(0, 0), (TPanelRect{0, 18, 16, 34}));
    EXPECT_EQ(layout.SwatchRect(0, 6), (TPanelRect{18, 36, 34, 52}));
    // Group 2, colour 4: column 4 starts at 4 * 18 = 72, and the first row starts at 120 + 18 =
    // 138.
    EXPECT_EQ(layout.SwatchRect(2, 4), (TPanelRect{72, 138, 88, 154}));
}

TEST(PaletteGroupsGeometryTest, HitTestGroupsAndSwatches)
{
    const TPaletteGroupsLayout layout = LayoutPaletteGroups(std::vector<int32_t>{12, 5}, 100);
    int32_t swatch = 7;
    // Returns the group and writes the swatch index, or -1, through the reference.
    EXPECT_EQ(layout.HitTest(5, 5, swatch), 0);
    EXPECT_EQ(swatch, -1) << "the title line";
    EXPECT_EQ(layout.HitTest(18, 36, swatch), 0);
    EXPECT_EQ(swatch, 6) << "left and top edges are inside";
    EXPECT_EQ(layout.HitTest(34, 36, swatch), 0);
    // Swatch rects are half-open, so x = 34 falls in the 2-unit gap after column 1.
    EXPECT_EQ(swatch, -1) << "right edge outside: the gap";
    EXPECT_EQ(layout.HitTest(5, 72, swatch), -1) << "the spacing between groups";
    EXPECT_EQ(layout.HitTest(5, 78 + 20, swatch), 1);
    EXPECT_EQ(swatch, 0);
    EXPECT_EQ(layout.HitTest(90, 78 + 20, swatch), 1);
    EXPECT_EQ(swatch, -1) << "past the group's five colours";
    EXPECT_EQ(layout.HitTest(5, 200, swatch), -1);
}

TEST(PaletteGroupsGeometryTest, LayoutFromThePalette)
{
    TPalette palette;
    for (int i = 0; i < 4; ++i) palette.Add(0xFF000000u + i, "");
    palette.AddGroup("a", {1, 2, 3});
    palette.AddGroup("b", {});
    // A width of 40 gives 2 columns. Group "a" needs 2 rows: 18 + 36 - 2 = 52.
    const TPaletteGroupsLayout layout = LayoutPaletteGroups(palette, 40);
    EXPECT_EQ(layout.Columns, 2);
    EXPECT_EQ(layout.Counts, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(layout.Heights, (std::vector<double>{52, 34}));
}

TEST(ColorPairGeometryTest, SwatchesOverlapInTheMiddle)
{
    // Each swatch is 62% of the size, 0.62 * 50 = 31, and the secondary one is aligned to the far
    // corner.
    EXPECT_EQ(ColorPairPrimaryRect(50, 50), (TPanelRect{0, 0, 31, 31}));
    EXPECT_EQ(ColorPairSecondaryRect(50, 50), (TPanelRect{19, 19, 50, 50}));
    const TPanelRect small = ColorPairSecondaryRect(36, 36);
    EXPECT_NEAR(small.Left, 36 - 0.62 * 36, 1e-9);
    EXPECT_NEAR(small.Width(), 22.32, 1e-9);
}
