/*
 * Cuts a tile set's building pieces from an island sample, a hole sample or both, then assembles
 * tiles from them. CutSamplePieces looks at each sample under four quarter turns and finds the top
 * edge of the terrain mask in each one. From the sample's own orientation it takes a periodic side
 * strip along each edge, corner squares where two edges meet, and seamless interior and outside
 * tiles. BlendStrips, which must run after Interior is set, then merges each strip into the
 * interior. ComposeTile reads the finished pieces and fills each quadrant of a tile from peering
 * bits.
 */
#include "tilegen/USampleTiles.h"

#include <algorithm>
#include <set>

#include "model/ULocalization.h"
#include "tilegen/USeamlessTexture.h"
#include "tilegen/UTileTransforms.h"

namespace qm {

namespace {

// Strip and corner slots of the piece turned by r quarter turns.
constexpr int32_t kStripSlot[4] = {0, 3, 2, 1};
// Slot of an outer or inner corner cut from the sample turned by r; slot indices match
// ComposeTile's orientation (0 and 1 upper, 0 and 2 left).
constexpr int32_t kOuterSlot[4] = {0, 2, 3, 1};
constexpr int32_t kInnerSlot[4] = {3, 1, 0, 2};

// True where the mask holds any nonzero value.
bool Set(const TPixelBuffer& AMask, int32_t X, int32_t Y) { return AMask.GetPixel(X, Y) != 0; }

// Looks up the colour distance in a flat 256-by-256 table, with the row chosen by A and the column
// by B.
double Dist(const std::vector<double>& ADist, uint8_t A, uint8_t B) { return ADist[static_cast<size_t>(A) * 256 + B]; }

// Median distance, over the columns of a valid edge, from the edge row down to the first core
// pixel. It returns 0 without a core, for an invalid edge, or when no column reaches the core.
// Example: depths {7, 2, 3} sort to {2, 3, 7}, and index 3/2 gives 3.
int32_t MedianCoreDepth(const TPixelBuffer* ACore, const TTopEdge& AEdge)
{
    if (!ACore || !AEdge.Valid) return 0;
    std::vector<int32_t> depths;
    for (int32_t x = 0; x < static_cast<int32_t>(AEdge.Rows.size()); ++x) {
        const int32_t row = AEdge.Rows[static_cast<size_t>(x)];
        if (row < 0) continue;
        for (int32_t y = row; y < ACore->Height(); ++y)
            if (Set(*ACore, x, y)) {
                depths.push_back(y - row);
                break;
            }
    }
    // Guards the median index when no column reached the core.
    if (depths.empty()) return 0;
    std::sort(depths.begin(), depths.end());
    return depths[depths.size() / 2];
}

std::unique_ptr<TPixelBuffer> CutSideStrip(const TPixelBuffer& APixels, const TTopEdge& AEdge, int32_t W, int32_t R, int32_t I,
                                           const std::vector<double>& ADist, bool AFollow)
{
    const int32_t start = AEdge.Row - I;
    const int32_t width = APixels.Width(), height = APixels.Height();
    // The R rows must fit inside the picture at the median edge row.
    if (start < 0 || height < start + R) return nullptr;
    // When following, each column is shifted by its own edge row, so a wavy edge is read as if it
    // were flat.
    auto shift = [&](int32_t X) { return AFollow ? AEdge.Rows[static_cast<size_t>(X)] - AEdge.Row : 0; };
    auto px = [&](int32_t X, int32_t Y) { return APixels.GetPixel(X, Y + shift(X)); };
    std::vector<bool> usable(static_cast<size_t>(width), false);
    for (int32_t x = 0; x < width; ++x) {
        const int32_t row = AEdge.Rows[static_cast<size_t>(x)];
        // Without following, only columns within one row of the median edge can be used.
        if (!AFollow) {
            usable[static_cast<size_t>(x)] = AEdge.Straight[static_cast<size_t>(x)];
            continue;
        }
        const int32_t previous = x > 0 ? AEdge.Rows[static_cast<size_t>(x - 1)] : -1;
        // A followed column must lie within max(1, R/2) rows of the median and step at most one
        // row from its left neighbour, and its shifted window must stay inside the picture.
        usable[static_cast<size_t>(x)] = row >= 0 && std::abs(row - AEdge.Row) <= std::max(1, R / 2) &&
                                         (x == 0 || previous < 0 || std::abs(row - previous) <= 1) &&
                                         start + row - AEdge.Row >= 0 && start + R + row - AEdge.Row <= height;
    }
    // Tries a full-width piece first, then a piece R wide that is repeated. Example: ASide 16 and
    // R 8 first need 16+3 usable columns, then 8+2.
    for (int32_t w : {W, R}) {
        // The overlap o is at least 2 columns, so the seam always has a choice.
        const int32_t o = std::max(2, w / 5);
        const int32_t need = w + o;
        int32_t run = 0, best = -1;
        double bestScore = 0;
        for (int32_t x = 0; x < width; ++x) {
            if (!usable[static_cast<size_t>(x)]) {
                run = 0;
                continue;
            }
            // A jump of more than one row between neighbours restarts the run at this column.
            if (AFollow && run > 0 &&
                std::abs(AEdge.Rows[static_cast<size_t>(x)] - AEdge.Rows[static_cast<size_t>(x - 1)]) > 1)
                run = 1;
            else
                ++run;
            if (run < need) continue;
            // s is the first column of the window of w+o columns that ends at x.
            const int32_t s = x - need + 1;
            // Scores how closely the o columns after the piece match its first o columns. A low
            // score means the piece's right end flows into its own start when repeated; on ties
            // the leftmost window is kept.
            double score = 0;
            for (int32_t y = start; y < start + R; ++y)
                for (int32_t k = 0; k < o; ++k) score += Dist(ADist, px(s + w + k, y), px(s + k, y));
            if (best < 0 || score < bestScore) {
                best = s;
                bestScore = score;
            }
        }
        if (best < 0) continue;
        auto piece = TPixelBuffer::Create(w, R);
        for (int32_t y = 0; y < R; ++y)
            for (int32_t x = 0; x < w; ++x) piece->SetPixel(x, y, px(best + x, start + y));
        // Costs are laid out row-major: R rows of o overlap columns.
        std::vector<double> costs(static_cast<size_t>(R) * o);
        for (int32_t y = 0; y < R; ++y)
            for (int32_t k = 0; k < o; ++k)
                costs[static_cast<size_t>(y * o + k)] = Dist(ADist, px(best + w + k, start + y), px(best + k, start + y));
        const std::vector<int32_t> seam = MinErrorSeam(costs, R, o);
        // Left of each row's seam, pixels come from the columns just past the piece, so the wrap
        // from the right end to the left end is continuous.
        for (int32_t y = 0; y < R; ++y)
            for (int32_t x = 0; x <= seam[static_cast<size_t>(y)]; ++x) piece->SetPixel(x, y, px(best + w + x, start + y));
        if (w == W) return piece;
        // Fallback: the half-width piece is tiled twice across W, since W is 2R in
        // CutSamplePieces.
        auto strip = TPixelBuffer::Create(W, R);
        for (int32_t y = 0; y < R; ++y)
            for (int32_t x = 0; x < W; ++x) strip->SetPixel(x, y, piece->GetPixel(x % w, y));
        return strip;
    }
    return nullptr;
}

std::unique_ptr<TPixelBuffer> CutCornerSquare(const TPixelBuffer& APixels, const TPixelBuffer& AMask, int32_t X, int32_t Y,
                                              int32_t C, bool AState)
{
    // The C-by-C square must lie wholly inside the picture.
    if (X < 0 || Y < 0 || X + C > APixels.Width() || Y + C > APixels.Height()) return nullptr;
    // The top-left mask pixel must equal AState and the bottom-right must differ. With false the
    // terrain lies toward the bottom-right; with true it lies toward the top-left.
    if (Set(AMask, X, Y) != AState || Set(AMask, X + C - 1, Y + C - 1) == AState) return nullptr;
    return CropBuffer(APixels, TRect{X, Y, X + C, Y + C});
}

// One valid sample turned by r quarter turns.
struct TTurnedSample {
    // Core stays null when the sample has none.
    std::unique_ptr<TPixelBuffer> Pixels, Terrain, Core;
};

TTurnedSample Turn(const TPieceSample& ASample, int32_t R)
{
    TTurnedSample turned;
    turned.Pixels = RotateQuarters(*ASample.Pixels, R);
    turned.Terrain = RotateQuarters(*ASample.Terrain, R);
    if (ASample.Core) turned.Core = RotateQuarters(*ASample.Core, R);
    return turned;
}

} // namespace

std::unique_ptr<TPixelBuffer> RotateQuarters(const TPixelBuffer& ABuffer, int32_t AQuarters)
{
    // Normalises any count to 0..3; for example -1 becomes ((-1 % 4) + 4) % 4 = 3.
    switch (((AQuarters % 4) + 4) % 4) {
    case 1: return TransformTileBuffer(ABuffer, TTileTransform::Rotate90);
    case 2: return TransformTileBuffer(ABuffer, TTileTransform::Rotate180);
    case 3: return TransformTileBuffer(ABuffer, TTileTransform::Rotate270);
    default: return ABuffer.Clone();
    }
}

// Copies the half-open rectangle without bounds checks, so the caller must keep it inside ABuffer.
std::unique_ptr<TPixelBuffer> CropBuffer(const TPixelBuffer& ABuffer, const TRect& ARect)
{
    auto result = TPixelBuffer::Create(ARect.Right - ARect.Left, ARect.Bottom - ARect.Top);
    for (int32_t y = 0; y < result->Height(); ++y)
        for (int32_t x = 0; x < result->Width(); ++x) result->SetPixel(x, y, ABuffer.GetPixel(ARect.Left + x, ARect.Top + y));
    return result;
}

// Each pass keeps a pixel only if it and its four neighbours are set. ATimes 0 returns a plain
// copy.
std::unique_ptr<TPixelBuffer> ErodeMask(const TPixelBuffer& AMask, int32_t ATimes)
{
    auto current = AMask.Clone();
    for (int32_t i = 0; i < ATimes; ++i) {
        auto next = TPixelBuffer::Create(current->Width(), current->Height());
        for (int32_t y = 0; y < current->Height(); ++y)
            for (int32_t x = 0; x < current->Width(); ++x)
                next->SetPixel(x, y,
                               Set(*current, x, y) && Set(*current, x - 1, y) && Set(*current, x + 1, y) &&
                                       Set(*current, x, y - 1) && Set(*current, x, y + 1)
                                   ? 1
                                   : 0);
        current = std::move(next);
    }
    return current;
}

// Per column, finds the first row y where the pixel above equals AAbove and the pixel at y equals
// ABelow. (false, true) finds the top of the terrain and (true, false) its bottom. Row starts at
// 1, so a transition at row 0 cannot be found.
TTopEdge FindTopEdge(const TPixelBuffer& AMask, bool AAbove, bool ABelow)
{
    TTopEdge edge;
    const int32_t w = AMask.Width(), h = AMask.Height();
    edge.Rows.assign(static_cast<size_t>(w), -1);
    edge.Straight.assign(static_cast<size_t>(w), false);
    std::vector<int32_t> found;
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 1; y < h; ++y)
            if (Set(AMask, x, y - 1) == AAbove && Set(AMask, x, y) == ABelow) {
                edge.Rows[static_cast<size_t>(x)] = y;
                found.push_back(y);
                break;
            }
    // Fewer than three columns with a transition leaves the edge invalid.
    if (found.size() < 3) return edge;
    std::sort(found.begin(), found.end());
    edge.Valid = true;
    // Median row; with an even count this is the upper of the two middle values.
    edge.Row = found[found.size() / 2];
    for (int32_t x = 0; x < w; ++x) {
        const int32_t row = edge.Rows[static_cast<size_t>(x)];
        edge.Straight[static_cast<size_t>(x)] = row >= 0 && std::abs(row - edge.Row) <= 1;
    }
    return edge;
}

std::unique_ptr<TSamplePieces> CutSamplePieces(const TPieceSample& AIsland, const TPieceSample& AHole,
                                               const std::vector<TAlphaColor>& AColors, int32_t ASide, int32_t AInset,
                                               std::string& AError, TSeamlessCache* ACache)
{
    AError.clear();
    // The side must be even and at least 8, so it splits into two halves and the inset range
    // 1..half-1 is never empty.
    if (ASide < 8 || ASide % 2 != 0) {
        AError = Translate("La tile deve avere un lato pari di almeno 8 pixel.");
        return nullptr;
    }
    const bool island = AIsland.Valid(), hole = AHole.Valid();
    if (!island && !hole) {
        AError = Translate("Serve un campione.");
        return nullptr;
    }
    auto pieces = std::make_unique<TSamplePieces>();
    pieces->Size = ASide;
    pieces->Half = ASide / 2;
    const int32_t half = pieces->Half;
    // One table serves every strip seam, corner and blend below.
    const std::vector<double> dist = ColorDistanceTable(AColors);

    std::array<TTurnedSample, 4> islandTurns, holeTurns;
    std::array<TTopEdge, 4> topA, topB, bottomB;
    for (int32_t r = 0; r < 4; ++r) {
        const size_t k = static_cast<size_t>(r);
        if (island) {
            islandTurns[k] = Turn(AIsland, r);
            topA[k] = FindTopEdge(*islandTurns[k].Terrain, false, true);
        }
        if (hole) {
            holeTurns[k] = Turn(AHole, r);
            topB[k] = FindTopEdge(*holeTurns[k].Terrain, false, true);
            bottomB[k] = FindTopEdge(*holeTurns[k].Terrain, true, false);
        }
    }
    auto islandEdge = [&](int32_t r) { return island && topA[static_cast<size_t>(r)].Valid; };
    auto holeEdge = [&](int32_t r) { return hole && topB[static_cast<size_t>(r)].Valid; };

    // A positive AInset is clamped to 1..half-1. Otherwise the inset is set from the deepest
    // median core depth, so the strip also holds the edge's band down to the core.
    int32_t inset;
    if (AInset > 0) {
        inset = std::clamp(AInset, 1, half - 1);
    } else {
        int32_t depth = 0;
        for (int32_t r = 0; r < 4; ++r) {
            const size_t k = static_cast<size_t>(r);
            if (islandEdge(r))
                depth = std::max(depth, MedianCoreDepth(islandTurns[k].Core.get(), topA[k]));
            else if (holeEdge(r))
                depth = std::max(depth, MedianCoreDepth(holeTurns[k].Core.get(), topB[k]));
        }
        // Example: half 8 and depth 3 give min(4, 8-3-2) = 3; depth 0 gives 4; depth 6 or more
        // gives 1.
        inset = std::max(1, std::min(half / 2, half - depth - 2));
    }
    // The inset may not exceed any edge row, so the strip start (edge row minus inset) stays at or
    // below row 0.
    for (int32_t r = 0; r < 4; ++r) {
        if (islandEdge(r))
            inset = std::min(inset, topA[static_cast<size_t>(r)].Row);
        else if (holeEdge(r))
            inset = std::min(inset, topB[static_cast<size_t>(r)].Row);
    }
    pieces->Inset = inset;

    for (int32_t r = 0; r < 4; ++r) {
        const size_t k = static_cast<size_t>(r);
        std::unique_ptr<TPixelBuffer> strip;
        // All four sides try straight cutting first, island before hole, and only then following a
        // wavy edge.
        for (bool follow : {false, true}) {
            if (!strip && islandEdge(r))
                strip = CutSideStrip(*islandTurns[k].Pixels, topA[k], ASide, half, inset, dist, follow);
            if (!strip && holeEdge(r)) strip = CutSideStrip(*holeTurns[k].Pixels, topB[k], ASide, half, inset, dist, follow);
            if (strip) break;
        }
        if (!strip) {
            AError = Translate(
                "Un lato del terreno è troppo corto o troppo irregolare: serve un tratto dritto lungo almeno metà tile più qualche pixel.");
            return nullptr;
        }
        // Turning the strip back by -r puts it in the tile's own frame: slot 0 top, 1 right, 2
        // bottom, 3 left.
        pieces->Strips[static_cast<size_t>(kStripSlot[r])] = RotateQuarters(*strip, -r);
    }

    for (int32_t r = 0; r < 4; ++r) {
        const size_t k = static_cast<size_t>(r), next = static_cast<size_t>((r + 1) % 4);
        if (island && topA[k].Valid && topA[next].Valid) {
            // The next turn brings an adjacent side to the top, and its edge row gives the column
            // offset. The square thus starts inset pixels outside both edges.
            auto corner = CutCornerSquare(*islandTurns[k].Pixels, *islandTurns[k].Terrain, topA[next].Row - inset,
                                          topA[k].Row - inset, half, false);
            if (corner) pieces->OuterCorners[static_cast<size_t>(kOuterSlot[r])] = RotateQuarters(*corner, -r);
        }
        if (hole && bottomB[k].Valid && bottomB[next].Valid) {
            // For holes the bottom edges are used, and the square ends inset pixels past both
            // edges.
            auto corner = CutCornerSquare(*holeTurns[k].Pixels, *holeTurns[k].Terrain, bottomB[next].Row + inset - half,
                                          bottomB[k].Row + inset - half, half, true);
            if (corner) pieces->InnerCorners[static_cast<size_t>(kInnerSlot[r])] = RotateQuarters(*corner, -r);
        }
    }

    // The island sample is preferred as the source of the interior and outside tiles.
    const TPieceSample& source = island ? AIsland : AHole;
    // Without a core, the terrain shrunk by two pixels keeps the interior search away from the
    // edge band.
    const auto core = source.Core ? source.Core->Clone() : ErodeMask(*source.Terrain, 2);
    const TSeamlessTiles interior = FindSeamlessTiles(*source.Pixels, core.get(), AColors, ASide, 1, 1, ACache);
    if (interior->empty()) {
        AError = Translate("Il terreno del campione è troppo piccolo per una tile piena.");
        return nullptr;
    }
    pieces->Interior = interior->front().ToBuffer();
    // Outside stays this freshly created buffer when the sample has no outside mask or no seamless
    // tile is found there.
    pieces->Outside = TPixelBuffer::Create(ASide, ASide);
    if (source.Outside) {
        const auto outsideMask = ErodeMask(*source.Outside, 1);
        const TSeamlessTiles outside = FindSeamlessTiles(*source.Pixels, outsideMask.get(), AColors, ASide, 1, 1, ACache);
        if (!outside->empty()) pieces->Outside = outside->front().ToBuffer();
    }
    // Needs Interior, Strips, Half and Inset all set above.
    pieces->BlendStrips(dist);
    return pieces;
}

void TSamplePieces::BlendStrips(const std::vector<double>& ADist)
{
    // Palette indices that occur anywhere in the interior tile.
    std::set<uint8_t> inInterior(Interior->Data(), Interior->Data() + Interior->ByteSize());
    // Top-left of each strip's slot: top and left at the origin, right at (Half, 0), bottom at (0,
    // Half).
    const TPoint pasteAt[4] = {{0, 0}, {Half, 0}, {0, Half}, {0, 0}};
    for (int32_t j = 0; j < 4; ++j) {
        TPixelBuffer& strip = *Strips[static_cast<size_t>(j)];
        auto whole = TPixelBuffer::Create(Size, Size);
        whole->Paste(strip, pasteAt[j].X, pasteAt[j].Y, false);
        // kStripSlot is its own inverse, so turning by it brings this strip back to the top rows.
        const int32_t turns = kStripSlot[j];
        auto t = RotateQuarters(*whole, turns);
        const auto interior = RotateQuarters(*Interior, turns);

        // Finds the first row from Inset+2 onward whose pixels are at least 80% interior colours.
        // Example: Size 16 needs 13 of 16. If no row qualifies, only row Half-1 is replaced.
        int32_t start = Half - 1;
        for (int32_t y = Inset + 2; y <= Half - 1; ++y) {
            int32_t known = 0;
            for (int32_t x = 0; x < Size; ++x)
                if (inInterior.count(t->GetPixel(x, y))) ++known;
            if (known >= 0.8 * Size) {
                start = y;
                break;
            }
        }
        const int32_t depth = Half - start;
        if (depth > 1) {
            // The seam runs across the Size columns, choosing in each column how many rows below
            // start the interior begins.
            std::vector<double> costs(static_cast<size_t>(Size) * depth);
            for (int32_t x = 0; x < Size; ++x)
                for (int32_t k = 0; k < depth; ++k)
                    costs[static_cast<size_t>(x * depth + k)] = Dist(ADist, t->GetPixel(x, start + k), interior->GetPixel(x, start + k));
            const std::vector<int32_t> seam = MinErrorSeam(costs, Size, depth);
            for (int32_t x = 0; x < Size; ++x)
                for (int32_t y = start + seam[static_cast<size_t>(x)]; y < Half; ++y) t->SetPixel(x, y, interior->GetPixel(x, y));
        }
        // The last strip row is always interior, so every strip meets the interior along the
        // tile's centre lines.
        for (int32_t x = 0; x < Size; ++x) t->SetPixel(x, Half - 1, interior->GetPixel(x, Half - 1));
        const auto back = RotateQuarters(*t, -turns);
        // Only the slot's area is copied back, and the strip keeps its size.
        strip.Assign(*CropBuffer(*back, TRect{pasteAt[j].X, pasteAt[j].Y, pasteAt[j].X + strip.Width(), pasteAt[j].Y + strip.Height()}));
    }
}

// Fills each quadrant from one piece type and one orientation. An absent own bit gives Outside,
// all neighbours give Interior, one neighbour gives a strip, none gives an outer corner, and both
// sides without the diagonal give an inner corner.
std::unique_ptr<TPixelBuffer> TSamplePieces::ComposeTile(TTerrainMode AMode, const TPeeringBits& ABits) const
{
    // A bit counts as present when its terrain value is non-negative.
    auto present = [&](TPeeringBit ABit) { return ABits[static_cast<size_t>(ABit)] >= 0; };
    const bool tl = present(TPeeringBit::TopLeft), tr = present(TPeeringBit::TopRight), bl = present(TPeeringBit::BottomLeft),
               br = present(TPeeringBit::BottomRight);
    // Kind codes: 0 interior, 1 inner corner, 2 top or bottom strip, 3 left or right strip, 4
    // outer corner, 5 outside.
    auto kindOf = [](bool AOwn, bool AVertical, bool AHorizontal, bool ADiagonal) {
        if (!AOwn) return 5;
        if (AVertical && AHorizontal) return ADiagonal ? 0 : 1;
        if (AVertical) return 3;
        if (AHorizontal) return 2;
        return 4;
    };
    auto tile = TPixelBuffer::Create(Size, Size);
    for (int32_t quadrant = 0; quadrant < 4; ++quadrant) {
        const bool upperQuadrant = quadrant < 2, leftQuadrant = quadrant % 2 == 0;
        int32_t orientation, kind;
        if (AMode == TTerrainMode::Corners) {
            static const int32_t opposite[4] = {3, 2, 1, 0};
            // In corner mode a quadrant's terrain faces the tile centre, so pieces are read with
            // the opposite orientation; for example the top-left quadrant uses bottom-right
            // pieces.
            orientation = opposite[quadrant];
            const bool corner[4] = {tl, tr, bl, br};
            // own, vertical, horizontal and diagonal corners of each quadrant
            static const int32_t order[4][4] = {{0, 2, 1, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 1, 2, 0}};
            const int32_t* o = order[quadrant];
            kind = kindOf(corner[o[0]], corner[o[1]], corner[o[2]], corner[o[3]]);
        } else {
            orientation = quadrant;
            const bool vertical = present(upperQuadrant ? TPeeringBit::Top : TPeeringBit::Bottom);
            const bool horizontal = present(leftQuadrant ? TPeeringBit::Left : TPeeringBit::Right);
            const bool cornerBits[4] = {tl, tr, bl, br};
            // In Sides mode the diagonal is never set, so a quadrant with both side neighbours
            // becomes an inner corner (kind 1).
            const bool diagonal = AMode != TTerrainMode::Sides && cornerBits[quadrant];
            kind = kindOf(true, vertical, horizontal, diagonal);
        }
        // The orientation picks the strips and which half of the tile pieces are read from. The
        // quadrant only decides where pixels are written.
        const bool upper = orientation < 2, left = orientation % 2 == 0;
        const TPixelBuffer& g = *Strips[upper ? 0 : 2];
        const TPixelBuffer& h = *Strips[left ? 3 : 1];
        // Turns tile coordinates into strip coordinates: the bottom strip starts at row Half and
        // the right strip at column Half.
        auto stripPixel = [&](const TPixelBuffer& AStrip, int32_t X, int32_t Y) {
            if (&AStrip == Strips[2].get()) return AStrip.GetPixel(X, Y - Half);
            if (&AStrip == Strips[1].get()) return AStrip.GetPixel(X - Half, Y);
            return AStrip.GetPixel(X, Y);
        };
        for (int32_t c = 0; c < Half; ++c)
            for (int32_t b = 0; b < Half; ++b) {
                const int32_t X = b + (left ? 0 : Half), Y = c + (upper ? 0 : Half);
                // l and m are distances from the orientation's outer horizontal and vertical
                // border, counted inward.
                const int32_t l = upper ? c : Half - 1 - c, m = left ? b : Half - 1 - b;
                // Corner squares fill only the quadrant's interior; the one-pixel frame comes from
                // the strips, so it matches neighbouring tiles.
                const bool innerPixel = 0 < b && b < Half - 1 && 0 < c && c < Half - 1;
                uint8_t v;
                // For kinds 1 to 4, the quadrant's outermost corner pixel comes from row 0 of the
                // top strip or the last row of the bottom strip.
                if (kind == 0)
                    v = Interior->GetPixel(X, Y);
                else if (kind == 5)
                    v = Outside->GetPixel(X, Y);
                else if (l == 0 && m == 0)
                    v = upper ? Strips[0]->GetPixel(X, 0) : Strips[2]->GetPixel(X, Half - 1);
                else if (kind == 2)
                    v = stripPixel(g, X, Y);
                else if (kind == 3)
                    v = stripPixel(h, X, Y);
                else if (kind == 4) {
                    // Without an outer corner square, the diagonal m < l splits the quadrant
                    // between the side strip near the vertical border and the top or bottom strip.
                    const TPixelBuffer* corner = OuterCorners[static_cast<size_t>(orientation)].get();
                    v = corner && innerPixel ? corner->GetPixel(b, c) : (m < l ? stripPixel(h, X, Y) : stripPixel(g, X, Y));
                } else {
                    // Inner corners split the other way round: the top or bottom strip is used
                    // where m < l.
                    const TPixelBuffer* corner = InnerCorners[static_cast<size_t>(orientation)].get();
                    v = corner && innerPixel ? corner->GetPixel(b, c) : (m < l ? stripPixel(g, X, Y) : stripPixel(h, X, Y));
                }
                // Pixels read at the orientation's position are written at the quadrant's own
                // position, which differs in corner mode.
                tile->SetPixel((leftQuadrant ? 0 : Half) + b, (upperQuadrant ? 0 : Half) + c, v);
            }
    }
    return tile;
}

} // namespace qm
