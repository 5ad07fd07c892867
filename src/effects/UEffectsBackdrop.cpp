// The backdrop family: scenery painted over the whole area of a run (a starry sky, clouds, a
// dithered sky gradient) below the drawing, and animated weather above it.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectHelpersB.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"

namespace qm {

namespace {

// Paints ink AInk at a pixel of the area only: stars and particles are cut at the area's border
// without counting as clipped.
void PlotInArea(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t X, int32_t Y, int32_t AInk)
{
    if (AInput.InArea(X, Y)) PaintInk(AInput, AOutput, X, Y, AInk);
}

class TStarfieldEffect : public TEffect {
public:
    std::string Id() const override { return "starfield"; }
    std::string Name() const override { return TrNoop("Cielo stellato"); }
    TEffectFamily Family() const override { return TEffectFamily::Backdrop; }
    bool NeedsShape() const override { return false; }
    bool PlaceBelow() const override { return true; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("density", TrNoop("Stelle ogni 1000 pixel"), 1, 100, 12),
                TEffectParam::Int("crosses", TrNoop("Stelle a croce (%)"), 0, 100, 15),
                TEffectParam::Int("big", TrNoop("Stelle grandi (%)"), 0, 100, 20),
                TEffectParam::Bool("fill", TrNoop("Colora il cielo"), true),
                TEffectParam::Color("star", TrNoop("Colore delle stelle"), 0xFFFFFFFFu),
                TEffectParam::Color("dim", TrNoop("Stelle deboli"), 0xFF8FA0C8u),
                TEffectParam::Color("sky", TrNoop("Colore del cielo"), 0xFF141A33u).When("fill")};
    }
    // Ink 0 is for bright stars, ink 1 for dim stars. Ink 2 is the sky, present only when fill
    // (Values[3]) is on.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        std::vector<TAlphaColor> inks{ASettings.Colors[4], ASettings.Colors[5]};
        if (ASettings.Values[3] != 0) inks.push_back(ASettings.Colors[6]);
        return inks;
    }
    // The frame number is ignored, so every frame is identical.
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        const int32_t seed = EffectSeed(AInput);
        const TRect zone = AInput.Zone();
        // The sky fill goes first, over every pixel of the area. Stars are painted after it.
        if (AInput.Value(3) != 0)
            for (int32_t y = 0; y < AInput.Height(); ++y)
                for (int32_t x = 0; x < AInput.Width(); ++x)
                    if (AInput.InArea(x, y)) PaintInk(AInput, AOutput, x, y, 2);
        // Density is per thousand pixels: 12 means a pixel becomes a star when its first noise
        // value is below 0.012.
        const double density = AInput.Value(0) / 1000.0;
        const double crosses = AInput.Value(1) / 100.0;
        const double big = AInput.Value(2) / 100.0;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!AInput.InArea(x, y)) continue;
                // Noise is keyed on document coordinates, so a star stays at the same place in the
                // drawing whatever zone is rendered.
                const auto u = [&](int32_t salt) { return NoiseUnit(zone.Left + x, zone.Top + y, seed, salt); };
                if (u(201) >= density) continue;
                // Star kinds are chosen in cascade: a cross, else a two-pixel big star, else a
                // single pixel (dim when the fourth draw is below 0.6, bright otherwise). So "big"
                // is a share of the non-cross stars. A cross has a bright centre and four dim
                // arms.
                if (u(202) < crosses) {
                    PlotInArea(AInput, AOutput, x, y, 0);
                    PlotInArea(AInput, AOutput, x - 1, y, 1);
                    PlotInArea(AInput, AOutput, x + 1, y, 1);
                    PlotInArea(AInput, AOutput, x, y - 1, 1);
                    PlotInArea(AInput, AOutput, x, y + 1, 1);
                } else if (u(203) < big) {
                    PlotInArea(AInput, AOutput, x, y, 0);
                    PlotInArea(AInput, AOutput, x + 1, y, 1);
                } else if (u(204) < 0.6) {
                    PlotInArea(AInput, AOutput, x, y, 1);
                } else {
                    PlotInArea(AInput, AOutput, x, y, 0);
                }
            }
    }
};

class TPixelCloudsEffect : public TEffect {
public:
    std::string Id() const override { return "pixel-clouds"; }
    std::string Name() const override { return TrNoop("Nuvole a pixel"); }
    TEffectFamily Family() const override { return TEffectFamily::Backdrop; }
    bool NeedsShape() const override { return false; }
    bool PlaceBelow() const override { return true; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("coverage", TrNoop("Copertura (%)"), 0, 100, 45),
                TEffectParam::Int("size", TrNoop("Misura (px)"), 4, 64, 16),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 0),
                TEffectParam::Int("tones", TrNoop("Toni"), 2, 3, 3),
                TEffectParam::Bool("fill", TrNoop("Colora il cielo"), true),
                TEffectParam::Color("lightColor", TrNoop("Colore alla luce"), 0xFFFFFFFFu),
                TEffectParam::Color("midColor", TrNoop("Colore di mezzo"), 0xFFDDE4F2u),
                TEffectParam::Color("shadowColor", TrNoop("Colore in ombra"), 0xFFAEBAD6u),
                TEffectParam::Color("sky", TrNoop("Colore del cielo"), 0xFF6FA8E0u).When("fill")};
    }
    // Inks run from shadow to light: {shadow, mid, light} with 3 tones, {shadow, light} with 2.
    // The sky ink comes next, at index tones, which is the index Render fills with.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        std::vector<TAlphaColor> inks;
        if (ASettings.Values[3] >= 3)
            inks = {ASettings.Colors[7], ASettings.Colors[6], ASettings.Colors[5]};
        else
            inks = {ASettings.Colors[7], ASettings.Colors[5]};
        if (ASettings.Values[4] != 0) inks.push_back(ASettings.Colors[8]);
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        const int32_t tones = AInput.Value(3);
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(2)));
        // Coverage moves the cloud threshold from 0.75 (at 0%) to 0.25 (at 100%). Example: 45%
        // gives 0.525.
        const double threshold = 0.75 - AInput.Value(0) * 0.5 / 100;
        const int32_t size = AInput.Value(1);
        // The shading sample is taken size/6 px away (at least 1) along the light step.
        const int32_t reach = std::max(size / 6, 1);
        const bool fill = AInput.Value(4) != 0;
        const int32_t seed = WrapAdd(EffectSeed(AInput), 211);
        // Coordinates wrap to 0..255 before sampling, matching the 256×256 tile passed to
        // TwoOctaveNoise. The clouds therefore repeat every 256 px of the document.
        const auto cloud = [&](int32_t X, int32_t Y) {
            return TwoOctaveNoise(static_cast<double>(WrapMod(X, 256)), static_cast<double>(WrapMod(Y, 256)), 256, 256,
                                  size, seed);
        };
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!AInput.InArea(x, y)) continue;
                const int32_t docX = zone.Left + x;
                const int32_t docY = zone.Top + y;
                const double v = cloud(docX, docY);
                // Pixels at or below the threshold are sky: filled with ink index tones, or left
                // alone without fill.
                if (v <= threshold) {
                    if (fill) PaintInk(AInput, AOutput, x, y, tones);
                    continue;
                }
                const double toward = cloud(docX + reach * step.X, docY + reach * step.Y);
                // Shade grows with how much denser this pixel is than the sample along the light
                // step, and with depth inside the cloud. The result is scaled to tones and
                // clamped. Example: 3 tones, equal samples, 0.1 above threshold: (0.5 + 0.15)·3 =
                // 1.95, so ink 1 (mid).
                const int32_t k = std::clamp(
                    FloorInt(((v - toward) * 6 + 0.5 + (v - threshold) * 1.5) * tones), 0, tones - 1);
                PaintInk(AInput, AOutput, x, y, k);
            }
    }
};

class TSkyGradientEffect : public TEffect {
public:
    std::string Id() const override { return "sky-gradient"; }
    std::string Name() const override { return TrNoop("Gradiente del cielo"); }
    TEffectFamily Family() const override { return TEffectFamily::Backdrop; }
    bool NeedsShape() const override { return false; }
    bool PlaceBelow() const override { return true; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("count", TrNoop("Colori"), 2, 5, 3),
                TEffectParam::Choice("dither", TrNoop("Passaggio"),
                                     {TrNoop("Retinato (Bayer)"), TrNoop("A grappoli"), TrNoop("A bande")}, 0),
                TEffectParam::Color("color1", TrNoop("Colore 1 (in alto)"), 0xFF1B2A5Cu),
                TEffectParam::Color("color2", TrNoop("Colore 2"), 0xFF4A6FB5u),
                TEffectParam::Color("color3", TrNoop("Colore 3"), 0xFFF2B279u),
                TEffectParam::Color("color4", TrNoop("Colore 4"), 0xFFF27D52u),
                TEffectParam::Color("color5", TrNoop("Colore 5"), 0xFF7A3B5Eu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // The inks are the first count colours, from parameter 2 onward, so ink k is gradient stop
        // k.
        return {ASettings.Colors.begin() + 2, ASettings.Colors.begin() + 2 + ASettings.Values[0]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        const int32_t n = AInput.Value(0);
        const int32_t dither = AInput.Value(1);
        const TRect bounds = AInput.AreaBounds();
        // The area height is floored at 1 so the division below cannot be by zero.
        const double h = std::max(bounds.Bottom - bounds.Top, 1);
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!AInput.InArea(x, y)) continue;
                // Row centres map to a position from 0 to n-1 along the stops. k picks the pair of
                // stops and f is the fraction toward the lower one. Capping k at n-2 lets the last
                // row use f = 1 instead of indexing past the stops.
                const double g = std::clamp((y - bounds.Top + 0.5) / h, 0.0, 1.0) * (n - 1);
                const int32_t k = std::min(FloorInt(g), n - 2);
                const double f = g - k;
                const int32_t docX = zone.Left + x;
                const int32_t docY = zone.Top + y;
                double e;
                // The threshold comes from the Bayer cell per pixel, per 2×2 block for the
                // clustered look, or a flat 0.5 for hard bands. Example: n = 3, h = 100, row 60: g
                // = 1.21, so f = 0.21. Bayer shows ink 2 on cells 0..2; bands show ink 1.
                if (dither == 0)
                    e = (Bayer4(docX, docY) + 0.5) / 16;
                else if (dither == 1)
                    e = (Bayer4(docX / 2, docY / 2) + 0.5) / 16;
                else
                    e = 0.5;
                PaintInk(AInput, AOutput, x, y, f > e ? k + 1 : k);
            }
    }
};

// The smallest multiple of |AVelocity| * AFrames that is at least ALength (ALength, at least 1,
// for a still axis): the band a particle wraps in so that the loop closes.
int64_t WrapPeriod(int64_t AVelocity, int64_t ALength, int64_t AFrames)
{
    if (AVelocity == 0) return std::max<int64_t>(ALength, 1);
    const int64_t unit = std::abs(AVelocity) * AFrames;
    // The particle moves |velocity|·frames pixels over one loop, and the band is a whole multiple
    // of that. So position mod period is back at its start after the last frame. Example: velocity
    // 3, 8 frames, length 50: unit 24, so period 72.
    return unit * std::max<int64_t>((ALength + unit - 1) / unit, 1);
}

class TWeatherEffect : public TEffect {
public:
    std::string Id() const override { return "weather"; }
    std::string Name() const override { return TrNoop("Meteo"); }
    TEffectFamily Family() const override { return TEffectFamily::Backdrop; }
    bool Animated() const override { return true; }
    bool NeedsShape() const override { return false; }
    int32_t DefaultDuration() const override { return 80; }
    bool PointActive(const TEffectSettings& ASettings, int32_t AParam) const override
    {
        // Only the ground point (parameter 5) can be inactive. It matters just for rain (kind 0)
        // with splashes on. The size check guards settings with too few values.
        if (AParam != 5) return true;
        return ASettings.Values.size() > 4 && ASettings.Values[0] == 0 && ASettings.Values[4] != 0;
    }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("kind", TrNoop("Tipo"),
                                     {TrNoop("Pioggia"), TrNoop("Neve"), TrNoop("Foglie che cadono"), TrNoop("Lucciole")},
                                     0),
                TEffectParam::Int("density", TrNoop("Densità (ogni 1000 pixel)"), 1, 60, 10),
                TEffectParam::Int("wind", TrNoop("Vento (px per frame)"), -4, 4, 1),
                TEffectParam::Int("speed", TrNoop("Velocità (px per frame)"), 1, 8, 4),
                TEffectParam::Bool("splashes", TrNoop("Schizzi a terra"), true),
                TEffectParam::Point("ground", TrNoop("Suolo"), TEffectAnchor::ZoneBottom),
                TEffectParam::Bool("customColors", TrNoop("Colori diversi"), false),
                TEffectParam::Color("color1", TrNoop("Primo colore"), 0xFF8FB8E8u).When("customColors"),
                TEffectParam::Color("color2", TrNoop("Secondo colore"), 0xFFE0F0FFu).When("customColors")};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Custom colours take parameters 7 and 8. Otherwise each kind has a fixed pair, and the
        // kind is clamped to 0..3 before indexing.
        if (ASettings.Values[6] != 0) return {ASettings.Colors[7], ASettings.Colors[8]};
        static constexpr TAlphaColor kPairs[4][2] = {{0xFF8FB8E8u, 0xFFE0F0FFu},
                                                     {0xFFFFFFFFu, 0xFFC8D6ECu},
                                                     {0xFFD9772Bu, 0xFFB8452Au},
                                                     {0xFFF6F08Au, 0xFF8C9A3Eu}};
        const int32_t kind = std::clamp(ASettings.Values[0], 0, 3);
        return {kPairs[kind][0], kPairs[kind][1]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const TRect bounds = AInput.AreaBounds();
        const int64_t bw = bounds.Right - bounds.Left;
        const int64_t bh = bounds.Bottom - bounds.Top;
        if (bw <= 0 || bh <= 0) return;
        // t is the frame wrapped into one loop; all motion and wobble depend only on it.
        const int64_t frames = std::max(AInput.Settings.Frames, 1);
        const int64_t t = EffectMod(AFrame, frames);
        const int32_t kind = AInput.Value(0);
        int64_t vy = AInput.Value(3);
        int64_t vx = AInput.Value(2);
        // Snow and leaves fall at a third of the speed, at least 1 px per frame. Fireflies don't
        // travel at all, they only hover.
        if (kind == 1 || kind == 2) vy = std::max(AInput.Value(3) / 3, 1);
        if (kind == 3) vy = vx = 0;
        // Periods cover the area plus a 2 px margin on each side. Particles can then enter and
        // leave fully instead of popping at the border.
        const int64_t py = WrapPeriod(vy, bh + 4, frames);
        const int64_t px = WrapPeriod(vx, bw + 4, frames);
        const bool splashes = kind == 0 && AInput.Value(4) != 0;
        // Without splashes the ground sits 8 px below the area, so rain never stops early.
        const int64_t gy = splashes ? AInput.PointOf(5, TEffectAnchor::ZoneBottom).Y : bounds.Bottom + 8;
        // Particle count is area × density / 1000, rounded, at least 1. Example: 100×50 at density
        // 10 gives 50.
        const int64_t count = std::max<int64_t>(1, RoundHalfEven64(static_cast<double>(bw * bh) * AInput.Value(1) / 1000));
        const int32_t seed = EffectSeed(AInput);
        const int32_t lean = vx > 0 ? 1 : vx < 0 ? -1 : 0;
        // Points off the image are dropped here; PlotInArea then drops points outside the area.
        const auto plot = [&](int64_t x, int64_t y, int32_t ink) {
            if (x < 0 || y < 0 || x >= AInput.Width() || y >= AInput.Height()) return;
            PlotInArea(AInput, AOutput, static_cast<int32_t>(x), static_cast<int32_t>(y), ink);
        };
        for (int64_t j = 0; j < count; ++j) {
            const int32_t particle = static_cast<int32_t>(j);
            const auto u = [&](int32_t salt) { return NoiseUnit(particle, seed, salt, 0); };
            const auto wobble = [&](int32_t salt) {
                return std::sin(2 * std::numbers::pi * (static_cast<double>(t) / frames + u(salt)));
            };
            // Each particle gets a fixed noise start inside its wrap band. It advances linearly
            // and wraps, then is shifted so the band begins 2 px before the area.
            const int64_t x0 = static_cast<int64_t>(std::floor(u(801) * px));
            const int64_t y0 = static_cast<int64_t>(std::floor(u(802) * py));
            const int64_t y = EffectMod(y0 + vy * t, py) + bounds.Top - 2;
            const int64_t x = EffectMod(x0 + vx * t, px) + bounds.Left - 2;
            switch (kind) {
            case 0:
                // Drops are skipped once below the ground. A drop that would pass the ground by
                // the next frame is drawn as a splash instead: a centre pixel plus two droplets
                // one row up.
                if (y > gy) break;
                if (splashes && y + vy > gy) {
                    plot(x - 1, gy - 1, 1);
                    plot(x + 1, gy - 1, 1);
                    plot(x, gy, 0);
                } else {
                    // A three-pixel streak trailing upward. The top pixel is shifted against the
                    // wind (i/2 is 1 only for i = 2), so the streak leans with it.
                    for (int32_t i = 0; i < 3; ++i) plot(x - (i / 2) * lean, y - i, 0);
                }
                break;
            case 1: {
                // Flakes sway one pixel with a phase of their own. The sway period is the whole
                // loop, so it closes too. About a fifth of the flakes are three-pixel L shapes.
                const int32_t w = RoundHalfEven(wobble(803));
                if (u(804) < 0.2) {
                    plot(x + w, y, 0);
                    plot(x + w + 1, y, 1);
                    plot(x + w, y + 1, 1);
                } else {
                    plot(x + w, y, 0);
                }
                break;
            }
            case 2: {
                const int64_t leaf = x + RoundHalfEven(2 * wobble(803));
                plot(leaf, y, 0);
                // Leaves sway up to 2 px. Their second pixel flips between below and beside on
                // alternate frames, offset per leaf, so they appear to tumble.
                if ((t + j) % 2 == 1)
                    plot(leaf, y + 1, 1);
                else
                    plot(leaf + 1, y, 1);
                break;
            }
            default: {
                // Fireflies drift up to 2 px around a fixed point, with separate x and y phases.
                // They glow as a cross for half the loop and shrink to one dim pixel otherwise.
                const int64_t fx = x + RoundHalfEven(2 * wobble(805));
                const int64_t fy =
                    y + RoundHalfEven(2 * std::cos(2 * std::numbers::pi * (static_cast<double>(t) / frames + u(806))));
                if (wobble(807) > 0) {
                    plot(fx, fy, 0);
                    plot(fx - 1, fy, 1);
                    plot(fx + 1, fy, 1);
                    plot(fx, fy - 1, 1);
                    plot(fx, fy + 1, 1);
                } else {
                    plot(fx, fy, 1);
                }
                break;
            }
            }
        }
    }
};

} // namespace

// Each effect instance is handed to the registry as a unique_ptr.
void RegisterBackdropEffects()
{
    RegisterEffect(std::make_unique<TStarfieldEffect>());
    RegisterEffect(std::make_unique<TPixelCloudsEffect>());
    RegisterEffect(std::make_unique<TSkyGradientEffect>());
    RegisterEffect(std::make_unique<TWeatherEffect>());
}

} // namespace qm
