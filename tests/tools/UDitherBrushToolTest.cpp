// The dither brush: two colours in an ordered pattern fixed to canvas coordinates.

#include "tools/UDitherBrushTool.h"

#include "algorithms/UPaletteMapping.h"
#include "ToolTestFixture.h"

namespace qm::test {
namespace {

// SetOption forwards to the base helper by option id, so the cases do not depend on the order of
// the options.
class DitherBrushTest : public TToolTest {
protected:
    void SetOption(const std::string& AId, int32_t AValue) { TToolTest::SetOption(Brush, AId, AValue); }

    TDitherBrushTool Brush{Context};
};

TEST_F(DitherBrushTest, DescribesItself)
{
    EXPECT_EQ(Brush.GetId(), "dither-brush");
    EXPECT_EQ(Brush.GetName(), "Pennello a dithering");
    EXPECT_EQ(OptionIds(Brush), (std::vector<std::string>{"size", "shape", "pattern", "density"}));
    // Option 0 is the size option.
    EXPECT_EQ(Brush.GetOptions()[0]->Value(), 4) << "the brush starts larger than the pencil";
    EXPECT_EQ(Brush.GetOptions()[2]->Choices(),
              (std::vector<std::string>{"Scacchiera", "Bayer 2×2", "Bayer 4×4", "Bayer 8×8"}));
    EXPECT_EQ(Brush.GetOptions()[3]->Value(), 50);
    EXPECT_EQ(Brush.GetKeyHints().size(), 1u);
}

TEST_F(DitherBrushTest, DensityDecidesTheShareOfTheOtherColour)
{
    // Each case clicks at (1, 1) on a fresh 4 x 4 cel. The expected rows have all 16 pixels
    // painted, so the default size-4 stamp covers the whole cel and the rows show the pattern
    // itself.
    const struct {
        const char* name;
        int32_t pattern;
        int32_t density;
        TPointerButton button;
        std::vector<std::string> expected;
    } cases[] = {
        {"checkerboard ignores the density", 0, 0, TPointerButton::Primary, {"1212", "2121", "1212", "2121"}},
        {"Bayer at 0 paints only the stroke's colour", 2, 0, TPointerButton::Primary,
         {"1111", "1111", "1111", "1111"}},
        {"Bayer at 100 paints only the other colour", 2, 100, TPointerButton::Primary,
         {"2222", "2222", "2222", "2222"}},
        {"the secondary button swaps the colours", 0, 50, TPointerButton::Secondary,
         {"2121", "1212", "2121", "1212"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeDocument(4, 4);
        SetOption("pattern", c.pattern);
        SetOption("density", c.density);
        Click(Brush, 1, 1, c.button);
        EXPECT_EQ(Rows(), c.expected);
        EXPECT_EQ(History.UndoDescription(), "Pennello a dithering");
    }
}

TEST_F(DitherBrushTest, StrokesSideBySideJoinWithoutASeam)
{
    // With Bayer 8×8 at density 37 and size 2, five strokes overlap and touch in different orders.
    // Because the pattern is fixed to canvas coordinates, every painted pixel must match
    // DitherPixelOn for its own x and y, whichever stroke painted it.
    MakeDocument(9, 6);
    SetOption("pattern", 3);
    SetOption("density", 37);
    SetOption("size", 2);
    Drag(Brush, {{0, 0}, {0, 4}});
    Drag(Brush, {{2, 0}, {8, 0}, {8, 4}});
    Drag(Brush, {{8, 5}, {0, 5}});
    Drag(Brush, {{2, 2}, {6, 2}});
    Drag(Brush, {{2, 3}, {7, 3}});
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const uint8_t pixel = Cel().GetPixel(x, y);
            // Unpainted pixels are skipped, so only where the strokes reached is checked.
            if (pixel == 0) continue;
            // The density option of 37 corresponds to the fraction 0.37 here; where the pattern is
            // on the pixel takes index 2, elsewhere index 1.
            EXPECT_EQ(pixel, DitherPixelOn(3, 0.37, x, y) ? 2 : 1) << x << ", " << y;
        }
}

TEST_F(DitherBrushTest, PaintsNormalIndicesOnANormalsLayer)
{
    Doc().GetLayer(0).SetKind(TLayerKind::Normals);
    Context.SetNormalPrimary(40);
    Context.SetNormalSecondary(41);
    // The two neighbouring pixels get one of each, so both normal indices take the place of the
    // colour indices.
    Click(Brush, 1, 1);
    EXPECT_EQ(Cel().GetPixel(0, 0), 40);
    EXPECT_EQ(Cel().GetPixel(1, 0), 41);
}

} // namespace
} // namespace qm::test
