/*
 * Rotates indexed pixel buffers by mapping the centre of each target pixel back into the source
 * through TRotationFrame and copying the index found there. Nearest sampling reads the source
 * directly. RotSprite reads an eight-times Scale2x up-scale: either one held whole by TUpscale8x
 * and read through SampleDirect, or one rebuilt band by band by TBandedSampler when the whole
 * would exceed the buffer's side limit. Right angles switch to nearest sampling with exact cosine
 * and sine. CleanIsolatedPixels can then replace lone pixels the rotation created, sparing colours
 * that stand alone in the source. RotatedBounds gives the pixel rectangle that a turned rectangle
 * covers.
 */
#include "algorithms/URotSprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "algorithms/UMagnify.h"
#include "algorithms/UPixelTransforms.h"
#include "model/ULocalization.h"

namespace qm {

namespace {

// An angle within this distance of 0, 90, 180 or 270 degrees counts as a right angle.
constexpr double kRightAngleTolerance = 0.000000001;
// Added before flooring, so a scaled position computed a hair below an integer still lands on that
// integer's cell.
constexpr double kSampleNudge = 0.0000001;
// Three Scale2x passes, each doubling both sides.
constexpr int32_t kUpscale = 8;
// Bytes of up-scaled rows rebuilt at a time when the up-scale is not kept whole.
constexpr int64_t kBandBytes = int64_t{1} << 20;
constexpr int32_t kMinBandRows = 16;

// Where target pixel (j, i) takes its colour from, in source pixels.
struct TRotationFrame {
    // Cos and Sin give the turn. The Source and Target pairs are the pivots in plain pixel
    // coordinates, already halved from the doubled inputs.
    double Cos = 1;
    double Sin = 0;
    double SourceX = 0;
    double SourceY = 0;
    double TargetX = 0;
    double TargetY = 0;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;

    // False when the position lies outside the source.
    bool SourcePosition(int32_t j, int32_t i, double& x, double& y) const
    {
        // The target pixel's centre, taken relative to the target pivot, is turned back into
        // source space. At 90 degrees (Cos 0, Sin 1), u = 1 and v = 0 give x = SourceX and y =
        // SourceY - 1. So the pixel right of the pivot reads from the one above it.
        const double u = j + 0.5 - TargetX;
        const double v = i + 0.5 - TargetY;
        x = u * Cos + v * Sin + SourceX;
        y = -u * Sin + v * Cos + SourceY;
        // The test is half-open: x equal to SourceWidth is outside, while x equal to 0 is inside.
        return !(x < 0 || y < 0 || x >= SourceWidth || y >= SourceHeight);
    }
};

// With AScale 8, a position of 2.5 reads up-scale column 20.
int64_t SampleIndex(double AValue, double AScale) { return static_cast<int64_t>(std::floor(AValue * AScale + kSampleNudge)); }

// Samples AImage, the source itself (AScale 1) or its whole up-scale (AScale 8). A position a
// hair inside the far edge can round onto the next row or column, which reads 0.
void SampleDirect(const TPixelBuffer& AImage, int32_t AScale, const TRotationFrame& AFrame, TPixelBuffer& ATarget)
{
    for (int32_t i = 0; i < ATarget.Height(); ++i) {
        uint8_t* dst = ATarget.RowData(i);
        for (int32_t j = 0; j < ATarget.Width(); ++j) {
            double x = 0, y = 0;
            // Target pixels whose position falls outside the source are left untouched.
            if (!AFrame.SourcePosition(j, i, x, y)) continue;
            const int64_t sx = SampleIndex(x, AScale), sy = SampleIndex(y, AScale);
            // Positions are non-negative here, so only the far side needs the bound.
            if (sx < AImage.Width() && sy < AImage.Height()) dst[j] = AImage.RowData(static_cast<int32_t>(sy))[sx];
        }
    }
}

// A run of consecutive rows of one level of the up-scale.
struct TBand {
    int32_t First = 0;
    int32_t Width = 0;
    std::vector<uint8_t> Pixels;

    // Y uses the whole level's row numbering; subtracting First maps it into the band's storage.
    const uint8_t* Row(int32_t Y) const { return Pixels.data() + static_cast<size_t>(Y - First) * Width; }
    uint8_t* Row(int32_t Y) { return Pixels.data() + static_cast<size_t>(Y - First) * Width; }
};

// Scale2x of input rows [AFirst, ALast) into output rows [2 AFirst, 2 ALast). Neighbour rows are
// clamped to the input picture's AHeight rows and must be readable through ARow.
template <class TRowOf>
void Scale2xBand(TRowOf&& ARow, int32_t AHeight, int32_t AFirst, int32_t ALast, const TNeighbourColumns& AColumns,
                 TBand& AOut)
{
    // Each input row yields two output rows, and each column yields two columns.
    AOut.First = 2 * AFirst;
    AOut.Width = 2 * AColumns.Width();
    AOut.Pixels.resize(static_cast<size_t>(2 * (ALast - AFirst)) * static_cast<size_t>(AOut.Width));
    for (int32_t p = AFirst; p < ALast; ++p)
        Scale2xRow(ARow(NeighbourRow(p, -1, AHeight, false)), ARow(p), ARow(NeighbourRow(p, 1, AHeight, false)),
                   AColumns, AOut.Row(2 * p), AOut.Row(2 * p + 1));
}

// Rebuilds rows of the eight-times up-scale band by band and hands each target pixel the
// up-scaled pixel its position falls on; equal, pixel for pixel, to sampling the whole up-scale.
class TBandedSampler {
public:
    explicit TBandedSampler(const TPixelBuffer& ASource)
        : FSource(ASource), FColumns1(ASource.Width(), false), FColumns2(2 * ASource.Width(), false),
          FColumns4(4 * ASource.Width(), false)
    {
    }

    void Sample(const TRotationFrame& AFrame, TPixelBuffer& ATarget)
    {
        // The band height is 1 MiB of up-scaled rows, raised to kMinBandRows. A source 1000 pixels
        // wide gives width8 8000 and 131 rows per band, and the last band is cut short at height8.
        const int32_t width8 = kUpscale * FSource.Width(), height8 = kUpscale * FSource.Height();
        // At least kMinBandRows rows a band, but never more than the up-scale has (a source
        // one pixel high has only 8).
        const int32_t bandRows = static_cast<int32_t>(
            std::min<int64_t>(height8, std::max<int64_t>(kBandBytes / width8, kMinBandRows)));
        for (int32_t first = 0; first < height8; first += bandRows) {
            const int32_t last = std::min(height8, first + bandRows);
            // SampleBand reads FLevel3 rows [first, last), so those rows must be built before
            // sampling.
            BuildRows(first, last);
            SampleBand(AFrame, first, last, ATarget);
        }
    }

private:
    // Level 3 rows [AFirst, ALast) into FLevel3, through just the rows of levels 1 and 2 they read.
    void BuildRows(int32_t AFirst, int32_t ALast)
    {
        const int32_t height1 = 2 * FSource.Height(), height2 = 4 * FSource.Height();
        // Level 3 rows come from level 2 rows [AFirst/2, ceil(ALast/2)). Scale2x also reads one
        // row above and one below, so the build range widens by one on each side, clamped to the
        // level. The same step repeats down to the source. Example: level 3 rows [16, 32) need
        // level 2 rows [8, 16), read as [7, 17). That needs level 1 rows [3, 9), read as [2, 10),
        // which needs source rows [1, 5).
        const int32_t from2 = AFirst / 2, to2 = (ALast + 1) / 2;
        const int32_t read2First = std::max(0, from2 - 1), read2Last = std::min(height2, to2 + 1);
        const int32_t from1 = read2First / 2, to1 = (read2Last + 1) / 2;
        const int32_t read1First = std::max(0, from1 - 1), read1Last = std::min(height1, to1 + 1);
        const int32_t from0 = read1First / 2, to0 = (read1Last + 1) / 2;
        // The order matters, because each call reads the band the previous one has just built,
        // through Row's First offset.
        Scale2xBand([this](int32_t Y) { return FSource.RowData(Y); }, FSource.Height(), from0, to0, FColumns1, FLevel1);
        Scale2xBand([this](int32_t Y) { return FLevel1.Row(Y); }, height1, from1, to1, FColumns2, FLevel2);
        Scale2xBand([this](int32_t Y) { return FLevel2.Row(Y); }, height2, from2, to2, FColumns4, FLevel3);
    }

    // Columns j of a row where a linear coordinate value0 + slope * j may lie in [ALow, AHigh];
    // a superset, the exact test follows per pixel.
    static bool Candidates(double AValue0, double ASlope, double ALow, double AHigh, int32_t ACount, int32_t& AFirst,
                           int32_t& ALast)
    {
        // Solves ALow <= AValue0 + ASlope * j <= AHigh for j, widened by a column on each side. A
        // slope near zero makes the value constant along the row, so the row is either all in or
        // all out.
        double first = 0, last = ACount - 1.0;
        if (std::abs(ASlope) < 1e-12) {
            if (AValue0 < ALow || AValue0 > AHigh) return false;
        } else {
            // With a negative slope, a exceeds b, hence the min and max.
            const double a = (ALow - AValue0) / ASlope, b = (AHigh - AValue0) / ASlope;
            first = std::max(first, std::floor(std::min(a, b)) - 1);
            last = std::min(last, std::ceil(std::max(a, b)) + 1);
        }
        if (first > last) return false;
        // This intersects with the range already narrowed, so the two calls for y and x leave only
        // the columns that pass both.
        AFirst = std::max(AFirst, static_cast<int32_t>(first));
        ALast = std::min(ALast, static_cast<int32_t>(last));
        return AFirst <= ALast;
    }

    void SampleBand(const TRotationFrame& AFrame, int32_t AFirst, int32_t ALast, TPixelBuffer& ATarget) const
    {
        const int32_t width8 = kUpscale * FSource.Width();
        // Source rows of this band, widened by a pixel against rounding.
        const double low = static_cast<double>(AFirst) / kUpscale - 1, high = static_cast<double>(ALast) / kUpscale + 1;
        for (int32_t i = 0; i < ATarget.Height(); ++i) {
            double x0 = 0, y0 = 0;
            // Column 0's position: each step right adds Cos to x and subtracts Sin from y, which
            // are the slopes passed below.
            AFrame.SourcePosition(0, i, x0, y0);
            int32_t first = 0, last = ATarget.Width() - 1;
            if (!Candidates(y0, -AFrame.Sin, low, high, ATarget.Width(), first, last)) continue;
            if (!Candidates(x0, AFrame.Cos, -1, FSource.Width() + 1.0, ATarget.Width(), first, last)) continue;
            uint8_t* dst = ATarget.RowData(i);
            for (int32_t j = first; j <= last; ++j) {
                double x = 0, y = 0;
                if (!AFrame.SourcePosition(j, i, x, y)) continue;
                const int64_t sy = SampleIndex(y, kUpscale);
                // Bands split the up-scaled rows without overlap, so at most one band writes each
                // target pixel.
                if (sy < AFirst || sy >= ALast) continue;
                const int64_t sx = SampleIndex(x, kUpscale);
                if (sx < width8) dst[j] = FLevel3.Row(static_cast<int32_t>(sy))[sx];
            }
        }
    }

    // This is a reference: the sampler is built as a temporary inside RotSpriteRotate and must not
    // outlive the buffer.
    const TPixelBuffer& FSource;
    // Neighbour columns for the widths of the source, level 1 and level 2, built once and reused
    // for every band.
    TNeighbourColumns FColumns1;
    TNeighbourColumns FColumns2;
    TNeighbourColumns FColumns4;
    // Band buffers are reused from band to band; Scale2xBand resizes them in place.
    TBand FLevel1;
    TBand FLevel2;
    TBand FLevel3;
};

// A NaN or infinite angle gives no sample positions at all (every comparison with NaN fails,
// so nothing would be seen as outside the source): it is refused before any sampling.
void CheckAngle(double AAngle)
{
    if (!std::isfinite(AAngle)) throw ESpriteError(Translate("Angolo di rotazione non valido"));
}

bool FitsWhole(int32_t AWidth, int32_t AHeight)
{
    // The whole up-scale needs 8 times each side within kMaxSide. Multiplying in int64 keeps the
    // product from overflowing.
    return int64_t{AWidth} * kUpscale <= TPixelBuffer::kMaxSide && int64_t{AHeight} * kUpscale <= TPixelBuffer::kMaxSide;
}

// Copy with a border of 0 around it, so the 8 neighbours of every pixel are plain offsets.
struct TPaddedCopy {
    int32_t Stride;
    std::vector<uint8_t> Pixels;

    explicit TPaddedCopy(const TPixelBuffer& ABuffer)
        : Stride(ABuffer.Width() + 2), Pixels(static_cast<size_t>(Stride) * (ABuffer.Height() + 2), 0)
    {
        for (int32_t y = 0; y < ABuffer.Height(); ++y)
            std::copy_n(ABuffer.RowData(y), ABuffer.Width(), Pixels.data() + At(0, y));
    }
    // Adds one to X and Y to step past the border, so At(-1, -1) is the border's first byte.
    size_t At(int32_t X, int32_t Y) const { return static_cast<size_t>(Y + 1) * Stride + (X + 1); }
    std::array<uint8_t, 8> Neighbours(size_t AAt) const
    {
        const uint8_t* p = Pixels.data() + AAt;
        const ptrdiff_t s = Stride;
        // The row above from left to right, then left and right, then the row below.
        return {p[-s - 1], p[-s], p[-s + 1], p[-1], p[1], p[s - 1], p[s], p[s + 1]};
    }
    bool Isolated(size_t AAt) const
    {
        const auto around = Neighbours(AAt);
        // The border reads 0, so an index-0 pixel at the edge always has a matching neighbour.
        return std::find(around.begin(), around.end(), Pixels[AAt]) == around.end();
    }
};

} // namespace

TUpscale8x::TUpscale8x(const TPixelBuffer& ASource) : FSourceWidth(ASource.Width()), FSourceHeight(ASource.Height())
{
    // Three doublings. The intermediate buffers are freed when this scope ends, and only the
    // eight-times result is kept.
    if (FitsWhole(FSourceWidth, FSourceHeight)) {
        const auto twice = Scale2xBuffer(ASource, false);
        const auto fourTimes = Scale2xBuffer(*twice, false);
        FWhole = Scale2xBuffer(*fourTimes, false);
    } else {
        // Only a copy is kept, so later rotations can rebuild bands even if the caller's buffer
        // changes.
        FSource = ASource.Clone();
    }
}

double NormalizeAngle(double AAngle)
{
    // The floor keeps negative angles in [0, 360): -90 becomes 270.
    const double angle = AAngle - 360 * std::floor(AAngle / 360);
    // An angle just under 360 from rounding, such as -1e-12, becomes 0, so it counts as the right
    // angle 0.
    return angle >= 359.999999999 ? 0 : angle;
}

bool IsRightAngle(double AAngle)
{
    static constexpr std::array<double, 4> rightAngles{0, 90, 180, 270};
    const double angle = NormalizeAngle(AAngle);
    return std::any_of(rightAngles.begin(), rightAngles.end(),
                       [angle](double ARight) { return std::abs(angle - ARight) < kRightAngleTolerance; });
}

std::unique_ptr<TUpscale8x> Upscale8x(const TPixelBuffer& ASource) { return std::make_unique<TUpscale8x>(ASource); }

std::unique_ptr<TPixelBuffer> RotSpriteRotate(const TPixelBuffer& ASource, double AAngle, int32_t ASourcePivotX2,
                                              int32_t ASourcePivotY2, int32_t ATargetWidth, int32_t ATargetHeight,
                                              int32_t ATargetPivotX2, int32_t ATargetPivotY2, TRotateMethod AMethod,
                                              const TUpscale8x* AUpscaled)
{
    CheckAngle(AAngle);
    if (AUpscaled != nullptr &&
        (AUpscaled->SourceWidth() != ASource.Width() || AUpscaled->SourceHeight() != ASource.Height()))
        throw std::invalid_argument("RotSpriteRotate: the up-scale belongs to another source");
    TRotationFrame frame;
    const double angle = NormalizeAngle(AAngle);
    TRotateMethod method = AMethod;
    if (IsRightAngle(angle)) {
        static constexpr std::array<std::array<double, 2>, 4> exact{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
        // The quarter-turn index comes from rounding angle / 90. For example, 270.0000000001 picks
        // cosine 0 and sine -1, so float noise never reaches an exact turn.
        const auto& cs = exact[static_cast<size_t>(RoundHalfEven(angle / 90) % 4)];
        frame.Cos = cs[0];
        frame.Sin = cs[1];
        // The method is overridden, so AUpscaled goes unused at right angles.
        method = TRotateMethod::Nearest;
    } else {
        const double theta = angle * std::numbers::pi / 180;
        frame.Cos = std::cos(theta);
        frame.Sin = std::sin(theta);
    }
    // Doubled pivots: 5 stands for 2.5, the centre of pixel 2, and 4 stands for the edge at 2.
    frame.SourceX = ASourcePivotX2 / 2.0;
    frame.SourceY = ASourcePivotY2 / 2.0;
    frame.TargetX = ATargetPivotX2 / 2.0;
    frame.TargetY = ATargetPivotY2 / 2.0;
    frame.SourceWidth = ASource.Width();
    frame.SourceHeight = ASource.Height();

    // The target is always at least one pixel a side.
    auto target = TPixelBuffer::Create(std::max(1, ATargetWidth), std::max(1, ATargetHeight));
    // The whole up-scale is used when present. Otherwise bands are built from the up-scale's
    // copied source, or from ASource when no up-scale was given.
    if (method == TRotateMethod::Nearest)
        SampleDirect(ASource, 1, frame, *target);
    else if (AUpscaled != nullptr && AUpscaled->Whole() != nullptr)
        SampleDirect(*AUpscaled->Whole(), kUpscale, frame, *target);
    else
        TBandedSampler(AUpscaled != nullptr ? *AUpscaled->BandSource() : ASource).Sample(frame, *target);
    return target;
}

std::unique_ptr<TPixelBuffer> RotateBuffer(const TPixelBuffer& ASource, double AAngle, TRotateMethod AMethod)
{
    CheckAngle(AAngle);
    if (AMethod == TRotateMethod::Nearest || IsRightAngle(AAngle)) return RotateBufferNearest(ASource, AAngle);
    // The same reduction as NormalizeAngle, without snapping values near 360 to 0.
    const double theta = (AAngle - 360 * std::floor(AAngle / 360)) * std::numbers::pi / 180;
    int32_t width = 0, height = 0;
    RotatedBufferSize(ASource.Width(), ASource.Height(), std::cos(theta), std::sin(theta), width, height);
    // Passing each side as a doubled pivot puts both pivots on the centres: a side of W stands for
    // W / 2.
    return RotSpriteRotate(ASource, AAngle, ASource.Width(), ASource.Height(), width, height, width, height,
                           TRotateMethod::RotSprite);
}

bool IsIsolatedPixel(const TPixelBuffer& ABuffer, int32_t X, int32_t Y)
{
    const uint8_t index = ABuffer.GetPixel(X, Y);
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) && ABuffer.GetPixel(X + dx, Y + dy) == index) return false;
    return true;
}

int32_t CleanIsolatedPixels(TPixelBuffer& AResult, const TPixelBuffer& ASource)
{
    // Colours that stand alone in the source (dots, sparkles) are meant to.
    std::array<bool, 256> alone{};
    const TPaddedCopy source(ASource);
    for (int32_t y = 0; y < ASource.Height(); ++y)
        for (int32_t x = 0; x < ASource.Width(); ++x) {
            const size_t at = source.At(x, y);
            // Index 0 is never marked, and index-0 pixels are never replaced below either.
            if (source.Pixels[at] != 0 && source.Isolated(at)) alone[source.Pixels[at]] = true;
        }
    // Decisions read the unchanged copy, so one replacement does not sway the next.
    const TPaddedCopy copy(AResult);
    int32_t replaced = 0;
    for (int32_t y = 0; y < AResult.Height(); ++y) {
        uint8_t* row = AResult.RowData(y);
        for (int32_t x = 0; x < AResult.Width(); ++x) {
            const size_t at = copy.At(x, y);
            const uint8_t index = copy.Pixels[at];
            if (index == 0 || alone[index] || !copy.Isolated(at)) continue;
            std::array<int32_t, 256> counts{};
            // Tallies the eight neighbour indices, border zeros included.
            for (const uint8_t neighbour : copy.Neighbours(at)) ++counts[neighbour];
            // max_element returns the first maximum, so ties go to the lowest index. For
            // neighbours 3, 3, 5, 5, 0, 0, 0 and 7, the index 0 wins with three.
            row[x] = static_cast<uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
            ++replaced;
        }
    }
    return replaced;
}

TRect RotatedBounds(const TRect& ARect, double AAngle, int32_t ACanvasWidth, int32_t ACanvasHeight)
{
    if (ARect.IsEmpty()) return {};
    const double theta = NormalizeAngle(AAngle) * std::numbers::pi / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    const double cx = ACanvasWidth / 2.0, cy = ACanvasHeight / 2.0;
    const std::array<TPointF, 4> corners{TPointF{static_cast<float>(ARect.Left), static_cast<float>(ARect.Top)},
                                         TPointF{static_cast<float>(ARect.Right), static_cast<float>(ARect.Top)},
                                         TPointF{static_cast<float>(ARect.Right), static_cast<float>(ARect.Bottom)},
                                         TPointF{static_cast<float>(ARect.Left), static_cast<float>(ARect.Bottom)}};
    // These are overwritten by the first corner (k == 0).
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        const double dx = corners[k].X - cx, dy = corners[k].Y - cy;
        // A positive angle turns clockwise on screen, because Y points down.
        const auto x = static_cast<float>(dx * c - dy * s + cx);
        const auto y = static_cast<float>(dx * s + dy * c + cy);
        minX = k == 0 ? x : std::min(minX, x);
        maxX = k == 0 ? x : std::max(maxX, x);
        minY = k == 0 ? y : std::min(minY, y);
        maxY = k == 0 ? y : std::max(maxY, y);
    }
    // The 1e-6 slack keeps float error from adding a pixel: a minimum of 9.9999995 floors to 10,
    // not 9.
    return {FloorInt(minX + 0.000001), FloorInt(minY + 0.000001), CeilInt(maxX - 0.000001), CeilInt(maxY - 0.000001)};
}

} // namespace qm
