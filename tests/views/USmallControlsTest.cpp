/*
 * Covers four small views: the pixel icon and its cached image, the direction rose that picks
 * facings, the normal picker that picks indices with the mouse, and the timer that drives
 * animation playback. RoseTest sets up a four-direction document whose walk animation has tags
 * facing south and east, and it records every facing the rose reports through OnPick. Each test
 * reads its results from grabbed images, geometry helpers or the shared context.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "model/UAnimTags.h"
#include "views/UAnimationPlayerTimer.h"
#include "views/UDirectionRose.h"
#include "views/UNormalPicker.h"
#include "views/UPixelIcon.h"
#include "views/ViewsTestUtils.h"
#include "views/core/UAnimationPlayer.h"

using namespace qm;

TEST(PixelIconTest, DefaultsAndCacheFollowTheThemeColour)
{
    // A fresh icon shows the pencil glyph at 16 by 16 and lets mouse events pass through to its
    // parent.
    TPixelIcon icon;
    EXPECT_EQ(icon.GetIcon(), TIconId::Pencil);
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_TRUE(icon.testAttribute(Qt::WA_TransparentForMouseEvents));
    auto theme = std::make_shared<TTheme>(DefaultThemeTokens());
    icon.SetTheme(theme);
    icon.SetColorRole(TIconColorRole::AccentFg);
    EXPECT_EQ(icon.IconColor(), theme->GetTokens().Colors.AccentFg);
    // Grabbing paints the icon, which fills its cache. Pixel (11, 1) is one that the pencil glyph
    // colours.
    const QImage painted = icon.grab().toImage();
    EXPECT_EQ(icon.CachedImage().size(), QSize(16, 16));
    EXPECT_EQ(painted.pixelColor(11, 1).rgb() & 0xFFFFFF, theme->GetTokens().Colors.AccentFg & 0xFFFFFF);
    TThemeTokens other = theme->GetTokens();
    other.Colors.AccentFg = 0xFF102030;
    theme->SetTokens(other);
    // Changing the theme's tokens must invalidate the cache, so the next paint redraws in the new
    // colour instead of reusing the old image.
    icon.grab();
    EXPECT_EQ(icon.CachedImage().pixel(11, 1), 0xFF102030u);
}

TEST(PixelIconTest, ImageScalesByWholeNumbers)
{
    // Scale 2 doubles the 16-pixel glyph to 32. RoundHalfEven sends ties to the even neighbour, so
    // both 1.5 and 2.5 give 2.
    EXPECT_EQ(IconImage(TIconId::Play, 0xFFFFFFFF, 2).size(), QSize(32, 32));
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
}

namespace {

class RoseTest : public ::testing::Test {
protected:
    RoseTest() : F(4)
    {
        TDirectionSettings directions;
        directions.Count = TDirectionCount::Four;
        F.Document->SetDirections(directions);
        // Frames 0–1 face south and frames 2–3 face east; west and north have no tag of their own.
        F.Document->AddTag("walk", 0, 1, TAnimDirection::Forward).SetFacing(TFacing::S);
        F.Document->AddTag("walk", 2, 3, TAnimDirection::Forward).SetFacing(TFacing::E);
        Rose.resize(132, 132);
        Rose.SetDocument(F.Document.get());
        Rose.SetContext(&F.Context);
        Rose.SetTheme(F.Theme);
        Rose.SetAnimation("walk");
        Rose.OnPick = [this](TDirectionRose&, TFacing AFacing) { Picks.push_back(AFacing); };
        Rose.show();
    }
    // Returns the centre of a cell in the 3 by 3 grid, where row 0 is the top row.
    QPoint Cell(int32_t ARow, int32_t AColumn) const { return Rose.CellRect(ARow, AColumn).center().toPoint(); }
    test::TViewFixture F;
    TDirectionRose Rose;
    std::vector<TFacing> Picks;
};

} // namespace

TEST_F(RoseTest, GeometryAndPicksOfActiveFacingsOnly)
{
    EXPECT_EQ(TDirectionRose().height(), 132);
    // With a 4-pixel border, each cell is (132 − 8) / 3 ≈ 41.33 wide and is inset 2 on every side.
    // So cell (0, 0) starts at 6 and is 37.33 across.
    EXPECT_EQ(Rose.CellRect(0, 0), QRectF(4 + 2, 4 + 2, 41.333333333333336 - 4, 41.333333333333336 - 4));
    EXPECT_EQ(TDirectionRose::FacingOfCell(0, 2), TFacing::NE);
    // Only the active facings of the four-way setup are picked. NE, the centre cell and a right
    // click on S are all ignored, which leaves E and N.
    QTest::mouseClick(&Rose, Qt::LeftButton, {}, Cell(0, 2));
    QTest::mouseClick(&Rose, Qt::LeftButton, {}, Cell(1, 1));
    QTest::mouseClick(&Rose, Qt::LeftButton, {}, Cell(1, 2));
    QTest::mouseClick(&Rose, Qt::RightButton, {}, Cell(2, 1));
    QTest::mouseClick(&Rose, Qt::LeftButton, {}, Cell(0, 1));
    EXPECT_EQ(Picks, (std::vector<TFacing>{TFacing::E, TFacing::N}));
}

TEST_F(RoseTest, OwnTagsFillMirroredOutlineMissingDash)
{
    // Frame 0 lies in the south tag, so S is drawn as the current facing.
    F.Context.SetFrameIndex(0);
    const QImage image = Rose.grab().toImage();
    const TThemeColors colors = F.Theme->GetTokens().Colors;
    // Samples a point 6 pixels below a cell's top and ADx pixels in from its left edge.
    auto at = [&](int32_t ARow, int32_t AColumn, double ADx) {
        const QRectF cell = Rose.CellRect(ARow, AColumn);
        return image.pixelColor(QPointF(cell.left() + ADx, cell.top() + 6).toPoint()).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(at(2, 1, 6), colors.Accent & 0xFFFFFF) << "S holds the current frame";
    EXPECT_EQ(at(1, 2, 6), colors.BgHover & 0xFFFFFF) << "E has its own tag";
    EXPECT_NE(at(1, 0, 6), colors.BgHover & 0xFFFFFF) << "W is only mirrored: outlined, not filled";
}

TEST(NormalPickerTest, GeometryAndPicking)
{
    test::TViewFixture f;
    TNormalPicker picker;
    // The default height is 168. In a 200-wide picker the centre is (100, 84), which is where
    // index 1 sits.
    EXPECT_EQ(picker.height(), 168);
    picker.resize(200, 168);
    picker.SetContext(&f.Context);
    picker.show();
    EXPECT_NEAR(picker.DotRadius(), 7.14, 1e-9);
    EXPECT_NEAR(picker.RingRadius(), 74.86, 1e-9);
    EXPECT_EQ(picker.IndexCentre(1), QPointF(100, 84));
    // A point 11 pixels below the centre still hits index 1, while a point outside the widget
    // gives 0.
    EXPECT_EQ(picker.IndexAt(QPointF(100, 84 + 11)), 1);
    EXPECT_EQ(picker.IndexAt(QPointF(100 + 200, 84)), 0);
    // A left click sets the primary index and a right click the secondary; the middle button
    // changes neither.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(100, 84));
    EXPECT_EQ(f.Context.NormalPrimary(), 1);
    const QPoint tilted = picker.IndexCentre(20).toPoint();
    QTest::mouseClick(&picker, Qt::RightButton, {}, tilted);
    EXPECT_EQ(f.Context.NormalSecondary(), 20);
    QTest::mouseClick(&picker, Qt::MiddleButton, {}, QPoint(100, 84));
    EXPECT_EQ(f.Context.NormalSecondary(), 20);
}

TEST(AnimationPlayerTimerTest, TheQtTimerStepsThePlayerAndStopsWithIt)
{
    test::TViewFixture f(3);
    // Every frame lasts 10, and that becomes the Qt timer's interval once playback starts.
    for (int32_t i = 0; i < 3; ++i) f.Document->SetFrameDuration(i, 10);
    TAnimationPlayer player;
    TAnimationPlayerTimer driver(player);
    player.SetDocument(f.Document.get());
    player.SetLoop(false);
    std::vector<int32_t> frames;
    player.OnFrame = [&](TAnimationPlayer&, int32_t AFrame) { frames.push_back(AFrame); };
    player.Play(0);
    EXPECT_TRUE(driver.Timer().isActive());
    EXPECT_EQ(driver.Timer().interval(), 10);
    // Without looping, playback reports frames 0, 1 and 2 and then stops. The wait is capped at 2
    // seconds, and the timer must stop along with the player.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.GetPlaying(); }, 2000));
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(driver.Timer().isActive());
}
