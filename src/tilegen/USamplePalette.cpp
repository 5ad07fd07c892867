/*
 * Reduces a sample picture's opaque colours to a small palette and orders that palette into ramps.
 * QuantizeSample collapses the pixels into distinct colours with pixel counts and keeps them
 * unchanged when there are few enough. Otherwise it builds the palette by median cut refined with
 * count-weighted k-means in Oklab (RefinePalette); in automatic mode it tries growing sizes until
 * PaletteFits accepts one. Near-identical entries are then merged, snapped back to exact sample
 * colours, grouped into hue ramps by GroupRamps and renumbered in ramp order. Finally every pixel
 * is mapped through its distinct colour to the nearest entry.
 */
#include "tilegen/USamplePalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "algorithms/UColorQuantize.h"
#include "tilegen/UOklab.h"

namespace qm {

namespace {

// A hue difference below zero wraps by this full turn, so the gaps between hues form a closed
// circle.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Colours whose Oklab chroma falls below this count as greys, and all of them go to the single
// neutral ramp.
constexpr double kGreyChroma = 0.035;
// Largest hue step between neighbours in hue order that still stays in one ramp; a wider step
// starts a new ramp.
constexpr double kRampHueStep = 0.45;

// One distinct sample colour with its Oklab value and the number of pixels that show it.
struct TWeighted {
    TAlphaColor Color = 0;
    TOklab Lab;
    int32_t Count = 0;
};

// Index of the closest entry by squared Oklab distance, the lowest index on ties; an empty palette
// yields 0, so callers check for that case themselves.
size_t NearestEntry(const std::vector<TOklab>& APalette, const TOklab& ALab)
{
    size_t best = 0;
    double bestDist = 0;
    for (size_t i = 0; i < APalette.size(); ++i) {
        const double d = APalette[i].DistanceSq(ALab);
        if (i == 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return best;
}

// Median cut of the distinct colours, each standing for Count pixels in ascending colour order,
// refined by count-weighted k-means in Oklab.
std::vector<TOklab> RefinePalette(const std::vector<TWeighted>& AColors, int32_t K)
{
    // MedianCut receives each colour with its pixel count as weight, and its result seeds the
    // k-means in Oklab.
    std::vector<TColorCount> counts;
    counts.reserve(AColors.size());
    for (const TWeighted& w : AColors) counts.push_back({w.Color, w.Count});
    std::vector<TOklab> palette;
    for (TAlphaColor c : MedianCut(counts, K)) palette.push_back(TOklab::FromColor(c));

    std::vector<size_t> assigned(AColors.size(), SIZE_MAX);
    // At most 12 Lloyd passes. The first pass always updates the centroids, and the loop stops
    // early once no colour changes entry.
    for (int32_t iteration = 0; iteration < 12 && !palette.empty(); ++iteration) {
        bool changed = iteration == 0;
        for (size_t i = 0; i < AColors.size(); ++i) {
            const size_t e = NearestEntry(palette, AColors[i].Lab);
            if (e != assigned[i]) changed = true;
            assigned[i] = e;
        }
        if (!changed) break;
        std::vector<double> sl(palette.size()), sa(palette.size()), sb(palette.size()), sw(palette.size());
        for (size_t i = 0; i < AColors.size(); ++i) {
            const size_t e = assigned[i];
            // Each centroid is the pixel-count-weighted mean, so a colour covering 100 pixels
            // pulls ten times harder than one covering 10.
            const double w = AColors[i].Count;
            sl[e] += w * AColors[i].Lab.L;
            sa[e] += w * AColors[i].Lab.A;
            sb[e] += w * AColors[i].Lab.B;
            sw[e] += w;
        }
        // Entries without colours go; the survivors keep their order and the assignments follow.
        std::vector<TOklab> next;
        std::vector<size_t> renumber(palette.size(), SIZE_MAX);
        for (size_t e = 0; e < palette.size(); ++e) {
            if (sw[e] <= 0) continue;
            renumber[e] = next.size();
            next.push_back(TOklab::Make(sl[e] / sw[e], sa[e] / sw[e], sb[e] / sw[e]));
        }
        // Every assigned entry carries at least one pixel of weight, so each assignment finds its
        // survivor's new number.
        for (size_t& a : assigned) a = renumber[a];
        palette = std::move(next);
    }
    return palette;
}

// A palette fits when no colour holding at least 0.5% of the pixels lies more than 0.06 from its
// nearest entry, and the pixel-weighted mean error is at most 0.02. An empty palette fits only an
// empty sample, and an empty sample fits any palette.
bool PaletteFits(const std::vector<TWeighted>& AColors, const std::vector<TOklab>& APalette)
{
    double total = 0;
    for (const TWeighted& w : AColors) total += w.Count;
    if (total <= 0 || APalette.empty()) return APalette.empty() ? total <= 0 : true;
    double weighted = 0;
    for (const TWeighted& w : AColors) {
        const double err = APalette[NearestEntry(APalette, w.Lab)].Distance(w.Lab);
        if (w.Count >= 0.005 * total && err > 0.06) return false;
        weighted += err * w.Count;
    }
    return weighted / total <= 0.02;
}

// Tolerance is relative 1e-12 with a 1e-12 absolute floor, so hues or lightnesses differing only
// by rounding fall back to index order.
bool NearlyEqual(double A, double B) { return std::abs(A - B) <= std::max(1e-12, 1e-12 * std::min(std::abs(A), std::abs(B))); }

} // namespace

TColorRamps GroupRamps(const std::vector<TAlphaColor>& AColors)
{
    std::vector<TOklab> labs;
    labs.reserve(AColors.size());
    for (TAlphaColor c : AColors) labs.push_back(TOklab::FromColor(c));
    std::vector<size_t> neutral, chromatic;
    // Greys go to one list and the rest to the chromatic list, which is sorted by hue with index
    // order on near ties.
    for (size_t i = 0; i < labs.size(); ++i) (labs[i].Chroma() < kGreyChroma ? neutral : chromatic).push_back(i);
    std::stable_sort(chromatic.begin(), chromatic.end(), [&](size_t X, size_t Y) {
        const double hx = labs[X].Hue(), hy = labs[Y].Hue();
        if (NearlyEqual(hx, hy)) return X < Y;
        return hx < hy;
    });

    TColorRamps ramps;
    // Sorts one group from dark to light by Oklab L (index order on near ties), turns positions
    // into 1-based indices and empties the group.
    auto flush = [&](std::vector<size_t>& AList) {
        if (AList.empty()) return;
        std::stable_sort(AList.begin(), AList.end(), [&](size_t X, size_t Y) {
            if (NearlyEqual(labs[X].L, labs[Y].L)) return X < Y;
            return labs[X].L < labs[Y].L;
        });
        std::vector<uint8_t> ramp;
        for (size_t i : AList) ramp.push_back(static_cast<uint8_t>(i + 1));
        ramps.push_back(std::move(ramp));
        AList.clear();
    };

    const size_t m = chromatic.size();
    if (m > 0) {
        size_t start = 0;
        double widest = -1;
        // Walk from just after the widest circular hue gap. With hues 0.1, 0.3, 1.0 and 6.0 the
        // gaps are 0.2, 0.7, 5.0 and about 0.38 (6.0 round to 0.1), so the walk starts at 6.0. A
        // single colour gets the full turn as its gap and starts at itself.
        for (size_t k = 0; k < m; ++k) {
            const size_t next = (k + 1) % m;
            double gap = kTwoPi;
            if (m > 1) {
                gap = labs[chromatic[next]].Hue() - labs[chromatic[k]].Hue();
                if (gap <= 0) gap += kTwoPi;
            }
            if (gap > widest) {
                widest = gap;
                start = next;
            }
        }
        std::vector<size_t> current;
        // A step above kRampHueStep closes the current ramp. In the example, 6.0, 0.1 and 0.3 form
        // one ramp (steps about 0.38 and 0.2), and 1.0 stands alone after a step of 0.7.
        for (size_t step = 0; step < m; ++step) {
            const size_t colour = chromatic[(start + step) % m];
            if (!current.empty()) {
                double d = labs[colour].Hue() - labs[current.back()].Hue();
                if (d < 0) d += kTwoPi;
                if (d > kRampHueStep) flush(current);
            }
            current.push_back(colour);
        }
        flush(current);
    }
    // The greys form the last ramp.
    flush(neutral);
    return ramps;
}

void QuantizeSample(const TRgbaImage& APicture, int32_t AMaxColors, std::vector<TAlphaColor>& AColors,
                    std::unique_ptr<TPixelBuffer>& AIndices, TColorRamps& ARamps)
{
    // AMaxColors below 1 means automatic with at most 32 colours; any other value is clamped to
    // 2..64, so 1 gives 2 and 100 gives 64.
    const int32_t target = AMaxColors < 1 ? 32 : std::clamp(AMaxColors, 2, 64);
    AIndices = TPixelBuffer::Create(APicture.Width, APicture.Height);
    AColors.clear();
    ARamps.clear();

    std::vector<TAlphaColor> opaque;
    opaque.reserve(APicture.Pixels.size());
    for (TAlphaColor c : APicture.Pixels)
        if (AlphaOf(c) >= 128) opaque.push_back(c | 0xFF000000u);
    if (opaque.empty()) return;
    // Sorting gathers equal colours into runs and leaves the distinct colours ascending, which the
    // per-pixel lower_bound below relies on.
    std::sort(opaque.begin(), opaque.end());
    std::vector<TWeighted> colors;
    for (size_t i = 0; i < opaque.size();) {
        size_t j = i;
        while (j < opaque.size() && opaque[j] == opaque[i]) ++j;
        colors.push_back({opaque[i], TOklab::FromColor(opaque[i]), static_cast<int32_t>(j - i)});
        i = j;
    }
    // The per-pixel list is released once the distinct colours are counted.
    opaque = {};
    const size_t n = colors.size();

    std::vector<TOklab> palette;
    if (static_cast<int64_t>(n) <= target) {
        for (const TWeighted& w : colors) palette.push_back(w.Lab);
    } else if (AMaxColors < 1) {
        // Automatic mode keeps the smallest size from 2 that fits; when none fits, the palette
        // built for the target size stays.
        for (int32_t k = 2; k <= target; ++k) {
            palette = RefinePalette(colors, k);
            if (PaletteFits(colors, palette)) break;
        }
    } else {
        palette = RefinePalette(colors, target);
    }

    // Only a reduced palette is merged. Entries closer than 0.03 in Oklab become their midpoint,
    // the scan restarts after each merge, and it ends when no pair is that close.
    if (static_cast<int64_t>(n) > target) {
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < palette.size() && !merged; ++i)
                for (size_t j = i + 1; j < palette.size() && !merged; ++j)
                    if (palette[i].Distance(palette[j]) < 0.03) {
                        palette[i] = TOklab::Make(0.5 * (palette[i].L + palette[j].L), 0.5 * (palette[i].A + palette[j].A),
                                                  0.5 * (palette[i].B + palette[j].B));
                        palette.erase(palette.begin() + static_cast<std::ptrdiff_t>(j));
                        merged = true;
                    }
        }
    }

    // Colours that survive the reduction unchanged keep their exact value instead of the
    // rounding of the round trip through Oklab.
    std::vector<TAlphaColor> entries;
    for (const TOklab& lab : palette) {
        TAlphaColor c = lab.ToColor(255);
        // An entry takes the exact sample colour closest to it when that colour lies within
        // squared distance 1e-8; otherwise it keeps its rounded Oklab colour.
        double best = 1e-8;
        for (const TWeighted& w : colors) {
            const double d = w.Lab.DistanceSq(lab);
            if (d < best) {
                best = d;
                c = w.Color;
            }
        }
        entries.push_back(c);
    }

    // GroupRamps numbers entries by position. AColors is rebuilt in ramp order, and each ramp is
    // rewritten to the new 1-based indices, with newIndex mapping the old position to the new
    // index. For example, entry 5 met first in the first ramp becomes index 1.
    ARamps = GroupRamps(entries);
    std::vector<uint8_t> newIndex(entries.size(), 0);
    for (auto& ramp : ARamps)
        for (uint8_t& idx : ramp) {
            AColors.push_back(entries[idx - 1u]);
            newIndex[idx - 1u] = static_cast<uint8_t>(AColors.size());
            idx = static_cast<uint8_t>(AColors.size());
        }

    std::vector<TOklab> entryLabs;
    for (TAlphaColor c : entries) entryLabs.push_back(TOklab::FromColor(c));
    // Each distinct colour maps to its nearest entry, measured against the entries' final colours
    // rather than the palette's Oklab values.
    std::vector<uint8_t> colorIndex(n);
    for (size_t i = 0; i < n; ++i) colorIndex[i] = newIndex[NearestEntry(entryLabs, colors[i].Lab)];
    for (int32_t y = 0; y < APicture.Height; ++y) {
        const TAlphaColor* row = APicture.Row(y);
        uint8_t* out = AIndices->RowData(y);
        for (int32_t x = 0; x < APicture.Width; ++x) {
            if (AlphaOf(row[x]) < 128) continue;
            const TAlphaColor c = row[x] | 0xFF000000u;
            // Every opaque pixel's colour is one of the distinct colours, so lower_bound lands on
            // it exactly.
            const auto it = std::lower_bound(colors.begin(), colors.end(), c,
                                             [](const TWeighted& W, TAlphaColor V) { return W.Color < V; });
            out[x] = colorIndex[static_cast<size_t>(it - colors.begin())];
        }
    }
}

} // namespace qm
