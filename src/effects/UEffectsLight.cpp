/*
 * Provides the light family of effects: a halo around the shape, still and animated sparkles, a
 * rim light, highlight marks and a pulsing halo, together with helpers that the hole effects also
 * use, such as the light direction names. The mask helpers peel a dark outline off the shape and
 * find the background reachable from the buffer border, so the rim and highlight effects can tell
 * outer edges from inner holes. Placing effects gather candidate pixels, sort them by a seeded
 * hash with row-major tie-breaks and keep well-spaced ones through AcceptSpaced. Each Render reads
 * its settings by position in Params and paints palette inks, and RegisterLightEffects hands one
 * instance of each class to the registry.
 */
#include "effects/UEffectsLight.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "algorithms/UPaletteMapping.h"
#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectsBuiltin.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {

// The choice index is cast straight to TLightDirection and passed to LightStep, so this order,
// from north clockwise to north-west, has to follow that enum.
std::vector<std::string> LightDirectionNames()
{
    return {TrNoop("Nord"), TrNoop("Nord-est"), TrNoop("Est"),        TrNoop("Sud-est"),
            TrNoop("Sud"),  TrNoop("Sud-ovest"), TrNoop("Ovest"), TrNoop("Nord-ovest")};
}

// A set pixel on the buffer border always counts as an edge; an inner pixel counts when any of its
// four neighbours is clear.
bool IsShapeEdge(const TPixelBuffer& AMask, int32_t X, int32_t Y)
{
    if (AMask.GetPixel(X, Y) == 0) return false;
    if (X == 0 || Y == 0 || X == AMask.Width() - 1 || Y == AMask.Height() - 1) return true;
    return AMask.GetPixel(X + 1, Y) == 0 || AMask.GetPixel(X - 1, Y) == 0 || AMask.GetPixel(X, Y + 1) == 0 ||
           AMask.GetPixel(X, Y - 1) == 0;
}

// Peels a dark outline off the shape. The darkest edge luma m decides whether there is one: above
// 0.35 the shape comes back unchanged. Otherwise every pixel of luma up to m + 0.06 that is
// reachable from such edge pixels through 4-neighbours is cleared. Edge luma 0.1: pixels up to
// 0.16 connected to the rim are removed.
std::unique_ptr<TPixelBuffer> ShapeInsideOutline(const TEffectInput& AInput)
{
    const TPixelBuffer& shape = AInput.Shape();
    auto body = shape.Clone();
    const int32_t w = shape.Width();
    const int32_t h = shape.Height();
    double m = 2.0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (IsShapeEdge(shape, x, y)) m = std::min(m, AInput.SourceLuma(x, y));
    if (m > 0.35) return body;
    const double limit = m + 0.06;
    std::deque<TPoint> queue;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (IsShapeEdge(shape, x, y) && AInput.SourceLuma(x, y) <= limit) {
                body->SetPixel(x, y, 0);
                queue.push_back({x, y});
            }
    while (!queue.empty()) {
        const TPoint p = queue.front();
        queue.pop_front();
        for (const TPoint d : {TPoint{1, 0}, TPoint{-1, 0}, TPoint{0, 1}, TPoint{0, -1}}) {
            const int32_t x = p.X + d.X;
            const int32_t y = p.Y + d.Y;
            if (body->GetPixel(x, y) != 0 && AInput.SourceLuma(x, y) <= limit) {
                body->SetPixel(x, y, 0);
                queue.push_back({x, y});
            }
        }
    }
    // If the whole shape was dark enough to be peeled, the full shape is used instead, so a
    // non-empty shape never yields an empty body.
    if (body->IsEmpty()) body->Assign(shape);
    return body;
}

// Marks the clear pixels reachable from the buffer border through clear 4-neighbours; clear
// pockets enclosed by set pixels stay 0, which is how callers tell an outer edge from an inner
// hole.
std::unique_ptr<TPixelBuffer> OutsideMask(const TPixelBuffer& AMask)
{
    const int32_t w = AMask.Width();
    const int32_t h = AMask.Height();
    auto out = TPixelBuffer::Create(w, h);
    std::deque<TPoint> queue;
    const auto visit = [&](int32_t x, int32_t y) {
        // Each pixel is queued at most once, because out doubles as the visited set.
        if (!AMask.InBounds(x, y) || AMask.GetPixel(x, y) != 0 || out->GetPixel(x, y) != 0) return;
        out->SetPixel(x, y, 1);
        queue.push_back({x, y});
    };
    for (int32_t x = 0; x < w; ++x) {
        visit(x, 0);
        visit(x, h - 1);
    }
    for (int32_t y = 0; y < h; ++y) {
        visit(0, y);
        visit(w - 1, y);
    }
    while (!queue.empty()) {
        const TPoint p = queue.front();
        queue.pop_front();
        visit(p.X + 1, p.Y);
        visit(p.X - 1, p.Y);
        visit(p.X, p.Y + 1);
        visit(p.X, p.Y - 1);
    }
    return out;
}

// Turns a strength into a tone count capped at ATones. Transition 0 dithers by adding Bayer4(AX,
// AY)/16 - 0.47 before the floor, 1 rounds into bands, and any other value gives ATones for any
// positive strength. Strength 0.5, 3 tones, banded: floor(2.0) = 2. The result can be 0 or below,
// and callers paint only from 1.
int32_t ToneIndex(double AStrength, int32_t ATones, int32_t ATransition, int32_t AX, int32_t AY)
{
    int32_t t;
    if (ATransition == 0)
        t = FloorInt(AStrength * ATones + 0.5 + Bayer4(AX, AY) / 16.0 - 0.47);
    else if (ATransition == 1)
        t = FloorInt(AStrength * ATones + 0.5);
    else
        t = AStrength > 0 ? ATones : 0;
    return std::min(t, ATones);
}

// Draws one sparkle with arms of length ASize: shape 0 is a cross, 1 a diagonal cross, 2 both with
// diagonals half as long, 3 a filled diamond. Arm pixels up to a third of the length use the core
// ink: at size 3, pixel 1 is core and pixels 2 and 3 are rays.
void DrawSparkle(const TEffectInput& AInput, TEffectOutput& AOutput, int32_t AX, int32_t AY, int32_t ASize,
                 int32_t AShape, uint8_t ACoreInk, uint8_t ARayInk)
{
    const int32_t n = ASize;
    const auto arm = [&](int32_t i) { return i <= n / 3 ? ACoreInk : ARayInk; };
    const auto plot = [&](int32_t x, int32_t y, uint8_t ink) { PaintIndex(AInput, AOutput, x, y, ink); };
    // A size of 0 or less is a single pixel in the ray ink, not the core ink.
    if (n <= 0) {
        plot(AX, AY, ARayInk);
        return;
    }
    if (AShape == 3) {
        for (int32_t dy = -n; dy <= n; ++dy)
            for (int32_t dx = -n; dx <= n; ++dx) {
                const int32_t d = std::abs(dx) + std::abs(dy);
                // Diamond: Manhattan distance up to n, with the core up to (n - 1)/2; n 4 gives a
                // core out to distance 1 and rays from 2 to 4.
                if (d <= n) plot(AX + dx, AY + dy, d > (n - 1) / 2 ? ARayInk : ACoreInk);
            }
    }
    if (AShape == 0 || AShape == 2)
        for (int32_t i = 1; i <= n; ++i) {
            plot(AX + i, AY, arm(i));
            plot(AX - i, AY, arm(i));
            plot(AX, AY + i, arm(i));
            plot(AX, AY - i, arm(i));
        }
    const int32_t diagonal = AShape == 1 ? n : AShape == 2 ? n / 2 : 0;
    for (int32_t i = 1; i <= diagonal; ++i) {
        plot(AX + i, AY + i, arm(i));
        plot(AX - i, AY + i, arm(i));
        plot(AX + i, AY - i, arm(i));
        plot(AX - i, AY - i, arm(i));
    }
    plot(AX, AY, ACoreInk);
}

// Maps a phase in 0..1 to a brightness. Curve 1 is a double beat of two Gaussian bumps of width
// 0.08 at 0.18 and 0.42, the second 0.6 high, capped at 1; curve 2 is a sawtooth equal to the
// phase; any other value is a raised cosine, 0 at phase 0 and 1 at 0.5, e.g. 0.5 at 0.25.
double PulseCurve(int32_t ACurve, double AT)
{
    if (ACurve == 1) {
        const double a = (AT - 0.18) / 0.08;
        const double b = (AT - 0.42) / 0.08;
        return std::min(1.0, std::exp(-a * a) + 0.6 * std::exp(-b * b));
    }
    if (ACurve == 2) return AT;
    return (1 - std::cos(2 * std::numbers::pi * AT)) / 2;
}

namespace {

int32_t SeedOf(const TEffectInput& AInput) { return static_cast<int32_t>(AInput.Settings.Seed); }

// Colours stepping from the outer to the inner colour, ATones of them.
std::vector<TAlphaColor> ToneRamp(TAlphaColor AOuter, TAlphaColor AInner, int32_t ATones)
{
    std::vector<TAlphaColor> inks;
    for (int32_t i = 0; i < ATones; ++i)
        inks.push_back(LerpColor(AOuter, AInner, ATones > 1 ? static_cast<double>(i) / (ATones - 1) : 1.0));
    return inks;
}

// Walks candidates in order and keeps those at least ASpacing away from every kept one.
template <typename TCandidate>
std::vector<TPoint> AcceptSpaced(const std::vector<TCandidate>& ACandidates, int32_t ACount, int32_t ASpacing)
{
    std::vector<TPoint> accepted;
    // Spacing is compared squared in 64 bits; spacing 1 rejects only repeated positions, since
    // distinct pixels lie at least 1 apart. Acceptance is greedy, so the candidate order decides
    // which point wins a crowded spot.
    const int64_t limit = static_cast<int64_t>(ASpacing) * ASpacing;
    for (const TCandidate& c : ACandidates) {
        // Stops once ACount points are kept; fewer are returned when the candidates run out.
        if (static_cast<int32_t>(accepted.size()) >= ACount) break;
        const bool close = std::any_of(accepted.begin(), accepted.end(), [&](const TPoint& p) {
            const int64_t dx = c.X - p.X;
            const int64_t dy = c.Y - p.Y;
            return dx * dx + dy * dy < limit;
        });
        if (!close) accepted.push_back({c.X, c.Y});
    }
    return accepted;
}

// Final tie-break for the sorts: row first, then column, so equal scores always come out in the
// same order.
bool RowMajorBefore(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2)
{
    return AY1 != AY2 ? AY1 < AY2 : AX1 < AX2;
}

// Paints a toned halo outside the shape, strongest next to it, optionally with a veil of the
// innermost ink dithered over the shape itself.
class TGlowEffect : public TEffect {
public:
    std::string Id() const override { return "glow"; }
    std::string Name() const override { return TrNoop("Bagliore"); }
    TEffectFamily Family() const override { return TEffectFamily::Light; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("radius", TrNoop("Raggio (px)"), 1, 16, 4),
                TEffectParam::Int("tones", TrNoop("Toni"), 2, 4, 3),
                TEffectParam::Int("intensity", TrNoop("Intensità (%)"), 10, 100, 100),
                TEffectParam::Choice("transition", TrNoop("Passaggio tra i toni"),
                                     {TrNoop("Retinato"), TrNoop("A bande"), TrNoop("Pieno")}, 0),
                TEffectParam::Bool("veil", TrNoop("Velo sopra la forma"), false),
                TEffectParam::Color("inner", TrNoop("Colore vicino alla forma"), 0xFFFFF2B0u),
                TEffectParam::Color("outer", TrNoop("Colore esterno"), 0xFFD9772Bu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Values[1] is the tone count, Colors[6] the outer and Colors[5] the inner colour, so ink
        // 0 is the outer colour and the last ink the inner one.
        return ToneRamp(ASettings.Colors[6], ASettings.Colors[5], ASettings.Values[1]);
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const int32_t r = AInput.Value(0);
        const int32_t tones = AInput.Value(1);
        const double s0 = AInput.Value(2) / 100.0;
        const int32_t transition = AInput.Value(3);
        const bool veil = AInput.Value(4) != 0;
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                // Dither positions use document coordinates, so the pattern does not depend on
                // where the zone starts.
                const int32_t docX = zone.Left + x;
                const int32_t docY = zone.Top + y;
                if (AInput.InShape(x, y)) {
                    // Shape pixels never get halo tones; the veil puts the innermost ink on those
                    // where Bayer4 is under 4.
                    if (veil && Bayer4(docX, docY) < 4) PaintInk(AInput, AOutput, x, y, tones - 1);
                    continue;
                }
                const double d = AInput.Distance(x, y);
                if (d > r + 0.01) continue;
                // Strength falls linearly from s0 at distance 1 towards 0 at distance r + 1, and
                // pixels beyond r are skipped. Radius 4, 3 tones, banded, 100%: distance 1 gives 3
                // (ink 2, inner), 3 gives 2 (ink 1), 4 gives floor(1.25) = 1 (ink 0, outer).
                const int32_t k = ToneIndex(s0 * (1 - (d - 1) / r), tones, transition, docX, docY);
                if (k >= 1) PaintInk(AInput, AOutput, x, y, k - 1);
            }
    }
};

// A placed sparkle: its centre in input coordinates and its arm length, between the smaller and
// the larger size setting.
struct TSparkle {
    TPoint Centre;
    int32_t Size = 0;
};

// Scatters spaced sparkles over the shape, over its brightest pixels or over the whole area; Place
// is shared with the animated version, so for the same settings both put their stars in the same
// spots.
class TSparkleEffect : public TEffect {
public:
    std::string Id() const override { return "sparkle"; }
    std::string Name() const override { return TrNoop("Scintillio"); }
    TEffectFamily Family() const override { return TEffectFamily::Light; }
    bool NeedsShape() const override { return false; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("count", TrNoop("Numero di stelline"), 1, 64, 6),
                TEffectParam::Int("minSize", TrNoop("Misura minima"), 0, 6, 1),
                TEffectParam::Int("maxSize", TrNoop("Misura massima"), 0, 6, 3),
                TEffectParam::Choice("shape", TrNoop("Forma"),
                                     {TrNoop("Croce"), TrNoop("Croce diagonale"), TrNoop("Stella a 8 punte"),
                                      TrNoop("Rombo")},
                                     0),
                TEffectParam::Choice("where", TrNoop("Dove"),
                                     {TrNoop("Sulla forma"), TrNoop("Sui pixel più chiari della forma"),
                                      TrNoop("In tutta la zona")},
                                     1),
                TEffectParam::Int("spacing", TrNoop("Distanza minima (px)"), 1, 32, 4),
                TEffectParam::Color("core", TrNoop("Colore del centro"), 0xFFFFFFFFu),
                TEffectParam::Color("rays", TrNoop("Colore dei raggi"), 0xFFFFF4C8u)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Ink 0 is the core colour, ink 1 the rays.
        return {ASettings.Colors[6], ASettings.Colors[7]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        for (const TSparkle& s : Place(AInput))
            DrawSparkle(AInput, AOutput, s.Centre.X, s.Centre.Y, s.Size, AInput.Value(3), AInput.Ink[0],
                        AInput.Ink[1]);
    }

protected:
    static std::vector<TSparkle> Place(const TEffectInput& AInput)
    {
        struct TCandidate {
            int32_t X;
            int32_t Y;
            uint32_t Score;
        };
        const int32_t seed = SeedOf(AInput);
        // lo and hi accept the two size settings in either order.
        const int32_t lo = std::min(AInput.Value(1), AInput.Value(2));
        const int32_t hi = std::max(AInput.Value(1), AInput.Value(2));
        const int32_t where = AInput.Value(4);
        double threshold = 0;
        if (where == 1) {
            double lumaMin = 2.0;
            double lumaMax = -1.0;
            for (int32_t y = 0; y < AInput.Height(); ++y)
                for (int32_t x = 0; x < AInput.Width(); ++x)
                    if (AInput.InShape(x, y)) {
                        const double l = AInput.SourceLuma(x, y);
                        lumaMin = std::min(lumaMin, l);
                        lumaMax = std::max(lumaMax, l);
                    }
            // The brightest pixels are the top quarter of the shape's luma range: luma from 0.2 to
            // 0.6 gives a threshold of 0.5.
            threshold = lumaMin + (lumaMax - lumaMin) * 0.75;
        }
        std::vector<TCandidate> candidates;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                const bool take = where == 0   ? AInput.InShape(x, y)
                                  : where == 1 ? AInput.InShape(x, y) && AInput.SourceLuma(x, y) >= threshold - 1e-9
                                               : AInput.InArea(x, y);
                if (take) candidates.push_back({x, y, NoiseHash(x, y, seed, 101)});
            }
        // Sorting by the seeded hash scatters the order over the area, with row-major order
        // settling equal hashes, so AcceptSpaced keeps points spread out rather than clustered in
        // one corner.
        std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
            if (a.Score != b.Score) return a.Score < b.Score;
            return RowMajorBefore(a.X, a.Y, b.X, b.Y);
        });
        std::vector<TSparkle> sparkles;
        for (const TPoint& p : AcceptSpaced(candidates, AInput.Value(0), AInput.Value(5))) {
            const uint32_t k = static_cast<uint32_t>(sparkles.size());
            // Sizes are drawn by acceptance index, not by position: the k-th accepted sparkle gets
            // lo plus its hash modulo the size range, so sizes 1 to 3 pick from 1, 2 or 3.
            const uint32_t pick = NoiseHash(static_cast<int32_t>(k), seed, 0, 102) % static_cast<uint32_t>(hi - lo + 1);
            sparkles.push_back({p, lo + static_cast<int32_t>(pick)});
        }
        return sparkles;
    }
};

// Shows each placed sparkle for a life of frames from a start frame of its own, growing and then
// shrinking; values 8 and 9 are the parameters appended after those of the still sparkle.
class TSparkleAnimEffect : public TSparkleEffect {
public:
    std::string Id() const override { return "sparkle-anim"; }
    bool Animated() const override { return true; }
    int32_t DefaultDuration() const override { return 80; }
    std::vector<TEffectParam> Params() const override
    {
        std::vector<TEffectParam> params = TSparkleEffect::Params();
        params.push_back(TEffectParam::Int("life", TrNoop("Vita di una stellina (frame)"), 2, 32, 4));
        params.push_back(
            TEffectParam::Choice("rhythm", TrNoop("Ritmo"), {TrNoop("Casuale"), TrNoop("In sequenza")}, 0));
        return params;
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const std::vector<TSparkle> sparkles = Place(AInput);
        if (sparkles.empty()) return;
        const int32_t n = static_cast<int32_t>(sparkles.size());
        const int32_t frames = std::max(1, AInput.Settings.Frames);
        // A life longer than the run is cut to the run length.
        const int32_t life = std::min(AInput.Value(8), frames);
        const int32_t seed = SeedOf(AInput);
        std::vector<int32_t> start(static_cast<size_t>(n));
        // In sequence, start frames follow the diagonal x + y and are spread evenly: 4 sparkles
        // over 8 frames start at 0, 2, 4 and 6, and stable_sort keeps Place's order for sparkles
        // on the same diagonal.
        if (AInput.Value(9) == 1) {
            std::vector<int32_t> order(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
            std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
                const TPoint& pa = sparkles[static_cast<size_t>(a)].Centre;
                const TPoint& pb = sparkles[static_cast<size_t>(b)].Centre;
                return pa.X + pa.Y < pb.X + pb.Y;
            });
            for (int32_t p = 0; p < n; ++p) start[static_cast<size_t>(order[static_cast<size_t>(p)])] = p * frames / n;
        } else {
            // Otherwise each start frame comes from the seed and the sparkle's index, modulo the
            // frame count.
            for (int32_t i = 0; i < n; ++i)
                start[static_cast<size_t>(i)] =
                    static_cast<int32_t>(NoiseHash(i, seed, 0, 103) % static_cast<uint32_t>(frames));
        }
        for (int32_t i = 0; i < n; ++i) {
            // The phase wraps into 0..frames - 1, negative frames included, so a life running past
            // the last frame continues at the start of the loop.
            int32_t phase = (AFrame - start[static_cast<size_t>(i)]) % frames;
            if (phase < 0) phase += frames;
            if (phase >= life) continue;
            const TSparkle& s = sparkles[static_cast<size_t>(i)];
            // The size follows half a sine over the life: life 4, size 3 gives round(1.76),
            // round(2.85), round(2.85), round(1.76) = 2, 3, 3, 2.
            const int32_t size =
                RoundHalfEven(s.Size * std::sin((phase + 1) * std::numbers::pi / (life + 1)));
            DrawSparkle(AInput, AOutput, s.Centre.X, s.Centre.Y, size, AInput.Value(3), AInput.Ink[0], AInput.Ink[1]);
        }
    }
};

// Lights the shape pixels that face the light: walking up to width pixels along the light step, a
// pixel is lit when it reaches a clear outside pixel or the buffer border; the shadow option marks
// the opposite side in the second ink.
class TRimLightEffect : public TEffect {
public:
    std::string Id() const override { return "rim-light"; }
    std::string Name() const override { return TrNoop("Contorno luminoso"); }
    TEffectFamily Family() const override { return TEffectFamily::Light; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Int("width", TrNoop("Spessore (px)"), 1, 3, 1),
                TEffectParam::Bool("shadow", TrNoop("Lato in ombra"), false),
                TEffectParam::Bool("inner", TrNoop("Anche i bordi interni"), false),
                TEffectParam::Bool("skipOutline", TrNoop("Dentro il contorno scuro"), true),
                TEffectParam::Color("lightColor", TrNoop("Colore della luce"), 0xFFFFF1C4u),
                TEffectParam::Color("shadowColor", TrNoop("Colore dell'ombra"), 0xFF3A2E5Cu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // The shadow colour becomes ink 1 only while the shadow option is on.
        if (ASettings.Values[2] != 0) return {ASettings.Colors[5], ASettings.Colors[6]};
        return {ASettings.Colors[5]};
    }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        // With skipOutline the rim sits inside a dark outline, because ShapeInsideOutline peels
        // the outline off first.
        const auto body = AInput.Value(4) != 0 ? ShapeInsideOutline(AInput) : AInput.Shape().Clone();
        const auto out = OutsideMask(*body);
        const int32_t width = AInput.Value(1);
        const bool inner = AInput.Value(3) != 0;
        const bool shadow = AInput.Value(2) != 0;
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(0)));
        const auto exposed = [&](int32_t x, int32_t y, int32_t sx, int32_t sy) {
            for (int32_t i = 1; i <= width; ++i) {
                const int32_t px = x + i * sx;
                const int32_t py = y + i * sy;
                if (!body->InBounds(px, py)) return true;
                // A clear pixel counts only if it is outside the shape, unless inner edges are
                // wanted, in which case holes inside the body light their rims too.
                if (body->GetPixel(px, py) == 0) return inner || out->GetPixel(px, py) != 0;
            }
            return false;
        };
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (body->GetPixel(x, y) == 0) continue;
                if (exposed(x, y, step.X, step.Y))
                    PaintInk(AInput, AOutput, x, y, 0);
                else if (shadow && exposed(x, y, -step.X, -step.Y))
                    PaintInk(AInput, AOutput, x, y, 1);
            }
    }
};

// Places a few highlight marks on the lit side of the shape, inside any dark outline: Place scores
// and picks the points, and Render draws a dot, a stroke across the light, or a curved mark
// following the edge.
class THighlightsEffect : public TEffect {
public:
    std::string Id() const override { return "highlights"; }
    std::string Name() const override { return TrNoop("Riflesso di luce"); }
    TEffectFamily Family() const override { return TEffectFamily::Light; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("light", TrNoop("Luce da"), LightDirectionNames(), 7),
                TEffectParam::Int("count", TrNoop("Numero di riflessi"), 1, 32, 2),
                TEffectParam::Int("size", TrNoop("Misura"), 1, 6, 2),
                TEffectParam::Choice("shape", TrNoop("Forma"),
                                     {TrNoop("Punto"), TrNoop("Tratto"), TrNoop("Tratto curvo")}, 2),
                TEffectParam::Int("spacing", TrNoop("Distanza minima (px)"), 2, 32, 6),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFFFFFFFFu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override { return {ASettings.Colors[5]}; }
    void Render(const TEffectInput& AInput, int32_t, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const auto body = ShapeInsideOutline(AInput);
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(0)));
        // across is the light step turned a quarter turn, so strokes run perpendicular to the
        // light.
        const TPoint across{-step.Y, step.X};
        // Place fills depth with the distance, 1 to 3, from each exposed pixel to the lit edge;
        // the curved mark reads it.
        auto depth = TPixelBuffer::Create(AInput.Width(), AInput.Height());
        const std::vector<TPoint> points = Place(AInput, *depth);
        const int32_t size = AInput.Value(2);
        const auto plot = [&](int32_t x, int32_t y) {
            // Marks are clipped to the body, so they never cover the outline or the background.
            if (body->GetPixel(x, y) != 0) PaintInk(AInput, AOutput, x, y, 0);
        };
        for (const TPoint& p : points) {
            switch (AInput.Value(3)) {
            case 0: {
                // The dot has radius (size - 1)/2, and the r·r + r test widens it: size 3 gives
                // radius 1, and since 1 + 1 <= 2 the full 3×3 block is drawn.
                const int32_t r = (size - 1) / 2;
                for (int32_t j = -r; j <= r; ++j)
                    for (int32_t k = -r; k <= r; ++k)
                        if (k * k + j * j <= r * r + r) plot(p.X + k, p.Y + j);
                break;
            }
            case 1:
                // A stroke of 2·size - 1 pixels centred on the point.
                for (int32_t i = -(size - 1); i <= size - 1; ++i) plot(p.X + i * across.X, p.Y + i * across.Y);
                break;
            default: {
                const uint8_t d = depth->GetPixel(p.X, p.Y);
                // A point with no exposed depth draws only itself; otherwise the mark covers the
                // pixels within radius size that share its depth, i.e. the band at the same
                // distance from the lit edge, which bends with the edge.
                if (d == 0) {
                    plot(p.X, p.Y);
                    break;
                }
                for (int32_t j = -size; j <= size; ++j)
                    for (int32_t k = -size; k <= size; ++k)
                        if (k * k + j * j <= size * size + size && depth->GetPixel(p.X + k, p.Y + j) == d)
                            plot(p.X + k, p.Y + j);
                break;
            }
            }
        }
    }

private:
    // The highlight points in acceptance order; ADepth receives the depth of every exposed pixel.
    static std::vector<TPoint> Place(const TEffectInput& AInput, TPixelBuffer& ADepth)
    {
        struct TCandidate {
            int32_t X;
            int32_t Y;
            int32_t Score;
            uint32_t Tie;
        };
        const auto body = ShapeInsideOutline(AInput);
        const auto out = OutsideMask(*body);
        const TPoint step = LightStep(static_cast<TLightDirection>(AInput.Value(0)));
        const double len = std::sqrt(static_cast<double>(step.X * step.X + step.Y * step.Y));
        const double ux = step.X / len;
        const double uy = step.Y / len;
        double sumX = 0;
        double sumY = 0;
        int64_t count = 0;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x)
                if (body->GetPixel(x, y) != 0) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
        if (count == 0) return {};
        const double cx = sumX / static_cast<double>(count);
        const double cy = sumY / static_cast<double>(count);
        const TRect bounds = AInput.ShapeBounds();
        const double rb = std::max(1.0, std::max(bounds.Width(), bounds.Height()) / 2.0);
        const int32_t seed = SeedOf(AInput);
        std::vector<TCandidate> candidates;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (body->GetPixel(x, y) == 0) continue;
                int32_t depth = 0;
                bool exposed = false;
                // The depth is the first of up to 3 steps towards the light that leaves the body,
                // and pixels deeper than 3 are no candidates. Exposed means that first clear pixel
                // is outside the shape or beyond the border, not in an inner hole.
                for (int32_t l = 1; l <= 3; ++l) {
                    const int32_t px = x + l * step.X;
                    const int32_t py = y + l * step.Y;
                    if (body->GetPixel(px, py) == 0) {
                        depth = l;
                        exposed = out->GetPixel(px, py) != 0 || !body->InBounds(px, py);
                        break;
                    }
                }
                if (depth == 0) continue;
                if (exposed) ADepth.SetPixel(x, y, static_cast<uint8_t>(depth));
                // The score is the position along the light, about ±30 over half the shape's
                // larger side; +100 for exposed pixels so they come first; +4 at depth 2; +1 for
                // each clear pixel on the light side of a 7×7 window. A pixel rb/2 towards the
                // light, exposed, with 10 such neighbours scores 15 + 100 + 10 = 125.
                int32_t score = RoundHalfEven(((x - cx) * ux + (y - cy) * uy) * 30 / rb);
                if (exposed) score += 100;
                if (depth == 2) score += 4;
                for (int32_t m = -3; m <= 3; ++m)
                    for (int32_t n = -3; n <= 3; ++n)
                        if (n * step.X + m * step.Y > 0 && body->GetPixel(x + n, y + m) == 0) ++score;
                candidates.push_back({x, y, score, NoiseHash(x, y, seed, 201)});
            }
        // Highest score first, then the seeded hash, then row-major order, so ties break the same
        // way for a given seed.
        std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
            if (a.Score != b.Score) return a.Score > b.Score;
            if (a.Tie != b.Tie) return a.Tie < b.Tie;
            return RowMajorBefore(a.X, a.Y, b.X, b.Y);
        });
        // Value 1 is the count and value 4 the spacing.
        return AcceptSpaced(candidates, AInput.Value(1), AInput.Value(4));
    }
};

// Loops a halo growing and shrinking between two radii, a brightening of the shape, or both,
// driven by PulseCurve over the frames.
class TPulseEffect : public TEffect {
public:
    std::string Id() const override { return "pulse"; }
    std::string Name() const override { return TrNoop("Pulsazione"); }
    TEffectFamily Family() const override { return TEffectFamily::Light; }
    bool Animated() const override { return true; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("kind", TrNoop("Tipo"),
                                     {TrNoop("Alone che cresce"), TrNoop("La forma si schiarisce"),
                                      TrNoop("Tutti e due")},
                                     2),
                TEffectParam::Int("minRadius", TrNoop("Raggio minimo (px)"), 0, 16, 1),
                TEffectParam::Int("maxRadius", TrNoop("Raggio massimo (px)"), 1, 16, 4),
                TEffectParam::Int("tones", TrNoop("Toni"), 2, 4, 3),
                TEffectParam::Choice("curve", TrNoop("Andamento"),
                                     {TrNoop("Onda"), TrNoop("Battito doppio"), TrNoop("Dente di sega")}, 0),
                TEffectParam::Int("amount", TrNoop("Schiarimento (%)"), 10, 100, 50),
                TEffectParam::Color("inner", TrNoop("Colore vicino alla forma"), 0xFFFFF2B0u),
                TEffectParam::Color("outer", TrNoop("Colore esterno"), 0xFFD9772Bu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Ink 0 is the outer colour and the last ink the inner colour, over Values[3] tones.
        return ToneRamp(ASettings.Colors[7], ASettings.Colors[6], ASettings.Values[3]);
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        // At least one frame is assumed, and negative frames wrap too, so the curve runs through
        // 0..1 once per loop.
        const int32_t frames = AInput.Settings.Frames > 0 ? AInput.Settings.Frames : 1;
        int32_t phase = AFrame % frames;
        if (phase < 0) phase += frames;
        const double b = PulseCurve(AInput.Value(4), static_cast<double>(phase) / frames);
        const int32_t lo = std::min(AInput.Value(1), AInput.Value(2));
        const int32_t hi = std::max(AInput.Value(1), AInput.Value(2));
        // The halo radius: minimum 1 and maximum 4 at brightness 0.5 give 2.5.
        const double e = lo + (hi - lo) * b;
        const int32_t kind = AInput.Value(0);
        const int32_t tones = AInput.Value(3);
        const TAlphaColor inner = AInput.Settings.Colors[6];
        const double amount = AInput.Value(5) / 100.0;
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (AInput.InShape(x, y)) {
                    // Shape pixels are brightened only for kinds 1 and 2, and only while the curve
                    // is above 0.01.
                    if (kind < 1 || b <= 0.01) continue;
                    const uint8_t i0 = AInput.Source().GetPixel(x, y);
                    // Each source colour moves towards the inner colour by brightness times amount
                    // and snaps to the palette; the pixel is written only if that changes its
                    // index and the new index is not 0.
                    const TAlphaColor c = LerpColor(IndexColor(AInput.Palette(), i0), inner, b * amount);
                    const uint8_t i1 = NearestPaletteIndex(AInput.Palette(), c);
                    if (i1 != i0 && i1 != 0) PaintIndex(AInput, AOutput, x, y, i1);
                    continue;
                }
                // Brightening alone skips the halo, and so does a radius under half a pixel.
                if (kind == 1 || e < 0.5) continue;
                const double d = AInput.Distance(x, y);
                if (d > e + 0.01) continue;
                // The halo always uses the dithered transition, from full strength at distance 1
                // towards 0 at distance e + 1.
                const int32_t k = ToneIndex(1 - (d - 1) / e, tones, 0, zone.Left + x, zone.Top + y);
                if (k >= 1) PaintInk(AInput, AOutput, x, y, k - 1);
            }
    }
};

} // namespace

void RegisterLightEffects()
{
    RegisterEffect(std::make_unique<TGlowEffect>());
    RegisterEffect(std::make_unique<TSparkleEffect>());
    RegisterEffect(std::make_unique<TRimLightEffect>());
    RegisterEffect(std::make_unique<THighlightsEffect>());
    RegisterEffect(std::make_unique<TSparkleAnimEffect>());
    RegisterEffect(std::make_unique<TPulseEffect>());
}

} // namespace qm
