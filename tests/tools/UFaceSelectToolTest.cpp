#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IsoToolFixture.h"
#include "model/USelection.h"
#include "tools/UFaceSelectTool.h"

using namespace qm;
using namespace qm::test;

namespace {

class FaceSelectTool : public TIsoToolFixture {};

} // namespace

TEST_F(FaceSelectTool, IsAContiguousWandOnTheActiveLayer)
{
    TFaceSelectTool tool(Context);
    EXPECT_EQ(OptionIds(tool), (std::vector<std::string>{"mode", "tolerance"}));

    // Two blobs of 9 on the active layer; above it a layer with another colour at the clicked
    // pixel, which the selection ignores: it is taken from the active layer alone.
    Document->Palette().Add(0xFF808000u, "");
    FillRect(10, 10, 14, 14, 9);
    FillRect(20, 10, 24, 14, 9);
    Document->AddLayer("sopra", -1);
    Document->Cel(1, 0).SetPixel(12, 12, 4);
    tool.PointerDown(At(12, 12));
    EXPECT_EQ(Document->Selection().Count(), 16);
    EXPECT_TRUE(Document->Selection().Contains(13, 13));
    EXPECT_FALSE(Document->Selection().Contains(20, 10));
    EXPECT_EQ(History.UndoDescription(), "Selezione di faccia");

    SetIso(false);
    tool.PointerDown(At(22, 12));
    EXPECT_EQ(LastStatus(), "La selezione di faccia funziona con la modalità isometrica attiva (menu Vista)");
    EXPECT_EQ(Document->Selection().Count(), 16);
}
