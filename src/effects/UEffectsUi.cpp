// The colour and signal family: a palette colour cycle, a band of light sweeping across the
// shape, rising bubbles, dripping drops, comic emotes and an animated outline. Only the colour
// cycle takes pixels; the others add pixels on a layer above.

#include "effects/UEffectsUi.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "algorithms/UTerrainNoise.h"
#include "effects/UEffectHelpersB.h"
#include "effects/UEffectsBuiltin.h"
#include "effects/UEffectsSurface.h"
#include "effects/UEffectTypes.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"

namespace qm {

double RampLuma(TAlphaColor AColor)
{
    // Red sits in bits 16..23, green in 8..15 and blue in 0..7; the top byte is never read, so two
    // colours that differ only there rank the same.
    const double r = (AColor >> 16) & 0xFF;
    const double g = (AColor >> 8) & 0xFF;
    const double b = AColor & 0xFF;
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

std::vector<uint8_t> CycleRamp(const TEffectInput& AInput, int32_t AGroup, int32_t AFrom, int32_t ATo)
{
    const TPalette& palette = AInput.Palette();
    const TPixelBuffer& shape = AInput.Shape();
    const TPixelBuffer& source = AInput.Source();
    // Automatic group choice runs only when AGroup is 0 and the palette has groups. It counts the
    // shape's pixels whose source index FindInGroups places in each group. If no shape pixel
    // belongs to any group, AGroup stays 0 and the shape's own colours are used instead.
    if (AGroup == 0 && palette.GroupCount() > 0) {
        std::vector<int64_t> counts(static_cast<size_t>(palette.GroupCount()), 0);
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (shape.GetPixel(x, y) == 0) continue;
                int32_t group = -1;
                int32_t position = -1;
                if (palette.FindInGroups(source.GetPixel(x, y), group, position) && group >= 0 &&
                    group < palette.GroupCount())
                    ++counts[static_cast<size_t>(group)];
            }
        // The strict greater-than keeps the lower group on a tie: counts {0, 5, 5} give best 1, so
        // AGroup becomes 2.
        int32_t best = -1;
        for (size_t g = 0; g < counts.size(); ++g)
            if (counts[g] > 0 && (best < 0 || counts[g] > counts[static_cast<size_t>(best)]))
                best = static_cast<int32_t>(g);
        if (best >= 0) AGroup = best + 1;
    }
    std::vector<uint8_t> ramp;
    // The group's indices are used in their stored order, with no sorting. An AGroup past
    // GroupCount, or a 0 that found no group, falls through to the shape's own colours.
    if (AGroup >= 1 && AGroup <= palette.GroupCount()) {
        ramp = palette.GetGroup(AGroup - 1).Indices;
    } else {
        // The limit of 255 keeps every index within the 256-entry present table. Index 0 and
        // indices past the palette's count are never collected.
        const int32_t limit = std::min(palette.Count(), 255);
        std::vector<bool> present(256, false);
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                const uint8_t s = source.GetPixel(x, y);
                if (shape.GetPixel(x, y) != 0 && s >= 1 && s <= limit) present[s] = true;
            }
        // The ramp is gathered in ascending index order before the stable sort, which is why
        // colours of equal luma keep the lower index first.
        for (int32_t i = 1; i <= limit; ++i)
            if (present[static_cast<size_t>(i)]) ramp.push_back(static_cast<uint8_t>(i));
        const auto luma = [&](uint8_t AIndex) { return RampLuma(IndexColor(palette, AIndex)); };
        std::stable_sort(ramp.begin(), ramp.end(), [&](uint8_t a, uint8_t b) {
            const double la = luma(a);
            const double lb = luma(b);
            // The tolerance is relative to the smaller luma, with a floor of 1e-12. Lumas this
            // close count as equal, so rounding noise cannot reorder them.
            const double tolerance = std::max(1e-12 * std::min(std::abs(la), std::abs(lb)), 1e-12);
            if (std::abs(la - lb) <= tolerance) return false; // equal: the lower index stays first
            return la < lb;
        });
        // Three colours from dark to light become just the middle and the light one. With one or
        // two colours, the whole ramp is kept.
        if (ramp.size() >= 3) ramp.erase(ramp.begin());
    }
    // An empty ramp comes back empty, and the colour cycle then paints nothing.
    if (ramp.empty()) return ramp;
    const int32_t size = static_cast<int32_t>(ramp.size());
    // Trace with a ramp of 5: AFrom 2 and ATo 0 give lo 1 and hi 4, so entries 2..5 are kept.
    // AFrom 9 clamps lo to 4, leaving one entry. An ATo below AFrom is raised to lo, so at least
    // one entry always remains.
    const int32_t lo = std::clamp(AFrom - 1, 0, std::max(size - 1, 0));
    const int32_t hi = ATo > 0 ? std::clamp(ATo - 1, lo, size - 1) : size - 1;
    return {ramp.begin() + lo, ramp.begin() + hi + 1};
}

namespace {

// The frame is wrapped by EffectMod into the loop of Settings.Frames. A Frames value below 1 is
// treated as 1, so every frame then gives step 0.
int64_t LoopStep(const TEffectInput& AInput, int32_t AFrame)
{
    return EffectMod(AFrame, std::max(AInput.Settings.Frames, 1));
}

// Render is the only place the shape's pixels are taken. Each pixel whose colour is on the ramp is
// removed and repainted with the entry a few slots further along.
class TColorCycleEffect : public TEffect {
public:
    std::string Id() const override { return "color-cycle"; }
    std::string Name() const override { return TrNoop("Ciclo di colori"); }
    TEffectFamily Family() const override { return TEffectFamily::Ui; }
    bool Animated() const override { return true; }
    bool MovesContent() const override { return true; }
    int32_t DefaultFrames() const override { return 6; }
    std::vector<TEffectParam> Params() const override
    {
        // Render reads these by position: Value(0) is group, 1 is direction, 2 is step, 3 is from
        // and 4 is to. Reordering the list changes what each value means.
        return {TEffectParam::Int("group", TrNoop("Gruppo della palette (0 = automatico)"), 0, 32, 0),
                TEffectParam::Choice("direction", TrNoop("Verso"), {TrNoop("Verso i chiari"), TrNoop("Verso gli scuri")},
                                     0),
                TEffectParam::Int("step", TrNoop("Passo per frame"), 1, 4, 1),
                TEffectParam::Int("from", TrNoop("Dal colore n."), 1, 64, 1),
                TEffectParam::Int("to", TrNoop("Al colore n. (0 = l'ultimo)"), 0, 64, 0)};
    }
    // No inks are used: every painted pixel is a palette index taken straight from the ramp.
    std::vector<TAlphaColor> Inks(const TEffectSettings&) const override { return {}; }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const std::vector<uint8_t> ramp = CycleRamp(AInput, AInput.Value(0), AInput.Value(3), AInput.Value(4));
        if (ramp.empty()) return;
        std::vector<int32_t> position(256, -1);
        // Maps each palette index to its slot on the ramp, with -1 for indices not on it. Filling
        // from the back means an index listed twice in a group keeps its earliest slot.
        for (size_t i = ramp.size(); i-- > 0;) position[ramp[i]] = static_cast<int32_t>(i);
        // Trace with step 2, loop frame 3 and a ramp of 4: shift is 6, so a pixel at slot 1 takes
        // slot (6 + 1) mod 4 = 3. "Towards the darks" (value 1) negates the shift, and EffectMod
        // wraps the result back onto the ramp.
        int64_t shift = AInput.Value(2) * LoopStep(AInput, AFrame);
        if (AInput.Value(1) == 1) shift = -shift;
        const int64_t size = static_cast<int64_t>(ramp.size());
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!AInput.InShape(x, y)) continue;
                const int32_t pos = position[AInput.Source().GetPixel(x, y)];
                if (pos < 0) continue;
                // The pixel is marked for removal before being repainted, so the original colour
                // does not remain under the new one. Pixels whose colour is not on the ramp are
                // left untouched.
                AOutput.Remove().SetPixel(x, y, 1);
                PaintIndex(AInput, AOutput, x, y, ramp[static_cast<size_t>(EffectMod(shift + pos, size))]);
            }
    }
};

class TShineSweepEffect : public TEffect {
public:
    std::string Id() const override { return "shine-sweep"; }
    std::string Name() const override { return TrNoop("Luccichio che attraversa"); }
    TEffectFamily Family() const override { return TEffectFamily::Ui; }
    bool Animated() const override { return true; }
    int32_t DefaultFrames() const override { return 12; }
    int32_t DefaultDuration() const override { return 60; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("angle", TrNoop("Angolo (gradi)"), 0, 180, 60),
                TEffectParam::Int("width", TrNoop("Larghezza della banda (px)"), 1, 8, 2),
                TEffectParam::Choice("mode", TrNoop("Luce"),
                                     {TrNoop("Colore scelto"), TrNoop("Schiarimento lungo la rampa")}, 0),
                TEffectParam::Color("color", TrNoop("Colore della luce"), 0xFFFFFFFFu),
                TEffectParam::Int("pass", TrNoop("Passaggio (frame)"), 2, 32, 6),
                TEffectParam::Int("repeats", TrNoop("Passaggi per ciclo"), 1, 3, 1)};
    }
    // Only "chosen colour" mode has an ink, Colors[3]. The ramp mode brightens palette indices
    // directly and needs none.
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        if (ASettings.Values[2] == 0) return {ASettings.Colors[3]};
        return {};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const int64_t frames = std::max(AInput.Settings.Frames, 1);
        // The loop is split into `repeats` cycles, and the band shows only during the first `pass`
        // frames of each cycle. With 12 frames, 1 repeat and pass 6, frames 0..5 sweep and frames
        // 6..11 are blank. A pass longer than the cycle never finishes crossing the shape.
        const int64_t cycle = std::max<int64_t>(1, frames / AInput.Value(5));
        const int64_t a = LoopStep(AInput, AFrame) % cycle;
        const int32_t pass = AInput.Value(4);
        if (a >= pass) return;
        const float theta =
            static_cast<float>(static_cast<double>(static_cast<float>(AInput.Value(0))) * std::numbers::pi / 180);
        const double cs = std::cos(static_cast<double>(theta));
        const double sn = std::sin(static_cast<double>(theta));
        // Projects a pixel onto the axis rotated by the angle. The band is every shape pixel whose
        // projection lies within w of h.
        const auto m = [&](int32_t x, int32_t y) { return x * cs - y * sn; };
        double lo = 0;
        double hi = 0;
        bool first = true;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x)
                if (AInput.InShape(x, y)) {
                    const double v = m(x, y);
                    // lo and hi end up as the smallest and largest projection over the shape. The
                    // first flag seeds both from the first shape pixel, not from 0.
                    lo = first ? v : std::min(lo, v);
                    hi = first ? v : std::max(hi, v);
                    first = false;
                }
        const double w = AInput.Value(1) / 2.0;
        // The band centre moves from lo - w to hi + w over `pass` steps, each sampled at its
        // midpoint. Trace with lo 0, hi 10, w 1 and pass 6: a = 0 gives h = -1 + 12 × 0.5 / 6 = 0.
        const double h = lo - w + (hi - lo + 2 * w) * (static_cast<double>(a) + 0.5) / pass;
        const bool chosen = AInput.Value(2) == 0;
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                if (!AInput.InShape(x, y) || std::abs(m(x, y) - h) > w) continue;
                if (chosen)
                    PaintInk(AInput, AOutput, x, y, 0);
                else
                    PaintIndex(AInput, AOutput, x, y, ShadeStep(AInput.Palette(), AInput.Source().GetPixel(x, y), 2));
            }
    }
};

class TBubblesEffect : public TEffect {
public:
    std::string Id() const override { return "bubbles"; }
    std::string Name() const override { return TrNoop("Bolle"); }
    TEffectFamily Family() const override { return TEffectFamily::Ui; }
    bool Animated() const override { return true; }
    bool NeedsShape() const override { return false; }
    int32_t DefaultFrames() const override { return 16; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Bool("fromZone", TrNoop("Da tutta la base della zona"), false),
                TEffectParam::Point("origin", TrNoop("Origine"), TEffectAnchor::ShapeTop),
                TEffectParam::Int("count", TrNoop("Numero"), 1, 30, 6),
                TEffectParam::Int("size", TrNoop("Misura (px)"), 1, 3, 2),
                TEffectParam::Int("speed", TrNoop("Velocità (px per frame)"), 1, 4, 1),
                TEffectParam::Int("sway", TrNoop("Oscillazione (px)"), 0, 3, 1),
                TEffectParam::Color("rim", TrNoop("Colore del bordo"), 0xFF9FD8F0u),
                TEffectParam::Color("shine", TrNoop("Colore del riflesso"), 0xFFFFFFFFu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        // Ink 0 is the rim and ink 1 is the shine.
        return {ASettings.Colors[6], ASettings.Colors[7]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        const int64_t frames = std::max(AInput.Settings.Frames, 1);
        const int64_t t = LoopStep(AInput, AFrame);
        const TPoint origin = AInput.PointOf(1, TEffectAnchor::ShapeTop);
        const TRect bounds = AInput.AreaBounds();
        const int32_t seed = EffectSeed(AInput);
        const int32_t size = AInput.Value(3);
        const int32_t speed = AInput.Value(4);
        const int32_t sway = AInput.Value(5);
        for (int32_t i = 0; i < AInput.Value(2); ++i) {
            const auto n = [&](int32_t k) { return NoiseUnit(i, k, seed, 700); };
            // Each bubble has its own start frame from n(1). c is then its age, 0..frames-1,
            // wrapped so the loop repeats without a jump.
            const int64_t c = EffectMod(t - static_cast<int64_t>(std::floor(n(1) * static_cast<double>(frames))), frames);
            int32_t x0;
            int32_t y0;
            if (AInput.Value(0) != 0) {
                // "From the whole base" spreads starts across the area bounds on its bottom row.
                // Otherwise each bubble starts within -3..3 px of the origin.
                x0 = bounds.Left + FloorInt(n(2) * (bounds.Right - bounds.Left));
                y0 = bounds.Bottom - 1;
            } else {
                x0 = origin.X + RoundHalfEven((n(2) - 0.5) * 6);
                y0 = origin.Y;
            }
            // The sway repeats every 8 frames of age, and n(3) gives each bubble its own phase.
            const int32_t x =
                x0 + RoundHalfEven(sway * std::sin(2 * std::numbers::pi * (static_cast<double>(c) / 8 + n(3))));
            const int32_t y = y0 - static_cast<int32_t>(c) * speed;
            // The radius grows from 0.6 × size at birth towards size on the last frame.
            const double r = size * (0.6 + 0.4 * static_cast<double>(c) / static_cast<double>(frames));
            // On its last frame the bubble pops into four shine pixels, placed diagonally round(r)
            // + 1 away from the centre.
            if (c == frames - 1) {
                const int32_t l = RoundHalfEven(r) + 1;
                PaintInk(AInput, AOutput, x - l, y - l, 1);
                PaintInk(AInput, AOutput, x + l, y - l, 1);
                PaintInk(AInput, AOutput, x - l, y + l, 1);
                PaintInk(AInput, AOutput, x + l, y + l, 1);
            } else if (r < 1) {
                PaintInk(AInput, AOutput, x, y, 0);
            } else {
                // The ring is every pixel whose distance from the centre lies within 0.55 of r,
                // searched in a box padded by one pixel. The shine dot then sits up-left, r/2 from
                // the centre.
                for (int32_t row = FloorInt(y - r) - 1; row <= CeilInt(y + r) + 1; ++row)
                    for (int32_t col = FloorInt(x - r) - 1; col <= CeilInt(x + r) + 1; ++col) {
                        const double dx = col - x;
                        const double dy = row - y;
                        if (std::abs(std::sqrt(dx * dx + dy * dy) - r) < 0.55) PaintInk(AInput, AOutput, col, row, 0);
                    }
                PaintInk(AInput, AOutput, x - RoundHalfEven(r / 2), y - RoundHalfEven(r / 2), 1);
            }
        }
    }
};

class TDripEffect : public TEffect {
public:
    std::string Id() const override { return "drip"; }
    std::string Name() const override { return TrNoop("Gocciolamento"); }
    TEffectFamily Family() const override { return TEffectFamily::Ui; }
    bool Animated() const override { return true; }
    int32_t DefaultFrames() const override { return 12; }
    int32_t DefaultDuration() const override { return 70; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Int("count", TrNoop("Punti di caduta"), 1, 6, 2),
                TEffectParam::Int("distance", TrNoop("Distanza di caduta (px)"), 4, 32, 10),
                TEffectParam::Color("color", TrNoop("Colore delle gocce"), 0xFF5FA8E0u),
                TEffectParam::Color("shine", TrNoop("Colore del riflesso"), 0xFFE0F4FFu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        return {ASettings.Colors[2], ASettings.Colors[3]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        std::vector<TPoint> points;
        // Keeps the lowest shape pixel of each column, giving one drip point per column that holds
        // shape.
        for (int32_t x = 0; x < AInput.Width(); ++x)
            for (int32_t y = AInput.Height() - 1; y >= 0; --y)
                if (AInput.InShape(x, y)) {
                    points.push_back({x, y});
                    break;
                }
        if (points.empty()) return;
        const double phase = FramePhase(AInput, AFrame);
        const int32_t count = AInput.Value(0);
        const int32_t distance = AInput.Value(1);
        const int32_t seed = EffectSeed(AInput);
        const auto plot = [&](int32_t x, int32_t y, int32_t ink) { PaintInk(AInput, AOutput, x, y, ink); };
        for (int32_t j = 0; j < count; ++j) {
            // The hash picks the column, so a drop falls from the same point on every frame. Two
            // drops may share a point.
            const TPoint p = points[NoiseHash(j, seed, 710, 0) % static_cast<uint32_t>(points.size())];
            // Drops are spaced evenly round the loop by j/count, so they do not form and fall
            // together.
            const double b = EffectFrac(phase + static_cast<double>(j) / count);
            // Life of a drop over b: below 0.15 nothing is drawn; up to 0.4 it hangs as 1 pixel,
            // then 2 after 0.3; up to 0.8 it falls; then it splashes. Trace with distance 10 and b
            // 0.6: u is 0.5 and f is round(8 × 0.25) = 2, so the shine is at Y+3 and the drop at
            // Y+4.
            if (b < 0.15) continue;
            if (b < 0.4) {
                plot(p.X, p.Y + 1, 0);
                if (b > 0.3) plot(p.X, p.Y + 2, 0);
            } else if (b < 0.8) {
                const double u = (b - 0.4) / 0.4;
                const int32_t f = RoundHalfEven((distance - 2) * u * u);
                plot(p.X, p.Y + f + 1, 1);
                plot(p.X, p.Y + f + 2, 0);
            } else {
                // g is the landing row. From 0.8 to 0.9 a three-pixel crown is drawn there; after
                // that, two spray pixels sit two columns out.
                const int32_t g = p.Y + distance;
                if (b < 0.9) {
                    plot(p.X - 1, g - 1, 0);
                    plot(p.X + 1, g - 1, 0);
                    plot(p.X, g, 1);
                } else {
                    plot(p.X - 2, g - 2, 1);
                    plot(p.X + 2, g - 2, 1);
                }
            }
        }
    }
};

// In the glyph rows, '#' is ink 0 (fill), 'o' is ink 1 (outline), 'w' is ink 2 (highlight) and '.'
// is left unpainted.
const std::vector<std::string> kHeartGlyph = {".oo.oo.", "o##o##o", "o#w###o", ".o###o.", "..o#o..", "...o..."};
const std::vector<std::string> kSleepGlyph = {"ooooo", "o###o", "oo#oo", "o###o", "ooooo"};
const std::vector<std::string> kExclamationGlyph = {"ooo", "o#o", "o#o", "o#o", "ooo", "o#o", "ooo"};
const std::vector<std::string> kSweatGlyph = {".o..", "o#o.", "o##o", "o#wo", "o##o", ".oo."};

class TEmoteEffect : public TEffect {
public:
    std::string Id() const override { return "emote"; }
    std::string Name() const override { return TrNoop("Emote"); }
    TEffectFamily Family() const override { return TEffectFamily::Ui; }
    bool Animated() const override { return true; }
    bool NeedsShape() const override { return false; }
    int32_t DefaultDuration() const override { return 120; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("kind", TrNoop("Tipo"),
                                     {TrNoop("Cuori"), TrNoop("Zzz"), TrNoop("Punto esclamativo"),
                                      TrNoop("Goccia di sudore")},
                                     0),
                TEffectParam::Choice("scale", TrNoop("Misura"), {TrNoop("1×"), TrNoop("2×")}, 0),
                TEffectParam::Point("point", TrNoop("Posizione"), TEffectAnchor::ShapeTop),
                TEffectParam::Bool("customColor", TrNoop("Colore diverso"), false),
                TEffectParam::Color("color", TrNoop("Colore"), 0xFFE8455Au).When("customColor"),
                TEffectParam::Color("outline", TrNoop("Colore del contorno"), 0xFF1A1C2Cu)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        static constexpr TAlphaColor kFills[4] = {0xFFE8455Au, 0xFFE8EEF6u, 0xFFF2D24Eu, 0xFF7FC8FFu};
        // The fill is chosen by kind from kFills unless "customColor" (Values[3]) is on. The kind
        // is clamped to 0..3 so it cannot index past the table.
        const TAlphaColor fill = ASettings.Values[3] != 0 ? ASettings.Colors[4]
                                                          : kFills[std::clamp(ASettings.Values[0], 0, 3)];
        return {fill, ASettings.Colors[5], 0xFFFFFFFFu};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        // s is the pixel size of one glyph cell: 1 or 2.
        const int32_t s = AInput.Value(1) + 1;
        const TPoint point = AInput.PointOf(2, TEffectAnchor::ShapeTop);
        const double phase = FramePhase(AInput, AFrame);
        const auto glyph = [&](const std::vector<std::string>& ARows, int32_t X, int32_t Y) {
            const int32_t n = static_cast<int32_t>(ARows.size());
            const int32_t w = static_cast<int32_t>(ARows[0].size());
            for (int32_t m = 0; m < n; ++m)
                for (int32_t k = 0; k < w; ++k) {
                    const char c = ARows[static_cast<size_t>(m)][static_cast<size_t>(k)];
                    const int32_t ink = c == '#' ? 0 : c == 'o' ? 1 : c == 'w' ? 2 : -1;
                    if (ink < 0) continue;
                    // Glyphs are centred on X and sit with their bottom row just above Y. Trace
                    // with the heart (7 wide, 6 rows) at s 2 and X 10: columns start at 3, and the
                    // top is Y - 12.
                    const int32_t left = X - (w * s) / 2 + k * s;
                    const int32_t top = Y - n * s + m * s;
                    for (int32_t y = top; y < top + s; ++y)
                        for (int32_t x = left; x < left + s; ++x) PaintInk(AInput, AOutput, x, y, ink);
                }
        };
        switch (AInput.Value(0)) {
        case 0:
            // The two hearts are half a loop apart, start 3·s left and right of the point, and
            // rise 8·s while swaying. Each is hidden for the last 15% of its cycle.
            for (int32_t i = 0; i < 2; ++i) {
                const double b = EffectFrac(phase + i / 2.0);
                if (b > 0.85) continue;
                glyph(kHeartGlyph, (6 * i - 3) * s + point.X + RoundHalfEven(std::sin(2 * std::numbers::pi * b) * s),
                      point.Y - RoundHalfEven(b * 8 * s));
            }
            break;
        case 1:
            // The three Zzz glyphs appear one by one as the phase passes 0, 0.25 and 0.5. They
            // step up and to the right, and all drift up 2·s over the loop.
            for (int32_t i = 0; i < 3; ++i)
                if (i * 0.25 <= phase)
                    glyph(kSleepGlyph, point.X + 4 * i * s, point.Y - 5 * i * s - RoundHalfEven(2 * phase * s));
            break;
        case 2:
            // |sin(4π·phase)| has two humps between 0 and 0.5, so the mark hops twice and then
            // rests for the second half of the loop.
            glyph(kExclamationGlyph, point.X,
                  phase < 0.5 ? point.Y - RoundHalfEven(3 * s * std::abs(std::sin(4 * std::numbers::pi * phase)))
                              : point.Y);
            break;
        default:
            // The sweat drop, or any kind past 2, slides down 3·s over the loop, set right of and
            // below the point.
            glyph(kSweatGlyph, point.X + 6 * s, point.Y + 4 * s + RoundHalfEven(3 * phase * s));
            break;
        }
    }
};

class TOutlineAnimEffect : public TEffect {
public:
    std::string Id() const override { return "outline-anim"; }
    std::string Name() const override { return TrNoop("Contorno animato"); }
    TEffectFamily Family() const override { return TEffectFamily::Ui; }
    bool Animated() const override { return true; }
    int32_t DefaultDuration() const override { return 90; }
    std::vector<TEffectParam> Params() const override
    {
        return {TEffectParam::Choice("kind", TrNoop("Tipo"), {TrNoop("Pulsante"), TrNoop("Tratteggio che scorre")}, 0),
                TEffectParam::Int("width", TrNoop("Spessore (px)"), 1, 2, 1),
                TEffectParam::Int("speed", TrNoop("Velocità"), 1, 4, 1),
                TEffectParam::Color("color1", TrNoop("Primo colore"), 0xFFFFF27Au),
                TEffectParam::Color("color2", TrNoop("Secondo colore"), 0xFFE8455Au)};
    }
    std::vector<TAlphaColor> Inks(const TEffectSettings& ASettings) const override
    {
        return {ASettings.Colors[3], ASettings.Colors[4]};
    }
    void Render(const TEffectInput& AInput, int32_t AFrame, TEffectOutput& AOutput) const override
    {
        if (!AInput.HasShape()) return;
        const int32_t w = AInput.Value(1);
        const int32_t speed = AInput.Value(2);
        // speed scales the phase given to EasePingPong. t drives the dash scroll.
        const double v = EasePingPong(1, FramePhase(AInput, AFrame) * speed);
        const int64_t t = LoopStep(AInput, AFrame);
        const bool dashes = AInput.Value(0) == 1;
        const TRect zone = AInput.Zone();
        for (int32_t y = 0; y < AInput.Height(); ++y)
            for (int32_t x = 0; x < AInput.Width(); ++x) {
                // Only pixels outside the shape are painted, chosen by their distance from it. The
                // 0.01 slack absorbs rounding in Distance.
                if (AInput.InShape(x, y)) continue;
                const double d = AInput.Distance(x, y);
                if (dashes) {
                    if (d > w + 0.01) continue;
                    // The dash pattern runs along diagonals in document coordinates, so it stays
                    // put when the zone moves. Each pair of diagonals shares a value, and t·speed
                    // scrolls it. Testing != 0 rather than == 1 keeps negative q alternating too.
                    const int64_t q = (static_cast<int64_t>(zone.Left) + x + zone.Top + y) / 2 + t * speed;
                    PaintInk(AInput, AOutput, x, y, q % 2 != 0 ? 1 : 0);
                } else {
                    if (d > RoundHalfEven(v) + w + 0.01) continue;
                    // The pulse reaches round(v) + w pixels out. Pixels within 1 px of the shape
                    // take ink 0 while v is at least 0.5, and ink 1 otherwise.
                    PaintInk(AInput, AOutput, x, y, d <= 1.01 && v >= 0.5 ? 0 : 1);
                }
            }
    }
};

} // namespace

void RegisterUiEffects()
{
    RegisterEffect(std::make_unique<TColorCycleEffect>());
    RegisterEffect(std::make_unique<TShineSweepEffect>());
    RegisterEffect(std::make_unique<TBubblesEffect>());
    RegisterEffect(std::make_unique<TDripEffect>());
    RegisterEffect(std::make_unique<TEmoteEffect>());
    RegisterEffect(std::make_unique<TOutlineAnimEffect>());
}

} // namespace qm
