// The pixel canvas driven with real mouse, wheel and key events on the offscreen platform:
// fit, zoom at a point, panning, a pencil stroke with its preview and undo step, a selection
// and a move, guides pulled from the ruler, hover reports, hover previews that never outlive
// their tool, and the editing overlays, guides and rulers checked on the rendered pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QPaintEvent>
#include <QWheelEvent>

#include <cmath>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/UTileset.h"
#include "model/USpriteDocument.h"
#include "shell/UThemeTokens.h"
#include "tools/UCloneStampTool.h"
#include "tools/UEyedropperTool.h"
#include "tools/UMoveTool.h"
#include "tools/UPencilTool.h"
#include "tools/URectangleTool.h"
#include "tools/USelectBoxTool.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"
#include "tools/UViewTools.h"
#include "views/UPixelCanvasView.h"

using namespace qm;

namespace {

constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;

// The view rendered as it is now, at scale 1.
QImage Shot(TPixelCanvasView& AView) { return AView.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// ATop over opaque ABottom at AOpacity.
TAlphaColor Over(TAlphaColor ATop, TAlphaColor ABottom, double AOpacity)
{
    const double a = AOpacity * (ATop >> 24) / 255.0;
    TAlphaColor result = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const double c = a * ((ATop >> shift) & 0xFF) + (1 - a) * ((ABottom >> shift) & 0xFF);
        result |= static_cast<TAlphaColor>(RoundHalfEven(c)) << shift;
    }
    return result;
}

// The pixel is AColor within ATolerance per channel.
::testing::AssertionResult PixelIs(const QImage& AImage, int X, int Y, TAlphaColor AColor, int ATolerance = 2)
{
    const QRgb p = AImage.pixel(X, Y);
    const int d = std::max({std::abs(qRed(p) - static_cast<int>((AColor >> 16) & 0xFF)),
                            std::abs(qGreen(p) - static_cast<int>((AColor >> 8) & 0xFF)),
                            std::abs(qBlue(p) - static_cast<int>(AColor & 0xFF))});
    if (d <= ATolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << X << "," << Y << " is " << std::hex << p << ", not " << AColor;
}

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
    const TThemeTokens tokens = DefaultThemeTokens();
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
    // Still over the ruler: the new guide is drawn dashed (it would be discarded) at boundary 0.
    QImage shot = Shot(View);
    int guidePixels = 0;
    for (int x = 300; x < 400; ++x) guidePixels += PixelIs(shot, x, 54, tokens.Overlay.Guide, 8) ? 1 : 0;
    EXPECT_GT(guidePixels, 20);
    EXPECT_LT(guidePixels, 90);
    QTest::mouseMove(&View, QPoint(200, 127));
    // Inside: solid at full opacity on row boundary 12 (y = 54 + 72 + 0.5), across the surround.
    shot = Shot(View);
    for (int x = 300; x < 400; x += 7) EXPECT_TRUE(PixelIs(shot, x, 126, tokens.Overlay.Guide)) << x;
    EXPECT_TRUE(PixelIs(shot, 350, 125, tokens.Colors.CanvasSurround));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 127));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::vector<TGuide>{TGuide::Create(false, 12)}));

    // The owner applies it; the guide can then be moved and dragged back onto the ruler.
    TGridSettings& grids = const_cast<TGridSettings&>(Doc.Grids());
    grids.Guides = changes[0];
    EXPECT_EQ(View.GuideAt({250, 128}), 0);
    // Shown guides are drawn at 0.9 opacity; the rulers cover the top and left bands with ticks
    // every 2 pixels (12 logical pixels at zoom 6) and longer ticks every 10.
    View.SetShowPixelGrid(false);
    QTest::mouseMove(&View, QPoint(390, 290));
    shot = Shot(View);
    EXPECT_TRUE(PixelIs(shot, 350, 126, Over(tokens.Overlay.Guide, tokens.Colors.CanvasSurround, 0.9)));
    EXPECT_TRUE(PixelIs(shot, 5, 5, tokens.Colors.BgPanel));     // the corner square
    EXPECT_TRUE(PixelIs(shot, 206, 15, tokens.Colors.BgPanel));  // between ticks
    EXPECT_TRUE(PixelIs(shot, 200, 15, tokens.Colors.TextMuted));  // minor tick at 16: x = 104 + 96
    EXPECT_TRUE(PixelIs(shot, 200, 11, tokens.Colors.BgPanel));    // minor ticks are 4 long
    EXPECT_TRUE(PixelIs(shot, 224, 11, tokens.Colors.TextMuted));  // major tick at 20
    EXPECT_TRUE(PixelIs(shot, 300, 17, tokens.Colors.Line));       // the band's inner border
    EXPECT_TRUE(PixelIs(shot, 17, 200, tokens.Colors.Line));
    EXPECT_TRUE(PixelIs(shot, 12, 54, tokens.Colors.TextMuted));  // the left ruler's 0
    EXPECT_TRUE(PixelIs(shot, 15, 60, tokens.Colors.BgPanel));
    // The guide runs under the rulers; in the band the ruler hides it.
    EXPECT_TRUE(PixelIs(shot, 5, 126, tokens.Colors.BgPanel));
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

TEST_F(CanvasViewTest, SelectionThenMoveChangeTheDocumentAndHistoryAsTheToolsSay)
{
    Doc.Cel(0, 0).SetPixel(3, 3, 1);
    Doc.Cel(0, 0).SetPixel(4, 3, 2);
    View.SetShowPixelGrid(false);
    const TThemeTokens tokens = DefaultThemeTokens();
    auto select = std::make_shared<TSelectBoxTool>(Context, false);
    View.SetTool(select);
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At(2, 2));
    QTest::mouseMove(&View, At(5, 4));
    // While the box is dragged its outline shows; the document is not selected yet.
    ASSERT_NE(Context.PreviewSelection(), nullptr);
    EXPECT_TRUE(Doc.Selection().IsEmpty());
    QImage shot = Shot(View);
    auto isOutline = [&](int X, int Y) {
        return PixelIs(shot, X, Y, tokens.Overlay.SelectionDark) || PixelIs(shot, X, Y, tokens.Overlay.SelectionLight);
    };
    // Top side on boundary 2 (y = 54 + 12), from x = 104 + 12 to 104 + 36.
    for (int x = 118; x < 139; ++x) EXPECT_TRUE(isOutline(x, 66)) << x;
    for (int y = 68; y < 77; ++y) EXPECT_TRUE(isOutline(140, y)) << y;  // right side on boundary 6, above the footprint
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At(5, 4));
    EXPECT_EQ(Context.PreviewSelection(), nullptr);
    EXPECT_EQ(Doc.Selection().Bounds(), (TRect{2, 2, 6, 5}));
    EXPECT_EQ(History.UndoDescription(), select->GetName());
    // The document's selection keeps its outline after the release.
    shot = Shot(View);
    EXPECT_TRUE(isOutline(120, 66));
    EXPECT_TRUE(isOutline(120, 84));  // bottom on boundary 5

    // The move tool lifts the selected pixels, shows them floating and drops them on release.
    auto move = std::make_shared<TMoveTool>(Context);
    View.SetTool(move);
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, At(3, 3));
    QTest::mouseMove(&View, At(6, 5));
    QTest::mouseMove(&View, At(8, 9));
    EXPECT_EQ(View.Composite().GetPixel(8, 9), kRed);
    EXPECT_EQ(View.Composite().GetPixel(3, 3), 0u);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(3, 3), 1);  // the document waits for the release
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At(8, 9));
    EXPECT_FALSE(Context.IsFloating());
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(8, 9), 1);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(9, 9), 2);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(3, 3), 0);
    EXPECT_EQ(Doc.Selection().Bounds(), (TRect{7, 8, 11, 11}));
    EXPECT_EQ(History.UndoDescription(), Translate("Sposta"));
    shot = Shot(View);
    EXPECT_TRUE(isOutline(104 + 8 * 6, 54 + 8 * 6));  // the outline follows the selection
    EXPECT_TRUE(PixelIs(shot, 120, 66, tokens.Colors.CheckerA) || PixelIs(shot, 120, 66, tokens.Colors.CheckerB));

    History.Undo();
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(3, 3), 1);
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(8, 9), 0);
    EXPECT_EQ(Doc.Selection().Bounds(), (TRect{2, 2, 6, 5}));
    EXPECT_EQ(View.Composite().GetPixel(3, 3), kRed);
    History.Undo();
    EXPECT_TRUE(Doc.Selection().IsEmpty());
    EXPECT_FALSE(History.CanUndo());
}

TEST_F(CanvasViewTest, FootprintOutlineAndItsSymmetryMirrorsUnderThePointer)
{
    View.SetShowPixelGrid(false);
    const TThemeTokens tokens = DefaultThemeTokens();
    Context.SetSymmetry(TSymmetryMode::Both);
    Context.SetAxisX2(32);
    Context.SetAxisY2(32);
    View.SetTool(std::make_shared<TPencilTool>(Context));
    QTest::mouseMove(&View, At(20, 20));
    QImage shot = Shot(View);
    // Pixel (20, 20) spans x 224..230 and y 174..180: the light line just outside, the dark one
    // just inside, one device pixel each.
    EXPECT_TRUE(PixelIs(shot, 223, 177, tokens.Overlay.BrushInner));
    EXPECT_TRUE(PixelIs(shot, 224, 177, tokens.Overlay.BrushOuter));
    EXPECT_TRUE(PixelIs(shot, 230, 177, tokens.Overlay.BrushInner));
    EXPECT_TRUE(PixelIs(shot, 229, 177, tokens.Overlay.BrushOuter));
    EXPECT_TRUE(PixelIs(shot, 227, 173, tokens.Overlay.BrushInner));
    EXPECT_TRUE(PixelIs(shot, 227, 174, tokens.Overlay.BrushOuter));
    // The axes are dashed along boundary 16 (x = 104 + 96).
    int axis = 0;
    for (int y = 60; y < 240; ++y) axis += PixelIs(shot, 200, y, tokens.Overlay.SymmetryAxis, 8) ? 1 : 0;
    EXPECT_GT(axis, 40);
    EXPECT_LT(axis, 170);
    // The mirror across x = 16 covers pixel 11 (x 170..176), at 0.45 opacity.
    const QRgb under = shot.pixel(168, 177);
    const TAlphaColor below = 0xFF000000u | (under & 0xFFFFFF);
    EXPECT_TRUE(PixelIs(shot, 169, 177, Over(tokens.Overlay.BrushInner, below, 0.45), 3));
    EXPECT_FALSE(PixelIs(shot, 169, 177, tokens.Overlay.BrushInner, 3));

    // The eyedropper writes no pixels: no mirrors; a space pan hides the footprint.
    View.SetTool(std::make_shared<TEyedropperTool>(Context));
    QTest::mouseMove(&View, At(20, 21));
    QTest::mouseMove(&View, At(20, 20));
    shot = Shot(View);
    EXPECT_TRUE(PixelIs(shot, 223, 177, tokens.Overlay.BrushInner));
    EXPECT_FALSE(PixelIs(shot, 169, 177, Over(tokens.Overlay.BrushInner, below, 0.45), 3));
    View.SetSpacePan(true);
    shot = Shot(View);
    EXPECT_FALSE(PixelIs(shot, 223, 177, tokens.Overlay.BrushInner));
    View.SetSpacePan(false);
}

TEST_F(CanvasViewTest, HiddenGuidesShowOnlyTheOneBeingPulledOut)
{
    View.SetShowRulers(true);
    View.SetShowPixelGrid(false);
    const TThemeTokens tokens = DefaultThemeTokens();
    const_cast<TGridSettings&>(Doc.Grids()).Guides = {TGuide::Create(true, 5)};
    std::vector<TGuide> result;
    View.OnGuidesChanged = [&](TPixelCanvasView&, const std::vector<TGuide>& AGuides) { result = AGuides; };
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, QPoint(5, 150));  // the left ruler
    QTest::mouseMove(&View, QPoint(199, 150));
    QImage shot = Shot(View);
    // The new vertical guide at boundary 16 (x = 104 + 96), solid; the hidden one at 5 is not drawn.
    for (int y = 30; y < 300; y += 10) EXPECT_TRUE(PixelIs(shot, 200, y, tokens.Overlay.Guide)) << y;
    EXPECT_FALSE(PixelIs(shot, 134, 250, tokens.Overlay.Guide, 20));
    // The rulers mark the hovered pixel's column (x = 104 + 16.5 * 6) and row in the accent colour.
    const TPoint hover = View.HoverPixel();
    const int markX = static_cast<int>(104 + (hover.X + 0.5) * 6), markY = static_cast<int>(54 + (hover.Y + 0.5) * 6);
    EXPECT_TRUE(PixelIs(shot, markX, 5, tokens.Colors.Accent) || PixelIs(shot, markX - 1, 5, tokens.Colors.Accent));
    EXPECT_TRUE(PixelIs(shot, 5, markY, tokens.Colors.Accent) || PixelIs(shot, 5, markY - 1, tokens.Colors.Accent));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, QPoint(199, 150));
    EXPECT_EQ(result, (std::vector<TGuide>{TGuide::Create(true, 5), TGuide::Create(true, 16)}));
    const_cast<TGridSettings&>(Doc.Grids()).Guides = result;  // the owner applies it: still hidden
    shot = Shot(View);
    EXPECT_FALSE(PixelIs(shot, 200, 250, tokens.Overlay.Guide, 20));
}

TEST_F(CanvasViewTest, FrameDataMeasuringLineAndPivotAreDrawnOverThePicture)
{
    View.SetShowPixelGrid(false);
    const TThemeTokens tokens = DefaultThemeTokens();
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 1));
    Doc.SetFrameDataTypes(types);
    TFrameData data;
    data.AddBox("hit", {2, 2, 12, 6});
    Doc.SetFrameData(0, data);
    Context.SetDataSelection(TFrameDataRef::Create(TFrameDataKind::Box, 0));
    const QImage plain = [&] {
        View.SetShowFrameData(false);
        QImage image = Shot(View);
        View.SetShowFrameData(true);
        return image;
    }();
    QImage shot = Shot(View);
    // Outline on boundary 2 (y = 66) in the slot's blue, the inside tinted, a handle on the
    // bottom-right pixel (11, 5), centred at (173.5, 87.5), filled in the light brush colour.
    EXPECT_TRUE(PixelIs(shot, 150, 66, SlotColors[1]));
    EXPECT_TRUE(PixelIs(shot, 160, 86, Over(SlotColors[1] & 0x30FFFFFFu, 0xFF000000u | plain.pixel(160, 86), 1)));
    EXPECT_TRUE(PixelIs(shot, 173, 87, tokens.Overlay.BrushInner));
    // The type name's dark label at (left + 2, top + 2).
    EXPECT_LT(qRed(shot.pixel(119, 80)), 90);

    // The measuring line from (20, 20) to (25, 20): a dark line under the axis colour through the
    // pixel centres, the start label left of A and below it.
    Context.SetOverlayLine({20, 20}, {25, 20});
    shot = Shot(View);
    EXPECT_TRUE(PixelIs(shot, 240, 177, tokens.Overlay.SymmetryAxis));
    EXPECT_TRUE(PixelIs(shot, 240, 176, tokens.Overlay.BrushInner));
    EXPECT_LT(qRed(shot.pixel(220, 186)), 60);
    Context.ClearOverlayLine();

    Context.SetPivot(20, 20);  // document point (10, 10), at (164, 114)
    shot = Shot(View);
    EXPECT_NE(shot.pixel(172, 114), plain.pixel(172, 114));
    EXPECT_NE(shot.pixel(164, 108), plain.pixel(164, 108));
    EXPECT_EQ(shot.pixel(180, 114), plain.pixel(180, 114));
}

TEST_F(CanvasViewTest, PixelGridLinesFallOnTheirDevicePixelsUpToTheLastEdge)
{
    const TThemeTokens tokens = DefaultThemeTokens();
    View.SetViewport(8, {72, 22});  // the 32 x 32 document covers x 72..327 and y 22..277
    const QImage shot = Shot(View);
    const TAlphaColor surround = tokens.Colors.CanvasSurround;
    // Column 328 and row 278 carry the lines of edges 32; nothing lies beyond them.
    EXPECT_TRUE(PixelIs(shot, 328, 100, Over(tokens.Colors.GridPixel, surround, 1)));
    EXPECT_TRUE(PixelIs(shot, 329, 100, surround));
    EXPECT_TRUE(PixelIs(shot, 150, 278, Over(tokens.Colors.GridPixel, surround, 1)));
    EXPECT_TRUE(PixelIs(shot, 150, 279, surround));
    // Inside, every 8th column and row is darker or lighter than its neighbours, the others not.
    EXPECT_NE(shot.pixel(72 + 8 * 5, 100), shot.pixel(72 + 8 * 5 + 1, 100));
    EXPECT_NE(shot.pixel(150, 22 + 8 * 7), shot.pixel(150, 22 + 8 * 7 + 1));
    EXPECT_EQ(shot.pixel(72 + 8 * 5 + 1, 100), shot.pixel(72 + 8 * 5 + 2, 100));
    View.SetShowPixelGrid(false);
    EXPECT_EQ(Shot(View).pixel(328, 100), shot.pixel(329, 100));
}

// Collects the regions the view is asked to repaint.
class TPaintSpy final : public QObject {
public:
    QRegion Painted;
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(AEvent)->region();
        return false;
    }
};

TEST_F(CanvasViewTest, HoverChangesRepaintTheRulersMarksNotJustTheFootprint)
{
    View.SetShowRulers(true);
    TPaintSpy spy;
    View.installEventFilter(&spy);
    QTest::mouseMove(&View, At(20, 20));
    QApplication::processEvents();
    spy.Painted = QRegion();
    QTest::mouseMove(&View, At(25, 22));
    QApplication::processEvents();
    // The old mark (x = 104 + 20.5 * 6) goes and the new one (104 + 25.5 * 6) comes, in both bands.
    EXPECT_TRUE(spy.Painted.contains(QPoint(227, 5)));
    EXPECT_TRUE(spy.Painted.contains(QPoint(257, 5)));
    EXPECT_TRUE(spy.Painted.contains(QPoint(5, 54 + 133)));
    // Leaving clears the marks.
    spy.Painted = QRegion();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&View, &leave);
    QApplication::processEvents();
    EXPECT_TRUE(spy.Painted.contains(QPoint(257, 5)));
    View.removeEventFilter(&spy);
}

TEST_F(CanvasViewTest, AQuickSecondClickArrivingAsADoubleClickIsASecondPress)
{
    View.SetTool(std::make_shared<TPencilTool>(Context));
    QTest::mouseClick(&View, Qt::LeftButton, Qt::NoModifier, At(7, 7));
    ASSERT_EQ(Doc.Cel(0, 0).GetPixel(7, 7), 1);
    // The second click of a double click may come as the double click alone; it still paints.
    Context.SetPrimaryIndex(2);
    QTest::mouseDClick(&View, Qt::LeftButton, Qt::NoModifier, At(7, 7));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, At(7, 7));
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(7, 7), 2);
    History.Undo();
    EXPECT_EQ(Doc.Cel(0, 0).GetPixel(7, 7), 1) << "two dabs, two undo steps";
}

TEST_F(CanvasViewTest, PanningNeverPushesTheWholeDocumentOutOfView)
{
    View.SetTool(std::make_shared<TPencilTool>(Context));
    for (const QPoint end : {QPoint(399, 299), QPoint(0, 0)}) {
        // Several drags towards one corner: each is held back at the edge.
        for (int i = 0; i < 4; ++i) {
            const QPoint start = end.x() == 0 ? QPoint(399, 299) : QPoint(0, 0);
            QTest::mousePress(&View, Qt::MiddleButton, Qt::NoModifier, start);
            QTest::mouseMove(&View, end);
            QTest::mouseRelease(&View, Qt::MiddleButton, Qt::NoModifier, end);
        }
        const TPointF a = View.DocToLocal(0, 0);
        const TPointF b = View.DocToLocal(32, 32);
        EXPECT_GE(std::min<double>(b.X, 400) - std::max<double>(a.X, 0), 32) << end.x();
        EXPECT_GE(std::min<double>(b.Y, 300) - std::max<double>(a.Y, 0), 32) << end.x();
    }
}

// At a reduced level the picture is drawn already laid over the checkerboard: the pattern stays
// fixed to the control when the picture pans, and translucent pixels drawn later blend over it.
TEST_F(CanvasViewTest, AReducedPictureKeepsTheCheckerboardFixedToTheControl)
{
    constexpr TAlphaColor halfRed = 0x80FF0000u;
    TSpriteDocument big(TDocumentKind::Static, 2048, 2048);
    const uint8_t index = big.Palette().Add(halfRed, "");
    Context.SetDocument(&big);
    View.SetDocument(&big);
    View.FitToView();
    View.ZoomIn();
    ASSERT_EQ(View.GetZoom(), -8);
    const TThemeTokens tokens = DefaultThemeTokens();
    const auto checker = [&](int X, int Y) { return (X / 8 + Y / 8) % 2 == 0 ? tokens.Colors.CheckerA : tokens.Colors.CheckerB; };
    const auto expectPattern = [&](const char* AWhen) {
        const QImage shot = Shot(View);
        const TPointF a = View.DocToLocal(0, 0), b = View.DocToLocal(2048, 2048);
        for (int y = static_cast<int>(a.Y) + 1; y < static_cast<int>(b.Y) - 1; y += 5)
            for (int x = static_cast<int>(a.X) + 1; x < static_cast<int>(b.X) - 1; x += 7)
                ASSERT_TRUE(PixelIs(shot, x, y, checker(x, y), 0)) << AWhen;
    };
    expectPattern("fitted");
    QTest::mousePress(&View, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 150));
    QTest::mouseMove(&View, QPoint(205, 153));
    QTest::mouseRelease(&View, Qt::MiddleButton, Qt::NoModifier, QPoint(205, 153));
    QTest::mouseMove(&View, QPoint(2, 2));  // the pointer's footprint off the picture
    expectPattern("panned");

    for (int32_t y = 1008; y < 1040; ++y)
        for (int32_t x = 1008; x < 1040; ++x) big.Cel(0, 0).SetPixel(x, y, index);
    big.NotifyPixelsChanged(0, 0, {1008, 1008, 1040, 1040});
    const QPoint middle = QPointF(View.DocToLocal(1024, 1024).X, View.DocToLocal(1024, 1024).Y).toPoint();
    EXPECT_TRUE(PixelIs(Shot(View), middle.x(), middle.y(), Over(halfRed, checker(middle.x(), middle.y()), 1.0)));
    View.SetDocument(&Doc);
    Context.SetDocument(&Doc);
}

// A zoomed picture lies over the checkerboard in bands of rows: a transparent one shows the
// pattern fixed to the control on every row from its top edge to its bottom edge.
TEST_F(CanvasViewTest, AZoomedTransparentPictureShowsTheCheckerboardOnEveryRow)
{
    TSpriteDocument tall(TDocumentKind::Static, 30, 70);
    Context.SetDocument(&tall);
    View.SetDocument(&tall);
    View.FitToView();
    ASSERT_GE(View.GetZoom(), 3);
    const TThemeTokens tokens = DefaultThemeTokens();
    const auto checker = [&](int X, int Y) { return (X / 8 + Y / 8) % 2 == 0 ? tokens.Colors.CheckerA : tokens.Colors.CheckerB; };
    const auto expectPattern = [&](const char* AWhen) {
        const QImage shot = Shot(View);
        const TPointF a = View.DocToLocal(0, 0), b = View.DocToLocal(30, 70);
        const int top = std::max(0, static_cast<int>(std::ceil(a.Y))), bottom = std::min(shot.height(), static_cast<int>(b.Y));
        const int left = std::max(0, static_cast<int>(std::ceil(a.X))), right = std::min(shot.width(), static_cast<int>(b.X));
        ASSERT_GT(bottom - top, 3 * 64) << AWhen;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; x += 5) ASSERT_TRUE(PixelIs(shot, x, y, checker(x, y), 0)) << AWhen << " " << x << "," << y;
    };
    expectPattern("fitted");
    // Zoomed in past the control's edges: the rows on the control still show it.
    View.ZoomIn();
    View.ZoomIn();
    ASSERT_LT(View.DocToLocal(0, 0).Y, 0);
    expectPattern("zoomed in");
    View.SetDocument(&Doc);
    Context.SetDocument(&Doc);
}

TEST_F(CanvasViewTest, FitShowsADocumentLargerThanTheViewWhole)
{
    TSpriteDocument big(TDocumentKind::Static, 2048, 2048);
    big.Palette().Add(kRed, "");
    // Red blocks in two corners, large enough to cover a screen pixel at any reduced level.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            big.Cel(0, 0).SetPixel(x, y, 1);
            big.Cel(0, 0).SetPixel(2047 - x, 2047 - y, 1);
        }
    Context.SetDocument(&big);
    View.SetDocument(&big);
    View.FitToView();
    EXPECT_EQ(View.GetZoom(), -10);  // 1/10: 205 x 205 fits 352 x 252, 1/8 (256) does not
    const TPointF a = View.DocToLocal(0, 0);
    const TPointF b = View.DocToLocal(2048, 2048);
    EXPECT_GE(a.X, 0);
    EXPECT_GE(a.Y, 0);
    EXPECT_LE(b.X, 400);
    EXPECT_LE(b.Y, 300);
    // Both corner pixels show on screen.
    const QImage shot = Shot(View);
    EXPECT_TRUE(PixelIs(shot, static_cast<int>(a.X), static_cast<int>(a.Y), kRed));
    EXPECT_TRUE(PixelIs(shot, static_cast<int>(b.X) - 1, static_cast<int>(b.Y) - 1, kRed));
    // A block drawn while the view is reduced shows at once, and again at the next level.
    const TPointF middle = View.DocToLocal(1024, 1024);
    EXPECT_FALSE(PixelIs(shot, static_cast<int>(middle.X), static_cast<int>(middle.Y), kRed));
    for (int32_t y = 1008; y < 1040; ++y)
        for (int32_t x = 1008; x < 1040; ++x) big.Cel(0, 0).SetPixel(x, y, 1);
    big.NotifyPixelsChanged(0, 0, {1008, 1008, 1040, 1040});
    EXPECT_TRUE(PixelIs(Shot(View), static_cast<int>(middle.X), static_cast<int>(middle.Y), kRed));
    View.ZoomIn();
    EXPECT_EQ(View.GetZoom(), -8);
    const TPointF zoomedMiddle = View.DocToLocal(1024, 1024);
    EXPECT_TRUE(PixelIs(Shot(View), static_cast<int>(zoomedMiddle.X), static_cast<int>(zoomedMiddle.Y), kRed));
    View.SetDocument(&Doc);
    Context.SetDocument(&Doc);
}
