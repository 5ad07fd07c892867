/*
 * Checks the palette grid view: one cell per index, including index 0, laid out in columns that
 * fit the width. Mouse clicks pick the primary and secondary colours without taking focus, double
 * clicks and Return report entries, and dragging asks the owner to move an entry. Arrow keys step
 * the colours through the cells. Usage marks update after a delayed scan of the pixels, or at once
 * on a palette change. Painted swatches follow the check view, and the automatic height can be
 * handed back to the owner.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "model/UPixelBuffer.h"
#include "views/ViewsTestUtils.h"
#include "views/UPaletteView.h"

using namespace qm;

namespace {

class PaletteViewTest : public ::testing::Test {
protected:
    PaletteViewTest()
    {
        View.resize(130, 40);
        View.SetDocument(F.Document.get());
        View.SetContext(&F.Context);
        View.SetTheme(F.Theme);
        View.OnMoveEntry = [this](TPaletteView&, int32_t AFrom, int32_t ATo) { Moves.push_back({AFrom, ATo}); };
        View.OnEntryDoubleClick = [this](TPaletteView&, int32_t AIndex) { DoubleClicks.push_back(AIndex); };
        View.show();
    }
    QPoint Centre(int32_t AIndex) const { return View.CellRect(AIndex).center().toPoint(); }

    test::TViewFixture F;
    TPaletteView View;
    std::vector<std::pair<int32_t, int32_t>> Moves;
    std::vector<int32_t> DoubleClicks;
};

} // namespace

TEST_F(PaletteViewTest, LayoutOfSixteenEntriesIn130Pixels)
{
    // Sixteen palette entries plus the cell for index 0.
    EXPECT_EQ(View.CellCount(), 17);
    EXPECT_EQ(View.Columns(), 5);
    EXPECT_EQ(View.AutoHeightValue(), 101);
    EXPECT_EQ(View.height(), 101);
    // With five columns, cell 6 sits in row 1, column 1; 22-pixel cells on a 25-pixel pitch put it
    // at 25, 25.
    EXPECT_EQ(View.CellRect(6), QRectF(25, 25, 22, 22));
    // x = 23 lies past cell 0's right edge at 22 and before cell 1 starts at 25.
    EXPECT_EQ(View.IndexAt(QPointF(23, 5)), -1) << "the gap";
    View.setFixedWidth(10);
    // A width too narrow for one cell still gives one column.
    EXPECT_EQ(View.Columns(), 1);
}

TEST_F(PaletteViewTest, ClicksPickColoursAndNeverTakeFocus)
{
    QTest::mouseClick(&View, Qt::LeftButton, {}, Centre(3));
    QTest::mouseClick(&View, Qt::RightButton, {}, Centre(5));
    EXPECT_EQ(F.Context.PrimaryIndex(), 3);
    EXPECT_EQ(F.Context.SecondaryIndex(), 5);
    EXPECT_FALSE(View.hasFocus());
    QTest::mouseClick(&View, Qt::LeftButton, {}, Centre(0));
    EXPECT_EQ(F.Context.PrimaryIndex(), 0);
    EXPECT_TRUE(Moves.empty());
    QTest::mouseDClick(&View, Qt::LeftButton, {}, Centre(0));
    EXPECT_TRUE(DoubleClicks.empty()) << "index 0 has no entry to edit";
    QTest::mouseDClick(&View, Qt::LeftButton, {}, Centre(4));
    EXPECT_EQ(DoubleClicks, std::vector<int32_t>{4});
    EXPECT_TRUE(Moves.empty());
}

TEST_F(PaletteViewTest, DraggingAnEntryAsksToMoveItAndIndexZeroIsNeverATarget)
{
    QTest::mousePress(&View, Qt::LeftButton, {}, Centre(2));
    QTest::mouseMove(&View, Centre(2) + QPoint(2, 2));
    // A 2, 2 move stays under the 4-pixel drag threshold, so the target stays on the pressed
    // entry.
    EXPECT_EQ(View.DragTarget(), 2) << "under 4 pixels nothing moves";
    QTest::mouseMove(&View, Centre(7));
    EXPECT_EQ(View.DragTarget(), 7);
    // Index 0 is never a target, and a point outside every cell keeps the last valid target, so
    // the release moves 2 to 7.
    QTest::mouseMove(&View, Centre(0));
    QTest::mouseMove(&View, QPoint(128, 90));
    EXPECT_EQ(View.DragTarget(), 7);
    QTest::mouseRelease(&View, Qt::LeftButton, {}, QPoint(128, 90));
    EXPECT_EQ(Moves, (std::vector<std::pair<int32_t, int32_t>>{{2, 7}}));

    QTest::mousePress(&View, Qt::LeftButton, {}, Centre(2));
    QTest::mouseRelease(&View, Qt::LeftButton, {}, Centre(2));
    EXPECT_EQ(Moves.size(), 1u) << "released on its own entry";
}

TEST_F(PaletteViewTest, ArrowKeysMoveTheColoursWithinTheCells)
{
    F.Context.SetPrimaryIndex(1);
    F.Context.SetSecondaryIndex(0);
    // Right steps one cell, from 1 to 2; Down steps one row of five columns, from 2 to 7.
    QTest::keyClick(&View, Qt::Key_Right);
    EXPECT_EQ(F.Context.PrimaryIndex(), 2);
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(F.Context.PrimaryIndex(), 7);
    // Shift moves the secondary colour instead; Left from 0 stays at 0.
    QTest::keyClick(&View, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(F.Context.SecondaryIndex(), 0);
    F.Context.SetPrimaryIndex(15);
    // 15 + 5 = 20 is past the last cell, so the index stops at 16.
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(F.Context.PrimaryIndex(), 16) << "clamped to the last index";
    // Return reports the primary index just as a double click would.
    QTest::keyClick(&View, Qt::Key_Return);
    EXPECT_EQ(DoubleClicks, std::vector<int32_t>{16});
    QTest::keyClick(&View, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(F.Context.PrimaryIndex(), 16) << "Ctrl is not ours";
}

TEST_F(PaletteViewTest, UsageMarksWaitForTheScanButPaletteChangesShowAtOnce)
{
    EXPECT_FALSE(View.IsUsed(3));
    F.Document->Cel(0, 0).SetPixel(1, 1, 3);
    // The pixel change only starts the usage scan; the mark appears after it runs, so the wait
    // allows up to 2000 ms.
    F.Document->NotifyPixelsChanged(0, 0, {1, 1, 2, 2});
    EXPECT_FALSE(View.IsUsed(3));
    EXPECT_TRUE(View.UsageScanPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return View.IsUsed(3); }, 2000));
    F.Document->Cel(0, 0).SetPixel(2, 2, 4);
    // A palette change refreshes the usage marks straight away, picking up the pixel set to 4
    // without waiting for a scan.
    F.Document->Palette().SetColor(1, 0xFF123456);
    EXPECT_TRUE(View.IsUsed(4));
    View.SetShowUsage(false);
    EXPECT_FALSE(View.IsUsed(4));
}

TEST_F(PaletteViewTest, SwatchesFollowTheCheckView)
{
    View.SetCheckView(TCheckView::Silhouette);
    const QImage image = View.grab().toImage();
    const QColor swatch = image.pixelColor(View.CellRect(5).center().toPoint());
    const TAlphaColor silhouette = F.Theme->GetTokens().Overlay.Silhouette;
    EXPECT_EQ(swatch.rgb() & 0xFFFFFF, silhouette & 0xFFFFFF);
}

TEST(CheckerBrushTest, TopLeftCellHasTheFirstColour)
{
    // 4-pixel cells give an 8 x 8 texture of two cells per side, the first colour at the top left
    // and on the diagonal.
    const QImage image = MakeCheckerBrush(0xFFFFFFFF, 0xFF000000, 4).textureImage();
    ASSERT_EQ(image.size(), QSize(8, 8));
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(4, 0), 0xFF000000u);
    EXPECT_EQ(image.pixel(4, 4), 0xFFFFFFFFu);
}

TEST_F(PaletteViewTest, AutoHeightOffHandsTheHeightBackToTheOwner)
{
    // With automatic height off, a resize keeps the owner's height; turning it back on restores
    // the computed 101.
    View.SetAutoHeight(false);
    View.resize(130, 40);
    EXPECT_EQ(View.height(), 40);
    View.SetAutoHeight(true);
    EXPECT_EQ(View.height(), 101);
}
