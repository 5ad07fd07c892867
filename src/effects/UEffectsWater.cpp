// The water and energy family: flowing water in stripes, a fountain of arcing jets and a
// branching lightning bolt. All three only paint, need no drawing underneath and are animated.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectHelpersB.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {

namespace {

// Shared noise for the fountain splash, salted apart from the effect's other noise calls.
double WaterNoise(const TEffectInput& AInput, int32_t A, int32_t B)
{
    return NoiseUnit(A, B, EffectSeed(AInput), 600);
}

class TFlowingWaterEffect : public TEffect {
public:
    std::string Id() const override { return "flowing-water"; }
    std::string Name() const override { return TrNoop("Acqua che scorre"); }
    TEffectFamily Family() const override { return TEffectFamily::Water; }
    bool Animated() const override { return true; }
    bool NeedsShape() const override { return false; }
    int32_t DefaultDuration() const override { return 90; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("direction", TrNoop("Direzione"), LightDirectionNames(), 4),
                TEffectParam::Int("speed", TrNoop("Velocità (px per frame)"), 1, 8, 1),
                TEffectParam::Choice("where", TrNoop("Dove"), {TrNoop("In tutta la zona"), TrNoop("Sulla forma")}, 0),
                TEffectParam::Int("tones", TrNoop("Toni"), 2, 4, 3),
                TEffectParam::Int("stripeWidth", TrNoop("Larghezza delle strisce (px)"), 1, 8, 2),
                TEffectParam::Int("stripeLength", TrNoop("Lunghezza delle strisce (px)"), 2, 32, 6),
                TEffectParam::Bool("foam", TrNoop("Schiuma ai bordi"), true),
                TEffectParam::Int("ripples", TrNoop("Increspature (%)"), 0, 100, 20),
                TEffectParam::Color("deep", TrNoop("Colore dell'acqua profonda"), 0xFF1F4E8Cu),
                TEffectParam::Color("light", TrNoop("Colore delle strisce"), 0xFF6FB4E8u),
                TEffectParam::Color("foamColor", TrNoop("Colore della schiuma"), 0xFFE8F6FFu).When("foam")};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const int32_t tones = ASettings.Values[3];
        std::vector<TAlphaColor> inks;
        // Inks 0..tones-1 blend from deep to light, and foam is appended last at index `tones`.
        // With 3 tones the blend steps are 0, 0.5 and 1, and foam is ink 3.
        for (int32_t i = 0; i < tones; ++i)
            inks.push_back(LerpColor(ASettings.Colors[8], ASettings.Colors[9],
                                     tones > 1 ? static_cast<double>(i) / (tones - 1) : 1.0));
        inks.push_back(ASettings.Colors[10]);
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const int32_t frames = std::max(AInput.Settings.Frames, 1);
        const int64_t p = EffectMod(AFrame, frames);
        const TPixelBuffer& mask = AInput.Value(2) == 1 ? AInput.Shape() : AInput.Area();
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(0)));
        const int64_t speed = AInput.Value(1);
        const int32_t tones = AInput.Value(3);
        const int32_t stripeWidth = AInput.Value(4);
        const int64_t stripeLength = AInput.Value(5);
        const bool foam = AInput.Value(6) != 0;
        const double ripples = AInput.Value(7) / 300.0;
        const int32_t seed = EffectSeed(AInput);
        // The period is the first multiple of speed × frames that is at least twice the stripe
        // length, so after a full loop the offset is back at 0 modulo the period. Trace with speed
        // 1, 8 frames and stripe length 6: 8 is below 12, so the period becomes 16.
        int64_t period = speed * frames;
        while (period < 2 * stripeLength) period += speed * frames;
        const int64_t offset = p * speed;
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (mask.GetPixel(x, y) == 0) continue;
                const int32_t docX = zone.Left + x;
                const int32_t docY = zone.Top + y;
                // A pixel with any of its four neighbours outside the mask gets foam, dithered by
                // Bayer4. The dither pattern shifts by 5 each frame, so the foam flickers while
                // keeping 10 of every 16 threshold values.
                if (foam && (mask.GetPixel(x + 1, y) == 0 || mask.GetPixel(x - 1, y) == 0 ||
                             mask.GetPixel(x, y + 1) == 0 || mask.GetPixel(x, y - 1) == 0)) {
                    if (EffectMod(Bayer4(docX, docY) + 5 * p, 16) < 10) {
                        PaintInk(AInput, AOutput, x, y, tones);
                        continue;
                    }
                }
                // In document coordinates, a is the position along the flow and c is the position
                // across it; c picks the lane.
                const int64_t a = static_cast<int64_t>(docX) * step.X + static_cast<int64_t>(docY) * step.Y;
                const int64_t c = static_cast<int64_t>(docX) * -step.Y + static_cast<int64_t>(docY) * step.X;
                const int32_t lane = FloorInt(static_cast<double>(c) / stripeWidth) + 100000;
                const uint32_t h = NoiseHash(lane, seed, 0, 601);
                // Each lane is shifted by its own hash, so stripe heads in neighbouring lanes do
                // not line up. s is where the pixel falls in its lane's moving cycle.
                const int64_t s = EffectMod(a + static_cast<int64_t>(h % static_cast<uint64_t>(period)) - offset, period);
                int32_t t;
                // The first stripeLength pixels of each cycle form the light stripe head. The rest
                // of a lane is tone 1 or 0, chosen per lane by hash when there are 3 or more
                // tones, and deep otherwise.
                if (s < stripeLength)
                    t = tones - 1;
                else if (tones >= 3)
                    t = NoiseHash(lane, seed, 0, 602) % 2 == 0 ? 1 : 0;
                else
                    t = 0;
                if (t < tones - 1) {
                    const int64_t q = EffectMod(a - offset, period);
                    // The ripple chance is ripples / 300 per lane and per 2-pixel step of the
                    // moving coordinate. 20% gives about 0.067, and 100% gives one in three.
                    if (NoiseUnit(lane, static_cast<int32_t>(q / 2), seed, 603) < ripples) t = tones - 1;
                }
                PaintInk(AInput, AOutput, x, y, t);
            }
    }
};

class TFountainEffect : public TEffect {
public:
    std::string Id() const override { return "fountain"; }
    std::string Name() const override { return TrNoop("Fontanella"); }
    TEffectFamily Family() const override { return TEffectFamily::Water; }
    bool Animated() const override { return true; }
    bool NeedsShape() const override { return false; }
    int32_t DefaultDuration() const override { return 80; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("exit", TrNoop("Uscita"), TEffectAnchor::ShapeTop),
                TEffectParam::Point("landing", TrNoop("Atterraggio"), TEffectAnchor::ZoneBottomRight),
                TEffectParam::Int("apex", TrNoop("Altezza dell'arco (px)"), 0, 64, 8),
                TEffectParam::Int("jets", TrNoop("Getti"), 1, 5, 1),
                TEffectParam::Int("spacing", TrNoop("Distanza tra gli atterraggi (px)"), 0, 32, 5),
                TEffectParam::Int("thickness", TrNoop("Spessore"), 1, 3, 1),
                TEffectParam::Choice("style", TrNoop("Getto"), {TrNoop("Continuo"), TrNoop("A gocce")}, 0),
                TEffectParam::Bool("splash", TrNoop("Spruzzo"), true),
                TEffectParam::Bool("rings", TrNoop("Onde all'atterraggio"), true),
                TEffectParam::Color("dark", TrNoop("Colore scuro"), 0xFF2A5A9Au),
                TEffectParam::Color("water", TrNoop("Colore dell'acqua"), 0xFF4A90D8u),
                TEffectParam::Color("light", TrNoop("Colore chiaro"), 0xFFCDEBFFu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Ink 0 is dark, ink 1 is water and ink 2 is light.
        return {ASettings.Colors[9], ASettings.Colors[10], ASettings.Colors[11]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const int32_t frames = std::max(AInput.Settings.Frames, 1);
        const int64_t p = EffectMod(AFrame, frames);
        const TPoint exit = AInput.PointOf(0, TEffectAnchor::ShapeTop);
        const TPoint landing = AInput.PointOf(1, TEffectAnchor::ZoneBottomRight);
        const int32_t jets = AInput.Value(3);
        const int32_t thickness = AInput.Value(5);
        const bool drops = AInput.Value(6) == 1;
        for (int32_t e = 0; e < jets; ++e) {
            // g centres the jets on the landing point: 3 jets give -1, 0 and 1, spread by the
            // spacing. Each step away from the centre lowers the arc by 15%.
            const double g = e - (jets - 1) / 2.0;
            const double hx = landing.X + g * AInput.Value(4);
            const double ly = landing.Y;
            const double apex = AInput.Value(2) * (1 - 0.15 * std::abs(g));
            const double dX = hx - exit.X;
            const double dY = ly - exit.Y;
            // The length is the chord plus twice the apex, a rough arc length. It gives about two
            // samples per pixel so the jet has no gaps.
            const double length = std::sqrt(dX * dX + dY * dY) + 2 * apex;
            const int32_t n = std::max(2, CeilInt(2 * length));
            for (int32_t k = 0; k <= n; ++k) {
                const double t = static_cast<double>(k) / n;
                const double sx = exit.X + dX * t;
                // -4·apex·t(1-t) lifts the chord into a parabola whose peak sits apex pixels up,
                // at t = 0.5.
                const double sy = exit.Y + dY * t - 4 * apex * t * (1 - t);
                const int64_t r = RoundHalfEven64(t * length);
                int32_t ink;
                if (!drops) {
                    // A continuous jet repeats an 8-pixel pattern along its length: 2 light, 4
                    // water, 2 dark. It shifts once fully per loop. Drop style keeps only 2 of
                    // every 6 pixels.
                    const int64_t u = EffectMod(r - (8 * p) / frames, 8);
                    ink = u < 2 ? 2 : u < 6 ? 1 : 0;
                } else {
                    const int64_t u = EffectMod(r - (6 * p) / frames, 6);
                    if (u >= 2) continue;
                    ink = u == 0 ? 2 : 1;
                }
                const int32_t px = RoundHalfEven(sx);
                const int32_t py = RoundHalfEven(sy);
                PaintInk(AInput, AOutput, px, py, ink);
                // Thickness 2 adds a dark pixel below each sample, and thickness 3 also repeats
                // the ink above.
                if (thickness >= 2) PaintInk(AInput, AOutput, px, py + 1, 0);
                if (thickness == 3) PaintInk(AInput, AOutput, px, py - 1, ink);
            }
            if (AInput.Value(8) != 0)
                for (int32_t i = 0; i < 2; ++i) {
                    // The two rings are half a loop apart. Each grows from rx 1 to 6, with ry a
                    // third of rx but at least 0.6, and thins through the Bayer4 threshold as it
                    // widens. Adding e to the Bayer column gives each jet its own pattern.
                    const double t = EffectFrac(static_cast<double>(p) / frames + i / 2.0);
                    const double rx = 5 * t + 1;
                    const double ry = std::max(0.6, rx / 3);
                    for (int32_t row = FloorInt(ly - ry) - 1; row <= CeilInt(ly + ry) + 1; ++row)
                        for (int32_t col = FloorInt(hx - rx) - 1; col <= CeilInt(hx + rx) + 1; ++col) {
                            const double ex = (col - hx) / rx;
                            const double ey = (row - ly) / ry;
                            if (std::abs(std::sqrt(ex * ex + ey * ey) - 1) >= 0.25) continue;
                            if (Bayer4(col + e, row) / 16.0 < 0.8 * t) continue;
                            PaintInk(AInput, AOutput, col, row, t > 0.5 ? 1 : 2);
                        }
                }
            if (AInput.Value(7) != 0)
                for (int32_t i = 0; i < 5; ++i) {
                    // Five droplets per jet, each with its own phase and height from noise. They
                    // fan out sideways as t grows and are drawn one row up.
                    const double t = EffectFrac(static_cast<double>(p) / frames + WaterNoise(AInput, i + 10 * e, 1));
                    const int32_t px = RoundHalfEven(hx + (i - 2) * (1.2 * t + 0.6));
                    const int32_t py =
                        RoundHalfEven(ly - 4 * t * (1 - t) * (2 * WaterNoise(AInput, i + 10 * e, 2) + 2));
                    PaintInk(AInput, AOutput, px, py - 1, 2);
                }
        }
    }
};

struct TBoltPoint {
    float X = 0;
    float Y = 0;
};

// Frames come in pairs, one pair per strike: the even frame is full, and the odd frame has a
// thinner core, half the branches, and no glow or flash. Negative frames, and frames past the last
// strike, draw nothing.
class TLightningEffect : public TEffect {
public:
    std::string Id() const override { return "lightning"; }
    std::string Name() const override { return TrNoop("Fulmine"); }
    TEffectFamily Family() const override { return TEffectFamily::Water; }
    bool Animated() const override { return true; }
    bool Cyclic() const override { return false; }
    bool NeedsShape() const override { return false; }
    int32_t DefaultFrames() const override { return 8; }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("start", TrNoop("Inizio"), TEffectAnchor::ZoneTop),
                TEffectParam::Point("end", TrNoop("Fine"), TEffectAnchor::ShapeTop),
                TEffectParam::Int("roughness", TrNoop("Irregolarità"), 0, 100, 55),
                TEffectParam::Int("branches", TrNoop("Ramificazioni"), 0, 8, 3),
                TEffectParam::Int("branchLength", TrNoop("Lunghezza dei rami (%)"), 10, 80, 35),
                TEffectParam::Int("core", TrNoop("Spessore del nucleo (px)"), 1, 3, 1),
                TEffectParam::Int("glow", TrNoop("Alone (px)"), 0, 3, 1),
                TEffectParam::Int("strikes", TrNoop("Scariche"), 1, 4, 2),
                TEffectParam::Bool("newShape", TrNoop("Forma nuova a ogni scarica"), true),
                TEffectParam::Bool("flash", TrNoop("Lampo sulla forma"), false),
                TEffectParam::Color("coreColor", TrNoop("Colore del nucleo"), 0xFFFFFFFFu),
                TEffectParam::Color("glowColor", TrNoop("Colore dell'alone"), 0xFF8FD0FFu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        return {ASettings.Colors[10], ASettings.Colors[11]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        if (AFrame < 0) return;
        const int32_t strike = AFrame / 2;
        if (strike >= AInput.Value(7)) return;
        const bool full = AFrame % 2 == 0;
        // With "newShape" on, each strike uses different noise and so a new bolt. With it off,
        // every strike repeats the same bolt.
        const int32_t key = AInput.Value(8) != 0 ? strike : 0;
        const int32_t seed = EffectSeed(AInput);
        int32_t counter = 0;
        // Splits every segment longer than 2.5 px at its midpoint, pushed sideways by noise scaled
        // by segment length and roughness, until none is longer. counter is shared by all calls,
        // so the branch shapes depend on the order of the calls.
        const auto subdivide = [&](TBoltPoint A, TBoltPoint B, double ARoughness) {
            std::vector<TBoltPoint> points{A, B};
            for (bool split = true; split;) {
                split = false;
                std::vector<TBoltPoint> next{points.front()};
                for (size_t i = 0; i + 1 < points.size(); ++i) {
                    const TBoltPoint a = points[i];
                    const TBoltPoint b = points[i + 1];
                    const double d = std::hypot(static_cast<double>(b.X - a.X), static_cast<double>(b.Y - a.Y));
                    if (d > 2.5) {
                        ++counter;
                        const double w = (NoiseUnit(counter, key, seed, 604) - 0.5) * d * ARoughness;
                        next.push_back({static_cast<float>((a.X + b.X) / 2.0 - (b.Y - a.Y) / d * w),
                                        static_cast<float>((a.Y + b.Y) / 2.0 + (b.X - a.X) / d * w)});
                        split = true;
                    }
                    next.push_back(b);
                }
                points = std::move(next);
            }
            return points;
        };
        // Collects the core and branch pixels first, so the glow can be traced around them before
        // the core is painted over it.
        auto mask = TPixelBuffer::Create(AInput.Width(), AInput.Height());
        const auto draw = [&](const std::vector<TBoltPoint>& APoints, int32_t ASize) {
            // Stamps an ASize square around each point; back centres it. Size 3 covers cx-1..cx+1,
            // and size 2 covers cx..cx+1.
            const int32_t back = (ASize - 1) / 2;
            const auto stamp = [&](int32_t cx, int32_t cy) {
                for (int32_t y = cy - back; y < cy - back + ASize; ++y)
                    for (int32_t x = cx - back; x < cx - back + ASize; ++x) mask->SetPixel(x, y, 1);
            };
            for (size_t i = 0; i + 1 < APoints.size(); ++i) {
                const TBoltPoint q = APoints[i];
                const TBoltPoint r = APoints[i + 1];
                // Takes one stamp per pixel of the segment's longer side, so consecutive stamps
                // are at most one pixel apart.
                const int32_t m = std::max(
                    1, CeilInt(std::max(std::abs(static_cast<double>(r.X - q.X)), std::abs(static_cast<double>(r.Y - q.Y)))));
                for (int32_t c = 0; c <= m; ++c)
                    stamp(RoundHalfEven(q.X + static_cast<double>(r.X - q.X) * c / m),
                          RoundHalfEven(q.Y + static_cast<double>(r.Y - q.Y) * c / m));
            }
        };
        const TPoint p0 = AInput.PointOf(0, TEffectAnchor::ZoneTop);
        const TPoint p1 = AInput.PointOf(1, TEffectAnchor::ShapeTop);
        const double chord = std::hypot(static_cast<double>(p1.X - p0.X), static_cast<double>(p1.Y - p0.Y));
        const int32_t core = AInput.Value(5);
        const std::vector<TBoltPoint> bolt =
            subdivide({static_cast<float>(p0.X), static_cast<float>(p0.Y)},
                      {static_cast<float>(p1.X), static_cast<float>(p1.Y)}, AInput.Value(2) * 0.75 / 100 + 0.25);
        draw(bolt, full ? core : std::max(core - 1, 1));
        const int32_t branches = full ? AInput.Value(3) : AInput.Value(3) / 2;
        const float base = std::atan2(static_cast<float>(p1.Y - p0.Y), static_cast<float>(p1.X - p0.X));
        for (int32_t i = 0; i < branches; ++i) {
            // Each branch roots between 20% and 80% along the bolt's point list. It turns 20 to 50
            // degrees to a random side of the bolt's direction and reaches branchLength percent of
            // the start-to-end distance.
            const double v = NoiseUnit(i, key, seed, 605) * 0.6 + 0.2;
            const TBoltPoint root = bolt[static_cast<size_t>(RoundHalfEven(v * static_cast<double>(bolt.size() - 1)))];
            const double turn = (NoiseUnit(i, key, seed, 606) * 30 + 20) * std::numbers::pi / 180;
            const float angle =
                static_cast<float>(base + turn * (NoiseUnit(i, key, seed, 607) < 0.5 ? 1 : -1));
            const float reach = static_cast<float>(chord * AInput.Value(4) / 100);
            const TBoltPoint end{root.X + std::cos(angle) * reach, root.Y + std::sin(angle) * reach};
            draw(subdivide(root, end, 0.6), 1);
        }
        const int32_t glow = AInput.Value(6);
        // Every pixel outside the mask that lies within a circle of radius glow around any mask
        // pixel gets ink 1. This runs before the core pass so the core paints on top.
        if (full && glow > 0)
            for (int32_t y = 0; y < AInput.Height(); ++y)
                for (int32_t x = 0; x < AInput.Width(); ++x) {
                    if (mask->GetPixel(x, y) != 0) continue;
                    bool near = false;
                    for (int32_t oy = -glow; oy <= glow && !near; ++oy)
                        for (int32_t ox = -glow; ox <= glow && !near; ++ox)
                            near = ox * ox + oy * oy <= glow * glow && mask->GetPixel(x + ox, y + oy) != 0;
                    if (near) PaintInk(AInput, AOutput, x, y, 1);
                }
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x)
                if (mask->GetPixel(x, y) != 0) PaintInk(AInput, AOutput, x, y, 0);
        // The flash brightens each unpainted shape pixel 45% towards the glow colour and snaps it
        // to the nearest palette index. Indices past the palette count, unchanged results and
        // index 0 are skipped. It runs after the bolt so that bolt pixels are passed over.
        if (full && AInput.Value(9) != 0) {
            const TPalette& palette = AInput.Palette();
            const TAlphaColor glowColor = AInput.Settings.Colors[11];
            for (int32_t y = 0; y < AInput.Height(); ++y)
                for (int32_t x = 0; x < AInput.Width(); ++x) {
                    if (!AInput.InShape(x, y) || AOutput.Paint().GetPixel(x, y) != 0) continue;
                    const uint8_t source = AInput.Source().GetPixel(x, y);
                    if (source > palette.Count()) continue;
                    const uint8_t lit =
                        NearestPaletteIndex(palette, LerpColor(IndexColor(palette, source), glowColor, 0.45));
                    if (lit != source && lit != 0) PaintIndex(AInput, AOutput, x, y, lit);
                }
        }
    }
};

} // namespace

void RegisterWaterEffects()
{
    RegisterEffect(std::make_unique<TFlowingWaterEffect>());
    RegisterEffect(std::make_unique<TFountainEffect>());
    RegisterEffect(std::make_unique<TLightningEffect>());
}

} // namespace qm
