/*
 * Turns a Boolean mask into outlines. Each set pixel adds a directed unit edge for every side that
 * borders an unset or off-grid pixel, and edges are indexed by their start corner. Chains of edges
 * are then followed into closed loops, which keep only their corners and only when they run
 * clockwise. Cross and SignedArea2 give the turn and orientation tests, and PixelInPolygon tests
 * pixel centres against a finished outline.
 */
#include "algorithms/UContours.h"

#include <unordered_map>

namespace qm {

namespace {

uint64_t PointKey(TPoint P)
{
    // X goes in the high half and Y in the low, each as its 32-bit pattern, so negative
    // coordinates also give one distinct key per point.
    return (static_cast<uint64_t>(static_cast<uint32_t>(P.X)) << 32) | static_cast<uint32_t>(P.Y);
}

TPoint Sub(TPoint A, TPoint B) { return {A.X - B.X, A.Y - B.Y}; }

// Edges leaving one corner point, in creation order. Of the four pixels around a corner, at
// most the two diagonal configurations give two leaving edges, so two slots always suffice.
struct TStartList {
    int32_t First = -1;
    int32_t Second = -1;
    void Add(int32_t AIndex) { (First < 0 ? First : Second) = AIndex; }
};

} // namespace

int64_t Cross(TPoint A, TPoint B)
{
    return static_cast<int64_t>(A.X) * B.Y - static_cast<int64_t>(A.Y) * B.X;
}

int64_t SignedArea2(const TPolygon& APolygon)
{
    int64_t sum = 0;
    const size_t n = APolygon.size();
    for (size_t i = 0; i < n; ++i) sum += Cross(APolygon[i], APolygon[(i + 1) % n]);
    return sum;
}

std::vector<TPolygon> TraceContours(const TBoolMask& AMask, int32_t AWidth, int32_t AHeight)
{
    std::vector<TPolygon> result;
    if (AWidth <= 0 || AHeight <= 0) return result;

    auto isSet = [&](int32_t X, int32_t Y) {
        if (X < 0 || Y < 0 || X >= AWidth || Y >= AHeight) return false;
        const size_t i = static_cast<size_t>(Y) * static_cast<size_t>(AWidth) + static_cast<size_t>(X);
        return i < AMask.size() && AMask[i];
    };

    std::vector<TEdge> edges;
    std::unordered_map<uint64_t, TStartList> starts;
    auto addEdge = [&](TPoint A, TPoint B) {
        starts[PointKey(A)].Add(static_cast<int32_t>(edges.size()));
        edges.push_back({A, B});
    };
    for (int32_t y = 0; y < AHeight; ++y)
        for (int32_t x = 0; x < AWidth; ++x) {
            if (!isSet(x, y)) continue;
            // Each side is directed clockwise around its pixel: the top runs rightwards, the right
            // side down, the bottom leftwards and the left side up.
            if (!isSet(x, y - 1)) addEdge({x, y}, {x + 1, y});
            if (!isSet(x + 1, y)) addEdge({x + 1, y}, {x + 1, y + 1});
            if (!isSet(x, y + 1)) addEdge({x + 1, y + 1}, {x, y + 1});
            if (!isSet(x - 1, y)) addEdge({x, y + 1}, {x, y});
        }

    std::vector<bool> used(edges.size(), false);
    std::vector<TPoint> loop;
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        loop.clear();
        int32_t current = static_cast<int32_t>(first);
        // A loop closes when no unused edge leaves the current end point; the first edge is
        // already used, so this happens back at its start.
        while (current >= 0) {
            const TEdge& edge = edges[static_cast<size_t>(current)];
            used[static_cast<size_t>(current)] = true;
            loop.push_back(edge.StartPoint);
            const TPoint dir = Sub(edge.EndPoint, edge.StartPoint);
            // Right turn before straight before left turn keeps corner-touching blobs apart.
            int32_t next = -1;
            int64_t bestCross = 0;
            const auto it = starts.find(PointKey(edge.EndPoint));
            if (it != starts.end())
                for (int32_t candidate : {it->second.First, it->second.Second}) {
                    if (candidate < 0 || used[static_cast<size_t>(candidate)]) continue;
                    const TEdge& c = edges[static_cast<size_t>(candidate)];
                    const int64_t turn = Cross(dir, Sub(c.EndPoint, c.StartPoint));
                    // With Y down, a right turn gives a positive cross: from (1,0) to (0,1) it is
                    // 1, a left turn gives -1 and straight on gives 0. The first candidate is
                    // taken whatever its sign.
                    if (next < 0 || turn > bestCross) {
                        next = candidate;
                        bestCross = turn;
                    }
                }
            current = next;
        }

        TPolygon corners;
        const size_t n = loop.size();
        for (size_t k = 0; k < n; ++k) {
            const TPoint prev = loop[(k + n - 1) % n];
            const TPoint next = loop[(k + 1) % n];
            // A zero cross means the point lies on a straight line with its neighbours, so it is
            // no corner: a two-pixel row traces six points and keeps four.
            if (Cross(Sub(loop[k], prev), Sub(next, loop[k])) != 0) corners.push_back(loop[k]);
        }
        // Hole boundaries run counter-clockwise and are dropped with the degenerate ones.
        if (corners.size() >= 3 && SignedArea2(corners) > 0) result.push_back(std::move(corners));
    }
    return result;
}

bool PixelInPolygon(int32_t X, int32_t Y, const TPolygon& APolygon)
{
    const double px = X + 0.5;
    const double py = Y + 0.5;
    bool inside = false;
    const size_t n = APolygon.size();
    // i trails j, starting at the last point, so each pass looks at one side, including the
    // closing one; an empty polygon runs no pass and gives false.
    for (size_t j = 0, i = n - 1; j < n; i = j++) {
        const double xi = APolygon[i].X, yi = APolygon[i].Y;
        const double xj = APolygon[j].X, yj = APolygon[j].Y;
        // Centres lie at half-pixel heights and corners at whole ones, so a side that passes the
        // first test is never horizontal and yj - yi is never 0.
        if ((py < yi) != (py < yj) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

} // namespace qm
