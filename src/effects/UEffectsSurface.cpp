#include "effects/UEffectsSurface.h"

#include <algorithm>
#include <cmath>

#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {

uint8_t ShadeStep(const TPalette& APalette, uint8_t AIndex, int32_t ASteps)
{
    if (AIndex == 0 || ASteps == 0 || AIndex > APalette.Count()) return AIndex;
    int32_t group = -1;
    int32_t position = -1;
    if (APalette.FindInGroups(AIndex, group, position)) return APalette.ShiftInGroup(AIndex, ASteps);
    const TAlphaColor c = APalette.DisplayColor(AIndex);
    const TAlphaColor mixed = ASteps > 0 ? LerpColor(c, 0xFFFFFFFFu, std::min(0.8, 0.18 * ASteps))
                                         : LerpColor(c, 0xFF000000u, std::min(0.8, 0.2 * -ASteps));
    return NearestPaletteIndex(APalette, mixed);
}

namespace {

// The body the recolouring effects shade: the shape without its dark outline, or all of it.
std::unique_ptr<TPixelBuffer> BodyOf(const TEffectInput& AInput, bool ASkipOutline)
{
    return ASkipOutline ? ShapeInsideOutline(AInput) : AInput.Shape().Clone();
}

void PaintChanged(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t X, int32_t Y, uint8_t AFrom,
                  uint8_t ATo)
{
    if (ATo != AFrom) PaintIndex(AInput, AOutput, X, Y, ATo);
}

class TShadingEffect : public TEffect {
public:
    std::string Id() const override { return "shading"; }
    std::string Name() const override { return TrNoop("Ombreggiatura automatica"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Int("strength", TrNoop("Forza (passi di rampa)"), 1, 3, 1),
                TEffectParam::Int("shadowWidth", TrNoop("Ampiezza dell'ombra (px)"), 1, 8, 3),
                TEffectParam::Int("lightWidth", TrNoop("Ampiezza della luce (px)"), 1, 8, 2),
                TEffectParam::Choice("transition", TrNoop("Passaggio"), {TrNoop("Retinato"), TrNoop("A bande")}, 0),
                TEffectParam::Bool("skipOutline", TrNoop("Dentro il contorno scuro"), true)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const auto body = BodyOf(AInput, AInput.Value(5) != 0);
        const int32_t w = AInput.Width();
        const int32_t h = AInput.Height();
        auto outside = TPixelBuffer::Create(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (body->GetPixel(x, y) == 0) outside->SetPixel(x, y, 1);
        const std::vector<float> dist = DistanceField(*outside);
        const auto d = [&](int32_t x, int32_t y) -> double {
            return x >= 0 && y >= 0 && x < w && y < h ? dist[static_cast<size_t>(y) * w + x] : 0.0;
        };
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(0)));
        const double len = std::sqrt(static_cast<double>(step.X * step.X + step.Y * step.Y));
        const double lx = step.X / len;
        const double ly = step.Y / len;
        const int32_t strength = AInput.Value(1);
        const bool dithered = AInput.Value(4) == 0;
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (body->GetPixel(x, y) == 0) continue;
                const double gx = d(x + 1, y) - d(x - 1, y);
                const double gy = d(x, y + 1) - d(x, y - 1);
                const double g = std::sqrt(gx * gx + gy * gy);
                if (g < 1e-6) continue;
                const double f = (-gx / g) * lx + (-gy / g) * ly;
                int32_t width;
                int32_t sign;
                if (f > 0.25) {
                    width = AInput.Value(3);
                    sign = 1;
                } else if (f < -0.25) {
                    width = AInput.Value(2);
                    sign = -1;
                } else {
                    continue;
                }
                const double here = d(x, y);
                if (here > width + 0.01) continue;
                const double a = strength * (1 - (here - 1) / width) * std::min(1.0, 1.4 * std::abs(f));
                int32_t n = dithered ? FloorInt(a + 0.5 + (Bayer4(zone.Left + x, zone.Top + y) / 16.0 - 0.47))
                                     : FloorInt(a + 0.5);
                n = std::min(n, strength);
                if (n < 1) continue;
                const uint8_t source = AInput.Source().GetPixel(x, y);
                PaintChanged(AInput, AOutput, x, y, source, ShadeStep(AInput.Palette(), source, sign * n));
            }
    }
};

class TEmbossEffect : public TEffect {
public:
    std::string Id() const override { return "emboss"; }
    std::string Name() const override { return TrNoop("Rilievo e incisione"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    bool NeedsComposite() const override { return true; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("mode", TrNoop("Modalità"), {TrNoop("In rilievo"), TrNoop("Incassato")}, 0),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Int("depth", TrNoop("Profondità (px)"), 1, 3, 1),
                TEffectParam::Int("strength", TrNoop("Forza (passi di rampa)"), 1, 2, 1),
                TEffectParam::Bool("outer", TrNoop("Bordo anche fuori"), false),
                TEffectParam::Bool("skipOutline", TrNoop("Dentro il contorno scuro"), true)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const auto body = BodyOf(AInput, AInput.Value(5) != 0);
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(1)));
        const int32_t depth = AInput.Value(2);
        const int32_t strength = AInput.Value(3);
        const bool engraved = AInput.Value(0) == 1;
        const int32_t m = engraved ? -1 : 1;
        const auto in = [&](int32_t x, int32_t y) { return body->GetPixel(x, y) != 0; };
        const auto probe = [&](int32_t x, int32_t y, int32_t sx, int32_t sy) {
            for (int32_t i = 1; i <= depth; ++i) {
                if (!in(x + sx * i, y + sy * i)) return i;
                if (sx != 0 && !in(x + sx * i, y)) return i;
                if (sy != 0 && !in(x, y + sy * i)) return i;
            }
            return 0;
        };
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!in(x, y)) continue;
                const int32_t dl = probe(x, y, step.X, step.Y);
                const int32_t ds = probe(x, y, -step.X, -step.Y);
                int32_t n;
                int32_t direction;
                if (dl > 0 && (ds == 0 || dl < ds)) {
                    n = dl;
                    direction = m;
                } else if (ds > 0 && (dl == 0 || ds < dl)) {
                    n = ds;
                    direction = -m;
                } else {
                    continue;
                }
                int32_t steps = n == 1 ? strength
                                       : FloorInt(static_cast<double>(strength) * (depth - n + 1) / depth + 0.5 +
                                                  0.9 * CellJitter(zone.Left + x, zone.Top + y));
                steps = std::clamp(steps, 0, strength);
                const uint8_t source = AInput.Source().GetPixel(x, y);
                if (steps == 0 || source == 0) continue;
                PaintChanged(AInput, AOutput, x, y, source, ShadeStep(AInput.Palette(), source, direction * steps));
            }
        const TPixelBuffer* composite = AInput.Composite();
        if (AInput.Value(4) == 0 || !composite) return;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                const uint8_t c = composite->GetPixel(x, y);
                if (in(x, y) || c == 0) continue;
                int32_t direction;
                if (in(x + step.X, y + step.Y))
                    direction = -1;
                else if (engraved && in(x - step.X, y - step.Y))
                    direction = 1;
                else
                    continue;
                if (engraved) direction = -direction;
                PaintChanged(AInput, AOutput, x, y, c, ShadeStep(AInput.Palette(), c, direction * strength));
            }
    }
};

class TAntiAliasEffect : public TEffect {
public:
    std::string Id() const override { return "anti-alias"; }
    std::string Name() const override { return TrNoop("Anti-alias del contorno"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("strength", TrNoop("Scalini"), {TrNoop("Solo quelli lunghi"), TrNoop("Tutti")}, 0),
                TEffectParam::Choice("side", TrNoop("Lato"),
                                     {TrNoop("Fuori dal contorno"), TrNoop("Dentro il contorno")}, 0),
                TEffectParam::Choice("colorMode", TrNoop("Colore intermedio"),
                                     {TrNoop("Mescola contorno e riempimento"), TrNoop("Colore scelto")}, 0),
                TEffectParam::Color("color", TrNoop("Colore scelto"), 0xFF6B5A70u)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[2] == 1) return {ASettings.Colors[3]};
        return {};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const TPixelBuffer& shape = AInput.Shape();
        const TPixelBuffer& source = AInput.Source();
        const TPalette& palette = AInput.Palette();
        const auto s = [&](int32_t x, int32_t y) { return shape.GetPixel(x, y) != 0; };
        const int32_t minRun = AInput.Value(0) == 0 ? 3 : 2;
        const bool inside = AInput.Value(1) == 1;
        const bool chosen = AInput.Value(2) == 1;
        auto treated = TPixelBuffer::Create(AInput.Width(), AInput.Height());
        static constexpr TPoint kDiagonals[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (s(x, y)) continue;
                for (const TPoint& diagonal : kDiagonals) {
                    const int32_t sx = diagonal.X;
                    const int32_t sy = diagonal.Y;
                    if (!s(x + sx, y) || !s(x, y + sy) || !s(x + sx, y + sy) || s(x - sx, y) || s(x, y - sy)) continue;
                    int32_t l = 0;
                    while (s(x + (l + 1) * sx, y) && !s(x + (l + 1) * sx, y - sy)) ++l;
                    int32_t v = 0;
                    while (s(x, y + (v + 1) * sy) && !s(x - sx, y + (v + 1) * sy)) ++v;
                    if (std::max(l, v) < minRun) continue;
                    const TPoint t = !inside ? TPoint{x, y} : l < v ? TPoint{x, y + sy} : TPoint{x + sx, y};
                    if (treated->GetPixel(t.X, t.Y) != 0) continue;
                    treated->SetPixel(t.X, t.Y, 1);
                    uint8_t index;
                    if (chosen) {
                        index = AInput.Ink.empty() ? 0 : AInput.Ink[0];
                    } else {
                        const uint8_t c1 = source.GetPixel(x + sx, y);
                        uint8_t c2 = s(x + 2 * sx, y + 2 * sy) ? source.GetPixel(x + 2 * sx, y + 2 * sy) : c1;
                        if (c2 == c1 && s(x + sx, y + sy)) c2 = source.GetPixel(x + sx, y + sy);
                        if (c1 == 0 || c1 > palette.Count()) continue;
                        if (c2 != c1 && c2 != 0 && c2 <= palette.Count())
                            index = NearestPaletteIndex(
                                palette, LerpColor(palette.DisplayColor(c1), palette.DisplayColor(c2), 0.5));
                        else
                            index = ShadeStep(palette, c1, 1);
                    }
                    if (index != 0) PaintChanged(AInput, AOutput, t.X, t.Y, source.GetPixel(t.X, t.Y), index);
                }
            }
    }
};

class TContactShadowEffect : public TEffect {
public:
    std::string Id() const override { return "contact-shadow"; }
    std::string Name() const override { return TrNoop("Ombra di contatto"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    bool PlaceBelow() const override { return true; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("width", TrNoop("Larghezza (% della base)"), 50, 200, 110),
                TEffectParam::Int("height", TrNoop("Altezza (px)"), 1, 8, 3),
                TEffectParam::Int("density", TrNoop("Densità (%)"), 10, 100, 70),
                TEffectParam::Bool("fade", TrNoop("Sfuma verso i lati"), true),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFF1A1C2Cu),
                TEffectParam::Point("ground", TrNoop("Suolo"), TEffectAnchor::ShapeBottom)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override { return {ASettings.Colors[4]}; }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const TPoint ground = AInput.PointOf(5, TEffectAnchor::ShapeBottom);
        const TRect bounds = AInput.ShapeBounds();
        int32_t smallest = INT32_MAX;
        int32_t largest = INT32_MIN;
        for (int32_t y = std::max(0, bounds.Bottom - 2); y < bounds.Bottom; ++y)
            for (int32_t x = bounds.Left; x < bounds.Right; ++x)
                if (AInput.InShape(x, y)) {
                    smallest = std::min(smallest, x);
                    largest = std::max(largest, x);
                }
        if (smallest > largest) return;
        const double rx = std::max(1.0, (largest - smallest + 1) * AInput.Value(0) / 200.0);
        const double ry = std::max(0.75, AInput.Value(1) / 2.0);
        const double cx = ground.X;
        const double cy = ground.Y + 0.5;
        const double density = AInput.Value(2) / 100.0;
        const bool fade = AInput.Value(3) != 0;
        const TRect zone = AInput.Zone();
        for (int32_t row = FloorInt(cy - ry); row <= CeilInt(cy + ry); ++row)
            for (int32_t col = FloorInt(cx - rx); col <= CeilInt(cx + rx); ++col) {
                if (col < 0 || row < 0 || col >= AInput.Width() || row >= AInput.Height() || AInput.InShape(col, row))
                    continue;
                const double u = (col - cx) / rx;
                const double v = (row - cy) / ry;
                const double t = u * u + v * v;
                if (t > 1) continue;
                double value = density;
                if (fade) value *= std::min(1.0, 2.5 * (1 - t));
                if (value > Bayer4(zone.Left + col, zone.Top + row) / 16.0) PaintInk(AInput, AOutput, col, row, 0);
            }
    }
};

} // namespace

void RegisterSurfaceEffects()
{
    RegisterEffect(std::make_unique<TShadingEffect>());
    RegisterEffect(std::make_unique<TAntiAliasEffect>());
    // The material fill, wear and accumulation effects join here, in this order.
    RegisterEffect(std::make_unique<TContactShadowEffect>());
    // The ice and grass-tufts effects join here, in this order.
    RegisterEffect(std::make_unique<TEmbossEffect>());
}

} // namespace qm
