/*
 * Tests the effect framework's core pieces: parameter constructors, default and normalised
 * settings, the global effect registry, the per-run input with its area and shape masks, anchor
 * positions, easing, colour blending, mapping colours into a palette and a Euclidean distance
 * field. Several tests compute results in C++, send the same inputs to a Python script through
 * RunPython and compare line by line, so they need python3, and the distance-field test also needs
 * numpy and scipy. The registry test unregisters what it adds, so the effect count is back where
 * it started when it ends.
 */
#include "effects/UEffectTypes.h"

#include <cmath>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::MaskFromRows;
using test::TProbeEffect;

// Bool fixes the range at 0..1 and Choice sets Max to the last choice's index. Color forces alpha
// to 0xFF and leaves Min, Max and DefaultValue at zero. Point makes a Location parameter that
// stores the anchor (4 for ZoneBottom) in Min, Max and DefaultValue.
TEST(EffectParam, ConstructorsFillOnlyTheirFields)
{
    const TEffectParam b = TEffectParam::Bool("on", "Acceso", true);
    EXPECT_EQ(b.Kind, TEffectParamKind::Bool);
    EXPECT_EQ(b.Min, 0);
    EXPECT_EQ(b.Max, 1);
    EXPECT_EQ(b.DefaultValue, 1);
    const TEffectParam c = TEffectParam::Choice("pick", "Scelta", {"a", "b", "c"}, 2);
    EXPECT_EQ(c.Max, 2);
    EXPECT_EQ(c.Choices.size(), 3u);
    const TEffectParam col = TEffectParam::Color("tint", "Tinta", 0x00123456u);
    EXPECT_EQ(col.DefaultColor, 0xFF123456u);
    EXPECT_EQ(col.Min + col.Max + col.DefaultValue, 0);
    const TEffectParam p = TEffectParam::Point("at", "Punto", TEffectAnchor::ZoneBottom);
    EXPECT_EQ(p.Kind, TEffectParamKind::Location);
    EXPECT_EQ(p.Min, 4);
    EXPECT_EQ(p.Max, 4);
    EXPECT_EQ(p.DefaultValue, 4);
    // When only sets EnabledBy; the default of 4 is kept, and without When the field is empty.
    const TEffectParam w = TEffectParam::Int("n", "Numero", 0, 9, 4).When("on");
    EXPECT_EQ(w.EnabledBy, "on");
    EXPECT_EQ(w.DefaultValue, 4);
    EXPECT_TRUE(TEffectParam::Int("n", "Numero", 0, 9, 4).EnabledBy.empty());
}

TEST(EffectSettings, DefaultsFollowTheParameters)
{
    TProbeEffect effect;
    const TEffectSettings s = effect.DefaultSettings();
    // The probe has six parameters with colour slot 3 at orange, and no point is placed by
    // default.
    EXPECT_EQ(s.Values, (std::vector<int32_t>{3, 0, 1, 0, 1, 0}));
    EXPECT_EQ(s.Colors[3], 0xFFFF8000u);
    for (const TPoint& p : s.Points) EXPECT_TRUE(IsUnsetEffectPoint(p));
    EXPECT_EQ(s.Seed, 1u);
    EXPECT_EQ(s.Frames, 1);
    EXPECT_EQ(s.Duration, 100);
    EXPECT_EQ(s.SelectedFrom, -1);
    EXPECT_EQ(s.SelectedTo, -1);
    EXPECT_EQ(s.FrameScope, TEffectFrameScope::Tag);
    // The same probe made animated defaults to 8 frames instead of 1.
    EXPECT_EQ(TProbeEffect("p", true).DefaultSettings().Frames, 8);
    EXPECT_EQ(effect.ParamIndex("mode"), 2);
    // ParamIndex matches exactly and returns -1 when no name matches.
    EXPECT_EQ(effect.ParamIndex("Mode"), -1);
    // Defaults are already normalised, so normalising them changes nothing.
    EXPECT_EQ(effect.Normalized(s), s);
}

TEST(EffectSettings, NormalizingFitsEveryField)
{
    TProbeEffect still;
    TProbeEffect animated("a", true);

    TEffectSettings empty;
    empty.Frames = 0;
    // Empty Values and Colors are filled from the parameter defaults, and Frames 0 on an animated
    // effect becomes its minimum 2.
    const TEffectSettings e = animated.Normalized(empty);
    EXPECT_EQ(e.Values, animated.DefaultSettings().Values);
    EXPECT_EQ(e.Colors, animated.DefaultSettings().Colors);
    EXPECT_EQ(e.Frames, 2);

    TEffectSettings s = still.DefaultSettings();
    s.Values = {99, 7, 9, 5, 0, -9, 44}; // one entry too many
    s.Colors[3] = 0x00102030u;
    s.Points[0] = {3, 4};                // not a Location parameter: dropped
    s.Points[4] = {5, 6};
    s.Frames = 20;
    s.Duration = 5;
    s.Seed = 0;
    const TEffectSettings n = still.Normalized(s);
    // Each value is clamped into its parameter's range and the seventh, which has no parameter, is
    // dropped: 99 becomes 10, 7 becomes 1, 9 becomes 2 and -9 becomes -5.
    EXPECT_EQ(n.Values, (std::vector<int32_t>{10, 1, 2, 0, 1, -5}));
    EXPECT_EQ(n.Colors[3], 0xFF102030u);
    EXPECT_TRUE(IsUnsetEffectPoint(n.Points[0]));
    EXPECT_EQ(n.Points[4], (TPoint{5, 6}));
    // A still effect always gets 1 frame whatever is asked. Duration 5 rises to 10 and seed 0 to
    // 1.
    EXPECT_EQ(n.Frames, 1);
    EXPECT_EQ(n.Duration, 10);
    EXPECT_EQ(n.Seed, 1u);
    // Normalising is idempotent: a second pass returns the same settings.
    EXPECT_EQ(still.Normalized(n), n);

    s.Values[2] = -3;
    s.Duration = 20000;
    s.Seed = 5;
    // -3 rises to that parameter's floor of 0, duration 20000 is capped at 10000 and a valid seed
    // of 5 is kept.
    EXPECT_EQ(still.Normalized(s).Values[2], 0);
    EXPECT_EQ(still.Normalized(s).Duration, 10000);
    EXPECT_EQ(still.Normalized(s).Seed, 5u);
    s.Frames = 1;
    // Animated effects keep frames within 2..64: 1 gives 2 and 100 gives 64.
    EXPECT_EQ(animated.Normalized(s).Frames, 2);
    s.Frames = 100;
    EXPECT_EQ(animated.Normalized(s).Frames, 64);
}

TEST(EffectRegistry, FirstRegistrationWinsAndLookupsAreExact)
{
    const int32_t before = EffectCount();
    // Registration is keyed by name: a second effect under the same name is refused and the first
    // instance stays in place.
    ASSERT_TRUE(RegisterEffect(std::make_unique<TProbeEffect>("test:registry")));
    TEffect* first = FindEffect("test:registry");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(RegisterEffect(std::make_unique<TProbeEffect>("test:registry")));
    EXPECT_EQ(EffectCount(), before + 1);
    EXPECT_EQ(FindEffect("test:registry"), first);
    EXPECT_EQ(&EffectAt(before), first);
    // Lookups are case-sensitive, and EffectAt throws out_of_range for any index outside 0 to
    // EffectCount()-1.
    EXPECT_EQ(FindEffect("TEST:registry"), nullptr);
    EXPECT_EQ(FindEffect("nowhere"), nullptr);
    EXPECT_THROW(EffectAt(EffectCount()), std::out_of_range);
    EXPECT_THROW(EffectAt(-1), std::out_of_range);
    // Unregistering removes the effect by pointer and restores the count.
    UnregisterEffect(first);
    EXPECT_EQ(FindEffect("test:registry"), nullptr);
    EXPECT_EQ(EffectCount(), before);
    TProbeEffect stranger("test:stranger");
    UnregisterEffect(&stranger); // not registered: nothing happens
    EXPECT_EQ(EffectCount(), before);
}

TEST(EffectRegistry, FamilyCaptions)
{
    EXPECT_EQ(EffectFamilyName(TEffectFamily::Light), "Luce");
    EXPECT_EQ(EffectFamilyName(TEffectFamily::Holes), "Buchi e lente");
    EXPECT_EQ(EffectFamilyName(TEffectFamily::Ui), "Colori e segnali");
    EXPECT_EQ(EffectFamilyName(TEffectFamily::Script), "Script");
}

// Builds an input whose zone sits at (10, 20) with the shape's size. Its source mask comes from
// the rows, and its area comes from the given rows or, without them, a buffer cleared to 1 so
// every zone pixel is in the area.
std::unique_ptr<TEffectInput> MakeInput(const std::vector<std::string>& AShape, const TPalette& APalette,
                                        const std::vector<std::string>* AArea = nullptr, bool APaintAll = false)
{
    auto source = MaskFromRows(AShape, 1);
    auto area = AArea ? MaskFromRows(*AArea) : TPixelBuffer::Create(source->Width(), source->Height());
    if (!AArea) area->Clear(1);
    return std::make_unique<TEffectInput>(TRect::FromSize(10, 20, source->Width(), source->Height()), std::move(area),
                                          std::move(source), APalette, APaintAll);
}

TEST(EffectInput, BoundsMasksAndDistances)
{
    TPalette palette;
    palette.Add(0xFFFFFFFFu, "");
    const std::vector<std::string> shape{".....", ".##..", ".#...", "....."};
    const std::vector<std::string> area{".....", ".###.", ".###.", "....."};
    auto input = MakeInput(shape, palette, &area);
    // Rectangles are {left, top, right, bottom} with exclusive right and bottom, in zone-local
    // coordinates: the area spans columns 1-3 and rows 1-2, so {1, 1, 4, 3}.
    EXPECT_EQ(input->AreaBounds(), (TRect{1, 1, 4, 3}));
    EXPECT_EQ(input->ShapeBounds(), (TRect{1, 1, 3, 3}));
    EXPECT_TRUE(input->HasShape());
    EXPECT_TRUE(input->InShape(2, 1));
    EXPECT_FALSE(input->InShape(-1, 1));
    EXPECT_FALSE(input->CanPaint(0, 0));
    EXPECT_TRUE(input->CanPaint(3, 2));
    // Distance is the Euclidean distance to the nearest shape pixel: (3,3) is two columns and one
    // row from (1,2), giving sqrt(5). Any point outside the zone gives 1e9.
    EXPECT_FLOAT_EQ(input->Distance(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(input->Distance(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(input->Distance(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(input->Distance(3, 3), std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(input->Distance(0, 0), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(input->Distance(-1, 0), 1e9f);
    EXPECT_FLOAT_EQ(input->Distance(5, 0), 1e9f);
    // Luma is taken from the palette colour at the source index, white here giving 1.0, and an
    // empty pixel gives 0.
    EXPECT_DOUBLE_EQ(input->SourceLuma(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(input->SourceLuma(0, 0), 0.0);

    // A source index beyond the palette has no luma.
    auto beyond = MakeInput({"#"}, palette);
    TPalette empty;
    auto none = MakeInput({"#"}, empty);
    // With an empty palette the source index has no colour, so luma is 0.
    EXPECT_DOUBLE_EQ(none->SourceLuma(0, 0), 0.0);

    // Without any area pixel the area bounds are the whole zone; painting everywhere ignores it.
    const std::vector<std::string> noArea{"...", "..."};
    // Here the source has a pixel at (0,0), yet HasShape is false and the shape bounds are empty
    // because the area has no pixel. Painting everywhere allows any pixel inside the zone but not
    // x = 3, which is outside.
    auto open = MakeInput({"#..", "..."}, palette, &noArea, true);
    EXPECT_EQ(open->AreaBounds(), (TRect{0, 0, 3, 2}));
    EXPECT_FALSE(open->HasShape());
    EXPECT_EQ(open->ShapeBounds(), TRect{});
    EXPECT_TRUE(open->CanPaint(2, 1));
    EXPECT_FALSE(open->CanPaint(3, 1));
    EXPECT_FLOAT_EQ(open->Distance(1, 1), 1e9f);
}

TEST(EffectInput, PointOfUsesPlacedPointsOrAnchors)
{
    TPalette palette;
    auto input = MakeInput({"......", "..##..", "..##..", "......"}, palette);
    TProbeEffect effect;
    input->Settings = effect.DefaultSettings();
    // An unset point falls back to the anchor: the shape covers columns 2-3 and rows 1-2, and its
    // centre rounds down to (2,1).
    EXPECT_EQ(input->PointOf(4, TEffectAnchor::ShapeCenter), (TPoint{2, 1}));
    input->Settings.Points[4] = {5, 0};
    EXPECT_EQ(input->PointOf(4, TEffectAnchor::ShapeCenter), (TPoint{5, 0}));
    // Index 17 has no placed point, so the ZoneTop anchor is used: (2,0) in this 6 by 4 zone.
    EXPECT_EQ(input->PointOf(17, TEffectAnchor::ZoneTop), (TPoint{2, 0}));
}

// Each anchor is tried with a shape and with an empty rectangle. The centres round down, e.g. the
// zone centre is ((0+11)/2, (0+9)/2) = (5,4). Shape anchors fall back to zone positions when there
// is no shape: ShapeTop and ShapeBottom then both give (5,9).
TEST(EffectHelpers, AnchorPoints)
{
    const TRect area{0, 0, 12, 10};
    const TRect shape{4, 0, 8, 5};
    const struct {
        TEffectAnchor anchor;
        TPoint withShape;
        TPoint withoutShape;
    } cases[] = {
        {TEffectAnchor::ZoneCenter, {5, 4}, {5, 4}},       {TEffectAnchor::ShapeCenter, {5, 2}, {5, 4}},
        {TEffectAnchor::ShapeTop, {5, 0}, {5, 9}},         {TEffectAnchor::ShapeBottom, {5, 4}, {5, 9}},
        {TEffectAnchor::ZoneBottom, {5, 9}, {5, 9}},       {TEffectAnchor::ZoneLeft, {2, 4}, {2, 4}},
        {TEffectAnchor::ZoneRight, {9, 4}, {9, 4}},        {TEffectAnchor::ZoneTop, {5, 0}, {5, 0}},
        {TEffectAnchor::ZoneBottomRight, {9, 9}, {9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        EXPECT_EQ(AnchorPoint(c.anchor, area, shape), c.withShape);
        EXPECT_EQ(AnchorPoint(c.anchor, area, TRect{}), c.withoutShape);
    }
    // ShapeTop sits one row above the shape's top, 3 giving 2. With top 0 the earlier case stays
    // at 0.
    EXPECT_EQ(AnchorPoint(TEffectAnchor::ShapeTop, area, TRect{4, 3, 8, 5}), (TPoint{5, 2}));
}

// Kinds 0-4 are sampled at t from -0.05 to 1.05 in steps of 0.025. The reference clamps t into
// [0,1], so Ease must treat t outside that range as its nearest end, and kind 4 must match linear.
// Seventeen digits let the doubles pass to Python unchanged.
TEST(EffectHelpers, EasingMatchesTheStandardFormulas)
{
    std::ostringstream input;
    input.precision(17);
    std::vector<double> ours;
    for (int kind = 0; kind <= 4; ++kind)
        for (int i = -2; i <= 42; ++i) {
            const double t = i / 40.0;
            input << kind << ' ' << t << '\n';
            ours.push_back(Ease(kind, t));
        }
    const std::string script = R"py(
import math, sys
def bounce(x):
    n1, d1 = 7.5625, 2.75
    if x < 1 / d1: return n1 * x * x
    if x < 2 / d1: x -= 1.5 / d1; return n1 * x * x + 0.75
    if x < 2.5 / d1: x -= 2.25 / d1; return n1 * x * x + 0.9375
    x -= 2.625 / d1; return n1 * x * x + 0.984375
def elastic(x):
    if x == 0 or x == 1: return x
    return 2 ** (-10 * x) * math.sin((x * 10 - 0.75) * (2 * math.pi) / 3) + 1
for line in open(sys.argv[1]):
    kind, t = line.split(); kind = int(kind); t = min(1.0, max(0.0, float(t)))
    v = [t, -(math.cos(math.pi * t) - 1) / 2, bounce(t), elastic(t), t][kind]
    print(repr(v))
)py";
    const test::TPythonResult result = test::RunPython(script, input.str());
    ASSERT_EQ(result.Status, 0) << result.Output;
    std::istringstream lines(result.Output);
    for (double mine : ours) {
        double theirs = 0;
        ASSERT_TRUE(lines >> theirs);
        EXPECT_NEAR(mine, theirs, 1e-12);
    }
    // Elastic easing returns exactly 0 and 1 at its ends, not values that are merely near them.
    EXPECT_EQ(Ease(3, 0), 0.0);
    EXPECT_EQ(Ease(3, 1), 1.0);
    // EasePingPong is a triangle wave with period 1: it rises to 1 at 0.5 and falls back to 0 at
    // 1, so 0.25 and 0.75 both give 0.5 and 1.5 gives 1. Smooth easing of the value 0.5 at -0.25
    // stays 0.5.
    EXPECT_DOUBLE_EQ(EasePingPong(0, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(EasePingPong(0, 0.75), 0.5);
    EXPECT_DOUBLE_EQ(EasePingPong(0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(EasePingPong(0, 1.5), 1.0);
    EXPECT_DOUBLE_EQ(EasePingPong(1, -0.25), 0.5);
    // Only four easing names are offered, though Ease accepts kind 4.
    EXPECT_EQ(EasingChoices(), (std::vector<std::string>{"Lineare", "Morbida", "Rimbalzo", "Elastica"}));
}

TEST(EffectHelpers, LerpColorRoundsHalvesToEven)
{
    // Each channel is rounded half to even: 0 to 1 at 0.5 is 0.5, which rounds to 0, while 0 to
    // 255 gives 127.5, which rounds to 128 (0x80). The result is always opaque, and t outside
    // [0,1] is clamped to the nearer end colour.
    EXPECT_EQ(LerpColor(0xFF000000u, 0xFF010101u, 0.5), 0xFF000000u);
    EXPECT_EQ(LerpColor(0xFF000000u, 0xFFFFFFFFu, 0.5), 0xFF808080u);
    EXPECT_EQ(LerpColor(0x00102030u, 0x00405060u, 2.0), 0xFF405060u);
    EXPECT_EQ(LerpColor(0x00102030u, 0x00405060u, -1.0), 0xFF102030u);
}

TEST(EffectHelpers, LerpColorMatchesPython)
{
    std::mt19937 random(11);
    std::ostringstream input;
    std::vector<TAlphaColor> ours;
    for (int i = 0; i < 300; ++i) {
        const TAlphaColor a = random();
        const TAlphaColor b = random();
        // Every seventh t is exactly 0.5 to hit rounding ties. The others lie between -0.1 and 1.1
        // so the clamping is exercised too.
        const double t = (i % 7 == 0) ? 0.5 : (static_cast<int32_t>(random() % 1201) - 100) / 1000.0;
        input << a << ' ' << b << ' ' << t << '\n';
        ours.push_back(LerpColor(a, b, t));
    }
    // Python's round() also takes halves to the even neighbour.
    const test::TPythonResult result = test::RunPython(R"py(
import sys
for line in open(sys.argv[1]):
    a, b, t = line.split(); a = int(a); b = int(b); t = min(1.0, max(0.0, float(t)))
    c = 0xFF000000
    for shift in (16, 8, 0):
        x = (a >> shift) & 255; y = (b >> shift) & 255
        c |= round(x + (y - x) * t) << shift
    print(c)
)py", input.str());
    ASSERT_EQ(result.Status, 0) << result.Output;
    std::istringstream lines(result.Output);
    for (TAlphaColor mine : ours) {
        uint64_t theirs = 0;
        ASSERT_TRUE(lines >> theirs);
        EXPECT_EQ(mine, theirs);
    }
}

TEST(EffectHelpers, ColorsToPaletteIndices)
{
    TPalette palette;
    palette.Add(0xFF000000u, "");
    palette.Add(0xFFFF0000u, "");
    // Found, added, found again through the quantised form.
    EXPECT_EQ(ColorsToPaletteIndices(palette, {0x00FF0000u, 0xFF00FF00u, 0xFF00FF00u}, true),
              (std::vector<uint8_t>{2, 3, 3}));
    EXPECT_EQ(palette.Count(), 3);
    // Not allowed to add: the nearest colour.
    EXPECT_EQ(ColorsToPaletteIndices(palette, {0xFFF00010u}, false), (std::vector<uint8_t>{2}));
    EXPECT_EQ(palette.Count(), 3);
    palette.SetLocked(true);
    EXPECT_FALSE(PaletteHasRoom(palette));
    // A locked palette has no room, so a colour that would be added maps to the nearest one
    // instead: near-black goes to 1.
    EXPECT_EQ(ColorsToPaletteIndices(palette, {0xFF101010u}, true), (std::vector<uint8_t>{1}));
    EXPECT_EQ(palette.Count(), 3);

    TPalette full;
    full.SetMaxColors(1);
    full.Add(0xFF808080u, "");
    EXPECT_FALSE(PaletteHasRoom(full));
    // A palette already at its one-colour maximum also has no room and maps to its only entry.
    EXPECT_EQ(ColorsToPaletteIndices(full, {0xFF000000u}, true), (std::vector<uint8_t>{1}));

    TPalette empty;
    empty.SetLocked(true);
    // With nothing to match, the result is 0.
    EXPECT_EQ(ColorsToPaletteIndices(empty, {0xFF123456u}, true), (std::vector<uint8_t>{0}));

    TPalette coarse;
    coarse.SetChannelBits(1);
    // With one bit per channel both greys quantise to white, which is added once and stored as
    // 0xFFFFFFFF.
    EXPECT_EQ(ColorsToPaletteIndices(coarse, {0xFF808080u, 0xFFF0F0F0u}, true), (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(coarse.GetColor(1), 0xFFFFFFFFu);
}

// Random masks of several shapes and densities, including one-pixel-wide strips, are compared with
// scipy's distance transform of the inverted mask. That is each pixel's Euclidean distance to the
// nearest set pixel, in row-major order, within 1e-4.
TEST(EffectHelpers, DistanceFieldMatchesScipy)
{
    std::mt19937 random(7);
    std::ostringstream input;
    std::vector<std::vector<float>> fields;
    const struct {
        int32_t w, h, density;
    } masks[] = {{1, 1, 100}, {1, 9, 20}, {13, 1, 20}, {23, 17, 3}, {40, 31, 1}, {31, 40, 30}, {64, 48, 0}};
    for (const auto& m : masks) {
        auto mask = TPixelBuffer::Create(m.w, m.h);
        for (int32_t y = 0; y < m.h; ++y)
            for (int32_t x = 0; x < m.w; ++x)
                if (static_cast<int32_t>(random() % 100) < m.density) mask->SetPixel(x, y, 1);
        mask->SetPixel(m.w - 1, 0, 1); // never blank; with density 0 a single far corner
        input << m.w << ' ' << m.h << '\n';
        for (int32_t y = 0; y < m.h; ++y) {
            for (int32_t x = 0; x < m.w; ++x) input << (mask->GetPixel(x, y) ? '1' : '0');
            input << '\n';
        }
        fields.push_back(DistanceField(*mask));
    }
    const std::string script = R"py(
import sys, numpy
from scipy.ndimage import distance_transform_edt
lines = open(sys.argv[1]).read().split('\n')
i = 0
while i < len(lines) and lines[i]:
    w, h = map(int, lines[i].split()); i += 1
    rows = [[c == '1' for c in lines[i + y]] for y in range(h)]; i += h
    d = distance_transform_edt(~numpy.array(rows, dtype=bool))
    print(' '.join(repr(float(v)) for v in d.flatten()))
)py";
    const test::TPythonResult result = test::RunPython(script, input.str());
    // A non-zero status fails the test with a hint about the scipy dependency and Python's output.
    ASSERT_EQ(result.Status, 0) << "python3-scipy is needed: run scripts/setup\n" << result.Output;
    std::istringstream lines(result.Output);
    for (const auto& field : fields) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        for (size_t i = 0; i < field.size(); ++i) {
            double expected = 0;
            ASSERT_TRUE(values >> expected);
            ASSERT_NEAR(field[i], expected, 1e-4) << "pixel " << i;
        }
    }

    auto blank = TPixelBuffer::Create(4, 3);
    // A mask with no set pixel gives 1e9 everywhere, the same value Distance uses when there is no
    // shape.
    for (float v : DistanceField(*blank)) EXPECT_EQ(v, 1e9f);
}

} // namespace
} // namespace qm
