/*
 * Implements the surface family of effects: shading, embossing, contour anti-aliasing, contact
 * shadows, material fills, wear, accumulation, ice and grass tufts, plus the palette helpers they
 * share. Each effect lists its parameters, then reads them back in Render by position through
 * AInput.Value. Inks returns the colours the effect needs for a given set of settings. Render
 * either shifts existing palette colours with ShadeStep and writes them with PaintIndex, or writes
 * an ink position with PaintInk, in the order Inks produced. Noise and Bayer dither are sampled at
 * image coordinates (zone offset plus local x, y), so patterns line up across zones.
 * RegisterSurfaceEffects hands one instance of each class to RegisterEffect.
 */
#include "effects/UEffectsSurface.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainMaterials.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectHelpersB.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {

// Moves a palette index ASteps lighter (positive) or darker (negative). Inside a palette colour
// group it moves along the group; otherwise it mixes with white or black and snaps back to the
// nearest palette entry.
uint8_t ShadeStep(const TPalette& APalette, uint8_t AIndex, int32_t ASteps)
{
    // Transparent index 0, a zero shift and indices beyond the palette come back unchanged, so
    // callers can pass any source pixel.
    if (AIndex == 0 || ASteps == 0 || AIndex > APalette.Count()) return AIndex;
    int32_t group = -1;
    int32_t position = -1;
    if (APalette.FindInGroups(AIndex, group, position)) return APalette.ShiftInGroup(AIndex, ASteps);
    const TAlphaColor c = IndexColor(APalette, AIndex);
    // The mix fraction grows per step and is capped at 0.8. Two steps lighter mixes 0.36 toward
    // white; five steps darker would be 1.0, so the cap holds it at 0.8 toward black.
    const TAlphaColor mixed = ASteps > 0 ? LerpColor(c, 0xFFFFFFFFu, std::min(0.8, 0.18 * ASteps))
                                         : LerpColor(c, 0xFF000000u, std::min(0.8, 0.2 * -ASteps));
    return NearestPaletteIndex(APalette, mixed);
}

// Builds a five-colour ramp from ABase, darkest first, with the base at position 2. It converts to
// HSL, shifts lightness by fixed step weights, and bends the hue of shadows toward blue and of
// lights toward yellow.
std::vector<TAlphaColor> ShadeRamp(TAlphaColor ABase, int32_t AContrast, bool AKeepSaturation)
{
    const double r = ((ABase >> 16) & 0xFF) / 255.0;
    const double g = ((ABase >> 8) & 0xFF) / 255.0;
    const double b = (ABase & 0xFF) / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    const double l = (hi + lo) / 2;
    double hue = 0;
    double s = 0;
    // A grey (max equal to min) keeps hue 0 and saturation 0, so the hue bending below moves
    // nothing visible.
    if (hi - lo > 1e-12) {
        const double delta = hi - lo;
        s = l > 0.5 ? delta / (2 - hi - lo) : delta / (hi + lo);
        // Standard RGB-to-HSL hue in sixths of the wheel; the +6 keeps the red sector
        // non-negative, and the multiply by 60 turns sixths into degrees.
        if (hi == r)
            hue = (g - b) / delta + (g < b ? 6 : 0);
        else if (hi == g)
            hue = (b - r) / delta + 2;
        else
            hue = (r - g) / delta + 4;
        hue *= 60;
    }
    // Contrast is clamped to 0..100 and later adds up to 0.09 of lightness per step weight on top
    // of a fixed 0.055.
    const double contrast = std::clamp(AContrast, 0, 100);
    // Strong saturation is damped unless AKeepSaturation is set: s = 0.8 becomes 0.4 + 0.4 * 0.35
    // = 0.54, while values up to 0.4 pass through.
    if (!AKeepSaturation && s > 0.4) s = 0.4 + (s - 0.4) * 0.35;
    // Step weights per ramp slot: negative slots darken, positive ones lighten, and slot 2 is the
    // base colour. The saturation table eases saturation off toward both ends.
    static constexpr double kSteps[5] = {-2.5, -1, 0, 0.85, 1.8};
    static constexpr double kSaturation[5] = {0.82, 0.95, 1.0, 0.92, 0.78};
    std::vector<TAlphaColor> ramp;
    for (int32_t i = 0; i < 5; ++i) {
        const double k = kSteps[i];
        // Shadow slots pull the hue toward 235 degrees and light slots toward 55.
        const double target = k < 0 ? 235 : 55;
        // fmod keeps the sign of its first argument, so the difference is folded into (-180, 180]
        // to take the short way round the wheel.
        double diff = std::fmod(target - hue, 360.0);
        if (diff > 180) diff -= 360;
        if (diff <= -180) diff += 360;
        // The pull is at most 20 degrees, scaled by |k| / 2.5. For hue 100 the darkest slot (k =
        // -2.5) moves the full 20 degrees to 120, and the k = -1 slot moves 8.
        diff = std::clamp(diff, -20.0, 20.0) * std::min(1.0, std::abs(k) / 2.5);
        double hh = std::fmod(hue + diff, 360.0);
        if (hh < 0) hh += 360;
        const double ss = std::clamp(s * kSaturation[i], 0.0, 1.0);
        // With contrast 50 the factor is 0.045 + 0.055 = 0.1, so the darkest slot sits 0.25 below
        // the base lightness and the lightest 0.18 above, clamped to 0..1.
        const double ll = std::clamp(l + (contrast * 0.09 / 100 + 0.055) * k, 0.0, 1.0);
        // q and p are the usual HSL-to-RGB bounds; channel turns a hue offset into one component
        // by the piecewise formula.
        const double q = ll < 0.5 ? ll * (1 + ss) : ll + ss - ll * ss;
        const double p = 2 * ll - q;
        const auto channel = [&](double t) {
            t = t - std::floor(t);
            double v;
            if (t < 1.0 / 6)
                v = p + (q - p) * 6 * t;
            else if (t < 0.5)
                v = q;
            else if (t < 2.0 / 3)
                v = p + (q - p) * (2.0 / 3 - t) * 6;
            else
                v = p;
            // RoundHalfEven rounds exact halves to even before the clamp to a byte.
            return static_cast<TAlphaColor>(std::clamp(RoundHalfEven(v * 255), 0, 255));
        };
        const double hn = hh / 360;
        // Red, green and blue take hue offsets of +1/3, 0 and -1/3; alpha is forced opaque.
        ramp.push_back(0xFF000000u | channel(hn + 1.0 / 3) << 16 | channel(hn) << 8 | channel(hn - 1.0 / 3));
    }
    return ramp;
}

// Lists the names of materials 0..33 in enum order; the material parameters use these positions,
// and their values are clamped to 0..33 wherever they are cast back.
std::vector<std::string> MaterialFillChoices()
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < 34; ++i) names.push_back(MaterialInfo(static_cast<TTerrainMaterial>(i)).Name);
    return names;
}

namespace {

// The body the recolouring effects shade: the shape without its dark outline, or all of it.
std::unique_ptr<TPixelBuffer> BodyOf(const TEffectInput& AInput, bool ASkipOutline)
{
    return ASkipOutline ? ShapeInsideOutline(AInput) : AInput.Shape().Clone();
}

// Skips writes that would leave the colour as it was, so the output only holds pixels the effect
// actually changes.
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
        // Render reads these by position: 0 light, 1 strength, 2 shadow width, 3 light width, 4
        // transition (0 dithered), 5 skip outline.
        return {TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Int("strength", TrNoop("Forza (passi di rampa)"), 1, 3, 1),
                TEffectParam::Int("shadowWidth", TrNoop("Ampiezza dell'ombra (px)"), 1, 8, 3),
                TEffectParam::Int("lightWidth", TrNoop("Ampiezza della luce (px)"), 1, 8, 2),
                TEffectParam::Choice("transition", TrNoop("Passaggio"), {TrNoop("Retinato"), TrNoop("A bande")}, 0),
                TEffectParam::Bool("skipOutline", TrNoop("Dentro il contorno scuro"), true)};
    }
    // No inks: shading only moves the source's own colours with ShadeStep.
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const auto body = BodyOf(AInput, AInput.Value(5) != 0);
        const int32_t w = AInput.Width();
        const int32_t h = AInput.Height();
        // outside marks with 1 every pixel not in the body; it is the input to the distance field.
        auto outside = TPixelBuffer::Create(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (body->GetPixel(x, y) == 0) outside->SetPixel(x, y, 1);
        const std::vector<float> dist = DistanceField(*outside);
        // d reads the field row-major and returns 0 beyond the buffer, so gradients at the buffer
        // edge behave as if the surroundings were outside.
        const auto d = [&](int32_t x, int32_t y) -> double {
            return x >= 0 && y >= 0 && x < w && y < h ? dist[static_cast<size_t>(y) * w + x] : 0.0;
        };
        // The light step is normalised to unit length so that f below is a cosine.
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
                // Central differences of the field; the negated, normalised gradient points the
                // way the field falls fastest, and a flat spot (g near 0) has no direction and is
                // skipped.
                const double gx = d(x + 1, y) - d(x - 1, y);
                const double gy = d(x, y + 1) - d(x, y - 1);
                const double g = std::sqrt(gx * gx + gy * gy);
                if (g < 1e-6) continue;
                // f compares that direction with the light step. Above 0.25 the pixel is lit
                // (light width, brighten); below -0.25 it is shadowed (shadow width, darken).
                // Between the two, edges run roughly along the light and are left alone.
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
                // Only pixels whose field value is within the chosen width are shaded; the 0.01
                // absorbs float error at exact widths.
                if (here > width + 0.01) continue;
                // Shift falls off with field value and grows with |f| until 1.4 * |f| reaches 1.
                // With strength 2 and width 3 at full facing: value 1 gives 2, value 2 gives 1.33
                // and value 3 gives 0.67, which banded rounding turns into 2, 1 and 1.
                const double a = strength * (1 - (here - 1) / width) * std::min(1.0, 1.4 * std::abs(f));
                // Dithered mode moves the rounding threshold by a Bayer4 value over 16, offset by
                // 0.47, so fractional shifts become a pattern. Banded mode simply rounds half up.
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
        // Render reads these by position: 0 mode (1 engraved), 1 light, 2 depth, 3 strength, 4
        // outer rim, 5 skip outline.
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
        // m flips every inner shift for engraved mode, so the lit and shadowed edges swap.
        const int32_t m = engraved ? -1 : 1;
        const auto in = [&](int32_t x, int32_t y) { return body->GetPixel(x, y) != 0; };
        // Walks up to depth pixels along (sx, sy) and returns the distance of the first one that
        // leaves the body, or 0 if the body continues. For diagonal steps it also tests the two
        // axis pixels at that distance, so a corner-only gap still counts as an edge.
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
                // dl is the distance to the edge along the light step and ds the distance against
                // it.
                const int32_t dl = probe(x, y, step.X, step.Y);
                const int32_t ds = probe(x, y, -step.X, -step.Y);
                int32_t n;
                int32_t direction;
                // The nearer edge decides. An edge along the step brightens a raised body and
                // darkens an engraved one; an edge against it does the reverse. Equal distances,
                // or no edge within depth on either side, leave the pixel untouched.
                if (dl > 0 && (ds == 0 || dl < ds)) {
                    n = dl;
                    direction = m;
                } else if (ds > 0 && (dl == 0 || ds < dl)) {
                    n = ds;
                    direction = -m;
                } else {
                    continue;
                }
                // The edge pixel gets full strength; deeper ones fall off linearly. With strength
                // 2, depth 3 and n = 2 the base is 2 * 2 / 3 + 0.5 = 1.83, and 0.9 * CellJitter
                // moves it before flooring. The clamp keeps the result in 0..strength.
                int32_t steps = n == 1 ? strength
                                       : FloorInt(static_cast<double>(strength) * (depth - n + 1) / depth + 0.5 +
                                                  0.9 * CellJitter(zone.Left + x, zone.Top + y));
                steps = std::clamp(steps, 0, strength);
                const uint8_t source = AInput.Source().GetPixel(x, y);
                // Transparent source pixels and zero shifts are skipped.
                if (steps == 0 || source == 0) continue;
                PaintChanged(AInput, AOutput, x, y, source, ShadeStep(AInput.Palette(), source, direction * steps));
            }
        const TPixelBuffer* composite = AInput.Composite();
        // The outer rim shades pixels outside the body but opaque in the composite image, so it
        // needs both the outer option and a composite.
        if (AInput.Value(4) == 0 || !composite) return;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                const uint8_t c = composite->GetPixel(x, y);
                if (in(x, y) || c == 0) continue;
                int32_t direction;
                // An outside pixel whose neighbour along the light step is body is darkened; in
                // engraved mode the sign is flipped to brighten. Only engraved mode also treats
                // pixels with body against the step, which end up darkened after the flip.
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
        // Render reads these by position: 0 run length (0 long only), 1 side (1 inside), 2 colour
        // mode (1 chosen), 3 colour.
        return {TEffectParam::Choice("strength", TrNoop("Scalini"), {TrNoop("Solo quelli lunghi"), TrNoop("Tutti")}, 0),
                TEffectParam::Choice("side", TrNoop("Lato"),
                                     {TrNoop("Fuori dal contorno"), TrNoop("Dentro il contorno")}, 0),
                TEffectParam::Choice("colorMode", TrNoop("Colore intermedio"),
                                     {TrNoop("Mescola contorno e riempimento"), TrNoop("Colore scelto")}, 0),
                TEffectParam::Color("color", TrNoop("Colore scelto"), 0xFF6B5A70u)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Only the chosen-colour mode needs an ink; it reads the colour at index 3, the position
        // of the colour parameter.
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
        // A stair step is treated only if its longer run has at least minRun pixels: 3 for long
        // steps only, 2 for all.
        const int32_t minRun = AInput.Value(0) == 0 ? 3 : 2;
        const bool inside = AInput.Value(1) == 1;
        const bool chosen = AInput.Value(2) == 1;
        // treated records target pixels already painted in this pass.
        auto treated = TPixelBuffer::Create(AInput.Width(), AInput.Height());
        static constexpr TPoint kDiagonals[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (s(x, y)) continue;
                for (const TPoint& diagonal : kDiagonals) {
                    const int32_t sx = diagonal.X;
                    const int32_t sy = diagonal.Y;
                    // The outside pixel must sit in the inner corner of a stair: the shape fills
                    // its neighbours toward sx and sy and the diagonal between them, while its
                    // neighbours toward -sx and -sy are empty.
                    if (!s(x + sx, y) || !s(x, y + sy) || !s(x + sx, y + sy) || s(x - sx, y) || s(x, y - sy)) continue;
                    // l counts shape pixels running along sx from x + sx that have empty space on
                    // their -sy side, which is the horizontal tread. v counts the vertical riser
                    // along sy the same way, with empty space on the -sx side.
                    int32_t l = 0;
                    while (s(x + (l + 1) * sx, y) && !s(x + (l + 1) * sx, y - sy)) ++l;
                    int32_t v = 0;
                    while (s(x, y + (v + 1) * sy) && !s(x - sx, y + (v + 1) * sy)) ++v;
                    // With minRun 3, a corner between runs of 1 and 2 is skipped, while runs of 1
                    // and 3 are treated; with minRun 2, runs of 1 and 2 qualify.
                    if (std::max(l, v) < minRun) continue;
                    // Outside mode paints the empty corner pixel itself. Inside mode paints a
                    // shape pixel instead: (x, y + sy) when l < v, otherwise (x + sx, y).
                    const TPoint t = !inside ? TPoint{x, y} : l < v ? TPoint{x, y + sy} : TPoint{x + sx, y};
                    // A pixel can be reached from several corners or diagonals; the first one
                    // wins, so it is never blended twice.
                    if (treated->GetPixel(t.X, t.Y) != 0) continue;
                    treated->SetPixel(t.X, t.Y, 1);
                    uint8_t index;
                    if (chosen) {
                        // With no ink supplied the index stays 0, and the paint below is skipped.
                        index = AInput.Ink.empty() ? 0 : AInput.Ink[0];
                    } else {
                        // c1 is the colour beside the corner, taken as the outline colour. c2
                        // looks two pixels diagonally inward, or at the diagonal neighbour when
                        // that gives nothing new, for the colour to blend with.
                        const uint8_t c1 = source.GetPixel(x + sx, y);
                        uint8_t c2 = s(x + 2 * sx, y + 2 * sy) ? source.GetPixel(x + 2 * sx, y + 2 * sy) : c1;
                        if (c2 == c1 && s(x + sx, y + sy)) c2 = source.GetPixel(x + sx, y + sy);
                        if (c1 == 0 || c1 > palette.Count()) continue;
                        // Two different valid colours give their halfway mix, snapped to the
                        // palette; otherwise c1 is lightened by one ShadeStep.
                        if (c2 != c1 && c2 != 0 && c2 <= palette.Count())
                            index = NearestPaletteIndex(
                                palette, LerpColor(IndexColor(palette, c1), IndexColor(palette, c2), 0.5));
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
        // Render reads these by position: 0 width as a percentage of the base, 1 height, 2
        // density, 3 fade, 4 colour, 5 ground point.
        return {TEffectParam::Int("width", TrNoop("Larghezza (% della base)"), 50, 200, 110),
                TEffectParam::Int("height", TrNoop("Altezza (px)"), 1, 8, 3),
                TEffectParam::Int("density", TrNoop("Densità (%)"), 10, 100, 70),
                TEffectParam::Bool("fade", TrNoop("Sfuma verso i lati"), true),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFF1A1C2Cu),
                TEffectParam::Point("ground", TrNoop("Suolo"), TEffectAnchor::ShapeBottom)};
    }
    // One ink: the shadow colour at index 4, the position of the colour parameter.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override { return {ASettings.Colors[4]}; }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const TPoint ground = AInput.PointOf(5, TEffectAnchor::ShapeBottom);
        const TRect bounds = AInput.ShapeBounds();
        int32_t smallest = INT32_MAX;
        int32_t largest = INT32_MIN;
        // Only the lowest two rows of the shape bounds (the loop treats Bottom as exclusive) set
        // the width of the shadow.
        for (int32_t y = std::max(0, bounds.Bottom - 2); y < bounds.Bottom; ++y)
            for (int32_t x = bounds.Left; x < bounds.Right; ++x)
                if (AInput.InShape(x, y)) {
                    smallest = std::min(smallest, x);
                    largest = std::max(largest, x);
                }
        // If those rows hold no shape pixel, smallest stays above largest and nothing is drawn.
        if (smallest > largest) return;
        // rx is a half-width. A base 10 px wide at 110% gives 10 * 110 / 200 = 5.5, so the ellipse
        // spans 11 px; the floor of 1 keeps tiny bases visible.
        const double rx = std::max(1.0, (largest - smallest + 1) * AInput.Value(0) / 200.0);
        // The height parameter is a full height, so it is halved: 3 px gives 1.5. Height 1 would
        // give 0.5 and is raised to 0.75.
        const double ry = std::max(0.75, AInput.Value(1) / 2.0);
        const double cx = ground.X;
        // The +0.5 puts the ellipse centre in the middle of the ground row.
        const double cy = ground.Y + 0.5;
        const double density = AInput.Value(2) / 100.0;
        const bool fade = AInput.Value(3) != 0;
        const TRect zone = AInput.Zone();
        for (int32_t row = FloorInt(cy - ry); row <= CeilInt(cy + ry); ++row)
            for (int32_t col = FloorInt(cx - rx); col <= CeilInt(cx + rx); ++col) {
                // Pixels outside the buffer or inside the shape are never painted, so the shadow
                // only shows around the shape's foot.
                if (col < 0 || row < 0 || col >= AInput.Width() || row >= AInput.Height() || AInput.InShape(col, row))
                    continue;
                const double u = (col - cx) / rx;
                const double v = (row - cy) / ry;
                // t is the squared normalised radius: 0 at the centre, 1 on the ellipse rim.
                const double t = u * u + v * v;
                if (t > 1) continue;
                double value = density;
                // Fade keeps full density for t up to 0.6, then falls linearly to 0 at the rim; t
                // = 0.8 keeps half the density.
                if (fade) value *= std::min(1.0, 2.5 * (1 - t));
                // Ordered dithering: a cell is painted when the value beats its Bayer4 threshold
                // over 16, so higher density lets more cells through.
                if (value > Bayer4(zone.Left + col, zone.Top + row) / 16.0) PaintInk(AInput, AOutput, col, row, 0);
            }
    }
};

// ---- matter: material fill, wear, accumulation, ice, grass tufts ----

bool InMask(const TPixelBuffer& AMask, int32_t X, int32_t Y) { return AMask.GetPixel(X, Y) != 0; }

class TMaterialFillEffect : public TEffect {
public:
    std::string Id() const override { return "material-fill"; }
    std::string Name() const override { return TrNoop("Riempi con un materiale"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    // Needs no shape: without one, Render fills the Area mask instead.
    bool NeedsShape() const override { return false; }
    std::vector<TEffectParam> Params() const override
    {
        // Render reads these by position: 0 material, 1 custom colour, 2 base, 3 contrast, 4
        // detail, 5 light, 6 edge (0 none, 1 shadow, 2 outline).
        return {TEffectParam::Choice("material", TrNoop("Materiale"), MaterialFillChoices(), 5),
                TEffectParam::Bool("customColor", TrNoop("Colore di base diverso"), false),
                TEffectParam::Color("base", TrNoop("Colore di base"), 0xFF8C8780u).When("customColor"),
                TEffectParam::Int("contrast", TrNoop("Contrasto (%)"), 0, 100, 50),
                TEffectParam::Int("detail", TrNoop("Dettaglio (%)"), 0, 100, 50),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Choice("edge", TrNoop("Bordo"), {TrNoop("Nessuno"), TrNoop("Ombra"), TrNoop("Contorno")},
                                     1)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const TMaterialInfo info = MaterialInfo(static_cast<TTerrainMaterial>(std::clamp(ASettings.Values[0], 0, 33)));
        const TAlphaColor base = ASettings.Values[1] != 0 ? ASettings.Colors[2] : info.Color;
        // Inks 0..4 are the base ramp, dark to light. Inks 5..9 are the accent ramp, added only
        // when the material has a texture accent. Render's ramp and accent tables point at exactly
        // these positions.
        std::vector<TAlphaColor> inks = ShadeRamp(base, ASettings.Values[3], false);
        if (info.TextureAccent) {
            const std::vector<TAlphaColor> accent = ShadeRamp(info.Accent, 70, false);
            inks.insert(inks.end(), accent.begin(), accent.end());
        }
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        const auto mask = AInput.HasShape() ? AInput.Shape().Clone() : AInput.Area().Clone();
        const auto material = static_cast<TTerrainMaterial>(std::clamp(AInput.Value(0), 0, 33));
        const auto light = static_cast<TLightDirection>(AInput.Value(5));
        const TPoint step = LightStep(light);
        const int32_t detail = AInput.Value(4);
        const int32_t edge = AInput.Value(6);
        const int32_t seed = EffectSeed(AInput);
        // last is the highest ink position, or -1 with no inks.
        const int32_t last = static_cast<int32_t>(AInput.Ink.size()) - 1;
        const TMaterialRamp ramp = {0, 1, 2, 3, 4};
        const TMaterialRamp accent = {5, 6, 7, 8, 9};
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!InMask(*mask, x, y)) continue;
                // Texture coordinates wrap image coordinates into a 64 by 64 tile, the size
                // MaterialPixel is given, so the texture repeats with that period across the
                // image.
                const auto tx = static_cast<int32_t>(EffectMod(zone.Left + x, 64));
                const auto ty = static_cast<int32_t>(EffectMod(zone.Top + y, 64));
                int32_t g = MaterialPixel(material, ramp, accent, detail, light, false, tx, ty, 64, 64, seed, -1, 0,
                                          nullptr, 0, 1);
                // Shadow edge: a pixel whose neighbour against the light step is outside darkens
                // one index within its own ramp. Accent stays at 5 or above and base at 0 or
                // above.
                if (edge == 1 && !InMask(*mask, x - step.X, y - step.Y))
                    g = g >= 5 ? std::max(g - 1, 5) : std::max(g - 1, 0);
                else if (edge == 2 && (!InMask(*mask, x - 1, y) || !InMask(*mask, x + 1, y) ||
                                       !InMask(*mask, x, y - 1) || !InMask(*mask, x, y + 1)))
                    g = 0;
                // The clamp folds accent indices onto ink 4 when the material has no accent. The
                // skip before it avoids an inverted clamp range when there are no inks.
                if (last < 0) continue;
                PaintInk(AInput, AOutput, x, y, std::clamp(g, 0, last));
            }
    }
};

class TWearEffect : public TEffect {
public:
    std::string Id() const override { return "wear"; }
    std::string Name() const override { return TrNoop("Usura"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    std::vector<TEffectParam> Params() const override
    {
        // Render reads these by position: 0 scratches, 1 cracks, 2 stains, 3 rust, 4 chips, 5
        // size, 6 light, 7 rust colour.
        return {TEffectParam::Int("scratches", TrNoop("Graffi (%)"), 0, 100, 30),
                TEffectParam::Int("cracks", TrNoop("Crepe (%)"), 0, 100, 20),
                TEffectParam::Int("stains", TrNoop("Macchie (%)"), 0, 100, 20),
                TEffectParam::Int("rust", TrNoop("Ruggine (%)"), 0, 100, 0),
                TEffectParam::Int("chips", TrNoop("Bordi scheggiati (%)"), 0, 100, 30),
                TEffectParam::Int("size", TrNoop("Misura"), 1, 3, 1),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Color("rustColor", TrNoop("Colore della ruggine"), 0xFF9C4A1Eu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[3] == 0) return {};
        // Ink 0 is the rust colour and ink 1 a version mixed 35% toward black; Render uses ink 1
        // for the core of patches and ink 0 for their fringe.
        return {ASettings.Colors[7], LerpColor(ASettings.Colors[7], 0xFF000000u, 0.35)};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const auto body = ShapeInsideOutline(AInput);
        const int32_t w = AInput.Width();
        const int32_t h = AInput.Height();
        const int32_t size = AInput.Value(5);
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(6)));
        const int32_t seed = EffectSeed(AInput);
        const TRect zone = AInput.Zone();
        const auto in = [&](int32_t x, int32_t y) { return InMask(*body, x, y); };
        // count (body pixels) and the edge list (body pixels with a 4-neighbour outside) scale how
        // many scratches, cracks and chips are made.
        int64_t count = 0;
        std::vector<TPoint> edges;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!in(x, y)) continue;
                ++count;
                if (!in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1)) edges.push_back({x, y});
            }
        if (count == 0) return;
        // shade changes only body pixels and always starts from the source colour, so passes that
        // touch the same pixel do not add up their shifts.
        const auto shade = [&](int32_t x, int32_t y, int32_t s) {
            if (!in(x, y)) return;
            const uint8_t index = ShadeStep(AInput.Palette(), AInput.Source().GetPixel(x, y), s);
            if (index != 0) PaintIndex(AInput, AOutput, x, y, index);
        };
        const auto dither = [&](int32_t x, int32_t y) { return Bayer4(zone.Left + x, zone.Top + y) / 16.0 - 0.47; };
        const int32_t stains = AInput.Value(2);
        // A stain darkens where the noise, nudged by a small dither, passes 1 - stains * 0.0045.
        // At 20% that threshold is 0.91; the noise scale grows with size.
        if (stains > 0)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (in(x, y) && TwoOctaveNoise(zone.Left + x, zone.Top + y, 256, 256, 6 * size, seed + 11) +
                                            dither(x, y) * 0.08 >
                                        1 - stains * 0.45 / 100)
                        shade(x, y, -1);
        const int32_t rust = AInput.Value(3);
        if (rust > 0)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    if (!in(x, y)) continue;
                    // q measures how far the noise passes 1 - rust * 0.005 (0.8 at 40%). More than
                    // 0.1 above gives the dark core ink 1; a dithered band just above the
                    // threshold gives ink 0.
                    const double q = TwoOctaveNoise(zone.Left + x, zone.Top + y, 256, 256, 5 * size, seed + 23) -
                                     (1 - rust * 0.5 / 100);
                    if (q > 0.1)
                        PaintInk(AInput, AOutput, x, y, 1);
                    else if (q + dither(x, y) * 0.1 > 0)
                        PaintInk(AInput, AOutput, x, y, 0);
                }
        // One scratch per 40 body pixels at 100%: 400 pixels at 30% gives round(3) = 3 attempts.
        // Attempts whose start misses the body are dropped.
        const int32_t scratches = RoundHalfEven(count / 40.0 * AInput.Value(0) / 100.0);
        const auto cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        for (int32_t j = 0; j < scratches; ++j) {
            // Start points are hashed over the whole buffer and split into column and row.
            const uint64_t p = NoiseHash(j, seed, 31, 0) % cells;
            const auto sx = static_cast<int32_t>(p % static_cast<uint64_t>(w));
            const auto sy = static_cast<int32_t>(p / static_cast<uint64_t>(w));
            if (!in(sx, sy)) continue;
            const auto length =
                static_cast<int32_t>(NoiseHash(j, seed, 32, 0) % static_cast<uint32_t>(2 * size + 1)) + size + 2;
            const int32_t k = NoiseHash(j, seed, 33, 0) % 2 == 0 ? 1 : -1;
            for (int32_t i = 0; i < length; ++i) {
                const int32_t x = sx + i * k;
                // Each scratch runs one column per step sideways (k picks left or right) and one
                // row down every second step, giving a 1:2 slope. It stops at the first pixel
                // outside the body.
                const int32_t y = sy + i / 2;
                if (!in(x, y)) break;
                shade(x, y, -1);
                // The neighbour along the light step gets a one-step highlight, giving the groove
                // a lit lip.
                if (in(x + step.X, y + step.Y)) shade(x + step.X, y + step.Y, 1);
            }
        }
        const auto edgeCount = static_cast<uint32_t>(edges.size());
        if (edgeCount == 0) return;
        // One crack per 30 edge pixels at 100%: 90 edges at 20% gives round(0.6) = 1.
        const int32_t cracks = RoundHalfEven(edgeCount / 30.0 * AInput.Value(1) / 100.0);
        for (int32_t j = 0; j < cracks; ++j) {
            const TPoint e = edges[NoiseHash(j, seed, 41, 0) % edgeCount];
            // kx and ky point away from the empty side of the edge pixel, so the crack heads into
            // the body.
            const int32_t kx = !in(e.X - 1, e.Y) ? 1 : !in(e.X + 1, e.Y) ? -1 : 0;
            const int32_t ky = !in(e.X, e.Y - 1) ? 1 : !in(e.X, e.Y + 1) ? -1 : 0;
            if (kx == 0 && ky == 0) continue;
            // Length is 2 * size + 3 plus 0..3 from the hash.
            const int32_t length = 2 * size + static_cast<int32_t>(NoiseHash(j, seed, 42, 0) & 3u) + 3;
            int32_t x = e.X;
            int32_t y = e.Y;
            for (int32_t i = 0; i < length; ++i) {
                if (!in(x, y)) break;
                shade(x, y, -2);
                // At each step there is a 35% chance of a one-pixel sidestep across the crack's
                // direction, so the line wanders. The crack darkens two steps and stops where it
                // leaves the body.
                if (NoiseUnit(j, i, seed, 43) < 0.35) {
                    const int32_t side = NoiseUnit(j, i, seed, 44) < 0.5 ? -1 : 1;
                    if (kx != 0)
                        y += side;
                    else
                        x += side;
                }
                x += kx;
                y += ky;
            }
        }
        // One chip per 6 edge pixels at 100%: 60 edges at 30% gives 3. Each lightens a size by
        // size square starting at the edge pixel toward +x and +y; shade skips the parts outside
        // the body.
        const int32_t chips = RoundHalfEven(edgeCount / 6.0 * AInput.Value(4) / 100.0);
        for (int32_t j = 0; j < chips; ++j) {
            const TPoint e = edges[NoiseHash(j, seed, 51, 0) % edgeCount];
            for (int32_t y = e.Y; y < e.Y + size; ++y)
                for (int32_t x = e.X; x < e.X + size; ++x) shade(x, y, 1);
        }
    }
};

class TAccumulationEffect : public TEffect {
public:
    std::string Id() const override { return "accumulation"; }
    std::string Name() const override { return TrNoop("Accumulo"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    std::vector<TEffectParam> Params() const override
    {
        // Render reads these by position: 0 material, 1 side it settles from, 2 thickness, 3
        // irregularity, 4 drips, 5 custom colour, 6 colour.
        return {TEffectParam::Choice("material", TrNoop("Materiale"),
                                     {TrNoop("Neve"), TrNoop("Muschio"), TrNoop("Sabbia"), TrNoop("Rugiada")}, 0),
                TEffectParam::Choice("from", TrNoop("Dal lato"), LightDirectionNames(), 0),
                TEffectParam::Int("thickness", TrNoop("Spessore (px)"), 1, 4, 2),
                TEffectParam::Int("irregular", TrNoop("Irregolarità (%)"), 0, 100, 50),
                TEffectParam::Bool("drips", TrNoop("Gocce che scendono"), true),
                TEffectParam::Bool("customColor", TrNoop("Colore diverso"), false),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFFE8EEF6u).When("customColor")};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // A custom colour uses slots 1, 2 and 4 of its ShadeRamp as dark, middle and light;
        // otherwise a fixed row per material is used, in the same order as the material choices.
        if (ASettings.Values[5] != 0) {
            const std::vector<TAlphaColor> ramp = ShadeRamp(ASettings.Colors[6], 50, false);
            return {ramp[1], ramp[2], ramp[4]};
        }
        static constexpr TAlphaColor kRows[4][3] = {{0xFFB9C8E0u, 0xFFE8EEF6u, 0xFFFFFFFFu},
                                                    {0xFF3F6B2Au, 0xFF5E8F35u, 0xFF8DBA4Eu},
                                                    {0xFFB8945Au, 0xFFD9B878u, 0xFFF0DCA4u},
                                                    {0xFF7FB4E0u, 0xFFCFE8FAu, 0xFFFFFFFFu}};
        const auto& row = kRows[std::clamp(ASettings.Values[0], 0, 3)];
        return {row[0], row[1], row[2]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const TPixelBuffer& shape = AInput.Shape();
        const int32_t w = AInput.Width();
        const int32_t h = AInput.Height();
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(1)));
        const int32_t thickness = AInput.Value(2);
        const int32_t irregular = AInput.Value(3);
        const bool drips = AInput.Value(4) != 0;
        // Dew (material 3 without a custom colour) only scatters single droplets on the surface
        // instead of a layer.
        const bool dew = AInput.Value(0) == 3 && AInput.Value(5) == 0;
        const int32_t seed = EffectSeed(AInput);
        const TRect zone = AInput.Zone();
        // layer holds a depth rank per pixel: 0 untouched, 1 the exposed surface, higher values
        // further in.
        std::vector<int32_t> layer(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        const auto at = [&](int32_t x, int32_t y) -> int32_t& { return layer[static_cast<size_t>(y) * w + x]; };
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Seeds are shape pixels whose neighbour along the step is outside, i.e. the
                // surface facing the chosen side.
                if (!InMask(shape, x, y) || InMask(shape, x + step.X, y + step.Y)) continue;
                const int32_t X = zone.Left + x;
                const int32_t Y = zone.Top + y;
                if (dew) {
                    // About 30% of surface pixels become droplets with rank 1.
                    if (NoiseUnit(X, Y, seed, 61) < 0.3) at(x, y) = 1;
                    continue;
                }
                const double n = TwoOctaveNoise(X, Y, 256, 256, 4, seed + 62);
                // Depth varies around thickness by up to ±irregular%. Thickness 2 with irregular
                // 50 gives 2 * 1.3 = 2.6, rounded to 3, for noise 0.8, and 2 * 0.6 = 1.2, rounded
                // to 1, for noise 0.1. It never drops below 1.
                const int32_t depth =
                    std::max(1, RoundHalfEven(thickness * ((n - 0.5) * 2 * irregular / 100 + 1)));
                int32_t extra = 0;
                // About 10% of seeds get a drip 1..3 pixels longer. Its ranks are capped at depth,
                // so the drip tail keeps the deepest colour.
                if (drips && NoiseUnit(X, Y, seed, 63) < 0.1)
                    extra = static_cast<int32_t>(NoiseHash(X, Y, seed, 64) % 3u) + 1;
                // Walks inward against the step and stops where the shape ends.
                for (int32_t k = 0; k < depth + extra; ++k) {
                    const int32_t px = x - k * step.X;
                    const int32_t py = y - k * step.Y;
                    if (!InMask(shape, px, py)) break;
                    const int32_t v = std::min(k + 1, depth);
                    int32_t& c = at(px, py);
                    // Where walks from different seeds overlap, the smallest rank is kept.
                    if (c == 0 || c > v) c = v;
                }
            }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t c = at(x, y);
                // Rank 1 gets the light ink. Deeper ranks get the middle ink, except that with
                // thickness 3 or more the ranks from thickness down get the dark ink; with
                // thickness 3, rank 2 is middle and rank 3 is dark.
                if (c == 1)
                    PaintInk(AInput, AOutput, x, y, 2);
                else if (c >= 2)
                    PaintInk(AInput, AOutput, x, y, c < thickness || thickness < 3 ? 1 : 0);
            }
    }
};

class TIceEffect : public TEffect {
public:
    std::string Id() const override { return "ice"; }
    std::string Name() const override { return TrNoop("Ghiaccio"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    std::vector<TEffectParam> Params() const override
    {
        // Render reads these by position: 0 tint, 1 reflections, 2 direction (1 falling), 3
        // crystals, 4 crystal size, 5 colour.
        return {TEffectParam::Int("tint", TrNoop("Tinta (%)"), 0, 100, 50),
                TEffectParam::Int("reflections", TrNoop("Riflessi"), 0, 5, 2),
                TEffectParam::Choice("direction", TrNoop("Direzione dei riflessi"),
                                     {TrNoop("Salgono verso destra"), TrNoop("Scendono verso destra")}, 0),
                TEffectParam::Int("crystals", TrNoop("Cristalli"), 0, 20, 6),
                TEffectParam::Int("crystalSize", TrNoop("Misura dei cristalli"), 1, 3, 2),
                TEffectParam::Color("color", TrNoop("Colore del ghiaccio"), 0xFF9ED8F0u)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const TAlphaColor color = ASettings.Colors[5];
        // Ink 0 is the ice colour, ink 1 white for reflection lines and crystal centres, ink 2 a
        // 55% mix toward white for their halos and arms.
        return {color, 0xFFFFFFFFu, LerpColor(color, 0xFFFFFFFFu, 0.55)};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const TPixelBuffer& shape = AInput.Shape();
        const TPalette& palette = AInput.Palette();
        const int32_t w = AInput.Width();
        const int32_t h = AInput.Height();
        const double tint = AInput.Value(0) / 100.0;
        const int32_t reflections = AInput.Value(1);
        const bool falling = AInput.Value(2) == 1;
        const int32_t seed = EffectSeed(AInput);
        const TAlphaColor color = AInput.Settings.Colors[5];
        // Pixels with equal d lie on one diagonal: x + y lines rise to the right on a y-down grid,
        // and x - y lines fall.
        const auto d = [&](int32_t x, int32_t y) { return falling ? x - y : x + y; };
        int32_t dmin = INT32_MAX;
        int32_t dmax = INT32_MIN;
        std::vector<TPoint> edges;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!InMask(shape, x, y)) continue;
                dmin = std::min(dmin, d(x, y));
                dmax = std::max(dmax, d(x, y));
                if (!InMask(shape, x - 1, y) || !InMask(shape, x + 1, y) || !InMask(shape, x, y - 1) ||
                    !InMask(shape, x, y + 1))
                    edges.push_back({x, y});
            }
        // An empty shape leaves no edges; returning here also keeps the modulo by edgeCount below
        // from dividing by zero.
        if (edges.empty()) return;
        std::vector<int32_t> lines;
        // Reflection i is centred in the i-th of equal slots across dmin..dmax and jittered by up
        // to 0.2 of a slot. With range 0..40 and 2 reflections the centres are 10 and 30, each
        // moved by at most 4.
        for (int32_t i = 0; i < reflections; ++i)
            lines.push_back(dmin + RoundHalfEven(static_cast<double>(dmax - dmin) *
                                                 (i + 0.5 + (NoiseUnit(i, 0, seed, 71) - 0.5) * 0.4) / reflections));
        // cache remembers the tinted index per source index; a uint8_t index always fits its 256
        // entries.
        std::array<int32_t, 256> cache;
        cache.fill(-1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!InMask(shape, x, y)) continue;
                int32_t r = -1;
                // A pixel on any line gets white, which a line next to it never overrides; a pixel
                // one diagonal away from a line gets the pale ink.
                for (const int32_t line : lines) {
                    if (d(x, y) == line)
                        r = 1;
                    else if (r < 0 && std::abs(d(x, y) - line) == 1)
                        r = 2;
                }
                if (r > 0) {
                    PaintInk(AInput, AOutput, x, y, r);
                    continue;
                }
                const uint8_t s = AInput.Source().GetPixel(x, y);
                // Tint applies to other opaque pixels with a valid index, and only when tint is
                // above 0.
                if (s == 0 || s > palette.Count() || tint <= 0) continue;
                if (cache[s] < 0) cache[s] = NearestPaletteIndex(palette, LerpColor(IndexColor(palette, s), color, tint));
                if (cache[s] != s) PaintIndex(AInput, AOutput, x, y, static_cast<uint8_t>(cache[s]));
            }
        const auto edgeCount = static_cast<uint32_t>(edges.size());
        const int32_t size = AInput.Value(4);
        // Each crystal sits on a hashed edge pixel: a white centre plus four pale arms of length
        // size or size - 1 (at least 1). The arms are not clipped to the shape here.
        for (int32_t c = 0; c < AInput.Value(3); ++c) {
            const TPoint p = edges[NoiseHash(c, seed, 72, 0) % edgeCount];
            const int32_t arm = std::max(1, size - static_cast<int32_t>(NoiseHash(c, seed, 73, 0) & 1u));
            PaintInk(AInput, AOutput, p.X, p.Y, 1);
            for (int32_t k = 1; k <= arm; ++k) {
                PaintInk(AInput, AOutput, p.X - k, p.Y, 2);
                PaintInk(AInput, AOutput, p.X + k, p.Y, 2);
                PaintInk(AInput, AOutput, p.X, p.Y - k, 2);
                PaintInk(AInput, AOutput, p.X, p.Y + k, 2);
            }
        }
    }
};

class TGrassTuftsEffect : public TEffect {
public:
    std::string Id() const override { return "grass-tufts"; }
    std::string Name() const override { return TrNoop("Ciuffi d'erba sul bordo"); }
    TEffectFamily Family() const override { return TEffectFamily::Surface; }
    std::vector<TEffectParam> Params() const override
    {
        // Render reads these by position: 0 density, 1 height, 2 blades, 3 tufts, 4 flowers, 5
        // light, 6 dark, 7 bright, 8 flower colour.
        return {TEffectParam::Int("density", TrNoop("Densità (%)"), 0, 100, 50),
                TEffectParam::Int("height", TrNoop("Altezza (px)"), 1, 8, 3),
                TEffectParam::Bool("blades", TrNoop("Fili d'erba"), true),
                TEffectParam::Bool("tufts", TrNoop("Ciuffi"), true),
                TEffectParam::Bool("flowers", TrNoop("Fiorellini"), true),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Color("dark", TrNoop("Erba in ombra"), 0xFF3B6B2Eu),
                TEffectParam::Color("bright", TrNoop("Erba alla luce"), 0xFF7CC24Au),
                TEffectParam::Color("flower", TrNoop("Colore dei fiori"), 0xFFF2D24Eu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // The flower ink (position 2) exists only when flowers are on, which is also the only case
        // in which Render picks the flower kind.
        if (ASettings.Values[4] != 0) return {ASettings.Colors[6], ASettings.Colors[7], ASettings.Colors[8]};
        return {ASettings.Colors[6], ASettings.Colors[7]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const TPixelBuffer& shape = AInput.Shape();
        const double density = AInput.Value(0) / 100.0;
        const int32_t height = AInput.Value(1);
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(5)));
        // sigma is the horizontal sign of the light step; blades leaning that way are drawn
        // bright.
        const int32_t sigma = step.X > 0 ? 1 : step.X < 0 ? -1 : 0;
        std::vector<int32_t> kinds;
        // kinds holds 0 for blades, 1 for tufts and 2 for flowers, for each kind switched on.
        for (int32_t k = 0; k < 3; ++k)
            if (AInput.Value(2 + k) != 0) kinds.push_back(k);
        if (kinds.empty()) return;
        const int32_t seed = EffectSeed(AInput);
        const TRect zone = AInput.Zone();
        // Draws n pixels straight up from (bx, by), with only the top pixel (when n is 2 or more)
        // shifted sideways by c. Pixels inside the shape are skipped.
        const auto blade = [&](int32_t bx, int32_t by, int32_t n, int32_t c) {
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = i == n - 1 && n >= 2 ? bx + c : bx;
                const int32_t y = by - i;
                if (InMask(shape, x, y)) continue;
                // A leaning blade is bright when it leans toward the light. An upright one is dark
                // below and bright from n / 2 up; n = 3 gives dark, bright, bright.
                const bool bright = c * sigma > 0 || (c == 0 && i >= n / 2);
                PaintInk(AInput, AOutput, x, y, bright ? 1 : 0);
            }
        };
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                // Growth starts only on top-surface pixels, those with no shape pixel above.
                if (!InMask(shape, x, y) || InMask(shape, x, y - 1)) continue;
                const int32_t X = zone.Left + x;
                const int32_t Y = zone.Top + y;
                // Roughly 0.6 * density of the top pixels sprout; at 50% that is 30%.
                if (NoiseUnit(X, Y, seed, 81) >= 0.6 * density) continue;
                const int32_t kind = kinds[NoiseHash(X, Y, seed, 82) % static_cast<uint32_t>(kinds.size())];
                // hh is 1..height and lean is -1, 0 or 1, all hashed from image coordinates so the
                // result is stable for a given seed.
                const int32_t hh = static_cast<int32_t>(NoiseHash(X, Y, seed, 83) % static_cast<uint32_t>(height)) + 1;
                const int32_t lean = static_cast<int32_t>(NoiseHash(X, Y, seed, 84) % 3u) - 1;
                if (kind == 0) {
                    blade(x, y - 1, hh, lean);
                } else if (kind == 1) {
                    // A tuft is an upright centre one pixel taller than hh, plus two side blades
                    // of hh - 1 leaning outward when hh is at least 2.
                    blade(x, y - 1, hh + 1, 0);
                    if (hh >= 2) {
                        blade(x - 1, y - 1, hh - 1, -1);
                        blade(x + 1, y - 1, hh - 1, 1);
                    }
                } else {
                    // A flower has a stem of at least one pixel under a head in ink 2 at height g.
                    // A height parameter above 3 widens the head into a plus shape.
                    const int32_t g = std::max(hh, 2);
                    blade(x, y - 1, g - 1, 0);
                    PaintInk(AInput, AOutput, x, y - g, 2);
                    if (height > 3) {
                        PaintInk(AInput, AOutput, x - 1, y - g, 2);
                        PaintInk(AInput, AOutput, x + 1, y - g, 2);
                        PaintInk(AInput, AOutput, x, y - g - 1, 2);
                    }
                }
            }
    }
};

} // namespace

// Registers one instance of each of the nine surface effect classes.
void RegisterSurfaceEffects()
{
    RegisterEffect(std::make_unique<TShadingEffect>());
    RegisterEffect(std::make_unique<TAntiAliasEffect>());
    RegisterEffect(std::make_unique<TMaterialFillEffect>());
    RegisterEffect(std::make_unique<TWearEffect>());
    RegisterEffect(std::make_unique<TAccumulationEffect>());
    RegisterEffect(std::make_unique<TContactShadowEffect>());
    RegisterEffect(std::make_unique<TIceEffect>());
    RegisterEffect(std::make_unique<TGrassTuftsEffect>());
    RegisterEffect(std::make_unique<TEmbossEffect>());
}

} // namespace qm
