/*
 * Places and samples a reference picture over the document canvas, and compares layer effect and
 * parallax records field by field. FitTo picks a percent Scale and centres the picture. SampleAt
 * maps a document pixel's centre into picture pixels, then chooses nearest, averaging or bilinear
 * sampling by that scale.
 */
#include "model/ULayerRecords.h"

#include <algorithm>

namespace qm {

namespace {

int64_t FloorDiv(int64_t ANumerator, int64_t ADenominator)
{
    int64_t q = ANumerator / ADenominator;
    // Rounds toward minus infinity. -7 / 2 is -3 in C++, but the remainder is nonzero and the
    // signs differ, so the result is -4.
    if ((ANumerator % ADenominator != 0) && ((ANumerator < 0) != (ADenominator < 0))) --q;
    return q;
}

// Colours are packed with alpha in bits 24 to 31, then red, green and blue.
uint32_t Channel(TAlphaColor AColor, int AShift) { return (AColor >> AShift) & 0xFF; }

TAlphaColor MakeColor(int32_t A, int32_t R, int32_t G, int32_t B)
{
    return (static_cast<uint32_t>(A) << 24) | (static_cast<uint32_t>(R) << 16) | (static_cast<uint32_t>(G) << 8) |
           static_cast<uint32_t>(B);
}

int32_t RoundChannel(double AValue) { return RoundHalfEven(std::clamp(AValue, 0.0, 255.0)); }

} // namespace

TReferenceImage TReferenceImage::Create(int32_t AWidth, int32_t AHeight, std::vector<TAlphaColor> APixels)
{
    TReferenceImage image;
    image.Width = AWidth;
    image.Height = AHeight;
    image.Pixels = std::move(APixels);
    return image;
}

bool TReferenceImage::IsEmpty() const
{
    // A picture also counts as empty when it has fewer pixels than Width × Height. The product is
    // taken in 64 bits.
    return Width <= 0 || Height <= 0 ||
           static_cast<int64_t>(Pixels.size()) < static_cast<int64_t>(Width) * static_cast<int64_t>(Height);
}

bool TReferenceImage::SameAs(const TReferenceImage& AOther) const
{
    return Width == AOther.Width && Height == AOther.Height && X == AOther.X && Y == AOther.Y &&
           Scale == AOther.Scale && Pixels == AOther.Pixels;
}

void TReferenceImage::FitTo(int32_t ACanvasWidth, int32_t ACanvasHeight)
{
    if (IsEmpty()) return;
    // Exact integer floor of min(1, canvas / picture) * 100: a double product such as
    // 0.29 * 100 lands just below the integer and would lose a percent.
    int64_t scale = 100;
    scale = std::min(scale, FloorDiv(static_cast<int64_t>(ACanvasWidth) * 100, Width));
    scale = std::min(scale, FloorDiv(static_cast<int64_t>(ACanvasHeight) * 100, Height));
    // A 64 × 32 canvas and a 200 × 100 picture give 6400 / 200 = 32 and 3200 / 100 = 32. Scale is
    // then 32 and X is (64 − 64) / 2 = 0. A picture smaller than the canvas stays at 100, and a
    // canvas under 1 % of the picture still gives 1.
    Scale = static_cast<int32_t>(std::clamp<int64_t>(scale, 1, 1600));
    X = static_cast<int32_t>((ACanvasWidth - static_cast<int64_t>(Scale) * Width / 100) / 2);
    Y = static_cast<int32_t>((ACanvasHeight - static_cast<int64_t>(Scale) * Height / 100) / 2);
}

TAlphaColor TReferenceImage::SampleAt(int32_t DocX, int32_t DocY) const
{
    if (IsEmpty() || Scale <= 0) return 0;
    // u and v are the picture coordinates of the pixel centre. With Scale 200 and X 0, DocX 3
    // gives 3.5 × 100 / 200 = 1.75.
    const double u = (static_cast<double>(DocX) + 0.5 - X) * 100.0 / Scale;
    const double v = (static_cast<double>(DocY) + 0.5 - Y) * 100.0 / Scale;
    if (u < 0 || v < 0 || u >= Width || v >= Height) return 0;
    // Whole-number magnifications, 100 included, read the one pixel under the centre and blend
    // nothing.
    if (Scale % 100 == 0) return PixelAt(FloorInt(u), FloorInt(v));
    if (Scale < 100) return AverageCovered(DocX, DocY);
    return Bilinear(u, v);
}

// Alpha-weighted mean of the picture pixels one document pixel covers when shown smaller,
// so transparent pixels do not darken the colour.
TAlphaColor TReferenceImage::AverageCovered(int32_t DocX, int32_t DocY) const
{
    // Document pixel ADoc covers picture columns from floor(from × 100 / Scale) up to floor((from
    // + 1) × 100 / Scale), at least one and cut to the picture. With Scale 50 and origin 0, DocX 3
    // covers columns 6 and 7.
    const auto span = [this](int32_t ADoc, int32_t AOrigin, int32_t ALimit, int64_t& AFirst, int64_t& ALast) {
        const int64_t from = static_cast<int64_t>(ADoc) - AOrigin;
        AFirst = std::max<int64_t>(0, FloorDiv(from * 100, Scale));
        ALast = std::min<int64_t>(ALimit, std::max(AFirst + 1, FloorDiv((from + 1) * 100, Scale)));
    };
    int64_t x0, x1, y0, y1;
    span(DocX, X, Width, x0, x1);
    span(DocY, Y, Height, y0, y1);
    const int64_t count = std::max<int64_t>(0, x1 - x0) * std::max<int64_t>(0, y1 - y0);
    int64_t sumA = 0, sumR = 0, sumG = 0, sumB = 0;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            const TAlphaColor c = PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
            const int64_t a = Channel(c, 24);
            sumA += a;
            sumR += Channel(c, 16) * a;
            sumG += Channel(c, 8) * a;
            sumB += Channel(c, 0) * a;
        }
    if (count <= 0 || sumA <= 0) return 0;
    const double total = static_cast<double>(sumA);
    // Alpha is the mean over all covered pixels, transparent ones included, while each colour
    // channel is weighted by alpha. A half-transparent area thus keeps its colour but fades.
    return MakeColor(RoundHalfEven(total / static_cast<double>(count)), RoundChannel(sumR / total),
                     RoundChannel(sumG / total), RoundChannel(sumB / total));
}

TAlphaColor TReferenceImage::Bilinear(double U, double V) const
{
    // Pixel centres sit at i + 0.5. U 1.75 gives gx 1 and fx 0.25, weighting column 1 by 0.75 and
    // column 2 by 0.25.
    const int32_t gx = FloorInt(U - 0.5);
    const int32_t gy = FloorInt(V - 0.5);
    const double fx = U - 0.5 - gx;
    const double fy = V - 0.5 - gy;
    // Neighbours past an edge are clamped, so border pixels repeat instead of fading out.
    const int32_t xs[2] = {std::clamp(gx, 0, Width - 1), std::clamp(gx + 1, 0, Width - 1)};
    const int32_t ys[2] = {std::clamp(gy, 0, Height - 1), std::clamp(gy + 1, 0, Height - 1)};
    const double wx[2] = {1 - fx, fx};
    const double wy[2] = {1 - fy, fy};
    double sumA = 0, sumR = 0, sumG = 0, sumB = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const TAlphaColor c = PixelAt(xs[i], ys[j]);
            const double weight = wx[i] * wy[j] * Channel(c, 24);
            sumA += weight;
            sumR += weight * Channel(c, 16);
            sumG += weight * Channel(c, 8);
            sumB += weight * Channel(c, 0);
        }
    if (sumA <= 0) return 0;
    // The four weights sum to 1, so sumA is already the blended alpha.
    return MakeColor(RoundChannel(sumA), RoundChannel(sumR / sumA), RoundChannel(sumG / sumA),
                     RoundChannel(sumB / sumA));
}

bool TLayerEffect::SameAs(const TLayerEffect& AOther) const
{
    const auto sameRemoved = [](const TEffectRemoved& A, const TEffectRemoved& B) {
        // Removed entries match on layer id, frame id and pixels. The four-iterator std::equal
        // also requires equal counts.
        return A.LayerId == B.LayerId && A.FrameId == B.FrameId && A.Pixels == B.Pixels;
    };
    return EffectId == AOther.EffectId && Values == AOther.Values && SelectionBounds == AOther.SelectionBounds &&
           SelectionMask == AOther.SelectionMask && Zone == AOther.Zone && SourceLayerId == AOther.SourceLayerId &&
           SourceFrameId == AOther.SourceFrameId && FrameIds == AOther.FrameIds && NewFrames == AOther.NewFrames &&
           std::equal(Removed.begin(), Removed.end(), AOther.Removed.begin(), AOther.Removed.end(), sameRemoved) &&
           HandEdited == AOther.HandEdited;
}

bool TLayerParallax::SameAs(const TLayerParallax& AOther) const
{
    return FactorX == AOther.FactorX && FactorY == AOther.FactorY && RepeatX == AOther.RepeatX &&
           RepeatY == AOther.RepeatY && AutoX == AOther.AutoX && AutoY == AOther.AutoY &&
           OffsetX == AOther.OffsetX && OffsetY == AOther.OffsetY;
}

} // namespace qm
