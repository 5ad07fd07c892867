/*
 * Checks the four Holes effects using the EffectRows helpers: registration order, names and
 * parameter lists, inks and pixel taking, then masks rendered from text rows. The HoleEffects
 * fixture supplies a uniform 24 x 20 surface, a plain-hole setting and a mask that reduces a
 * rendering to shape alone. Settings are addressed by position in the parameter list. For hole,
 * hole-form and hole-close: 0 centre, 1 shape, 2 width, 3 height, 4 roughness, 5 view, 6 depth, 8
 * lip, 9 debris and 10 interior. The two animated effects add 13 mode and 14 flying. For
 * magnifier: 1 radius, 3 distortion, 4 frame and 6 glint.
 */
#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "EffectRowInputs.h"
#include "effects/UEffectOps.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::DescribeFlags;
using test::DescribeParams;

// Input, Render, Rows, Blank and CountSet used by these tests come from test::EffectRows.
class HoleEffects : public test::EffectRows {
protected:
    // A 24 x 20 zone filled with index 2 (the surface the hole is punched into).
    std::vector<std::string> Surface() const { return std::vector<std::string>(20, std::string(24, '2')); }
    // Settings of a plain hole: no lip, no debris, centred at (12, 10).
    TEffectSettings Plain(const TEffect& AEffect) const
    {
        // Starts from the effect's own defaults, so view, depth, light, interior and colours keep
        // their listed default values unless a test changes them.
        TEffectSettings s = AEffect.DefaultSettings();
        // Lip 0 and debris 0 leave only the hole body, so masks compare the outline alone.
        s.Values[8] = 0;
        s.Values[9] = 0;
        s.Points[0] = {12, 10};
        return s;
    }
    // The hole's pixels in a rendering with an opaque interior and no lip or debris.
    static std::vector<std::string> Mask(const TEffectOutput& AOutput)
    {
        // Any character other than '.' becomes '#', so tone choices do not affect a comparison.
        std::vector<std::string> rows = Rows(AOutput.Paint());
        for (std::string& row : rows)
            for (char& c : row) c = c == '.' ? '.' : '#';
        return rows;
    }
};

// The eight light and handle directions, clockwise from north. A Choice value indexes this list,
// so the hole's default light 7 is north-west and the magnifier's default handle 3 is south-east.
const std::string kLights = "Nord;Nord-est;Est;Sud-est;Sud;Sud-ovest;Ovest;Nord-ovest";

TEST_F(HoleEffects, DescribeThemselvesAsSpecified)
{
    std::vector<std::string> order;
    // Collects Holes ids in registry order.
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Family() == TEffectFamily::Holes) order.push_back(EffectAt(i).Id());
    EXPECT_EQ(order, (std::vector<std::string>{"hole", "magnifier", "hole-form", "hole-close"}));
    // Each DescribeFlags string pins an effect's name and flag fields as one text, so any changed
    // field fails here.
    EXPECT_EQ(DescribeFlags(*FindEffect("hole")), "Buco|3|0000000|1|100");
    EXPECT_EQ(DescribeFlags(*FindEffect("magnifier")), "Lente d'ingrandimento|3|0000100|1|100");
    EXPECT_EQ(DescribeFlags(*FindEffect("hole-form")), "Buco che si forma|3|1000000|6|80");
    EXPECT_EQ(DescribeFlags(*FindEffect("hole-close")), "Buco che si chiude|3|1000000|6|80");

    // Each entry reads id|label|kind|min..max=default, followed by labels or a colour. For
    // example, the shape default 2 is the third label, Irregolare.
    const std::vector<std::string> hole = {
        "center|Centro|Point|1..1=1",
        "shape|Forma del buco|Choice|0..4=2|Cerchio;Ellisse;Irregolare;Rettangolo;Crepa a stella",
        "width|Larghezza (px)|Int|2..64=10",
        "height|Altezza (px)|Int|2..64=6",
        "roughness|Irregolarità|Int|0..100=40",
        "view|Vista|Choice|0..1=1|Dall'alto;Di tre quarti",
        "depth|Profondità (toni)|Int|1..4=3",
        "light|Luce da|Choice|0..7=7|" + kLights,
        "lip|Labbro|Choice|0..2=1|Nessuno;Rialzato;Frantumato",
        "debris|Detriti|Int|0..32=4",
        "interior|Interno|Choice|0..1=0|Ombra;Vuoto",
        "dark|Colore del fondo|Color|0..0=0|#15121C",
        "wall|Colore della parete|Color|0..0=0|#4D4258"};
    EXPECT_EQ(DescribeParams(*FindEffect("hole")), hole);
    // hole-form and hole-close share the hole list and append mode and flying, so indices 0 to 12
    // mean the same in all three effects.
    std::vector<std::string> form = hole;
    form.push_back("mode|Andamento|Choice|0..1=1|Si allarga dal centro;Crepe che si aprono");
    form.push_back("flying|Detriti che saltano via|Bool|0..1=1");
    EXPECT_EQ(DescribeParams(*FindEffect("hole-form")), form);
    EXPECT_EQ(DescribeParams(*FindEffect("hole-close")), form);
    EXPECT_EQ(DescribeParams(*FindEffect("magnifier")),
              (std::vector<std::string>{"center|Centro|Point|1..1=1", "radius|Raggio (px)|Int|3..48=8",
                                        "zoom|Ingrandimento|Choice|0..2=0|2×;3×;4×",
                                        "distortion|Deformazione|Choice|0..1=0|Piatta;A bolla",
                                        "frame|Cornice|Choice|0..2=2|Nessuna;Sottile;Spessa con manico",
                                        "handle|Direzione del manico|Choice|0..7=3|" + kLights,
                                        "glint|Riflesso sul vetro|Bool|0..1=1",
                                        "frameColor|Colore della cornice|Color|0..0=0|#3A3A48",
                                        "handleColor|Colore del manico|Color|0..0=0|#7A4A2A",
                                        "glintColor|Colore del riflesso|Color|0..0=0|#FFFFFF|@glint"}));
}

TEST_F(HoleEffects, InksAndPixelTaking)
{
    const TEffect& hole = *FindEffect("hole");
    TEffectSettings s = hole.DefaultSettings();
    // With the default depth, the inks are the dark colour, its midpoint with the wall colour, and
    // the wall colour.
    EXPECT_EQ(hole.Inks(s), (std::vector<TAlphaColor>{0xFF15121Cu, LerpColor(0xFF15121Cu, 0xFF4D4258u, 0.5),
                                                      0xFF4D4258u}));
    // Depth 1 keeps only the dark colour.
    s.Values[6] = 1;
    EXPECT_EQ(hole.Inks(s), std::vector<TAlphaColor>{0xFF15121Cu});
    // The shadow interior (0) leaves the layer's pixels alone, while the empty interior (1) takes
    // them.
    EXPECT_FALSE(hole.TakesPixels(s));
    s.Values[10] = 1;
    EXPECT_TRUE(hole.TakesPixels(s));
    // hole-form normalizes the hole's settings and, with the interior still empty, also takes
    // pixels; it does not move content.
    EXPECT_TRUE(FindEffect("hole-form")->TakesPixels(FindEffect("hole-form")->Normalized(s)));
    EXPECT_FALSE(FindEffect("hole-form")->MovesContent());
}

TEST_F(HoleEffects, OutlinesOfTheShapes)
{
    const TEffect& hole = *FindEffect("hole");
    TEffectSettings s = Plain(hole);
    // A rectangle is a box of the width and height around the centre.
    s.Values[1] = 3;
    // Rectangle, width 6, height 4, roughness 0, around (12, 10).
    s.Values[2] = 6;
    s.Values[3] = 4;
    s.Values[4] = 0;
    auto box = Mask(*Render(hole, *Input(hole, s, Surface())));
    for (int32_t y = 0; y < 20; ++y) {
        std::string expected(24, '.');
        // The box spans 12 ± 3 in x (columns 9 to 15) and 10 ± 2 in y (rows 8 to 12), so half the
        // width and half the height reach out on each side, both ends included.
        if (y >= 8 && y <= 12) expected.replace(9, 7, "#######");
        EXPECT_EQ(box[size_t(y)], expected) << y;
    }
    // An ellipse ignores the roughness.
    s.Values[1] = 1;
    // Ellipse, compared at roughness 0 and 100.
    const auto smooth = Mask(*Render(hole, *Input(hole, s, Surface())));
    s.Values[4] = 100;
    EXPECT_EQ(Mask(*Render(hole, *Input(hole, s, Surface()))), smooth);
    // A circle takes only the width, yet stays rough.
    s.Values[1] = 0;
    s.Values[4] = 0;
    const auto circle = Mask(*Render(hole, *Input(hole, s, Surface())));
    // Changing the height to 20 must leave a circle unchanged.
    s.Values[3] = 20;
    EXPECT_EQ(Mask(*Render(hole, *Input(hole, s, Surface()))), circle);
    // Width 6 gives radius 3: row 10 fills columns 9 to 15, and column 12 reaches row 7 but not
    // row 6.
    EXPECT_EQ(circle[10].substr(9, 7), "#######");
    EXPECT_EQ(circle[7][12], '#');
    EXPECT_EQ(circle[6][12], '.');
    // At width 16, roughness 100 must change the mask.
    s.Values[2] = 16;
    s.Values[4] = 0;
    const auto roundBig = Mask(*Render(hole, *Input(hole, s, Surface())));
    s.Values[4] = 100;
    EXPECT_NE(Mask(*Render(hole, *Input(hole, s, Surface()))), roundBig);
}

TEST_F(HoleEffects, EmptyInteriorTakesTheShapeAway)
{
    const TEffect& hole = *FindEffect("hole");
    TEffectSettings s = Plain(hole);
    s.Values[10] = 1;
    s.Values[5] = 0; // seen from above: nothing painted inside
    // The surface covers only the left half, so the hole lies partly over empty pixels.
    std::vector<std::string> half(20, std::string(12, '2') + std::string(12, '.'));
    auto input = Input(hole, s, half);
    const auto out = Render(hole, *input);
    s.Values[10] = 0;
    const auto shadow = Render(hole, *Input(hole, s, half));
    // Every removed pixel must be a shape pixel of the source and must stay unpainted. With the
    // right half empty, removal cannot spill into the blank area.
    int32_t inside = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            if (out->Remove().GetPixel(x, y) != 0) {
                ++inside;
                EXPECT_TRUE(input->InShape(x, y)) << x << "," << y;
                EXPECT_EQ(out->Paint().GetPixel(x, y), 0) << x << "," << y;
            }
        }
    // More than 10 removed pixels ensures the check above ran on a real hole; the shadow interior
    // must remove nothing.
    EXPECT_GT(inside, 10);
    EXPECT_TRUE(shadow->Remove().IsEmpty());
    // Three-quarter view with a single tone: every tone is 0, so the empty hole paints nothing inside.
    s.Values[10] = 1;
    // Empty interior, three-quarter view, depth 1.
    s.Values[5] = 1;
    s.Values[6] = 1;
    auto flat = Input(hole, s, Surface());
    const auto deep = Render(hole, *flat);
    EXPECT_GT(CountSet(deep->Remove()), 10);
    // Wherever this render removes pixels, it must paint nothing.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 24; ++x)
            if (deep->Remove().GetPixel(x, y) != 0) {
                EXPECT_EQ(deep->Paint().GetPixel(x, y), 0);
            }
}

TEST_F(HoleEffects, AnEmptyHoleRunTakesPixelsFromTheLayer)
{
    // A plain empty hole applied to a shape document; the new layer lands at index 1, above the
    // source.
    auto doc = test::MakeShapeDocument(24, 20);
    const TEffect& hole = *FindEffect("hole");
    TEffectSettings s = Plain(hole);
    s.Values[10] = 1;
    const int32_t layer = ApplyEffectToDocument(*doc, hole, s, 0, 0);
    ASSERT_EQ(layer, 1);
    // One removal record; the source cel loses its centre pixel.
    EXPECT_EQ(doc->GetLayer(1).Effect().Removed.size(), 1u);
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(12, 10), 0);
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(17, 14), 2); // outside the hole
}

TEST_F(HoleEffects, AHoleAtTheEdgeIsCutOff)
{
    const TEffect& hole = *FindEffect("hole");
    // Default settings keep the raised lip; debris is raised to 32 with the centre at the corner.
    TEffectSettings s = hole.DefaultSettings();
    s.Points[0] = {0, 0};
    s.Values[9] = 32;
    auto input = Input(hole, s, Surface());
    const auto out = Render(hole, *input);
    // A hole centred at (0, 0) still paints the corner pixel, and nothing reaches (20, 15) even
    // with debris. A centre at (-40, -40) is clipped away entirely.
    EXPECT_NE(out->Paint().GetPixel(0, 0), 0);
    EXPECT_EQ(out->Paint().GetPixel(20, 15), 0);
    s.Points[0] = {-40, -40};
    const auto far = Render(hole, *Input(hole, s, Surface()));
    EXPECT_TRUE(far->Paint().IsEmpty());
}

TEST_F(HoleEffects, ShatteredLipLeavesOutAThirdOfTheRim)
{
    const TEffect& hole = *FindEffect("hole");
    TEffectSettings s = Plain(hole);
    // Width 30 and height 20, centred in a 48 x 40 surface, so the whole rim lies inside the zone.
    s.Values[2] = 30;
    s.Values[3] = 20;
    s.Values[8] = 0;
    std::vector<std::string> wide(40, std::string(48, '2'));
    s.Points[0] = {24, 20};
    // none counts body pixels without a lip; raised and shattered are the extra pixels that lip 1
    // and lip 2 add.
    const int32_t none = CountSet(Render(hole, *Input(hole, s, wide))->Paint());
    s.Values[8] = 1;
    const int32_t raised = CountSet(Render(hole, *Input(hole, s, wide))->Paint()) - none;
    s.Values[8] = 2;
    const auto a = Render(hole, *Input(hole, s, wide));
    // Two renders with equal settings and seed must match, so the shattered gaps are
    // deterministic.
    const auto b = Render(hole, *Input(hole, s, wide));
    EXPECT_TRUE(a->Paint().SameAs(&b->Paint()));
    const int32_t shattered = CountSet(a->Paint()) - none;
    // At least 41 raised pixels keep the ratio meaningful. The shattered lip keeps about 65 % of
    // them, within 0.12.
    ASSERT_GT(raised, 40);
    EXPECT_NEAR(static_cast<double>(shattered) / raised, 0.65, 0.12);
}

TEST_F(HoleEffects, FormingHoleCracksFirstThenOpensAndThrowsDebris)
{
    const TEffect& form = *FindEffect("hole-form");
    TEffectSettings s = Plain(form);
    // Six debris pieces; the loop renders each of six frames with flying on and off.
    s.Values[9] = 6;
    std::string shown;
    std::string flying;
    for (int32_t f = 0; f < 6; ++f) {
        s.Values[14] = 1;
        auto input = Input(form, s, Surface());
        const auto with = Render(form, *input, f);
        s.Values[14] = 0;
        const auto without = Render(form, *Input(form, s, Surface()), f);
        // Cracks paint only the bottom colour; the hole adds its wall tones once it has a size.
        bool wall = false;
        // A frame scores 'H' when any pixel is neither 0 nor the bottom ink Ink[0], 'c' when only
        // Ink[0] appears, and '-' when empty.
        for (size_t i = 0; i < with->Paint().ByteSize(); ++i)
            wall = wall || (with->Paint().Data()[i] != 0 && with->Paint().Data()[i] != input->Ink[0]);
        shown += wall ? 'H' : with->Paint().IsEmpty() ? '-' : 'c';
        flying += with->Paint().SameAs(&without->Paint()) ? '-' : 'F';
    }
    // Cracks alone show on frames 0 to 2 and the opened hole on 3 to 5. Flying debris changes the
    // picture only on frames 3 and 4.
    EXPECT_EQ(shown, "cccHHH");
    EXPECT_EQ(flying, "---FF-");
    // The cracks reach their full length at half the progress.
    auto input = Input(form, s, Surface());
    // Flying is still off from the last loop pass. Every bottom-colour crack pixel of frame 2 must
    // still be painted, in any colour, at frame 3.
    const auto half = Render(form, *input, 2);
    const auto later = Render(form, *input, 3);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 24; ++x)
            if (half->Paint().GetPixel(x, y) == input->Ink[0]) {
                EXPECT_NE(later->Paint().GetPixel(x, y), 0) << x << "," << y;
            }
    // Growing from the centre shows the hole from the first frame.
    s.Values[13] = 0;
    // Mode 0 grows from the centre, so (12, 10) is already painted at frame 0.
    EXPECT_NE(Render(form, *Input(form, s, Surface()), 0)->Paint().GetPixel(12, 10), 0);
}

TEST_F(HoleEffects, ClosingHoleEndsEmptyAndThrowsNothing)
{
    const TEffect& close = *FindEffect("hole-close");
    TEffectSettings s = Plain(close);
    // Empty interior; flying debris must never change the paint of a closing hole.
    s.Values[10] = 1;
    for (int32_t f = 0; f < 6; ++f) {
        s.Values[14] = 1;
        const auto with = Render(close, *Input(close, s, Surface()), f);
        s.Values[14] = 0;
        const auto without = Render(close, *Input(close, s, Surface()), f);
        EXPECT_TRUE(with->Paint().SameAs(&without->Paint())) << f;
        // The first frame still removes pixels, and frame 5 neither paints nor removes, so the
        // hole ends closed.
        if (f == 0) {
            EXPECT_FALSE(with->Remove().IsEmpty());
        }
        if (f == 5) {
            EXPECT_TRUE(with->Paint().IsEmpty());
            EXPECT_TRUE(with->Remove().IsEmpty());
        }
    }
}

TEST_F(HoleEffects, MagnifierEnlargesTheVisiblePicture)
{
    const TEffect& lens = *FindEffect("magnifier");
    TEffectSettings s = lens.DefaultSettings();
    // Radius 6, no frame, no glint, centred at (10, 10) on a 21 x 21 picture.
    s.Values[1] = 6;
    s.Values[4] = 0; // no frame
    s.Values[6] = 0; // no glint
    s.Points[0] = {10, 10};
    // Columns striped 1..5 so that every magnified pixel tells where it was read.
    std::vector<std::string> stripes(21, std::string(21, '.'));
    // Column x holds '1' + x % 5, so a magnified pixel's value gives its source column modulo 5.
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 21; ++x) stripes[size_t(y)][size_t(x)] = char('1' + x % 5);
    const auto flat = Rows(Render(lens, *Input(lens, s, stripes))->Paint());
    // Twice as large: x = 10 + d reads 10 + Round(d / 2).
    std::string expected = "....";
    // Columns 4 to 16 lie within the radius. For x = 13, d = 3 and 1.5 rounds half-even to 2,
    // giving source column 12 and character '3'. For x = 11, 0.5 rounds to 0, giving column 10 and
    // '1'. Four dots stay outside on each side.
    for (int32_t x = 4; x <= 16; ++x) expected += char('1' + (10 + RoundHalfEven((x - 10) / 2.0)) % 5);
    expected += "....";
    EXPECT_EQ(flat[10], expected);
    // As a bubble, the rim is not magnified.
    s.Values[3] = 1;
    // As a bubble, the rim columns 4 and 16 and the centre read themselves, while x = 12 reads
    // column 11.
    const auto bubble = Rows(Render(lens, *Input(lens, s, stripes))->Paint());
    EXPECT_EQ(bubble[10][4], stripes[10][4]);
    EXPECT_EQ(bubble[10][16], stripes[10][16]);
    EXPECT_EQ(bubble[10][10], stripes[10][10]);
    EXPECT_EQ(bubble[10][12], stripes[10][11]);
    // Over transparent pixels only the frame, the handle and the glint are drawn.
    s.Values[4] = 2;
    // Thick frame with handle, and glint on, over a blank 30 x 30 input still centred at (10, 10):
    // only the three inks may appear, and each must be used.
    s.Values[6] = 1;
    auto input = Blank(lens, s, 30, 30);
    const auto empty = Render(lens, *input);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const uint8_t v = empty->Paint().GetPixel(x, y);
            EXPECT_TRUE(v == 0 || v == input->Ink[0] || v == input->Ink[1] || v == input->Ink[2]);
        }
    EXPECT_TRUE(empty->Paint().UsesIndex(input->Ink[0]));
    EXPECT_TRUE(empty->Paint().UsesIndex(input->Ink[1]));
    EXPECT_TRUE(empty->Paint().UsesIndex(input->Ink[2]));
    // (18, 18) lies outside the radius-6 lens, on the south-east handle side; (2, 2) on the
    // opposite side stays empty.
    EXPECT_NE(empty->Paint().GetPixel(18, 18), 0); // the handle towards the south-east
    EXPECT_EQ(empty->Paint().GetPixel(2, 2), 0);
    // No frame: no handle either, only the glint at the upper left.
    s.Values[4] = 0;
    // Without a frame, every painted pixel is the glint ink Ink[2], and all lie above and left of
    // column and row 10.
    input = Blank(lens, s, 30, 30);
    const auto glint = Render(lens, *input);
    EXPECT_EQ(CountSet(glint->Paint()), CountValue(glint->Paint(), input->Ink[2]));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            if (glint->Paint().GetPixel(x, y) != 0) {
                EXPECT_LT(x, 10);
                EXPECT_LT(y, 10);
            }
}

} // namespace
} // namespace qm
