/*
 * Drives the resize dialog TFormResize through its widgets and reads back its labels, geometry and
 * options. It also tests two helpers: the checkered preview bitmap and the modal scale dialog.
 * Each test builds a painted document, sometimes adding a grid, sheet, tileset or extra frame, and
 * constructs the form on it. Edits go through the shared test utilities, so the form's own
 * handlers react to them. The oversize test calls UpdatePreview after each edit before reading the
 * Ok button and the Info label.
 */
#include "operations/ui/UFormResize.h"

#include "files/UProjectFile.h"
#include "tilegen/UTileTemplates.h"
#include "operations/ui/OpsUiTestUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace qm;
using namespace qm::test;

namespace {

class ResizeDialog : public TItalianUiTest {};

} // namespace

TEST_F(ResizeDialog, LayoutAndDefaults)
{
    auto document = PaintedDocument(TDocumentKind::Static, 32, 20);
    TFormResize form(nullptr, Theme(), *document, &CloneDocument, 0);
    EXPECT_EQ(form.windowTitle(), "Ridimensiona il documento");
    EXPECT_EQ(form.size(), QSize(900, 440));
    EXPECT_EQ(Child<QLabel>(form, "Base")->text(), "Documento: 32 × 20");
    auto* width = Child<QSpinBox>(form, "Width");
    EXPECT_EQ(width->geometry(), QRect(196, 48, 150, 24));
    // The width starts at twice the base, 64 for a 32 wide document, and the height at 40.
    EXPECT_EQ(width->value(), 64);
    EXPECT_EQ(Child<QSpinBox>(form, "Height")->value(), 40);
    EXPECT_EQ(Child<QComboBox>(form, "Method")->currentText(), "Automatico");
    EXPECT_EQ(Child<QComboBox>(form, "Method")->count(), 7);
    // The spacing option only appears for a sheet, so a plain document hides it.
    EXPECT_FALSE(Child<QCheckBox>(form, "Spacing")->isVisibleTo(&form));
    EXPECT_EQ(Child<QPushButton>(form, "Factor1")->geometry(), QRect(84, 144, 60, 26));
    // Both buttons are placed from the bottom right of the 900 × 440 form: 264 and 126 in from the
    // right edge and 44 up from the bottom.
    EXPECT_EQ(Child<QPushButton>(form, "Ok")->geometry(), QRect(900 - 264, 440 - 44, 130, 28));
    EXPECT_EQ(ButtonNamed(form, "Annulla")->geometry(), QRect(900 - 126, 440 - 44, 110, 28));
    // The preview's height is what is left between its top at 48 and a 52 pixel bottom margin.
    EXPECT_EQ(Child<QWidget>(form, "Preview")->geometry(), QRect(380, 48, 504, 440 - 52 - 48));
    EXPECT_TRUE(Child<QLabel>(form, "Info")->text().startsWith("Il documento diventa 64 × 40 pixel. Automatico:"));
}

TEST_F(ResizeDialog, LinkedProportionsFollowTheBaseSize)
{
    auto document = PaintedDocument(TDocumentKind::Static, 32, 20);
    TFormResize form(nullptr, Theme(), *document, &CloneDocument, 0);
    auto* width = Child<QSpinBox>(form, "Width");
    auto* height = Child<QSpinBox>(form, "Height");
    // Linked proportions follow the 32 × 20 base, so width 48 gives a height of 48 × 20 / 32 = 30.
    TypeValue(width, 48);
    EXPECT_EQ(height->value(), 30);
    Click(Child<QCheckBox>(form, "Linked"));
    EXPECT_FALSE(Child<QCheckBox>(form, "Linked")->isChecked());
    // With the link off, the height stays at 30 and GetOptions reports both fields as typed.
    TypeValue(width, 100);
    EXPECT_EQ(height->value(), 30);
    const TResizeOptions options = form.GetOptions();
    EXPECT_EQ(options.Width, 100);
    EXPECT_EQ(options.Height, 30);
    EXPECT_EQ(options.Method, TScaleMethod::Auto);
}

TEST_F(ResizeDialog, IsometricGridKeepsProportionsLinked)
{
    auto document = PaintedDocument(TDocumentKind::Static, 32, 20);
    TGridSettings grids = document->Grids();
    // An isometric grid forces the link, so the Linked box is disabled and height 10 drives the
    // width to 10 × 32 / 20 = 16.
    grids.IsoEnabled = true;
    document->SetGrids(grids);
    TFormResize form(nullptr, Theme(), *document, &CloneDocument, 0);
    auto* linked = Child<QCheckBox>(form, "Linked");
    EXPECT_FALSE(linked->isEnabled());
    TypeValue(Child<QSpinBox>(form, "Height"), 10);
    EXPECT_EQ(Child<QSpinBox>(form, "Width")->value(), 16);
}

TEST_F(ResizeDialog, FactorsUseIntegerDivision)
{
    auto document = PaintedDocument(TDocumentKind::Static, 10, 10);
    TFormResize form(nullptr, Theme(), *document, &CloneDocument, 0);
    // Factor buttons use integer division, so 10 / 3 gives 3 on each side.
    Click(Child<QPushButton>(form, "Factor4"));  // ⅓
    EXPECT_EQ(Child<QSpinBox>(form, "Width")->value(), 3);
    EXPECT_EQ(Child<QSpinBox>(form, "Height")->value(), 3);

    auto tiny = PaintedDocument(TDocumentKind::Static, 1, 1);
    TFormResize small(nullptr, Theme(), *tiny, &CloneDocument, 0);
    // Half of 1 would be 0, but the field shows 1, so a factor never takes a side below one pixel.
    Click(Child<QPushButton>(small, "Factor3"));  // ½
    EXPECT_EQ(Child<QSpinBox>(small, "Width")->value(), 1);
    EXPECT_EQ(Child<QSpinBox>(small, "Height")->value(), 1);
}

TEST_F(ResizeDialog, SheetShowsItsCellAndSpacing)
{
    auto document = PaintedDocument(TDocumentKind::Static, 34, 16);
    // With a sheet set, the Base label switches from the document size to the cell size, and the
    // spacing option appears already checked.
    document->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 2, 0));
    TFormResize form(nullptr, Theme(), *document, &CloneDocument, 0);
    EXPECT_EQ(Child<QLabel>(form, "Base")->text(), "Cella: 16 × 16");
    EXPECT_TRUE(Child<QCheckBox>(form, "Spacing")->isVisibleTo(&form));
    EXPECT_TRUE(form.GetOptions().ScaleSpacing);

    const std::unique_ptr<TTileset> tileset = BuildTemplateTileset(TTileTemplate::Corners16, "erba");
    // Once a tileset is set as well, the same document reports its tile instead of its cell.
    document->SetTileset(tileset.get());
    TFormResize tiles(nullptr, Theme(), *document, &CloneDocument, 0);
    EXPECT_EQ(Child<QLabel>(tiles, "Base")->text(), "Tessera: 16 × 16");
}

TEST_F(ResizeDialog, OversizeIsShownAndRefused)
{
    // Cells of 16 in two columns: a cell of 3000 makes a sheet over 4096 pixels wide.
    auto document = PaintedDocument(TDocumentKind::Static, 32, 16);
    document->SetSheet(TSheetLayout::Create(16, 16, 2, 1, 0, 0));
    TFormResize form(nullptr, Theme(), *document, &CloneDocument, 0);
    EXPECT_TRUE(Child<QPushButton>(form, "Ok")->isEnabled());
    // 3000 is the cell width, so two columns make 6000, and the linked square cell takes the
    // height to 3000. The Info label reports the refused size, and Ok stays disabled until the
    // width is back at 20.
    TypeValue(Child<QSpinBox>(form, "Width"), 3000);
    form.UpdatePreview();
    EXPECT_FALSE(Child<QPushButton>(form, "Ok")->isEnabled());
    EXPECT_EQ(Child<QLabel>(form, "Info")->text(), "Il documento diventerebbe 6000 × 3000 pixel: il massimo è 4096.");
    TypeValue(Child<QSpinBox>(form, "Width"), 20);
    form.UpdatePreview();
    EXPECT_TRUE(Child<QPushButton>(form, "Ok")->isEnabled());
}

TEST_F(ResizeDialog, PreviewFrameBeyondTheLastShowsTheLast)
{
    auto document = PaintedDocument(TDocumentKind::Animation, 4, 4);
    document->AddFrame(-1, 100);
    document->Cel(0, 1).FillRect({0, 0, 4, 4}, 1);
    // Frame 7 is past the two frames the document has after AddFrame, so the preview falls back to
    // the last one, whose cel was filled with colour 1.
    TFormResize form(nullptr, Theme(), *document, &CloneDocument, 7);
    auto* preview = Child<QWidget>(form, "Preview");
    QImage shot(preview->size(), QImage::Format_ARGB32);
    shot.fill(0);
    preview->render(&shot);
    // The right half shows the last frame's red, scaled up.
    const QPoint centreRight(preview->width() * 3 / 4 + 2, preview->height() / 2);
    EXPECT_EQ(shot.pixel(centreRight), 0xFFFF0000u);
}

TEST_F(ResizeDialog, CheckeredBitmapBlendsOverFourPixelCells)
{
    const TThemeTokens tokens = DefaultThemeTokens();
    TRgbaImage image(9, 5);
    image.Pixels[0] = 0xFF123456;
    // The opaque pixel at 0,0 is kept as it is. Transparent pixels take the checker colours in 4
    // pixel squares: 3,3 lies in square 0,0 (CheckerA), 4,0 in 1,0 (CheckerB), 4,4 in 1,1
    // (CheckerA) and 8,4 in 2,1 (CheckerB).
    QImage bitmap = CheckeredPreviewBitmap(image, nullptr);
    EXPECT_EQ(bitmap.size(), QSize(9, 5));
    EXPECT_EQ(bitmap.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(bitmap.pixel(3, 3), tokens.Colors.CheckerA);
    EXPECT_EQ(bitmap.pixel(4, 0), tokens.Colors.CheckerB);
    EXPECT_EQ(bitmap.pixel(4, 4), tokens.Colors.CheckerA);
    EXPECT_EQ(bitmap.pixel(8, 4), tokens.Colors.CheckerB);
    // An empty image still yields a 1 × 1 bitmap rather than an empty one.
    EXPECT_EQ(CheckeredPreviewBitmap(TRgbaImage(), nullptr).size(), QSize(1, 1));
}

TEST_F(ResizeDialog, ScaleDialogReturnsFactorAndMethod)
{
    int numerator = 0, denominator = 0, method = -1;
    const bool ok = WithModal(
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), "Scala");
            EXPECT_EQ(ADialog.width(), 380);
            auto* factor = Child<QComboBox>(ADialog, "Factor");
            EXPECT_EQ(factor->count(), 7);
            EXPECT_EQ(factor->itemText(3), "×1,5");
            EXPECT_EQ(Child<QComboBox>(ADialog, "Method")->count(), 6);
            // Item 3, ×1,5, comes back as the fraction 3 / 2, and the method comes back as the
            // chosen combo index.
            Choose(factor, 3);
            Choose(Child<QComboBox>(ADialog, "Method"), 2);
            Click(ButtonNamed(ADialog, "Scala"));
        },
        [&] { return ShowScaleDialog(nullptr, Theme(), numerator, denominator, method); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(numerator, 3);
    EXPECT_EQ(denominator, 2);
    EXPECT_EQ(method, 2);

    // Escape cancels, so the call returns false. The out values are still overwritten, here with 2
    // / 1 and method 0, so callers must check the result before using them.
    const bool cancelled = WithModal([](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); },
                                     [&] { return ShowScaleDialog(nullptr, Theme(), numerator, denominator, method); });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(numerator, 2);
    EXPECT_EQ(denominator, 1);
    EXPECT_EQ(method, 0);
}
