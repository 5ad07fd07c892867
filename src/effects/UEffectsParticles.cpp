/*
 * Draws particle-style pixel effects (still and animated smoke, friction sparks, a general looping
 * emitter, and fire) and registers them. Each effect reads its settings by position:
 * AInput.Value(i) and Settings.Colors[i] use the index of the matching entry in that effect's
 * Params list. Render methods paint numbered inks, and Inks builds the colour list in the order
 * those numbers are meant to follow. ParticleNoise supplies per-particle jitter keyed by a
 * particle number and a fixed channel constant, so a particle's attributes are recomputed each
 * frame instead of being stored. Animated effects turn the frame number into a looping position
 * with LoopStep, and DrawPuffCloud is shared by both smoke effects and by fire's optional smoke.
 */
#include "effects/UEffectsParticles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"

namespace qm {

// Callers pass a particle or puff number as A and a different constant channel as B for each
// attribute (11, 12, 21, 31…), so one particle gets separate jitter values for angle, length,
// timing and so on.
double ParticleNoise(const TEffectInput& AInput, int32_t A, int32_t B)
{
    return NoiseUnit(A, B, static_cast<int32_t>(AInput.Settings.Seed), 300);
}

// The y component is negated so angles count counter-clockwise on a screen whose y grows downward:
// 0° gives (1,0) and 90° gives (0,-1), pointing up.
TDirectionVector DirectionVector(double ADegrees)
{
    const double a = ADegrees * std::numbers::pi / 180.0;
    return {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
}

// C++ % keeps the dividend's sign, so a negative remainder is shifted into [0, f); for example
// AFrame -3 with 12 frames gives 9. AFrames below 1 is treated as 1, which always returns 0.
int32_t LoopStep(int32_t AFrame, int32_t AFrames)
{
    const int32_t f = std::max(1, AFrames);
    const int32_t t = AFrame % f;
    return t < 0 ? t + f : t;
}

// Each puff gets an age g in [0,1). As g grows, the puff travels Rise·g along Direction, sways
// sideways by up to Sway·g, and grows from Size to Size+Growth. Past g=0.6 it dithers away. Puffs
// are drawn from the highest index down, so lower-numbered puffs are painted last.
void DrawPuffCloud(const TEffectInput& AInput, TEffectOutput& AOutput, const TPuffCloud& ACloud, double APhase)
{
    const TDirectionVector dir = DirectionVector(ACloud.Direction);
    const TPoint step = LightStep(ACloud.Light);
    // Normalises the light step to a unit vector, so the shading test below depends only on
    // direction.
    const double ln = std::sqrt(double(step.X) * step.X + double(step.Y) * step.Y);
    const double lx = step.X / ln;
    const double ly = step.Y / ln;
    const int32_t puffs = std::max(1, ACloud.Puffs);
    const TRect zone = AInput.Zone();
    // Each puff n is offset by n/puffs of a cycle, so with 5 puffs the ages are spread about 0.2
    // apart.
    for (int32_t n = puffs - 1; n >= 0; --n) {
        const int32_t m = n + ACloud.Salt;
        // Example: phase 0.5, 5 puffs, n=2 and noise 0.5 give 0.5 + 2.3/5 = 0.96.
        const double age = APhase + (n + 0.6 * ParticleNoise(AInput, m, 11)) / puffs;
        // Keeping only the fractional part wraps an expired puff back to the start, which lets the
        // cycle loop.
        const double g = age - std::trunc(age);
        // The per-puff noise shifts where each puff is in its sway sine, so neighbouring puffs do
        // not swing in step.
        const double s = std::sin(2 * std::numbers::pi * (g + ParticleNoise(AInput, m, 12)));
        // Fade stays 0 up to g=0.6 and reaches 1 at g=1. With g=0.96 it is 0.9.
        const double fade = std::clamp((g - 0.6) / 0.4, 0.0, 1.0);
        // (-dir.Y, dir.X) is perpendicular to the travel direction, so sway moves the puff
        // sideways. Multiplying by g keeps a new puff close to the origin.
        const float cx = static_cast<float>(ACloud.X + dir.X * ACloud.Rise * g - dir.Y * (ACloud.Sway * s * g));
        const float cy = static_cast<float>(ACloud.Y + dir.Y * ACloud.Rise * g + dir.X * (ACloud.Sway * s * g));
        const double r = ACloud.Size + ACloud.Growth * g;
        // x and y arrive relative to the zone; adding zone.Left/Top below gives absolute
        // coordinates for the dither pattern.
        ScanDisc(cx, cy, r, [&](int32_t x, int32_t y, double) {
            const int32_t px = zone.Left + x;
            const int32_t py = zone.Top + y;
            // Pixels are dropped where fade exceeds the 4×4 ordered-dither threshold, so a higher
            // fade removes more of the disc. Using absolute coordinates keeps the pattern fixed to
            // the canvas rather than to the zone.
            if (fade > Bayer4(px, py) / 16.0) return;
            // Sparse mode also drops pixels with a high dither value. Shifting the pattern by the
            // puff number gives overlapping puffs different holes.
            if (ACloud.Sparse && Bayer4(px + n, py) >= 8) return;
            // j is the pixel's offset from the centre projected onto the light direction and
            // scaled by the radius. The r==0 guard avoids dividing by zero.
            const double j = r == 0 ? 0.0 : (lx * (x - cx) + ly * (y - cy)) / r;
            // Ink 2 goes on the side facing the light (j > 0.3) and ink 0 on the far side (j <
            // -0.35); the band between them gets ink 1.
            const uint8_t ink = j > 0.3 ? ACloud.Inks[2] : j < -0.35 ? ACloud.Inks[0] : ACloud.Inks[1];
            PaintIndex(AInput, AOutput, x, y, ink);
        });
    }
}

namespace {

// Returns the ink number at AInk, or 0 when the input's ink list is shorter than that.
uint8_t InkAt(const TEffectInput& AInput, size_t AInk) { return AInk < AInput.Ink.size() ? AInput.Ink[AInk] : 0; }

// Draws one frozen moment of a smoke column; the "moment" parameter chooses the phase.
class TSmokeEffect : public TEffect {
public:
    std::string Id() const override { return "smoke"; }
    std::string Name() const override { return TrNoop("Fumo"); }
    TEffectFamily Family() const override { return TEffectFamily::Particles; }
    bool NeedsShape() const override { return false; }
    std::vector<TEffectParam> Params() const override
    {
        // The order here fixes the indexes used by RenderPhase and Inks: origin 0 through moment
        // 12, with colours at 9–11.
        return {TEffectParam::Point("origin", TrNoop("Origine"), TEffectAnchor::ShapeTop),
                TEffectParam::Int("direction", TrNoop("Direzione (gradi)"), 0, 359, 90),
                TEffectParam::Int("sway", TrNoop("Ondeggiamento (px)"), 0, 12, 2),
                TEffectParam::Int("puffs", TrNoop("Sbuffi"), 1, 24, 5),
                TEffectParam::Int("size", TrNoop("Misura iniziale (px)"), 1, 12, 2),
                TEffectParam::Int("growth", TrNoop("Crescita (px)"), 0, 16, 3),
                TEffectParam::Int("rise", TrNoop("Altezza raggiunta (px)"), 2, 128, 18),
                TEffectParam::Choice("density", TrNoop("Densità"), {TrNoop("Pieno"), TrNoop("Rado")}, 0),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Color("lightColor", TrNoop("Colore della luce"), 0xFFEDEDF0u),
                TEffectParam::Color("midColor", TrNoop("Colore centrale"), 0xFFB4B6C2u),
                TEffectParam::Color("darkColor", TrNoop("Colore dell'ombra"), 0xFF767A8Cu),
                TEffectParam::Int("moment", TrNoop("Momento (%)"), 0, 100, 50)};
    }
    // Lists shadow, middle, light, the order DrawPuffCloud uses for Inks[0], Inks[1] and Inks[2].
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        return {ASettings.Colors[11], ASettings.Colors[10], ASettings.Colors[9]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        // Moment 0–100 % maps to phase 0–1; the default 50 gives 0.5.
        RenderPhase(AInput, AInput.Value(12) / 100.0, AOutput);
    }

protected:
    // Shared by the still and animated smoke so both draw the same cloud and differ only in where
    // the phase comes from.
    static void RenderPhase(const TEffectInput& AInput, double APhase, TEffectOutput& AOutput)
    {
        TPuffCloud cloud;
        const TPoint origin = AInput.PointOf(0, TEffectAnchor::ShapeTop);
        cloud.X = origin.X;
        cloud.Y = origin.Y;
        cloud.Direction = AInput.Value(1);
        cloud.Sway = AInput.Value(2);
        cloud.Puffs = AInput.Value(3);
        cloud.Size = AInput.Value(4);
        cloud.Growth = AInput.Value(5);
        cloud.Rise = AInput.Value(6);
        // Salt 0 keys the puffs' noise directly by puff number; fire's smoke uses a different
        // salt.
        cloud.Salt = 0;
        // Choice 1 of "density" is the sparse option.
        cloud.Sparse = AInput.Value(7) == 1;
        cloud.Light = static_cast<TLightDirection>(AInput.Value(8));
        for (size_t i = 0; i < 3; ++i) cloud.Inks[i] = InkAt(AInput, i);
        DrawPuffCloud(AInput, AOutput, cloud, APhase);
    }
};

// Animated smoke: the same cloud, with the phase advancing over the frames and looping back.
class TSmokeAnimEffect : public TSmokeEffect {
public:
    std::string Id() const override { return "smoke-anim"; }
    bool Animated() const override { return true; }
    int32_t DefaultFrames() const override { return 12; }
    std::vector<TEffectParam> Params() const override
    {
        std::vector<TEffectParam> params = TSmokeEffect::Params();
        // This only works while "moment" stays the last entry of TSmokeEffect::Params.
        params.pop_back(); // no "moment": the phase runs over the frames
        return params;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const int32_t f = std::max(1, AInput.Settings.Frames);
        // The phase runs over [0,1) and never reaches 1, so the last frame leads back into frame
        // 0. For example frame 3 of 12 gives phase 0.25.
        RenderPhase(AInput, static_cast<double>(LoopStep(AFrame, f)) / f, AOutput);
    }
};

// Draws a single frame of short spark streaks thrown from a contact point, curved by gravity, with
// scattered embers beyond them.
class TFrictionSparksEffect : public TEffect {
public:
    std::string Id() const override { return "friction-sparks"; }
    std::string Name() const override { return TrNoop("Scintille da attrito"); }
    TEffectFamily Family() const override { return TEffectFamily::Particles; }
    bool NeedsShape() const override { return false; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("contact", TrNoop("Punto di contatto"), TEffectAnchor::ShapeBottom),
                TEffectParam::Int("direction", TrNoop("Direzione (gradi)"), 0, 359, 135),
                TEffectParam::Int("spread", TrNoop("Apertura (gradi)"), 0, 180, 60),
                TEffectParam::Int("count", TrNoop("Numero di scintille"), 1, 64, 10),
                TEffectParam::Int("length", TrNoop("Lunghezza dei tratti (px)"), 1, 16, 4),
                TEffectParam::Int("reach", TrNoop("Distanza (px)"), 4, 64, 14),
                TEffectParam::Int("gravity", TrNoop("Gravità"), -10, 10, 4),
                TEffectParam::Int("embers", TrNoop("Braci"), 0, 32, 4),
                TEffectParam::Color("head", TrNoop("Colore della testa"), 0xFFFFFFE0u),
                TEffectParam::Color("middle", TrNoop("Colore centrale"), 0xFFFFC447u),
                TEffectParam::Color("tail", TrNoop("Colore della coda"), 0xFFE2552Cu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Ordered tail, middle, head, so ink 2 is the head colour painted at the far end of each
        // streak.
        return {ASettings.Colors[10], ASettings.Colors[9], ASettings.Colors[8]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        const TPoint p = AInput.PointOf(0, TEffectAnchor::ShapeBottom);
        const double reach = AInput.Value(5);
        // Gravity -10..10 becomes -1..1; positive values bend sparks downward because y grows
        // down.
        const double g = AInput.Value(6) / 10.0;
        const int32_t direction = AInput.Value(1);
        const int32_t spread = AInput.Value(2);
        // Returns the point at distance e along d, dropped by g·e²/(2·reach). Example: gravity 4
        // and reach 14 give a drop of 0.4·196/28 = 2.8 at e=14, which rounds to 3.
        const auto at = [&](const TDirectionVector& d, double e) {
            return TPoint{RoundHalfEven(p.X + d.X * e), RoundHalfEven(p.Y + d.Y * e + g * e * e / (2 * reach))};
        };
        for (int32_t k = 0; k < AInput.Value(3); ++k) {
            // Each spark's angle is jittered within ±spread/2 around the direction.
            const TDirectionVector d = DirectionVector(direction + (ParticleNoise(AInput, k, 21) - 0.5) * spread);
            // The streak ends between 0.35·reach and reach as the noise goes from 0 to 1.
            const double end = reach * (ParticleNoise(AInput, k, 22) * 0.65 + 0.35);
            // The streak covers the last "length" pixels before its end, clamped so it never
            // starts behind the contact point.
            const double start = std::max(0.0, end - AInput.Value(4));
            // Half-pixel steps keep diagonal streaks free of gaps. The small tolerance makes sure
            // the end point itself is painted.
            for (double e = start; e <= end + 1e-9; e += 0.5) {
                // f is the position along the streak (0 at the tail, 1 at the head). A zero-length
                // streak counts as all head.
                const double f = end <= start ? 1.0 : (e - start) / (end - start);
                const TPoint q = at(d, e);
                PaintInk(AInput, AOutput, q.X, q.Y, f > 0.75 ? 2 : f > 0.35 ? 1 : 0);
            }
        }
        // Embers use a 1.2× wider fan and land at 0.8–1.3·reach, beyond most streaks, in middle or
        // tail ink.
        for (int32_t k = 0; k < AInput.Value(7); ++k) {
            const TDirectionVector d =
                DirectionVector(direction + (ParticleNoise(AInput, k, 23) - 0.5) * spread * 1.2);
            const TPoint q = at(d, reach * (ParticleNoise(AInput, k, 24) * 0.5 + 0.8));
            PaintInk(AInput, AOutput, q.X, q.Y, ParticleNoise(AInput, k, 25) < 0.5 ? 1 : 0);
        }
    }
};

// Looping particle emitter. Each particle has a birth frame within the cycle and a fixed path, and
// every frame redraws each live particle at its current age.
class TParticlesEffect : public TEffect {
public:
    std::string Id() const override { return "particles"; }
    std::string Name() const override { return TrNoop("Particelle"); }
    TEffectFamily Family() const override { return TEffectFamily::Particles; }
    bool Animated() const override { return true; }
    bool NeedsShape() const override { return false; }
    // Origin (param 1) matters for point and line emitters, and the line end (param 2) only for
    // lines. Empty values are read as emitter 0.
    bool PointActive(const TEffectSettings& ASettings, int32_t AParam) const override
    {
        const int32_t emitter = ASettings.Values.empty() ? 0 : ASettings.Values[0];
        if (AParam == 1) return emitter < 2;
        if (AParam == 2) return emitter == 1;
        return true;
    }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("emitter", TrNoop("Emettitore"),
                                     {TrNoop("Punto"), TrNoop("Linea"), TrNoop("Zona"), TrNoop("Bordo della forma")}, 0),
                TEffectParam::Point("origin", TrNoop("Origine"), TEffectAnchor::ZoneCenter),
                TEffectParam::Point("end", TrNoop("Fine della linea"), TEffectAnchor::ZoneRight),
                TEffectParam::Int("count", TrNoop("Particelle per ciclo"), 1, 200, 24),
                TEffectParam::Int("life", TrNoop("Vita (frame)"), 1, 64, 6),
                TEffectParam::Choice("shape", TrNoop("Forma"),
                                     {TrNoop("Pixel"), TrNoop("2 × 2"), TrNoop("Croce"), TrNoop("Scintilla"),
                                      TrNoop("Cerchietto")},
                                     0),
                TEffectParam::Int("speed", TrNoop("Velocità (px per frame)"), 0, 10, 2),
                TEffectParam::Int("direction", TrNoop("Direzione (gradi)"), 0, 359, 90),
                TEffectParam::Int("spread", TrNoop("Apertura (gradi)"), 0, 360, 90),
                TEffectParam::Int("gravity", TrNoop("Gravità"), -10, 10, 0),
                TEffectParam::Choice("sizeLife", TrNoop("Misura nel tempo"),
                                     {TrNoop("Costante"), TrNoop("Cresce"), TrNoop("Cala")}, 2),
                TEffectParam::Int("tones", TrNoop("Toni"), 1, 4, 3),
                TEffectParam::Color("start", TrNoop("Colore all'inizio"), 0xFFFFF4B0u),
                TEffectParam::Color("finish", TrNoop("Colore alla fine"), 0xFFE0603Au)};
    }
    // Builds "tones" colours evenly from start to finish; for example tones 3 samples at 0, 0.5
    // and 1. With a single tone only the start colour is used.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const int32_t tones = ASettings.Values[11];
        if (tones <= 1) return {ASettings.Colors[12]};
        std::vector<TAlphaColor> inks;
        for (int32_t i = 0; i < tones; ++i)
            inks.push_back(LerpColor(ASettings.Colors[12], ASettings.Colors[13], static_cast<double>(i) / (tones - 1)));
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const int32_t frames = std::max(1, AInput.Settings.Frames);
        const TPoint origin = AInput.PointOf(1, TEffectAnchor::ZoneCenter);
        const TPoint end = AInput.PointOf(2, TEffectAnchor::ZoneRight);
        const double g = AInput.Value(9) / 10.0;
        const int32_t emitter = AInput.Value(0);
        const int32_t count = AInput.Value(3);
        const int32_t life = AInput.Value(4);
        const int32_t shape = AInput.Value(5);
        const int32_t sizeLife = AInput.Value(10);
        const int32_t tones = AInput.Value(11);
        std::vector<TPoint> edges;
        // Edge emitter: collects in-shape pixels with at least one 4-neighbour outside the shape,
        // in row-major order.
        if (emitter == 3)
            for (int32_t y = 0; y < AInput.Height(); ++y)
                for (int32_t x = 0; x < AInput.Width(); ++x)
                    if (AInput.InShape(x, y) && (!AInput.InShape(x + 1, y) || !AInput.InShape(x - 1, y) ||
                                                 !AInput.InShape(x, y + 1) || !AInput.InShape(x, y - 1)))
                        edges.push_back({x, y});
        const TRect area = AInput.AreaBounds();
        for (int32_t k = 0; k < count; ++k) {
            // Births are spread evenly, with particle k jittered inside its own slot. Example: 12
            // frames, 24 particles, k=5, noise 0.5 gives floor(5.5·12/24) = 2.
            const int32_t birth = FloorInt((k + ParticleNoise(AInput, k, 1)) * frames / count);
            float px = static_cast<float>(origin.X);
            float py = static_cast<float>(origin.Y);
            const double u = ParticleNoise(AInput, k, 2);
            if (emitter == 1) {
                px = static_cast<float>(origin.X + (end.X - origin.X) * u);
                py = static_cast<float>(origin.Y + (end.Y - origin.Y) * u);
            } else if (emitter == 2) {
                px = static_cast<float>(area.Left + u * area.Width());
                py = static_cast<float>(area.Top + ParticleNoise(AInput, k, 5) * area.Height());
            } else if (emitter == 3 && !edges.empty()) {
                const TPoint e = edges[static_cast<size_t>(FloorInt(u * static_cast<double>(edges.size())))];
                px = static_cast<float>(e.X);
                py = static_cast<float>(e.Y);
            }
            const double angle = AInput.Value(7) + (ParticleNoise(AInput, k, 3) - 0.5) * AInput.Value(8);
            // Each particle's speed is 0.6–1.4 times the speed setting.
            const float sp = static_cast<float>(AInput.Value(6) * (ParticleNoise(AInput, k, 4) * 0.8 + 0.6));
            const TDirectionVector d = DirectionVector(angle);
            const float vx = d.X * sp;
            const float vy = d.Y * sp;
            // Ballistic position a frames after birth, with constant velocity plus 0.5·g·a² of
            // vertical drop.
            const auto position = [&](double a) {
                return TPoint{RoundHalfEven(px + vx * a), RoundHalfEven(py + vy * a + 0.5 * g * a * a)};
            };
            // a is the particle's age in this frame. Stepping by whole cycles draws a particle
            // whose life is longer than the cycle at several ages at once, which keeps the loop
            // seamless. Example: 12 frames, life 30, birth 2, frame 0 gives ages 10 and 22.
            for (int32_t a = LoopStep(AFrame - birth, frames); a < life; a += frames) {
                const TPoint p = position(a);
                // Normalised age from 0 to 1 across the life; a life of 1 stays at 0.
                const double tl = life < 2 ? 0.0 : static_cast<double>(a) / (life - 1);
                // The ink moves toward the finish colour with age. Example: tones 3 and tl 0.75
                // round 1.5 to 2.
                const int32_t ink = std::min(tones - 1, RoundHalfEven(tl * (tones - 1)));
                // "Grows" draws the full shape only in the second half of the life and "shrinks"
                // only in the first; otherwise only the centre pixel is drawn.
                const bool large = sizeLife == 0 || (sizeLife == 1 && tl >= 0.5) || (sizeLife == 2 && tl < 0.5);
                PaintInk(AInput, AOutput, p.X, p.Y, ink);
                if (!large) continue;
                switch (shape) {
                case 1:
                    PaintInk(AInput, AOutput, p.X + 1, p.Y, ink);
                    PaintInk(AInput, AOutput, p.X, p.Y + 1, ink);
                    PaintInk(AInput, AOutput, p.X + 1, p.Y + 1, ink);
                    break;
                case 2:
                case 4:
                    PaintInk(AInput, AOutput, p.X + 1, p.Y, ink);
                    PaintInk(AInput, AOutput, p.X - 1, p.Y, ink);
                    PaintInk(AInput, AOutput, p.X, p.Y + 1, ink);
                    PaintInk(AInput, AOutput, p.X, p.Y - 1, ink);
                    // A ring: the centre is cleared even where another particle painted it.
                    if (shape == 4) AOutput.Paint().SetPixel(p.X, p.Y, 0);
                    break;
                case 3:
                    if (sp > 0) {
                        // Sparkle adds a trail pixel 0.7 frames back along the path, one tone
                        // older. A motionless particle gets no trail because it would land on
                        // itself.
                        const TPoint trail = position(a - 0.7);
                        PaintInk(AInput, AOutput, trail.X, trail.Y, std::min(tones - 1, ink + 1));
                    }
                    break;
                default:
                    break;
                }
            }
        }
    }
};

// Animated flame. Noise scrolling upward is shaped into a tapering, wind-bent tongue and quantised
// into tones, with optional smoke above and rising embers.
class TFireEffect : public TEffect {
public:
    std::string Id() const override { return "fire"; }
    std::string Name() const override { return TrNoop("Fiamma"); }
    TEffectFamily Family() const override { return TEffectFamily::Particles; }
    bool Animated() const override { return true; }
    bool NeedsShape() const override { return false; }
    int32_t DefaultDuration() const override { return 80; }
    std::vector<TEffectParam> Params() const override
    {
        const std::vector<std::string> density = {TrNoop("Pieno"), TrNoop("Rado")};
        return {TEffectParam::Point("base", TrNoop("Base della fiamma"), TEffectAnchor::ShapeTop),
                TEffectParam::Int("width", TrNoop("Larghezza (px)"), 2, 64, 8),
                TEffectParam::Int("height", TrNoop("Altezza (px)"), 4, 96, 14),
                TEffectParam::Int("wind", TrNoop("Vento"), -10, 10, 0),
                TEffectParam::Int("turbulence", TrNoop("Turbolenza"), 0, 100, 50),
                TEffectParam::Choice("style", TrNoop("Stile"), {TrNoop("Lingue morbide"), TrNoop("A blocchi")}, 0),
                TEffectParam::Int("tones", TrNoop("Toni"), 3, 5, 4),
                TEffectParam::Int("embers", TrNoop("Braci"), 0, 16, 3),
                TEffectParam::Bool("smoke", TrNoop("Fumo in cima"), false),
                TEffectParam::Int("smokePuffs", TrNoop("Sbuffi"), 1, 16, 4).When("smoke"),
                TEffectParam::Int("smokeRise", TrNoop("Altezza del fumo (px)"), 2, 128, 18).When("smoke"),
                TEffectParam::Int("smokeSize", TrNoop("Misura degli sbuffi (px)"), 1, 12, 2).When("smoke"),
                TEffectParam::Choice("smokeDensity", TrNoop("Densità del fumo"), density, 1).When("smoke"),
                TEffectParam::Color("core", TrNoop("Colore del nucleo"), 0xFFFFF6C8u),
                TEffectParam::Color("middle", TrNoop("Colore centrale"), 0xFFFFB436u),
                TEffectParam::Color("outer", TrNoop("Colore esterno"), 0xFFD1452Au),
                TEffectParam::Color("smokeColor", TrNoop("Colore del fumo"), 0xFF5E5A66u).When("smoke"),
                TEffectParam::Color("smokeLight", TrNoop("Colore chiaro del fumo"), 0xFF9E9AA6u).When("smoke")};
    }
    // Flame tones run outer → middle → core; tones 4 samples at 0, 1/3, 2/3 and 1. When smoke is
    // on, three smoke inks follow right after the flame tones, where Render reads them at
    // tones+0..2.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const int32_t tones = ASettings.Values[6];
        const TAlphaColor core = ASettings.Colors[13];
        const TAlphaColor middle = ASettings.Colors[14];
        const TAlphaColor outer = ASettings.Colors[15];
        std::vector<TAlphaColor> inks;
        for (int32_t i = 0; i < tones; ++i) {
            const double x = tones > 1 ? static_cast<double>(i) / (tones - 1) : 0.0;
            inks.push_back(x < 0.5 ? LerpColor(outer, middle, 2 * x) : LerpColor(middle, core, 2 * (x - 0.5)));
        }
        if (ASettings.Values[8] != 0) {
            const TAlphaColor smoke = ASettings.Colors[16];
            const TAlphaColor light = ASettings.Colors[17];
            inks.push_back(smoke);
            inks.push_back(LerpColor(smoke, light, 0.5));
            inks.push_back(light);
        }
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const int32_t frames = std::max(1, AInput.Settings.Frames);
        const int32_t t = LoopStep(AFrame, frames);
        const int32_t tones = AInput.Value(6);
        const TPoint base = AInput.PointOf(0, TEffectAnchor::ShapeTop);
        const int32_t height = AInput.Value(2);
        const int32_t width = AInput.Value(1);
        const double wind = AInput.Value(3) / 10.0;
        const bool blocky = AInput.Value(5) == 1;
        const int32_t seed = static_cast<int32_t>(AInput.Settings.Seed);

        // Scroll speed in pixels per frame, set so one loop scrolls about 1.2·height. Example:
        // height 14 over 12 frames gives 1, so period is 12.
        const int32_t speed = std::max(1, RoundHalfEven(1.2 * height / frames));
        // The noise row offset wraps at period, which equals the total scroll over one loop, so
        // the last frame leads back into the first.
        const int32_t period = speed * frames;
        // Noise cell size is about a third of the flame width, at least 2. The row count below
        // fits the period in whole cells, for example period 12 with cell 2 gives 6 rows and 128
        // columns.
        const int32_t cell = std::max(2, width / 3);
        const int32_t latticeRows = std::max(1, RoundHalfEven(static_cast<double>(period) / cell));
        const int32_t latticeColumns = std::max(1, 256 / cell);

        // Smoke is painted before the flame body and the embers.
        if (AInput.Value(8) != 0) {
            TPuffCloud cloud;
            // The smoke starts 0.85·height above the base and is shifted with the wind. Its
            // direction tilts 3° per wind step, so wind 10 sends it at 60°.
            cloud.X = RoundHalfEven(base.X + wind * height * 0.5);
            cloud.Y = RoundHalfEven(base.Y - 0.85 * height);
            cloud.Direction = 90 - 3 * AInput.Value(3);
            cloud.Sway = 2;
            cloud.Puffs = AInput.Value(9);
            cloud.Size = AInput.Value(11);
            cloud.Growth = std::max(1, AInput.Value(11));
            cloud.Rise = AInput.Value(10);
            // Salt 500 offsets the puff noise keys away from those used by the still smoke.
            cloud.Salt = 500;
            cloud.Sparse = AInput.Value(12) == 1;
            cloud.Light = TLightDirection::NorthWest;
            for (size_t i = 0; i < 3; ++i) cloud.Inks[i] = InkAt(AInput, static_cast<size_t>(tones) + i);
            DrawPuffCloud(AInput, AOutput, cloud, static_cast<double>(t) / frames);
        }

        const TRect zone = AInput.Zone();
        const double turbulence = AInput.Value(4) / 100.0;
        // Only rows from the base up to 1.6·height above it can hold flame, clamped to the image.
        const int32_t top = std::max(0, FloorInt(base.Y - 1.6 * height));
        const int32_t bottom = std::min(AInput.Height() - 1, base.Y);
        for (int32_t y = top; y <= bottom; ++y) {
            double h = base.Y - y;
            if (h < 0 || h > 1.6 * height) continue;
            // h is now the height above the base in flame heights: 0 at the base, 1 at the nominal
            // tip.
            h /= height;
            // The centre bends with the square of height; wind 0.5 at h=1 and height 14 shifts it
            // 3.5 px.
            const double cx = base.X + wind * h * h * height * 0.5;
            // The half-width narrows to 55 % at h≥1. The +0.5 keeps at least a sliver at the top.
            const double halfWidth = width / 2.0 * (1 - 0.45 * std::min(h, 1.0)) + 0.5;
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                const double q = (x - cx) / halfWidth;
                // Blocky style samples noise once per 2×2 block by snapping to even coordinates.
                const int32_t sx = blocky ? x / 2 * 2 : x;
                const int32_t sy = blocky ? y / 2 * 2 : y;
                // Adding t·speed scrolls the noise upward relative to the flame; the fix below
                // keeps s non-negative.
                int32_t s = (sy + t * speed) % period;
                if (s < 0) s += period;
                const double z = TileableValueNoise(sx, s, 256, period, latticeColumns, latticeRows, seed);
                // w is the flame strength: 1 at the base centre, falling with q² and height. Noise
                // pushes it by up to ±turbulence/2 times (1.2h+0.4), so turbulence is stronger
                // higher up. Pixels with w ≤ 0 stay empty.
                const double w = 1 - q * q - h + turbulence * (z - 0.5) * (1.2 * h + 0.4);
                if (w <= 0) continue;
                // w = 0.75 already reaches the top tone; tones 4 with w 0.5 gives 2.67 before
                // dithering. The ordered-dither offset breaks up hard bands between tones.
                const int32_t j = FloorInt(w * tones / 0.75 + (Bayer4(zone.Left + x, zone.Top + y) / 16.0 - 0.47) * 0.6);
                PaintInk(AInput, AOutput, x, y, std::clamp(j, 0, tones - 1));
            }
        }

        // Each ember runs its own loop offset by noise. It rises from 0.3·height to 1.4·height,
        // hides in the last 15 % of the cycle, and uses ink 2 early and ink 1 later, capped at the
        // top tone.
        for (int32_t k = 0; k < AInput.Value(7); ++k) {
            const int32_t u = LoopStep(t - FloorInt(ParticleNoise(AInput, k, 31) * frames), frames);
            const double e = static_cast<double>(u) / frames;
            if (e > 0.85) continue;
            const int32_t x = RoundHalfEven(base.X + (ParticleNoise(AInput, k, 32) - 0.5) * width +
                                            1.5 * std::sin(2 * std::numbers::pi * (e + ParticleNoise(AInput, k, 33))));
            const int32_t y = RoundHalfEven(base.Y - height * (1.1 * e + 0.3));
            PaintInk(AInput, AOutput, x, y, e < 0.3 ? std::min(tones - 1, 2) : std::min(tones - 1, 1));
        }
    }
};

} // namespace

// Hands one instance of each effect to the registry, passing ownership through unique_ptr.
void RegisterParticleEffects()
{
    RegisterEffect(std::make_unique<TSmokeEffect>());
    RegisterEffect(std::make_unique<TFrictionSparksEffect>());
    RegisterEffect(std::make_unique<TParticlesEffect>());
    RegisterEffect(std::make_unique<TSmokeAnimEffect>());
    RegisterEffect(std::make_unique<TFireEffect>());
}

} // namespace qm
