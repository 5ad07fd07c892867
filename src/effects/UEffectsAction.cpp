// The action family: one-shot animations (explosion, shockwave, teleport, slash) that play once
// from the first to the last frame of a run.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectTypes.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsParticles.h"
#include "effects/UEffectsTransform.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

// Fully opaque black and white in the ARGB layout of TAlphaColor. Inks() blends the user's colours
// toward them to get darker or lighter shades.
constexpr double kPi = std::numbers::pi;
constexpr TAlphaColor kBlack = 0xFF000000u;
constexpr TAlphaColor kWhite = 0xFFFFFFFFu;

// The seed is stored in the settings and narrowed to int32_t here. Every noise call in this family
// derives its stream from it, so a run with the same seed repeats exactly.
int32_t SeedOf(const TEffectInput& AInput) { return static_cast<int32_t>(AInput.Settings.Seed); }

// The run's progress at step AFrame: 0 on the first frame, 1 on the last.
double ActionProgress(const TEffectInput& AInput, int32_t AFrame)
{
    // Example: Frames = 10 gives last = 9, so frame 3 maps to 3/9 ≈ 0.33. Frames outside 0..9 are
    // clamped, so the result stays in 0..1.
    const int32_t frames = AInput.Settings.Frames;
    // With fewer than two frames there is no span to divide by. The single frame shows the
    // finished state instead.
    if (frames < 2) return 1;
    const int32_t last = frames - 1;
    return static_cast<double>(std::clamp(AFrame, 0, last)) / last;
}

double R(const TEffectInput& AInput, int32_t I, int32_t N) { return NoiseUnit(I, N, SeedOf(AInput), 600); }

// Returns true for the cells of an ordered 4x4 dither that should show at coverage ALevel.
bool Dithered(const TEffectInput& AInput, int32_t X, int32_t Y, double ALevel)
{
    // The Bayer cell is taken in document coordinates (zone offset added), so the pattern stays
    // anchored to the drawing. Level 1 passes all sixteen cell values and level 0 passes none. At
    // level 0.5 the limit is just under 8, so cells 0..7 pass; the epsilon keeps cell 8 out at an
    // exact level.
    return Bayer4(AInput.Zone().Left + X, AInput.Zone().Top + Y) < ALevel * 16 - 1e-9;
}

// Shared base for this family: always animated and never cyclic, so each run plays its progress
// from 0 to 1 once.
class TActionEffect : public TEffect {
public:
    TEffectFamily Family() const override { return TEffectFamily::Action; }
    bool Animated() const override { return true; }
    bool Cyclic() const override { return false; }
};

class TExplosionEffect : public TActionEffect {
public:
    std::string Id() const override { return "explosion"; }
    std::string Name() const override { return TrNoop("Esplosione"); }
    bool NeedsShape() const override { return false; }
    int32_t DefaultFrames() const override { return 10; }
    int32_t DefaultDuration() const override { return 70; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("center", TrNoop("Centro"), TEffectAnchor::ShapeCenter),
                TEffectParam::Int("radius", TrNoop("Raggio (px)"), 4, 32, 10),
                TEffectParam::Int("debris", TrNoop("Detriti"), 0, 30, 10),
                TEffectParam::Bool("smoke", TrNoop("Fumo"), true),
                TEffectParam::Color("core", TrNoop("Colore del lampo"), 0xFFFFF4C2u),
                TEffectParam::Color("flame", TrNoop("Colore della fiamma"), 0xFFF2782Eu),
                TEffectParam::Color("smokeColor", TrNoop("Colore del fumo"), 0xFF6B6577u)};
    }
    // Settings.Colors and Settings.Values are indexed by parameter position (4 = core, 5 = flame,
    // 6 = smokeColor, 3 = smoke). Inks 0..3 grade the flash from core to darkened flame. Inks 4
    // and 5 exist only when smoke is on, and Render paints them only in that case.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const TAlphaColor core = ASettings.Colors[4];
        const TAlphaColor flame = ASettings.Colors[5];
        std::vector<TAlphaColor> inks = {core, LerpColor(core, flame, 0.5), flame, LerpColor(flame, kBlack, 0.4)};
        if (ASettings.Values[3] != 0) {
            inks.push_back(ASettings.Colors[6]);
            inks.push_back(LerpColor(ASettings.Colors[6], kWhite, 0.3));
        }
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        // Render layers three parts in this order: smoke puffs late in the run, then the fireball
        // in the first 60%, then debris between 5% and 90%.
        const double p = ActionProgress(AInput, AFrame);
        const TPoint c = AInput.PointOf(0, TEffectAnchor::ShapeCenter);
        const double cx = c.X;
        const double cy = c.Y;
        const double rd = AInput.Value(1);
        // Smoke starts at p = 0.3. The value g rescales the rest of the run to 0..1, and h stays 0
        // until g = 0.5, then rises to 1. So the puffs show fully at first and dither away over
        // the last part. Example: p = 0.65 gives g = 0.5 and h = 0.
        if (AInput.Value(3) != 0 && p >= 0.3) {
            const double g = (p - 0.3) / 0.7;
            const double h = std::clamp((g - 0.5) / 0.5, 0.0, 1.0);
            for (int32_t i = 0; i < 6; ++i) {
                // Six puffs, one per sixth of the circle, each with its own jitter inside its
                // sector. They spread sideways faster than vertically and rise by 0.8·radius·g.
                // Their radius grows from 0.35 to 0.65 of the blast radius; with radius 10 and g =
                // 0.5 it is 5 px.
                const double a = (i + R(AInput, i, 1)) * 2 * kPi / 6;
                const double px = cx + std::cos(a) * rd * (0.5 * g + 0.3);
                const double py = cy + std::sin(a) * rd * (0.3 * g + 0.3) - 0.8 * rd * g;
                const double pr = (0.3 * g + 0.35) * rd;
                ScanDisc(px, py, pr, [&](int32_t x, int32_t y, double) {
                    // Pixels where (dx + dy) < -0.4·pr lie on the puff's upper-left side and get
                    // the lighter smoke ink 5. The rest get ink 4.
                    if (Dithered(AInput, x, y, 1 - h))
                        PaintInk(AInput, AOutput, x, y, (x - px) + (y - py) < -0.4 * pr ? 5 : 4);
                });
            }
        }
        if (p <= 0.6) {
            // The fireball radius grows from 0.35 to 1.0 of the blast radius over the first
            // quarter of the run, then holds. Example: radius 10 at p = 0.1 gives 0.35 + 0.65·0.4
            // = 0.61, so 6.1 px.
            const double fr = rd * (0.65 * std::min(1.0, p / 0.25) + 0.35);
            const TRect zone = AInput.Zone();
            const int32_t seed = WrapAdd(SeedOf(AInput), 601);
            ScanDisc(cx, cy, fr, [&](int32_t x, int32_t y, double o) {
                // Heat falls off from the centre. Tileable noise in document coordinates (seed
                // offset 601) roughens the edge, and 1.2·p cools the whole ball as the run goes
                // on.
                double w = 1 - o / fr +
                           0.5 * (TileableValueNoise(zone.Left + x, zone.Top + y, 256, 256, 64, 64, seed) - 0.5) -
                           1.2 * p;
                // Boost for the first 10% of the run, so the opening frames are a bright flash.
                if (p < 0.1) w += 0.8;
                // Maps heat to inks 0..3 from hottest to darkest; below -0.35 the pixel is left
                // unpainted. Example: at the centre with p = 0.5, heat is 1 - 0.6 = 0.4 plus
                // noise, which lands on ink 1 or 2.
                const int32_t ink = w > 0.7 ? 0 : w > 0.35 ? 1 : w > 0 ? 2 : w > -0.35 ? 3 : -1;
                if (ink >= 0) PaintInk(AInput, AOutput, x, y, ink);
            });
        }
        if (p > 0.05 && p < 0.9)
            for (int32_t i = 0; i < AInput.Value(2); ++i) {
                // Each fragment has a fixed angle and a distance of 1.2·radius plus 1.3·radius·R.
                // It travels that distance linearly with p, while 2·radius·p² pulls it down like
                // gravity. Each frame draws a single pixel in ink 2 or 3.
                const double a = 2 * kPi * R(AInput, i, 2);
                const double d = rd * (1.3 * R(AInput, i, 3) + 1.2);
                PaintInk(AInput, AOutput, RoundHalfEven(cx + std::cos(a) * d * p),
                         RoundHalfEven(cy + std::sin(a) * d * p + 2 * rd * p * p), R(AInput, i, 4) < 0.5 ? 3 : 2);
            }
    }
};

class TShockwaveEffect : public TActionEffect {
public:
    std::string Id() const override { return "shockwave"; }
    std::string Name() const override { return TrNoop("Onda d'urto e polvere"); }
    bool NeedsShape() const override { return false; }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("center", TrNoop("Centro"), TEffectAnchor::ShapeBottom),
                TEffectParam::Int("radius", TrNoop("Raggio finale (px)"), 4, 48, 16),
                TEffectParam::Int("thickness", TrNoop("Spessore (px)"), 1, 4, 2),
                TEffectParam::Bool("dust", TrNoop("Polvere a terra"), true),
                TEffectParam::Int("dustAmount", TrNoop("Quantità di polvere (%)"), 0, 100, 50).When("dust"),
                TEffectParam::Color("ring", TrNoop("Colore dell'onda"), 0xFFE8F0FFu),
                TEffectParam::Color("dustColor", TrNoop("Colore della polvere"), 0xFFB8A58Au).When("dust")};
    }
    // Ink 0 is the ring colour and ink 1 is the ring blended halfway toward a fixed blue, used for
    // the inner edge. Dust inks 2 and 3 are added only when dust (Values[3]) is on.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const TAlphaColor ring = ASettings.Colors[5];
        std::vector<TAlphaColor> inks = {ring, LerpColor(ring, 0xFF5A78B0u, 0.5)};
        if (ASettings.Values[3] != 0) {
            inks.push_back(ASettings.Colors[6]);
            inks.push_back(LerpColor(ASettings.Colors[6], kBlack, 0.3));
        }
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const double p = ActionProgress(AInput, AFrame);
        const TPoint c = AInput.PointOf(0, TEffectAnchor::ShapeBottom);
        const double cx = c.X;
        const double cy = c.Y;
        const double rd = AInput.Value(1);
        const double thickness = AInput.Value(2);
        // The ring eases out: e = r·(1 - (1-p)²). Example: p = 0.5 gives 0.75 of the final radius,
        // so most of the growth happens early.
        const double e = rd * (1 - (1 - p) * (1 - p));
        // Scans the ellipse's bounding box: full width e, but only half the height, plus the ring
        // thickness on every side.
        for (int32_t y = FloorInt(cy - 0.5 * e - thickness); y <= CeilInt(cy + 0.5 * e + thickness); ++y)
            for (int32_t x = FloorInt(cx - e - thickness); x <= CeilInt(cx + e + thickness); ++x) {
                // Weighting dy by 4 makes the ring an ellipse half as tall as it is wide. It reads
                // as a wave spreading flat along the ground.
                const double o = std::sqrt((x - cx) * (x - cx) + 4 * (y - cy) * (y - cy));
                // Keeps pixels within thickness/2 + 0.25 of the ring; thickness 2 gives a band
                // 1.25 px either side. The dither level 1 - p² thins the ring to nothing by the
                // end. The outer half gets ink 0 and the inner half ink 1.
                if (std::abs(o - e) <= thickness / 2 + 0.25 && Dithered(AInput, x, y, 1 - p * p))
                    PaintInk(AInput, AOutput, x, y, o >= e ? 0 : 1);
            }
        if (AInput.Value(3) == 0) return;
        // Puffs per side: 4 × amount%, rounded. So 50% gives 2, 100% gives 4, and 0% draws no
        // dust.
        const int32_t n = RoundHalfEven(4 * AInput.Value(4) / 100.0);
        for (int32_t side = -1; side <= 1; side += 2) {
            // k tells the sides apart, so noise index 2m + k gives every puff its own speed
            // factor.
            const int32_t k = side > 0 ? 1 : 0;
            for (int32_t m = 0; m < n; ++m) {
                // Each puff's progress runs 1.0 to 1.3 times faster than p and is clamped to 1, so
                // some puffs finish before the run ends.
                const double q = std::clamp(p * (0.3 * R(AInput, 2 * m + k, 10) + 1), 0.0, 1.0);
                // Radius is 1 + 2.5·sin(πq), scaled by a per-puff 0.6..1.0 factor. It swells
                // mid-run and shrinks back to 1 px at q = 1.
                const double rr = 2.5 * std::sin(kPi * q) * (0.4 * R(AInput, m, 11) + 0.6) + 1;
                // Puffs start 0.3·radius out from the centre and travel a further 0.8·radius.
                // Consecutive puffs are spaced 2 px apart so they don't stack.
                const double ux = cx + side * (0.3 * rd + 0.8 * rd * q + 2 * m);
                // Raising the centre by 0.6·rr seats the disc on the ground line. The y <= cy test
                // below cuts off whatever falls beneath it.
                const double uy = cy - 0.6 * rr;
                ScanDisc(ux, uy, rr, [&](int32_t x, int32_t y, double) {
                    if (y <= cy && Dithered(AInput, x, y, 1 - 0.8 * q))
                        PaintInk(AInput, AOutput, x, y, y < uy ? 2 : 3);
                });
            }
        }
    }
};

class TTeleportEffect : public TActionEffect {
public:
    std::string Id() const override { return "teleport"; }
    std::string Name() const override { return TrNoop("Teletrasporto"); }
    bool MovesContent() const override { return true; }
    int32_t DefaultFrames() const override { return 10; }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("way", TrNoop("Verso"), {TrNoop("Sparisce"), TrNoop("Compare")}, 0),
                TEffectParam::Choice("columns", TrNoop("Colonne"), {TrNoop("Verso l'alto"), TrNoop("Verso il basso")}, 0),
                TEffectParam::Bool("flash", TrNoop("Lampo"), true),
                TEffectParam::Color("flashColor", TrNoop("Colore del lampo"), 0xFFFFFFFFu),
                TEffectParam::Color("energy", TrNoop("Colore dell'energia"), 0xFF7FE8FFu)};
    }
    // Ink 0 is the flash colour (parameter 3) and ink 1 is the energy colour (parameter 4).
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        return {ASettings.Colors[3], ASettings.Colors[4]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        // The shape is always cleared first. Every surviving pixel is then repainted from Source,
        // either in place or shifted.
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        double p = ActionProgress(AInput, AFrame);
        // "Compare" (value 1) plays the vanishing backwards. Its flash therefore lands near the
        // end of the run, not the start.
        if (AInput.Value(0) == 1) p = 1 - p;
        const TRect sb = AInput.ShapeBounds();
        const int32_t height = sb.Height();
        const int32_t direction = AInput.Value(1) == 0 ? -1 : 1;
        // While p is strictly between 0 and 0.12, the whole shape is filled with the flash ink.
        // That frame draws nothing else.
        if (AInput.Value(2) != 0 && p > 0 && p < 0.12) {
            for (int32_t y = sb.Top; y < sb.Bottom; ++y)
                for (int32_t x = sb.Left; x < sb.Right; ++x)
                    if (AInput.InShape(x, y)) PaintInk(AInput, AOutput, x, y, 0);
            return;
        }
        const int32_t seed = SeedOf(AInput);
        for (int32_t x = sb.Left; x < sb.Right; ++x) {
            // Each column starts dissolving at a staggered moment: 0.1 plus 0.45 times a noise
            // value keyed on its document x. It then takes 0.45 of the run to finish. At c <= 0
            // the column is untouched.
            const double c =
                std::clamp((p - 0.1 - 0.45 * NoiseUnit(AInput.Zone().Left + x, seed, 610, 0)) / 0.45, 0.0, 1.0);
            // Vertical offset of the column, up to 1.3 shape heights. Example: height 20 and c =
            // 0.5 give 13 px.
            const int32_t d = RoundHalfEven(1.3 * c * height);
            for (int32_t y = sb.Top; y < sb.Bottom; ++y) {
                if (!AInput.InShape(x, y)) continue;
                const uint8_t s = AInput.Source().GetPixel(x, y);
                if (c <= 0) {
                    PaintIndex(AInput, AOutput, x, y, s);
                } else if (Dithered(AInput, x, y, 1 - c)) {
                    // Striped: the pixel's own colour on odd rows, energy on even ones, flickering.
                    if ((y + AFrame) % 2 != 0)
                        PaintIndex(AInput, AOutput, x, y + direction * d, s);
                    else
                        PaintInk(AInput, AOutput, x, y + direction * d, 1);
                }
            }
            // While a column is mid-transition, one flash-ink pixel marks its leading end, just
            // past the shifted shape edge.
            if (c > 0 && c < 1)
                PaintInk(AInput, AOutput, x, direction < 0 ? sb.Top - d - 1 : sb.Bottom + d, 0);
        }
    }
};

class TSlashEffect : public TActionEffect {
public:
    std::string Id() const override { return "slash"; }
    std::string Name() const override { return TrNoop("Fendente"); }
    bool NeedsShape() const override { return false; }
    int32_t DefaultFrames() const override { return 6; }
    int32_t DefaultDuration() const override { return 50; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("center", TrNoop("Centro"), TEffectAnchor::ShapeCenter),
                TEffectParam::Int("radius", TrNoop("Raggio (px)"), 4, 48, 12),
                TEffectParam::Int("start", TrNoop("Angolo d'inizio (gradi)"), -180, 180, 135),
                TEffectParam::Int("end", TrNoop("Angolo di fine (gradi)"), -180, 180, -30),
                TEffectParam::Int("thickness", TrNoop("Spessore (px)"), 1, 6, 3),
                TEffectParam::Bool("sparks", TrNoop("Scintille alla fine"), true),
                TEffectParam::Color("core", TrNoop("Colore del nucleo"), 0xFFFFFFFFu),
                TEffectParam::Color("edge", TrNoop("Colore del bordo"), 0xFF7FC8FFu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Ink 0 is the core colour (parameter 6) and ink 1 the edge colour (parameter 7).
        return {ASettings.Colors[6], ASettings.Colors[7]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const double p = ActionProgress(AInput, AFrame);
        const TPoint c = AInput.PointOf(0, TEffectAnchor::ShapeCenter);
        const double rd = AInput.Value(1);
        const double thickness = AInput.Value(4);
        // The head sweeps the arc during the first half of the run, and the tail erases it from
        // the start during the second half. hp eases the head so the swing starts fast.
        const double head = std::min(1.0, 2 * p);
        const double tail = std::max(0.0, 2 * p - 1);
        const double hp = 1 - (1 - head) * (1 - head);
        // Angles are in degrees, with y pointing up (the atan2 below uses c.Y - y). A negative
        // span sweeps clockwise on screen. If start equals end, span is zero and no arc is drawn.
        const float a0 = static_cast<float>(AInput.Value(2) * kPi / 180);
        const float a1 = static_cast<float>(AInput.Value(3) * kPi / 180);
        const float span = a1 - a0;
        if (std::abs(span) >= 1e-6f) {
            const int32_t reach = CeilInt(rd + thickness) + 1;
            const float turn = static_cast<float>(2 * kPi);
            for (int32_t y = c.Y - reach; y <= c.Y + reach; ++y)
                for (int32_t x = c.X - reach; x <= c.X + reach; ++x) {
                    const double r = std::sqrt(double(x - c.X) * (x - c.X) + double(y - c.Y) * (y - c.Y));
                    const float theta = std::atan2(static_cast<float>(c.Y - y), static_cast<float>(x - c.X));
                    // v is the pixel's fraction along the arc. The 2π wrap makes the measure
                    // follow the sign of span. Example: start 135° and end -30° give span -165°; a
                    // pixel at 0° has v = -135/-165 ≈ 0.82.
                    float v = theta - a0;
                    if (span > 0 && v < 0) v += turn;
                    if (span < 0 && v > 0) v -= turn;
                    v /= span;
                    // Only the part of the arc between tail and head is drawn; angles outside the
                    // arc are dropped.
                    if (v < 0 || v > 1 || v > hp || v < tail) continue;
                    // Width tapers from 0.35 of the thickness at the tail to the full thickness at
                    // the head. The 0.01 floor avoids dividing by zero when head and tail meet.
                    const double wd = thickness * (0.65 * std::clamp((v - tail) / std::max(0.01, hp - tail), 0.0, 1.0) + 0.35);
                    if (r > rd + wd / 2 || r < rd - wd / 2) continue;
                    // The arc dithers away as the tail advances. Pixels within a quarter width of
                    // the radius get the core ink; the outer band gets the edge ink.
                    if (Dithered(AInput, x, y, 1 - 0.9 * tail))
                        PaintInk(AInput, AOutput, x, y, std::abs(r - rd) <= wd / 4 ? 0 : 1);
                }
        }
        // From p = 0.4 on, six sparks scatter within ±0.6 rad of the end angle. They fly outward
        // from the radius at a per-spark speed of (R + 0.4)·radius per unit of p, alternating
        // inks.
        if (AInput.Value(5) != 0 && p >= 0.4 && p < 1)
            for (int32_t i = 0; i < 6; ++i) {
                const double angle = a1 + 1.2 * (R(AInput, i, 20) - 0.5);
                const double distance = rd + (p - 0.4) * rd * (R(AInput, i, 21) + 0.4);
                PaintInk(AInput, AOutput, c.X + RoundHalfEven(std::cos(angle) * distance),
                         c.Y - RoundHalfEven(std::sin(angle) * distance), i % 2 == 1 ? 1 : 0);
            }
    }
};

} // namespace

// Each effect instance is handed to the registry as a unique_ptr.
void RegisterActionEffects()
{
    RegisterEffect(std::make_unique<TExplosionEffect>());
    RegisterEffect(std::make_unique<TShockwaveEffect>());
    RegisterEffect(std::make_unique<TTeleportEffect>());
    RegisterEffect(std::make_unique<TSlashEffect>());
}

} // namespace qm
