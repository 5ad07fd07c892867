// The hole family: a hole punched into a surface (still, opening or closing over an animation)
// and a magnifying lens over the visible picture.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectTypes.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsLight.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr TAlphaColor kBlack = 0xFF000000u;
constexpr TAlphaColor kWhite = 0xFFFFFFFFu;

int32_t SeedOf(const TEffectInput& AInput) { return static_cast<int32_t>(AInput.Settings.Seed); }

// Salts the noise with the settings seed; each use below passes its own second argument (1 lip, 2
// to 4 debris, 5 and 6 cracks, 7 to 9 flying pieces), so draws made for different purposes stay
// apart.
double HoleNoise(const TEffectInput& AInput, int32_t A, int32_t B) { return NoiseUnit(A, B, SeedOf(AInput), 500); }

// Parameter positions shared by the three hole effects.
enum THoleParam : int32_t {
    hpCenter, hpShape, hpWidth, hpHeight, hpRoughness, hpView, hpDepth, hpLight, hpLip, hpDebris, hpInterior,
    hpDark, hpWall, hpMode, hpFlying
};

// The still hole: Render draws it fully open with no cracks or flying pieces, while the animated
// subclasses call DrawHole with other amounts.
class THoleEffect : public TEffect {
public:
    std::string Id() const override { return "hole"; }
    std::string Name() const override { return TrNoop("Buco"); }
    TEffectFamily Family() const override { return TEffectFamily::Holes; }
    bool NeedsShape() const override { return false; }
    // Only the empty interior makes Render write the Remove buffer; the size test keeps a settings
    // list shorter than the interior position from being indexed.
    bool TakesPixels(const TEffectSettings& ASettings) const override
    {
        return ASettings.Values.size() > hpInterior && ASettings.Values[hpInterior] == 1;
    }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("center", TrNoop("Centro"), TEffectAnchor::ShapeCenter),
                TEffectParam::Choice("shape", TrNoop("Forma del buco"),
                                     {TrNoop("Cerchio"), TrNoop("Ellisse"), TrNoop("Irregolare"), TrNoop("Rettangolo"),
                                      TrNoop("Crepa a stella")},
                                     2),
                TEffectParam::Int("width", TrNoop("Larghezza (px)"), 2, 64, 10),
                TEffectParam::Int("height", TrNoop("Altezza (px)"), 2, 64, 6),
                TEffectParam::Int("roughness", TrNoop("Irregolarità"), 0, 100, 40),
                TEffectParam::Choice("view", TrNoop("Vista"), {TrNoop("Dall'alto"), TrNoop("Di tre quarti")}, 1),
                TEffectParam::Int("depth", TrNoop("Profondità (toni)"), 1, 4, 3),
                TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Choice("lip", TrNoop("Labbro"),
                                     {TrNoop("Nessuno"), TrNoop("Rialzato"), TrNoop("Frantumato")}, 1),
                TEffectParam::Int("debris", TrNoop("Detriti"), 0, 32, 4),
                TEffectParam::Choice("interior", TrNoop("Interno"), {TrNoop("Ombra"), TrNoop("Vuoto")}, 0),
                TEffectParam::Color("dark", TrNoop("Colore del fondo"), 0xFF15121Cu),
                TEffectParam::Color("wall", TrNoop("Colore della parete"), 0xFF4D4258u)};
    }
    // One ink per depth tone, from the bottom colour to the wall colour: depth 3 gives dark, the
    // halfway mix and wall; depth 1 returns the bottom colour alone, which also avoids dividing by
    // depth - 1 = 0.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        const int32_t depth = ASettings.Values[hpDepth];
        const TAlphaColor dark = ASettings.Colors[hpDark];
        if (depth <= 1) return {dark};
        std::vector<TAlphaColor> inks;
        for (int32_t i = 0; i < depth; ++i)
            inks.push_back(LerpColor(dark, ASettings.Colors[hpWall], static_cast<double>(i) / (depth - 1)));
        return inks;
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        DrawHole(AInput, AOutput, 1, 0, 0);
    }

protected:
    // One hole scaled by AScale (0..1), with cracks grown to ACrack (0..1) and flying debris
    // placed at AFly (0..1).
    static void DrawHole(const TEffectInput& AInput, TEffectOutput& AOutput, double AScale, double ACrack, double AFly);
};

// Works in passes over a hole mask: the mask holds pixels whose normalised radius is at most 1,
// the interior is shaded from it, and then lip pixels, scattered debris, cracks and flying pieces
// are painted on top in that order.
void THoleEffect::DrawHole(const TEffectInput& AInput, TEffectOutput& AOutput, double AScale, double ACrack,
                           double AFly)
{
    const double s = AScale;
    const TPoint centre = AInput.PointOf(hpCenter, TEffectAnchor::ShapeCenter);
    const double cx = centre.X;
    const double cy = centre.Y;
    const int32_t shape = AInput.Value(hpShape);
    const int32_t width = AInput.Value(hpWidth);
    const int32_t height = AInput.Value(hpHeight);
    const int32_t depth = AInput.Value(hpDepth);
    const int32_t seed = SeedOf(AInput);
    // Radii never drop below half a pixel; the circle reuses rx for ry and so ignores the height
    // parameter.
    const double rx = std::max(0.5, width / 2.0 * s);
    const double ry = shape == 0 ? rx : std::max(0.5, height / 2.0 * s);
    const double rough = shape == 1 ? 0.0 : AInput.Value(hpRoughness) / 100.0;
    // Between 5 and 7 and dependent only on the seed; the star outline and the number of cracks
    // both use it.
    const int32_t spikes = static_cast<int32_t>(NoiseHash(seed, 0, 0, 501) % 3u) + 5;
    // Unit vector of the light step, used to tell which side of the hole faces it for the interior
    // shading and the lip.
    const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(hpLight)));
    const double ln = std::sqrt(double(step.X) * step.X + double(step.Y) * step.Y);
    const double ux = step.X / ln;
    const double uy = step.Y / ln;
    const TPalette& palette = AInput.Palette();
    const TAlphaColor wall = AInput.Settings.Colors[hpWall];
    const int32_t w = AInput.Width();
    const int32_t h = AInput.Height();

    // The normalised radius of a pixel: 1 on the rim, below inside.
    const auto radius = [&](int32_t x, int32_t y) {
        const double dx = x - cx;
        const double dy = y - cy;
        const double a = std::atan2(dy, dx);
        // Roughness follows the angle around the centre: one full turn spans 64 noise units, so
        // neighbouring angles sample nearby noise.
        const double g = TileableValueNoise(a / (2 * kPi) * 64, 0, 64, 1, 7, 1, seed);
        // k scales the rim: at roughness 0 it is 1 and the rim sits exactly on the radius; a
        // larger k pushes the rim out and a smaller one pulls it in.
        double k = rough * (g - 0.5) * 0.7 + 1;
        double d;
        if (shape == 0) {
            d = std::sqrt(dx * dx + dy * dy) / rx;
        } else if (shape == 3) {
            d = std::max(std::abs(dx) / rx, std::abs(dy) / ry);
        } else {
            d = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
            // Star: the factor runs from 0.35 between points to 1 at the tips, and
            // |cos(spikes·a/2)| peaks spikes times per turn, giving that many points.
            if (shape == 4) k *= std::pow(std::abs(std::cos(spikes * a / 2)), 3) * 0.65 + 0.35;
        }
        // The ellipse discards the noise factor computed above.
        if (shape == 1) k = 1;
        // Flooring k at 0.05 keeps the division finite and positive whatever the noise and star
        // factors give.
        return d / std::max(0.05, k);
    };
    // The colour a pixel stands on: its source colour, or the wall colour where there is none.
    const auto under = [&](int32_t x, int32_t y) {
        const uint8_t i = AInput.Source().GetPixel(x, y);
        return i != 0 ? IndexColor(palette, i) : wall;
    };

    auto mask = TPixelBuffer::Create(w, h);
    // Below 1% scale the mask stays empty, so neither interior nor lip is drawn; the scan box
    // reaches 1.7 radii plus a pixel, which bounds how far the noise can push the rim out.
    if (s > 0.01)
        for (int32_t y = FloorInt(cy - 1.7 * ry) - 1; y <= CeilInt(cy + 1.7 * ry) + 1; ++y)
            for (int32_t x = FloorInt(cx - 1.7 * rx) - 1; x <= CeilInt(cx + 1.7 * rx) + 1; ++x)
                if (mask->InBounds(x, y) && radius(x, y) <= 1) mask->SetPixel(x, y, 1);

    // Scanning rows bottom-up leaves the topmost mask row of each column; columns without mask
    // keep -1.
    std::vector<int32_t> top(static_cast<size_t>(w), -1);
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = 0; x < w; ++x)
            if (mask->GetPixel(x, y) != 0) top[static_cast<size_t>(x)] = y;
    // Rows of visible back wall in the three-quarter view: ry 3 gives round(2.7) = 3, and never
    // fewer than one.
    const int32_t lipDepth = std::max(1, RoundHalfEven(0.9 * ry));
    const bool empty = AInput.Value(hpInterior) == 1;
    const bool threeQuarter = AInput.Value(hpView) == 1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (mask->GetPixel(x, y) == 0) continue;
            // An empty interior cuts the hole out of the surface: Remove gets 1 inside the shape
            // and 0 outside it.
            if (empty) AOutput.Remove().SetPixel(x, y, AInput.InShape(x, y) ? 1 : 0);
            const double r = radius(x, y);
            int32_t tone;
            // Three-quarter view: the tone falls with the distance below the column's top row.
            // Depth 3, lipDepth 3: rows 0, 1, 2 get tones 2, 1, 0, and every deeper row gets 0.
            if (threeQuarter) {
                const int32_t hh = y - top[static_cast<size_t>(x)];
                tone = hh < lipDepth ? std::max(0, depth - hh * depth / lipDepth - 1) : 0;
            } else {
                // Top view: the tone grows with the radius. Depth 3: r 0.2 gives 0, r 0.6 gives
                // round(1.2) = 1, r 0.9 gives round(1.8) = 2.
                tone = std::clamp(RoundHalfEven(r * (depth - 1)), 0, depth - 1);
            }
            // Pixels lying towards the light step (cosine above 0.3) lose a tone and those away
            // from it (below -0.3) gain one, up to depth - 1; tone 0 and the inner 45% of the
            // radius are left unchanged, and the 0.5 floor keeps the centre from dividing by zero.
            if (tone > 0 && r > 0.45) {
                const double dx = x - cx;
                const double dy = y - cy;
                const double p = (dx * ux + dy * uy) / std::max(0.5, std::sqrt(dx * dx + dy * dy));
                if (p > 0.3)
                    --tone;
                else if (p < -0.3)
                    tone = std::min(depth - 1, tone + 1);
            }
            // With an empty interior only the three-quarter wall above tone 0 is painted over the
            // removed area.
            if (!empty || (threeQuarter && tone > 0)) PaintInk(AInput, AOutput, x, y, tone);
        }

    const int32_t lip = AInput.Value(hpLip);
    // Lip pixels lie outside the mask with a mask pixel among their four neighbours; the shattered
    // lip drops those whose noise is under 0.35.
    if (lip >= 1)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (mask->GetPixel(x, y) != 0) continue;
                if (mask->GetPixel(x + 1, y) == 0 && mask->GetPixel(x - 1, y) == 0 && mask->GetPixel(x, y + 1) == 0 &&
                    mask->GetPixel(x, y - 1) == 0)
                    continue;
                if (lip == 2 && HoleNoise(AInput, x * 977 + y, 1) < 0.35) continue;
                const double dx = x - cx;
                const double dy = y - cy;
                TAlphaColor c = under(x, y);
                // The side towards the light step is mixed 35% towards white and the other side
                // 35% towards black, then snapped to the nearest palette entry.
                c = dx * ux + dy * uy > 0 ? LerpColor(c, kWhite, 0.35) : LerpColor(c, kBlack, 0.35);
                PaintIndex(AInput, AOutput, x, y, NearestPaletteIndex(palette, c));
            }

    const int32_t debris = AInput.Value(hpDebris);
    // Debris grows with the hole and is complete from scale 2/3 up: 4 pieces at scale 0.25 give
    // round(1.5) = 2.
    const int32_t pieces = RoundHalfEven(debris * std::min(1.0, 1.5 * s));
    for (int32_t k = 0; k < pieces; ++k) {
        const double a = HoleNoise(AInput, k, 2) * 2 * kPi;
        // Pieces land at 1.25 radii plus 0.9 times their noise, beyond the rim; one that still
        // falls inside the mask is skipped.
        const double f = HoleNoise(AInput, k, 3) * 0.9 + 1.25;
        const int32_t x = RoundHalfEven(cx + std::cos(a) * rx * f);
        const int32_t y = RoundHalfEven(cy + std::sin(a) * ry * f);
        if (mask->GetPixel(x, y) != 0) continue;
        const uint8_t i = NearestPaletteIndex(palette, LerpColor(under(x, y), kBlack, 0.3));
        PaintIndex(AInput, AOutput, x, y, i);
        if (HoleNoise(AInput, k, 4) < 0.4) PaintIndex(AInput, AOutput, x + 1, y, i);
    }

    // Cracks use width and height rather than rx and ry, so they reach full size whatever AScale
    // is; ACrack alone sets their length.
    if (ACrack > 0)
        for (int32_t k = 0; k < spikes; ++k) {
            // The rays are spread evenly around the circle, each shifted by up to 0.6 of its slot,
            // and reach 1.3·ACrack times (0.6 + 0.4·noise) half-widths.
            const double a = (k + HoleNoise(AInput, k, 5) * 0.6) * 2 * kPi / spikes;
            const double length = ACrack * 1.3 * (HoleNoise(AInput, k, 6) * 0.4 + 0.6);
            // t counts half-widths, so each step moves about half a pixel: width 10 gives dt 0.1,
            // i.e. 0.5 px, with a sine wobble of up to 0.6 px in x.
            const double dt = 0.5 / std::max(2.0, width / 2.0);
            for (double t = 0; t <= length; t += dt)
                PaintInk(AInput, AOutput,
                         RoundHalfEven(cx + std::cos(a) * t * width / 2.0 + std::sin(9 * t + k) * 0.6),
                         RoundHalfEven(cy + std::sin(a) * t * height / 2.0), 0);
        }

    if (AFly > 0) {
        const uint8_t i = NearestPaletteIndex(
            palette, LerpColor(under(static_cast<int32_t>(cx), static_cast<int32_t>(cy)), kBlack, 0.2));
        // Dividing rx and ry by the scale again means that from scale 0.3 up, pieces are thrown
        // relative to the full-size radii.
        const double spread = std::max(s, 0.3);
        for (int32_t k = 0; k < std::max(3, debris); ++k) {
            const double a = HoleNoise(AInput, k, 7) * 2 * kPi;
            // f carries the pieces outward as AFly grows; the lift follows 4·AFly·(1 - AFly),
            // peaking at AFly 0.5. Height 6, noise 0.5: raised 6 rows at 0.5, back to 0 at AFly 1.
            const double f = AFly * 1.8 * (HoleNoise(AInput, k, 8) * 0.6 + 0.6) + 1;
            const double lift = AFly * 4 * (1 - AFly) * height * (HoleNoise(AInput, k, 9) + 0.5);
            PaintIndex(AInput, AOutput, RoundHalfEven(cx + std::cos(a) * rx / spread * f),
                       RoundHalfEven(cy + std::sin(a) * ry / spread * f - lift), i);
        }
    }
}

// Opens the hole over the frames, optionally growing cracks first; the opening comes from the
// virtual Progress, which THoleCloseEffect overrides to run backwards.
class THoleFormEffect : public THoleEffect {
public:
    std::string Id() const override { return "hole-form"; }
    std::string Name() const override { return TrNoop("Buco che si forma"); }
    bool Animated() const override { return true; }
    bool Cyclic() const override { return false; }
    bool MovesContent() const override { return false; }
    int32_t DefaultFrames() const override { return 6; }
    int32_t DefaultDuration() const override { return 80; }
    std::vector<TEffectParam> Params() const override
    {
        std::vector<TEffectParam> params = THoleEffect::Params();
        params.push_back(TEffectParam::Choice("mode", TrNoop("Andamento"),
                                              {TrNoop("Si allarga dal centro"), TrNoop("Crepe che si aprono")}, 1));
        params.push_back(TEffectParam::Bool("flying", TrNoop("Detriti che saltano via"), true));
        return params;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const double p = Progress(AInput, AFrame);
        double c = 0;
        double q = p;
        // Mode 1 splits the run: cracks grow over the first half and the hole opens over the
        // second. Six frames: progress 3/6 gives full cracks and no hole, 4/6 gives q = 1/3.
        if (AInput.Value(hpMode) == 1) {
            c = std::min(1.0, p / 0.5);
            q = std::max(0.0, (p - 0.5) / 0.5);
        }
        // Ease-out: q = 1/3 gives e = 1 - 4/9 = 5/9, so the hole widens fast at first and slows
        // towards the end.
        const double e = 1 - (1 - q) * (1 - q);
        // Only the opening hole throws debris, and not on its last frame.
        const bool throws = AInput.Value(hpFlying) != 0 && e > 0 && p < 1 && typeid(*this) == typeid(THoleFormEffect);
        // The exact type test keeps subclasses such as the closing hole from throwing pieces,
        // although they inherit this Render.
        DrawHole(AInput, AOutput, e, c, throws ? e : 0);
    }
    // The opening of the hole at render step AFrame: 1/F, 2/F, ..., 1.
    virtual double Progress(const TEffectInput& AInput, int32_t AFrame) const
    {
        // At least two frames are assumed and AFrame is clamped; six frames give 1/6 at frame 0
        // and 1 at frame 5, so the last frame shows the hole fully open.
        const int32_t frames = std::max(2, AInput.Settings.Frames);
        return (std::min(std::max(AFrame, 0), frames - 1) + 1) / static_cast<double>(frames);
    }
};

// Runs the forming animation backwards by overriding Progress only; parameters and Render are
// inherited.
class THoleCloseEffect : public THoleFormEffect {
public:
    std::string Id() const override { return "hole-close"; }
    std::string Name() const override { return TrNoop("Buco che si chiude"); }
    // 1, ..., 0 over the frames.
    double Progress(const TEffectInput& AInput, int32_t AFrame) const override
    {
        // last is at least 1, so there is no division by zero; six frames run 1, 0.8, 0.6, 0.4,
        // 0.2, 0, ending with no hole and, in crack mode, no cracks.
        const int32_t last = std::max(2, AInput.Settings.Frames) - 1;
        return 1 - std::min(std::max(AFrame, 0), last) / static_cast<double>(last);
    }
};

// Draws a lens that copies an enlarged piece of the composite picture, with an optional rim,
// handle and glint; Render reads its parameters by their positions in Params, so the two must
// change together.
class TMagnifierEffect : public TEffect {
public:
    std::string Id() const override { return "magnifier"; }
    std::string Name() const override { return TrNoop("Lente d'ingrandimento"); }
    TEffectFamily Family() const override { return TEffectFamily::Holes; }
    bool NeedsShape() const override { return false; }
    bool NeedsComposite() const override { return true; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Point("center", TrNoop("Centro"), TEffectAnchor::ShapeCenter),
                TEffectParam::Int("radius", TrNoop("Raggio (px)"), 3, 48, 8),
                TEffectParam::Choice("zoom", TrNoop("Ingrandimento"), {TrNoop("2×"), TrNoop("3×"), TrNoop("4×")}, 0),
                TEffectParam::Choice("distortion", TrNoop("Deformazione"), {TrNoop("Piatta"), TrNoop("A bolla")}, 0),
                TEffectParam::Choice("frame", TrNoop("Cornice"),
                                     {TrNoop("Nessuna"), TrNoop("Sottile"), TrNoop("Spessa con manico")}, 2),
                TEffectParam::Choice("handle", TrNoop("Direzione del manico"), LightDirectionNames(), 3),
                TEffectParam::Bool("glint", TrNoop("Riflesso sul vetro"), true),
                TEffectParam::Color("frameColor", TrNoop("Colore della cornice"), 0xFF3A3A48u),
                TEffectParam::Color("handleColor", TrNoop("Colore del manico"), 0xFF7A4A2Au),
                TEffectParam::Color("glintColor", TrNoop("Colore del riflesso"), 0xFFFFFFFFu).When("glint")};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Ink 0 is the frame colour, 1 the handle and 2 the glint; these are the last three
        // parameters.
        return {ASettings.Colors[7], ASettings.Colors[8], ASettings.Colors[9]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        const TPoint centre = AInput.PointOf(0, TEffectAnchor::ShapeCenter);
        const double cx = centre.X;
        const double cy = centre.Y;
        const double r = AInput.Value(1);
        // Zoom choices 0, 1, 2 give magnification 2, 3, 4.
        const int32_t m = AInput.Value(2) + 2;
        const bool bubble = AInput.Value(3) == 1;
        const int32_t frame = AInput.Value(4);
        // Rim thickness: none 0, thin 1, thick 2 pixels.
        const int32_t b = frame == 1 ? 1 : frame == 2 ? 2 : 0;
        const TPixelBuffer* composite = AInput.Composite();

        for (int32_t y = FloorInt(cy - r - b) - 1; y <= CeilInt(cy + r + b) + 1; ++y)
            for (int32_t x = FloorInt(cx - r - b) - 1; x <= CeilInt(cx + r + b) + 1; ++x) {
                const double o = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                if (o <= r) {
                    // The flat lens divides every offset by m; the bubble runs from m at the
                    // centre to 1 at the rim. m 2, halfway out: 0.75 + 1 = 1.75. Sampling at the
                    // centre plus offset/k enlarges the picture around the centre.
                    const double k = bubble ? (m - 1) * (1 - (o / r) * (o / r)) + 1 : m;
                    const int32_t sx = RoundHalfEven(cx + (x - cx) / k);
                    const int32_t sy = RoundHalfEven(cy + (y - cy) / k);
                    // Without a composite the lens is filled with index 0.
                    PaintIndex(AInput, AOutput, x, y, composite ? composite->GetPixel(sx, sy) : 0);
                } else if (o <= r + b) {
                    PaintInk(AInput, AOutput, x, y, 0);
                }
            }

        // Only the thick frame has a handle: it starts at the outer rim and runs 0.9 radii in the
        // handle direction in half-pixel steps, with a second pixel offset sideways to make it two
        // wide.
        if (frame == 2) {
            const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(5)));
            const double len = std::sqrt(double(step.X) * step.X + double(step.Y) * step.Y);
            const double hx = step.X / len;
            const double hy = step.Y / len;
            for (double t = r + b; t <= r + b + 0.9 * r; t += 0.5)
                for (int32_t j = 0; j <= 1; ++j)
                    PaintInk(AInput, AOutput, RoundHalfEven(cx + hx * t + j * std::abs(hy)),
                             RoundHalfEven(cy + hy * t + j * std::abs(hx)), 1);
        }

        if (AInput.Value(6) != 0)
            for (int32_t y = FloorInt(cy - r); y <= CeilInt(cy + r); ++y)
                for (int32_t x = FloorInt(cx - r); x <= CeilInt(cx + r); ++x) {
                    const double o = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                    // The glint is a band from 55% to 75% of the radius, limited to angles between
                    // -165 and -115 degrees, where both x < cx and y < cy.
                    if (o < 0.55 * r || o > 0.75 * r) continue;
                    const double angle = std::atan2(y - cy, x - cx) * 180 / kPi;
                    if (angle > -165 && angle < -115) PaintInk(AInput, AOutput, x, y, 2);
                }
    }
};

} // namespace

void RegisterHoleEffects()
{
    RegisterEffect(std::make_unique<THoleEffect>());
    RegisterEffect(std::make_unique<TMagnifierEffect>());
    RegisterEffect(std::make_unique<THoleFormEffect>());
    RegisterEffect(std::make_unique<THoleCloseEffect>());
}

} // namespace qm
