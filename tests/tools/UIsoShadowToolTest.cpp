/*
 * Tests the cast-shadow tool. A press reads the shape from the document selection and paints the
 * secondary or primary colour along the shadow direction. Selected pixels are left alone, opaque
 * pixels are covered, and shadow falling off the cel is dropped. A press that changes nothing adds
 * no undo step. Without a selection, on a locked layer, or with isometric mode off, the tool
 * refuses with a status.
 */
#include <gtest/gtest.h>

#include <set>

#include "IsoToolFixture.h"
#include "model/USelection.h"
#include "tools/UIsoShadowTool.h"

using namespace qm;
using namespace qm::test;

namespace {

class IsoShadowTool : public TIsoToolFixture {
protected:
    // Builds a selection the size of the document holding only the given pixels, then installs it.
    void Select(std::initializer_list<TPoint> APixels)
    {
        auto selection = TSelection::Create(Document->Width(), Document->Height());
        for (const TPoint& p : APixels) selection->SetPixel(p.X, p.Y, true);
        Document->SetSelection(*selection);
    }
    void Press(TIsoShadowTool& ATool, TPointerButton AButton = TPointerButton::Primary)
    {
        // Every press lands at (5, 5). The shadow comes from the selection, not from the pointer
        // position.
        ATool.PointerDown(TToolPointer::Create(5, 5, AButton, {}));
    }
};

} // namespace

TEST_F(IsoShadowTool, NorthWestLightCastsTowardsTheLowerRight)
{
    TIsoShadowTool tool(Context);
    ASSERT_EQ(tool.GetOptions().size(), 1u);
    EXPECT_EQ(tool.GetOptions()[0]->Id(), "length");
    // The default length is 2, so each pixel casts two steps.
    EXPECT_EQ(tool.GetOptions()[0]->Value(), 2);
    Context.SetSecondaryIndex(4);
    // A 2 x 2 shape, a selected pixel where the first shadow step would fall, and one whose
    // shadow lies off the cel.
    Select({{20, 20}, {21, 20}, {20, 21}, {21, 21}, {36, 28}, {150, 5}});
    Cel().SetPixel(37, 28, 6);  // opaque pixels are covered too
    Press(tool, TPointerButton::Secondary);

    // Each step moves by (+16, +8). The 2 × 2 shape gives (36..37, 28..29), minus the selected
    // (36, 28), then (52..53, 36..37). Pixel (36, 28) itself casts (52, 36) and (68, 44).
    const std::set<std::pair<int32_t, int32_t>> shadow{{37, 28}, {36, 29}, {37, 29}, {52, 36},
                                                       {53, 36}, {52, 37}, {53, 37}, {68, 44}};
    for (int32_t y = 0; y < Cel().Height(); ++y)
        for (int32_t x = 0; x < Cel().Width(); ++x)
            EXPECT_EQ(Cel().GetPixel(x, y), shadow.count({x, y}) != 0 ? 4 : 0) << x << ", " << y;

    // A press that changes nothing adds nothing.
    Press(tool, TPointerButton::Secondary);
    ASSERT_TRUE(History.CanUndo());
    EXPECT_EQ(History.UndoDescription(), "Ombra proiettata");
    History.Undo();
    EXPECT_FALSE(History.CanUndo());
    // Undo restores the opaque pixel the shadow covered.
    EXPECT_EQ(Cel().GetPixel(37, 28), 6);
}

TEST_F(IsoShadowTool, Refusals)
{
    TIsoShadowTool tool(Context);
    Press(tool);
    // With no selection the tool asks for the shape first.
    EXPECT_EQ(LastStatus(), "Seleziona prima la sagoma che fa ombra (per esempio con la bacchetta magica)");

    Select({{20, 20}});
    Document->GetLayer(0).SetLocked(true);
    Press(tool);
    // A locked layer gets the same status as a hidden one.
    EXPECT_EQ(LastStatus(), "Il livello attivo è nascosto o bloccato");

    SetIso(false);
    Press(tool);
    EXPECT_EQ(LastStatus(), "Gli strumenti isometrici funzionano con la modalità isometrica attiva (menu Vista)");
    EXPECT_FALSE(History.CanUndo());
    EXPECT_TRUE(CelIsBlank());
}
