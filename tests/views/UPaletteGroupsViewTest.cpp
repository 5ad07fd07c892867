/*
 * Checks the view that lays out the document's palette groups as rows of swatches, driven by real
 * mouse events through QTest on a view bound to a test fixture's document, context and theme. Its
 * height is derived from its width and the palette's groups, but only while a document is bound.
 * Swatch presses pick the primary or secondary colour and select the group; presses between groups
 * change nothing. The selection follows deleted groups and resets on a new document, and the
 * checks on painted pixels cover the outline of the primary colour and the silhouette check view.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "model/UPalette.h"
#include "views/UPaletteGroupsView.h"
#include "views/ViewsTestUtils.h"

using namespace qm;

namespace {

class PaletteGroupsViewTest : public ::testing::Test {
protected:
    PaletteGroupsViewTest()
    {
        TPalette& palette = F.Document->Palette();
        palette.AddGroup("pelle", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        palette.AddGroup("erba", {13, 14, 15, 16, 1});
        View.resize(100, 10);
        View.SetDocument(F.Document.get());
        View.SetContext(&F.Context);
        View.SetTheme(F.Theme);
        // Records every selection change the view reports, so the tests can check which changes
        // fired and which were silent.
        View.OnSelectGroup = [this](TPaletteGroupsView& ASender) { Selections.push_back(ASender.GetSelectedGroup()); };
        View.OnGroupDoubleClick = [this](TPaletteGroupsView&, int32_t AGroup) { DoubleClicks.push_back(AGroup); };
        View.show();
    }
    // The centre of swatch k of a group.
    QPoint Swatch(int32_t AGroup, int32_t K) const
    {
        const TPanelRect r = View.Layout().SwatchRect(AGroup, K);
        // Offsets 8 pixels right and down from the swatch's top-left corner so the click lands
        // inside the swatch.
        return QPoint(static_cast<int>(r.Left + 8), static_cast<int>(r.Top + 8));
    }

    test::TViewFixture F;
    TPaletteGroupsView View;
    std::vector<int32_t> Selections;
    std::vector<int32_t> DoubleClicks;
};

} // namespace

TEST_F(PaletteGroupsViewTest, HeightFollowsWidthAndPalette)
{
    EXPECT_EQ(View.height(), 114);
    View.resize(200, View.height());
    // At 200 pixels there are ten columns, so the twelve colours of the first group take two rows,
    // while the second group's five colours fit one.
    EXPECT_EQ(View.height(), 18 + 2 * 18 - 2 + 8 + 34 + 2) << "ten columns: two rows for twelve colours";
    F.Document->Palette().AddGroup("vuoto", {});
    // The empty group still adds one more 8 + 34 block to the sum.
    EXPECT_EQ(View.height(), 52 + 8 + 34 + 8 + 34 + 2);
    TPaletteGroupsView unbound;
    unbound.resize(100, 5);
    EXPECT_EQ(unbound.height(), 5) << "no document, no automatic height";
}

TEST_F(PaletteGroupsViewTest, SwatchPressesPickColoursAndSelectTheGroup)
{
    QTest::mouseClick(&View, Qt::LeftButton, {}, Swatch(0, 6));
    // Swatch 6 of the first group is its seventh entry, palette index 7.
    EXPECT_EQ(F.Context.PrimaryIndex(), 7);
    EXPECT_EQ(View.GetSelectedGroup(), 0);
    QTest::mouseClick(&View, Qt::RightButton, {}, Swatch(1, 4));
    // Swatch 4 of the second group is its fifth entry, index 1.
    EXPECT_EQ(F.Context.SecondaryIndex(), 1);
    QTest::mouseClick(&View, Qt::MiddleButton, {}, Swatch(1, 1));
    EXPECT_EQ(F.Context.PrimaryIndex(), 7);
    EXPECT_EQ(F.Context.SecondaryIndex(), 1) << "other buttons pick nothing";
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(5, 5));
    // The middle click lands in group 1, which is already selected, so it adds nothing; the press
    // at (5, 5) selects group 0 again.
    EXPECT_EQ(Selections, (std::vector<int32_t>{0, 1, 0})) << "only changes fire";
}

TEST_F(PaletteGroupsViewTest, PressBetweenGroupsKeepsTheSelection)
{
    View.SetSelectedGroup(1);
    // y = 73 falls in the gap between the two groups, so the press hits no group.
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(5, 73));
    EXPECT_EQ(View.GetSelectedGroup(), 1);
    EXPECT_EQ(View.LastHit(), -1);
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(5, 73));
    QTest::mouseDClick(&View, Qt::LeftButton, {}, QPoint(5, 73));
    EXPECT_TRUE(DoubleClicks.empty());
    // y = 80 lies inside group 1, so the double click reports that group.
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(5, 80));
    QTest::mouseDClick(&View, Qt::LeftButton, {}, QPoint(5, 80));
    EXPECT_EQ(DoubleClicks, std::vector<int32_t>{1});
}

TEST_F(PaletteGroupsViewTest, SetterClampsAndPaletteChangesMoveTheSelection)
{
    // Index 7 is out of range and ends up as -1, with no event because nothing was selected
    // before.
    View.SetSelectedGroup(7);
    EXPECT_EQ(View.GetSelectedGroup(), -1);
    EXPECT_TRUE(Selections.empty());
    View.SetSelectedGroup(1);
    // Deleting the selected group moves the selection to group 0, and deleting that one leaves -1,
    // each with an event.
    F.Document->Palette().DeleteGroup(1);
    EXPECT_EQ(View.GetSelectedGroup(), 0);
    F.Document->Palette().DeleteGroup(0);
    EXPECT_EQ(View.GetSelectedGroup(), -1);
    EXPECT_EQ(Selections, (std::vector<int32_t>{1, 0, -1}));
    // With no groups left, only the fixed 20-pixel height remains.
    EXPECT_EQ(View.height(), 20);
    test::TViewFixture other;
    View.SetSelectedGroup(-1);
    other.Document->Palette().AddGroup("g", {1});
    View.SetDocument(other.Document.get());
    View.SetSelectedGroup(0);
    test::TViewFixture third;
    View.SetDocument(third.Document.get());
    EXPECT_EQ(View.GetSelectedGroup(), -1) << "a new document clears the selection";
    EXPECT_EQ(Selections.back(), 0) << "without an event";
    View.SetDocument(nullptr);
}

TEST_F(PaletteGroupsViewTest, OutlinesAndCheckView)
{
    F.Context.SetPrimaryIndex(3);
    F.Context.SetSecondaryIndex(3);
    const TThemeColors colors = F.Theme->GetTokens().Colors;
    QImage picture = View.grab().toImage();
    const TPanelRect r = View.Layout().SwatchRect(0, 2);
    // The grown rectangle's edge one pixel outside the swatch: the solid primary outline wins.
    EXPECT_EQ(picture.pixel(static_cast<int>(r.Left) + 4, static_cast<int>(r.Top) - 1) & 0xFFFFFF,
              colors.Text & 0xFFFFFF);
    // In silhouette mode every swatch, in either group, paints in the theme's silhouette colour.
    View.SetCheckView(TCheckView::Silhouette);
    picture = View.grab().toImage();
    const TAlphaColor silhouette = F.Theme->GetTokens().Overlay.Silhouette;
    EXPECT_EQ(picture.pixel(Swatch(0, 0)) & 0xFFFFFF, silhouette & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(Swatch(1, 3)) & 0xFFFFFF, silhouette & 0xFFFFFF);
}
