#include "effects/UEffectsSurface.h"

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "effects/UEffectsBuiltin.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

// Palette: a ramp group 1..5 (dark to light), then 6 = a mid red outside any group.
class SurfaceEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBuiltinEffects();
        for (TAlphaColor c : {0xFF101010u, 0xFF404040u, 0xFF808080u, 0xFFB0B0B0u, 0xFFF0F0F0u, 0xFF803020u})
            FPalette.Add(c, "");
        FPalette.AddGroup("grey", {1, 2, 3, 4, 5});
    }
    // Rows of palette digits ('.' = 0).
    std::unique_ptr<TEffectInput> Input(const TEffect& AEffect, const TEffectSettings& ASettings,
                                        const std::vector<std::string>& ARows, bool AComposite = false)
    {
        auto source = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
        for (size_t y = 0; y < ARows.size(); ++y)
            for (size_t x = 0; x < ARows[y].size(); ++x)
                if (ARows[y][x] != '.') source->SetPixel(int32_t(x), int32_t(y), uint8_t(ARows[y][x] - '0'));
        auto composite = AComposite ? source->Clone() : nullptr;
        auto area = TPixelBuffer::Create(source->Width(), source->Height());
        area->Clear(1);
        auto input = std::make_unique<TEffectInput>(TRect::FromSize(0, 0, source->Width(), source->Height()),
                                                    std::move(area), std::move(source), FPalette, false);
        if (composite) input->SetComposite(std::move(composite));
        input->Settings = AEffect.Normalized(ASettings);
        input->Ink = ColorsToPaletteIndices(FPalette, AEffect.Inks(input->Settings), true);
        return input;
    }
    static std::unique_ptr<TEffectOutput> Render(const TEffect& AEffect, const TEffectInput& AInput)
    {
        auto output = std::make_unique<TEffectOutput>(AInput.Width(), AInput.Height());
        AEffect.Render(AInput, 0, *output);
        return output;
    }
    static std::vector<std::string> Rows(const TPixelBuffer& ABuffer) { return test::PixelRows(ABuffer, '1'); }

    TPalette FPalette;
};

TEST_F(SurfaceEffects, ShadeStepWalksGroupsOrMixes)
{
    EXPECT_EQ(ShadeStep(FPalette, 3, 1), 4);
    EXPECT_EQ(ShadeStep(FPalette, 3, -2), 1);
    EXPECT_EQ(ShadeStep(FPalette, 5, 3), 5);  // clamped at the group's end
    EXPECT_EQ(ShadeStep(FPalette, 1, -1), 1);
    EXPECT_EQ(ShadeStep(FPalette, 0, 2), 0);
    EXPECT_EQ(ShadeStep(FPalette, 9, 2), 9);
    EXPECT_EQ(ShadeStep(FPalette, 6, 0), 6);
    // Outside any group: mixed and mapped to the nearest entry, possibly itself.
    EXPECT_EQ(ShadeStep(FPalette, 6, 1), 6);
    EXPECT_EQ(ShadeStep(FPalette, 6, -4), 1); // 80 % towards black: nearest is the darkest grey
    EXPECT_EQ(ShadeStep(FPalette, 6, 4), 4);  // 72 % towards white
}

const std::vector<std::string> kOutlined = {
    "..........", ".11111111.", ".13333331.", ".13333331.", ".13333331.",
    ".13333331.", ".13333331.", ".13333331.", ".11111111.", ".........."};

TEST_F(SurfaceEffects, ShadingLightsOneSideAndDarkensTheOther)
{
    const TEffect& shading = *FindEffect("shading");
    TEffectSettings s = shading.DefaultSettings();
    s.Values[4] = 1; // banded, so the test does not depend on the dither pattern
    auto out = Render(shading, *Input(shading, s, kOutlined));
    const std::vector<std::string> rows = Rows(out->Paint());
    // The outline keeps its colour.
    for (int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(rows[1][size_t(x)], '.');
        EXPECT_EQ(rows[8][size_t(x)], '.');
    }
    EXPECT_EQ(rows[2][2], '4'); // top-left corner inside the outline: lit
    EXPECT_EQ(rows[7][7], '2'); // bottom-right: shaded
    // Without skipping the outline, the outline itself is shaded from the real edge.
    s.Values[5] = 0;
    auto edge = Render(shading, *Input(shading, s, kOutlined));
    EXPECT_EQ(edge->Paint().GetPixel(1, 1), 2); // the top-left outline pixel steps up from 1 to 2
    // A body filling the zone has no edge to shade from.
    EXPECT_TRUE(Render(shading, *Input(shading, s, {"333", "333", "333"}))->Paint().IsEmpty());
    // Light from the east: the flat top row (normal pointing north) is neither lit nor shaded.
    s.Values[0] = static_cast<int32_t>(TLightDirection::East);
    auto east = Render(shading, *Input(shading, s, kOutlined));
    EXPECT_EQ(east->Paint().GetPixel(4, 1), 0);
    EXPECT_NE(east->Paint().GetPixel(8, 4), 0);
}

TEST_F(SurfaceEffects, EmbossRaisesAndEngraves)
{
    const TEffect& emboss = *FindEffect("emboss");
    TEffectSettings s = emboss.DefaultSettings();
    s.Values[1] = static_cast<int32_t>(TLightDirection::North);
    s.Values[5] = 0;
    const std::vector<std::string> bar = {".....", ".333.", ".333.", ".333.", "....."};
    auto raised = Rows(Render(emboss, *Input(emboss, s, bar))->Paint());
    EXPECT_EQ(raised[1], ".444.");
    EXPECT_EQ(raised[2], ".....");  // as far from both edges: unchanged
    EXPECT_EQ(raised[3], ".222.");
    s.Values[0] = 1;
    auto engraved = Rows(Render(emboss, *Input(emboss, s, bar))->Paint());
    EXPECT_EQ(engraved[1], ".222.");
    EXPECT_EQ(engraved[3], ".444.");

    // The outer border needs the composite picture: without it only the inside is drawn.
    s.Values[0] = 0;
    s.Values[4] = 1;
    auto alone = Input(emboss, s, {".....", ".....", "..3..", ".....", "....."});
    EXPECT_EQ(Render(emboss, *alone)->Paint().GetPixel(2, 3), 0);
}

TEST_F(SurfaceEffects, EmbossOuterBorderShadesTheCompositeAroundTheBody)
{
    const TEffect& emboss = *FindEffect("emboss");
    TEffectSettings s = emboss.DefaultSettings();
    s.Values[1] = static_cast<int32_t>(TLightDirection::North);
    s.Values[4] = 1;
    s.Values[5] = 0;
    // One body pixel over a composite that shows a ground of index 3 everywhere.
    const auto renderOnGround = [&] {
        auto input = Input(emboss, s, {".....", ".....", "..3..", ".....", "....."});
        auto ground = TPixelBuffer::Create(5, 5);
        ground->Clear(3);
        input->SetComposite(std::move(ground));
        return Render(emboss, *input);
    };
    auto raised = renderOnGround();
    EXPECT_EQ(raised->Paint().GetPixel(2, 3), 2); // shadowed by the body (the body lies towards the light)
    EXPECT_EQ(raised->Paint().GetPixel(2, 1), 0);
    s.Values[0] = 1;
    auto engraved = renderOnGround();
    EXPECT_EQ(engraved->Paint().GetPixel(2, 3), 4);
    EXPECT_EQ(engraved->Paint().GetPixel(2, 1), 2);
}

TEST_F(SurfaceEffects, AntiAliasSoftensLongStairSteps)
{
    const TEffect& aa = *FindEffect("anti-alias");
    TEffectSettings s = aa.DefaultSettings();
    const std::vector<std::string> stairs = {
        "..........", "......1111", "...1111333", "1111333333", "3333333333"};
    auto out = Render(aa, *Input(aa, s, stairs));
    const std::vector<std::string> rows = Rows(out->Paint());
    // The inner corners of the steps (outside the shape) receive the mix of outline and fill.
    int32_t painted = 0;
    for (const auto& row : rows)
        for (char c : row) painted += c != '.';
    EXPECT_EQ(painted, 2);
    EXPECT_NE(rows[1][5], '.');
    EXPECT_NE(rows[2][2], '.');
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x)
            if (rows[size_t(y)][size_t(x)] != '.') {
                EXPECT_EQ(stairs[size_t(y)][size_t(x)], '.');
            }
    // Steps of two are long enough only for "Tutti".
    const std::vector<std::string> short2 = {"........", "....1111", "..111333", "11133333", "33333333"};
    const auto run = [&](int32_t strength) {
        s.Values[0] = strength;
        auto o = Render(aa, *Input(aa, s, short2));
        int32_t n = 0;
        for (const auto& row : Rows(o->Paint()))
            for (char c : row) n += c != '.';
        return n;
    };
    EXPECT_LT(run(0), run(1)); // the steps of two pass only then; the last, longer one passes both
    // Inside the outline, each target is treated once; a chosen colour comes from its ink.
    s.Values[0] = 0;
    s.Values[1] = 1;
    s.Values[2] = 1;
    auto chosen = Input(aa, s, stairs);
    ASSERT_EQ(chosen->Ink.size(), 1u);
    auto inside = Rows(Render(aa, *chosen)->Paint());
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x)
            if (inside[size_t(y)][size_t(x)] != '.') {
                EXPECT_NE(stairs[size_t(y)][size_t(x)], '.');
                EXPECT_EQ(inside[size_t(y)][size_t(x)], char('0' + chosen->Ink[0]));
            }
}

TEST_F(SurfaceEffects, ContactShadowUnderTheBase)
{
    const TEffect& shadow = *FindEffect("contact-shadow");
    EXPECT_TRUE(shadow.PlaceBelow());
    TEffectSettings s = shadow.DefaultSettings();
    s.Values[0] = 100;
    s.Values[2] = 100;
    s.Values[3] = 0;
    // A base one pixel wide: a single column under it.
    std::vector<std::string> pole(12, "...........");
    for (int32_t y = 2; y < 8; ++y) pole[size_t(y)][5] = '3';
    auto out = Render(shadow, *Input(shadow, s, pole));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 11; ++x)
            if (out->Paint().GetPixel(x, y) != 0) {
                EXPECT_EQ(x, 5) << y;
                EXPECT_GE(y, 8);
            }
    EXPECT_NE(out->Paint().GetPixel(5, 8), 0);

    // Never on the shape, and clipped at the zone.
    s.Values[0] = 200;
    s.Values[1] = 8;
    const std::vector<std::string> wide = {"........", "........", ".333333.", ".333333.", "........"};
    auto big = Input(shadow, s, wide);
    auto drawn = Render(shadow, *big);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (big->InShape(x, y)) {
                EXPECT_EQ(drawn->Paint().GetPixel(x, y), 0);
            }
    EXPECT_NE(drawn->Paint().GetPixel(3, 4), 0);
}

} // namespace
} // namespace qm
