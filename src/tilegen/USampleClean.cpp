#include "tilegen/USampleClean.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

#include "tilegen/UOklab.h"

namespace qm {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Most distinct colours of a picture of hard pixels: art drawn with a palette, anti-aliased
// edges included, as drawn or enlarged without blur. Noise, blur and compression give far more.
constexpr size_t kPaletteColors = 256;
// Share of a hard-pixel picture's edges (neighbours of different colours) that may stand off a
// grid for the grid to be taken. An enlarged picture has all of them on its grid; art as drawn,
// one screen pixel per art pixel, has its edges everywhere, about half of them off any grid of
// pitch 2 or more.
constexpr double kOffGridLimit = 0.02;

bool Opaque(TAlphaColor AColor) { return AlphaOf(AColor) >= 128; }

// The edge strength times 255, as an integer: the sum of the premultiplied channel differences
// plus 255 times the alpha difference.
int32_t ScaledDifferenceParts(TAlphaColor A, TAlphaColor B, int32_t& AAlphaPart)
{
    const int32_t aa = AlphaOf(A), ab = AlphaOf(B);
    AAlphaPart = std::abs(aa - ab);
    return std::abs(RedOf(A) * aa - RedOf(B) * ab) + std::abs(GreenOf(A) * aa - GreenOf(B) * ab) +
           std::abs(BlueOf(A) * aa - BlueOf(B) * ab);
}

// 0..1020; 0 for equal colours and for two fully transparent pixels.
double PixelDifference(TAlphaColor A, TAlphaColor B)
{
    int32_t alphaPart = 0;
    const int32_t sum = ScaledDifferenceParts(A, B, alphaPart);
    return sum / 255.0 + alphaPart;
}

struct TPeak {
    double Pos = 0;
    double Weight = 0;
};

std::vector<TPeak> FindPeaks(const std::vector<double>& AValues)
{
    std::vector<TPeak> peaks;
    if (AValues.empty()) return peaks;
    double mean = 0;
    for (double v : AValues) mean += v;
    mean /= static_cast<double>(AValues.size());
    if (mean <= 0) return peaks;
    const size_t n = AValues.size();
    for (size_t i = 0; i < n; ++i) {
        const double v = AValues[i];
        const double l = i > 0 ? AValues[i - 1] : -1;
        const double r = i + 1 < n ? AValues[i + 1] : -1;
        if (!(v >= mean && v >= l && v > r)) continue;
        double delta = 0;
        if (i > 0 && i + 1 < n) {
            const double d = l - 2 * v + r;
            if (d != 0) delta = std::clamp(0.5 * (l - r) / d, -0.5, 0.5);
        }
        peaks.push_back({static_cast<double>(i) + 1 + delta, v});
    }
    return peaks;
}

void PeriodPhase(const std::vector<TPeak>& APeaks, double P, double& AStrength, double& APhase)
{
    double c = 0, s = 0, w = 0;
    for (const TPeak& peak : APeaks) {
        const double theta = kTwoPi * peak.Pos / P;
        c += peak.Weight * std::cos(theta);
        s += peak.Weight * std::sin(theta);
        w += peak.Weight;
    }
    if (w <= 0) {
        AStrength = 0;
        APhase = 0;
        return;
    }
    AStrength = std::sqrt(c * c + s * s) / w;
    const double phase = std::atan2(s, c) / kTwoPi * P;
    APhase = phase - std::floor(phase / P) * P;
}

double Luma(TAlphaColor AColor) { return 0.299 * RedOf(AColor) + 0.587 * GreenOf(AColor) + 0.114 * BlueOf(AColor); }

double BlockResidual(const TRgbaImage& AImage, double P, double APhaseX, double APhaseY)
{
    if (P < 3.3) return -1;
    double sum = 0, sumSq = 0;
    int64_t count = 0;
    for (TAlphaColor c : AImage.Pixels)
        if (Opaque(c)) {
            const double y = Luma(c);
            sum += y;
            sumSq += y * y;
            ++count;
        }
    if (count < 2) return -1;
    const double mean = sum / static_cast<double>(count);
    const double variance = sumSq / static_cast<double>(count) - mean * mean;
    if (variance <= 1e-6) return 0;

    const int32_t w = AImage.Width, h = AImage.Height;
    const double y0 = APhaseY - std::ceil(APhaseY / P) * P;
    const double x0 = APhaseX - std::ceil(APhaseX / P) * P;
    double error = 0;
    int64_t k = 0;
    for (int32_t j = 0;; ++j) {
        const double cy = y0 + j * P;
        if (cy + P > h) break;
        const int32_t top = std::max(0, CeilInt(cy + 0.3 * P));
        const int32_t bottom = std::min(h - 1, FloorInt(cy + P - 0.3 * P));
        for (int32_t i = 0;; ++i) {
            const double cx = x0 + i * P;
            if (cx + P > w) break;
            const int32_t left = std::max(0, CeilInt(cx + 0.3 * P));
            const int32_t right = std::min(w - 1, FloorInt(cx + P - 0.3 * P));
            double s = 0, sq = 0;
            int64_t n = 0;
            for (int32_t y = top; y <= bottom; ++y)
                for (int32_t x = left; x <= right; ++x) {
                    const TAlphaColor c = AImage.GetPixel(x, y);
                    if (!Opaque(c)) continue;
                    const double l = Luma(c);
                    s += l;
                    sq += l * l;
                    ++n;
                }
            if (n >= 2) {
                k += n;
                error += sq - s * s / static_cast<double>(n);
            }
        }
    }
    if (k == 0) return -1;
    return std::sqrt(std::max(0.0, error / static_cast<double>(k)) / variance);
}

double GridContrast(const std::vector<double>& AProfile, double P, double APhase)
{
    if (P < 3) return -1;
    double onSum = 0, offSum = 0;
    int64_t onCount = 0, offCount = 0;
    for (size_t i = 0; i < AProfile.size(); ++i) {
        const double u = static_cast<double>(i) + 1 - APhase;
        const double t = u - std::floor(u / P) * P;
        const double d = std::min(t, P - t);
        if (d <= std::max(0.75, 0.15 * P)) {
            onSum += AProfile[i];
            ++onCount;
        } else if (d >= 0.3 * P) {
            offSum += AProfile[i];
            ++offCount;
        }
    }
    if (onCount == 0 || offCount == 0 || onSum <= 0) return -1;
    return (offSum / static_cast<double>(offCount)) / (onSum / static_cast<double>(onCount));
}

double WrapOffset(double AValue, double P)
{
    double r = AValue - std::floor(AValue / P) * P;
    if (r > P / 2) r -= P;
    return r;
}

// The pixels of ring AK of the picture, in ring order.
std::vector<TAlphaColor> Ring(const TRgbaImage& AImage, int32_t AK)
{
    std::vector<TAlphaColor> ring;
    const int32_t w = AImage.Width, h = AImage.Height;
    if (AK < 0 || w - 1 - AK < AK || h - 1 - AK < AK) return ring;
    for (int32_t x = AK; x <= w - 1 - AK; ++x) ring.push_back(AImage.GetPixel(x, AK));
    for (int32_t x = AK; x <= w - 1 - AK; ++x) ring.push_back(AImage.GetPixel(x, h - 1 - AK));
    for (int32_t y = AK + 1; y <= h - 2 - AK; ++y) {
        ring.push_back(AImage.GetPixel(AK, y));
        ring.push_back(AImage.GetPixel(w - 1 - AK, y));
    }
    return ring;
}

bool RingMean(const std::vector<TAlphaColor>& ARing, TOklab& AMean)
{
    if (ARing.empty()) return false;
    double l = 0, a = 0, b = 0;
    for (TAlphaColor c : ARing) {
        if (!Opaque(c)) return false;
        const TOklab lab = TOklab::FromColor(c);
        l += lab.L;
        a += lab.A;
        b += lab.B;
    }
    const double n = static_cast<double>(ARing.size());
    AMean = TOklab::Make(l / n, a / n, b / n);
    return true;
}

// Whether the picture's opaque pixels hold at most ALimit distinct colours.
bool HasFewColors(const TRgbaImage& AImage, size_t ALimit)
{
    std::unordered_set<TAlphaColor> seen;
    TAlphaColor last = 0;
    for (const TAlphaColor c : AImage.Pixels) {
        if (c == last || !Opaque(c)) continue;
        last = c;
        if (seen.insert(c).second && seen.size() > ALimit) return false;
    }
    return true;
}

int64_t CountNear(const std::vector<TAlphaColor>& ARing, const TOklab& AMean, double ALimit)
{
    int64_t n = 0;
    for (TAlphaColor c : ARing)
        if (TOklab::FromColor(c).Distance(AMean) <= ALimit) ++n;
    return n;
}

// How many neighbours differ across each boundary between pixels: AColumns[i] between columns
// i and i + 1, ARows[i] between rows i and i + 1.
void EdgeCounts(const TRgbaImage& AImage, std::vector<double>& AColumns, std::vector<double>& ARows)
{
    const int32_t w = AImage.Width, h = AImage.Height;
    AColumns.assign(static_cast<size_t>(std::max(0, w - 1)), 0);
    ARows.assign(static_cast<size_t>(std::max(0, h - 1)), 0);
    for (int32_t y = 0; y < h; ++y) {
        const TAlphaColor* row = AImage.Row(y);
        const TAlphaColor* below = y + 1 < h ? AImage.Row(y + 1) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            if (x + 1 < w && PixelDifference(row[x], row[x + 1]) > 0) ++AColumns[static_cast<size_t>(x)];
            if (below && PixelDifference(row[x], below[x]) > 0) ++ARows[static_cast<size_t>(y)];
        }
    }
}

// A grid of a whole pitch K holds the boundaries b (between pixels b - 1 and b) with the same
// remainder b mod K: the remainder that holds the most of AProfile (AProfile[i] lies at boundary
// i + 1; the smallest remainder of equals) becomes APhase; answers the strength left off it.
double AlignWholePitch(const std::vector<double>& AProfile, int32_t K, double& APhase)
{
    std::vector<double> held(static_cast<size_t>(K), 0);
    double total = 0;
    for (size_t i = 0; i < AProfile.size(); ++i) {
        held[(i + 1) % static_cast<size_t>(K)] += AProfile[i];
        total += AProfile[i];
    }
    const auto best = std::max_element(held.begin(), held.end());
    APhase = static_cast<double>(best - held.begin());
    return std::max(0.0, total - *best);
}

// A grid of a fractional pitch P with lines at APhase + k P, each line holding the boundary
// nearest to it, as an enlargement by a fraction puts its hard edges: of the phases within a
// quarter pixel of the fitted APhase (in steps of 0.05), the one whose lines hold the most of
// AProfile, the nearest to APhase of equals, becomes APhase; answers the strength left off it.
double AlignFractionalPitch(const std::vector<double>& AProfile, double P, double& APhase)
{
    double total = 0;
    for (const double v : AProfile) total += v;
    const auto offGrid = [&](double APhaseTried) {
        double held = 0;
        const double first = APhaseTried - std::ceil(APhaseTried / P) * P;
        for (double line = first; line - 0.5 < static_cast<double>(AProfile.size()); line += P) {
            const int32_t b = FloorInt(line + 0.5);
            if (b >= 1 && b <= static_cast<int32_t>(AProfile.size())) held += AProfile[static_cast<size_t>(b - 1)];
        }
        return total - held;
    };
    const double fitted = APhase;
    double best = offGrid(fitted);
    for (int32_t k = 1; k <= 5; ++k)
        for (const double phase : {fitted - 0.05 * k, fitted + 0.05 * k}) {
            const double off = offGrid(phase);
            if (off < best - 1e-9) {
                best = off;
                APhase = phase - std::floor(phase / P) * P;
            }
        }
    return std::max(0.0, best);
}

} // namespace

double ThinLineShare(const TRgbaImage& AImage)
{
    const int32_t w = AImage.Width, h = AImage.Height;
    if (w < 5 || h < 5) return 0;
    // The 90th percentile of the positive differences, from a histogram of their exact integer
    // form, so a large picture needs no list of every edge.
    constexpr int32_t kKeys = 3 * 255 * 255 + 255 * 255 + 1;
    std::vector<int64_t> histogram(kKeys, 0);
    int64_t n = 0;
    auto note = [&](TAlphaColor A, TAlphaColor B) {
        int32_t alphaPart = 0;
        const int32_t sum = ScaledDifferenceParts(A, B, alphaPart);
        if (sum == 0 && alphaPart == 0) return;
        ++histogram[static_cast<size_t>(sum + 255 * alphaPart)];
        ++n;
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (x + 1 < w) note(AImage.GetPixel(x, y), AImage.GetPixel(x + 1, y));
            if (y + 1 < h) note(AImage.GetPixel(x, y), AImage.GetPixel(x, y + 1));
        }
    if (n == 0) return 0;
    const int64_t position = std::min(n - 1, (9 * n) / 10);
    int64_t seen = 0;
    int32_t key = 0;
    for (; key < kKeys; ++key) {
        seen += histogram[static_cast<size_t>(key)];
        if (seen > position) break;
    }
    const double threshold = 0.3 * (key / 255.0);

    double total = 0, thin = 0;
    std::vector<TAlphaColor> q;
    std::vector<double> d;
    std::vector<char> marked;
    auto line = [&]() {
        const size_t len = q.size();
        if (len < 2) return;
        d.assign(len - 1, 0);
        marked.assign(len - 1, 0);
        for (size_t i = 0; i + 1 < len; ++i) d[i] = PixelDifference(q[i], q[i + 1]);
        for (size_t i = 1; i + 1 < len; ++i) {
            if (!(d[i - 1] >= threshold && d[i] >= threshold)) continue;
            const double m = 0.5 * std::min(d[i - 1], d[i]);
            if (m > PixelDifference(q[i - 1], q[i + 1]) && (i < 2 || m > d[i - 2]) && (i + 3 > len || m > d[i + 1])) {
                marked[i - 1] = 1;
                marked[i] = 1;
            }
        }
        for (size_t i = 0; i + 1 < len; ++i)
            if (d[i] >= threshold) {
                total += d[i];
                if (marked[i]) thin += d[i];
            }
    };
    for (int32_t y = 0; y < h; ++y) {
        q.assign(AImage.Row(y), AImage.Row(y) + w);
        line();
    }
    for (int32_t x = 0; x < w; ++x) {
        q.clear();
        for (int32_t y = 0; y < h; ++y) q.push_back(AImage.GetPixel(x, y));
        line();
    }
    return total > 0 ? thin / total : 0;
}

TPixelPitch DetectPixelPitch(const TRgbaImage& AImage)
{
    const int32_t w = AImage.Width, h = AImage.Height;
    if (w < 24 || h < 24) return TPixelPitch::None();
    std::vector<double> profileX(static_cast<size_t>(w - 1), 0), profileY(static_cast<size_t>(h - 1), 0);
    for (int32_t y = 0; y < h; ++y) {
        const TAlphaColor* row = AImage.Row(y);
        const TAlphaColor* below = y + 1 < h ? AImage.Row(y + 1) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            if (x + 1 < w) profileX[static_cast<size_t>(x)] += PixelDifference(row[x], row[x + 1]);
            if (below) profileY[static_cast<size_t>(y)] += PixelDifference(row[x], below[x]);
        }
    }
    const std::vector<TPeak> peaksX = FindPeaks(profileX), peaksY = FindPeaks(profileY);
    double wx = 0, wy = 0;
    for (const TPeak& p : peaksX) wx += p.Weight;
    for (const TPeak& p : peaksY) wy += p.Weight;
    if (wx + wy <= 0) return TPixelPitch::None();
    if (ThinLineShare(AImage) > 0.15) return TPixelPitch::None();
    const bool hard = HasFewColors(AImage, kPaletteColors);
    std::vector<double> edgesX, edgesY;
    if (hard) EdgeCounts(AImage, edgesX, edgesY);
    double edgeTotal = 0;
    for (const std::vector<double>* profile : {&edgesX, &edgesY})
        for (const double v : *profile) edgeTotal += v;
    // A period of the edge peaks is confirmed by the pixels (cell residual, grid contrast) from a
    // pitch of 3.3 up, in a picture of any size. Below that a picture of smooth colours is read
    // from its peaks alone, which is trusted in a small picture only: its search goes down to a
    // hundredth of the longer side, and never below 1.5. Hard pixels confirm or refute a grid by
    // their edges at any pitch, so their search starts at 1.5 at every size.
    const double pmin = hard ? 1.5 : std::max(1.5, std::min(3.3, std::max(w, h) / 100.0));
    const double pmax = std::min(w, h) / 12.0;
    if (pmin > pmax) return TPixelPitch::None();

    // Hard pixels enlarged by a whole factor: the largest block whose grid, at the best remainder
    // along each axis, holds (nearly) every edge, so that every run of one colour is a whole
    // number of blocks. The peaks below may look periodic at some other pitch, a fraction near
    // the block or, for art as drawn, anything from 2 to 3.
    if (hard && edgeTotal > 0)
        for (int32_t k = FloorInt(pmax); k >= std::max(2, CeilInt(pmin)); --k) {
            double fx = 0, fy = 0;
            const double off = (AlignWholePitch(edgesX, k, fx) + AlignWholePitch(edgesY, k, fy)) / edgeTotal;
            if (off <= kOffGridLimit) return TPixelPitch{static_cast<double>(k), fx, fy, 1 - off, true};
        }

    const int32_t count = FloorInt((pmax - pmin) / 0.01) + 1;
    std::vector<double> period(static_cast<size_t>(count)), score(period.size()), phaseX(period.size()),
        phaseY(period.size());
    auto measure = [&](double P, double& AScore, double& APhaseX, double& APhaseY) {
        double sx = 0, sy = 0;
        PeriodPhase(peaksX, P, sx, APhaseX);
        PeriodPhase(peaksY, P, sy, APhaseY);
        AScore = (sx * wx + sy * wy) / (wx + wy);
    };
    for (int32_t i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        period[k] = pmin + 0.01 * i;
        measure(period[k], score[k], phaseX[k], phaseY[k]);
    }

    int32_t i = count - 1;
    while (i >= 0) {
        if (score[static_cast<size_t>(i)] < 0.7) {
            --i;
            continue;
        }
        int32_t best = i;
        int32_t m = i;
        while (m >= 0 && period[static_cast<size_t>(m)] >= 0.97 * period[static_cast<size_t>(i)]) {
            if (score[static_cast<size_t>(m)] > score[static_cast<size_t>(best)]) best = m;
            --m;
        }
        double p = period[static_cast<size_t>(best)], s = score[static_cast<size_t>(best)];
        double fx = phaseX[static_cast<size_t>(best)], fy = phaseY[static_cast<size_t>(best)];
        const int32_t whole = RoundHalfEven(p);
        if (std::abs(p - whole) <= 0.04) {
            p = whole;
            measure(p, s, fx, fy);
        }
        // Below a pitch of 3.3 neither the residual nor the contrast measures anything. A picture
        // of hard pixels whose whole pitch was not found above has a fractional one of 2 or more
        // whose lines hold (nearly) all of its edges, or none: a finer grid cannot be told from
        // the drawing itself, which is then read pixel by pixel.
        double offGrid = 0;
        if (hard) {
            if (p < 2 || p == std::round(p)) {
                i = m;
                continue;
            }
            offGrid = AlignFractionalPitch(edgesX, p, fx) + AlignFractionalPitch(edgesY, p, fy);
            offGrid = edgeTotal > 0 ? offGrid / edgeTotal : 0;
        }
        const double residual = BlockResidual(AImage, p, fx, fy);
        const double contrast = std::max(GridContrast(profileX, p, fx), GridContrast(profileY, p, fy));
        if (residual < 0.35 && contrast < 0.85 && offGrid <= kOffGridLimit)
            return TPixelPitch{p, fx, fy, std::min(1.0, s), true};
        i = m;
    }
    return TPixelPitch::None();
}

TRgbaImage DownsampleToGrid(const TRgbaImage& AImage, const TPixelPitch& APitch, double ACoverage)
{
    const int32_t w = AImage.Width, h = AImage.Height;
    const double p = std::max(1.0, APitch.Pitch);
    const double ox = WrapOffset(APitch.OffsetX, p), oy = WrapOffset(APitch.OffsetY, p);
    const int32_t columns = std::max(1, FloorInt((w - ox) / p + 0.5 - 1e-9));
    const int32_t rows = std::max(1, FloorInt((h - oy) / p + 0.5 - 1e-9));
    TRgbaImage result(columns, rows);
    if (w <= 0 || h <= 0) return result;
    const double half = std::max(0.5, p * ACoverage / 2);
    auto window = [half](double ACentre, int32_t ALimit, int32_t& AFirst, int32_t& ALast) {
        AFirst = std::max(0, CeilInt(ACentre - half - 0.5));
        ALast = std::min(ALimit - 1, FloorInt(ACentre + half - 0.5));
        if (AFirst > ALast) AFirst = ALast = std::clamp(FloorInt(ACentre), 0, ALimit - 1);
    };
    for (int32_t r = 0; r < rows; ++r) {
        int32_t top = 0, bottom = 0;
        window(oy + (r + 0.5) * p, h, top, bottom);
        for (int32_t c = 0; c < columns; ++c) {
            int32_t left = 0, right = 0;
            window(ox + (c + 0.5) * p, w, left, right);
            double l = 0, a = 0, b = 0;
            int64_t opaque = 0;
            const int64_t all = static_cast<int64_t>(bottom - top + 1) * (right - left + 1);
            for (int32_t y = top; y <= bottom; ++y)
                for (int32_t x = left; x <= right; ++x) {
                    const TAlphaColor color = AImage.GetPixel(x, y);
                    if (!Opaque(color)) continue;
                    const TOklab lab = TOklab::FromColor(color);
                    l += lab.L;
                    a += lab.A;
                    b += lab.B;
                    ++opaque;
                }
            if (opaque > 0 && 2 * opaque >= all) {
                const double k = static_cast<double>(opaque);
                result.Row(r)[c] = TOklab::Make(l / k, a / k, b / k).ToColor(255);
            }
        }
    }
    return result;
}

int32_t DetectFrame(const TRgbaImage& AImage, int32_t AMaxDepth)
{
    const int32_t w = AImage.Width, h = AImage.Height;
    int32_t result = 0;
    for (int32_t k = 0; k < AMaxDepth; ++k) {
        if (w - 2 * (k + 1) < 6 || h - 2 * (k + 1) < 6) break;
        const std::vector<TAlphaColor> ring = Ring(AImage, k);
        TOklab mean;
        if (!RingMean(ring, mean)) break;
        if (static_cast<double>(CountNear(ring, mean, 0.05)) < 0.9 * static_cast<double>(ring.size())) break;
        const std::vector<TAlphaColor> inner = Ring(AImage, k + 1);
        TOklab innerMean;
        const bool innerOk = RingMean(inner, innerMean);
        if (innerOk && innerMean.Distance(mean) < 0.08 &&
            2 * CountNear(inner, mean, 0.05) >= static_cast<int64_t>(inner.size()))
            break;
        result = k + 1;
        if (k + 1 < AMaxDepth && !(innerOk && innerMean.Distance(mean) <= 0.05)) break;
    }
    return result;
}

std::unique_ptr<TCleanSample> CleanSample(const TRgbaImage& AImage, const TSampleCleanOptions& AOptions)
{
    auto sample = std::make_unique<TCleanSample>();
    TPixelPitch pitch;
    double coverage = 0.5;
    if (AOptions.Pitch > 0) {
        pitch = TPixelPitch::Manual(AOptions.Pitch, AOptions.OffsetX, AOptions.OffsetY);
        sample->PitchInfo = pitch;
    } else {
        pitch = DetectPixelPitch(AImage);
        sample->PitchInfo = pitch;
        if (!pitch.Detected) {
            const int32_t longer = std::max(AImage.Width, AImage.Height);
            int32_t side = AOptions.ArtSide;
            // A large picture without a grid is taken for a smooth one (a photo, or art scaled
            // with blur) and read at 32 art pixels; one of a palette's few colours is art drawn
            // pixel by pixel, read as it is.
            if (side < 1 && longer > 64 && !HasFewColors(AImage, kPaletteColors)) side = 32;
            if (side > 0 && side < longer) {
                pitch = TPixelPitch::Manual(static_cast<double>(longer) / side, 0, 0);
                coverage = 1.0;
            }
        }
    }
    sample->UsedPitch = std::max(1.0, pitch.Pitch);

    TRgbaImage reduced;
    const bool downsampled = pitch.Pitch > 1;
    if (downsampled) reduced = DownsampleToGrid(AImage, pitch, coverage);
    const TRgbaImage* working = downsampled ? &reduced : &AImage;

    sample->Trimmed = TRect{0, 0, 0, 0};
    TRgbaImage trimmed;
    if (AOptions.TrimFrame) {
        const int32_t b = DetectFrame(*working, 2);
        if (b > 0) {
            trimmed.Create(working->Width - 2 * b, working->Height - 2 * b);
            for (int32_t y = 0; y < trimmed.Height; ++y)
                std::copy_n(working->Row(y + b) + b, trimmed.Width, trimmed.Row(y));
            working = &trimmed;
            sample->Trimmed = TRect{b, b, b, b};
        }
    }

    QuantizeSample(*working, AOptions.MaxColors, sample->Colors, sample->Indices, sample->Ramps);
    sample->Image.Create(working->Width, working->Height);
    for (int32_t y = 0; y < working->Height; ++y) {
        const uint8_t* in = sample->Indices->RowData(y);
        TAlphaColor* out = sample->Image.Row(y);
        for (int32_t x = 0; x < working->Width; ++x)
            if (in[x] > 0) out[x] = sample->Colors[in[x] - 1u];
    }
    return sample;
}

} // namespace qm
