/*
 * Tests for the layer panel. It draws one 26-pixel row per layer, top layer first, and turns
 * presses, double clicks, drags and keys into calls of its On callbacks without changing the
 * document. The column under a press decides between visibility, lock and selection. A double
 * click renames the layer, or edits its effect when it lands on the effect mark. The height
 * follows the bound document, and a theme change empties the glyph cache. The fixture's document
 * has three layers, and every callback is logged as a string.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "model/USpriteLayer.h"
#include "views/ULayerPanel.h"
#include "views/ViewsTestUtils.h"
#include "views/core/UPanelGeometry.h"

using namespace qm;

namespace {

class LayerPanelTest : public ::testing::Test {
protected:
    // Three layers, as the 78-pixel height expected later shows.
    LayerPanelTest() : F(1, 3)
    {
        // Only the width sticks; the panel sets its own height from the layer count.
        Panel.resize(200, 10);
        Panel.SetDocument(F.Document.get());
        Panel.SetTheme(F.Theme);
        // Builds a callback that logs AKind followed by the layer index.
        const auto record = [this](const char* AKind) {
            return [this, AKind](TLayerPanel&, int32_t ALayer) { Events.push_back(AKind + std::to_string(ALayer)); };
        };
        Panel.OnSelectLayer = record("select ");
        Panel.OnToggleVisible = record("visible ");
        Panel.OnToggleLock = record("lock ");
        Panel.OnRenameLayer = record("rename ");
        Panel.OnEditEffect = record("effect ");
        Panel.OnMoveLayer = [this](TLayerPanel&, int32_t AFrom, int32_t ATo) {
            Events.push_back("move " + std::to_string(AFrom) + ">" + std::to_string(ATo));
        };
        Panel.show();
    }
    // A point in the row of the layer.
    static QPoint At(int32_t ALayer, int32_t X) { return QPoint(X, (2 - ALayer) * 26 + 13); }
    // A real double click: a click, then the second press that arrives as a double click.
    void DoubleClick(QPoint APoint)
    {
        QTest::mouseClick(&Panel, Qt::LeftButton, {}, APoint);
        QTest::mouseDClick(&Panel, Qt::LeftButton, {}, APoint);
    }
    // Converts a plain key code to Qt::Key and clicks it on the panel.
    void Key(int AKey, Qt::KeyboardModifiers AModifiers = {}) { QTest::keyClick(&Panel, static_cast<Qt::Key>(AKey), AModifiers); }

    test::TViewFixture F;
    TLayerPanel Panel;
    std::vector<std::string> Events;
};

TLayerEffect SomeEffect(bool AHandEdited)
{
    TLayerEffect effect;
    effect.EffectId = "outline";
    effect.HandEdited = AHandEdited;
    return effect;
}

} // namespace

TEST_F(LayerPanelTest, HeightFollowsTheLayers)
{
    // 3 rows * 26 = 78, and a fourth layer gives 104.
    EXPECT_EQ(Panel.height(), 78);
    F.Document->AddLayer("L3", -1);
    EXPECT_EQ(Panel.height(), 104);
    TLayerPanel empty;
    EXPECT_EQ(empty.height(), 26) << "without a document one row";
    EXPECT_EQ(Panel.focusPolicy(), Qt::TabFocus);
}

TEST_F(LayerPanelTest, PressesToggleOrSelectByColumn)
{
    // With the top layer first, y 30 falls in layer 1's row. x 25 hits the visibility column and x
    // 26 the lock column. (50, 5) selects layer 2, and y 77, the last pixel row, selects layer 0.
    // A right press reports nothing but records the row.
    QTest::mousePress(&Panel, Qt::LeftButton, {}, QPoint(25, 30));
    QTest::mouseRelease(&Panel, Qt::LeftButton, {}, QPoint(25, 30));
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(26, 30));
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(50, 5));
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(120, 77));
    QTest::mouseClick(&Panel, Qt::RightButton, {}, QPoint(120, 40));
    EXPECT_EQ(Events, (std::vector<std::string>{"visible 1", "lock 1", "select 2", "select 0"}));
    EXPECT_EQ(Panel.LastRow(), 1) << "a right press still records the row";
    EXPECT_FALSE(Panel.hasFocus()) << "a press does not take the focus";
    EXPECT_EQ(F.Document->GetLayer(1).Visible(), true) << "the panel changes nothing itself";
}

TEST_F(LayerPanelTest, PressBelowTheRowsHitsNothing)
{
    // Two layers fill 52 pixels, so y 60 inside the forced 100-pixel height lies below every row.
    F.Document->DeleteLayer(2);
    Panel.setFixedHeight(100);
    QTest::mouseClick(&Panel, Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Panel.LastRow(), -1);
}

TEST_F(LayerPanelTest, DraggingTheBottomLayerToTheTop)
{
    // The press selects layer 0 and starts a drag from it. A 3-pixel move stays under the 4-pixel
    // threshold, while y 2 lies in the top row and targets layer 2.
    QTest::mousePress(&Panel, Qt::LeftButton, {}, At(0, 100));
    EXPECT_EQ(Panel.DragFrom(), 0);
    QTest::mouseMove(&Panel, At(0, 100) - QPoint(0, 3));
    EXPECT_EQ(Panel.DragTo(), 0) << "under 4 pixels there is no drag";
    QTest::mouseMove(&Panel, QPoint(100, 2));
    EXPECT_EQ(Panel.DragTo(), 2);
    // The drop line sits on the top row's top edge: rows 0 and 1 of the picture are accent.
    const QImage picture = Panel.grab().toImage();
    const QColor accent = QColor::fromRgba(F.Theme->GetTokens().Colors.Accent);
    EXPECT_EQ(picture.pixelColor(150, 0), accent);
    EXPECT_NE(picture.pixelColor(150, 26), accent);
    // y is clamped to the panel: 500 maps to the bottom layer 0 and -40 to the top layer 2. The
    // release reports the move and clears DragFrom.
    QTest::mouseMove(&Panel, QPoint(100, 500));
    EXPECT_EQ(Panel.DragTo(), 0) << "y is limited to the panel";
    QTest::mouseMove(&Panel, QPoint(100, -40));
    EXPECT_EQ(Panel.DragTo(), 2);
    QTest::mouseRelease(&Panel, Qt::LeftButton, {}, QPoint(100, -40));
    EXPECT_EQ(Events, (std::vector<std::string>{"select 0", "move 0>2"}));
    EXPECT_EQ(Panel.DragFrom(), -1);
}

TEST_F(LayerPanelTest, SmallMoveFiresNoMove)
{
    QTest::mousePress(&Panel, Qt::LeftButton, {}, At(1, 100));
    QTest::mouseMove(&Panel, At(1, 100) + QPoint(40, 3));
    QTest::mouseRelease(&Panel, Qt::LeftButton, {}, At(1, 100) + QPoint(40, 3));
    EXPECT_EQ(Events, (std::vector<std::string>{"select 1"}));
}

TEST_F(LayerPanelTest, DoubleClickRenamesOrEditsTheEffect)
{
    // Only layer 1 has an effect. The first click of each double click selects. On layer 1, x 118
    // lands on the 18-wide mark and edits the effect, while x 136 lies past it and renames. On
    // layer 0 with no effect, x 130 renames.
    F.Document->GetLayer(1).SetEffect(SomeEffect(false));
    DoubleClick(At(2, 100));
    DoubleClick(At(1, 200 - 82));
    DoubleClick(At(1, 200 - 64));
    DoubleClick(At(0, 200 - 70));
    EXPECT_EQ(Events, (std::vector<std::string>{"select 2", "rename 2", "select 1", "effect 1", "select 1",
                                                "rename 1", "select 0", "rename 0"}));
    EXPECT_EQ(Panel.DragFrom(), -1) << "the double click ends the drag";
}

TEST_F(LayerPanelTest, ALongNotePushesTheEffectMarkLeft)
{
    TSpriteLayer& layer = F.Document->GetLayer(1);
    layer.SetEffect(SomeEffect(false));
    // Without notes the mark sits at 118. A long note pushes it left, but not below 52, and a
    // double click 9 pixels into the moved mark still edits the effect.
    EXPECT_EQ(Panel.EffectSlotLeft(1), 200 - 82);
    layer.SetKind(TLayerKind::Reference);
    layer.SetOpacity(128);
    layer.SetBlendMode(TBlendMode::Multiply);
    const double slot = Panel.EffectSlotLeft(1);
    EXPECT_LT(slot, 200 - 82) << "\"rif. 50% Molt\" does not fit in 58 pixels";
    EXPECT_GE(slot, 52);
    DoubleClick(At(1, static_cast<int>(slot) + 9));
    EXPECT_EQ(Events.back(), "effect 1");
}

TEST_F(LayerPanelTest, KeysRaiseEventsForTheActiveLayer)
{
    Panel.setFocus();
    // From layer 2, Up fires nothing and Down selects 1. From layer 0, Down fires nothing and Up
    // selects 1. Shift+Up and Ctrl+Space fire nothing. Space, L and F2 toggle visibility, toggle
    // the lock and rename.
    Panel.SetActiveLayer(2);
    Key(Qt::Key_Up);
    EXPECT_TRUE(Events.empty()) << "Up on the top layer fires nothing";
    Key(Qt::Key_Down);
    Panel.SetActiveLayer(0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    Key(Qt::Key_Space);
    Key(Qt::Key_L);
    Key(Qt::Key_F2);
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Events, (std::vector<std::string>{"select 1", "select 1", "visible 0", "lock 0", "rename 0"}));
    EXPECT_EQ(Panel.GetActiveLayer(), 0) << "the panel never moves the highlight itself";
}

TEST_F(LayerPanelTest, ArrowsAreConsumedSoNoParentScrolls)
{
    // The event is marked ignored first, so isAccepted shows that the panel itself accepted the
    // arrow. An unhandled letter stays unaccepted.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    up.ignore();
    QApplication::sendEvent(&Panel, &up);
    EXPECT_TRUE(up.isAccepted());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&Panel, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(LayerPanelTest, PaintsIconsNamesMarksAndNotes)
{
    TSpriteLayer& top = F.Document->GetLayer(2);
    top.SetVisible(false);
    top.SetLocked(true);
    top.SetOpacity(128);
    top.SetKind(TLayerKind::Reference);
    top.SetBlendMode(TBlendMode::Multiply);
    F.Document->GetLayer(1).SetEffect(SomeEffect(false));
    F.Document->GetLayer(0).SetEffect(SomeEffect(true));
    Panel.SetActiveLayer(1);
    const TThemeColors colors = F.Theme->GetTokens().Colors;
    const QImage picture = Panel.grab().toImage();
    // Scans the area for the colour, comparing RGB only and ignoring alpha.
    const auto hasColour = [&](QRect AArea, TAlphaColor AColour) {
        for (int y = AArea.top(); y <= AArea.bottom(); ++y)
            for (int x = AArea.left(); x <= AArea.right(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == (AColour & 0xFFFFFF)) return true;
        return false;
    };
    // Top row: hidden eye and lock in their colours; middle row: the active row's fill.
    EXPECT_TRUE(hasColour(QRect(6, 0, 18, 26), colors.TextMuted));
    EXPECT_FALSE(hasColour(QRect(6, 0, 18, 26), colors.Text));
    EXPECT_TRUE(hasColour(QRect(28, 0, 18, 26), colors.AccentFg));
    EXPECT_TRUE(hasColour(QRect(28, 26, 18, 26), colors.TextMuted));
    EXPECT_EQ(picture.pixel(100, 27) & 0xFFFFFF, colors.SelectionBg & 0xFFFFFF);
    // Effect marks: by hand in the muted colour, else accent.
    EXPECT_TRUE(hasColour(QRect(118, 26, 18, 26), colors.AccentFg));
    EXPECT_TRUE(hasColour(QRect(118, 52, 18, 26), colors.TextMuted));
    EXPECT_FALSE(hasColour(QRect(118, 52, 18, 26), colors.AccentFg));
    EXPECT_FALSE(hasColour(QRect(118, 0, 18, 26), colors.AccentFg)) << "no effect, no mark";
    // Painting has cached more than four glyphs, and the token change below empties the cache.
    EXPECT_GT(Panel.CachedGlyphCount(), 4);
    TThemeTokens other = F.Theme->GetTokens();
    other.Colors.AccentFg = 0xFF123456;
    std::static_pointer_cast<TTheme>(F.Theme)->SetTokens(other);
    EXPECT_EQ(Panel.CachedGlyphCount(), 0) << "a theme change empties the glyph cache";
}

TEST_F(LayerPanelTest, RebindingMovesTheSubscription)
{
    // Five layers give 130. After rebinding, the first document's AddLayer no longer changes the
    // height.
    test::TViewFixture other(1, 5);
    Panel.SetDocument(other.Document.get());
    EXPECT_EQ(Panel.height(), 130);
    F.Document->AddLayer("x", -1);
    EXPECT_EQ(Panel.height(), 130) << "the old document is no longer followed";
    Panel.SetDocument(nullptr);
}
