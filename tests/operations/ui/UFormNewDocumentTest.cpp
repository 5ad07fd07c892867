/*
 * Tests the new document dialog: its starting state and layout, the five document kinds chosen
 * with the Kind0 to Kind4 buttons, size presets, and the sheet, tileset and font options that add
 * a grid and a summary line. Each test builds the form on a null or real palette library, drives
 * it through the click, typing and combo helpers, and reads the outcome through the form's
 * getters. Create is disabled for an empty custom character set and for an oversized sheet, and
 * the palette combo depends on the library handed in.
 */
#include "operations/ui/UFormNewDocument.h"
#include "operations/UPaletteLibrary.h"
#include "operations/ui/OpsUiTestUtils.h"

#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <fstream>

using namespace qm;
using namespace qm::test;

namespace {

class NewDocument : public TItalianUiTest {};

} // namespace

TEST_F(NewDocument, StartsAsAStill32x32WithTheRowsInPlace)
{
    TFormNewDocument form(nullptr, Theme(), nullptr);
    EXPECT_EQ(form.windowTitle(), "Nuovo documento");
    EXPECT_EQ(form.GetDocumentType(), TNewDocumentType::Static);
    auto* still = Child<QPushButton>(form, "Kind0");
    EXPECT_TRUE(still->isChecked());
    EXPECT_EQ(still->y(), 16);
    // Kind buttons split the width minus two 16 px margins into five equal parts, so Kind4 starts
    // at 16 plus four parts.
    const int kindWidth = (form.width() - 32) / 5;
    EXPECT_EQ(Child<QPushButton>(form, "Kind4")->geometry().left(), 16 + 4 * kindWidth);
    auto* width = Child<QSpinBox>(form, "Width");
    EXPECT_EQ(width->value(), 32);
    EXPECT_EQ(width->maximum(), 4096);
    EXPECT_EQ(width->size(), QSize(96, 24));
    EXPECT_GE(width->x(), 150);
    // Height sits one 34 px row below width.
    EXPECT_EQ(Child<QSpinBox>(form, "Height")->y(), width->y() + 34);
    auto* preset = Child<QPushButton>(form, "Preset16");
    // Presets are 46 px wide at a 50 px step, leaving 4 px between them.
    EXPECT_EQ(preset->size(), QSize(46, 24));
    EXPECT_EQ(Child<QPushButton>(form, "Preset24")->x(), preset->x() + 50);
    // SheetInfo stays hidden while the kind has no grid.
    EXPECT_FALSE(Child<QWidget>(form, "SheetInfo")->isVisibleTo(&form));
    auto* create = Child<QPushButton>(form, "Create");
    EXPECT_TRUE(create->isEnabled());
    // Create sits bottom right within 16 px margins; Annulla is 104 px further left.
    EXPECT_EQ(create->geometry(), QRect(form.width() - 112, form.height() - 44, 96, 28));
    EXPECT_EQ(ButtonNamed(form, "Annulla")->x(), form.width() - 216);
    EXPECT_EQ(form.GetKind(), TDocumentKind::Static);
    EXPECT_EQ(form.GetDocWidth(), 32);
    // No library: the palette combo is empty and disabled.
    EXPECT_FALSE(Child<QComboBox>(form, "Palette")->isEnabled());
    EXPECT_EQ(form.GetPaletteIndex(), -1);

    // A preset sets both sides at once.
    Click(Child<QPushButton>(form, "Preset64"));
    EXPECT_EQ(form.GetDocWidth(), 64);
    EXPECT_EQ(form.GetDocHeight(), 64);
    Click(Child<QPushButton>(form, "Kind1"));
    EXPECT_EQ(form.GetKind(), TDocumentKind::Animation);
    EXPECT_FALSE(form.GetIsSheet());
}

TEST_F(NewDocument, TilesetSizeDefaultsAndTemplateGrid)
{
    // A size typed before choosing tileset is kept rather than replaced by a default.
    TFormNewDocument typed(nullptr, Theme(), nullptr);
    TypeValue(Child<QSpinBox>(typed, "Width"), 48);
    TypeValue(Child<QSpinBox>(typed, "Height"), 48);
    Click(Child<QPushButton>(typed, "Kind3"));
    EXPECT_EQ(Child<QSpinBox>(typed, "Width")->value(), 48);

    TFormNewDocument form(nullptr, Theme(), nullptr);
    const int heightBefore = form.height();
    // An untouched form gets 16 px tiles: the fixed Blob47 grid of 12 x 4 makes a 192 x 64 atlas
    // of 48 tiles and locks columns and rows.
    Click(Child<QPushButton>(form, "Kind3"));
    EXPECT_TRUE(form.GetIsTileset());
    EXPECT_EQ(form.GetKind(), TDocumentKind::Static);
    EXPECT_GT(form.height(), heightBefore);
    auto* columns = Child<QSpinBox>(form, "Columns");
    auto* rows = Child<QSpinBox>(form, "Rows");
    EXPECT_EQ(columns->value(), 12);
    EXPECT_EQ(rows->value(), 4);
    EXPECT_FALSE(columns->isEnabled());
    EXPECT_FALSE(rows->isEnabled());
    EXPECT_EQ(form.GetDocWidth(), 192);
    EXPECT_EQ(form.GetDocHeight(), 64);
    EXPECT_EQ(form.GetTileTemplate(), TTileTemplate::Blob47);
    EXPECT_EQ(Child<QLabel>(form, "SheetInfo")->text(), "Atlante di 192 × 64 px · 48 tile");
    const auto labels = form.findChildren<QLabel*>();
    // The width row is relabelled for tiles.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Larghezza della tile"; }));

    // Template 0, Empty, frees the grid for editing.
    Choose(Child<QComboBox>(form, "Template"), 0);
    EXPECT_TRUE(columns->isEnabled());
    EXPECT_TRUE(rows->isEnabled());
    EXPECT_EQ(form.GetTileTemplate(), TTileTemplate::Empty);
    // The grid sits below the template row.
    EXPECT_EQ(columns->parentWidget()->y(), 34);
}

TEST_F(NewDocument, FontCharactersDecideRowsAndCreate)
{
    TFormNewDocument form(nullptr, Theme(), nullptr);
    Click(Child<QPushButton>(form, "Kind4"));
    // Font starts at 8 px cells in 16 columns; 95 printable characters need ceil(95 / 16) = 6
    // rows.
    EXPECT_EQ(Child<QSpinBox>(form, "Width")->value(), 8);
    EXPECT_EQ(Child<QSpinBox>(form, "Columns")->value(), 16);
    EXPECT_EQ(Child<QSpinBox>(form, "Rows")->value(), 6);  // 95 printable characters
    EXPECT_EQ(Child<QSpinBox>(form, "Baseline")->maximum(), 8);
    auto* custom = Child<QLineEdit>(form, "CustomChars");
    EXPECT_FALSE(custom->isVisibleTo(&form));
    // Charset 2 shows the custom field, and Create stays disabled while it is empty.
    Choose(Child<QComboBox>(form, "Charset"), 2);
    EXPECT_TRUE(custom->isVisibleTo(&form));
    EXPECT_EQ(custom->placeholderText(), "Scrivi i caratteri del font");
    EXPECT_FALSE(Child<QPushButton>(form, "Create")->isEnabled());
    // The extra field pushes the grid down to y 102.
    EXPECT_EQ(Child<QSpinBox>(form, "Columns")->parentWidget()->y(), 102);

    // The repeated x is dropped: 3 characters fit one row of 16 columns, so the sheet is 16 x 8 =
    // 128 wide and 8 high.
    TypeText(custom, "xyzx");
    EXPECT_TRUE(Child<QPushButton>(form, "Create")->isEnabled());
    EXPECT_EQ(Child<QSpinBox>(form, "Rows")->value(), 1);
    EXPECT_EQ(Child<QLabel>(form, "SheetInfo")->text(), "Foglio di 128 × 8 px · 3 caratteri");
    EXPECT_EQ(form.GetFontCodePoints(), (std::vector<int32_t>{'x', 'y', 'z'}));
    // Baseline defaults to 6 within the 8 px cell.
    EXPECT_EQ(form.GetFontBaseline(), 6);
    EXPECT_TRUE(form.GetIsFont());
}

TEST_F(NewDocument, OversizedSheetDisablesCreate)
{
    TFormNewDocument form(nullptr, Theme(), nullptr);
    // SetIsSheet checks the Kind2 button as a click would.
    form.SetIsSheet(true);
    EXPECT_EQ(form.GetDocumentType(), TNewDocumentType::Sheet);
    EXPECT_TRUE(Child<QPushButton>(form, "Kind2")->isChecked());
    TypeValue(Child<QSpinBox>(form, "Width"), 16);
    // 512 columns of 16 px make 8192 px, past the 4096 limit; the 128 px height is 4 rows of the
    // untouched 32 px cell height.
    TypeValue(Child<QSpinBox>(form, "Columns"), 512);
    EXPECT_FALSE(Child<QPushButton>(form, "Create")->isEnabled());
    EXPECT_EQ(Child<QLabel>(form, "SheetInfo")->text(), "Foglio di 8192 × 128 px: troppo grande (massimo 4096)");
    TypeValue(Child<QSpinBox>(form, "Columns"), 8);
    EXPECT_TRUE(Child<QPushButton>(form, "Create")->isEnabled());
    const TSheetLayout layout = form.GetLayout();
    EXPECT_EQ(layout.CellWidth, 16);
    EXPECT_EQ(layout.Columns, 8);
    EXPECT_EQ(layout.Rows, 4);
    // Turning sheet off falls back to the still kind.
    form.SetIsSheet(false);
    EXPECT_EQ(form.GetDocumentType(), TNewDocumentType::Static);
}

TEST_F(NewDocument, PalettePreselectsQuillmere16)
{
    const std::filesystem::path folder = MakeTestFolder("qm-newdoc-palettes");
    // Three one-colour GIMP palettes, the preferred name in the middle so preselection cannot just
    // be the first entry.
    for (const char* name : {"Alfa", "quillmere 16", "Zeta"}) {
        std::ofstream(folder / (std::string(name) + ".gpl")) << "GIMP Palette\nName: " << name << "\n255 0 0 rosso\n";
    }
    TPaletteLibrary library;
    library.Load(folder.string(), "");
    ASSERT_EQ(library.Count(), 3);
    TFormNewDocument form(nullptr, Theme(), &library);
    auto* palette = Child<QComboBox>(form, "Palette");
    EXPECT_TRUE(palette->isEnabled());
    EXPECT_EQ(palette->count(), 3);
    EXPECT_EQ(palette->currentText(), "quillmere 16");
    EXPECT_EQ(form.GetPaletteIndex(), palette->currentIndex());
    // Removes the palette folder made for the test.
    std::filesystem::remove_all(folder);
}
