/*
 * Provides the motion family of animated effects, which redraw a drawing's shape displaced,
 * rescaled, rotated or rippled according to the frame. Every effect except the trail first calls
 * RemoveShape and then repaints shape pixels. The trail keeps the shape and paints copies below
 * it. Timing comes from FramePhase or from LoopStep, and parameters are read by their position in
 * Params through AInput.Value. Coin spin, breathe, swing and recoil map each destination pixel
 * back to a source position, so the moved shape has no holes. Float, flag, distortion, trail and
 * blink push each source pixel forward to a destination. RegisterMotionEffects hands one instance
 * of each effect to the registry.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectHelpersB.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "effects/UEffectsSurface.h"
#include "effects/UEffectsTransform.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"

namespace qm {

namespace {

// A full turn in radians. The 0..1 phases given by FramePhase are multiplied by it to get the
// angle of a wave or a rotation.
constexpr double TwoPi = 2 * std::numbers::pi;

// Source index of a zone pixel when it lies in the shape; 0 elsewhere, also outside the zone.
uint8_t ShapeIndex(const TEffectInput& AInput, int32_t X, int32_t Y)
{
    return AInput.InShape(X, Y) ? AInput.Source().GetPixel(X, Y) : 0;
}

// All painting in this file goes through this one wrapper, so a change to how an index is written
// reaches every motion effect at once.
void Plot(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t X, int32_t Y, uint8_t AIndex)
{
    PaintIndex(AInput, AOutput, X, Y, AIndex);
}

// Returns 0, the same value ShapeIndex uses for an empty pixel, when AInk is past the end of
// AInput.Ink, for example when Inks returned no colour for the chosen mode.
uint8_t InkOf(const TEffectInput& AInput, size_t AInk) { return AInk < AInput.Ink.size() ? AInput.Ink[AInk] : 0; }

// Gives the loop length in frames, never less than AMin. With Frames 1 and AMin 2 it returns 2,
// which the recoil needs so that its push and return phases each get at least one frame.
int32_t LoopFrames(const TEffectInput& AInput, int32_t AMin)
{
    return std::max(AInput.Settings.Frames, AMin);
}

// Wraps the frame number into the loop with EffectMod. With 6 frames, frame 9 gives step 3.
int32_t LoopStep(const TEffectInput& AInput, int32_t AFrame, int32_t AMin)
{
    return static_cast<int32_t>(EffectMod(AFrame, LoopFrames(AInput, AMin)));
}

// Right and Bottom are exclusive edges: the centres below use Right - 1 and Bottom - 1 as the last
// column and row.
double Width(const TRect& R) { return R.Right - R.Left; }
double Height(const TRect& R) { return R.Bottom - R.Top; }

// Every shape pixel with a colour, rows from the top, moved by DX, DY.
void PaintShapeShifted(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t DX, int32_t DY)
{
    // Empty pixels are passed through too, with index 0. Destinations moved by DX, DY can fall
    // outside the zone, and PaintIndex decides what happens there.
    for (int32_t y = 0; y < AInput.Height(); ++y)
        for (int32_t x = 0; x < AInput.Width(); ++x) Plot(AInput, AOutput, x + DX, y + DY, ShapeIndex(AInput, x, y));
}

// A filled ellipse of one ink centred on the row just below the shape.
void PaintGroundShadow(const TEffectInput& AInput, TEffectOutput& AOutput, double AScale, uint8_t AInk)
{
    // The width of the ellipse follows the shape, scaled by AScale. Its height is a quarter of its
    // width, and both radii are at least 1. For a shape 20 wide and AScale 0.8, rx is 8 and ry is
    // 2.
    const TRect& sb = AInput.ShapeBounds();
    const double rx = std::max(1.0, Width(sb) / 2 * AScale);
    const double ry = std::max(1.0, rx * 0.25);
    const double cx = (sb.Left + sb.Right - 1) / 2.0;
    // The centre row is sb.Bottom, the first row under the shape, so the upper half of the ellipse
    // overlaps the shape's lowest rows.
    const double cy = sb.Bottom;
    // Scans the ellipse's bounding box, rounded outward, and keeps the pixels with u² + v² ≤ 1.
    for (int32_t y = FloorInt(cy - ry); y <= CeilInt(cy + ry); ++y)
        for (int32_t x = FloorInt(cx - rx); x <= CeilInt(cx + rx); ++x) {
            const double u = (x - cx) / rx;
            const double v = (y - cy) / ry;
            if (u * u + v * v <= 1) Plot(AInput, AOutput, x, y, AInk);
        }
}

// Source index at the rounded real position (U, V) of the shape.
uint8_t SampleAt(const TEffectInput& AInput, double U, double V)
{
    // RoundHalfEven sends ties to the even integer, so 2.5 samples column 2 and 3.5 samples column
    // 4.
    return ShapeIndex(AInput, RoundHalfEven(U), RoundHalfEven(V));
}

// Shared base of the family: every motion effect reports itself as animated and as moving content.
// The trail overrides MovesContent back to false.
class TMotionEffect : public TEffect {
public:
    TEffectFamily Family() const override { return TEffectFamily::Motion; }
    bool Animated() const override { return true; }
    bool MovesContent() const override { return true; }
};

class TCoinSpinEffect : public TMotionEffect {
public:
    std::string Id() const override { return "coin-spin"; }
    std::string Name() const override { return TrNoop("Moneta che gira"); }
    int32_t DefaultFrames() const override { return 8; }
    int32_t DefaultDuration() const override { return 90; }
    // The position of each parameter in this list is the index that Render passes to AInput.Value
    // and that Inks uses in Values and Colors.
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("axis", TrNoop("Asse"), {TrNoop("Verticale"), TrNoop("Orizzontale")}, 0),
                TEffectParam::Int("turns", TrNoop("Giri per ciclo"), 1, 3, 1),
                TEffectParam::Int("edge", TrNoop("Spessore di taglio (px)"), 1, 3, 1),
                TEffectParam::Choice("back", TrNoop("Faccia di dietro"),
                                     {TrNoop("Più scura"), TrNoop("Colore scelto"), TrNoop("Specchiata")}, 0),
                TEffectParam::Color("backColor", TrNoop("Colore della faccia di dietro"), 0xFFB07A2Au)};
    }
    // The back mode is parameter 3 and its colour is parameter 4. The colour is requested only in
    // mode 1, the chosen-colour mode, and Render then reads it as InkOf(AInput, 0).
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[3] == 1) return {ASettings.Colors[4]};
        return {};
    }
    // Fakes a coin turning around one axis. Each row (vertical axis) or column (horizontal axis)
    // is squeezed toward the centre by |cos| of the turn angle. While the cosine is negative, the
    // back face is shown.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        const TRect& sb = AInput.ShapeBounds();
        const bool vertical = AInput.Value(0) == 0;
        // ctr is the centre of the shape across the spin axis, and e is half its extent. first and
        // last bound the lines that are processed one by one.
        const double ctr = vertical ? (sb.Left + sb.Right - 1) / 2.0 : (sb.Top + sb.Bottom - 1) / 2.0;
        const double e = vertical ? Width(sb) / 2 : Height(sb) / 2;
        const int32_t first = vertical ? sb.Top : sb.Left;
        const int32_t last = vertical ? sb.Bottom : sb.Right;
        // With one turn, phase 0.25 gives k ≈ 0 (edge-on), and phase 0.5 gives k = -1 (the full
        // back face).
        const double k = std::cos(TwoPi * AInput.Value(1) * FramePhase(AInput, AFrame));
        const bool backFace = k < 0;
        const double ak = std::abs(k);
        const int32_t edge = AInput.Value(2);
        const int32_t back = AInput.Value(3);
        const auto sample = [&](int32_t p, int32_t l) {
            return vertical ? ShapeIndex(AInput, p, l) : ShapeIndex(AInput, l, p);
        };
        const auto plot = [&](int32_t p, int32_t l, uint8_t s) {
            if (vertical)
                Plot(AInput, AOutput, p, l, s);
            else
                Plot(AInput, AOutput, l, p, s);
        };
        for (int32_t line = first; line < last; ++line) {
            // When the projected width 2·|k|·e is thinner than the chosen edge, a rim is drawn
            // instead of the face. For a shape 16 wide (e = 8) with edge 1, this happens while |k|
            // < 1/16.
            if (edge > ak * e * 2) {
                const int32_t g = RoundHalfEven(ctr);
                uint8_t h = 0;
                // Searches outward from the centre column for the nearest shape pixel on this
                // line, alternating left and right. The rim takes that pixel's colour, two shade
                // steps darker.
                for (int32_t i = 0; i <= CeilInt(e) + 1 && h == 0; ++i) {
                    h = sample(g - i, line);
                    if (h == 0) h = sample(g + i, line);
                }
                // A line with no shape pixel gets no rim.
                if (h == 0) continue;
                const uint8_t rim = ShadeStep(AInput.Palette(), h, -2);
                // Centres the edge pixels on ctr. With edge 3 and ctr 7.5, start is
                // RoundHalfEven(6.5) = 6, so columns 6, 7 and 8 are painted.
                const int32_t start = RoundHalfEven(ctr - (edge - 1) / 2.0);
                for (int32_t j = 0; j < edge; ++j) plot(start + j, line, rim);
                continue;
            }
            // The destination span has a one-pixel margin on each side. This branch is reached
            // only when 2·|k|·e ≥ edge ≥ 1, so ak is nonzero and the division below is finite.
            for (int32_t p = FloorInt(ctr - e - 1); p <= CeilInt(ctr + e + 1); ++p) {
                // Inverse scaling: a destination at distance d from the centre samples the source
                // at distance d/|k|, so a narrow face still shows the whole shape.
                double u = ctr + (p - ctr) / ak;
                // On the back face the sample position is reflected across the centre in every
                // back mode. Only the colour differs by mode: mode 0 darkens one step, mode 1 uses
                // the chosen ink, and mode 2 keeps the source colour.
                if (backFace) u = 2 * ctr - u;
                uint8_t s = sample(RoundHalfEven(u), line);
                if (s != 0 && backFace) {
                    if (back == 0)
                        s = ShadeStep(AInput.Palette(), s, -1);
                    else if (back == 1)
                        s = InkOf(AInput, 0);
                }
                plot(p, line, s);
            }
        }
    }
};

class TFloatEffect : public TMotionEffect {
public:
    std::string Id() const override { return "float"; }
    std::string Name() const override { return TrNoop("Fluttuare"); }
    int32_t DefaultFrames() const override { return 12; }
    int32_t DefaultDuration() const override { return 80; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("amplitude", TrNoop("Ampiezza (px)"), 1, 16, 3),
                TEffectParam::Choice("curve", TrNoop("Curva"), EasingChoices(), 1),
                TEffectParam::Bool("shadow", TrNoop("Ombra a terra che respira"), true),
                TEffectParam::Color("shadowColor", TrNoop("Colore dell'ombra"), 0xFF2A2438u).When("shadow")};
    }
    // The shadow switch is parameter 2 and its colour is parameter 3. The colour is requested only
    // when the shadow is on.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[2] != 0) return {ASettings.Colors[3]};
        return {};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        // b is the eased ping-pong position for this phase, and the lift in pixels is amplitude·b.
        // With amplitude 3 and b 0.5, lift is RoundHalfEven(1.5) = 2.
        const double b = EasePingPong(AInput.Value(1), FramePhase(AInput, AFrame));
        const int32_t lift = RoundHalfEven(AInput.Value(0) * b);
        if (AInput.Value(2) != 0)
            PaintGroundShadow(AInput, AOutput, 0.8 - 0.3 * std::clamp(b, 0.0, 1.0), InkOf(AInput, 0));
        PaintShapeShifted(AInput, AOutput, 0, -lift);
    }
};

class TBreatheEffect : public TMotionEffect {
public:
    std::string Id() const override { return "breathe"; }
    std::string Name() const override { return TrNoop("Respiro"); }
    int32_t DefaultDuration() const override { return 120; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("amount", TrNoop("Quantità (%)"), 1, 20, 6),
                TEffectParam::Choice("axis", TrNoop("Asse"), {TrNoop("Verticale"), TrNoop("Tutti e due")}, 1),
                TEffectParam::Choice("curve", TrNoop("Curva"), EasingChoices(), 1)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    // Squashes the shape vertically onto its base. In the "both" mode it also widens the shape by
    // half the squash amount.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        const TRect& sb = AInput.ShapeBounds();
        const double b = EasePingPong(AInput.Value(2), FramePhase(AInput, AFrame));
        const double a = AInput.Value(0) / 100.0;
        // With amount 6% and b = 1, sy is 0.94, and sx is 1.03 in the "both" mode or 1 otherwise.
        const double sy = 1 - a * b;
        const double sx = AInput.Value(1) == 1 ? 1 + a * b / 2 : 1.0;
        const double cx = (sb.Left + sb.Right - 1) / 2.0;
        // h is the bottom row of the shape. The source row is taken as h - (h - y)/sy, so the base
        // row maps to itself and stays fixed while the rows above it sink.
        const double h = sb.Bottom - 1;
        const double half = Width(sb) * sx / 2;
        // Rows run from one above the shape down to its base, and columns cover the widened
        // half-width plus one pixel of margin on each side. Each destination samples the source
        // through the inverse scale.
        for (int32_t y = sb.Top - 1; y <= sb.Bottom - 1; ++y)
            for (int32_t x = FloorInt(cx - half) - 1; x <= CeilInt(cx + half) + 1; ++x)
                Plot(AInput, AOutput, x, y, SampleAt(AInput, cx + (x - cx) / sx, h - (h - y) / sy));
    }
};

class TSwingEffect : public TMotionEffect {
public:
    std::string Id() const override { return "swing"; }
    std::string Name() const override { return TrNoop("Oscillazione"); }
    int32_t DefaultFrames() const override { return 12; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("angle", TrNoop("Angolo massimo (gradi)"), 1, 45, 12),
                TEffectParam::Int("damping", TrNoop("Smorzamento (%)"), 0, 100, 0),
                TEffectParam::Point("pivot", TrNoop("Perno"), TEffectAnchor::ShapeTop)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    // Rotates the shape back and forth around the pivot point, with an optional damping over the
    // loop.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        const TRect& sb = AInput.ShapeBounds();
        const TPoint pivot = AInput.PointOf(2, TEffectAnchor::ShapeTop);
        // The pivot and the sampled positions use pixel centres (+0.5). This is why the
        // back-mapped coordinates are floored rather than rounded.
        const double px = pivot.X + 0.5;
        const double py = pivot.Y + 0.5;
        const double phase = FramePhase(AInput, AFrame);
        const auto amplitude =
            static_cast<float>(static_cast<double>(static_cast<float>(AInput.Value(0))) * std::numbers::pi / 180);
        // Damping reduces the swing linearly across the cycle. With angle 12°, damping 50% and
        // phase 0.25, theta is 12°·1·(1 − 0.125) = 10.5°.
        const double theta = amplitude * std::sin(TwoPi * phase) * (1 - AInput.Value(1) / 100.0 * phase);
        // The farthest corner of the shape bounds from the pivot bounds every rotated pixel. The
        // scan covers a square of radius reach plus one pixel around the pivot.
        double reach = 0;
        for (const double cornerX : {double(sb.Left), double(sb.Right)})
            for (const double cornerY : {double(sb.Top), double(sb.Bottom)})
                reach = std::max(reach, std::hypot(cornerX - px, cornerY - py));
        const int32_t r = CeilInt(reach);
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        for (int32_t y = FloorInt(py) - (r + 1); y <= CeilInt(py) + (r + 1); ++y)
            for (int32_t x = FloorInt(px) - (r + 1); x <= CeilInt(px) + (r + 1); ++x) {
                const double dx = x + 0.5 - px;
                const double dy = y + 0.5 - py;
                Plot(AInput, AOutput, x, y,
                     ShapeIndex(AInput, FloorInt(px + dx * c + dy * s), FloorInt(py - dx * s + dy * c)));
            }
    }
};

class TRecoilEffect : public TMotionEffect {
public:
    std::string Id() const override { return "recoil"; }
    std::string Name() const override { return TrNoop("Rinculo"); }
    int32_t DefaultFrames() const override { return 6; }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("direction", TrNoop("Spinta verso"), LightDirectionNames(), 6),
                TEffectParam::Int("distance", TrNoop("Distanza (px)"), 1, 8, 3),
                TEffectParam::Int("push", TrNoop("Frame di spinta"), 1, 4, 1),
                TEffectParam::Int("squash", TrNoop("Schiacciamento (%)"), 0, 30, 10),
                TEffectParam::Choice("curve", TrNoop("Curva del ritorno"), EasingChoices(), 1)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    // Pushes the shape toward a direction over the push frames, squashing it along the push, then
    // eases it back over the remaining frames of the loop.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        const TRect& sb = AInput.ShapeBounds();
        const int32_t frames = LoopFrames(AInput, 2);
        const int32_t t = LoopStep(AInput, AFrame, 2);
        // push is clamped to frames - 1, so frames - push is at least 1 and the return phase
        // always has a frame.
        const int32_t push = std::min(AInput.Value(2), frames - 1);
        // With 6 frames and push 1, e is 0 at t = 0 and 1 at t = 1. Then e = 1 − Ease((t − 1)/5),
        // so at t = 5 the ratio passed to Ease is 0.8.
        const double e = t <= push ? static_cast<double>(t) / push
                                   : 1 - Ease(AInput.Value(4), static_cast<double>(t - push) / (frames - push));
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(0)));
        const int32_t distance = AInput.Value(1);
        const int32_t ox = RoundHalfEven(static_cast<double>(step.X * distance) * e);
        const int32_t oy = RoundHalfEven(static_cast<double>(step.Y * distance) * e);
        // The squash shrinks the shape only along the axes where the step is nonzero. With squash
        // 10%, e = 1 and a step with X nonzero and Y zero, u is 0.9 and v is 1.
        const double q = AInput.Value(3) / 100.0 * e;
        const double u = 1 - q * std::abs(step.X);
        const double v = 1 - q * std::abs(step.Y);
        const double cx = (sb.Left + sb.Right - 1) / 2.0;
        const double cy = (sb.Top + sb.Bottom - 1) / 2.0;
        // The scan covers the shape bounds plus a one-pixel margin. Each destination is shifted by
        // ox, oy after sampling through the squash around the shape's centre.
        for (int32_t y = sb.Top - 1; y <= sb.Bottom; ++y)
            for (int32_t x = sb.Left - 1; x <= sb.Right; ++x)
                Plot(AInput, AOutput, x + ox, y + oy, SampleAt(AInput, cx + (x - cx) / u, cy + (y - cy) / v));
    }
};

class TFlagEffect : public TMotionEffect {
public:
    std::string Id() const override { return "flag"; }
    std::string Name() const override { return TrNoop("Bandiera al vento"); }
    int32_t DefaultDuration() const override { return 90; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("side", TrNoop("Lato fisso"),
                                     {TrNoop("Sinistra"), TrNoop("Destra"), TrNoop("In alto"), TrNoop("In basso")}, 0),
                TEffectParam::Int("amplitude", TrNoop("Ampiezza (px)"), 1, 8, 2),
                TEffectParam::Int("wavelength", TrNoop("Lunghezza d'onda (px)"), 4, 64, 16),
                TEffectParam::Bool("shading", TrNoop("Ombreggiatura delle pieghe"), true)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    // Ripples the shape like a flag fixed on one side. Each pixel is displaced across the span by
    // a sine wave whose amplitude grows with its distance from the fixed side.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        const TRect& sb = AInput.ShapeBounds();
        const int32_t side = AInput.Value(0);
        const bool horizontalSpan = side <= 1;
        const double extent = horizontalSpan ? Width(sb) : Height(sb);
        // n is the distance from the fixed side to the far edge. For a shape only one pixel
        // across, n is 1 so that m stays finite.
        const double n = extent >= 2 ? extent - 1 : 1;
        const double phase = FramePhase(AInput, AFrame);
        const int32_t amplitude = AInput.Value(1);
        const int32_t wavelength = AInput.Value(2);
        const bool shading = AInput.Value(3) != 0;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                uint8_t s = ShapeIndex(AInput, x, y);
                if (s == 0) continue;
                // d is the pixel's distance from the fixed side in pixels. It is 0 on the fixed
                // edge, so m and the offset are 0 there and that edge never moves.
                const int32_t d = side == 0   ? x - sb.Left
                                  : side == 1 ? sb.Right - 1 - x
                                  : side == 2 ? y - sb.Top
                                              : sb.Bottom - 1 - y;
                // Subtracting the phase makes the wave travel away from the fixed side. With
                // amplitude 2, wavelength 16 and a width of 33 (n = 32), the pixel at d = 20 and
                // phase 0 has m = 0.625 and sin = 1, so it moves RoundHalfEven(1.25) = 1 pixel.
                const double a = TwoPi * (static_cast<double>(d) / wavelength - phase);
                const double m = d / n;
                const int32_t o = RoundHalfEven(amplitude * m * std::sin(a));
                // Folds are shaded only beyond 15% of the span. Pixels where cos > 0.7 shift one
                // shade step up, and pixels where cos < -0.7 shift one step down.
                if (shading && m > 0.15) {
                    const double ca = std::cos(a);
                    if (ca > 0.7)
                        s = ShadeStep(AInput.Palette(), s, 1);
                    else if (ca < -0.7)
                        s = ShadeStep(AInput.Palette(), s, -1);
                }
                // When the left or right side is fixed, the wave moves pixels vertically; when the
                // top or bottom is fixed, it moves them horizontally.
                if (horizontalSpan)
                    Plot(AInput, AOutput, x, y + o, s);
                else
                    Plot(AInput, AOutput, x + o, y, s);
            }
    }
};

class TDistortionEffect : public TMotionEffect {
public:
    std::string Id() const override { return "distortion"; }
    std::string Name() const override { return TrNoop("Distorsione di calore o sott'acqua"); }
    int32_t DefaultDuration() const override { return 90; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("kind", TrNoop("Tipo"),
                                     {TrNoop("Calore (più forte in alto)"), TrNoop("Sott'acqua (uniforme)")}, 0),
                TEffectParam::Int("amplitude", TrNoop("Ampiezza (px)"), 1, 4, 1),
                TEffectParam::Int("wavelength", TrNoop("Lunghezza d'onda (px)"), 4, 32, 8),
                TEffectParam::Choice("direction", TrNoop("Ondeggiano"), {TrNoop("Le righe"), TrNoop("Le colonne")}, 0)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    // Wavers each row sideways (or each column up and down) by a sine wave. In heat mode the wave
    // fades from full strength on the top row to none on the bottom row.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        const TRect& sb = AInput.ShapeBounds();
        const TRect& zone = AInput.Zone();
        const bool heat = AInput.Value(0) == 0;
        const int32_t amplitude = AInput.Value(1);
        const int32_t wavelength = AInput.Value(2);
        const bool rows = AInput.Value(3) == 0;
        const double phase = FramePhase(AInput, AFrame);
        const double extent = rows ? Height(sb) : Width(sb);
        const double n = extent >= 2 ? extent - 1 : 1;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                const uint8_t s = ShapeIndex(AInput, x, y);
                if (s == 0) continue;
                // The wave's position comes from the document coordinate (the zone offset plus the
                // local coordinate), so the ripple is anchored to the document rather than to the
                // zone.
                const int32_t w = rows ? zone.Top + y : zone.Left + x;
                const int32_t b = rows ? y - sb.Top : x - sb.Left;
                // In heat mode, k is 1 on the shape's first row or column and falls to 0 on the
                // last. In underwater mode k is 1 everywhere.
                const double k = heat ? 1 - b / n : 1.0;
                // With amplitude 1, wavelength 8, w = 2 and phase 0, the sine is 1, so the offset
                // is RoundHalfEven(k).
                const int32_t o =
                    RoundHalfEven(amplitude * k * std::sin(TwoPi * (static_cast<double>(w) / wavelength + phase)));
                if (rows)
                    Plot(AInput, AOutput, x + o, y, s);
                else
                    Plot(AInput, AOutput, x, y + o, s);
            }
    }
};

class TTrailEffect : public TMotionEffect {
public:
    std::string Id() const override { return "trail"; }
    std::string Name() const override { return TrNoop("Scia"); }
    bool MovesContent() const override { return false; }
    bool PlaceBelow() const override { return true; }
    bool UsesMotion() const override { return true; }
    int32_t DefaultFrames() const override { return 4; }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("direction", TrNoop("La forma va verso"), LightDirectionNames(), 2),
                TEffectParam::Int("copies", TrNoop("Copie"), 1, 5, 3),
                TEffectParam::Int("distance", TrNoop("Distanza tra le copie (px)"), 1, 8, 3),
                TEffectParam::Int("fade", TrNoop("Sbiadimento (%)"), 0, 100, 60),
                TEffectParam::Choice("tint", TrNoop("Colore delle copie"), {TrNoop("Colore scelto"), TrNoop("Originale")},
                                     0),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFF7FC8FFu),
                TEffectParam::Bool("follow", TrNoop("Segue lo spostamento tra i frame"), true)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[4] == 0) return {ASettings.Colors[5]};
        return {};
    }
    // The shape is not removed here: the copies are painted below it. Pixels where a copy would
    // fall inside the shape are skipped, so the trail only shows outside the shape.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        TPoint way = LightStep(static_cast<TLightDirection>(AInput.Value(0)));
        // When follow is on, the movement between frames replaces the chosen direction, but only
        // if it is available and nonzero.
        if (AInput.Value(6) != 0 && AInput.HasMotion && (AInput.Motion.X != 0 || AInput.Motion.Y != 0))
            way = AInput.Motion;
        const double length = std::hypot(static_cast<double>(way.X), static_cast<double>(way.Y));
        const double ux = way.X / length;
        const double uy = way.Y / length;
        const int32_t t = LoopStep(AInput, AFrame, 1);
        const int32_t copies = AInput.Value(1);
        const int32_t distance = AInput.Value(2);
        const double fade = AInput.Value(3) / 100.0;
        const bool original = AInput.Value(4) == 1;
        const TRect& zone = AInput.Zone();
        // Copies are drawn from the farthest to the nearest. Each copy is offset distance·k pixels
        // against the direction of travel.
        for (int32_t k = copies; k >= 1; --k) {
            const int32_t ox = -RoundHalfEven(ux * distance * k);
            const int32_t oy = -RoundHalfEven(uy * distance * k);
            // Farther copies are thinner. With fade 60% and 3 copies, density is 1 − 0.6·3/4 =
            // 0.55 for the third copy and 0.85 for the first.
            const double density = 1 - fade * k / (copies + 1);
            for (int32_t y = 0; y < AInput.Height(); ++y)
                for (int32_t x = 0; x < AInput.Width(); ++x) {
                    if (!AInput.InShape(x, y)) continue;
                    const int32_t tx = x + ox;
                    const int32_t ty = y + oy;
                    if (AInput.InShape(tx, ty)) continue;
                    // Ordered dither: a pixel is kept only when its Bayer4 value is below
                    // 16·density. Adding the loop step t to x shifts the pattern each frame, so
                    // the trail shimmers.
                    if (Bayer4(zone.Left + tx + t, zone.Top + ty) >= 16 * density) continue;
                    Plot(AInput, AOutput, tx, ty, original ? AInput.Source().GetPixel(x, y) : InkOf(AInput, 0));
                }
        }
    }
};

class TBlinkEffect : public TMotionEffect {
public:
    std::string Id() const override { return "blink"; }
    std::string Name() const override { return TrNoop("Lampeggio d'invulnerabilità"); }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("rhythm", TrNoop("Ritmo (frame accesi e spenti)"), 1, 4, 1),
                TEffectParam::Choice("mode", TrNoop("Quando è spenta"),
                                     {TrNoop("Sparisce"), TrNoop("Retinata"), TrNoop("Colorata")}, 0),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFFFFFFFFu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[1] == 2) return {ASettings.Colors[2]};
        return {};
    }
    // Alternates between showing the shape and an "off" look. In mode 0 nothing is drawn while
    // off, because the shape was already removed.
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        const int32_t t = LoopStep(AInput, AFrame, 1);
        // rhythm is the run length of each state. With rhythm 2, steps 0 and 1 are on, 2 and 3 are
        // off, and so on.
        const bool off = (t / AInput.Value(0)) % 2 == 1;
        const int32_t mode = AInput.Value(1);
        const TRect& zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!AInput.InShape(x, y)) continue;
                const uint8_t s = AInput.Source().GetPixel(x, y);
                if (!off)
                    Plot(AInput, AOutput, x, y, s);
                else if (mode == 1) {
                    // In the screened mode, a checkerboard in document coordinates keeps half the
                    // pixels. The sum is taken in 64 bits.
                    if ((static_cast<int64_t>(zone.Left) + x + zone.Top + y) % 2 == 0) Plot(AInput, AOutput, x, y, s);
                } else if (mode == 2)
                    Plot(AInput, AOutput, x, y, InkOf(AInput, 0));
            }
    }
};

} // namespace

// The family's effects join here, in their registration order.
void RegisterMotionEffects()
{
    // Each effect is created once here, and the unique_ptr passes it to RegisterEffect.
    RegisterEffect(std::make_unique<TCoinSpinEffect>());
    RegisterEffect(std::make_unique<TFloatEffect>());
    RegisterEffect(std::make_unique<TBreatheEffect>());
    RegisterEffect(std::make_unique<TSwingEffect>());
    RegisterEffect(std::make_unique<TRecoilEffect>());
    RegisterEffect(std::make_unique<TFlagEffect>());
    RegisterEffect(std::make_unique<TDistortionEffect>());
    RegisterEffect(std::make_unique<TTrailEffect>());
    RegisterEffect(std::make_unique<TBlinkEffect>());
}

} // namespace qm
