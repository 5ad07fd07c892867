/*
 * Checks the timeline view against a fixture document with ten frames and three layers. It covers
 * the preferred height, how clicks map to cel selections, shift-click ranges, the cel menu's
 * enabled items and actions, the cache of which cels hold pixels, scrolling, and the bars drawn
 * for linked cels. The view reports selections through OnSelectCel, which the fixture collects as
 * (layer, frame) pairs. CelRect gives the rectangles the tests click on or sample.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "views/UTimelineView.h"
#include "views/ViewsTestUtils.h"

using namespace qm;

namespace {

class TimelineTest : public ::testing::Test {
protected:
    TimelineTest() : F(10, 3)
    {
        View.resize(400, 56);
        View.SetDocument(F.Document.get());
        View.SetContext(&F.Context);
        View.SetTheme(F.Theme);
        View.OnSelectCel = [this](TTimelineView&, int32_t ALayer, int32_t AFrame) { Selects.push_back({ALayer, AFrame}); };
        View.show();
    }
    QPoint Cel(int32_t ALayer, int32_t AFrame) const { return View.CelRect(ALayer, AFrame).center().toPoint(); }
    // Returns the enabled state of each cel-menu action, in menu order, after PrepareCelMenu has
    // run.
    std::vector<bool> MenuEnabled()
    {
        std::vector<bool> enabled;
        for (QAction* action : View.CelMenu().actions()) enabled.push_back(action->isEnabled());
        return enabled;
    }

    test::TViewFixture F;
    TTimelineView View;
    std::vector<std::pair<int32_t, int32_t>> Selects;
};

} // namespace

TEST_F(TimelineTest, PreferredHeightAndRowsFromTheTopLayer)
{
    // With three layers the view wants 56 pixels; with no document it wants only 18.
    EXPECT_EQ(View.PreferredHeight(), 56);
    TTimelineView empty;
    EXPECT_EQ(empty.PreferredHeight(), 18);
    // Clicks at y 20 and y 60 in the frame area select cels, while the click at (20, 5) selects
    // nothing.
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(120, 20));
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(120, 60));
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(Selects, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, -1}}));
}

TEST_F(TimelineTest, ShiftClickChoosesARangeOfFramesInOneLayer)
{
    F.Context.SetFrameIndex(3);
    F.Context.SetLayerIndex(0);
    // A shift-click on the current layer, with frame 3 current, makes the range 3..7 and selects
    // nothing.
    QTest::mouseClick(&View, Qt::LeftButton, Qt::ShiftModifier, Cel(0, 7));
    EXPECT_TRUE(Selects.empty());
    EXPECT_EQ(View.RangeLayer(), 0);
    EXPECT_EQ(View.RangeFrom(), 3);
    EXPECT_EQ(View.RangeTo(), 7);
    // A shift-click on another layer selects that layer with frame -1 and restarts the range from
    // the clicked frame, 1.
    QTest::mouseClick(&View, Qt::LeftButton, Qt::ShiftModifier, Cel(2, 1));
    EXPECT_EQ(Selects, (std::vector<std::pair<int32_t, int32_t>>{{2, -1}}));
    EXPECT_EQ(View.RangeFrom(), 1);
    QTest::mouseClick(&View, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(View.RangeLayer(), -1) << "a click in the names drops the range";
}

TEST_F(TimelineTest, CelMenuItemsFollowTheChoice)
{
    F.Context.SetFrameIndex(2);
    // With frame 2 current this sets the range to 2..4, so frame 3 lies inside it and frame 8
    // outside.
    QTest::mouseClick(&View, Qt::LeftButton, Qt::ShiftModifier, Cel(0, 4));
    View.PrepareCelMenu(0, 3);
    // Inside the range item 0 is on; at frame 8, outside the range, it is off. Item 2 is on in
    // both cases.
    EXPECT_EQ(MenuEnabled(), (std::vector<bool>{true, false, true}));
    View.PrepareCelMenu(0, 8);
    EXPECT_EQ(MenuEnabled(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(View.CelMenu().actions()[0]->text(), QString::fromStdString(Translate("Collega i cel scelti")));

    std::vector<int32_t> frames;
    TCelAction action = TCelAction::Link;
    View.OnCelAction = [&](TTimelineView&, TCelAction AAction, int32_t ALayer, int32_t AFrame, const std::vector<int32_t>& AFrames) {
        action = AAction;
        frames = AFrames;
        EXPECT_EQ(ALayer, 0);
        EXPECT_EQ(AFrame, 3);
    };
    // Cels 2 and 3 of layer 0 are linked and a plain click at frame 9 follows. After that, the
    // linked cel 3 enables item 1 but not item 0.
    F.Document->LinkCels(0, {2, 3}, 2);
    QTest::mouseClick(&View, Qt::LeftButton, {}, Cel(0, 9));
    View.PrepareCelMenu(0, 3);
    EXPECT_EQ(MenuEnabled(), (std::vector<bool>{false, true, true}));
    // Item 1 reports Unlink with only the menu's cel, frame 3, in the list.
    View.CelMenu().actions()[1]->trigger();
    EXPECT_EQ(action, TCelAction::Unlink);
    EXPECT_EQ(frames, std::vector<int32_t>{3});
}

TEST_F(TimelineTest, FilledCacheDropsOnlyTheChangedCel)
{
    EXPECT_FALSE(View.IsCelFilled(1, 2));
    EXPECT_FALSE(View.IsCelFilled(1, 3));
    // Writing a pixel and notifying only cel (1, 2) drops that cel's cached flag and leaves (1, 3)
    // cached.
    F.Document->Cel(1, 2).SetPixel(0, 0, 1);
    F.Document->NotifyPixelsChanged(1, 2, {0, 0, 1, 1});
    EXPECT_FALSE(View.IsCached(1, 2));
    EXPECT_TRUE(View.IsCached(1, 3));
    EXPECT_TRUE(View.IsCelFilled(1, 2));
    // Moving frame 2 to position 5 carries the filled flag along with the moved frame.
    F.Document->MoveFrame(2, 5);
    EXPECT_TRUE(View.IsCelFilled(1, 5)) << "keys follow the frame's identity";
}

TEST_F(TimelineTest, ScrollRangeAndBringingFramesIntoView)
{
    for (int32_t f = 10; f < 40; ++f) F.Document->AddFrame(-1, 100);
    View.resize(300, 56);
    F.Context.SetFrameIndex(39);
    // Making frame 39 current scrolls it into view, which sets the scroll to 530.
    EXPECT_EQ(View.GetScroll(), 530);
    QWheelEvent up(QPointF(150, 10), View.mapToGlobal(QPointF(150, 10)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    // One wheel notch up (delta 120) scrolls back by 40: 530 − 40 = 490.
    QApplication::sendEvent(&View, &up);
    EXPECT_EQ(View.GetScroll(), 490);
}

TEST_F(TimelineTest, LinkedRunsPaintOneBarInTheAccentWhenCurrent)
{
    F.Document->LinkCels(0, {1, 2, 3}, 1);
    F.Context.SetLayerIndex(0);
    F.Context.SetFrameIndex(2);
    const QImage image = View.grab().toImage();
    // Colours are compared without alpha.
    const TAlphaColor accent = F.Theme->GetTokens().Colors.Accent & 0xFFFFFF;
    // The bar joins across the borders of the three cells and starts inset in the first.
    auto barAt = [&](double X, const QRectF& ACel) {
        return image.pixelColor(QPointF(X, ACel.bottom() - 3).toPoint()).rgb() & 0xFFFFFF;
    };
    for (int32_t frame : {1, 2, 3}) {
        const QRectF cel = View.CelRect(0, frame);
        EXPECT_EQ(barAt(cel.center().x(), cel), accent) << frame;
        // The first cel's bar starts inside the cel, while the bars of later cels reach their left
        // border to meet the one before.
        if (frame == 1)
            EXPECT_NE(barAt(cel.left() + 1, cel), accent);
        else
            EXPECT_EQ(barAt(cel.left() + 0.5, cel), accent) << frame;
    }
    const QRectF unlinked = View.CelRect(0, 5);
    EXPECT_NE(barAt(unlinked.center().x(), unlinked), accent);
}
