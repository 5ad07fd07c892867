// The editing overlays painted straight onto a picture over a grey ground: frame-data boxes
// with their fill, labels and the previous frame's ghosts, point crosses and their labels.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "model/UFrameData.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "shell/UThemeTokens.h"
#include "tools/UToolContext.h"
#include "views/UCanvasEditingOverlays.h"

using namespace qm;

namespace {

constexpr QRgb kGround = 0xFF808080;

class EditingOverlaysTest : public ::testing::Test {
protected:
    EditingOverlaysTest() : Doc(TDocumentKind::Animation, 64, 48), History(1 << 20), Context(&History)
    {
        for (int i = 0; i < 3; ++i) Doc.AddFrame(-1, 100);
        TFrameDataTypes types;
        types.Add(TFrameDataType::Create("hit", TFrameDataKind::Box, 3));
        types.Add(TFrameDataType::Create("hand", TFrameDataKind::Point, 1));
        Doc.SetFrameDataTypes(types);
        Context.SetDocument(&Doc);
        State.Document = &Doc;
        State.Context = &Context;
        State.View.Zoom = 4;
        State.View.Origin = {20, 20};
        State.Width = 320;
        State.Height = 240;
    }
    ~EditingOverlaysTest() override { Context.SetDocument(nullptr); }

    QImage Paint()
    {
        QImage image(320, 240, QImage::Format_ARGB32);
        image.fill(kGround);
        QPainter painter(&image);
        PaintCanvasEditing(painter, DefaultThemeTokens(), State);
        return image;
    }
    // The frame's data; the context shows frame AFrame.
    void SetData(int32_t AFrame, const TFrameData& AData) { Doc.SetFrameData(AFrame, AData); }

    TSpriteDocument Doc;
    THistory History;
    TToolContext Context;
    TCanvasEditingState State;
};

int Channel(QRgb P, int AShift) { return static_cast<int>((P >> AShift) & 0xFF); }
bool Near(QRgb A, QRgb B, int ATolerance = 3)
{
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(A, shift) - Channel(B, shift)) > ATolerance) return false;
    return true;
}

} // namespace

TEST_F(EditingOverlaysTest, BoxesAreTintedOutlinedAndLabelledFrom44PixelsWide)
{
    TFrameData data;
    data.AddBox("hit", {2, 2, 12, 10});   // 40 logical pixels wide at zoom 4: no label
    data.AddBox("hit", {2, 20, 13, 28});  // 44: labelled
    SetData(0, data);
    const QImage image = Paint();
    const QRgb red = SlotColors[3];
    // Outline on boundary 2: y = 20 + 8 + 0.5, in the slot's colour.
    EXPECT_TRUE(Near(image.pixel(40, 28), red));
    // Inside: the colour at alpha $30 over the ground.
    const QRgb inside = image.pixel(50, 50);
    EXPECT_FALSE(Near(inside, kGround, 2));
    EXPECT_TRUE(Near(inside, qRgb((0x30 * qRed(red) + 0xCF * 0x80) / 255, (0x30 * qGreen(red) + 0xCF * 0x80) / 255,
                                  (0x30 * qBlue(red) + 0xCF * 0x80) / 255)));
    // The label's dark box sits at (left + 2, top + 2) only on the wider box.
    EXPECT_EQ(image.pixel(32, 33), inside);
    EXPECT_LT(qRed(image.pixel(32, 20 + 80 + 5)), 60);
}

TEST_F(EditingOverlaysTest, OnionGhostsOfThePreviousFrameAreDashedWithoutFill)
{
    TFrameData previous;
    previous.AddBox("hit", {10, 10, 30, 20});
    SetData(2, previous);
    SetData(3, TFrameData());
    Context.SetFrameIndex(3);
    State.ShownFrame = 3;
    State.OnionEnabled = true;
    QImage image = Paint();
    // Top side on boundary 10 (y = 60): dashed at 0.6 opacity, so some pixels and not others.
    int drawn = 0;
    for (int x = 62; x < 138; ++x) drawn += Near(image.pixel(x, 60), kGround, 2) ? 0 : 1;
    EXPECT_GT(drawn, 20);
    EXPECT_LT(drawn, 70);
    EXPECT_EQ(image.pixel(100, 70), kGround);  // no fill
    // Without the onion skin, or on frame 0, no ghosts.
    State.OnionEnabled = false;
    image = Paint();
    EXPECT_EQ(image.pixel(70, 60), kGround);
    EXPECT_EQ(image.pixel(90, 60), kGround);
}

TEST_F(EditingOverlaysTest, PointCrossesGrowWithTheZoomAndAreLabelledFromZoomSix)
{
    TFrameData data;
    data.SetPoint("hand", {20, 20});
    SetData(0, data);
    // Zoom 4: p = (100.5, 100.5), arms of 5, no label.
    QImage image = Paint();
    EXPECT_TRUE(Near(image.pixel(104, 100), SlotColors[1]));
    EXPECT_EQ(image.pixel(107, 100), kGround);
    EXPECT_EQ(image.pixel(110, 92), kGround);  // where a label would start
    // Zoom 8: p = (180.5, 180.5), arms of 8, the label at (p.x + 10, p.y - 10).
    State.View.Zoom = 8;
    image = Paint();
    EXPECT_TRUE(Near(image.pixel(187, 180), SlotColors[1]));
    EXPECT_LT(qRed(image.pixel(192, 172)), 60);
}
