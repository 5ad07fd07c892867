/*
 * Checks the sheet layout dialog and the tiling preview dialog in Italian. Each test builds a form
 * from a layout or a document and sets spin boxes as a user would. It then reads back titles,
 * pixel geometry, the info line and the layout the form reports. A nonzero fourth argument to
 * TFormSheetLayout switches it to laying out that many frames, and a trailing true switches it to
 * a tileset atlas. Modal runs go through WithModal, whose first callback acts on the open dialog
 * while the second returns exec's result.
 */
#include "shell/ui/UFormSheetLayout.h"
#include "shell/ui/UFormTilingPreview.h"

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "shell/ui/DialogTestUtils.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::Theme;
using qm::test::TypeKey;
using qm::test::TypeValue;
using qm::test::WithModal;

namespace {

class SheetLayoutDialog : public qm::test::TItalianUiTest {};
class TilingPreview : public qm::test::TItalianUiTest {};

} // namespace

TEST_F(SheetLayoutDialog, ReLayingOutASheetShowsItsFieldsAndTheLostCells)
{
    // Starts from 4 × 4 cells of 16 px. At 3 × 3 the sheet is 3 × 16 = 48 px of cells plus 6 px
    // that the last two arguments add, which gives the 54 × 54 of the info line. The cells past
    // the ninth of the former 16 are the ones lost.
    TFormSheetLayout form(nullptr, Theme(), TSheetLayout::Create(16, 16, 4, 4, 1, 2), 0);
    EXPECT_EQ(form.windowTitle(), "Disposizione del foglio");
    EXPECT_EQ(form.width(), 440);
    EXPECT_EQ(form.CellWidth()->geometry(), QRect(216, 16, 110, 24));
    // Field rows stand 32 px apart from y = 16, so the margin box sits on the sixth row and the
    // info label starts 4 px below all six rows.
    EXPECT_EQ(form.Margin()->y(), 16 + 5 * 32);
    EXPECT_EQ(form.Info()->geometry(), QRect(16, 16 + 6 * 32 + 4, 408, 36));
    EXPECT_EQ(form.height(), 16 + 6 * 32 + 34 + 52);
    EXPECT_TRUE(form.Rows()->isEnabled());
    form.show();
    TypeValue(form.Columns(), 3);
    TypeValue(form.Rows(), 3);
    EXPECT_EQ(form.Info()->text().toStdString(), "Foglio di 54 × 54 px · 9 celle\nLe celle oltre la 9 si perdono");
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_EQ(form.Layout(), TSheetLayout::Create(16, 16, 3, 3, 1, 2));
}

// A tileset's atlas keeps each tile in its column and row: 8 columns typed down to 2 lose the
// tiles outside the first two columns of every row, which the line names (not "after the sixth").
TEST_F(SheetLayoutDialog, ATilesetNamesTheTilesOutsideTheColumnsAndRowsThatStay)
{
    // Eight columns and three rows of 16 px tiles. At 2 columns the atlas is 32 × 48 px with 6
    // tiles. Back at 8 nothing is lost, so only the first line shows.
    TFormSheetLayout form(nullptr, Theme(), TSheetLayout::Create(16, 16, 8, 3, 0, 0), 0, true);
    form.show();
    TypeValue(form.Columns(), 2);
    EXPECT_EQ(form.Info()->text().toStdString(),
              "Atlante di 32 × 48 px · 6 tile\nLe tile fuori dalle 2 × 3 celle in alto a sinistra si perdono");
    TypeValue(form.Columns(), 8);
    EXPECT_EQ(form.Info()->text().toStdString(), "Atlante di 128 × 48 px · 24 tile");

    // Both lines read whole in every language.
    for (const char* language : {"it", "en", "de", "es", "fr"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        TFormSheetLayout translated(nullptr, Theme(), TSheetLayout::Create(16, 16, 8, 3, 0, 0), 0, true);
        translated.show();
        // Two rows and two columns out of 8 × 3 give the longest text, with both lines present.
        TypeValue(translated.Rows(), 2);
        TypeValue(translated.Columns(), 2);
        const QLabel* info = translated.Info();
        ASSERT_TRUE(info->text().contains('\n'));
        // Measured with word wrap at the label's width inside a 1000 px high rectangle, the text's
        // height must fit the label, so no translation is cut off at the bottom.
        const QRect needed = info->fontMetrics().boundingRect(QRect(0, 0, info->width(), 1000), Qt::TextWordWrap, info->text());
        EXPECT_LE(needed.height(), info->height()) << info->text().toStdString();
    }
    // Back to Italian, the language the fixture's tests read.
    SetLanguage("it");
}

TEST_F(SheetLayoutDialog, FramesModeDerivesTheRowsAndBoundsTheColumns)
{
    // Ten frames in 5 columns need 2 rows. In 4 columns they need ceil(10 / 4) = 3 rows, a 32 × 24
    // px sheet of 12 cells. Cell size and rows come from the frames, so those boxes are disabled,
    // and the columns stop at the frame count.
    TFormSheetLayout form(nullptr, Theme(), TSheetLayout::Create(8, 8, 5, 1, 0, 0), 10);
    EXPECT_EQ(form.windowTitle(), "Disponi i frame in un foglio");
    EXPECT_FALSE(form.CellWidth()->isEnabled());
    EXPECT_FALSE(form.CellHeight()->isEnabled());
    EXPECT_FALSE(form.Rows()->isEnabled());
    EXPECT_EQ(form.Rows()->value(), 2);
    form.show();
    TypeValue(form.Columns(), 4);
    EXPECT_EQ(form.Rows()->value(), 3);
    EXPECT_EQ(form.Layout().Rows, 3);
    EXPECT_EQ(form.Info()->text().toStdString(), "Foglio di 32 × 24 px · 12 celle");
    EXPECT_EQ(form.Columns()->maximum(), 10);
    // Typing past the maximum of 10 leaves the box at 10 or below.
    TypeValue(form.Columns(), 12);
    EXPECT_LE(form.Columns()->value(), 10);
}

TEST_F(SheetLayoutDialog, ASheetTooLargeDisablesOk)
{
    // Sixty cells of 65 px make 3900 px, within 4096. Sixty-four make 65 × 64 = 4160 px, too wide,
    // so OK turns off.
    TFormSheetLayout form(nullptr, Theme(), TSheetLayout::Create(65, 8, 60, 1, 0, 0), 0);
    EXPECT_TRUE(form.OkButton()->isEnabled());
    const int result = WithModal(
        [&form](QDialog& ADialog) {
            TypeValue(form.Columns(), 64);
            EXPECT_FALSE(form.OkButton()->isEnabled());
            EXPECT_EQ(form.Info()->text().toStdString(), "Foglio di 4160 × 8 px: troppo grande (massimo 4096)");
            // Enter presses nothing while OK is disabled; Esc still cancels.
            TypeKey(ADialog, Qt::Key_Return);
            EXPECT_TRUE(ADialog.isVisible());
            TypeKey(ADialog, Qt::Key_Escape);
        },
        [&] { return form.exec(); });
    // Esc ends the modal run as a rejection.
    EXPECT_EQ(result, QDialog::Rejected);
}

namespace {

// A 32 x 16 frame on a 2:1 grid of tile width 32, one opaque colour.
struct TTileDocument {
    TSpriteDocument Doc{TDocumentKind::Static, 32, 16};
    TTileDocument()
    {
        Doc.Palette().Add(0xFF336699u, "");
        Doc.Cel(0, 0).Clear(1);
    }
};

} // namespace

TEST_F(TilingPreview, OpensWithThreeRepeatsAndFollowsTheSpinBox)
{
    TTileDocument tile;
    TFormTilingPreview form(nullptr, Theme(), tile.Doc, 0);
    EXPECT_EQ(form.windowTitle(), "Anteprima di tassellatura");
    EXPECT_EQ(form.size(), QSize(640, 520));
    EXPECT_EQ(form.Repeats()->geometry(), QRect(120, 12, 100, 24));
    EXPECT_EQ(form.Repeats()->value(), 3);
    // Three repeats of the 32 × 16 frame make a 96 × 48 picture.
    EXPECT_EQ(form.Box()->Picture().size(), QSize(96, 48));
    // The close button keeps 112 px from the right edge, at any window width.
    EXPECT_EQ(form.CloseButton()->geometry(), QRect(640 - 112, 10, 96, 28));
    // The box fills the window less 16 px at the sides and bottom and 48 px at the top: 640 − 32 =
    // 608 wide and 520 − 64 = 456 high. At 800 × 600 it becomes 768 × 536.
    EXPECT_EQ(form.Box()->geometry(), QRect(16, 48, 608, 456));
    form.show();
    TypeValue(form.Repeats(), 1);
    EXPECT_EQ(form.Box()->Picture().size(), QSize(32, 16));
    // 608 / 32 = 19, 456 / 16 = 28: the whole zoom that fits both sides.
    EXPECT_EQ(form.Box()->Zoom(), 19);
    // The close button and the box follow the window's size.
    form.resize(800, 600);
    EXPECT_EQ(form.CloseButton()->geometry(), QRect(800 - 112, 10, 96, 28));
    EXPECT_EQ(form.Box()->geometry(), QRect(16, 48, 768, 536));
}

TEST_F(TilingPreview, EscAndCloseBothGiveTheOkResult)
{
    TTileDocument tile;
    for (bool click : {false, true}) {
        TFormTilingPreview form(nullptr, Theme(), tile.Doc, 0);
        const int result = WithModal(
            [click](QDialog& ADialog) {
                if (click)
                    QTest::mouseClick(ButtonNamed(ADialog, "Chiudi"), Qt::LeftButton);
                else
                    TypeKey(ADialog, Qt::Key_Escape);
            },
            [&] { return form.exec(); });
        // Unlike the sheet dialog, where Esc rejects, both ways out of the preview report
        // Accepted.
        EXPECT_EQ(result, QDialog::Accepted) << click;
    }
}

TEST_F(TilingPreview, APictureLargerThanTheBoxIsDrawnAtZoomOne)
{
    TTileDocument tile;
    TFormTilingPreview form(nullptr, Theme(), tile.Doc, 0);
    form.show();
    // At 200 × 150 the box is 168 × 86, smaller than the 256 × 128 picture. The whole-number fit
    // would be 0, and the zoom stays at 1 instead.
    form.Repeats()->setValue(8);  // 256 x 128
    form.resize(200, 150);
    EXPECT_EQ(form.Box()->Zoom(), 1);
}
