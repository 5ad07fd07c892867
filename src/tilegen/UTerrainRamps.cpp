// The colours of a generated terrain: nine shade ramps resolved against the palette, and the
// atmosphere variants added to the palette afterwards.

#include <algorithm>
#include <cmath>

#include "algorithms/UPaletteMapping.h"
#include "effects/UEffectsSurface.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "tilegen/UTerrainGen.h"

namespace qm {

namespace {

constexpr TAlphaColor kCurbColor = 0xFFA4A39E;
constexpr TAlphaColor kMossColor = 0xFF5F7A3C;
constexpr std::array<TAlphaColor, 5> kMulticolor = {0xFFF2EEE4, 0xFFF2D24E, 0xFFE47EA0, 0xFF7A98E8, 0xFFE8A23A};

// Rounds half to even and then clamps, so 2.5 becomes 2 and 255.5 becomes 256, clamped to 255.
uint8_t ClampChannel(double AValue) { return static_cast<uint8_t>(std::clamp(RoundHalfEven(AValue), 0, 255)); }

// The result is always opaque.
TAlphaColor OpaqueRgb(double R, double G, double B)
{
    return 0xFF000000u | static_cast<TAlphaColor>(ClampChannel(R)) << 16 |
           static_cast<TAlphaColor>(ClampChannel(G)) << 8 | ClampChannel(B);
}

// T wraps once into 0..1. The channel rises from P to Q over the first sixth, holds Q until one
// half, and falls back to P by two thirds.
double HueChannel(double P, double Q, double T)
{
    if (T < 0) T += 1;
    if (T > 1) T -= 1;
    if (T < 1.0 / 6) return P + (Q - P) * 6 * T;
    if (T < 0.5) return Q;
    if (T < 2.0 / 3) return P + (Q - P) * (2.0 / 3 - T) * 6;
    return P;
}

// Flat-colour ramps hold the plain colour, plus the noise colour when that noise is on. The curb
// ramp is filled only when HasCurb is true, and other kinds stay empty.
std::vector<TAlphaColor> SimpleRampColors(const TTerrainGenParams& AParams, int32_t AKind)
{
    std::vector<TAlphaColor> colors;
    const auto plainWithSpeckle = [&](TAlphaColor ABase, const TSimpleNoise& ANoise) {
        colors.push_back(ABase);
        if (ANoise.Enabled) colors.push_back(ANoise.Color);
    };
    switch (AKind) {
    case TerrainRamp::Inside: plainWithSpeckle(AParams.BaseColor, AParams.InsideNoise); break;
    case TerrainRamp::Outside:
        if (AParams.Outside == TTerrainOutside::Fill) plainWithSpeckle(AParams.OutsideColor, AParams.OutsideNoise);
        break;
    case TerrainRamp::Curb:
        if (AParams.HasCurb()) colors.push_back(AParams.BorderColor);
        break;
    default: break;
    }
    return colors;
}

} // namespace

// Each kind owns five consecutive slots of the table, so kind 2 reads entries 10..14.
TMaterialRamp RampOf(const TRampTable& ATable, int32_t AKind)
{
    TMaterialRamp ramp{};
    std::copy_n(ATable.begin() + 5 * AKind, 5, ramp.begin());
    return ramp;
}

// Hue is in degrees and saturation and lightness in 0..1; alpha is ignored. Greys get hue and
// saturation 0, and pure red gives hue 0, saturation 1 and lightness 0.5.
void RgbToHsl(TAlphaColor AColor, double& AHue, double& ASaturation, double& ALightness)
{
    const double r = ((AColor >> 16) & 0xFF) / 255.0;
    const double g = ((AColor >> 8) & 0xFF) / 255.0;
    const double b = (AColor & 0xFF) / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    ALightness = (hi + lo) / 2;
    AHue = 0;
    ASaturation = 0;
    const double d = hi - lo;
    if (d < 1e-9) return;
    ASaturation = ALightness > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
    if (hi == r)
        AHue = 60 * ((g - b) / d + (g < b ? 6 : 0));
    else if (hi == g)
        AHue = 60 * ((b - r) / d + 2);
    else
        AHue = 60 * ((r - g) / d + 4);
}

TAlphaColor HslToRgb(double AHue, double ASaturation, double ALightness)
{
    // The hue wraps into 0..360, so -30 becomes 330.
    const double h = AHue - 360 * std::floor(AHue / 360);
    const double s = std::clamp(ASaturation, 0.0, 1.0);
    const double l = std::clamp(ALightness, 0.0, 1.0);
    if (s < 1e-9) return OpaqueRgb(l * 255, l * 255, l * 255);
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    const double t = h / 360;
    return OpaqueRgb(HueChannel(p, q, t + 1.0 / 3) * 255, HueChannel(p, q, t) * 255,
                     HueChannel(p, q, t - 1.0 / 3) * 255);
}

// A textured kind's ramp stays empty unless the style or parameters use it, so ResolveRamps adds
// no colours for unused kinds.
std::vector<TAlphaColor> RampColors(const TTerrainGenParams& AParams, int32_t AKind)
{
    if (AParams.IsSimple()) return SimpleRampColors(AParams, AKind);
    const TStyleInfo si = AParams.Info();
    const TMaterialInfo material = MaterialInfo(si.Material);
    const bool fill = AParams.Outside == TTerrainOutside::Fill;
    const auto hasDecor = [&](std::initializer_list<TTerrainDecor> AKinds) {
        return std::any_of(AKinds.begin(), AKinds.end(), [&](TTerrainDecor d) { return si.Decors.Contains(d); });
    };
    using D = TTerrainDecor;
    switch (AKind) {
    case TerrainRamp::Inside: return ShadeRamp(AParams.BaseColor, AParams.Contrast, false);
    case TerrainRamp::Outside:
        if (fill) return ShadeRamp(AParams.OutsideColor, AParams.Contrast, false);
        break;
    case TerrainRamp::Curb:
        if (AParams.HasCurb()) return ShadeRamp(kCurbColor, 60, false);
        break;
    case TerrainRamp::Multicolor:
        if (hasDecor({D::Flowers, D::ManyFlowers, D::Shells}) || material.Multicolor)
            return {kMulticolor.begin(), kMulticolor.end()};
        break;
    case TerrainRamp::InsideAccent:
        if (material.TextureAccent || hasDecor({D::Stones, D::Pebbles, D::Leaves, D::Manholes, D::Crystals, D::Roots}))
            return ShadeRamp(material.Accent, 70, true);
        break;
    case TerrainRamp::OutsideAccent:
        if (fill) {
            const TMaterialInfo outside = MaterialInfo(AParams.OutsideMaterial);
            if (outside.TextureAccent) return ShadeRamp(outside.Accent, 70, true);
        }
        break;
    case TerrainRamp::Cap:
        if (si.Wall) return ShadeRamp(material.Cap, 55, false);
        break;
    case TerrainRamp::Wear:
        // Moss is used only with a positive Wear, on paving or wall styles that are not interior.
        if (AParams.Wear > 0 && (si.Paving || si.Wall) && !si.Interior) return ShadeRamp(kMossColor, 40, false);
        break;
    case TerrainRamp::Face:
        if (si.Elevated) return ShadeRamp(MaterialColor(si.Face), 60, false);
        break;
    default: break;
    }
    return {};
}

TRampTable ResolveRamps(TPalette& APalette, const TTerrainGenParams& AParams, bool AAddColors)
{
    // Zeroed, so the slots of short or empty ramps keep index 0.
    TRampTable table{};
    for (int32_t kind = 0; kind < TerrainRamp::Count; ++kind) {
        const std::vector<TAlphaColor> colors = RampColors(AParams, kind);
        // At most five colours per kind are resolved; longer lists are cut.
        for (size_t e = 0; e < 5 && e < colors.size(); ++e) {
            // Quantized first, so a colour that matches an entry after quantizing is reused rather
            // than added.
            const TAlphaColor c = TPalette::QuantizeColor(colors[e], APalette.ChannelBits());
            int32_t index = APalette.IndexOf(c);
            if (index < 0 && AAddColors && !APalette.Locked() && !APalette.Linked() &&
                APalette.Count() < APalette.MaxColors())
                index = APalette.Add(c, "");
            // Without room or permission, the nearest existing entry is used; an empty palette
            // gives 0.
            if (index < 0) index = APalette.Count() > 0 ? NearestPaletteIndex(APalette, c) : 0;
            table[static_cast<size_t>(5 * kind) + e] = static_cast<uint8_t>(index);
        }
    }
    return table;
}

bool CanReplacePalette(const TPalette& APalette, const TTerrainGenParams& AParams)
{
    return !AParams.UseExistingColors && !APalette.Locked() && !APalette.Linked();
}

std::string AtmosphereName(TTerrainAtmosphere AAtmosphere)
{
    switch (AAtmosphere) {
    // TrNoop only marks the name; AddAtmosphereVariants translates it.
    case TTerrainAtmosphere::Autumn: return TrNoop("Autunno");
    case TTerrainAtmosphere::Night: return TrNoop("Notte");
    case TTerrainAtmosphere::Horror: return TrNoop("Horror");
    }
    return {};
}

TAlphaColor AtmosphereColor(TAlphaColor AColor, TTerrainAtmosphere AAtmosphere)
{
    const double r = (AColor >> 16) & 0xFF;
    const double g = (AColor >> 8) & 0xFF;
    const double b = AColor & 0xFF;
    // Luminance with the Rec. 709 weights; white gives 255.
    const double lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    switch (AAtmosphere) {
    case TTerrainAtmosphere::Autumn: {
        double h = 0, s = 0, l = 0;
        RgbToHsl(AColor, h, s, l);
        // Saturated hues from 60 to 175 are squeezed into 38..55.25, so 120 becomes 47. Other hues
        // move 12% of the shortest way toward 35, so 0 becomes 4.2.
        if (s > 0.12 && h >= 60 && h <= 175) {
            h = (h - 60) * 0.15 + 38;
            s = std::min(1.0, s * 1.1);
        } else {
            double diff = 35 - h;
            if (diff > 180) diff -= 360;
            if (diff < -180) diff += 360;
            h += 0.12 * diff;
        }
        return HslToRgb(h, s, l);
    }
    case TTerrainAtmosphere::Night: {
        // Each channel is blended 70/30 with luminance, scaled by 0.4125, and given an offset that
        // is largest on blue. Black becomes (6, 9, 20) after half-even rounding.
        const auto night = [&](double X, double AAdd) { return (0.7 * X + 0.3 * lum) * 0.55 * 0.75 + AAdd; };
        return OpaqueRgb(night(r, 6.5), night(g, 9), night(b, 19.5));
    }
    case TTerrainAtmosphere::Horror: {
        // Each channel is blended 25/75 with luminance, scaled by 0.82 and offset, so white
        // becomes (206, 214, 207).
        const auto horror = [&](double X, double AAdd) { return (0.25 * X + 0.75 * lum) * 0.82 + AAdd; };
        return OpaqueRgb(horror(r, -3), horror(g, 5), horror(b, -2));
    }
    }
    return AColor | 0xFF000000u;
}

void AddAtmosphereVariants(TPalette& APalette, TTerrainAtmospheres AAtmospheres)
{
    // Does nothing when no atmosphere is chosen or the palette is locked or linked.
    if (AAtmospheres.IsEmpty() || APalette.Locked() || APalette.Linked()) return;
    for (TTerrainAtmosphere a : {TTerrainAtmosphere::Autumn, TTerrainAtmosphere::Night, TTerrainAtmosphere::Horror}) {
        if (!AAtmospheres.Contains(a)) continue;
        const std::string name = Translate(AtmosphereName(a));
        // A variant with the same translated name is reused, so a second generation overwrites its
        // colours instead of adding another variant.
        int32_t variant = APalette.IndexOfVariant(name);
        if (variant < 0) variant = APalette.AddVariant(name, -1);
        // Every entry from 1 through Count is recomputed from its current base colour, including
        // the entries added during this generation.
        for (int32_t j = 1; j <= APalette.Count(); ++j)
            APalette.SetVariantColor(variant, j, AtmosphereColor(APalette.GetColor(j), a));
    }
}

} // namespace qm
