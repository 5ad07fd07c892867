// The pixel canvas driven with real mouse, wheel and key events on the offscreen platform:
// fit, zoom at a point, panning, a pencil stroke with its preview and undo step, guides
// pulled from the ruler, hover reports, and hover previews that never outlive their tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "tools/UCloneStampTool.h"
#include "tools/UPencilTool.h"
#include "tools/URectangleTool.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UViewTools.h"
#include "views/UPixelCanvasView.h"

using namespace qm;

namespace {

constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;

// A 32 x 32 document in a 400 x 300 canvas at scale 1: the fit gives zoom 6, origin (104, 54).
class CanvasViewTest : public ::testing::Test {
protected:
    CanvasViewTest() : Doc(TDocumentKind::Static, 32, 32), History(64 << 20), Context(&History)
    {
        Doc.Palette().Add(kRed, "");
        Doc.Palette().Add(kBlue, "");
        Context.SetDocument(&Doc);
        Context.SetPrimaryIndex(1);
        Context.SetSecondaryIndex(2);
        View.resize(400, 300);
        View.SetContext(&Context);
        View.SetDocument(&Doc);
        View.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&View));
    }
    ~CanvasViewTest() override
    {
        View.SetTool(nullptr);
        View.SetDocument(nullptr);
        View.SetContext(nullptr);
        Context.SetDocument(nullptr);
    }

    // The local centre of document pixel X, Y.
    QPoint At(int32_t X, int32_t Y) const
    {
        const TPointF p = View.DocToLocal(X + 0.5, Y + 0.5);
        return QPointF(p.X, p.Y).toPoint();
    }
    void Wheel(const QPointF& APos, int ADelta, Qt::KeyboardModifiers AShift = Qt::NoModifier)
    {
        QWheelEvent event(APos, View.mapToGlobal(APos), QPoint(), QPoint(0, ADelta), Qt::NoButton, AShift,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View, &event);
    }

    TSpriteDocument Doc;
    THistory History;
    TToolContext Context;
    TPixelCanvasView View;
};

// Writes down every call it gets, as "down 3,4 P Alt", "up ...", "key 13".
class TRecordingTool final : public TToolBase {
public:
    TRecordingTool(TToolContext& AContext, std::string AId, bool AWrites, std::vector<std::string>& ALog)
        : TToolBase(AContext, AId, "Prova"), FWrites(AWrites), FLog(ALog)
    {
    }
    bool GetWritesPixels() const override { return FWrites; }
    void PointerDown(const TToolPointer& P) override { Log("down", P); }
    void PointerUp(const TToolPointer& P) override { Log("up", P); }
    bool KeyDown(uint16_t AKey, TToolModifiers) override
    {
        FLog.push_back(GetId() + " key " + std::to_string(AKey));
        return false;
    }

private:
    void Log(const char* AWhat, const TToolPointer& P)
    {
        FLog.push_back(GetId() + " " + AWhat + " " + std::to_string(P.X) + "," + std::to_string(P.Y) +
                       (P.Button == TPointerButton::Primary ? " P" : " S") +
                       (P.Modifiers.Contains(TToolModifier::Alt) ? " Alt" : ""));
    }
    bool FWrites;
    std::vector<std::string>& FLog;
};

} // namespace

TEST_F(CanvasViewTest, FitsOnBindingAndZoomsWithTheWheelAboutThePointer)
{
    EXPECT_EQ(View.GetZoom(), 6);
    EXPECT_EQ(View.GetOrigin(), (TPointF{104, 54}));
    int zoomEvents = 0;
    View.OnZoomChange = [&](TPixelCanvasView&) { ++zoomEvents; };

    const QPointF pos(173, 121);
    const TPoint under = View.LocalToDoc({173, 121});
    Wheel(pos, 120, Qt::ControlModifier);  // modifiers play no part
    EXPECT_EQ(View.GetZoom(), 8);
    EXPECT_EQ(View.LocalToDoc({173, 121}), under);
    Wheel(pos, -120, Qt::ShiftModifier);
    Wheel(pos, -120);
    EXPECT_EQ(View.GetZoom(), 5);
    EXPECT_EQ(View.LocalToDoc({173, 121}), under);
    EXPECT_EQ(zoomEvents, 3);

    View.SetViewport(7, {10.4f, -3.6f});  // a stored view: taken as it is, rounded
    EXPECT_EQ(View.GetZoom(), 7);
    EXPECT_EQ(View.GetOrigin(), (TPointF{10, -4}));
    View.ZoomIn();
    EXPECT_EQ(View.GetZoom(), 8);
    View.FitToView();
    EXPECT_EQ(View.GetZoom(), 6);
}

TEST_F(CanvasViewTest, MiddleButtonSpaceBarAndHandToolPan)
{
    auto pencil = std::make_shared<TPencilTool>(Context);
    View.SetTool(pencil);
    QTest::mousePress(&View, Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&View, QPoint(130, 90));
    QTest::mouseRelease(&View, Qt::MiddleButton, Qt::NoModifier, QPoint(130, 90));
    EXPECT_EQ(View.GetOrigin(), (TPointF{134, 44}));

    View.SetSpacePan(true);
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&View, QPoint(90, 100));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(90, 100));
    View.SetSpacePan(false);
    EXPECT_EQ(View.GetOrigin(), (TPointF{124, 44}));

    View.SetTool(std::make_shared<THandTool>(Context));
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(&View, QPoint(205, 210));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(205, 210));
    EXPECT_EQ(View.GetOrigin(), (TPointF{129, 54}));
    EXPECT_FALSE(History.CanUndo());  // no pan painted anything
    EXPECT_EQ(View.GetZoom(), 6);
}

TEST_F(CanvasViewTest, PencilStrokeShowsWhileDrawingAndBecomesOneUndoStep)
{
    View.SetTool(std::make_shared<TPencilTool>(Context));
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At(3, 4));
    QTest::mouseMove(&View, At(6, 4));
    // The stroke shows from the working copy before anything reaches the document.
    EXPECT_EQ(View.Composite().GetPixel(5, 4), kRed);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(5, 4), 0);
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At(6, 4));
    for (int32_t x = 3; x <= 6; ++x) EXPECT_EQ(Doc.Cel(0, 0).GetPixel(x, 4), 1) << x;
    EXPECT_TRUE(History.CanUndo());

    // The right button paints the secondary colour.
    QTest::mousePress(&View, Qt::RightButton, Qt::NoModifier, At(10, 10));
    QTest::mouseRelease(&View, Qt::RightButton, Qt::NoModifier, At(10, 10));
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(10, 10), 2);
    EXPECT_EQ(View.Composite().GetPixel(10, 10), kBlue);

    History.Undo();
    History.Undo();
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(4, 4), 0);
    EXPECT_EQ(View.Composite().GetPixel(4, 4), 0u);  // the Pixels change recomposed the area
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(CanvasViewTest, HoverIsReportedOncePerPixelAndOnLeaving)
{
    std::vector<std::tuple<int32_t, int32_t, bool>> moves;
    View.OnCursorMove = [&](TPixelCanvasView&, int32_t X, int32_t Y, bool AInside) { moves.emplace_back(X, Y, AInside); };
    QTest::mouseMove(&View, At(2, 3));
    QTest::mouseMove(&View, At(2, 3) + QPoint(1, 1));  // the same document pixel
    QTest::mouseMove(&View, QPoint(5, 5));             // outside the document
    QTest::mouseMove(&View, At(0, 0));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&View, &leave);
    QApplication::sendEvent(&View, &leave);  // already outside: nothing
    const std::vector<std::tuple<int32_t, int32_t, bool>> expected{
        {2, 3, true}, {-17, -9, false}, {0, 0, true}, {0, 0, false}};
    EXPECT_EQ(moves, expected);
}

TEST_F(CanvasViewTest, GuidesArePulledFromTheRulerMovedAndDroppedBack)
{
    View.SetShowRulers(true);
    View.SetShowGuides(true);
    std::vector<std::vector<TGuide>> changes;
    View.OnGuidesChanged = [&](TPixelCanvasView&, const std::vector<TGuide>& AGuides) { changes.push_back(AGuides); };

    // Released over the ruler: nothing.
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    QTest::mouseMove(&View, QPoint(200, 10));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_TRUE(changes.empty());

    // Released inside at row boundary 12 (y = 54 + 12 * 6): a horizontal guide at 12.
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    QTest::mouseMove(&View, QPoint(200, 127));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 127));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::vector<TGuide>{TGuide::Create(false, 12)}));

    // The owner applies it; the guide can then be moved and dragged back onto the ruler.
    TGridSettings& grids = const_cast<TGridSettings&>(Doc.Grids());
    grids.Guides = changes[0];
    EXPECT_EQ(View.GuideAt({250, 128}), 0);
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(250, 126));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(250, 127));
    EXPECT_EQ(changes.size(), 1u);  // same position: no change
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(250, 126));
    QTest::mouseMove(&View, QPoint(250, 60));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(250, 12));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].empty());
    EXPECT_FALSE(History.CanUndo());  // the view never writes the document
}

TEST_F(CanvasViewTest, HoverPreviewIsDroppedOnLeavingAndOnToolChange)
{
    auto stamp = std::make_shared<TCloneStampTool>(Context);
    auto brush = std::make_unique<TPixelBuffer>(2, 2);
    brush->Clear(2);
    stamp->SetBrush(std::move(brush), "blu");
    View.SetTool(stamp);

    QTest::mouseMove(&View, At(8, 8));
    ASSERT_TRUE(Context.IsEditing());  // the stamp shows where it would land
    EXPECT_EQ(View.Composite().GetPixel(8, 8), kBlue);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&View, &leave);
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(View.Composite().GetPixel(8, 8), 0u);

    QTest::mouseMove(&View, At(9, 8));  // Qt drops a move to the same place
    ASSERT_TRUE(Context.IsEditing());
    View.SetTool(std::make_shared<TPencilTool>(Context));
    EXPECT_FALSE(Context.IsEditing());
    EXPECT_EQ(View.Composite().GetPixel(9, 8), 0u);
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(CanvasViewTest, RectangleDragAndEscapeHandledByTheToolEndsTheDrag)
{
    EXPECT_EQ(ToolKeyFromQtKey(Qt::Key_Escape), 27);
    EXPECT_EQ(ToolKeyFromQtKey(Qt::Key_Return), 13);
    EXPECT_EQ(ToolKeyFromQtKey(Qt::Key_Left), 37);
    EXPECT_EQ(ToolKeyFromQtKey(Qt::Key_F35), 0);
    View.SetTool(std::make_shared<TRectangleTool>(Context));
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At(1, 1));
    QTest::mouseMove(&View, At(4, 3));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At(4, 3));
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(1, 1), 1);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(4, 3), 1);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(2, 2), 0);  // an outline

    // Escape cancels the drag in the tool and ends it in the view: a new press is a new drag.
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At(10, 10));
    QTest::mouseMove(&View, At(14, 14));
    QTest::keyClick(&View, Qt::Key_Escape);
    EXPECT_EQ(View.Composite().GetPixel(14, 14), 0u);
    QTest::mousePress(&View, Qt::RightButton, Qt::NoModifier, At(20, 20));
    QTest::mouseRelease(&View, Qt::RightButton, Qt::NoModifier, At(20, 20));
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(14, 14), 0);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(20, 20), 2);
}

TEST_F(CanvasViewTest, AltSwapsInTheAlternateToolOnlyForPixelWritingTools)
{
    std::vector<std::string> log;
    auto writer = std::make_shared<TRecordingTool>(Context, "pen", true, log);
    auto picker = std::make_shared<TRecordingTool>(Context, "pick", false, log);
    View.SetTool(writer);
    View.SetAltTool(picker);
    QTest::mousePress(&View, Qt::LeftButton, Qt::AltModifier, At(2, 2));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At(2, 2));  // Alt let go: still the picker
    QTest::mousePress(&View, Qt::RightButton, Qt::NoModifier, At(3, 2));
    QTest::mouseRelease(&View, Qt::RightButton, Qt::NoModifier, At(3, 2));
    View.SetTool(picker);
    View.SetAltTool(writer);
    QTest::mousePress(&View, Qt::LeftButton, Qt::AltModifier, At(4, 2));  // no swap: Alt goes to the tool
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::AltModifier, At(4, 2));
    const std::vector<std::string> expected{"pick down 2,2 P Alt", "pick up 2,2 P",  "pen down 3,2 S",
                                            "pen up 3,2 S",        "pick down 4,2 P Alt", "pick up 4,2 P Alt"};
    EXPECT_EQ(log, expected);
    // Eight logical pixels of guide snapping reach at zoom 6: one document pixel.
    EXPECT_EQ(Context.GuideSnapDistance(), 1);
}

TEST_F(CanvasViewTest, DoubleClickConfirmsWithEnterOrEditsAGuide)
{
    std::vector<std::string> log;
    View.SetTool(std::make_shared<TRecordingTool>(Context, "poly", true, log));
    // The window system's order: press, release, press, double click, release.
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, At(5, 5));
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At(5, 5));
    const QPointF local = At(5, 5);
    QMouseEvent dblClick(QEvent::MouseButtonDblClick, local, View.mapToGlobal(local), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&View, &dblClick);
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At(5, 5));
    const std::vector<std::string> expected{"poly down 5,5 P", "poly up 5,5 P", "poly down 5,5 P", "poly up 5,5 P",
                                            "poly key 13"};
    EXPECT_EQ(log, expected);  // Enter after the second click's release

    View.SetShowGuides(true);
    const_cast<TGridSettings&>(Doc.Grids()).Guides = {TGuide::Create(true, 10)};
    int edited = -1;
    View.OnGuideEdit = [&](TPixelCanvasView&, int32_t AIndex) { edited = AIndex; };
    log.clear();
    QTest::mouseDClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(104 + 60, 150));
    EXPECT_EQ(edited, 0);
    for (const std::string& line : log) EXPECT_NE(line, "poly key 13");
}

TEST_F(CanvasViewTest, ZoomToolClicksStepAboutThePointer)
{
    View.SetTool(std::make_shared<TZoomTool>(Context));
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_EQ(View.GetZoom(), 8);
    QTest::mouseClick(&View, Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
    QTest::mouseClick(&View, Qt::LeftButton, Qt::AltModifier, QPoint(150, 150));
    EXPECT_EQ(View.GetZoom(), 5);
    QTest::mousePress(&View, Qt::MiddleButton, Qt::NoModifier, QPoint(150, 150));  // still pans
    QTest::mouseMove(&View, QPoint(160, 150));
    QTest::mouseRelease(&View, Qt::MiddleButton, Qt::NoModifier, QPoint(160, 150));
    EXPECT_EQ(View.GetZoom(), 5);
}
