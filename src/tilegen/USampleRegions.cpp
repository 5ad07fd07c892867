/*
 * Reads the layout of a palette-indexed sample by splitting the picture into one to three regions,
 * found by clustering each pixel's local colour histogram. ReadSample builds TLocalHistograms once
 * and tries two and then three clusters with ClusterFeatures. It smooths each candidate with
 * MajorityFilter and keeps it only while the error drops enough and SegmentationValid accepts it.
 * RegionStatistics measures the regions, and Classify picks outer, centre and transition regions,
 * reading them as platform top, island or hole, or folds everything into one region.
 * MirrorSymmetry, EdgeStraightness and BorderProfile measure the picture itself.
 */
#include "tilegen/USampleRegions.h"

#include <algorithm>
#include <functional>

#include "model/ULocalization.h"

namespace qm {

namespace {

// The local colour histogram of every pixel: the share of each index in the square window of
// radius R round it, clipped at the picture's edge. Column counts over the window's rows slide
// down the picture, so the cost per pixel does not depend on R and memory stays at a few rows;
// small pictures keep all vectors after the first pass.
class TLocalHistograms {
public:
    // Every vector is cached only when width × height × bins stays within AKeptValues; a 64×64
    // sample with 9 bins needs 36864 values.
    TLocalHistograms(const TPixelBuffer& AIndices, int32_t ABins, int32_t ARadius, int64_t AKeptValues)
        : FIndices(AIndices), FW(AIndices.Width()), FH(AIndices.Height()), FBins(ABins), FRadius(ARadius)
    {
        FKeep = static_cast<int64_t>(FW) * FH * FBins <= AKeptValues;
    }
    int32_t Bins() const { return FBins; }
    int64_t Count() const { return static_cast<int64_t>(FW) * FH; }

    // Calls AVisit(pixel number, vector) for every pixel in row-major order.
    void ForEach(const std::function<void(int64_t, const double*)>& AVisit)
    {
        const size_t bins = static_cast<size_t>(FBins);
        // Later passes over a filled cache replay it; the first pass fills the cache while
        // computing.
        if (FKeep && !FAll.empty()) {
            for (int64_t i = 0; i < Count(); ++i) AVisit(i, FAll.data() + static_cast<size_t>(i) * bins);
            return;
        }
        if (FKeep) FAll.resize(static_cast<size_t>(Count()) * bins);
        // columns counts each index per column over the window's current rows, and prefix sums
        // those counts along x, so a window's total is the difference of two prefix entries.
        std::vector<int32_t> columns(static_cast<size_t>(FW) * bins, 0);  // [x * bins + v]
        std::vector<int32_t> prefix(static_cast<size_t>(FW + 1) * bins, 0);  // [x * bins + v]
        std::vector<double> row(bins);
        auto addRow = [&](int32_t Y, int32_t ASign) {
            const uint8_t* p = FIndices.RowData(Y);
            for (int32_t x = 0; x < FW; ++x)
                if (p[x] < FBins) columns[static_cast<size_t>(x) * bins + p[x]] += ASign;
        };
        // Rows 0..R-1 are preloaded. The loop then adds row y+R and drops row y-R-1, so at row y
        // the window covers rows max(0, y-R) to min(H-1, y+R). With R = 2, y = 0 covers rows 0..2
        // and y = 3 covers rows 1..5.
        for (int32_t y = 0; y <= std::min(FH - 1, FRadius - 1); ++y) addRow(y, 1);
        for (int32_t y = 0; y < FH; ++y) {
            if (y + FRadius < FH) addRow(y + FRadius, 1);
            if (y - FRadius - 1 >= 0) addRow(y - FRadius - 1, -1);
            const int32_t rows = std::min(FH - 1, y + FRadius) - std::max(0, y - FRadius) + 1;
            for (int32_t x = 0; x < FW; ++x)
                for (size_t v = 0; v < bins; ++v)
                    prefix[static_cast<size_t>(x + 1) * bins + v] =
                        prefix[static_cast<size_t>(x) * bins + v] + columns[static_cast<size_t>(x) * bins + v];
            for (int32_t x = 0; x < FW; ++x) {
                const int32_t left = std::max(0, x - FRadius), right = std::min(FW - 1, x + FRadius);
                // The window size counts every clipped pixel, including any with an index of FBins
                // or above; such pixels add to no bin, so their shares sum below 1.
                const double size = static_cast<double>(rows) * (right - left + 1);
                // Without the cache the vector lives in a row buffer that the next pixel reuses,
                // so a visitor must copy anything it keeps past the call.
                double* out = FKeep ? FAll.data() + (static_cast<size_t>(y) * FW + x) * bins : row.data();
                for (size_t v = 0; v < bins; ++v)
                    out[v] = (prefix[static_cast<size_t>(right + 1) * bins + v] - prefix[static_cast<size_t>(left) * bins + v]) /
                             size;
                AVisit(static_cast<int64_t>(y) * FW + x, out);
            }
        }
    }

private:
    const TPixelBuffer& FIndices;
    int32_t FW, FH, FBins, FRadius;
    bool FKeep = false;
    std::vector<double> FAll;
};

double DistanceSq(const double* A, const double* B, size_t N)
{
    double sum = 0;
    for (size_t i = 0; i < N; ++i) {
        const double d = A[i] - B[i];
        sum += d * d;
    }
    return sum;
}

// K-means of the histograms with farthest-point seeds; returns the total squared error.
double ClusterFeatures(TLocalHistograms& AFeatures, int32_t K, std::vector<uint8_t>& ALabels)
{
    const size_t bins = static_cast<size_t>(AFeatures.Bins());
    const int64_t n = AFeatures.Count();
    // The mean of all vectors is the single centre for K = 1 and the reference the first seed is
    // picked against.
    std::vector<double> mean(bins, 0);
    AFeatures.ForEach([&](int64_t, const double* f) {
        for (size_t v = 0; v < bins; ++v) mean[v] += f[v];
    });
    for (double& m : mean) m /= static_cast<double>(n);

    std::vector<std::vector<double>> centres;
    if (K == 1) {
        centres.push_back(mean);
    } else {
        std::vector<double> best;
        double bestDist = -1;
        // The first seed is the vector farthest from the mean, the first met on ties; later seeds
        // are those farthest from their nearest existing seed.
        AFeatures.ForEach([&](int64_t, const double* f) {
            const double d = DistanceSq(f, mean.data(), bins);
            if (d > bestDist) {
                bestDist = d;
                best.assign(f, f + bins);
            }
        });
        centres.push_back(best);
        // Each vector's distance to its nearest seed is worked out again on every pass rather
        // than kept per pixel: at most two seeds are compared, and memory stays a few rows.
        while (static_cast<int32_t>(centres.size()) < K) {
            bestDist = -1;
            AFeatures.ForEach([&](int64_t, const double* f) {
                double near = DistanceSq(f, centres[0].data(), bins);
                for (size_t c = 1; c < centres.size(); ++c) near = std::min(near, DistanceSq(f, centres[c].data(), bins));
                if (near > bestDist) {
                    bestDist = near;
                    best.assign(f, f + bins);
                }
            });
            centres.push_back(best);
        }
    }

    ALabels.assign(static_cast<size_t>(n), 0);
    double error = 0;
    bool settled = false;
    // Up to 15 Lloyd passes. Each pass assigns every pixel to its nearest centre (lowest index on
    // ties) and sums the squared error against the centres it was assigned with.
    for (int32_t iteration = 0; iteration < 15; ++iteration) {
        bool changed = iteration == 0;
        std::vector<std::vector<double>> sums(centres.size(), std::vector<double>(bins, 0));
        std::vector<int64_t> counts(centres.size(), 0);
        error = 0;
        AFeatures.ForEach([&](int64_t i, const double* f) {
            size_t label = 0;
            double best = 0;
            for (size_t c = 0; c < centres.size(); ++c) {
                const double d = DistanceSq(f, centres[c].data(), bins);
                if (c == 0 || d < best) {
                    best = d;
                    label = c;
                }
            }
            error += best;
            uint8_t& old = ALabels[static_cast<size_t>(i)];
            if (old != label) changed = true;
            old = static_cast<uint8_t>(label);
            for (size_t v = 0; v < bins; ++v) sums[label][v] += f[v];
            ++counts[label];
        });
        // An unchanged pass means the error just summed already belongs to the final centres and
        // labels.
        if (!changed) {
            settled = true;
            break;
        }
        for (size_t c = 0; c < centres.size(); ++c)
            for (size_t v = 0; v < bins; ++v)
                centres[c][v] = counts[c] > 0 ? sums[c][v] / static_cast<double>(counts[c]) : 0;
    }
    // Without settling, the centres moved after the last assignment, so the error is summed again
    // against them.
    if (!settled) {
        error = 0;
        AFeatures.ForEach([&](int64_t i, const double* f) {
            error += DistanceSq(f, centres[ALabels[static_cast<size_t>(i)]].data(), bins);
        });
    }
    return error;
}

// Each pixel votes over its 3×3 neighbourhood in a snapshot taken before the pass, so changes do
// not spread within one pass. It keeps its label when that label ties for the most votes, and
// otherwise takes the lowest label with the most; labels of K or above are not counted. The counts
// hold three labels, so K is at most 3. For example, own label 1 with counts 5, 4, 0 becomes 0,
// while with 4, 4, 1 it stays 1.
void MajorityFilter(TPixelBuffer& ALabels, int32_t K)
{
    const auto before = ALabels.Clone();
    const int32_t w = ALabels.Width(), h = ALabels.Height();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t counts[3] = {0, 0, 0};
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (before->InBounds(x + dx, y + dy)) {
                        const uint8_t l = before->GetPixel(x + dx, y + dy);
                        if (l < K) ++counts[l];
                    }
            const uint8_t own = before->GetPixel(x, y);
            int32_t most = 0;
            for (int32_t l = 0; l < K; ++l) most = std::max(most, counts[l]);
            if (own < K && counts[own] == most) continue;
            for (int32_t l = 0; l < K; ++l)
                if (counts[l] == most) {
                    ALabels.SetPixel(x, y, static_cast<uint8_t>(l));
                    break;
                }
        }
}

// Number of 4-connected components of the pixels equal to AValue and the size of the largest.
void ConnectedComponents(const TPixelBuffer& ABuffer, uint8_t AValue, int32_t& ACount, int64_t& ALargest)
{
    // Flood fill with an explicit stack over the row-major data; each pixel is marked when pushed,
    // so none is counted twice.
    const int32_t w = ABuffer.Width(), h = ABuffer.Height();
    std::vector<char> seen(static_cast<size_t>(w) * h, 0);
    std::vector<int32_t> stack;
    ACount = 0;
    ALargest = 0;
    for (int32_t start = 0; start < w * h; ++start) {
        if (seen[static_cast<size_t>(start)] || ABuffer.Data()[start] != AValue) continue;
        ++ACount;
        int64_t size = 0;
        stack.push_back(start);
        seen[static_cast<size_t>(start)] = 1;
        while (!stack.empty()) {
            const int32_t p = stack.back();
            stack.pop_back();
            ++size;
            const int32_t x = p % w, y = p / w;
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : next) {
                if (q[0] < 0 || q[0] >= w || q[1] < 0 || q[1] >= h) continue;
                const int32_t k = q[1] * w + q[0];
                if (seen[static_cast<size_t>(k)] || ABuffer.Data()[k] != AValue) continue;
                seen[static_cast<size_t>(k)] = 1;
                stack.push_back(k);
            }
        }
        ALargest = std::max(ALargest, size);
    }
}

// A clustering is accepted only when each label is characterised by colours of its own, is big
// enough and lies mostly in one piece.
bool SegmentationValid(const TPixelBuffer& ALabels, const TPixelBuffer& AIndices, int32_t K)
{
    // pairs[v * 3 + l] counts the pixels of colour index v that carry label l.
    std::vector<int64_t> pairs(256 * 3, 0), perLabel(3, 0);
    const size_t n = ALabels.ByteSize();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t l = ALabels.Data()[i];
        if (l >= K) continue;
        ++pairs[static_cast<size_t>(AIndices.Data()[i]) * 3 + l];
        ++perLabel[l];
    }
    std::vector<int64_t> dominated(3, 0);
    // Each colour index is credited to the label holding most of its pixels (lowest label on
    // ties), and that label collects those pixels as dominated.
    for (size_t v = 0; v < 256; ++v) {
        size_t best = 0;
        for (size_t l = 1; l < static_cast<size_t>(K); ++l)
            if (pairs[v * 3 + l] > pairs[v * 3 + best]) best = l;
        dominated[best] += pairs[v * 3 + best];
    }
    // Each label needs at least half its pixels in colours it dominates.
    for (int32_t l = 0; l < K; ++l)
        if (2 * dominated[static_cast<size_t>(l)] < perLabel[static_cast<size_t>(l)]) return false;
    const double area = static_cast<double>(ALabels.Width()) * ALabels.Height();
    for (int32_t l = 0; l < K; ++l) {
        const int64_t pixels = perLabel[static_cast<size_t>(l)];
        // Each label must cover at least 4% of the picture; on 100×100 the limit is 400 pixels, so
        // a label of 300 fails.
        if (static_cast<double>(pixels) < 0.04 * area) return false;
        int32_t components = 0;
        int64_t largest = 0;
        ConnectedComponents(ALabels, static_cast<uint8_t>(l), components, largest);
        // A label's largest 4-connected piece must hold at least 75% of its pixels.
        if (static_cast<double>(largest) < 0.75 * static_cast<double>(pixels)) return false;
    }
    return true;
}

// Bounds start inverted as (w, h, 0, 0) and grow to an exclusive right and bottom, so a label with
// no pixels keeps Left above Right.
std::vector<TSampleRegion> RegionStatistics(const TPixelBuffer& ALabels, const TPixelBuffer& AIndices, int32_t ACount)
{
    const int32_t w = ALabels.Width(), h = ALabels.Height();
    std::vector<TSampleRegion> regions(static_cast<size_t>(ACount));
    std::vector<int64_t> clear(regions.size(), 0), border(regions.size(), 0);
    for (TSampleRegion& r : regions) r.Bounds = TRect{w, h, 0, 0};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t l = ALabels.GetPixel(x, y);
            if (l >= ACount) continue;
            TSampleRegion& r = regions[l];
            ++r.Area;
            // Index 0 marks a transparent pixel, and a region is Transparent when at least half
            // its pixels have it.
            if (AIndices.GetPixel(x, y) == 0) ++clear[l];
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) ++border[l];
            r.Bounds.Left = std::min(r.Bounds.Left, x);
            r.Bounds.Top = std::min(r.Bounds.Top, y);
            r.Bounds.Right = std::max(r.Bounds.Right, x + 1);
            r.Bounds.Bottom = std::max(r.Bounds.Bottom, y + 1);
        }
    for (size_t l = 0; l < regions.size(); ++l) {
        // BorderShare divides by the picture's count of border pixels, 2w + 2h - 4. A 10×10
        // picture has 36, so a region on 9 of them scores 0.25.
        regions[l].BorderShare = static_cast<double>(border[l]) / std::max(1, 2 * w + 2 * h - 4);
        regions[l].Transparent = 2 * clear[l] >= regions[l].Area;
    }
    return regions;
}

// A platform top is checked first, in label order. The first label that covers at least 90% of the
// top row, ends within the upper half (bottom at most (h + 1) / 2) and is not transparent wins,
// and the largest other region by area becomes the centre.
void Classify(TSampleReading& AReading, const TPixelBuffer& AIndices)
{
    const int32_t w = AIndices.Width(), h = AIndices.Height();
    const int32_t count = AReading.Count();
    for (int32_t l = 0; l < count; ++l) {
        const TSampleRegion& r = AReading.Regions[static_cast<size_t>(l)];
        int32_t top = 0;
        for (int32_t x = 0; x < w; ++x)
            if (AReading.Labels->GetPixel(x, 0) == l) ++top;
        if (top >= 0.9 * w && r.Bounds.Bottom <= (h + 1) / 2 && !r.Transparent) {
            AReading.Kind = TSampleKind::PlatformTop;
            AReading.TopBand = r.Bounds.Bottom;
            AReading.Outer = l;
            int32_t centre = -1;
            for (int32_t o = 0; o < count; ++o)
                if (o != l && (centre < 0 || AReading.Regions[static_cast<size_t>(o)].Area >
                                                 AReading.Regions[static_cast<size_t>(centre)].Area))
                    centre = o;
            AReading.Centre = centre;
            return;
        }
    }
    // Otherwise the label touching the border most is the outer one and the other label touching
    // it least is the centre; any remaining label is the transition, and the first met wins ties.
    int32_t outer = 0;
    for (int32_t l = 1; l < count; ++l)
        if (AReading.Regions[static_cast<size_t>(l)].BorderShare > AReading.Regions[static_cast<size_t>(outer)].BorderShare)
            outer = l;
    int32_t centre = -1;
    for (int32_t l = 0; l < count; ++l)
        if (l != outer && (centre < 0 || AReading.Regions[static_cast<size_t>(l)].BorderShare <
                                             AReading.Regions[static_cast<size_t>(centre)].BorderShare))
            centre = l;
    int32_t transition = -1;
    for (int32_t l = 0; l < count; ++l)
        if (l != outer && l != centre) transition = l;

    int64_t measured = 0;
    // Decorative needs both the whole picture and the outer region's interior edges
    // mirror-symmetric at 0.75 or more, with those interior edges covering at least 2% of the
    // picture's area.
    const double outerSymmetry = MirrorSymmetry(AIndices, AReading.Labels.get(), outer, &measured);
    AReading.Decorative = AReading.Symmetry >= 0.75 && outerSymmetry >= 0.75 &&
                          static_cast<double>(measured) >= 0.02 * w * h;
    const TSampleRegion& c = AReading.Regions[static_cast<size_t>(centre)];
    // A centre on more than 10% of the border, or a decorative sample, folds all regions into one
    // covering the whole picture, and every label becomes 0. The folded region is transparent when
    // transparent regions hold at least half the area.
    if (c.BorderShare > 0.1 || AReading.Decorative) {
        TSampleRegion whole;
        int64_t clearArea = 0;
        for (const TSampleRegion& r : AReading.Regions) {
            whole.Area += r.Area;
            if (r.Transparent) clearArea += r.Area;
        }
        whole.BorderShare = 1;
        whole.Transparent = 2 * clearArea >= whole.Area;
        whole.Bounds = TRect{0, 0, w, h};
        AReading.Regions = {whole};
        AReading.Labels->Clear(0);
        return;
    }
    AReading.Outer = outer;
    AReading.Centre = centre;
    AReading.Transition = transition;
    // An opaque centre reads as an island and a transparent one as a hole; the border profile is
    // taken within the centre's own bounds.
    AReading.Kind = c.Transparent ? TSampleKind::Hole : TSampleKind::Island;
    AReading.CentreBounds = c.Bounds;
    AReading.Profile = BorderProfile(*AReading.Mask(centre), c.Bounds);
}

} // namespace

// A buffer of the label map's size holding 1 on ARegion's pixels and 0 elsewhere.
std::unique_ptr<TPixelBuffer> TSampleReading::Mask(int32_t ARegion) const
{
    auto mask = TPixelBuffer::Create(Labels->Width(), Labels->Height());
    for (size_t i = 0; i < Labels->ByteSize(); ++i) mask->Data()[i] = Labels->Data()[i] == ARegion ? 1 : 0;
    return mask;
}

// Only edge pixels, those differing from a 4-neighbour, are measured; with ALabels, only those
// whose 5×5 neighbourhood within the picture lies wholly in ARegion. The result is the smaller of
// the left-right and top-bottom match fractions: 100 edge pixels with 90 and 60 mirror matches
// give 0.6, and no edge pixels give 0.
double MirrorSymmetry(const TPixelBuffer& AIndices, const TPixelBuffer* ALabels, int32_t ARegion, int64_t* AMeasured)
{
    const int32_t w = AIndices.Width(), h = AIndices.Height();
    int64_t measured = 0, leftRight = 0, topBottom = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = AIndices.GetPixel(x, y);
            const bool edge = (x > 0 && AIndices.GetPixel(x - 1, y) != v) || (x + 1 < w && AIndices.GetPixel(x + 1, y) != v) ||
                              (y > 0 && AIndices.GetPixel(x, y - 1) != v) || (y + 1 < h && AIndices.GetPixel(x, y + 1) != v);
            if (!edge) continue;
            if (ALabels) {
                bool inside = true;
                for (int32_t dy = -2; dy <= 2 && inside; ++dy)
                    for (int32_t dx = -2; dx <= 2 && inside; ++dx)
                        if (ALabels->InBounds(x + dx, y + dy) && ALabels->GetPixel(x + dx, y + dy) != ARegion) inside = false;
                if (!inside) continue;
            }
            ++measured;
            if (AIndices.GetPixel(w - 1 - x, y) == v) ++leftRight;
            if (AIndices.GetPixel(x, h - 1 - y) == v) ++topBottom;
        }
    if (AMeasured) *AMeasured = measured;
    return measured > 0 ? static_cast<double>(std::min(leftRight, topBottom)) / static_cast<double>(measured) : 0;
}

// Measures runs of colour change along each row against the row below (horizontal edges) and along
// each column against the next column (vertical edges).
double EdgeStraightness(const TPixelBuffer& AIndices)
{
    const int32_t w = AIndices.Width(), h = AIndices.Height();
    int64_t total = 0, longRuns = 0, directions[2] = {0, 0};
    // Every run adds to the total. Runs over 5 pixels count as long, and runs over 3 count toward
    // their direction, so a run of 4 adds to the total and its direction but not to the long
    // share.
    auto end = [&](int64_t& ARun, int32_t ADirection) {
        if (ARun == 0) return;
        total += ARun;
        if (ARun > 5) longRuns += ARun;
        if (ARun > 3) directions[ADirection] += ARun;
        ARun = 0;
    };
    for (int32_t y = 0; y + 1 < h; ++y) {
        int64_t run = 0;
        for (int32_t x = 0; x < w; ++x) {
            if (AIndices.GetPixel(x, y) != AIndices.GetPixel(x, y + 1))
                ++run;
            else
                end(run, 0);
        }
        end(run, 0);
    }
    for (int32_t x = 0; x + 1 < w; ++x) {
        int64_t run = 0;
        for (int32_t y = 0; y < h; ++y) {
            if (AIndices.GetPixel(x, y) != AIndices.GetPixel(x + 1, y))
                ++run;
            else
                end(run, 1);
        }
        end(run, 1);
    }
    // Both directions must hold at least 10% of the edge length, so a sample of only horizontal
    // stripes scores 0. Otherwise the result is the share of edge length that lies in long runs.
    if (total > 0 && directions[0] >= 0.1 * total && directions[1] >= 0.1 * total)
        return static_cast<double>(longRuns) / static_cast<double>(total);
    return 0;
}

// For each column of ARect this gives the distance from its top and from its bottom to the first
// set mask pixel, and for each row the same from the left and the right. The value is -1 where a
// column or row holds none, and an empty rect gives empty lists.
TBorderProfile BorderProfile(const TPixelBuffer& AMask, const TRect& ARect)
{
    TBorderProfile profile;
    const int32_t w = ARect.Right - ARect.Left, h = ARect.Bottom - ARect.Top;
    if (w <= 0 || h <= 0) return profile;
    auto set = [&](int32_t X, int32_t Y) { return AMask.GetPixel(ARect.Left + X, ARect.Top + Y) != 0; };
    auto firstFrom = [](int32_t ALength, const std::function<bool(int32_t)>& AIsSet) {
        for (int32_t i = 0; i < ALength; ++i)
            if (AIsSet(i)) return i;
        return -1;
    };
    for (int32_t c = 0; c < w; ++c) {
        profile.Top.push_back(firstFrom(h, [&](int32_t i) { return set(c, i); }));
        profile.Bottom.push_back(firstFrom(h, [&](int32_t i) { return set(c, h - 1 - i); }));
    }
    for (int32_t r = 0; r < h; ++r) {
        profile.Left.push_back(firstFrom(w, [&](int32_t i) { return set(i, r); }));
        profile.Right.push_back(firstFrom(w, [&](int32_t i) { return set(w - 1 - i, r); }));
    }
    return profile;
}

std::unique_ptr<TSampleReading> ReadSample(const TPixelBuffer& AIndices, int32_t AColorCount,
                                           int64_t AKeptHistogramValues)
{
    const int32_t w = AIndices.Width(), h = AIndices.Height();
    auto reading = std::make_unique<TSampleReading>();
    reading->Labels = TPixelBuffer::Create(w, h);
    // The window radius is one twelfth of the shorter side, rounded half to even, and at least 2;
    // 48×64 gives 4, and 30×30 gives 2.5, which rounds to 2.
    const int32_t radius = std::max(2, RoundHalfEven(std::min(w, h) / 12.0));
    // One bin per palette index plus one for index 0, so transparent pixels get a share too.
    const int32_t bins = std::clamp(AColorCount, 0, 255) + 1;
    TLocalHistograms features(AIndices, bins, radius, AKeptHistogramValues);

    int32_t regions = 1;
    std::vector<uint8_t> labels;
    double previous = ClusterFeatures(features, 1, labels);
    // Two and then three regions are tried, each only on pictures with at least 16 pixels per
    // region.
    for (int32_t k = 2; k <= 3 && static_cast<int64_t>(w) * h >= 16 * k; ++k) {
        const double error = ClusterFeatures(features, k, labels);
        // A further region must cut the squared error to at most 0.55 of the previous count's
        // error.
        if (error > 0.55 * previous) break;
        previous = error;
        auto candidate = TPixelBuffer::Create(w, h);
        std::copy(labels.begin(), labels.end(), candidate->Data());
        // Two smoothing passes remove speckles before validation.
        MajorityFilter(*candidate, k);
        MajorityFilter(*candidate, k);
        if (!SegmentationValid(*candidate, AIndices, k)) break;
        // Labels are copied only after validation, so a rejected three-region candidate leaves the
        // accepted two-region labels in place.
        reading->Labels->Assign(*candidate);
        regions = k;
    }
    if (regions == 1) reading->Labels->Clear(0);
    reading->Regions = RegionStatistics(*reading->Labels, AIndices, regions);
    reading->CentreBounds = TRect{0, 0, 0, 0};
    reading->Symmetry = MirrorSymmetry(AIndices, nullptr, 0, nullptr);
    reading->Straight = EdgeStraightness(AIndices);
    reading->Decorative = false;
    reading->Geometric = reading->Symmetry >= 0.75 || reading->Straight >= 0.55;
    // Classification needs at least two regions; a single region keeps only the statistics.
    if (regions >= 2) Classify(*reading, AIndices);
    return reading;
}

} // namespace qm
