/*
 * Drives the grids dialog (TFormGrids) and the isometric settings dialog (TFormIsoSettings)
 * through their widgets under the Italian UI fixture. Each test builds a TGridSettings and
 * constructs a form from it. It then works the controls with the shared helpers (TypeValue,
 * ChooseItem, mouse clicks) and reads back both the widgets and the form's working copy, through
 * Work() or Settings(). Edits land in that copy while the settings passed in stay as they were;
 * the iso tests run the dialog modally through WithModal so that a click on OK makes exec return
 * Accepted.
 */
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UFormGrids.h"
#include "shell/ui/UFormIsoSettings.h"

#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::ChooseItem;
using qm::test::Theme;
using qm::test::TypeKey;
using qm::test::TypeValue;
using qm::test::WithModal;

namespace {

// Empty fixtures that only give each dialog its own test names; all their behaviour comes from
// TItalianUiTest.
class GridsDialog : public qm::test::TItalianUiTest {};
class IsoDialog : public qm::test::TItalianUiTest {};

// Builds a square grid of ASize by ASize cells with TGridDef::Create, then sets only its name and
// colour; the other fields keep Create's values unless a test overrides them, as with OffsetX and
// Style below.
TGridDef Grid(const std::string& AName, int32_t ASize, TAlphaColor AColor)
{
    TGridDef grid = TGridDef::Create(ASize, ASize);
    grid.Name = AName;
    grid.Color = AColor;
    return grid;
}

// Clicks the centre of the row's visual rectangle on the viewport, so the selection changes the
// way a user's click changes it and the list's own signals fire; ARow must name an existing item,
// since item() goes straight into visualItemRect.
void ClickRow(QListWidget* AList, int ARow)
{
    const QRect row = AList->visualItemRect(AList->item(ARow));
    QTest::mouseClick(AList->viewport(), Qt::LeftButton, {}, row.center());
}

} // namespace

// The first grid is current on open, so the editor shows its values: alpha 0x80 is 128 of 255,
// shown as opacity 50, and Dots and Vertex both sit at index 2 of their combos.
TEST_F(GridsDialog, OpensOnTheFirstGridWithItsValues)
{
    TGridSettings settings;
    TGridDef first = Grid("tile", 16, 0x80E05050u);
    first.OffsetX = 3;
    first.Style = TGridStyle::Dots;
    settings.Add(first);
    settings.Add(Grid("big", 64, 0x8C5B9BD5u));
    settings.SnapEnabled = true;
    settings.SnapMode = TSnapMode::Vertex;
    settings.SnapGrid = 1;
    TFormGrids form(nullptr, Theme(), settings);
    EXPECT_EQ(form.windowTitle(), "Griglie e snap");
    EXPECT_EQ(form.size(), QSize(560, 460));
    EXPECT_EQ(form.List()->count(), 2);
    EXPECT_EQ(form.List()->currentRow(), 0);
    EXPECT_EQ(form.NameEdit()->text(), "tile");
    EXPECT_EQ(form.CellWidth()->value(), 16);
    EXPECT_EQ(form.OffsetX()->value(), 3);
    EXPECT_EQ(form.ColorCombo()->currentText(), "Rosso");
    EXPECT_EQ(form.Opacity()->value(), 50);
    EXPECT_EQ(form.StyleCombo()->currentIndex(), 2);
    EXPECT_EQ(form.Preset()->currentText(), "Aggiungi 16 × 16");
    EXPECT_EQ(form.Preset()->objectName(), "Preset");
    EXPECT_TRUE(form.Snap()->isChecked());
    EXPECT_EQ(form.SnapMode()->currentIndex(), 2);
    // The snap combo holds one "Griglia <name>" entry per grid plus the isometric entry last, so
    // two grids give 3 items and SnapGrid 1 selects index 1.
    ASSERT_EQ(form.SnapGrid()->count(), 3);
    EXPECT_EQ(form.SnapGrid()->itemText(0), "Griglia tile");
    EXPECT_EQ(form.SnapGrid()->itemText(2), "Griglia isometrica");
    EXPECT_EQ(form.SnapGrid()->currentIndex(), 1);
    // OK ends 16 pixels from the right and bottom edges: x 448 + 96 = 544 = 560 − 16, y 416 + 28 =
    // 444 = 460 − 16; Annulla at x 344 ends at 440, leaving a gap of 8 before OK.
    EXPECT_EQ(ButtonNamed(form, "OK")->geometry(), QRect(560 - 112, 460 - 44, 96, 28));
    EXPECT_EQ(ButtonNamed(form, "Annulla")->geometry(), QRect(560 - 216, 460 - 44, 96, 28));
    // Cancel leaves the settings passed in as they were; the dialog edits its own copy.
    form.show();
    // Typing 8 changes only Work(), the dialog's copy, while the settings passed to the
    // constructor keep 16.
    TypeValue(form.CellWidth(), 8);
    EXPECT_EQ(form.Work().GetGrid(0).CellWidth, 8);
    EXPECT_EQ(settings.GetGrid(0).CellWidth, 16);
}

// A grid whose colour matches no table entry shows "Proprio" and keeps its exact ARGB value while
// its name and offset are edited; only picking a table entry replaces it.
TEST_F(GridsDialog, AGridOfItsOwnColourKeepsItUntilTheUserPicksOne)
{
    TGridSettings settings;
    settings.Add(Grid("mia", 8, 0x8C123456u));
    TFormGrids form(nullptr, Theme(), settings);
    form.show();
    EXPECT_EQ(form.ColorCombo()->currentText(), "Proprio");
    // Editing other fields keeps the grid's colour and opacity.
    form.NameEdit()->setFocus();
    QTest::keyClicks(form.NameEdit(), "x");
    TypeValue(form.OffsetY(), 2);
    EXPECT_EQ(form.Work().GetGrid(0).Name, "miax");
    EXPECT_EQ(form.Work().GetGrid(0).OffsetY, 2);
    EXPECT_EQ(form.Work().GetGrid(0).Color, 0x8C123456u);
    // Picking a colour of the table stores it.
    ChooseItem(form.ColorCombo(), 0);
    EXPECT_EQ(form.Work().GetGrid(0).Color, 0x8C5B9BD5u);
    ChooseItem(form.ColorCombo(), 3);
    // The mask keeps the low 24 bits, so only the RGB part of entry 3 is checked and the stored
    // alpha is left out of the comparison.
    EXPECT_EQ(form.Work().GetGrid(0).Color & 0xFFFFFFu, 0xF0C040u);
}

// Opacity is a percentage of the 0–255 alpha: 0x8C is 140, and 140 × 100 / 255 = 54.9 shows as 55;
// typing 50 gives 50 × 255 / 100 = 127.5, stored as 0x80 (128) with the RGB bits unchanged.
TEST_F(GridsDialog, OpacityConvertsBothWays)
{
    TGridSettings settings;
    settings.Add(Grid("a", 8, 0x8C5B9BD5u));  // alpha 140
    TFormGrids form(nullptr, Theme(), settings);
    form.show();
    EXPECT_EQ(form.Opacity()->value(), 55);
    TypeValue(form.Opacity(), 50);
    EXPECT_EQ(form.Work().GetGrid(0).Color, 0x805B9BD5u);
}

// Key clicks alone, with no Enter and no change of focus, already rename the list item and the
// matching snap entry.
TEST_F(GridsDialog, RenamingUpdatesTheListAndTheSnapChoices)
{
    TGridSettings settings;
    settings.Add(Grid("a", 8, 0x8C5B9BD5u));
    TFormGrids form(nullptr, Theme(), settings);
    form.show();
    form.NameEdit()->setFocus();
    form.NameEdit()->selectAll();
    QTest::keyClicks(form.NameEdit(), "celle");
    EXPECT_EQ(form.List()->item(0)->text(), "celle");
    EXPECT_EQ(form.SnapGrid()->itemText(0), "Griglia celle");
    EXPECT_EQ(form.NameEdit()->text(), "celle");
}

// Preset 3 adds a 64 × 64 grid named after its size, appended at index 2 and made current; the
// snap combo grows to 4 entries, three grids plus the isometric one.
TEST_F(GridsDialog, AddingRemovingAndChoosingTheSnapGrid)
{
    TGridSettings settings;
    settings.Add(Grid("a", 8, 0x8C5B9BD5u));
    settings.Add(Grid("b", 8, 0x8C5B9BD5u));
    settings.SnapGrid = 1;
    TFormGrids form(nullptr, Theme(), settings);
    form.show();
    ChooseItem(form.Preset(), 3);
    QTest::mouseClick(form.AddButton(), Qt::LeftButton);
    ASSERT_EQ(form.Work().Count(), 3);
    EXPECT_EQ(form.Work().GetGrid(2).CellWidth, 64);
    EXPECT_EQ(form.List()->currentRow(), 2);
    EXPECT_EQ(form.NameEdit()->text(), "64 × 64");
    EXPECT_EQ(form.SnapGrid()->count(), 4);

    // Removing the grid used for snapping leaves a valid snap grid.
    ClickRow(form.List(), 1);
    EXPECT_EQ(form.NameEdit()->text(), "b");
    QTest::mouseClick(form.RemoveButton(), Qt::LeftButton);
    ASSERT_EQ(form.Work().Count(), 2);
    EXPECT_GE(form.Work().SnapGrid, 0);
    EXPECT_LT(form.Work().SnapGrid, 2);
    EXPECT_EQ(form.List()->currentRow(), 1);
    EXPECT_EQ(form.NameEdit()->text(), "64 × 64");

    // With two grids, index 2 of the snap combo is the isometric entry and is stored as −1; index
    // 0 stores grid 0.
    ChooseItem(form.SnapGrid(), 2);
    EXPECT_EQ(form.Work().SnapGrid, -1);
    ChooseItem(form.SnapGrid(), 0);
    EXPECT_EQ(form.Work().SnapGrid, 0);
    // One click makes SnapEnabled true, so the default settings start with snapping off; SnapMode
    // index 0 maps to Pixel.
    QTest::mouseClick(form.Snap(), Qt::LeftButton);
    EXPECT_TRUE(form.Work().SnapEnabled);
    ChooseItem(form.SnapMode(), 0);
    EXPECT_EQ(form.Work().SnapMode, TSnapMode::Pixel);
}

// With no grids the list is empty, the editor controls are disabled and the snap combo can only
// show the isometric entry.
TEST_F(GridsDialog, WithoutGridsTheEditorIsDisabled)
{
    TGridSettings settings;
    TFormGrids form(nullptr, Theme(), settings);
    EXPECT_EQ(form.List()->count(), 0);
    for (QWidget* control : {static_cast<QWidget*>(form.NameEdit()), static_cast<QWidget*>(form.CellWidth()),
                             static_cast<QWidget*>(form.ColorCombo()), static_cast<QWidget*>(form.RemoveButton())})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(form.SnapGrid()->currentText(), "Griglia isometrica");
    form.show();
    // The Add button uses the preset already shown, 16 × 16; adding enables the editor again and
    // removing the only grid disables it once more.
    QTest::mouseClick(form.AddButton(), Qt::LeftButton);  // 16 x 16, preselected
    EXPECT_EQ(form.Work().GetGrid(0).CellWidth, 16);
    EXPECT_TRUE(form.NameEdit()->isEnabled());
    QTest::mouseClick(form.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(form.Work().Count(), 0);
    EXPECT_FALSE(form.NameEdit()->isEnabled());
}

// The settings start switched off, so opening places the origin first; the 200 × 120 passed to the
// form feed that placement, and OriginX 100 is half of the 200.
TEST_F(IsoDialog, FirstPlacementAndLayout)
{
    TGridSettings settings;  // switched off, origin 0, 0, tile width 32
    TFormIsoSettings form(nullptr, Theme(), settings, 200, 120);
    EXPECT_EQ(form.windowTitle(), "Modalità isometrica");
    // 470 wide, more where the projection box needs it to show "2:1 (tile larga il doppio
    // dell'altezza)" whole; the rows end 16 pixels from the right edge.
    EXPECT_GE(form.width(), 470);
    EXPECT_GE(form.Projection()->width(), WidthForItems(form.Projection()));
    EXPECT_EQ(form.Projection()->geometry().right() + 1, form.width() - 16);
    EXPECT_EQ(form.TileWidth()->value(), 32);
    EXPECT_EQ(form.OriginX()->value(), 100);
    EXPECT_EQ(form.OriginY()->value(), 30);
    // The Enabled check box sits at x 226, y 16, is 24 high, and reaches the same right margin of
    // 16 as the projection box.
    EXPECT_EQ(form.Enabled()->geometry(), QRect(226, 16, form.width() - 16 - 226, 24));
    EXPECT_EQ(form.Preset()->currentText(), "—");
    EXPECT_EQ(form.Light()->count(), 8);
    EXPECT_EQ(form.Light()->currentText(), "Nord-ovest");
    // Tile widths step by 2, in keeping with the rounding down to even checked in the next test.
    EXPECT_EQ(form.TileWidth()->singleStep(), 2);
    EXPECT_EQ(form.Opacity()->value(), 55);  // alpha 0x8C
}

// Iso mode is already on here, so the origin keeps 0 and no first placement happens.
TEST_F(IsoDialog, PresetsFillTheFieldsAndTileWidthsRoundDownToEven)
{
    TGridSettings settings;
    settings.IsoEnabled = true;
    TFormIsoSettings form(nullptr, Theme(), settings, 200, 120);
    EXPECT_EQ(form.OriginX()->value(), 0);  // already switched on: no first placement
    const int result = WithModal(
        [&form](QDialog& ADialog) {
            // Preset 4 fills projection, tile width and level height together, while choosing "—"
            // afterwards leaves them as they are.
            ChooseItem(form.Preset(), 4);
            EXPECT_EQ(form.Projection()->currentIndex(), 1);
            EXPECT_EQ(form.TileWidth()->value(), 32);
            EXPECT_EQ(form.LevelHeight()->value(), 16);
            EXPECT_EQ(form.Preset()->currentIndex(), 4);
            ChooseItem(form.Preset(), 0);  // "—" changes nothing
            EXPECT_EQ(form.Projection()->currentIndex(), 1);
            // Typing 33 stores 32, rounded down to even; opacity 50 gives IsoColor alpha 0x80; the
            // click clears Visible, so it started checked; Light index 2 is East.
            TypeValue(form.TileWidth(), 33);
            TypeValue(form.Opacity(), 50);
            QTest::mouseClick(form.Visible(), Qt::LeftButton, {}, QPoint(8, 12));
            ChooseItem(form.Light(), 2);
            QTest::mouseClick(ButtonNamed(ADialog, "OK"), Qt::LeftButton);
        },
        [&] { return form.exec(); });
    ASSERT_EQ(result, QDialog::Accepted);
    // Settings() returns the form's own copy, read once exec has returned Accepted.
    const TGridSettings& work = form.Settings();
    EXPECT_EQ(work.Iso.TileWidth, 32);
    EXPECT_EQ(work.Iso.Projection, TIsoProjection::OneToOne);
    EXPECT_EQ(work.IsoColor, 0x80E0A040u);
    EXPECT_FALSE(work.IsoVisible);
    EXPECT_EQ(work.Light, TLightDirection::East);
    EXPECT_TRUE(work.IsoEnabled);
    // The settings passed in keep their old IsoVisible, because the form changed only its copy.
    EXPECT_FALSE(settings.IsoVisible == work.IsoVisible);
}

// A typed 3 is stored as 2, the smallest even width; the field's own minimum keeps 1 from being
// entered at all.
TEST_F(IsoDialog, TheSmallestTileWidthsStoreTwo)
{
    TGridSettings settings;
    settings.IsoEnabled = true;
    TFormIsoSettings form(nullptr, Theme(), settings, 64, 64);
    form.show();
    TypeValue(form.TileWidth(), 3);
    EXPECT_EQ(form.Settings().Iso.TileWidth, 2);
    // The field itself takes nothing below 2 (the rule for 1 and less is checked with the core).
    TypeValue(form.TileWidth(), 1);
    EXPECT_GE(form.TileWidth()->value(), 2);
}
