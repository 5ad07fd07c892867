/*
 * Tests for the film strip and the thumbnail builder it uses. BuildFrameThumbnail scales a frame
 * to fit a target size. The strip lays out one thumb per frame and reports clicks, keys and drags
 * only through OnSelectFrame and OnMoveFrames. It also scrolls within its content and caches
 * thumbnails by frame id. The fixture's document has eight frames, and every callback is recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "model/UFrameData.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteFrame.h"
#include "views/UFilmStrip.h"
#include "views/ViewsTestUtils.h"

using namespace qm;

namespace {

class FilmStripTest : public ::testing::Test {
protected:
    // Eight frames, which at the default thumb size make the 8 * 56 pixels of content that the
    // scroll tests use.
    FilmStripTest() : F(8)
    {
        Strip.resize(600, 86);
        Strip.SetDocument(F.Document.get());
        Strip.SetContext(&F.Context);
        Strip.SetTheme(F.Theme);
        // Each selection is logged as a (frame, extend) pair.
        Strip.OnSelectFrame = [this](TFilmStrip&, int32_t AFrame, bool AExtend) { Selects.push_back({AFrame, AExtend}); };
        Strip.OnMoveFrames = [this](TFilmStrip&, int32_t AFrom, int32_t ATo, int32_t ADest) {
            Moves.push_back({AFrom, ATo, ADest});
        };
        Strip.show();
    }
    // Centre of a frame's thumb rectangle, rounded to whole pixels.
    QPoint Centre(int32_t AFrame) const { return Strip.ThumbRect(AFrame).center().toPoint(); }
    void Drag(int32_t AFrom, int32_t ATo)
    {
        QTest::mousePress(&Strip, Qt::LeftButton, {}, Centre(AFrom));
        QTest::mouseMove(&Strip, Centre(ATo));
        QTest::mouseRelease(&Strip, Qt::LeftButton, {}, Centre(ATo));
    }

    test::TViewFixture F;
    TFilmStrip Strip;
    std::vector<std::pair<int32_t, bool>> Selects;
    std::vector<std::array<int32_t, 3>> Moves;
};

} // namespace

TEST(FrameThumbnailTest, IntegerScalesOfTheDocument)
{
    struct Case { int32_t W, H, Target; QSize Size; };
    // Each case gives width, height, target and expected size. 32x32 stays 32 in 48 and doubles to
    // 96 in 96. 300x100 shrinks to 42x14 in 48. 1x1000 keeps a 1-pixel width and becomes 23 high
    // in 24.
    for (const Case c : {Case{32, 32, 48, {32, 32}}, Case{32, 32, 96, {96, 96}}, Case{300, 100, 48, {42, 14}},
                         Case{1, 1000, 24, {1, 23}}}) {
        TSpriteDocument doc(TDocumentKind::Static, c.W, c.H);
        EXPECT_EQ(BuildFrameThumbnail(doc, 0, nullptr, TCheckView::Normal, 0, c.Target).size(), c.Size) << c.W << "x" << c.H;
    }
}

TEST(FrameThumbnailTest, ShowsTheStrokeInProgressThroughTheCheckView)
{
    test::TViewFixture f(1, 1, 2, 2, 2);
    f.Document->Palette().SetColor(1, 0xFFFF0000);
    ASSERT_TRUE(f.Context.BeginEdit());
    f.Context.Plot(0, 0, 1);
    // The pixel plotted in the open edit shows before any commit. The Silhouette view paints it in
    // the given 0xFF00FF00, and the unplotted pixel stays transparent.
    const QImage thumb = BuildFrameThumbnail(*f.Document, 0, &f.Context, TCheckView::Silhouette, 0xFF00FF00, 2);
    EXPECT_EQ(thumb.pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(qAlpha(thumb.pixel(1, 1)), 0);
    f.Context.CancelEdit();
}

TEST_F(FilmStripTest, ThumbSizeIsClampedAndDrivesThePreferredHeight)
{
    // Sizes below 24 are raised to 24. The preferred height grows with the thumb size: 62 at 24,
    // and 166 for a request of 500.
    Strip.SetThumbSize(10);
    EXPECT_EQ(Strip.GetThumbSize(), 24);
    EXPECT_EQ(Strip.PreferredHeight(), 62);
    Strip.SetThumbSize(500);
    EXPECT_EQ(Strip.PreferredHeight(), 166);
}

TEST_F(FilmStripTest, ClicksSelectShiftExtendsWithoutDrag)
{
    // The strip's window must be active for a click to give it the focus checked below.
    QApplication::setActiveWindow(&Strip);
    QTest::mouseClick(&Strip, Qt::LeftButton, {}, Centre(3));
    // Shift turns a click into an extending selection. A drag started with Shift moves nothing.
    QTest::mouseClick(&Strip, Qt::LeftButton, Qt::ShiftModifier, Centre(5));
    EXPECT_EQ(Selects, (std::vector<std::pair<int32_t, bool>>{{3, false}, {5, true}}));
    EXPECT_TRUE(Strip.hasFocus()) << "a click on a frame takes the keys";
    QTest::mousePress(&Strip, Qt::LeftButton, Qt::ShiftModifier, Centre(1));
    QTest::mouseMove(&Strip, Centre(6));
    QTest::mouseRelease(&Strip, Qt::LeftButton, Qt::ShiftModifier, Centre(6));
    EXPECT_TRUE(Moves.empty());
}

TEST_F(FilmStripTest, DraggingMovesTheRangeOrTheFrameKeepingTheGrabOffset)
{
    // SetRange orders its two ends, so (3, 1) becomes 1 to 3.
    Strip.SetRange(3, 1);
    EXPECT_EQ(Strip.GetRangeFrom(), 1);
    EXPECT_EQ(Strip.GetRangeTo(), 3);
    // Frame 2 lies one frame into the range 1 to 3, so dropping on 5 keeps that offset and moves
    // the range to start at 4. Frame 6 lies outside the range and moves alone to 0.
    Drag(2, 5);
    Drag(6, 0);
    EXPECT_EQ(Moves, (std::vector<std::array<int32_t, 3>>{{1, 3, 4}, {6, 6, 0}}));
    QTest::mousePress(&Strip, Qt::LeftButton, {}, Centre(6));
    // A 5-pixel move stays under the 6-pixel drag threshold.
    QTest::mouseMove(&Strip, Centre(6) + QPoint(5, 0));
    QTest::mouseRelease(&Strip, Qt::LeftButton, {}, Centre(6) + QPoint(5, 0));
    EXPECT_EQ(Moves.size(), 2u) << "under 6 pixels";
}

TEST_F(FilmStripTest, KeysPickFramesAndScrollThemIntoView)
{
    Strip.resize(120, 86);
    F.Context.SetFrameIndex(0);
    // The strip only reports, so the context's frame stays 0 throughout. End gives 7, Left from 0
    // stays 0, Shift+Right extends to 1, and Home gives 0.
    QTest::keyClick(&Strip, Qt::Key_End);
    QTest::keyClick(&Strip, Qt::Key_Left);
    QTest::keyClick(&Strip, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&Strip, Qt::Key_Home);
    EXPECT_EQ(Selects, (std::vector<std::pair<int32_t, bool>>{{7, false}, {0, false}, {1, true}, {0, false}}));
    // Playing frame 7 scrolls to the end, 8 * 56 - 120 = 328. Playing -1 leaves the scroll where
    // it is.
    Strip.SetPlayingFrame(7);
    EXPECT_EQ(Strip.GetScroll(), 8 * 56 - 120);
    Strip.SetPlayingFrame(-1);
    EXPECT_EQ(Strip.GetScroll(), 8 * 56 - 120);
}

TEST_F(FilmStripTest, WheelScrollsWithinTheStrip)
{
    Strip.resize(120, 86);
    QWheelEvent down(QPointF(10, 10), Strip.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Strip, &down);
    // One notch scrolls 60, and twenty more stop at the 328 maximum.
    EXPECT_EQ(Strip.GetScroll(), 60);
    for (int i = 0; i < 20; ++i) QApplication::sendEvent(&Strip, &down);
    EXPECT_EQ(Strip.GetScroll(), 8 * 56 - 120);
}

TEST_F(FilmStripTest, ThumbnailsAreCachedPerFrameAndRefreshedOnlyWhereStale)
{
    // Painting once fills the cache.
    Strip.grab();
    const int32_t id0 = F.Document->GetFrame(0).Id(), id1 = F.Document->GetFrame(1).Id();
    ASSERT_FALSE(Strip.CachedThumbnail(id0).isNull());
    F.Document->Cel(0, 1).SetPixel(0, 0, 1);
    // The change reported for frame 1 drops only frame 1's thumbnail.
    F.Document->NotifyPixelsChanged(0, 1, {0, 0, 1, 1});
    EXPECT_TRUE(Strip.CachedThumbnail(id1).isNull());
    EXPECT_FALSE(Strip.CachedThumbnail(id0).isNull());
    // The cache is keyed by frame id, so a move keeps the entries.
    F.Document->MoveFrame(0, 5);
    EXPECT_FALSE(Strip.CachedThumbnail(id0).isNull()) << "moving frames keeps their thumbnails";

    Strip.grab();
    ASSERT_TRUE(F.Context.BeginEdit());
    F.Context.Plot(1, 1, 2);
    // A flushed stroke preview only marks a refresh as pending. The thumbnail is dropped after a
    // pause, which qWaitFor polls for up to 2000 ms.
    F.Context.FlushPreview();
    EXPECT_TRUE(Strip.RefreshPending());
    const int32_t edited = F.Document->GetFrame(F.Context.EditFrame()).Id();
    EXPECT_FALSE(Strip.CachedThumbnail(edited).isNull()) << "a stroke waits for the pause";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Strip.CachedThumbnail(edited).isNull(); }, 2000));
    F.Context.CancelEdit();
}

TEST_F(FilmStripTest, DeletingTheLastFramesShrinksTheRange)
{
    Strip.SetRange(5, 7);
    // Deleting frames 7 and 6 pulls the range 5 to 7 back to 5 to 5.
    F.Document->DeleteFrame(7);
    F.Document->DeleteFrame(6);
    EXPECT_EQ(Strip.GetRangeFrom(), 5);
    EXPECT_EQ(Strip.GetRangeTo(), 5);
}

TEST_F(FilmStripTest, PaintsEventDiamondsAndStopsBeforeTheLeftEdge)
{
    // At thumb size 24, diamonds are read 9 pixels apart, leftwards from 6 inside the square's
    // top-right corner. The third would sit at right - 24, so it is not drawn.
    Strip.SetThumbSize(24);
    TFrameData data;
    data.Events() = {"a", "b", "c", "d", "e"};
    F.Document->SetFrameData(0, data);
    const QImage image = Strip.grab().toImage();
    const QRectF square = Strip.ThumbRect(0);
    auto diamondAt = [&](int32_t k) {
        return image.pixelColor(QPointF(square.right() - 6 - 9 * k, square.top() + 6).toPoint()).rgb() & 0xFFFFFF;
    };
    const TAlphaColor text = F.Theme->GetTokens().Colors.Text & 0xFFFFFF;
    EXPECT_EQ(diamondAt(0), text);
    EXPECT_EQ(diamondAt(1), text);
    EXPECT_NE(diamondAt(2), text) << "its centre would lie on the left edge";
}
