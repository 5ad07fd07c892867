// The eyedropper: layer and image sampling, buttons, dragging, normals and reference layers.

#include "tools/UEyedropperTool.h"

#include <cmath>

#include "algorithms/UPaletteMapping.h"
#include "ToolTestFixture.h"

namespace qm::test {
namespace {

class EyedropperTest : public TToolTest {
protected:
    TEyedropperTool Eyedropper{Context};
};

TEST_F(EyedropperTest, DescribesItself)
{
    EXPECT_EQ(Eyedropper.GetId(), "eyedropper");
    EXPECT_EQ(Eyedropper.GetName(), "Contagocce");
    EXPECT_FALSE(Eyedropper.GetWritesPixels());
    ASSERT_EQ(Eyedropper.GetOptions().size(), 1u);
    EXPECT_EQ(Eyedropper.GetOptions()[0]->Id(), "sample");
    EXPECT_EQ(Eyedropper.GetOptions()[0]->Value(), 1);
}

TEST_F(EyedropperTest, PicksTheButtonsColourFromTheImageOrTheLayer)
{
    // A second layer is added for the samples; SetRows with index 1 fills it, while layer 0 stays
    // the active one.
    Doc().AddLayer("sopra", -1);
    SetRows({"45"}, 0);
    SetRows({".7"}, 1);
    Context.SetLayerIndex(0);

    // With the default sample value of 1, the pointer reads the visible image: (1, 0) shows the 7
    // from the upper layer, and (0, 0) shows the active layer's 4 because the upper layer is
    // transparent there.
    Eyedropper.PointerDown(At(1, 0));
    EXPECT_EQ(Context.PrimaryIndex(), 7) << "the visible image by default";
    Eyedropper.PointerMove(At(0, 0));
    EXPECT_EQ(Context.PrimaryIndex(), 4) << "dragging keeps picking";
    Eyedropper.PointerUp(At(0, 0));

    // With sample value 0, the tool reads only the active layer, so (1, 0) gives 5 even though 7
    // is drawn above it.
    Eyedropper.GetOptions()[0]->SetValue(0);
    Click(Eyedropper, 1, 0, TPointerButton::Secondary);
    EXPECT_EQ(Context.SecondaryIndex(), 5);
    EXPECT_EQ(Context.PrimaryIndex(), 4);

    Click(Eyedropper, 3, 3);
    EXPECT_EQ(Context.PrimaryIndex(), 0) << "a transparent pixel makes the colour transparent";
    Context.SetPrimaryIndex(6);
    // Both points lie outside the fixture's canvas.
    Click(Eyedropper, 8, 0);
    Click(Eyedropper, 0, -1);
    EXPECT_EQ(Context.PrimaryIndex(), 6) << "outside the canvas nothing is picked";
    EXPECT_FALSE(History.CanUndo());
    // Picking opens no edit at all, so no EditEnded event is sent.
    EXPECT_EQ(CountEvents(TToolContextEventKind::EditEnded), 0);
}

TEST_F(EyedropperTest, OnANormalsLayerPicksTheNormalIndex)
{
    Doc().GetLayer(0).SetKind(TLayerKind::Normals);
    SetRows({"9"});
    // On a normals layer the picked index goes to the normal slot of the button, and the secondary
    // colour index keeps its value.
    Click(Eyedropper, 0, 0, TPointerButton::Secondary);
    EXPECT_EQ(Context.NormalSecondary(), 9);
    EXPECT_EQ(Context.SecondaryIndex(), 2);
}

TEST_F(EyedropperTest, OnAReferenceLayerPicksTheNearestPaletteColour)
{
    TSpriteLayer& layer = Doc().GetLayer(0);
    // Entry 3 of the fixture's palette exactly, a colour between entries, and a half
    // transparent pixel.
    const TAlphaColor between = 0xFF232323u;
    layer.SetReference(TReferenceImage::Create(3, 1, {0xFF5A5A5Au, between, 0x7FFFFFFFu}));
    layer.SetKind(TLayerKind::Reference);

    Click(Eyedropper, 0, 0);
    EXPECT_EQ(Context.PrimaryIndex(), 3);
    EXPECT_EQ(LastStatus(), "Colore più vicino: 3 (differenza 0)");

    // The expected index and the difference come from the same helpers: the nearest palette entry,
    // and the square root of ColorDistance rounded half to even.
    Click(Eyedropper, 1, 0, TPointerButton::Secondary);
    const uint8_t nearest = NearestPaletteIndex(Doc().Palette(), between);
    EXPECT_EQ(Context.SecondaryIndex(), nearest);
    const int32_t difference = RoundHalfEven(std::sqrt(ColorDistance(between, Doc().Palette().GetColor(nearest))));
    EXPECT_EQ(LastStatus(), "Colore più vicino: " + std::to_string(nearest) + " (differenza " +
                                std::to_string(difference) + ")");

    // The events are cleared so the count covers only the click on the half-transparent pixel.
    // That pixel gives index 0 and no status.
    Events.clear();
    Click(Eyedropper, 2, 0);
    EXPECT_EQ(Context.PrimaryIndex(), 0);
    EXPECT_EQ(CountEvents(TToolContextEventKind::Status), 0);
}

} // namespace
} // namespace qm::test
