/*
 * Finds square palette-indexed tiles that repeat without visible seams, built from a sample image.
 * DetectSourcePeriod decides whether the sample already repeats, and BuildFlatSource makes a
 * working copy that either tiles that period or carries a summed-area table of unusable pixels,
 * which ValidWindows uses to list window positions. ComputeSeamlessTiles returns a single
 * exact-repeat tile when the period divides the side. Otherwise WindowAttempts and GridQuilting
 * both add candidates to one list, each scored by QuadQuality against the sample's 2 x 2
 * arrangements from SourceQuads, and the list is then sorted and trimmed. FindSeamlessTiles wraps
 * all this in a cache keyed by SeamlessSearchKey.
 */
#include "tilegen/USeamlessTexture.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "tilegen/UOklab.h"

namespace qm {

namespace {

// Repeat lengths of a source in pixels along X and Y. A 0 on an axis means that axis does not
// repeat, and the source counts as periodic only when both are positive.
struct TSourcePeriod {
    int32_t X = 0;
    int32_t Y = 0;
    bool Periodic() const { return X > 0 && Y > 0; }
};

// The working copy of a source: its pixels (a periodic source repeated to cover the windows)
// and, for a source that is not periodic, a summed-area table of its unusable pixels.
struct TFlatSource {
    int32_t W = 0;
    int32_t H = 0;
    std::vector<uint8_t> Pix;
    std::vector<int32_t> Bad;  // (W + 1) x (H + 1)
    TSourcePeriod Period;

    // Pix is read row by row with stride W. In a periodic copy every coordinate below W and H is
    // valid, so a window that starts inside one period may extend into the extra margin beyond it.
    uint8_t At(int32_t X, int32_t Y) const { return Pix[static_cast<size_t>(X + Y * W)]; }
    // Counts the unusable pixels in the S x S square whose top-left is (X, Y), using four
    // summed-area corners; 0 means the whole square is usable. Bad must be filled first, and only
    // the non-periodic branch of BuildFlatSource fills it.
    int32_t BadIn(int32_t X, int32_t Y, int32_t S) const
    {
        auto b = [&](int32_t AX, int32_t AY) { return Bad[static_cast<size_t>(AX + AY * (W + 1))]; };
        return b(X + S, Y + S) - b(X, Y + S) - b(X + S, Y) + b(X, Y);
    }
};

// A pixel cannot be used when its source index is 0, or when a mask is given and the mask index at
// the same coordinates is 0.
bool Unusable(const TPixelBuffer& ASource, const TPixelBuffer* AMask, int32_t X, int32_t Y)
{
    return ASource.GetPixel(X, Y) == 0 || (AMask && AMask->GetPixel(X, Y) == 0);
}

// Lines are rows (AAlongRows) or columns of the source.
int32_t RepeatShift(const TPixelBuffer& ASource, bool AAlongRows)
{
    const int32_t length = AAlongRows ? ASource.Width() : ASource.Height();
    const int32_t lines = AAlongRows ? ASource.Height() : ASource.Width();
    auto at = [&](int32_t ALine, int32_t APos) {
        return AAlongRows ? ASource.GetPixel(APos, ALine) : ASource.GetPixel(ALine, APos);
    };
    // Returns the smallest shift from 2 up to half the line length at which at least 97% of the
    // pixel pairs that far apart on the same line are equal, or 0 when no shift qualifies. Shift 1
    // is never tried, so a line of a single colour reports 2.
    for (int32_t s = 2; s <= length / 2; ++s) {
        int64_t equal = 0, total = 0;
        for (int32_t l = 0; l < lines; ++l)
            for (int32_t p = 0; p + s < length; ++p) {
                ++total;
                if (at(l, p) == at(l, p + s)) ++equal;
            }
        if (total > 0 && static_cast<double>(equal) >= 0.97 * static_cast<double>(total)) return s;
    }
    return 0;
}

// Decides whether lines can wrap from last pixel to first without a visible jump. The count of
// lines whose two ends differ must not exceed 1.25 times the average number of differing
// neighbours per position inside the lines, plus 1. Example: 10 lines of length 11 with 50 inner
// changes give an average of 5, so up to 7 differing ends pass.
bool WrapsCleanly(const TPixelBuffer& ASource, bool AAlongRows)
{
    const int32_t length = AAlongRows ? ASource.Width() : ASource.Height();
    const int32_t lines = AAlongRows ? ASource.Height() : ASource.Width();
    auto at = [&](int32_t ALine, int32_t APos) {
        return AAlongRows ? ASource.GetPixel(APos, ALine) : ASource.GetPixel(ALine, APos);
    };
    int64_t inner = 0, wraps = 0;
    for (int32_t l = 0; l < lines; ++l) {
        for (int32_t p = 0; p + 1 < length; ++p)
            if (at(l, p) != at(l, p + 1)) ++inner;
        if (at(l, length - 1) != at(l, 0)) ++wraps;
    }
    return static_cast<double>(wraps) <= 1.25 * static_cast<double>(inner) / std::max(1, length - 1) + 1;
}

TSourcePeriod DetectSourcePeriod(const TPixelBuffer& ASource)
{
    // Sources smaller than 4 x 4, or containing index 0 (unusable pixels), are never treated as
    // periodic.
    if (ASource.Width() < 4 || ASource.Height() < 4 || ASource.UsesIndex(0)) return {};
    TSourcePeriod period{RepeatShift(ASource, true), RepeatShift(ASource, false)};
    // When no inner repeat is found, the whole dimension still counts as the period if its edges
    // wrap cleanly. An axis with neither makes the whole source non-periodic.
    if (period.X == 0 && WrapsCleanly(ASource, true)) period.X = ASource.Width();
    if (period.Y == 0 && WrapsCleanly(ASource, false)) period.Y = ASource.Height();
    if (period.X == 0 || period.Y == 0) return {};
    return period;
}

// AExtra must be at least the largest window side used later. The periodic copy spans one period
// plus AExtra, so a window of that side starting anywhere in the first period stays in range.
TFlatSource BuildFlatSource(const TPixelBuffer& ASource, const TPixelBuffer* AMask, const TSourcePeriod& APeriod, int32_t AExtra)
{
    TFlatSource flat;
    flat.Period = APeriod;
    if (APeriod.Periodic()) {
        flat.W = AExtra + APeriod.X;
        flat.H = AExtra + APeriod.Y;
        flat.Pix.resize(static_cast<size_t>(flat.W) * flat.H);
        for (int32_t y = 0; y < flat.H; ++y)
            for (int32_t x = 0; x < flat.W; ++x)
                flat.Pix[static_cast<size_t>(x + y * flat.W)] = ASource.GetPixel(x % APeriod.X, y % APeriod.Y);
        return flat;
    }
    flat.W = ASource.Width();
    flat.H = ASource.Height();
    // The non-periodic copy takes the buffer's bytes as W x H indices, row by row. Bad then holds
    // inclusive prefix sums, each cell being own + left + above - diagonal, over a zero first row
    // and column.
    flat.Pix.assign(ASource.Data(), ASource.Data() + ASource.ByteSize());
    flat.Bad.assign(static_cast<size_t>(flat.W + 1) * (flat.H + 1), 0);
    for (int32_t y = 0; y < flat.H; ++y)
        for (int32_t x = 0; x < flat.W; ++x)
            flat.Bad[static_cast<size_t>(x + 1 + (y + 1) * (flat.W + 1))] =
                (Unusable(ASource, AMask, x, y) ? 1 : 0) + flat.Bad[static_cast<size_t>(x + (y + 1) * (flat.W + 1))] +
                flat.Bad[static_cast<size_t>(x + 1 + y * (flat.W + 1))] - flat.Bad[static_cast<size_t>(x + y * (flat.W + 1))];
    return flat;
}

// A periodic source offers every offset within one period, because the repeated copy keeps each
// such window in range. Any other source offers each top-left whose S x S window has no unusable
// pixel, which yields nothing when S exceeds the source.
std::vector<TPoint> ValidWindows(const TFlatSource& AFlat, int32_t S)
{
    std::vector<TPoint> positions;
    if (AFlat.Period.Periodic()) {
        for (int32_t y = 0; y < AFlat.Period.Y; ++y)
            for (int32_t x = 0; x < AFlat.Period.X; ++x) positions.push_back({x, y});
        return positions;
    }
    for (int32_t y = 0; y + S <= AFlat.H; ++y)
        for (int32_t x = 0; x + S <= AFlat.W; ++x)
            if (AFlat.BadIn(x, y, S) == 0) positions.push_back({x, y});
    return positions;
}

// Packs a 2 x 2 block into one key, with A in the lowest byte and D in the highest, so blocks
// compare as plain integers.
uint32_t Quad(uint8_t A, uint8_t B, uint8_t C, uint8_t D)
{
    return A + 256u * B + 65536u * C + 16777216u * D;
}

std::vector<uint32_t> SourceQuads(const TPixelBuffer& ASource, const TPixelBuffer* AMask, const TSourcePeriod& APeriod)
{
    // A margin of 1 lets a periodic source contribute the blocks that cross its period boundary,
    // while a non-periodic source contributes only blocks free of unusable pixels.
    const TFlatSource flat = BuildFlatSource(ASource, AMask, APeriod, 1);
    std::vector<uint32_t> quads;
    if (APeriod.Periodic()) {
        for (int32_t y = 0; y < APeriod.Y; ++y)
            for (int32_t x = 0; x < APeriod.X; ++x)
                quads.push_back(Quad(flat.At(x, y), flat.At(x + 1, y), flat.At(x, y + 1), flat.At(x + 1, y + 1)));
    } else {
        for (int32_t y = 0; y + 1 < flat.H; ++y)
            for (int32_t x = 0; x + 1 < flat.W; ++x)
                if (flat.BadIn(x, y, 2) == 0)
                    quads.push_back(Quad(flat.At(x, y), flat.At(x + 1, y), flat.At(x, y + 1), flat.At(x + 1, y + 1)));
    }
    // QuadQuality's binary_search depends on this sort and deduplication.
    std::sort(quads.begin(), quads.end());
    quads.erase(std::unique(quads.begin(), quads.end()), quads.end());
    return quads;
}

// Fraction of the tile's T x T blocks, read with wrap-around so the joins across opposite edges
// count, that also occur in the sample. A value of 1 means every local arrangement was seen in the
// source.
double QuadQuality(const TSeamlessTile& ATile, const std::vector<uint32_t>& AQuads)
{
    const int32_t t = ATile.Size;
    int64_t found = 0;
    for (int32_t y = 0; y < t; ++y)
        for (int32_t x = 0; x < t; ++x) {
            const uint32_t q = Quad(ATile.Pixel(x, y), ATile.Pixel((x + 1) % t, y), ATile.Pixel(x, (y + 1) % t),
                                    ATile.Pixel((x + 1) % t, (y + 1) % t));
            if (std::binary_search(AQuads.begin(), AQuads.end(), q)) ++found;
        }
    return static_cast<double>(found) / std::max<int64_t>(1, static_cast<int64_t>(t) * t);
}

void AddSeamlessTile(std::vector<TSeamlessTile>& AList, TSeamlessTile ATile, const std::vector<uint32_t>& AQuads)
{
    // A tile whose pixels equal an earlier entry is dropped, so the earlier entry and its Order
    // are kept, and quality is computed only for new tiles.
    for (const TSeamlessTile& t : AList)
        if (t.Pixels == ATile.Pixels) return;
    ATile.Quality = QuadQuality(ATile, AQuads);
    AList.push_back(std::move(ATile));
}

enum class TSeamSide { Left, Right, Top, Bottom };

// One tile under construction and the window being laid onto it. Window pixel (r, c) maps to
// tile pixel ((r + FRowShift) mod T, (c + FColumnShift) mod T).
struct TTileBuild {
    int32_t T = 0;
    std::vector<uint8_t> Pixels;
    // Nonzero where a tile pixel already holds content; SeamCut prices and protects only filled
    // pixels.
    std::vector<char> Filled;
    int32_t RowShift = 0, ColumnShift = 0;

    size_t TileIndex(int32_t R, int32_t C) const
    {
        // The modulo wraps window coordinates past T back onto the tile; R + RowShift and C +
        // ColumnShift must not be negative.
        return static_cast<size_t>(((C + ColumnShift) % T) + ((R + RowShift) % T) * T);
    }
};

// Marks (in AMarked, S x S window pixels) the part of one overlap strip that keeps the tile's
// pixels: the outer side of the cheapest seam through the strip.
void SeamCut(const TTileBuild& ATile, const TFlatSource& AFlat, const std::vector<double>& ADist, int32_t X, int32_t Y,
             int32_t S, int32_t W, TSeamSide ASide, std::vector<char>& AMarked)
{
    // Vertical strips run along rows i, with k as the column offset inside the strip; horizontal
    // strips swap the two roles. Left and Top strips start at offset 0, Right and Bottom strips at
    // S - W.
    const bool vertical = ASide == TSeamSide::Left || ASide == TSeamSide::Right;
    const int32_t first = (ASide == TSeamSide::Left || ASide == TSeamSide::Top) ? 0 : S - W;
    auto windowPixel = [&](int32_t ALine, int32_t AK, int32_t& R, int32_t& C) {
        R = vertical ? ALine : first + AK;
        C = vertical ? first + AK : ALine;
    };
    // A strip pixel costs the colour distance between the tile content and the window's source
    // pixel. Unfilled pixels cost 0 and are never marked.
    std::vector<double> costs(static_cast<size_t>(S) * W, 0);
    bool any = false;
    for (int32_t i = 0; i < S; ++i)
        for (int32_t k = 0; k < W; ++k) {
            int32_t r, c;
            windowPixel(i, k, r, c);
            const size_t t = ATile.TileIndex(r, c);
            if (!ATile.Filled[t]) continue;
            any = true;
            costs[static_cast<size_t>(i * W + k)] = ADist[static_cast<size_t>(ATile.Pixels[t]) * 256 + AFlat.At(X + c, Y + r)];
        }
    // When nothing under the strip is filled, there is nothing to keep, so no pixel is marked.
    if (!any) return;
    const std::vector<int32_t> seam = MinErrorSeam(costs, S, W);
    // Left and Top keep the tile on the outer side, below the seam offset; Right and Bottom keep
    // it beyond the seam. The seam pixel itself is never marked, so it takes the window's pixel.
    const bool keepBefore = ASide == TSeamSide::Left || ASide == TSeamSide::Top;
    for (int32_t i = 0; i < S; ++i)
        for (int32_t k = 0; k < W; ++k) {
            int32_t r, c;
            windowPixel(i, k, r, c);
            if (!ATile.Filled[ATile.TileIndex(r, c)]) continue;
            const int32_t s = seam[static_cast<size_t>(i)];
            if (keepBefore ? k < s : k > s) AMarked[static_cast<size_t>(r * S + c)] = 1;
        }
}

TSeamlessTile Finished(const TTileBuild& ABuild, int32_t AOrder)
{
    TSeamlessTile tile;
    tile.Size = ABuild.T;
    tile.Pixels = ABuild.Pixels;
    tile.Order = AOrder;
    return tile;
}

void WindowAttempts(const TFlatSource& AFlat, const std::vector<double>& ADist, const std::vector<uint32_t>& AQuads,
                    int32_t T, int32_t O, int32_t N, std::vector<TSeamlessTile>& AList)
{
    // Each window spans the tile plus an overlap O, so its extra columns and rows can be folded
    // back onto the tile's first ones.
    const int32_t s = T + O;
    const std::vector<TPoint> positions = ValidWindows(AFlat, s);
    if (positions.empty()) return;
    std::vector<std::pair<double, size_t>> ranked;
    ranked.reserve(positions.size());
    // Ranks each window by how closely its first O columns and rows match the columns and rows T
    // further on, which are the pixels that meet once folded; lower error is better.
    for (size_t p = 0; p < positions.size(); ++p) {
        const int32_t x = positions[p].X, y = positions[p].Y;
        double err = 0;
        for (int32_t j = 0; j < s; ++j)
            for (int32_t k = 0; k < O; ++k)
                err += ADist[static_cast<size_t>(AFlat.At(x + k, y + j)) * 256 + AFlat.At(x + T + k, y + j)] +
                       ADist[static_cast<size_t>(AFlat.At(x + j, y + k)) * 256 + AFlat.At(x + j, y + T + k)];
        ranked.push_back({err, p});
    }
    // stable_sort keeps window order on equal error, so the ranking is deterministic.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    // At most 4N windows are tried, for example 12 when N = 3.
    const size_t attempts = std::min(ranked.size(), static_cast<size_t>(4 * N));
    for (size_t l = 0; l < attempts; ++l) {
        const int32_t x = positions[ranked[l].second].X, y = positions[ranked[l].second].Y;
        TTileBuild build;
        build.T = T;
        build.Pixels.resize(static_cast<size_t>(T) * T);
        build.Filled.assign(build.Pixels.size(), 1);
        // The tile starts as the window's top-left T x T, fully filled. The Right and Bottom cuts
        // then compare it with the overlap columns and rows that wrap onto its left and top.
        for (int32_t r = 0; r < T; ++r)
            for (int32_t c = 0; c < T; ++c) build.Pixels[static_cast<size_t>(c + r * T)] = AFlat.At(x + c, y + r);
        std::vector<char> marked(static_cast<size_t>(s) * s, 0);
        SeamCut(build, AFlat, ADist, x, y, s, O, TSeamSide::Right, marked);
        SeamCut(build, AFlat, ADist, x, y, s, O, TSeamSide::Bottom, marked);
        // Overlap pixels left unmarked replace the wrapped tile pixels. Tile column 0 up to the
        // seam then comes from window column T, which in the source lies right after tile column T
        // - 1, and rows work the same way.
        for (int32_t r = 0; r < s; ++r)
            for (int32_t c = 0; c < s; ++c)
                if ((r >= T || c >= T) && !marked[static_cast<size_t>(r * s + c)])
                    build.Pixels[build.TileIndex(r, c)] = AFlat.At(x + c, y + r);
        // Order runs from -4N to -1, which puts whole windows ahead of quilted tiles of equal
        // quality.
        AddSeamlessTile(AList, Finished(build, static_cast<int32_t>(l) - 4 * N), AQuads);
    }
}

void GridQuilting(const TFlatSource& AFlat, const std::vector<double>& ADist, const std::vector<uint32_t>& AQuads, int32_t T,
                  int32_t N, int32_t ASeed, std::vector<TSeamlessTile>& AList)
{
    int32_t p = 0, q = 0, s = 0;
    std::vector<TPoint> positions;
    // Picks the largest patch side that divides T, at most T/2, whose window (the patch plus an
    // overlap of a third, at least 1) has at least max(4, 2N) valid positions. Example: T = 12
    // tries 6 (window 8), then 4 (5), then 3 (4), then 2 (3).
    for (int32_t patch = T / 2; patch >= 2; --patch) {
        if (T % patch != 0) continue;
        const int32_t overlap = std::max(1, patch / 3);
        std::vector<TPoint> found = ValidWindows(AFlat, patch + overlap);
        if (static_cast<int64_t>(found.size()) >= std::max(4, 2 * N)) {
            p = patch;
            q = overlap;
            s = patch + overlap;
            positions = std::move(found);
            break;
        }
    }
    // When no patch size qualifies, this generator adds nothing.
    if (p == 0) return;
    const int32_t g = T / p;
    const double unset = std::numeric_limits<double>::infinity();
    std::vector<double> errors(positions.size());
    // Each attempt quilts a full tile from a g x g grid of patches laid in row order. Attempt 0
    // picks windows by lowest error; later attempts pick pseudo-randomly among the near-best ones.
    for (int32_t a = 0; a < 4 * N; ++a) {
        TTileBuild build;
        build.T = T;
        build.Pixels.assign(static_cast<size_t>(T) * T, 0);
        build.Filled.assign(build.Pixels.size(), 0);
        for (int32_t gy = 0; gy < g; ++gy)
            for (int32_t gx = 0; gx < g; ++gx) {
                // The shifts place this cell's window at its grid position. Overlap past the last
                // column or row wraps onto cells already filled in column 0 or row 0.
                build.RowShift = gy * p;
                build.ColumnShift = gx * p;
                struct TUnder {
                    int32_t R, C;
                    uint8_t Pixel;
                };
                // Collects the filled tile pixels under the window, grouped by window row so the
                // error check can stop after any row.
                std::vector<std::vector<TUnder>> lines(static_cast<size_t>(s));
                for (int32_t r = 0; r < s; ++r)
                    for (int32_t c = 0; c < s; ++c) {
                        const size_t t = build.TileIndex(r, c);
                        if (build.Filled[t]) lines[static_cast<size_t>(r)].push_back({r, c, build.Pixels[t]});
                    }
                double best = unset;
                for (size_t i = 0; i < positions.size(); ++i) {
                    const int32_t x = positions[i].X, y = positions[i].Y;
                    double err = 0;
                    bool abandoned = false;
                    // Sums the distances to the filled pixels and abandons a position once the sum
                    // exceeds 1.1 times the best so far. Abandoned positions get infinity, so they
                    // are never eligible.
                    for (const auto& line : lines) {
                        for (const TUnder& u : line) err += ADist[static_cast<size_t>(u.Pixel) * 256 + AFlat.At(x + u.C, y + u.R)];
                        if (best != unset && err > 1.1 * best + 1e-9) {
                            abandoned = true;
                            break;
                        }
                    }
                    errors[i] = abandoned ? unset : err;
                    if (!abandoned && err < best) best = err;
                }
                // Eligible windows are those within 1.1 times the best error, plus a small
                // tolerance. The first cell of a tile has nothing to match, so it considers every
                // position.
                const bool firstPatch = gx == 0 && gy == 0;
                std::vector<size_t> eligible;
                for (size_t i = 0; i < positions.size(); ++i)
                    if (firstPatch || errors[i] <= 1.1 * best + 1e-9) eligible.push_back(i);
                size_t chosen;
                // Later attempts pick by SpatialHash of the attempt, seed and cell, so runs with
                // the same seed give the same tiles. Attempt 0 starts at position 0, then takes
                // the lowest error, with the first position winning ties.
                if (a > 0) {
                    const uint32_t h = SpatialHash(static_cast<uint32_t>(a * 7919 + ASeed), static_cast<uint32_t>(gx),
                                                   static_cast<uint32_t>(gy));
                    chosen = eligible[h % eligible.size()];
                } else if (firstPatch) {
                    chosen = 0;
                } else {
                    chosen = eligible[0];
                    for (size_t i : eligible)
                        if (errors[i] < errors[chosen]) chosen = i;
                }
                const int32_t x = positions[chosen].X, y = positions[chosen].Y;
                std::vector<char> marked(static_cast<size_t>(s) * s, 0);
                // The Left and Top cuts keep what earlier cells laid down. Right and Bottom cuts
                // are needed only in the last column and row, where the overlap wraps onto the
                // first cells.
                SeamCut(build, AFlat, ADist, x, y, s, q, TSeamSide::Left, marked);
                SeamCut(build, AFlat, ADist, x, y, s, q, TSeamSide::Top, marked);
                if (gx == g - 1) SeamCut(build, AFlat, ADist, x, y, s, q, TSeamSide::Right, marked);
                if (gy == g - 1) SeamCut(build, AFlat, ADist, x, y, s, q, TSeamSide::Bottom, marked);
                // Every unmarked window pixel is written and flagged filled, including overlap
                // that reaches into cells not yet placed; the next cell's cut then trims it.
                for (int32_t r = 0; r < s; ++r)
                    for (int32_t c = 0; c < s; ++c) {
                        if (marked[static_cast<size_t>(r * s + c)]) continue;
                        const size_t t = build.TileIndex(r, c);
                        build.Pixels[t] = AFlat.At(x + c, y + r);
                        build.Filled[t] = 1;
                    }
            }
        // Order is the attempt number, counting up from 0.
        AddSeamlessTile(AList, Finished(build, a), AQuads);
    }
}

} // namespace

std::unique_ptr<TPixelBuffer> TSeamlessTile::ToBuffer() const
{
    auto buffer = TPixelBuffer::Create(Size, Size);
    std::copy(Pixels.begin(), Pixels.end(), buffer->Data());
    return buffer;
}

TSeamlessTiles TSeamlessCache::Find(const std::string& AKey) const
{
    const auto it = FItems.find(AKey);
    return it == FItems.end() ? nullptr : it->second;
}

std::vector<double> ColorDistanceTable(const std::vector<TAlphaColor>& AColors)
{
    // Pairs default to the largest distance, 1. Only indices 1..255 are mapped, with index i
    // standing for AColors[i - 1], so index 0 and any index past the palette stay at 1 against
    // every other index.
    std::vector<double> table(256 * 256, 1.0);
    std::vector<TOklab> labs;
    for (TAlphaColor c : AColors) labs.push_back(TOklab::FromColor(c));
    const size_t n = std::min<size_t>(labs.size(), 255);
    for (size_t a = 1; a <= n; ++a)
        for (size_t b = 1; b <= n; ++b) table[a * 256 + b] = labs[a - 1].DistanceSq(labs[b - 1]);
    // The diagonal is cleared last, so equal indices always cost 0, index 0 included.
    for (size_t i = 0; i < 256; ++i) table[i * 256 + i] = 0;
    return table;
}

std::vector<int32_t> MinErrorSeam(const std::vector<double>& ACosts, int32_t ALines, int32_t AColumns)
{
    std::vector<int32_t> seam(static_cast<size_t>(std::max(0, ALines)), 0);
    // No lines gives an empty seam, and no columns gives a seam of zeros. ACosts must hold at
    // least ALines x AColumns values.
    if (ALines <= 0 || AColumns <= 0) return seam;
    const size_t c = static_cast<size_t>(AColumns);
    std::vector<double> acc(ACosts.begin(), ACosts.begin() + static_cast<std::ptrdiff_t>(c * ALines));
    std::vector<int32_t> from(acc.size(), 0);
    // acc holds the cheapest path cost ending at each cell, where each step comes from the same,
    // left or right column of the line above.
    for (size_t j = 1; j < static_cast<size_t>(ALines); ++j)
        for (size_t k = 0; k < c; ++k) {
            // The own column wins ties, then the left one.
            size_t e = k;
            if (k > 0 && acc[(j - 1) * c + k - 1] < acc[(j - 1) * c + e]) e = k - 1;
            if (k + 1 < c && acc[(j - 1) * c + k + 1] < acc[(j - 1) * c + e]) e = k + 1;
            acc[j * c + k] = acc[(j - 1) * c + e] + ACosts[j * c + k];
            from[j * c + k] = static_cast<int32_t>(e);
        }
    const size_t last = static_cast<size_t>(ALines - 1);
    // Picks the cheapest cell of the last line, leftmost on ties, then backtracks through from.
    // Example: costs 5 1 5 / 1 9 9 give a second line of 2 10 10, so the path ends at column 0 and
    // the seam is 1, 0.
    size_t end = 0;
    for (size_t k = 1; k < c; ++k)
        if (acc[last * c + k] < acc[last * c + end]) end = k;
    seam[last] = static_cast<int32_t>(end);
    for (size_t j = last; j > 0; --j) seam[j - 1] = from[j * c + static_cast<size_t>(seam[j])];
    return seam;
}

uint32_t SpatialHash(uint32_t A, uint32_t B, uint32_t C)
{
    // Mixes three values by multiplying each by its own constant and XORing the results, then
    // scrambles them with shifts and a multiply; equal inputs always give equal output.
    uint32_t h = (A * 73856093u) ^ (B * 19349663u) ^ (C * 83492791u);
    h ^= h >> 13;
    h *= 1274126177u;
    h ^= h >> 16;
    return h;
}

std::string SeamlessSearchKey(const TPixelBuffer& ASource, const TPixelBuffer* AMask, const std::vector<TAlphaColor>& AColors,
                              int32_t ASide, int32_t ACount, int32_t ASeed)
{
    // Every byte feeds two running 32-bit hashes, FNV-1a and a shift-and-add one, and two keys
    // match only if the key text and both hashes agree.
    uint32_t fnv = 2166136261u, other = 5381u;
    auto feed = [&](uint8_t AByte) {
        fnv = (fnv ^ AByte) * 16777619u;
        other = other * 31u + AByte + (other >> 27);
    };
    auto feedBuffer = [&](const TPixelBuffer& ABuffer) {
        // Only the low 16 bits of the width go in ahead of the bytes; the source height appears in
        // the key text.
        feed(static_cast<uint8_t>(ABuffer.Width()));
        feed(static_cast<uint8_t>(ABuffer.Width() >> 8));
        for (size_t i = 0; i < ABuffer.ByteSize(); ++i) feed(ABuffer.Data()[i]);
    };
    feedBuffer(ASource);
    if (AMask)
        feedBuffer(*AMask);
    else
        feed(255);
    for (TAlphaColor c : AColors)
        for (int32_t shift = 0; shift < 32; shift += 8) feed(static_cast<uint8_t>(c >> shift));
    return fmt::format("{}.{}.{}.{}.{}.{}.{}.{:x}.{:x}", ASource.Width(), ASource.Height(), AMask ? 1 : 0, AColors.size(),
                       ASide, ACount, ASeed, fnv, other);
}

std::vector<TSeamlessTile> ComputeSeamlessTiles(const TPixelBuffer& ASource, const TPixelBuffer* AMask,
                                                const std::vector<TAlphaColor>& AColors, int32_t ASide, int32_t ACount,
                                                int32_t ASeed)
{
    std::vector<TSeamlessTile> list;
    const int32_t t = ASide, n = ACount;
    // A side below 4 or a count below 1 gives an empty list.
    if (t < 4 || n < 1) return list;
    const std::vector<double> dist = ColorDistanceTable(AColors);
    TSourcePeriod period;
    // Period detection is skipped when the mask excludes any pixel, so a masked sample always goes
    // through the window and quilting paths.
    if (!AMask || !AMask->UsesIndex(0)) period = DetectSourcePeriod(ASource);
    // The overlap is a fifth of the side, at least 2. For example, side 16 gives an overlap of 3
    // and windows of 19, which is the margin the working copy is built with.
    const int32_t o = std::max(2, t / 5);
    const TFlatSource flat = BuildFlatSource(ASource, AMask, period, t + o);
    const std::vector<uint32_t> quads = SourceQuads(ASource, AMask, period);

    // When both periods divide the side, a single exact repeat of the source is returned on its
    // own.
    if (period.Periodic() && t % period.X == 0 && t % period.Y == 0) {
        TSeamlessTile tile;
        tile.Size = t;
        tile.Pixels.resize(static_cast<size_t>(t) * t);
        for (int32_t y = 0; y < t; ++y)
            for (int32_t x = 0; x < t; ++x) tile.Pixels[static_cast<size_t>(x + y * t)] = ASource.GetPixel(x % period.X, y % period.Y);
        tile.Quality = QuadQuality(tile, quads);
        tile.Order = 0;
        list.push_back(std::move(tile));
        return list;
    }
    WindowAttempts(flat, dist, quads, t, o, n, list);
    GridQuilting(flat, dist, quads, t, n, ASeed, list);
    // Sorts best quality first. On a tie, whole windows (negative Order) come before quilted
    // tiles, and lower attempts come first.
    std::stable_sort(list.begin(), list.end(), [](const TSeamlessTile& A, const TSeamlessTile& B) {
        if (A.Quality != B.Quality) return A.Quality > B.Quality;
        return A.Order < B.Order;
    });
    // Drops tiles from the worst end until at most N remain and none is more than 0.04 below the
    // best. With qualities 0.95, 0.93 and 0.90 the last one goes, since 0.91 > 0.90.
    while (!list.empty() && (static_cast<int32_t>(list.size()) > n || list.front().Quality - 0.04 > list.back().Quality))
        list.pop_back();
    return list;
}

TSeamlessTiles FindSeamlessTiles(const TPixelBuffer& ASource, const TPixelBuffer* AMask, const std::vector<TAlphaColor>& AColors,
                                 int32_t ASide, int32_t ACount, int32_t ASeed, TSeamlessCache* ACache)
{
    // Without a cache, every call computes the tiles again.
    if (!ACache)
        return std::make_shared<const std::vector<TSeamlessTile>>(ComputeSeamlessTiles(ASource, AMask, AColors, ASide, ACount, ASeed));
    const std::string key = SeamlessSearchKey(ASource, AMask, AColors, ASide, ACount, ASeed);
    // A stored result, even an empty list, is returned as it is, without recomputing.
    if (TSeamlessTiles stored = ACache->Find(key)) return stored;
    TSeamlessTiles tiles =
        std::make_shared<const std::vector<TSeamlessTile>>(ComputeSeamlessTiles(ASource, AMask, AColors, ASide, ACount, ASeed));
    ACache->Store(key, tiles);
    return tiles;
}

} // namespace qm
