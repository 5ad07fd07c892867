/*
 * Reports the pixels of lines, rectangles, ellipses, brush stamps and flood fills through
 * callbacks, plus helpers that snap line ends and boxes. A line is normalised to one direction,
 * and its minor-axis offsets come from TLineOffsets: the first half walks forward and the second
 * half mirrors it, so a line and its reverse share their pixels. Both flood fills run through
 * ScanlineFill. In contiguous mode, ScanlineFill records taken pixels in a TVisitedRows whose
 * per-thread store is cleaned and released when it is destroyed. The ellipse outline and filled
 * ellipse both post-process the repeated points of StepEllipse.
 */
#include "algorithms/URaster.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>

#include "model/UPixelBuffer.h"

namespace qm {

namespace {

// Gives -1, 0 or 1: each comparison converts to 0 or 1, so at most one of the two terms is
// nonzero.
int64_t Sign(int64_t AValue) { return (AValue > 0) - (AValue < 0); }

// Walks j -> Floor((2 j m + n) / (2 n)) one step at a time without multiplying, so lines between
// the extremes of the 32-bit range cannot overflow. Keeps 2 j m + n = Quotient * 2n + Remainder.
class TLineOffsets {
public:
    // The start state is j = 0: 2*0*m + n = 0 * 2n + n. This needs 0 <= AMinor <= AMajor and
    // AMajor > 0, so one correction per step keeps Remainder in [0, 2n). Example n = 4, m = 1: (Q,
    // R) goes (0, 4), (0, 6), then (1, 0), matching floor((2j + 4) / 8) = 0, 0, 1.
    TLineOffsets(int64_t AMajor, int64_t AMinor) : FTwoMajor(2 * AMajor), FTwoMinor(2 * AMinor), FRemainder(AMajor) {}
    int64_t Value() const { return FQuotient; }
    void Forward()
    {
        FRemainder += FTwoMinor;
        // Because 2m <= 2n, a single subtraction always brings the remainder back below 2n.
        if (FRemainder >= FTwoMajor) {
            FRemainder -= FTwoMajor;
            ++FQuotient;
        }
    }
    void Backward()
    {
        FRemainder -= FTwoMinor;
        // Mirror of Forward: one addition restores a remainder that dropped below zero.
        if (FRemainder < 0) {
            FRemainder += FTwoMajor;
            --FQuotient;
        }
    }

private:
    int64_t FTwoMajor;
    int64_t FTwoMinor;
    int64_t FRemainder;
    int64_t FQuotient = 0;
};

uint64_t PointKey(int64_t X, int64_t Y)
{
    // Each coordinate keeps its own 32-bit pattern, so negative values stay distinct and any two
    // int32 pairs get different keys.
    return (static_cast<uint64_t>(static_cast<uint32_t>(X)) << 32) | static_cast<uint32_t>(Y);
}

// The pixels a contiguous fill has taken: a bit per pixel, a row's bits taken when the fill
// first reaches that row. The row table and the rows' bits are kept per thread between fills
// and only what a fill marked is cleared when it ends, so a small fill costs its own size on
// any canvas. A fill started while another runs on the same thread (from its callback) gets
// storage of its own.
class TVisitedRows {
public:
    // The shared store is busy only while a fill on this thread is alive, so a nested fill
    // allocates its own. FStore may read FOwn here only because FOwn is declared first.
    TVisitedRows(int32_t AWidth, int32_t AHeight)
        : FOwn(Shared().Busy ? std::make_unique<TStore>() : nullptr), FStore(FOwn ? *FOwn : Shared())
    {
        FStore.Busy = true;
        // Rounded up to whole words: a width of 65 needs 2 words.
        const size_t words = (static_cast<size_t>(AWidth) + 63) / 64;
        // Pool rows were allocated with the old word count; dropping them is fine because every
        // Rows entry is null between fills.
        if (words > FStore.Words) {
            // Wider rows than any before: the kept bits are too short and go.
            FStore.Pool.clear();
            FStore.Words = words;
        }
        // Rows only grows; entries beyond this fill's height stay null and unused.
        if (FStore.Rows.size() < static_cast<size_t>(AHeight)) {
            FStore.Rows.resize(static_cast<size_t>(AHeight));
            FStore.Slot.resize(static_cast<size_t>(AHeight));
        }
    }
    ~TVisitedRows()
    {
        // Zeroes just the word range each row used, restoring the pool's all-clear state without
        // touching the rest of the canvas.
        for (const TTouched& touched : FStore.Touched) {
            uint64_t* row = FStore.Rows[touched.Y];
            std::fill(row + touched.FirstWord, row + touched.LastWord + 1, uint64_t{0});
            FStore.Rows[touched.Y] = nullptr;
        }
        FStore.Touched.clear();
        FStore.Busy = false;
    }
    TVisitedRows(const TVisitedRows&) = delete;
    TVisitedRows& operator=(const TVisitedRows&) = delete;

    bool Test(int32_t X, int32_t Y) const
    {
        const uint64_t* row = FStore.Rows[static_cast<size_t>(Y)];
        // A null row has nothing marked.
        return row && (row[static_cast<size_t>(X) / 64] >> (static_cast<size_t>(X) % 64) & 1);
    }

    // Pixels AFirst..ALast (inclusive) of row Y.
    void Mark(int32_t Y, int32_t AFirst, int32_t ALast)
    {
        // A reference, so the assignment below stores the new row pointer in the table.
        uint64_t*& row = FStore.Rows[static_cast<size_t>(Y)];
        const size_t firstWord = static_cast<size_t>(AFirst) / 64, lastWord = static_cast<size_t>(ALast) / 64;
        if (!row) {
            // Rows take pool entries in the order they are first reached; a new entry is allocated
            // only once every kept one is in use.
            const size_t used = FStore.Touched.size();
            if (used == FStore.Pool.size()) FStore.Pool.push_back(std::make_unique<uint64_t[]>(FStore.Words));
            row = FStore.Pool[used].get();
            FStore.Slot[static_cast<size_t>(Y)] = used;
            FStore.Touched.push_back({static_cast<size_t>(Y), firstWord, lastWord});
        } else {
            // The row was already taken, so only its word range widens to cover the new run.
            TTouched& touched = FStore.Touched[FStore.Slot[static_cast<size_t>(Y)]];
            touched.FirstWord = std::min(touched.FirstWord, firstWord);
            touched.LastWord = std::max(touched.LastWord, lastWord);
        }
        for (size_t x = static_cast<size_t>(AFirst); x <= static_cast<size_t>(ALast);) {
            const size_t bit = x % 64;
            const size_t count = std::min<size_t>(64 - bit, static_cast<size_t>(ALast) - x + 1);
            // A full word is special-cased because shifting by 64 is undefined. Example: 60..70
            // sets bits 60..63 of word 0, then bits 0..6 of word 1.
            const uint64_t bits = count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1) << bit;
            row[x / 64] |= bits;
            x += count;
        }
    }

private:
    struct TTouched {
        size_t Y;
        size_t FirstWord;
        size_t LastWord;
    };
    struct TStore {
        bool Busy = false;
        size_t Words = 0;
        std::vector<uint64_t*> Rows;                     // null for rows not taken
        std::vector<size_t> Slot;                        // a taken row's entry in Touched
        std::vector<std::unique_ptr<uint64_t[]>> Pool;   // all bits clear between fills
        std::vector<TTouched> Touched;                   // rows taken by this fill, in order
    };
    static TStore& Shared()
    {
        // Lives as long as the thread, so its buffers carry over from one fill to the next.
        thread_local TStore store;
        return store;
    }

    std::unique_ptr<TStore> FOwn;
    TStore& FStore;
};

// The scanline fill shared by both flood fills. AAccept(index) says whether a pixel may be
// filled; ARun(y, x0, x1) receives each filled run, before the rows next to it are scanned.
template <class TAccept, class TRun>
void ScanlineFill(const TPixelBuffer& ABuffer, int32_t X, int32_t Y, bool AContiguous, TAccept&& AAccept,
                  TRun&& ARun)
{
    // An outside seed ends both modes, even the global one that never uses the seed.
    if (!ABuffer.InBounds(X, Y)) return;
    const int32_t width = ABuffer.Width();
    const int32_t height = ABuffer.Height();
    const uint8_t* pixels = ABuffer.Data();

    // The global mode reports each maximal run of accepted pixels, row by row; since no pixel is
    // met twice, no visited set is needed.
    if (!AContiguous) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = pixels + static_cast<size_t>(y) * width;
            int32_t x = 0;
            while (x < width) {
                if (!AAccept(row[x])) {
                    ++x;
                    continue;
                }
                const int32_t first = x;
                while (x + 1 < width && AAccept(row[x + 1])) ++x;
                ARun(y, first, x);
                ++x;
            }
        }
        return;
    }

    TVisitedRows visited(width, height);
    auto fillable = [&](int32_t AX, int32_t AY) {
        return !visited.Test(AX, AY) && AAccept(pixels[static_cast<size_t>(AY) * width + AX]);
    };
    std::vector<TPoint> stack;
    // A rejected seed leaves the stack empty, so nothing is reported.
    if (AAccept(pixels[static_cast<size_t>(Y) * width + X])) stack.push_back({X, Y});
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        // The same point can be pushed from both neighbour rows or be covered by a run found
        // later; such stale entries are skipped here.
        if (!fillable(p.X, p.Y)) continue;
        int32_t left = p.X;
        while (left > 0 && fillable(left - 1, p.Y)) --left;
        int32_t right = p.X;
        while (right + 1 < width && fillable(right + 1, p.Y)) ++right;
        // The run is marked before its neighbours are scanned, so a run never pushes pixels that
        // are already taken.
        visited.Mark(p.Y, left, right);
        ARun(p.Y, left, right);
        // Only columns left..right of each adjacent row are scanned, with one seed per fillable
        // stretch; when popped, the seed's run extends past that range on its own.
        for (const int32_t row : {p.Y - 1, p.Y + 1}) {
            if (row < 0 || row >= height) continue;
            int32_t x = left;
            while (x <= right) {
                if (!fillable(x, row)) {
                    ++x;
                    continue;
                }
                stack.push_back({x, row});
                while (x <= right && fillable(x, row)) ++x;
            }
        }
    }
}

} // namespace

void RasterLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot)
{
    int64_t x0 = X0, y0 = Y0, x1 = X1, y1 = Y1;
    // Both orientations are computed from the same canonical endpoints; the swapped case only
    // emits in reverse order.
    const bool swapped = x1 < x0 || (x1 == x0 && y1 < y0);
    if (swapped) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t dx = std::abs(x1 - x0);
    const int64_t dy = std::abs(y1 - y0);
    const int64_t sx = Sign(x1 - x0);
    const int64_t sy = Sign(y1 - y0);
    // Ties go to x-major, so a 45-degree line steps along x.
    const bool xMajor = dx >= dy;
    const int64_t n = xMajor ? dx : dy;
    const int64_t m = xMajor ? dy : dx;
    // Both ends coincide: a single pixel.
    if (n == 0) {
        APlot(X0, Y0);
        return;
    }
    // k runs along the major axis, offset along the minor one; sx and sy give the directions.
    auto emit = [&](int64_t k, int64_t offset) {
        if (xMajor)
            APlot(static_cast<int32_t>(x0 + sx * k), static_cast<int32_t>(y0 + sy * offset));
        else
            APlot(static_cast<int32_t>(x0 + sx * offset), static_cast<int32_t>(y0 + sy * k));
    };
    // off(k) for k <= n div 2 is the walker at j = k; beyond, m - off(n - k) mirrors the first half.
    const int64_t half = n / 2;
    const bool odd = (n % 2) != 0;
    // Example n = 4, m = 1: offsets at j = 0, 1, 2 are 0, 0, 1; k = 3 and 4 give 1 - 0 = 1, so the
    // minor coordinates are 0, 0, 1, 1, 1.
    TLineOffsets walker(n, m);
    if (!swapped) {
        for (int64_t k = 0; k <= half; ++k) {
            emit(k, walker.Value());
            if (k < half) walker.Forward();
        }
        // The walker ends at j = half. For even n the next needed j is half - 1 (n = 4: 1); for
        // odd n it is half itself.
        if (!odd) walker.Backward();  // the second half starts at j = n - half - 1
        for (int64_t k = half + 1; k <= n; ++k) {
            emit(k, m - walker.Value());
            // No step after k = n, which would take j below zero.
            if (k < n) walker.Backward();
        }
    } else {
        // j = n - k climbs from 0 here, so the far half comes first and the walker advances n -
        // half times.
        for (int64_t k = n; k > half; --k) {
            emit(k, m - walker.Value());
            walker.Forward();
        }
        // The walker is at j = n - half, which for odd n is one past half (n = 5: 3, need 2).
        if (odd) walker.Backward();  // back to j = half
        for (int64_t k = half; k >= 0; --k) {
            emit(k, walker.Value());
            if (k > 0) walker.Backward();
        }
    }
}

void RasterRectOutline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot)
{
    const int64_t left = std::min(X0, X1), right = std::max(X0, X1);
    const int64_t top = std::min(Y0, Y1), bottom = std::max(Y0, Y1);
    // Top and bottom rows are complete; a one-row box draws its row once.
    for (int64_t x = left; x <= right; ++x) {
        APlot(static_cast<int32_t>(x), static_cast<int32_t>(top));
        if (bottom != top) APlot(static_cast<int32_t>(x), static_cast<int32_t>(bottom));
    }
    // Sides exclude the corner rows so no pixel repeats. int64 counters cannot overflow at the
    // int32 limits.
    for (int64_t y = top + 1; y <= bottom - 1; ++y) {
        APlot(static_cast<int32_t>(left), static_cast<int32_t>(y));
        if (right != left) APlot(static_cast<int32_t>(right), static_cast<int32_t>(y));
    }
}

void RasterRectFilled(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot)
{
    const int64_t left = std::min(X0, X1), right = std::max(X0, X1);
    const int64_t top = std::min(Y0, Y1), bottom = std::max(Y0, Y1);
    for (int64_t y = top; y <= bottom; ++y)
        for (int64_t x = left; x <= right; ++x) APlot(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void StepEllipse(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot)
{
    int64_t x0 = std::min(X0, X1), x1 = std::max(X0, X1);
    int64_t y0 = std::min(Y0, Y1), y1 = std::max(Y0, Y1);
    // a and b are the box's width and height minus one; b1 records whether b is odd.
    const int64_t a = x1 - x0, b = y1 - y0, b1 = b % 2;
    int64_t dx = 4 * (1 - a) * b * b;
    int64_t dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    // The start rows are the middle of the box: one row for even b, two adjacent rows for odd b.
    // Example: top 0, b = 3 gives y0 = 2, y1 = 1.
    y0 += (b + 1) / 2;
    y1 = y0 - b1;
    const int64_t a8 = 8 * a * a, b8 = 8 * b * b;
    auto plot = [&](int64_t X, int64_t Y) { APlot(static_cast<int32_t>(X), static_cast<int32_t>(Y)); };
    // Plots the four symmetric points, then steps the rows outward and/or the columns inward by
    // the error term until the columns cross.
    do {
        plot(x1, y0);
        plot(x0, y0);
        plot(x0, y1);
        plot(x1, y1);
        const int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a8;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b8;
            err += dx;
        }
    } while (x0 <= x1);
    // Flat ellipses end before their tips are drawn.
    while (y0 - y1 < b) {
        // Extends the columns next to the centre vertically until the rows span b.
        plot(x0 - 1, y0);
        plot(x1 + 1, y0);
        ++y0;
        plot(x0 - 1, y1);
        plot(x1 + 1, y1);
        --y1;
    }
}

void RasterEllipseOutline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot)
{
    std::unordered_set<uint64_t> seen;
    StepEllipse(X0, Y0, X1, Y1, [&](int32_t X, int32_t Y) {
        // The set keeps only the first report of a pixel, such as the symmetric points that
        // coincide when columns or rows meet.
        if (seen.insert(PointKey(X, Y)).second) APlot(X, Y);
    });
}

void RasterEllipseFilled(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot)
{
    const int64_t top = std::min(Y0, Y1);
    const int64_t rows = std::abs(static_cast<int64_t>(Y1) - Y0) + 1;
    // Extremes start reversed, so a row no point reaches has first > last and draws nothing.
    std::vector<int32_t> minX(static_cast<size_t>(rows), std::numeric_limits<int32_t>::max());
    std::vector<int32_t> maxX(static_cast<size_t>(rows), -std::numeric_limits<int32_t>::max());
    StepEllipse(std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1), std::max(Y0, Y1), [&](int32_t X, int32_t Y) {
        const int64_t row = Y - top;
        // Ignores any reported point outside the box's rows.
        if (row < 0 || row >= rows) return;
        minX[static_cast<size_t>(row)] = std::min(minX[static_cast<size_t>(row)], X);
        maxX[static_cast<size_t>(row)] = std::max(maxX[static_cast<size_t>(row)], X);
    });
    for (int64_t row = 0; row < rows; ++row) {
        const int64_t first = minX[static_cast<size_t>(row)], last = maxX[static_cast<size_t>(row)];
        for (int64_t x = first; x <= last; ++x) APlot(static_cast<int32_t>(x), static_cast<int32_t>(top + row));
    }
}

TBrushMask BuildBrushMask(int32_t ASize, bool ARound)
{
    TBrushMask mask;
    mask.Size = std::max(ASize, 1);
    const size_t size = static_cast<size_t>(mask.Size);
    mask.Bits.assign(size * size, true);
    // The centre c is in cell coordinates: size 4 gives c = 1.5.
    if (!ARound || mask.Size <= 2) return mask;
    const double c = (mask.Size - 1) / 2.0;
    // Example size 3: limit 1.5, so the corners (distance² 2) drop and a plus remains. Size 4:
    // limit 3 drops only the four corners (4.5). The tiny addend keeps exact-boundary cases inside
    // despite rounding.
    const double limit = static_cast<double>(mask.Size) * mask.Size / 4.0 - mask.Size / 4.0 + 0.000000001;
    for (size_t i = 0; i < size; ++i)
        for (size_t j = 0; j < size; ++j) {
            const double dx = static_cast<double>(j) - c, dy = static_cast<double>(i) - c;
            mask.Bits[i * size + j] = dx * dx + dy * dy <= limit;
        }
    return mask;
}

void StampBrushMask(int32_t X, int32_t Y, const TBrushMask& AMask, const TPlotProc& APlot)
{
    if (AMask.Size <= 1) {
        APlot(X, Y);
        return;
    }
    // Size 3 covers X-1..X+1; size 4 also uses h = 1 and covers X-1..X+2.
    const int32_t h = (AMask.Size - 1) / 2;
    for (int32_t i = 0; i < AMask.Size; ++i)
        for (int32_t j = 0; j < AMask.Size; ++j)
            if (AMask.Bits[static_cast<size_t>(i) * AMask.Size + j]) APlot(X + j - h, Y + i - h);
}

void FloodFill(const TPixelBuffer& ABuffer, int32_t X, int32_t Y, bool AContiguous, const TFloodMatch& AMatch,
               const TPlotProc& APlot)
{
    // The predicate depends on the index alone, so each index is asked once.
    std::array<int8_t, 256> answers;
    // -1 marks an index not asked yet; 1 and 0 cache the answer.
    answers.fill(-1);
    auto accept = [&](uint8_t AIndex) {
        int8_t& answer = answers[AIndex];
        if (answer < 0) answer = AMatch(AIndex) ? 1 : 0;
        return answer != 0;
    };
    ScanlineFill(ABuffer, X, Y, AContiguous, accept, [&](int32_t AY, int32_t AX0, int32_t AX1) {
        for (int32_t x = AX0; x <= AX1; ++x) APlot(x, AY);
    });
}

void FloodFillSpans(const TPixelBuffer& ABuffer, int32_t X, int32_t Y, bool AContiguous,
                    const std::array<bool, 256>& AMatch, const TSpanProc& ASpan)
{
    // The match table already is the cached predicate, and runs go straight to the callback.
    ScanlineFill(
        ABuffer, X, Y, AContiguous, [&](uint8_t AIndex) { return AMatch[AIndex]; },
        [&](int32_t AY, int32_t AX0, int32_t AX1) { ASpan(AY, AX0, AX1); });
}

bool IsLCorner(const TPoint& AFirst, const TPoint& AMiddle, const TPoint& ALast)
{
    auto distance = [](const TPoint& A, const TPoint& B) {
        return std::abs(static_cast<int64_t>(A.X) - B.X) + std::abs(static_cast<int64_t>(A.Y) - B.Y);
    };
    // Example (0,0), (1,0), (1,1) is an L corner. The differences are taken in int64 so extreme
    // coordinates cannot overflow.
    return std::abs(static_cast<int64_t>(AFirst.X) - ALast.X) == 1 &&
           std::abs(static_cast<int64_t>(AFirst.Y) - ALast.Y) == 1 && distance(AMiddle, AFirst) == 1 &&
           distance(AMiddle, ALast) == 1;
}

void ConstrainLineEnd(int32_t X0, int32_t Y0, int32_t& X1, int32_t& Y1)
{
    const int64_t deltaX = static_cast<int64_t>(X1) - X0, deltaY = static_cast<int64_t>(Y1) - Y0;
    const int64_t dx = std::abs(deltaX), dy = std::abs(deltaY);
    // Horizontal when dy < dx / 2, vertical when dx < dy / 2, otherwise diagonal with the larger
    // delta. Example (10, 4) snaps to (10, 0); (10, 6) snaps to (10, 10).
    if (2 * dy < dx) {
        Y1 = Y0;
    } else if (2 * dx < dy) {
        X1 = X0;
    } else {
        const int64_t d = std::max(dx, dy);
        X1 = static_cast<int32_t>(X0 + d * Sign(deltaX));
        Y1 = static_cast<int32_t>(Y0 + d * Sign(deltaY));
    }
}

void ConstrainSquare(int32_t X0, int32_t Y0, int32_t& X1, int32_t& Y1)
{
    const int64_t deltaX = static_cast<int64_t>(X1) - X0, deltaY = static_cast<int64_t>(Y1) - Y0;
    const int64_t d = std::max(std::abs(deltaX), std::abs(deltaY));
    // Example delta (3, -5): d = 5, so the end becomes (X0 + 5, Y0 - 5).
    X1 = static_cast<int32_t>(X0 + (deltaX < 0 ? -d : d));
    Y1 = static_cast<int32_t>(Y0 + (deltaY < 0 ? -d : d));
}

} // namespace qm
