/*
 * Builds the transform family of effects: a cast shadow, an upside-down reflection, a hit flash,
 * and the animated dissolve, shake and bounce. Each effect lists its settings in Params(). Render
 * reads those settings back by position: AInput.Value(i) and Settings.Colors[i] use the index of
 * the parameter in that list, so reordering Params() shifts every read. PaintInk's ink number
 * indexes the list that Inks() returns for the same settings. The effects that move content first
 * clear the whole shape through RemoveShape, then repaint source pixels at their new places.
 * RegisterTransformEffects adds one instance of each effect.
 */
#include "effects/UEffectsTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectTypes.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "effects/UEffectsParticles.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {

// Sets the remove layer to 1 on every pixel of the shape, so the original drawing is cleared
// before a moving effect repaints it elsewhere. Dissolve, shake and bounce call it before any
// other drawing.
void RemoveShape(const TEffectInput& AInput, TEffectOutput& AOutput)
{
    for (int32_t y = 0; y < AInput.Height(); ++y)
        for (int32_t x = 0; x < AInput.Width(); ++x)
            if (AInput.InShape(x, y)) AOutput.Remove().SetPixel(x, y, 1);
}

namespace {

int32_t SeedOf(const TEffectInput& AInput) { return static_cast<int32_t>(AInput.Settings.Seed); }

// Tests only the four direct neighbours, so the hit-flash outline is a ring one pixel wide with no
// diagonal corners; the caller has already excluded pixels inside the shape.
bool NextToShape(const TEffectInput& AInput, int32_t X, int32_t Y)
{
    return AInput.InShape(X + 1, Y) || AInput.InShape(X - 1, Y) || AInput.InShape(X, Y + 1) ||
           AInput.InShape(X, Y - 1);
}

// Settings by position: 0 kind, 1 ground point, 2 light direction, 3 length, 4 slant, 5 density, 6
// fade, 7 colour; the colour is the only ink, so ink 0.
class TCastShadowEffect : public TEffect {
public:
    std::string Id() const override { return "cast-shadow"; }
    std::string Name() const override { return TrNoop("Ombra proiettata"); }
    TEffectFamily Family() const override { return TEffectFamily::Transform; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("kind", TrNoop("Tipo"),
                                     {TrNoop("A terra, obliqua"), TrNoop("Sotto la forma"), TrNoop("Spostata")}, 0),
                TEffectParam::Point("ground", TrNoop("Linea del suolo"), TEffectAnchor::ShapeBottom),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Int("length", TrNoop("Lunghezza (%)"), 10, 200, 60),
                TEffectParam::Int("slant", TrNoop("Inclinazione (%)"), 0, 200, 100),
                TEffectParam::Choice("density", TrNoop("Densità"),
                                     {TrNoop("25%"), TrNoop("50%"), TrNoop("75%"), TrNoop("100%")}, 1),
                TEffectParam::Bool("fade", TrNoop("Sfuma con la distanza"), true),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFF2A2438u)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override { return {ASettings.Colors[7]}; }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        // The ground row falls back to the bottom of the shape when the point is left on its
        // anchor.
        const int32_t gy = AInput.PointOf(1, TEffectAnchor::ShapeBottom).Y;
        const TRect sb = AInput.ShapeBounds();
        const TPoint light = LightStep(static_cast<TLightDirection>(AInput.Value(2)));
        // The density choices 0..3 give a strength of 0.25, 0.5, 0.75 and 1.0.
        const double strength = (AInput.Value(5) + 1) / 4.0;
        const bool fade = AInput.Value(6) != 0;
        const double length = AInput.Value(3) / 100.0;
        const TRect zone = AInput.Zone();
        // Never covers the shape itself. The ordered-dither threshold uses canvas coordinates
        // (zone offset added), so the pattern stays aligned across zones. The 1e-9 keeps a Bayer
        // value that exactly equals strength*v*16 unpainted despite rounding.
        const auto shadow = [&](int32_t x, int32_t y, double v) {
            if (AInput.InShape(x, y)) return;
            if (!fade) v = 1;
            if (Bayer4(zone.Left + x, zone.Top + y) < strength * v * 16 - 1e-9) PaintInk(AInput, AOutput, x, y, 0);
        };
        switch (AInput.Value(0)) {
        // Oblique ground shadow: row y shows the silhouette l units above the ground, where e is
        // the number of rows per unit. Example: light.Y = -1 and length 60% give e = 0.6, so row
        // gy+3 gets l = 5 and samples the shape row gy-5, shifted by slant*5. When light.Y is
        // positive, e is negative and only rows above gy pass the l >= 0 test.
        case 0: {
            const double e = light.Y != 0 ? -light.Y * length : 0.35 * length;
            // Shape height above the ground, at least 1, so the fade 1 - 0.6*l/m never divides by
            // zero and drops to 0.4 at the top of the silhouette.
            const double m = std::max(1, gy - sb.Top);
            const double slant = light.X * AInput.Value(4) / 100.0;
            for (int32_t y = 0; y < AInput.Height(); ++y) {
                const double l = (y - gy) / e;
                if (l < 0 || l > m + 0.5) continue;
                for (int32_t x = 0; x < AInput.Width(); ++x) {
                    if (AInput.InShape(x, y)) continue;
                    if (AInput.InShape(RoundHalfEven(x + slant * l), RoundHalfEven(gy - l))) shadow(x, y, 1 - 0.6 * l / m);
                }
            }
            break;
        }
        // A flat ellipse centred one row below the ground. The half-width is half the shape width
        // scaled by length, plus 0.5, and the half-height is 0.3 of that, at least 1. Example:
        // width 20 and length 60% give a = 6.5 and b = 1.95. Its weight runs from 1 at the centre
        // to 0.4 at the rim.
        case 1: {
            const double cx = (sb.Left + sb.Right - 1) / 2.0;
            const double cy = gy + 1;
            const double a = sb.Width() / 2.0 * length + 0.5;
            const double b = std::max(1.0, 0.3 * a);
            for (int32_t y = FloorInt(cy - b); y <= CeilInt(cy + b); ++y)
                for (int32_t x = FloorInt(cx - a); x <= CeilInt(cx + a); ++x) {
                    const double d = ((x - cx) / a) * ((x - cx) / a) + ((y - cy) / b) * ((y - cy) / b);
                    if (d <= 1) shadow(x, y, 1 - 0.6 * d);
                }
            break;
        }
        default: {
            // The offset copy is shifted length/20 steps along the light, with at least one step.
            // Example: 60% gives 3, and 10% gives 0.5, which rounds half-even to 0 and is raised
            // to 1.
            const int32_t f = std::max(1, RoundHalfEven(AInput.Value(3) / 20.0));
            for (int32_t y = 0; y < AInput.Height(); ++y)
                for (int32_t x = 0; x < AInput.Width(); ++x)
                    if (AInput.InShape(x + f * light.X, y + f * light.Y)) shadow(x, y, 1);
            break;
        }
        }
    }
};

// Settings by position: 0 water point, 1 gap, 2 height, 3 colour mode, 4 amount, 5 wave, 6 wave
// length, 7 ripple lines, 8 fade, 9 tint, 10 ripple colour.
class TMirrorReflectionEffect : public TEffect {
public:
    std::string Id() const override { return "mirror-reflection"; }
    std::string Name() const override { return TrNoop("Riflesso capovolto"); }
    TEffectFamily Family() const override { return TEffectFamily::Transform; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("water", TrNoop("Linea dell'acqua"), TEffectAnchor::ShapeBottom),
                TEffectParam::Int("gap", TrNoop("Distanza dalla linea (px)"), 0, 8, 0),
                TEffectParam::Int("height", TrNoop("Altezza del riflesso (%)"), 20, 100, 100),
                TEffectParam::Choice("colors", TrNoop("Colori del riflesso"),
                                     {TrNoop("Tinti verso l'acqua"), TrNoop("Più scuri"), TrNoop("Uguali all'originale")},
                                     0),
                TEffectParam::Int("amount", TrNoop("Quanto (%)"), 0, 100, 45),
                TEffectParam::Int("wave", TrNoop("Onde (px)"), 0, 4, 1),
                TEffectParam::Int("waveLength", TrNoop("Lunghezza delle onde (px)"), 2, 32, 10),
                TEffectParam::Int("lines", TrNoop("Increspature (%)"), 0, 100, 15),
                TEffectParam::Bool("fade", TrNoop("Si dissolve verso il basso"), true),
                TEffectParam::Color("tint", TrNoop("Colore dell'acqua"), 0xFF2E5C9Au),
                TEffectParam::Color("lineColor", TrNoop("Colore delle increspature"), 0xFF9FD3ECu)};
    }
    // The list holds zero, one or two inks. The tint is present only in colour mode 0, and the
    // ripple colour only when lines > 0, so the ripple ink is always last, as Render assumes.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        std::vector<TAlphaColor> inks;
        if (ASettings.Values[3] == 0) inks.push_back(ASettings.Colors[9]);
        if (ASettings.Values[7] > 0) inks.push_back(ASettings.Colors[10]);
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const int32_t wy = AInput.PointOf(0, TEffectAnchor::ShapeBottom).Y;
        const int32_t top = AInput.ShapeBounds().Top;
        // The reflection starts gap + 1 rows below the water line.
        const int32_t y0 = wy + AInput.Value(1) + 1;
        const double a = AInput.Value(2) / 100.0;
        // The reflected height is the shape's rows from its top to the water line times the height
        // percentage. Example: top 10, water 29 and 50% give 20 * 0.5 = 10 rows.
        const int32_t rows = std::max(1, RoundHalfEven((wy - top + 1) * a));
        const double t = AInput.Value(4) / 100.0;
        const int32_t colors = AInput.Value(3);
        const int32_t wave = AInput.Value(5);
        const int32_t waveLength = AInput.Value(6);
        const int32_t lines = AInput.Value(7);
        const bool fade = AInput.Value(8) != 0;
        const TAlphaColor tint = AInput.Settings.Colors[9];
        const int32_t rippleInk = lines > 0 ? static_cast<int32_t>(AInput.Ink.size()) - 1 : -1;
        const TPalette& palette = AInput.Palette();
        const TRect zone = AInput.Zone();

        // Caches each source index's mapped colour for this render, with -1 meaning not yet
        // computed; int16 holds both -1 and 0..255.
        std::array<int16_t, 256> mapped;
        mapped.fill(-1);
        const auto map = [&](uint8_t s) -> uint8_t {
            if (mapped[s] >= 0) return static_cast<uint8_t>(mapped[s]);
            uint8_t result = s;
            // Mode 0 mixes the colour toward the tint by the amount and takes the nearest palette
            // entry. Mode 1 darkens: inside a colour group it moves 1 step down for an amount up
            // to 50% (0.5 rounds half-even to 0) and 2 steps above it; outside a group it mixes
            // toward black by 0.6 * amount. Mode 2 keeps the index.
            if (colors == 0) {
                result = NearestPaletteIndex(palette, LerpColor(IndexColor(palette, s), tint, t));
            } else if (colors == 1) {
                int32_t group, position;
                if (palette.FindInGroups(s, group, position))
                    result = palette.ShiftInGroup(s, -(RoundHalfEven(t) + 1));
                else
                    result = NearestPaletteIndex(palette, LerpColor(IndexColor(palette, s), 0xFF000000u, 0.6 * t));
            }
            mapped[s] = result;
            return result;
        };

        for (int32_t j = 0; j < rows; ++j) {
            const int32_t y = y0 + j;
            // Reflection row j samples shape row wy - floor(j/a), clamped at the top. With a =
            // 0.5, rows j = 0, 1, 2 read wy, wy-2 and wy-4, so a lower height squashes the image
            // by skipping rows.
            const int32_t sy = wy - std::min(wy - top, FloorInt(j / a));
            // A sideways sine offset per row; row 0 stays undisplaced so the reflection meets the
            // water line.
            const int32_t dx = j > 0 ? RoundHalfEven(wave * std::sin(2 * std::numbers::pi * j / waveLength)) : 0;
            // A row becomes a ripple row when its per-row noise falls below the lines fraction;
            // the first row never does.
            const bool ripple =
                j > 0 && rippleInk >= 0 && NoiseUnit(j, SeedOf(AInput), 0, 407) < lines / 100.0;
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (AInput.InShape(x, y)) continue;
                // Source pixels outside the shape count as index 0, and index 0 is never
                // reflected.
                const uint8_t s = AInput.InShape(x - dx, sy) ? AInput.Source().GetPixel(x - dx, sy) : 0;
                if (s == 0) continue;
                // Fade threshold: the first third of the rows is negative and always kept, then it
                // rises to 0.9 at the last row and is compared with the dither. Example: j/rows =
                // 0.66 gives about 0.44.
                if (fade && (static_cast<double>(j) / rows - 0.33) / 0.67 * 0.9 >
                                Bayer4(zone.Left + x, zone.Top + y) / 16.0)
                    continue;
                if (ripple) {
                    // Dashes cover 2 pixels of every 4, shifted by j so they slant. The correction
                    // keeps the remainder non-negative, because % keeps the sign of a negative
                    // canvas x.
                    int32_t dash = (zone.Left + x + j) % 4;
                    if (dash < 0) dash += 4;
                    if (dash <= 1) {
                        PaintInk(AInput, AOutput, x, y, rippleInk);
                        continue;
                    }
                }
                PaintIndex(AInput, AOutput, x, y, map(s));
            }
        }
    }
};

// Settings: 0 sequence, 1 outline, 2 flash colour, 3 outline colour. Ink 0 fills the shape and ink
// 1 is the outline, present only when outline is on. The lit frames are frame 0 for sequence 0,
// frames 0 and 2 for sequence 1, and every even frame for sequence 2; other frames draw nothing.
class THitFlashEffect : public TEffect {
public:
    std::string Id() const override { return "hit-flash"; }
    std::string Name() const override { return TrNoop("Lampeggio da colpo"); }
    TEffectFamily Family() const override { return TEffectFamily::Transform; }
    bool Animated() const override { return true; }
    bool Cyclic() const override { return false; }
    int32_t DefaultFrames() const override { return 4; }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("sequence", TrNoop("Sequenza"),
                                     {TrNoop("Un lampo"), TrNoop("Due lampi"), TrNoop("Alternato")}, 1),
                TEffectParam::Bool("outline", TrNoop("Contorno attorno"), false),
                TEffectParam::Color("color", TrNoop("Colore del lampo"), 0xFFFFFFFFu),
                TEffectParam::Color("outlineColor", TrNoop("Colore del contorno"), 0xFFF04848u).When("outline")};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        std::vector<TAlphaColor> inks = {ASettings.Colors[2]};
        if (ASettings.Values[1] != 0) inks.push_back(ASettings.Colors[3]);
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const int32_t sequence = AInput.Value(0);
        const bool even = AFrame % 2 == 0;
        const bool lit = (sequence == 0 && AFrame == 0) || (sequence == 1 && (AFrame == 0 || AFrame == 2)) ||
                         (sequence == 2 && even);
        if (!lit) return;
        const bool outline = AInput.Value(1) != 0;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (AInput.InShape(x, y))
                    PaintInk(AInput, AOutput, x, y, 0);
                else if (outline && NextToShape(AInput, x, y))
                    PaintInk(AInput, AOutput, x, y, 1);
            }
    }
};

// Settings: 0 way (disappear or appear), 1 mode (dither, grain, sweep, disintegrate), 2 direction.
// Each shape pixel gets a threshold b and stays drawn while the progress p is below b.
class TDissolveEffect : public TEffect {
public:
    std::string Id() const override { return "dissolve"; }
    std::string Name() const override { return TrNoop("Dissolvenza"); }
    TEffectFamily Family() const override { return TEffectFamily::Transform; }
    bool Animated() const override { return true; }
    bool Cyclic() const override { return false; }
    bool MovesContent() const override { return true; }
    int32_t DefaultDuration() const override { return 80; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("way", TrNoop("Verso"), {TrNoop("Sparisce"), TrNoop("Compare")}, 0),
                TEffectParam::Choice("mode", TrNoop("Modo"),
                                     {TrNoop("Retinatura"), TrNoop("Grani"), TrNoop("Spazzata"),
                                      TrNoop("Disintegrazione")},
                                     0),
                TEffectParam::Choice("direction", TrNoop("Direzione"), LightDirectionNames(), 2)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        // Progress runs from frame 0 to the last frame. Example: 5 frames give last = 4, so frame
        // 2 gives p = 0.5. The appear way reverses it.
        const int32_t last = std::max(1, AInput.Settings.Frames - 1);
        const int32_t mode = AInput.Value(1);
        double p = static_cast<double>(std::clamp(AFrame, 0, last)) / last;
        if (AInput.Value(0) == 1) p = 1 - p;
        // Disintegration stretches the progress to 1.5, so that a pixel with b up to 0.99 can
        // reach e = p - b >= 0.5, at which point its particle is gone.
        if (mode == 3) p = 1.5 * p;
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(2)));
        const double len = std::sqrt(double(step.X) * step.X + double(step.Y) * step.Y);
        const double l = step.X / len;
        const double f = step.Y / len;
        const TRect sb = AInput.ShapeBounds();
        // Projects the four corners of the bounding box onto the direction, so the sweep weight w
        // runs from 0 at the leading corner to 1 at the far one.
        double lo = 1e300;
        double hi = -1e300;
        for (const TPoint c : {TPoint{sb.Left, sb.Top}, TPoint{sb.Right - 1, sb.Top}, TPoint{sb.Left, sb.Bottom - 1},
                               TPoint{sb.Right - 1, sb.Bottom - 1}}) {
            const double v = c.X * l + c.Y * f;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const int32_t seed = SeedOf(AInput);
        const TRect zone = AInput.Zone();
        for (int32_t y = sb.Top; y < sb.Bottom; ++y)
            for (int32_t x = sb.Left; x < sb.Right; ++x) {
                if (!AInput.InShape(x, y)) continue;
                double b;
                if (mode == 0) {
                    b = (Bayer4(zone.Left + x, zone.Top + y) + 0.5) / 16.0;
                } else if (mode == 1) {
                    b = NoiseUnit(x, y, seed, 402);
                } else {
                    // A one-pixel span (hi <= lo) gives every pixel the middle weight; 15% noise
                    // roughens the sweep front.
                    const double w = hi <= lo ? 0.5 : (x * l + y * f - lo) / (hi - lo);
                    b = 0.85 * w + 0.15 * NoiseUnit(x, y, seed, 403);
                }
                // Shrinks the thresholds by 1% at each end, so p = 0 keeps and p = 1 removes every
                // pixel whose raw b lies in 0..1.
                b = 0.98 * b + 0.01;
                const uint8_t s = AInput.Source().GetPixel(x, y);
                if (p < b) {
                    PaintIndex(AInput, AOutput, x, y, s);
                    continue;
                }
                // Only disintegration draws pixels that are gone. Each flies off while e < 0.5 and
                // is thinned by dither as e grows. It travels d = 16e times 0.6..1.4 along the
                // direction and rises 3e rows. Example: e = 0.25 with noise 0.5 gives d = 4 px and
                // a rise of 0.75, which rounds to 1 row.
                if (mode != 3) continue;
                const double e = p - b;
                if (e >= 0.5 || 2 * e > Bayer4(x + y, y) / 16.0) continue;
                const double d = 16 * e * (0.8 * NoiseUnit(x, y, seed, 404) + 0.6);
                PaintIndex(AInput, AOutput, RoundHalfEven(x + l * d), RoundHalfEven(y + f * d - 3 * e), s);
            }
    }
};

// Settings: 0 amplitude, 1 axis, 2 pattern, 3 shakes per cycle, 4 calm. The whole shape moves by
// one integer offset per frame.
class TShakeEffect : public TEffect {
public:
    std::string Id() const override { return "shake"; }
    std::string Name() const override { return TrNoop("Tremolio"); }
    TEffectFamily Family() const override { return TEffectFamily::Transform; }
    bool Animated() const override { return true; }
    bool MovesContent() const override { return true; }
    int32_t DefaultFrames() const override { return 6; }
    int32_t DefaultDuration() const override { return 50; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("amplitude", TrNoop("Ampiezza (px)"), 1, 4, 1),
                TEffectParam::Choice("axis", TrNoop("Asse"),
                                     {TrNoop("Orizzontale"), TrNoop("Verticale"), TrNoop("Entrambi")}, 0),
                TEffectParam::Choice("pattern", TrNoop("Andamento"), {TrNoop("Casuale"), TrNoop("Regolare")}, 0),
                TEffectParam::Int("shakes", TrNoop("Scosse per ciclo"), 1, 8, 2),
                TEffectParam::Bool("calm", TrNoop("Si calma"), false)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        const int32_t frames = std::max(1, AInput.Settings.Frames);
        const int32_t t = LoopStep(AFrame, frames);
        // With calm on, the amplitude falls linearly from full at t = 0 to 1/frames of full at the
        // last step.
        const double k = AInput.Value(4) != 0 ? 1 - static_cast<double>(t) / frames : 1.0;
        const auto offset = [&](int32_t axis) {
            // The regular pattern is a sine with shakes cycles per loop, and the vertical axis is
            // a quarter period ahead of the horizontal. The random pattern maps noise keyed on (t,
            // axis) to -1..1, so a given frame always gets the same offset. Example: amplitude 2
            // and value 0.7 give 1.4, which rounds to 1.
            const double value =
                AInput.Value(2) == 1
                    ? std::sin(2 * std::numbers::pi * AInput.Value(3) * t / frames + axis * std::numbers::pi / 2)
                    : 2 * NoiseUnit(t, axis, SeedOf(AInput), 405) - 1;
            return RoundHalfEven(AInput.Value(0) * k * value);
        };
        const int32_t axis = AInput.Value(1);
        const int32_t dx = axis == 0 || axis == 2 ? offset(0) : 0;
        const int32_t dy = axis == 1 || axis == 2 ? offset(1) : 0;
        const TRect sb = AInput.ShapeBounds();
        for (int32_t y = sb.Top; y < sb.Bottom; ++y)
            for (int32_t x = sb.Left; x < sb.Right; ++x)
                if (AInput.InShape(x, y)) PaintIndex(AInput, AOutput, x + dx, y + dy, AInput.Source().GetPixel(x, y));
    }
};

// Settings: 0 height, 1 bounces, 2 squash, 3 rest frames, 4 shadow, 5 shadow colour (ink 0).
class TBounceEffect : public TEffect {
public:
    std::string Id() const override { return "bounce"; }
    std::string Name() const override { return TrNoop("Rimbalzo"); }
    TEffectFamily Family() const override { return TEffectFamily::Transform; }
    bool Animated() const override { return true; }
    bool MovesContent() const override { return true; }
    int32_t DefaultFrames() const override { return 10; }
    int32_t DefaultDuration() const override { return 70; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("height", TrNoop("Altezza (px)"), 1, 64, 8),
                TEffectParam::Int("bounces", TrNoop("Rimbalzi per ciclo"), 1, 4, 1),
                TEffectParam::Int("squash", TrNoop("Schiacciamento (%)"), 0, 50, 20),
                TEffectParam::Int("rest", TrNoop("Pausa a terra (frame)"), 0, 8, 1),
                TEffectParam::Bool("shadow", TrNoop("Ombra a terra"), true),
                TEffectParam::Color("shadowColor", TrNoop("Colore dell'ombra"), 0xFF2A2438u).When("shadow")};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[4] == 0) return {};
        return {ASettings.Colors[5]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        RemoveShape(AInput, AOutput);
        if (!AInput.HasShape()) return;
        const int32_t frames = std::max(1, AInput.Settings.Frames);
        const int32_t t = LoopStep(AFrame, frames);
        const int32_t height = AInput.Value(0);
        const int32_t bounces = AInput.Value(1);
        const double sq = AInput.Value(2) / 100.0;
        const TRect sb = AInput.ShapeBounds();
        const double cx = (sb.Left + sb.Right - 1) / 2.0;
        const int32_t by = sb.Bottom - 1;

        // b is the position within the current bounce. The first g0 of it, the rest frames capped
        // at 0.8, stays on the ground; u then runs 0..1 through the flight. The lift 4hu(1-u)
        // peaks at h. Example: 10 frames, 1 bounce, rest 1 and height 8 give g0 = 0.1; at t = 5, u
        // = 0.444 and the lift is 8.
        const double phase = static_cast<double>(bounces) * t / frames;
        const double b = phase - std::trunc(phase);
        const double g0 = std::min(0.8, static_cast<double>(bounces) * AInput.Value(3) / frames);
        const double u = b < g0 - 1e-9 ? 0.0 : (b - g0) / (1 - g0);
        const int32_t lift = RoundHalfEven(4.0 * height * u * (1 - u));
        double sx = 1;
        double sy = 1;
        // On the ground the sprite is squashed wide and short. During the first and last fifth of
        // the flight it is stretched tall and narrow by half the squash.
        if (lift == 0) {
            sx = 1 + sq;
            sy = 1 - sq;
        } else if (u < 0.2 || u > 0.8) {
            sx = 1 - sq / 2;
            sy = 1 + sq / 2;
        }

        if (AInput.Value(4) != 0) {
            // The shadow ellipse sits one row below the shape and narrows to half width at the top
            // of the jump.
            const double hw = sb.Width() / 2.0 * (1 - 0.5 * lift / height) + 0.5;
            const double hh = std::max(1.0, 0.25 * hw);
            const double oy = by + 1;
            for (int32_t y = FloorInt(oy - hh); y <= CeilInt(oy + hh); ++y)
                for (int32_t x = FloorInt(cx - hw); x <= CeilInt(cx + hw); ++x) {
                    const double ex = (x - cx) / hw;
                    const double ey = (y - oy) / hh;
                    if (ex * ex + ey * ey <= 1) PaintInk(AInput, AOutput, x, y, 0);
                }
        }

        // Walks the destination area and maps each pixel back to the source by inverse scaling
        // about the bottom centre, which leaves no holes when stretching. The area is widened by
        // the squash and extends above the top by the height plus the stretch.
        const double reach = (sb.Width() / 2.0 + 1) * (1 + sq);
        for (int32_t y = FloorInt(sb.Top - height - sb.Height() * sq) - 1; y <= sb.Bottom; ++y)
            for (int32_t x = FloorInt(cx - reach); x <= CeilInt(cx + reach); ++x) {
                const int32_t fx = RoundHalfEven(cx + (x - cx) / sx);
                const int32_t fy = RoundHalfEven(by - (by - y - lift) / sy);
                if (!AInput.InShape(fx, fy)) continue;
                PaintIndex(AInput, AOutput, x, y, AInput.Source().GetPixel(fx, fy));
            }
    }
};

} // namespace

void RegisterTransformEffects()
{
    RegisterEffect(std::make_unique<TCastShadowEffect>());
    RegisterEffect(std::make_unique<TMirrorReflectionEffect>());
    RegisterEffect(std::make_unique<THitFlashEffect>());
    RegisterEffect(std::make_unique<TDissolveEffect>());
    RegisterEffect(std::make_unique<TShakeEffect>());
    RegisterEffect(std::make_unique<TBounceEffect>());
}

} // namespace qm
