/*
 * Turns collision polygons, or the opaque pixels of a composited frame, into few-point occluder
 * polygons. Both paths end in SimplifyLoop, which first drops collinear points and then runs
 * Douglas-Peucker over the loop. It splits the loop at point 0 and at the point farthest from it.
 * Mask input reaches it through TraceContours and SimplifyContours. One table of source texts is
 * read in both directions.
 */
#include "algorithms/UOccluders.h"

#include <cmath>
#include <utility>

#include "algorithms/UCompositor.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// The first entry is also the fallback text for a source that is not listed.
constexpr std::pair<TOccluderSource, std::string_view> kSourceTexts[] = {
    {TOccluderSource::None, "none"},
    {TOccluderSource::Collisions, "collisions"},
    {TOccluderSource::Alpha, "alpha"},
};

TPoint Sub(TPoint A, TPoint B) { return {A.X - B.X, A.Y - B.Y}; }

} // namespace

bool TryOccluderSourceFromText(std::string_view AText, TOccluderSource& ASource)
{
    for (const auto& [source, text] : kSourceTexts)
        if (text == AText) {
            ASource = source;
            return true;
        }
    return false;
}

std::string OccluderSourceText(TOccluderSource ASource)
{
    for (const auto& [source, text] : kSourceTexts)
        if (source == ASource) return std::string(text);
    return std::string(kSourceTexts[0].second);
}

bool IsCollinear(TPoint APrevious, TPoint APoint, TPoint ANext)
{
    // The cross product is compared with exact 0, so no tolerance applies. For example, (0,0),
    // (1,0), (3,1) gives 1*1 - 0*3 = 1, which is not collinear.
    return Cross(Sub(APoint, APrevious), Sub(ANext, APrevious)) == 0;
}

TPolygon RemoveCollinearPoints(const TPolygon& APolygon)
{
    TPolygon p = APolygon;
    // Deleting point i changes only the neighbourhoods of i - 1 and of the point that moves into
    // slot i, so resuming at i - 1 finds the same first collinear point as a scan from 0 would;
    // deleting the last point changes point 0's neighbourhood, so the scan then starts over.
    size_t i = 0;
    // The loop stops once 3 points remain, so a loop never shrinks below a triangle. In (0,0),
    // (2,0), (4,0), (4,4), (0,4), point 1 is dropped and the scan resumes at 0.
    while (p.size() >= 4 && i < p.size()) {
        const size_t n = p.size();
        // Neighbours wrap around, so point 0 is tested against the last point and point 1.
        if (IsCollinear(p[(i + n - 1) % n], p[i], p[(i + 1) % n])) {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
            i = (i == n - 1 || i == 0) ? 0 : i - 1;
        } else {
            ++i;
        }
    }
    return p;
}

double PointSegmentDistance(TPoint APoint, TPoint A, TPoint B)
{
    // The differences are formed in double, so the products below are never computed in the
    // coordinate type.
    const double dx = static_cast<double>(B.X) - A.X;
    const double dy = static_cast<double>(B.Y) - A.Y;
    const double px = static_cast<double>(APoint.X) - A.X;
    const double py = static_cast<double>(APoint.Y) - A.Y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0) return std::hypot(px, py);
    double t = (px * dx + py * dy) / len2;
    // t is the projection onto A-B, clamped to the segment. A=(0,0), B=(4,0), P=(6,3) gives t =
    // 1.5, clamped to 1, so the distance is measured to B: hypot(2, 3) ≈ 3.61.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(px - t * dx, py - t * dy);
}

TPolygon SimplifyLoop(const TPolygon& APolygon, double ATolerance)
{
    TPolygon base = RemoveCollinearPoints(APolygon);
    if (ATolerance <= 0 || base.size() <= 3) return base;

    // The anchor is the point farthest from point 0. Both are always kept, splitting the loop into
    // the open chains 0..anchor and anchor..back to 0.
    size_t anchor = 0;
    float farthest = -1;
    for (size_t i = 1; i < base.size(); ++i) {
        const float dx = static_cast<float>(base[i].X - base[0].X);
        const float dy = static_cast<float>(base[i].Y - base[0].Y);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > farthest) {
            farthest = d;
            anchor = i;
        }
    }

    // The loop as an open chain 0..n whose ends coincide.
    TPolygon chain = base;
    chain.push_back(base[0]);
    const size_t n = chain.size() - 1;
    std::vector<bool> kept(chain.size(), false);
    // Index n is the copy of point 0. It closes the second chain but is never emitted.
    kept[0] = kept[anchor] = kept[n] = true;

    // Stretches still to examine; an explicit stack keeps long outlines off the call stack.
    std::vector<std::pair<size_t, size_t>> stretches{{anchor, n}, {0, anchor}};
    while (!stretches.empty()) {
        const auto [first, last] = stretches.back();
        stretches.pop_back();
        // A stretch with no interior points has nothing to drop.
        if (last < first + 2) continue;
        size_t worst = first + 1;
        double worstDistance = -1;
        for (size_t k = first + 1; k < last; ++k) {
            const double d = PointSegmentDistance(chain[k], chain[first], chain[last]);
            if (d > worstDistance) {
                worstDistance = d;
                worst = k;
            }
        }
        // A farthest point exactly at the tolerance is dropped with the rest of its stretch. A
        // point beyond it is kept, and both halves are examined in turn.
        if (worstDistance > ATolerance) {
            kept[worst] = true;
            stretches.push_back({worst, last});
            stretches.push_back({first, worst});
        }
    }

    TPolygon result;
    for (size_t k = 0; k < n; ++k)
        if (kept[k]) result.push_back(chain[k]);
    // With fewer than 3 kept points, or a SignedArea2 of 0, the collinear-free loop is returned
    // instead.
    if (result.size() < 3 || SignedArea2(result) == 0) return base;
    return result;
}

std::vector<TPolygon> SimplifyContours(const TBoolMask& AMask, int32_t AWidth, int32_t AHeight,
                                       double ATolerance)
{
    std::vector<TPolygon> result;
    for (const TPolygon& outline : TraceContours(AMask, AWidth, AHeight)) {
        TPolygon simple = SimplifyLoop(outline, ATolerance);
        if (simple.size() > 2) result.push_back(std::move(simple));
    }
    return result;
}

std::vector<TPolygon> AlphaOccluders(const TSpriteDocument& ADocument, int32_t AFrameIndex, const TRect& AArea,
                                     double ATolerance)
{
    const TRgbaImage picture = RenderFrameArea(ADocument, AFrameIndex, AArea, -1, nullptr);
    TBoolMask mask(picture.Pixels.size(), false);
    // Mask entries follow the picture's pixel order, and any alpha above 0 counts as covered.
    for (size_t i = 0; i < picture.Pixels.size(); ++i) mask[i] = AlphaOf(picture.Pixels[i]) > 0;
    return SimplifyContours(mask, picture.Width, picture.Height, ATolerance);
}

std::vector<TPolygon> TileOccluders(const TSpriteDocument& ADocument, int32_t AColumn, int32_t ARow,
                                    TOccluderSource ASource, double ATolerance)
{
    std::vector<TPolygon> result;
    switch (ASource) {
    case TOccluderSource::Collisions: {
        const TTileset* tileset = ADocument.Tileset();
        // A missing tileset or tile yields no occluders.
        const TTileInfo* tile = tileset ? tileset->Tile(AColumn, ARow) : nullptr;
        if (!tile) break;
        for (const TTileCollision& collision : tile->Collisions)
            if (collision.Points.size() > 2) result.push_back(SimplifyLoop(collision.Points, ATolerance));
        break;
    }
    case TOccluderSource::Alpha:
        result = AlphaOccluders(ADocument, 0, ADocument.Sheet().CellRect(AColumn, ARow), ATolerance);
        break;
    // None, and any other source, yields an empty list.
    default: break;
    }
    return result;
}

} // namespace qm
