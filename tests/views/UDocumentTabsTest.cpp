/*
 * Tests for the document tab strip. SetTabs fills a pool of tab controls that is reused and hidden
 * rather than deleted. Tab widths follow the title between a 72 minimum and a 220 maximum. Tabs
 * that overflow bring up arrows and a clamped scroll offset, moved by the wheel, the arrows and
 * the active tab. Selection and closing are only reported through OnSelectTab and OnCloseTab,
 * which the fixture records; the strip keeps its active tab until SetTabs gives another.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "views/UDocumentTabs.h"
#include "views/UPixelIcon.h"

using namespace qm;

namespace {

// An 80-letter title, long enough to reach the 220-pixel maximum tab width.
const std::string kLong(80, 'W');

class DocumentTabsTest : public ::testing::Test {
protected:
    DocumentTabsTest() : Theme(std::make_shared<TTheme>(DefaultThemeTokens()))
    {
        Tabs.SetTheme(Theme);
        // The 400-pixel width is the figure behind the scroll arithmetic in the overflow test.
        Tabs.resize(400, TDocumentTabs::kHeight);
        Tabs.OnSelectTab = [this](TDocumentTabs&, int32_t AIndex) { Selected.push_back(AIndex); };
        Tabs.OnCloseTab = [this](TDocumentTabs&, int32_t AIndex) { Closed.push_back(AIndex); };
        Tabs.show();
    }
    // Builds ACount identical entries titled ATitle, each with the third argument of Create false.
    static std::vector<TDocumentTabInfo> Items(int32_t ACount, const std::string& ATitle = "a")
    {
        std::vector<TDocumentTabInfo> items;
        for (int32_t i = 0; i < ACount; ++i) items.push_back(TDocumentTabInfo::Create(ATitle, "/art/" + ATitle, false));
        return items;
    }
    // A pointer move without a button, as mouse tracking delivers it.
    static void Hover(QWidget* AWidget, QPointF APoint)
    {
        // Passing Qt::NoButton as both the button and the buttons makes this a plain pointer move.
        // Sending it straight to the widget reaches its mouse-move handling without a press.
        QMouseEvent event(QEvent::MouseMove, APoint, AWidget->mapToGlobal(APoint), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(AWidget, &event);
    }
    TDocumentTab* Tab(int32_t AIndex) const { return Tabs.Tabs()[AIndex]; }
    // Centre of the tab's close box, rounded to whole pixels, in the tab's own coordinates.
    QPoint CloseCentre(int32_t AIndex) const { return Tab(AIndex)->CloseBox().center().toPoint(); }
    void Wheel(int ADelta)
    {
        // Sends a vertical angle delta of ADelta at (100, 10). In the overflow test, -120 (one
        // notch down) scrolls right by 60.
        QWheelEvent event(QPointF(100, 10), Tabs.mapToGlobal(QPointF(100, 10)), QPoint(), QPoint(0, ADelta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Tabs, &event);
    }

    IThemePtr Theme;
    TDocumentTabs Tabs;
    std::vector<int32_t> Selected;
    std::vector<int32_t> Closed;
};

} // namespace

TEST_F(DocumentTabsTest, StartsEmptyAndAnEmptyListHidesEverything)
{
    EXPECT_EQ(Tabs.ActiveIndex(), -1);
    EXPECT_EQ(Tabs.Count(), 0);
    // The fixture resized the strip to kHeight, so this pins kHeight at 30.
    EXPECT_EQ(Tabs.height(), 30);
    Tabs.SetTabs(Items(3), 1);
    Tabs.SetTabs({}, -1);
    EXPECT_EQ(Tabs.Count(), 0);
    // The three controls made earlier stay in Tabs() but are all hidden.
    for (TDocumentTab* tab : Tabs.Tabs()) EXPECT_FALSE(tab->isVisible());
    EXPECT_FALSE(Tabs.LeftArrow()->isVisible());
    EXPECT_FALSE(Tabs.RightArrow()->isVisible());
}

TEST_F(DocumentTabsTest, TabWidthsFollowTheTitleWithinTheirLimits)
{
    // "a" is widened to the 72 minimum. The long title is cut to 220 with the third argument false
    // or true, so at the maximum the mark adds nothing.
    EXPECT_EQ(Tabs.TabWidth(TDocumentTabInfo::Create("a", "", false)), 72);
    EXPECT_EQ(Tabs.TabWidth(TDocumentTabInfo::Create(kLong, "", false)), 220);
    EXPECT_EQ(Tabs.TabWidth(TDocumentTabInfo::Create(kLong, "", true)), 220);
    // A title whose plain tab lies well inside the limits: the mark adds exactly 12.
    std::string title = "m";
    while (Tabs.TabWidth(TDocumentTabInfo::Create(title, "", false)) < 120) title += "m";
    const int32_t plain = Tabs.TabWidth(TDocumentTabInfo::Create(title, "", false));
    EXPECT_EQ(Tabs.TabWidth(TDocumentTabInfo::Create(title, "", true)), plain + 12);

    Tabs.SetTabs({TDocumentTabInfo::Create(kLong, "hint", false)}, 0);
    EXPECT_EQ(Tab(0)->width(), 220);
    // A tab is one pixel shorter than the 30-pixel strip.
    EXPECT_EQ(Tab(0)->height(), 29);
    // The cut title ends with an ellipsis (U+2026). The second argument of Create becomes the
    // tooltip.
    EXPECT_TRUE(Tab(0)->ShownTitle().endsWith(QChar(0x2026)));
    EXPECT_EQ(Tab(0)->toolTip(), "hint");
}

TEST_F(DocumentTabsTest, ShrinkingHidesTabControlsAndGrowingReusesThem)
{
    Tabs.SetTabs(Items(5), 0);
    // Keeps the pointers so the later growth can be checked to reuse the very same controls.
    const std::vector<TDocumentTab*> made = Tabs.Tabs();
    ASSERT_EQ(made.size(), 5u);
    Tabs.SetTabs(Items(3), 0);
    EXPECT_EQ(Tabs.Count(), 3);
    EXPECT_TRUE(Tab(2)->isVisible());
    EXPECT_FALSE(Tab(3)->isVisible());
    EXPECT_FALSE(Tab(4)->isVisible());
    Tabs.SetTabs(Items(5), 4);
    // Growing back to five reuses all five controls and sets their index and active state anew.
    EXPECT_EQ(Tabs.Tabs(), made);
    EXPECT_TRUE(Tab(4)->isVisible());
    EXPECT_TRUE(Tab(4)->IsActive());
    EXPECT_EQ(Tab(4)->Index(), 4);
}

TEST_F(DocumentTabsTest, OverflowShowsArrowsAndScrollsWithinLimits)
{
    // Three 220-wide tabs in 400: 660 - (400 - 44) = 304 of scroll.
    Tabs.SetTabs(Items(3, kLong), 0);
    EXPECT_TRUE(Tabs.LeftArrow()->isVisible());
    EXPECT_TRUE(Tabs.RightArrow()->isVisible());
    EXPECT_EQ(Tabs.Scroll(), 0);
    Wheel(-120);
    // One wheel notch scrolls 60. Each arrow click then steps 160: 60 + 160 = 220, then 380
    // clamped to 304, then 304 - 160 = 144. A wheel delta of +1200 is ten notches back, clamped at
    // 0.
    EXPECT_EQ(Tabs.Scroll(), 60);
    QTest::mouseClick(Tabs.RightArrow(), Qt::LeftButton);
    EXPECT_EQ(Tabs.Scroll(), 220);
    QTest::mouseClick(Tabs.RightArrow(), Qt::LeftButton);
    EXPECT_EQ(Tabs.Scroll(), 304);
    QTest::mouseClick(Tabs.LeftArrow(), Qt::LeftButton);
    EXPECT_EQ(Tabs.Scroll(), 144);
    Wheel(1200);
    EXPECT_EQ(Tabs.Scroll(), 0);

    // The last tab made active ends at the right end of the area between the arrows.
    Tabs.SetTabs(Items(3, kLong), 2);
    // Making tab 2 active scrolls it fully into view: its right end at 660, minus the 356 between
    // the arrows, gives 304.
    EXPECT_EQ(Tabs.Scroll(), 304);
    EXPECT_EQ(Tab(2)->geometry().right() + 1, Tabs.StripArea()->width());
    Tabs.SetTabs(Items(3, kLong), 0);
    EXPECT_EQ(Tabs.Scroll(), 0);

    // Room for all tabs: arrows hidden, offset back to 0.
    Tabs.SetTabs(Items(3, kLong), 2);
    // At 700 wide all 660 pixels of tabs fit, so the arrows hide, the offset resets to 0 and the
    // wheel no longer scrolls.
    Tabs.resize(700, TDocumentTabs::kHeight);
    EXPECT_FALSE(Tabs.LeftArrow()->isVisible());
    EXPECT_EQ(Tabs.Scroll(), 0);
    Wheel(-120);
    EXPECT_EQ(Tabs.Scroll(), 0);
}

TEST_F(DocumentTabsTest, PressingSelectsOnlyAnotherTab)
{
    Tabs.SetTabs(Items(3), 1);
    // A press and release on the already active tab reports nothing. The same on tab 2 reports
    // index 2 once.
    QTest::mousePress(Tab(1), Qt::LeftButton, {}, QPoint(20, 14));
    QTest::mouseRelease(Tab(1), Qt::LeftButton, {}, QPoint(20, 14));
    EXPECT_TRUE(Selected.empty());
    QTest::mousePress(Tab(2), Qt::LeftButton, {}, QPoint(20, 14));
    QTest::mouseRelease(Tab(2), Qt::LeftButton, {}, QPoint(20, 14));
    EXPECT_EQ(Selected, (std::vector<int32_t>{2}));
    // The strip does not change its active tab by itself.
    EXPECT_EQ(Tabs.ActiveIndex(), 1);
    EXPECT_TRUE(Closed.empty());
}

TEST_F(DocumentTabsTest, CloseBoxAndMiddleButtonClose)
{
    Tabs.SetTabs(Items(3), 0);
    // The middle button closes on the press; the release adds nothing.
    QTest::mousePress(Tab(1), Qt::MiddleButton, {}, QPoint(20, 14));
    EXPECT_EQ(Closed, (std::vector<int32_t>{1}));
    // Let go, or the test library would hold the button down in the events of later tests.
    QTest::mouseRelease(Tab(1), Qt::MiddleButton, {}, QPoint(20, 14));
    EXPECT_EQ(Closed, (std::vector<int32_t>{1}));

    Closed.clear();
    // A left press on the close box only marks it pressed. The close is reported on a release
    // inside the box, and a press there selects nothing.
    QTest::mousePress(Tab(2), Qt::LeftButton, {}, CloseCentre(2));
    EXPECT_TRUE(Tab(2)->ClosePressed());
    EXPECT_TRUE(Closed.empty());
    QTest::mouseRelease(Tab(2), Qt::LeftButton, {}, CloseCentre(2));
    EXPECT_EQ(Closed, (std::vector<int32_t>{2}));
    EXPECT_FALSE(Tab(2)->ClosePressed());
    EXPECT_TRUE(Selected.empty());

    // Pressed on the close box, released outside: nothing.
    Closed.clear();
    QTest::mousePress(Tab(2), Qt::LeftButton, {}, CloseCentre(2));
    QTest::mouseRelease(Tab(2), Qt::LeftButton, {}, QPoint(20, 14));
    EXPECT_TRUE(Closed.empty());
    EXPECT_FALSE(Tab(2)->ClosePressed());

    // Pressed outside, released inside: selects on the press, does not close.
    QTest::mousePress(Tab(2), Qt::LeftButton, {}, QPoint(20, 14));
    QTest::mouseRelease(Tab(2), Qt::LeftButton, {}, CloseCentre(2));
    EXPECT_EQ(Selected, (std::vector<int32_t>{2}));
    EXPECT_TRUE(Closed.empty());

    // The close box's left and top edges are inside it, its right and bottom edges outside.
    const QRectF box = Tab(2)->CloseBox();
    // The top-right and bottom-left corners of a QRectF lie on its far edges. Hovering there
    // counts as outside, so the box is closed on the left and top and open on the right and
    // bottom.
    Hover(Tab(2), box.topLeft());
    EXPECT_TRUE(Tab(2)->CloseHover());
    Hover(Tab(2), box.topRight());
    EXPECT_FALSE(Tab(2)->CloseHover());
    Hover(Tab(2), box.bottomLeft());
    EXPECT_FALSE(Tab(2)->CloseHover());
}

TEST_F(DocumentTabsTest, CloseGlyphOnTheActiveTabAndTheTabUnderThePointer)
{
    Tabs.SetTabs(Items(3), 0);
    EXPECT_TRUE(Tab(0)->ShowsCloseGlyph());
    EXPECT_FALSE(Tab(1)->ShowsCloseGlyph());
    // An enter event sent to tab 1 makes it the tab under the pointer, so it shows the glyph like
    // the active tab 0. The leave event hides it again.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), Tab(1)->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(Tab(1), &enter);
    EXPECT_TRUE(Tab(1)->ShowsCloseGlyph());
    EXPECT_FALSE(Tab(2)->ShowsCloseGlyph());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Tab(1), &leave);
    EXPECT_FALSE(Tab(1)->ShowsCloseGlyph());
}

TEST_F(DocumentTabsTest, ThemeReachesTheArrowIcons)
{
    // The arrow icons hold the strip's theme pointer and follow SetTheme when it gets another. The
    // right arrow uses the muted text colour role.
    EXPECT_EQ(Tabs.LeftArrow()->Icon()->GetTheme(), Theme);
    EXPECT_EQ(Tabs.LeftArrow()->Icon()->GetIcon(), TIconId::ChevronLeft);
    EXPECT_EQ(Tabs.RightArrow()->Icon()->GetIcon(), TIconId::ChevronRight);
    EXPECT_EQ(Tabs.RightArrow()->Icon()->GetColorRole(), TIconColorRole::TextMuted);
    auto other = std::make_shared<TTheme>(DefaultThemeTokens());
    Tabs.SetTheme(other);
    EXPECT_EQ(Tabs.RightArrow()->Icon()->GetTheme(), other);
}
