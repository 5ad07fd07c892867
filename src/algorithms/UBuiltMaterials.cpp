// The made surfaces of the material painter: brick bonds, cobbles and flagstones, square and
// diagonal tiles, plates, boards, papered and painted walls, shelves and technical panels.
// Cell sizes are divisors of the tile size wherever the layout allows, so whole bricks,
// boards and tiles repeat across tile edges.

#include <algorithm>
#include <cmath>

#include "algorithms/UMaterialPainterCore.h"

namespace qm::painter {

namespace {

using M = TTerrainMaterial;

// Forwards to LargestDivisorAtMost with the same arguments; the patterns below pass a tile side
// (or C.M) as the first argument and a target cell size as the second.
int32_t D(int32_t a, int32_t n) { return LargestDivisorAtMost(a, n); }

// Pixel (bu, bv) of a brick bw x bh whose last column and row are mortar.
TSlot BrickCell(const TPaintContext& C, int32_t bu, int32_t bv, int32_t bw, int32_t bh, int32_t base)
{
    // The mortar test comes first, so the last column and row of a brick are Rs(0) whatever its
    // base shade.
    if (bv == bh - 1 || bu == bw - 1) return Rs(0);
    int32_t shade = base;
    // The first row and column are raised by one; the second-to-last ones are lowered only when
    // the brick is at least 4 pixels that way. With bh = 3, row 1 is both the only inner row and
    // bh - 2, and the guard keeps it at the base shade.
    if (bv == 0 || bu == 0)
        shade = base + 1;
    else if ((bv == bh - 2 && bh >= 4) || (bu == bw - 2 && bw >= 4))
        shade = base - 1;
    else if (C.N(29) < 0.06 * C.K)
        shade = base - 1;
    // The clamp keeps brick pixels between 1 and 4 even when the base is moved by one, so only
    // mortar comes back as Rs(0); IsBrickPixel relies on this.
    return Rs(std::clamp(shade, 1, 4));
}

// Courses of bricks, odd courses shifted by half a brick. The course height is the largest
// one from c down that fits an even number of times into the tile (at least 2), so the shift
// pattern repeats across the top and bottom edge.
TSlot RunningBond(const TPaintContext& C, int32_t c, double lo, double hi, int32_t salt)
{
    // Course height goes down from c and stops at 2 even if 2 does not fit. For C.H = 20 and c =
    // 4: 20 / 4 = 5 is odd, 3 does not divide 20, so h = 2 (ten courses). For C.H = 16, h stays 4.
    int32_t h = std::max(c, 2);
    while (h > 2 && !(C.H % h == 0 && (C.H / h) % 2 == 0)) --h;
    // Brick width starts at twice the course height and shrinks until it divides the tile width,
    // stopping at 2. For C.W = 20 and h = 4: 8, 7 and 6 fail, so b = 5.
    int32_t b = 2 * h;
    while (C.W % b != 0 && b > 2) --b;
    const int32_t q = C.Y / h;
    // Odd courses start half a brick later; with an even course count, the top and bottom courses
    // of neighbouring tiles differ in shift as inside a tile.
    const int32_t x = C.X + (q % 2 != 0 ? b / 2 : 0);
    // The brick column is wrapped into the tile before dividing by b. A brick cut by the right
    // edge therefore passes the same arguments to C.U as its other part at the left edge.
    const int32_t base = TPaintContext::TriLevel(C.U(WrapMod(x, C.W) / b, q, salt), lo, hi);
    return BrickCell(C, WrapMod(x, b), WrapMod(C.Y, h), b, h, base);
}

TSlot Cobble(TPaintContext& C)
{
    // The cell size shrinks as C.K grows: 10 at C.K = 0 and 7.5 at C.K = 1, which on a 32-pixel
    // tile gives RoundHalfEven(4.27) = 4 cells a side; never fewer than 2.
    const double size = 10 - 2.5 * C.K;
    C.V(std::max(RoundHalfEven(C.W / size), 2), std::max(RoundHalfEven(C.H / size), 2), 0.6, false, 0);
    // C.V is called first, on a non-const context, and C.Gap and C.Cells are read only after it.
    // Pixels with a gap under 1.2 are the joints.
    if (C.Gap < 1.2) return Rs(0);
    return Rs(C.LitEdge(TPaintContext::TriLevel(C.U(C.Cells.Cell, 33), 0.3, 0.25), 2.6));
}

TSlot Planks(const TPaintContext& C)
{
    // The board height aims at C.H / 8 on tiles taller than 23 pixels, else at 3; D keeps it a
    // divisor of C.H, so whole boards repeat vertically.
    const int32_t h = D(C.H, C.H > 23 ? C.H / 8 : 3);
    const int32_t r = WrapMod(C.Y, h);
    const int32_t p = C.Y / h;
    if (r == h - 1) return Rs(0);
    // Each board row gets its own end-joint column from NoiseUnit scaled by the tile width. The
    // board index is wrapped by the number of boards (C.H / h), so the value is the same on both
    // sides of the top and bottom edge.
    const int32_t j = FloorInt(NoiseUnit(WrapMod(p, C.H / h), 0, C.Seed, 28) * C.W);
    // e is the distance to the right of the end joint, wrapped; e == 0 is the joint itself.
    const int32_t e = WrapMod(C.X - j, C.W);
    if (e == 0) return Rs(0);
    // Nail pixels sit two columns either side of the end joint, in the middle row of the board.
    if ((e == 2 || e == C.W - 2) && r == h / 2) return Rs(0);
    // Y is stretched four times and the noise period is 4 * C.H, so grain streaks run along the
    // boards. The seed is offset by the board index, giving each board its own grain.
    const double grain = TileableValueNoise(C.X + 0.5, 4.0 * C.Y + 0.5, C.W, 4 * C.H, C.W >= 16 ? C.W / 8 : 2,
                                            std::max(4 * C.H / 3, 1), WrapAdd(C.Seed, p));
    int32_t shade = NoiseBand(grain, C.X, C.Y, {0.4, 0.72}, 0.1) + 1;
    // The first row of each board is raised by two, capped at 4.
    if (r == 0) shade = std::min(shade + 2, 4);
    return Rs(shade);
}

TSlot Setts(const TPaintContext& C)
{
    // The sett side must divide C.W and also divide C.H an even number of times, because odd rows
    // shift by half a sett. The search keeps going down through D and ends at 1 if nothing fits.
    int32_t k = D(C.W, C.W > 23 ? C.W / 8 : 3);
    while (k > 1 && (C.H % k != 0 || (C.H / k) % 2 != 0)) k = D(C.W, k - 1);
    const int32_t q = C.Y / k;
    const int32_t x = C.X + (q % 2 != 0 ? k / 2 : 0);
    const int32_t base = TPaintContext::TriLevel(C.U(WrapMod(x, C.W) / k, q, 23), 0.3, 0.3);
    // Setts are square bricks, so both sides are k.
    return BrickCell(C, WrapMod(x, k), WrapMod(C.Y, k), k, k, base);
}

// Brick block size of the herringbone and basket-weave bonds: lowered until APeriod blocks
// divide both tile sides.
int32_t BondBlock(const TPaintContext& C, int32_t APeriod)
{
    // For C.W = C.H = 24 and APeriod = 4: b starts at 4, and 24 % 16 = 8 fails; b = 3 gives 24 %
    // 12 = 0. The loop ends at 1 at worst.
    int32_t b = C.W >= 32 ? C.W / 8 : 4;
    while (b > 1 && (C.W % (APeriod * b) != 0 || C.H % (APeriod * b) != 0)) --b;
    return b;
}

TSlot Herringbone(const TPaintContext& C)
{
    const int32_t b = BondBlock(C, 4);
    const int32_t i = C.X / b;
    const int32_t jb = C.Y / b;
    // The class goes up by one block per column and down by one per row of blocks, giving the
    // staggered L shape. For i = 5 and jb = 2, cls = 3: the top half of an upright brick whose top
    // block is row jb.
    const int32_t cls = WrapMod(i - jb, 4);
    const int32_t bu = WrapMod(C.X, b);
    const int32_t bv = WrapMod(C.Y, b);
    // Classes 0 and 1 are the left and right halves of a lying brick; 3 and 2 the top and
    // bottom halves of an upright one. The brick is named by its first block, wrapped.
    const int32_t blocksX = std::max(C.W / b, 1);
    const int32_t blocksY = std::max(C.H / b, 1);
    if (cls <= 1) {
        // For class 1 the brick began one block to the left, so first names the same brick from
        // both of its halves.
        const int32_t first = i - cls;
        // Wrapping by the block counts keys a brick split by a tile edge the same on both sides.
        const int32_t base = TPaintContext::TriLevel(C.U(WrapMod(first, blocksX), WrapMod(jb, blocksY), 24), 0.25, 0.25);
        // Adding cls * b places the pixel in the right half of the 2b-wide brick for class 1.
        return BrickCell(C, bu + cls * b, bv, 2 * b, b, base);
    }
    // The bottom half (class 2) belongs to the brick whose top block is one row up.
    const int32_t top = cls == 3 ? jb : jb - 1;
    const int32_t base = TPaintContext::TriLevel(C.U(WrapMod(i, blocksX), WrapMod(top, blocksY), 25), 0.25, 0.25);
    return BrickCell(C, bu, bv + (cls == 3 ? 0 : b), b, 2 * b, base);
}

TSlot BasketWeave(const TPaintContext& C)
{
    const int32_t b = BondBlock(C, 2);
    // Squares of 2b x 2b alternate like a checkerboard. Odd squares hold two upright bricks b wide
    // and 2b tall; even squares hold two lying bricks 2b wide and b tall.
    const int32_t sx = C.X / (2 * b);
    const int32_t sy = C.Y / (2 * b);
    if ((sx + sy) % 2 != 0) {
        // Upright bricks are keyed by their own column C.X / b and the square row; lying bricks
        // use the square column and their own row C.Y / b, each with its own salt.
        const int32_t base = TPaintContext::TriLevel(C.U(C.X / b, sy, 27), 0.25, 0.25);
        return BrickCell(C, WrapMod(C.X, b), WrapMod(C.Y, 2 * b), b, 2 * b, base);
    }
    const int32_t base = TPaintContext::TriLevel(C.U(sx, C.Y / b, 26), 0.25, 0.25);
    return BrickCell(C, WrapMod(C.X, 2 * b), WrapMod(C.Y, b), 2 * b, b, base);
}

TSlot WallRubble(TPaintContext& C)
{
    // The cells aim at 9 - 2K by 7 - 1.5K pixels, wider than tall, at least 2 a side.
    C.V(std::max(RoundHalfEven(C.W / (9 - 2 * C.K)), 2), std::max(RoundHalfEven(C.H / (7 - 1.5 * C.K)), 2), 0.9,
        false, 0);
    if (C.Gap < 1.1) return Rs(0);
    return Rs(C.LitEdge(TPaintContext::TriLevel(C.U(C.Cells.Cell, 37), 0.3, 0.3), 2.4));
}

TSlot Flagstones(TPaintContext& C)
{
    const double size = 13 - 3 * C.K;
    C.V(std::max(RoundHalfEven(C.W / size), 2), std::max(RoundHalfEven(C.H / size), 2), 0.85, false, 0);
    // Two joint bands: a gap under 1 is As(1), under 1.9 is As(2). Only the stone inside takes its
    // own shade, darkened where C.T(4, 7) exceeds 0.75.
    if (C.Gap < 1) return As(1);
    if (C.Gap < 1.9) return As(2);
    int32_t shade = TPaintContext::TriLevel(C.U(C.Cells.Cell, 36), 0.3, 0.3);
    if (C.T(4, 7) > 0.75) --shade;
    return Rs(C.LitEdge(shade, 3));
}

// The hexagonal layout: staggered rows, always an even number of them so the stagger repeats.
void HexCells(TPaintContext& C)
{
    // The row count is C.H / 7 with its lowest bit cleared, at least 2. C.H = 24 gives 3, then 2;
    // C.H = 32 gives 4. Columns are C.W / 8 from 16 pixels up, else 2.
    C.V(C.W >= 16 ? C.W / 8 : 2, std::max((C.H / 7) & ~1, 2), 0, true, 0);
}

TSlot HexTiles(TPaintContext& C)
{
    HexCells(C);
    if (C.Gap < 1.1) return Rs(0);
    return Rs(C.LitEdge(C.U(C.Cells.Cell, 35) < 0.3 ? 3 : 2, 2.2));
}

TSlot TechHex(TPaintContext& C)
{
    HexCells(C);
    if (C.Gap < 1.1) return Rs(0);
    // Some cells, chosen by C.U with salt 123, show As(3) where C.Cells.F1 is below 1.3; the
    // others are plain lit stone.
    if (C.U(C.Cells.Cell, 123) < 0.3 && C.Cells.F1 < 1.3) return As(3);
    return Rs(C.LitEdge(2, 2.2));
}

TSlot Slabs(const TPaintContext& C)
{
    // A tile under 24 pixels is one slab, from 24 to 47 two slabs, from 48 three. C.W = 32 gives
    // 16-pixel slabs.
    auto side = [](int32_t n) { return n < 24 ? n : (n < 48 ? n / 2 : n / 3); };
    const int32_t sx = side(C.W);
    const int32_t sy = side(C.H);
    const int32_t ix = WrapMod(C.X, sx);
    const int32_t iy = WrapMod(C.Y, sy);
    // The last column and row of each slab are its joint (Rs(1)). The first ones are lightened
    // below, capped at 4.
    if (ix == sx - 1 || iy == sy - 1) return Rs(1);
    const int32_t cx = C.X / sx;
    const int32_t cy = C.Y / sy;
    int32_t shade = C.U(cx, cy, 41) < 0.3 ? 3 : 2;
    if (ix == 0 || iy == 0) shade = std::min(shade + 1, 4);
    // Sampled at the pixel corner, without the half-pixel offset.
    if (TwoOctaveNoise(C.X, C.Y, C.W, C.H, 5, WrapAdd(C.Seed, WrapAdd(7 * cx, cy))) > 0.78)
        shade = std::max(shade - 1, 1);
    return Rs(shade);
}

// Square grid cell of a tile pattern: the cell and the pixel inside it.
struct TGridCell {
    // G is the cell side, (Ix, Iy) the pixel inside the cell, and (Cx, Cy) the cell index. OddCell
    // alternates like a checkerboard.
    int32_t G, Ix, Iy, Cx, Cy;
    bool OddCell() const { return (Cx + Cy) % 2 != 0; }
    bool OnLastLine() const { return Ix == G - 1 || Iy == G - 1; }
    bool OnFirstLine() const { return Ix == 0 || Iy == 0; }
};

TGridCell Grid(const TPaintContext& C, int32_t g)
{
    return {g, WrapMod(C.X, g), WrapMod(C.Y, g), C.X / g, C.Y / g};
}

TSlot SidewalkOrTerracotta(const TPaintContext& C)
{
    // The grid aims at C.M / 4 above 31, else 8, as a divisor of C.M. If that does not divide both
    // tile sides, the whole C.M is one cell.
    int32_t g = D(C.M, C.M > 31 ? C.M / 4 : 8);
    if (C.W % g != 0 || C.H % g != 0) g = C.M;
    const TGridCell cell = Grid(C, g);
    const bool terracotta = C.Material == M::Terracotta;
    if (cell.OnLastLine()) return terracotta ? As(2) : Rs(1);
    // Terracotta takes a shade per tile, while sidewalk is flat 3. Both are lightened on the first
    // line and darkened one line before the grout.
    int32_t shade = terracotta ? TPaintContext::TriLevel(C.U(cell.Cx, cell.Cy, 42), 0.3, 0.3) : 3;
    if (cell.OnFirstLine())
        ++shade;
    else if (cell.Ix == g - 2 || cell.Iy == g - 2)
        --shade;
    // Stains are seeded per tile (7 * Cx + Cy) and lower the shade by one where the noise exceeds
    // 0.76.
    if (C.T(std::max(g / 2, 3), WrapAdd(7 * cell.Cx, cell.Cy)) > 0.76) --shade;
    return Rs(shade);
}

TSlot Marble(const TPaintContext& C)
{
    const TGridCell cell = Grid(C, D(C.M, std::max(C.M / 2, 8)));
    if (cell.OnLastLine()) return Rs(1);
    // Veins lie where the noise is near 0.5, and both bands widen with C.K. At C.K = 1, e < 0.016
    // is As(2) and e < 0.036 is Rs(2).
    const double e = std::abs(C.T(C.W >= 16 ? C.W / 4 : 4, 5) - 0.5);
    if (e < 0.016 * C.K) return As(2);
    if (e < 0.036 * C.K) return Rs(2);
    return Rs(3 + NoiseBand(C.T(std::max(C.W / 3, 4), 0), C.X, C.Y, {0.6}, 0.1));
}

TSlot Checker(const TPaintContext& C)
{
    const TGridCell cell = Grid(C, D(C.M, C.M > 31 ? C.M / 4 : 8));
    const int32_t shade = cell.OnFirstLine() ? 3 : (cell.OnLastLine() ? 1 : 2);
    return cell.OddCell() ? As(shade) : Rs(shade + 1);
}

TSlot MetalPlate(const TPaintContext& C)
{
    const int32_t g = D(C.M, std::max(C.M / 2, 8));
    const TGridCell cell = Grid(C, g);
    // The rivets are tested before the tread pattern, so they overwrite it.
    if (cell.OnLastLine()) return Rs(0);
    if (cell.OnFirstLine()) return Rs(3);
    // Rivets sit at columns and rows 2 and g - 3 with a highlight (Rs(4)), with a dark pixel one
    // row lower (Iy 3 or g - 2).
    const bool rivetColumn = cell.Ix == 2 || cell.Ix == g - 3;
    if (rivetColumn && (cell.Iy == 2 || cell.Iy == g - 3)) return Rs(4);
    if (rivetColumn && (cell.Iy == 3 || cell.Iy == g - 2)) return Rs(1);
    const int32_t a = WrapMod(C.X, 4);
    const int32_t b = WrapMod(C.Y, 4);
    // Tread: each 4 x 4 block has a light and a dark pixel on one diagonal, and neighbouring
    // blocks use the other diagonal.
    if ((C.X / 4 + C.Y / 4) % 2 != 0) {
        if (a == 2 && b == 1) return Rs(4);
        if (a == 1 && b == 2) return Rs(1);
    } else {
        if (a == 1 && b == 1) return Rs(4);
        if (a == 2 && b == 2) return Rs(1);
    }
    return Rs(2);
}

TSlot MetalGrate(const TPaintContext& C)
{
    const TGridCell cell = Grid(C, D(C.M, std::max(C.M / 2, 8)));
    if (cell.OnLastLine()) return Rs(1);
    if (cell.OnFirstLine()) return Rs(4);
    // Every fourth row and column inside a cell is a bar. Holes are pixels off both, darker except
    // their first row. Bar pixels are Rs(3) on horizontal bars, Rs(2) on vertical ones.
    if (cell.Ix % 4 != 0 && cell.Iy % 4 != 0) return cell.Iy % 4 == 1 ? Rs(1) : Rs(0);
    return cell.Iy % 4 == 0 ? Rs(3) : Rs(2);
}

TSlot FramedPanels(const TPaintContext& C)
{
    const int32_t g = D(C.M, std::max(C.M / 2, 8));
    const TGridCell cell = Grid(C, g);
    if (cell.OnLastLine()) return Rs(0);
    if (cell.OnFirstLine()) return Rs(4);
    if (cell.Ix == g - 2 || cell.Iy == g - 2) return Rs(1);
    if (cell.Ix == 1 || cell.Iy == 1) return Rs(3);
    if (g > 7 && (cell.Ix == 2 || cell.Ix == g - 3) && (cell.Iy == 2 || cell.Iy == g - 3)) return Rs(4);
    if (C.Material == M::FramedConcrete) return Rs(C.B(3, {0.45}, 0.35, 1) + 1);
    // SciFiPanels even cells get a light strip on the middle row from column 3 to g - 4. The
    // bright pixel every fourth column moves one column per frame through C.Frame.
    if (!cell.OddCell() && cell.Iy == g / 2 && cell.Ix >= 3 && cell.Ix <= g - 4)
        return WrapMod(C.X + C.Frame, 4) == 0 ? As(4) : As(3);
    return Rs(2);
}

TSlot BathTiles(const TPaintContext& C)
{
    const int32_t g = D(C.M, C.M > 31 ? C.M / 8 : 4);
    const TGridCell cell = Grid(C, g);
    // Grout is the bright last line (Rs(4)); only the top-left pixel of each tile is Rs(3).
    if (cell.OnLastLine()) return Rs(4);
    if (cell.Ix == 0 && cell.Iy == 0) return Rs(3);
    if (cell.Ix == g - 2 || cell.Iy == g - 2) return Rs(1);
    return Rs(2);
}

TSlot HospitalTiles(const TPaintContext& C)
{
    const int32_t g = D(C.M, C.M > 15 ? C.M / 4 : 4);
    const TGridCell cell = Grid(C, g);
    if (cell.OnLastLine()) return Rs(1);
    // The two adjustments add up: on a 2-pixel grid the tile's only pixel takes both.
    int32_t shade = 3;
    if (cell.Ix == 0 && cell.Iy == 0) ++shade;
    if (cell.Ix == g - 2 || cell.Iy == g - 2) --shade;
    // Tiles whose C.U value (salt 85) is below 0.12 return As with the shade already adjusted,
    // before the speckle test.
    if (C.U(cell.Cx, cell.Cy, 85) < 0.12) return As(shade);
    if (C.N(86) < 0.03 * C.K) --shade;
    return Rs(shade);
}

TSlot EnergyGrid(const TPaintContext& C)
{
    const int32_t g = D(C.M, std::max(C.M / 2, 8));
    const TGridCell cell = Grid(C, g);
    // Inside a cell, the first row and column are 3 and the rest are 1 or 2 by C.J. Grid lines are
    // drawn below and crossings are As(4).
    if (cell.Ix != 0 && cell.Iy != 0) {
        if (cell.Ix == 1 || cell.Iy == 1) return Rs(3);
        return C.J() < -0.4 ? Rs(1) : Rs(2);
    }
    if (cell.Ix == 0 && cell.Iy == 0) return As(4);
    // A pulse runs along the grid lines, one step of the cycle per frame.
    const int32_t cycle = std::max((C.W + C.H) / g, 1);
    const int32_t step = std::max(cycle / C.Frames(), 1);
    const int64_t p = (C.X + C.Y) / g - static_cast<int64_t>(C.Frame) * step;
    // p % cycle keeps the sign of p, which turns negative once Frame * step passes (X + Y) / g;
    // WrapMod is applied after it.
    return WrapMod(static_cast<int32_t>(p % cycle), cycle) == 0 ? As(3) : As(2);
}

TSlot VentDeck(const TPaintContext& C)
{
    const int32_t g = D(C.M, std::max(C.M / 2, 8));
    const TGridCell cell = Grid(C, g);
    if (cell.OnLastLine()) return Rs(0);
    if (cell.OnFirstLine()) return Rs(3);
    // Only even cells hold a vent. The vent rectangle runs from 2 to g - 3 with an As(2) border,
    // and its slats alternate Rs(1) and Rs(0) by row.
    if (cell.OddCell() || cell.Ix < 2) return Rs(2);
    const bool inVent = cell.Ix >= 2 && cell.Ix <= g - 3 && cell.Iy >= 2 && cell.Iy <= g - 3;
    if (!inVent) return Rs(2);
    if (cell.Ix == 2 || cell.Ix == g - 3 || cell.Iy == 2 || cell.Iy == g - 3) return As(2);
    return cell.Iy % 2 == 0 ? Rs(1) : Rs(0);
}

TSlot Concrete(const TPaintContext& C)
{
    // The speckle test comes after the banded shade and overrides it with 1.
    int32_t shade = C.B(3, {0.4, 0.62}, 0.35, 1);
    if (C.N(15) < 0.035 * C.K) shade = 1;
    if (C.W > 31) {
        // Expansion joints halve the slab; a tile too low to halve has no horizontal joint
        // (Y mod 0 is undefined).
        const int32_t hx = C.W / 2;
        const int32_t hy = C.H / 2;
        // For W = H = 32 the joints are X = 15, 31 and Y = 15, 31.
        if (WrapMod(C.X, hx) == hx - 1 || (hy > 0 && WrapMod(C.Y, hy) == hy - 1)) shade = 1;
    }
    return Rs(shade);
}

TSlot Asphalt(const TPaintContext& C)
{
    const bool cracked = C.Material == M::CrackedAsphalt;
    const double d = C.N(14);
    // d below 0.14 is dark, above 0.9 light. Above 1 - 0.012K it returns As(2) at once.
    int32_t shade = d < 0.14 ? 1 : (d > 0.9 ? 3 : 2);
    if (d > 1 - 0.012 * C.K) return As(2);
    if (C.T(std::max(C.W / 2, 4), 3) > 0.74) shade = std::max(shade - 1, 1);
    // Cracks lie where the noise is within width of 0.5, three times as wide on cracked asphalt.
    // The noise scale RoundHalfEven(16 / K) is at least 4.
    const double width = 0.006 * C.K * (cracked ? 3 : 1);
    if (std::abs(C.T(std::max(RoundHalfEven(16 / C.K), 4), 6) - 0.5) < width) return Rs(0);
    // Cracked asphalt also darkens blocks of 6 x 5 pixels, wrapped into the tile, whose NoiseUnit
    // value is below 0.18.
    if (cracked && NoiseUnit(WrapMod(C.X / 6, std::max(C.W / 6, 1)), WrapMod(C.Y / 5, std::max(C.H / 5, 1)), C.Seed,
                             18) < 0.18)
        --shade;
    return Rs(shade);
}

TSlot DiamondTiles(const TPaintContext& C)
{
    const int32_t g = D(C.M, 8);
    // The lines lie where X + Y or X - Y is a multiple of g.
    const int32_t a = WrapMod(C.X + C.Y, g);
    const int32_t b = WrapMod(C.X - C.Y, g);
    if (a == 0 || b == 0) return Rs(4);
    // FloorInt over a double floors negative X - Y. For X = 1, Y = 5 and g = 8, -4 / 8 is -1,
    // where integer division would give 0 and mix up the parity of cells below the main diagonal.
    const int32_t parity = WrapMod(FloorInt(static_cast<double>(C.X + C.Y) / g) +
                                   FloorInt(static_cast<double>(C.X - C.Y) / g), 2);
    const bool rim = a == 1 || b == 1;
    if (parity != 0) return rim ? As(3) : As(2);
    return rim ? Rs(3) : Rs(2);
}

// Manhattan distance of the pixel from the centre of its g x g cell.
int32_t CentreDistance(const TPaintContext& C, int32_t g)
{
    const int32_t h = g / 2;
    // For g = 8 (h = 4), the pixel (3, 5) of a cell is at distance 1 + 1 = 2.
    return std::abs(WrapMod(C.X, g) - h) + std::abs(WrapMod(C.Y, g) - h);
}

TSlot Carpet(const TPaintContext& C)
{
    int32_t shade = C.B(2, {0.4, 0.7}, 0.45, 1);
    const int32_t d = CentreDistance(C, D(C.M, 8));
    // The centre pixel is an As(3) dot and distance 1 is a ring of shade 3 over the banded base.
    if (d == 0) return As(3);
    if (d == 1) shade = 3;
    return Rs(shade);
}

TSlot PaperDiamonds(const TPaintContext& C)
{
    const int32_t g = D(C.M, 8);
    const int32_t d = CentreDistance(C, g);
    // For g = 8, the diamond outline is at distance 4, and distance under 2 is the lighter inside.
    if (d == g / 2) return As(2);
    if (d == 0) return As(3);
    return d < g / 4 ? Rs(3) : Rs(2);
}

TSlot PaperFloral(const TPaintContext& C)
{
    const int32_t g = D(C.M, 8);
    const int32_t h = g / 2;
    const int32_t row = C.Y / g;
    // Motifs sit on rows of g, with odd rows shifted by half a cell. The motif is keyed by its
    // wrapped column x / g and its row.
    const int32_t x = C.X + (row % 2 != 0 ? h : 0);
    const int32_t a = WrapMod(x, g);
    const int32_t b = WrapMod(C.Y, g);
    const int32_t d = std::abs(a - h) + std::abs(b - h);
    // The centre is Ss(4) and the four petals at distance 1 share one Ss value per motif. One leaf
    // pixel sits at (h + 1, h + 2).
    if (d == 0) return Ss(4);
    if (d == 1) return Ss(FloorInt(C.U(WrapMod(x, C.W) / g, row, 66) * 4));
    if (a == h + 1 && b == h + 2) return As(2);
    return C.J() < -0.38 ? Rs(3) : Rs(2);
}

TSlot WallClapboard(const TPaintContext& C)
{
    const int32_t h = D(C.H, C.H > 23 ? C.H / 8 : 3);
    const int32_t r = WrapMod(C.Y, h);
    // Each board ends with a dark row (0) and starts with a light one (3).
    if (r == h - 1) return Rs(0);
    if (r == 0) return Rs(3);
    return C.T(4, 0) > 0.74 ? Rs(1) : Rs(2);
}

TSlot WallLogs(const TPaintContext& C)
{
    const int32_t h = D(C.H, std::max(C.H / 5, 4));
    const int32_t r = WrapMod(C.Y, h);
    if (r == h - 1) return Rs(0);
    // The shade falls from 3 on a log's first row. For h = 8 (span 7): r = 0 gives 3, r = 3 gives
    // 2, r = 5 gives 1; the max keeps it at least 1.
    const int32_t span = h < 2 ? 1 : h - 1;
    int32_t shade = 3 - (3 * r) / span;
    const double grain = TileableValueNoise(C.X + 0.5, 4.0 * C.Y + 0.5, C.W, 4 * C.H, std::max(C.W / 6, 2),
                                            std::max(4 * C.H / 3, 1), WrapAdd(C.Seed, C.Y / h));
    if (grain > 0.7) --shade;
    return Rs(std::max(shade, 1));
}

// Vertical boards with grain running along them; a dark joint on the last column and a light
// first column.
TSlot VerticalBoards(const TPaintContext& C, int32_t w, int32_t cellsY, double t1, double t2, double scale)
{
    const int32_t e = WrapMod(C.X, w);
    // X is stretched four times, so the grain runs down the boards, and the seed is offset by the
    // board index C.X / w.
    const double grain = TileableValueNoise(4.0 * C.X + 0.5, C.Y + 0.5, 4 * C.W, C.H, std::max(4 * C.W / 3, 1),
                                            cellsY, WrapAdd(C.Seed, C.X / w));
    int32_t shade = NoiseBand(grain, C.X, C.Y, {t1, t2}, scale) + 1;
    // The first column of a board is raised by two after the band.
    if (e == 0) shade += 2;
    return Rs(shade);
}

TSlot WoodPanel(const TPaintContext& C)
{
    const int32_t w = D(C.W, std::max(C.W / 6, 4));
    if (WrapMod(C.X, w) == w - 1) return Rs(0);
    return VerticalBoards(C, w, std::max(C.H / 6, 2), 0.4, 0.7, 0.1);
}

TSlot WallPlanks(const TPaintContext& C)
{
    const int32_t w = D(C.W, C.W >= 16 ? C.W / 4 : 4);
    const int32_t e = WrapMod(C.X, w);
    if (e == w - 1) return Rs(0);
    // One nail pixel sits at column 1, where Y modulo max(H / 2, 4) is 2.
    if (e == 1 && WrapMod(C.Y, std::max(C.H / 2, 4)) == 2) return Rs(0);
    return VerticalBoards(C, w, std::max(C.H / 5, 2), 0.42, 0.72, 0.15);
}

TSlot WallCorrugated(const TPaintContext& C)
{
    const int32_t a = WrapMod(C.X, 4);
    // Ridges repeat every 4 columns (3, 2, 1, 2). Patches where the noise exceeds 0.72 take As(1 +
    // a % 3), which is 1, 2, 3, 1 across a ridge.
    if (C.T(std::max(C.W / 3, 4), 5) > 0.72) return As(1 + a % 3);
    return Rs(a == 0 ? 3 : (a == 2 ? 1 : 2));
}

TSlot WallConcrete(const TPaintContext& C)
{
    const int32_t c = std::max(C.W / 2, 8);
    const int32_t e = std::max(C.H / 2, 8);
    if (WrapMod(C.X, c) == c - 1 || WrapMod(C.Y, e) == e - 1) return Rs(1);
    // Tie holes: the pixel (3, 3) of each 8 x 8 block is Rs(0).
    if (WrapMod(C.X, 8) == 3 && WrapMod(C.Y, 8) == 3) return Rs(0);
    int32_t shade = C.B(C.W >= 16 ? C.W / 4 : 4, {0.3, 0.72}, 0.2, 1);
    // The stained variant darkens by one where the noise exceeds 0.66; that noise has Y squeezed
    // by four and one cell vertically.
    if (C.Material == M::WallStainedConcrete &&
        TileableValueNoise(C.X + 0.5, C.Y / 4.0 + 0.5, C.W, C.H, std::max(C.W / 3, 2), 1, WrapAdd(C.Seed, 37)) > 0.66)
        shade = std::max(shade - 1, 1);
    return Rs(shade);
}

int32_t PlasterShade(const TPaintContext& C) { return C.B(std::max(C.W / 3, 4), {0.62}, 0.16, 2); }

TSlot WallCrackedPlaster(const TPaintContext& C)
{
    if (C.T(std::max(C.W / 2, 6), 35) > 0.8) {
        // Fallen plaster shows bricks: courses of 4 rows, odd courses shifted by 4 columns.
        const int32_t x = C.X + ((C.Y / 4) % 2 != 0 ? 4 : 0);
        if (WrapMod(C.Y, 4) == 3 || WrapMod(x, 8) == 7) return As(0);
        return WrapMod(C.Y, 4) == 0 ? As(3) : As(2);
    }
    // A thin crack lies where the noise is within 0.014K of 0.5, tested only outside the fallen
    // patches.
    if (std::abs(C.T(std::max(RoundHalfEven(12 / C.K), 4), 36) - 0.5) < 0.014 * C.K) return Rs(0);
    return Rs(PlasterShade(C));
}

TSlot WallMosaic(const TPaintContext& C)
{
    // Tesserae are 2 x 2 pixels with a bright grout line on every third row and column.
    if (WrapMod(C.X, 3) == 2 || WrapMod(C.Y, 3) == 2) return Rs(4);
    const double e =
        NoiseUnit(WrapMod(C.X / 3, std::max(C.W / 3, 1)), WrapMod(C.Y / 3, std::max(C.H / 3, 1)), C.Seed, 96);
    // Each tessera has one NoiseUnit value. Below 0.25 it returns As(2) or As(3); otherwise Rs(1 +
    // floor(3e) % 3), so e = 0.5 gives Rs(2).
    if (e < 0.25) return e < 0.1 ? As(3) : As(2);
    return Rs(1 + FloorInt(3 * e) % 3);
}

int32_t StripeWidth(const TPaintContext& C) { return D(C.W, C.W > 23 ? C.W / 4 : 6); }

TSlot Wallpaper(const TPaintContext& C, int32_t s)
{
    // For s = 6, columns 0 to 3 of each stripe are Rs(3) and 4 to 5 are Rs(2).
    return WrapMod(C.X, s) <= s / 2 ? Rs(3) : Rs(2);
}

TSlot PaperStripes(const TPaintContext& C)
{
    const int32_t s = StripeWidth(C);
    if (WrapMod(C.X, s) == 0) return As(2);
    return Wallpaper(C, s);
}

TSlot Wainscot(const TPaintContext& C)
{
    const int32_t s = StripeWidth(C);
    const int32_t e = WrapMod(C.X, s);
    // The panel takes the face rows below t, which is 45% of FaceHeight and at least 2. FaceHeight
    // 16 gives t = 7, with row 6 as the rail (As(3)). A negative FaceRow always falls through to
    // wallpaper.
    const int32_t t = std::max(C.FaceHeight * 45 / 100, 2);
    if (C.FaceRow >= 0 && C.FaceRow < t) {
        if (C.FaceRow == t - 1) return As(3);
        if (e == 0 || C.FaceRow == 1) return As(1);
        if (C.FaceRow == t - 2 || e == 1) return As(3);
        return As(2);
    }
    return Wallpaper(C, s);
}

TSlot WallSciFi(const TPaintContext& C)
{
    const int32_t s = D(C.W, std::max(C.W / 2, 4));
    const int32_t e = WrapMod(C.X, s);
    if (e == s - 1) return Rs(0);
    if (e == 0) return Rs(3);
    const int32_t middle = C.H / 2;
    // The middle row is a light strip whose bright pixel moves one column per frame, with dark
    // rows Rs(1) above and below it.
    if (C.Y == middle) return WrapMod(C.X + C.Frame, 4) == 0 ? As(4) : As(3);
    if (C.Y == middle - 1 || C.Y == middle + 1) return Rs(1);
    return Rs(2);
}

TSlot WallPipes(const TPaintContext& C)
{
    const int32_t q = C.H / 4;
    // The pipe takes three rows from C.H / 4: highlight, middle and shadow, with a dark bracket
    // every 8 columns. For C.H = 16 the pipe is rows 4 to 6 and the ledge rows 12 and 13.
    if (C.Y >= q && C.Y <= q + 2) {
        if (WrapMod(C.X, 8) == 3) return Rs(0);
        return C.Y == q ? As(2) : (C.Y == q + 2 ? As(1) : As(3));
    }
    const int32_t e = 3 * C.H / 4;
    if (C.Y == e) return Rs(3);
    if (C.Y == e + 1) return Rs(1);
    const int32_t s = D(C.W, std::max(C.W / 2, 4));
    if (WrapMod(C.X, s) == s - 1) return Rs(0);
    return C.J() < -0.4 ? Rs(1) : Rs(2);
}

TSlot WallServer(const TPaintContext& C)
{
    const int32_t s = D(C.W, std::max(C.W / 2, 4));
    const int32_t e = WrapMod(C.X, s);
    if (e == 0) return Rs(1);
    if (e == s - 1) return Rs(0);
    // Each rack unit is 3 rows, the third dark.
    const int32_t r = WrapMod(C.Y, 3);
    if (r == 2) return Rs(0);
    // LEDs sit at column 1 of the first row of units whose C.U value (salt 124) is below 0.7.
    if (e == 1 && r == 0 &&
        C.U(WrapMod(C.X / s, std::max(C.W / s, 1)), WrapMod(C.Y / 3, std::max(C.H / 3, 1)), 124) < 0.7) {
        // Each LED blinks in its own phase, lit for the first half of the cycle.
        if (!C.Still() &&
            WrapMod(C.Frame + FloorInt(C.N(125) * 4), C.FrameCount) >= (C.FrameCount + 1) / 2)
            return Rs(1);
        // A blinking LED returns Rs(1) when (Frame + phase) mod FrameCount is at least (FrameCount
        // + 1) / 2. With 3 frames it is lit for 2 and off for 1. When C.Still() is true it is
        // never off.
        return Ss(FloorInt(C.N(126) * 3));
    }
    return r == 0 ? Rs(3) : Rs(2);
}

TSlot Bookshelf(const TPaintContext& C)
{
    const int32_t c = C.H - C.Y - 1;  // counted from the bottom
    // The shelf height is C.H / 4 clamped to 5 to 8. Row 0 of each shelf is the board (As(1)) and
    // the top row a shadow (As(0)).
    const int32_t sh = std::clamp(C.H / 4, 5, 8);
    const int32_t z = c / sh;
    const int32_t r = WrapMod(c, sh);
    if (r == 0) return As(1);
    if (r == sh - 1) return As(0);
    // Books are two columns wide, and each book and shelf has one value f.
    const double f = C.U(WrapMod(C.X / 2, std::max(C.W / 2, 1)), z, 67);
    // Books with f < 0.25 are short, so their top two rows below the shadow are As(0).
    if (f < 0.25 && r >= sh - 3) return As(0);
    if (f >= 0.6) {
        const double t = (f - 0.6) / 0.4;
        return WrapMod(C.X, 2) == 1 ? Rs(1 + FloorInt(t * 3)) : Rs(2 + FloorInt(t * 2));
    }
    // Here f lies in [0, 0.6), so f / 0.6 * 4 gives an Ss value from 0 to 3.
    return Ss(FloorInt(f / 0.6 * 4));
}

TSlot CircuitFloor(const TPaintContext& C)
{
    const int32_t shade = C.J() < -0.35 ? 1 : 2;
    const int32_t a = WrapMod(C.Y, 4);
    const int32_t b = WrapMod(C.X, 4);
    // Each 4 x 4 block picks a pattern from FloorInt(C.U * 9). Only 0 to 3 draw a trace, so the
    // other values leave the block plain.
    const int32_t p = FloorInt(
        C.U(WrapMod(C.X / 4, std::max(C.W / 4, 1)), WrapMod(C.Y / 4, std::max(C.H / 4, 1)), 122) * 9);
    switch (p) {
    case 0:
        if (a == 1) return As(1);
        break;
    case 1:
        if (b == 1) return As(1);
        break;
    case 2:
        if (a == 1 && b == 1) return As(2);
        if (a == 1 || b == 1) return As(1);
        break;
    case 3:
        // Pattern 3 is a 2 x 2 pad at rows and columns 1 to 2, with the (2, 2) pixel As(2) and the
        // rest As(3).
        if ((a == 1 || a == 2) && (b == 1 || b == 2)) return a == 2 && b == 2 ? As(2) : As(3);
        break;
    default: break;
    }
    return Rs(shade);
}

// RunningBond returns Rs(0) only for mortar, because BrickCell clamps brick shades to 1 to 4.
bool IsBrickPixel(TSlot ASlot) { return ASlot != Rs(0); }

} // namespace

// Returns false without touching AResult for any material not listed; in every listed case AResult
// is set and true is returned.
bool PaintBuilt(TPaintContext& C, TSlot& AResult)
{
    const int32_t H = C.H;
    switch (C.Material) {
    // Courses are 4 rows on tiles under 48 pixels and 6 from 48 up. Each bond passes its own salt,
    // so materials sharing a layout still get different brick shades.
    case M::Bricks: AResult = RunningBond(C, H < 48 ? 4 : 6, 0.25, 0.2, 21); break;
    case M::Cobble: AResult = Cobble(C); break;
    case M::Planks: AResult = Planks(C); break;
    case M::WallBrick: case M::WallRedBrick: AResult = RunningBond(C, H < 48 ? 4 : 6, 0.25, 0.2, 61); break;
    case M::WallStone:
        AResult = RunningBond(C, H > 15 ? H / 4 : 4, 0.3, 0.25, 63);
        // Only brick pixels are mottled to Rs(1); the mortar stays Rs(0).
        if (IsBrickPixel(AResult) && C.T(4, 3) > 0.72) AResult = Rs(1);
        break;
    case M::WallCinder: AResult = RunningBond(C, H > 15 ? H / 4 : 4, 0.15, 0.15, 65); break;
    case M::CastleStone:
        AResult = RunningBond(C, H > 15 ? H / 4 : 4, 0.35, 0.2, 64);
        if (IsBrickPixel(AResult) && C.N(16) < 0.05 * C.K) AResult = Rs(1);
        break;
    case M::Whitewash: AResult = RunningBond(C, H < 48 ? 4 : 6, 0.12, 0.5, 62); break;
    case M::StoneStep: AResult = RunningBond(C, H > 11 ? H / 4 : 3, 0.25, 0.25, 89); break;
    case M::WallDungeon:
        AResult = RunningBond(C, std::max(H / 3, 4), 0.35, 0.15, 68);
        // Only mortar pixels where the noise exceeds 0.64 take As(2) or As(1), chosen by the sign
        // of C.J.
        if (!IsBrickPixel(AResult) && C.T(5, 38) > 0.64) AResult = C.J() > 0 ? As(2) : As(1);
        break;
    case M::Setts: AResult = Setts(C); break;
    case M::Herringbone: AResult = Herringbone(C); break;
    case M::BasketWeave: AResult = BasketWeave(C); break;
    case M::WallRubble: AResult = WallRubble(C); break;
    case M::Flagstones: AResult = Flagstones(C); break;
    case M::HexTiles: AResult = HexTiles(C); break;
    case M::TechHex: AResult = TechHex(C); break;
    // The dungeon floor is painted by PaintCave with 0.55 and true rather than by a pattern of
    // this file.
    case M::DungeonFloor: AResult = PaintCave(C, 0.55, true); break;
    case M::Slabs: AResult = Slabs(C); break;
    case M::Sidewalk: case M::Terracotta: AResult = SidewalkOrTerracotta(C); break;
    case M::Marble: AResult = Marble(C); break;
    case M::Checker: AResult = Checker(C); break;
    case M::MetalPlate: case M::HazardFloor: AResult = MetalPlate(C); break;
    case M::MetalGrate: AResult = MetalGrate(C); break;
    case M::FramedConcrete: case M::SciFiPanels: AResult = FramedPanels(C); break;
    case M::BathTiles: AResult = BathTiles(C); break;
    case M::HospitalTiles: AResult = HospitalTiles(C); break;
    case M::EnergyGrid: AResult = EnergyGrid(C); break;
    case M::VentDeck: AResult = VentDeck(C); break;
    case M::Concrete: AResult = Concrete(C); break;
    case M::Asphalt: case M::CrackedAsphalt: AResult = Asphalt(C); break;
    case M::DiamondTiles: AResult = DiamondTiles(C); break;
    case M::Carpet: AResult = Carpet(C); break;
    case M::PaperDiamonds: AResult = PaperDiamonds(C); break;
    case M::PaperFloral: AResult = PaperFloral(C); break;
    case M::WallClapboard: AResult = WallClapboard(C); break;
    case M::WallLogs: AResult = WallLogs(C); break;
    case M::WoodPanel: AResult = WoodPanel(C); break;
    case M::WallPlanks: AResult = WallPlanks(C); break;
    case M::WallCorrugated: AResult = WallCorrugated(C); break;
    case M::WallConcrete: case M::WallStainedConcrete: AResult = WallConcrete(C); break;
    case M::WallStucco: {
        const int32_t shade = C.B(3, {0.36, 0.66}, 0.4, 1);
        AResult = Rs(C.N(17) < 0.02 * C.K ? 1 : shade);
        break;
    }
    // Plaster uses the same speckle test as stucco (C.N(17) below 0.02K) over the one-band
    // PlasterShade.
    case M::Plaster: AResult = Rs(C.N(17) < 0.02 * C.K ? 1 : PlasterShade(C)); break;
    case M::WallCrackedPlaster: AResult = WallCrackedPlaster(C); break;
    case M::WallMosaic: AResult = WallMosaic(C); break;
    case M::PaperStripes: AResult = PaperStripes(C); break;
    case M::Wainscot: AResult = Wainscot(C); break;
    case M::WallSciFi: AResult = WallSciFi(C); break;
    case M::WallPipes: AResult = WallPipes(C); break;
    case M::WallServer: AResult = WallServer(C); break;
    case M::Bookshelf: AResult = Bookshelf(C); break;
    case M::CircuitFloor: AResult = CircuitFloor(C); break;
    default: return false;
    }
    return true;
}

} // namespace qm::painter
