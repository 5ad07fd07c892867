#include "views/core/UDataEditorRules.h"

#include "model/UFrameData.h"
#include "model/ULocalization.h"

#include <gtest/gtest.h>

#include <array>

namespace qm {
namespace {

TFrameData BoxAndPoint()
{
    TFrameData data;
    data.Boxes().push_back(TFrameBox::Create("hit", TRect{2, 3, 6, 9}));
    data.Points().push_back(TFramePoint::Create("hand", TPoint{4, 5}));
    return data;
}

TEST(DataEditorRules, ShowsTheSelectedBoxOrPointOrTheHint)
{
    SetLanguage("it");
    const TFrameData data = BoxAndPoint();
    const TDataEditorState box = DataEditorState(&data, TFrameDataRef::Create(TFrameDataKind::Box, 0));
    EXPECT_EQ(box.Caption, "hit · posizione e dimensione");
    EXPECT_TRUE(box.ShowPosition);
    EXPECT_TRUE(box.ShowSize);
    EXPECT_EQ(box.EditorHeight, 78);
    EXPECT_EQ(box.CaptionHeight, 22);
    EXPECT_EQ(box.Rect.Left, 2);
    EXPECT_EQ(box.Rect.Width(), 4);
    EXPECT_EQ(box.Rect.Height(), 6);

    const TDataEditorState point = DataEditorState(&data, TFrameDataRef::Create(TFrameDataKind::Point, 0));
    EXPECT_EQ(point.Caption, "hand · posizione");
    EXPECT_FALSE(point.ShowSize);
    EXPECT_EQ(point.EditorHeight, 50);
    EXPECT_EQ(point.Rect.Left, 4);
    EXPECT_EQ(point.Rect.Width(), 1);

    // Nothing chosen, a stale index, an event, or no frame data: the hint alone.
    for (const TFrameDataRef& selection :
         {TFrameDataRef::None(), TFrameDataRef::Create(TFrameDataKind::Box, 1),
          TFrameDataRef::Create(TFrameDataKind::Event, 0)}) {
        const TDataEditorState hint = DataEditorState(&data, selection);
        EXPECT_EQ(hint.Caption, "Scegli un rettangolo o un punto con lo strumento Dati di gioco");
        EXPECT_FALSE(hint.ShowPosition);
        EXPECT_EQ(hint.EditorHeight, 34);
        EXPECT_EQ(hint.CaptionHeight, 34);
    }
    EXPECT_FALSE(DataEditorState(nullptr, TFrameDataRef::Create(TFrameDataKind::Box, 0)).ShowPosition);
}

TEST(DataEditorRules, TypedCoordinatesKeepABoxOnTheCanvasAndAPointUpToItsEdge)
{
    struct TCase {
        const char* Name;
        TFrameDataKind Kind;
        int32_t X, Y, W, H;
        TRect Box;     // the box afterwards
        TPoint Point;  // the point afterwards
    };
    const TCase cases[] = {
        {"plain move", TFrameDataKind::Box, 1, 1, 3, 3, {1, 1, 4, 4}, {4, 5}},
        {"width 0 stores 1", TFrameDataKind::Box, 1, 1, 0, 0, {1, 1, 2, 2}, {4, 5}},
        {"x beyond the canvas", TFrameDataKind::Box, 50, 2, 5, 2, {19, 2, 20, 4}, {4, 5}},
        {"cut at the right edge", TFrameDataKind::Box, 17, 0, 10, 30, {17, 0, 20, 10}, {4, 5}},
        {"point on the far edge", TFrameDataKind::Point, 20, 10, 1, 1, {2, 3, 6, 9}, {20, 10}},
        {"point beyond the canvas", TFrameDataKind::Point, 99, 99, 1, 1, {2, 3, 6, 9}, {20, 10}},
        {"an event changes nothing", TFrameDataKind::Event, 0, 0, 1, 1, {2, 3, 6, 9}, {4, 5}},
    };
    for (const TCase& c : cases) {
        TFrameData data = BoxAndPoint();
        ApplyDataCoordinates(data, TFrameDataRef::Create(c.Kind, 0), c.X, c.Y, c.W, c.H, 20, 10);
        const TRect& box = data.Boxes()[0].Rect;
        EXPECT_EQ((std::array{box.Left, box.Top, box.Right, box.Bottom}),
                  (std::array{c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom}))
            << c.Name;
        EXPECT_EQ(data.Points()[0].Pos, c.Point) << c.Name;
    }
    // An index that no longer exists changes nothing.
    TFrameData data = BoxAndPoint();
    ApplyDataCoordinates(data, TFrameDataRef::Create(TFrameDataKind::Box, 3), 0, 0, 1, 1, 20, 10);
    EXPECT_EQ(data.Boxes()[0].Rect.Left, 2);
}

} // namespace
} // namespace qm
