// The material painter's dispatch and the natural, liquid and animated materials.
// Integer "/" truncates toward zero and WrapMod wraps into 0..b - 1, as the formulas count.

#include <algorithm>
#include <cmath>

#include "algorithms/UMaterialPainterCore.h"

namespace qm {

namespace painter {

namespace {

using M = TTerrainMaterial;

// These six materials go to GrassFamily before the switch in Natural runs.
bool IsGrassFamily(M AMaterial)
{
    return AMaterial == M::Grass || AMaterial == M::DarkGrass || AMaterial == M::Meadow ||
           AMaterial == M::AutumnGrass || AMaterial == M::TallGrass || AMaterial == M::DryGrass;
}

// Blade tips: isolated random dots, never adjacent to another dot on the left or above.
bool SparseDot(const TPaintContext& C, int32_t px, int32_t py)
{
    // The dot chance rises with contrast: 0 gives 0.05 and 100 gives 0.15. TallGrass multiplies it
    // by 1.5, up to 0.225. A dot counts only if its left, upper and upper-left neighbours are not
    // dots.
    double q = C.Contrast * 0.1 / 100 + 0.05;
    if (C.Material == M::TallGrass) q *= 1.5;
    const int32_t x = WrapMod(px, C.W);
    const int32_t y = WrapMod(py, C.H);
    const int32_t xl = WrapMod(px - 1, C.W);
    const int32_t yu = WrapMod(py - 1, C.H);
    return NoiseUnit(x, y, C.Seed, 3) < q && NoiseUnit(xl, y, C.Seed, 3) >= q &&
           NoiseUnit(x, yu, C.Seed, 3) >= q && NoiseUnit(xl, yu, C.Seed, 3) >= q;
}

TSlot Dirt(TPaintContext& C)
{
    // K runs from 0.4 (contrast 0) to 1.6 (contrast 100). Noise bands give shades 1..3. Specks at
    // either end of a second noise, each with chance 0.03 K, force shade 1 or 3.
    int32_t shade = NoiseBand(C.T(std::max(RoundHalfEven(C.W / 3.0), 4), 0), C.X, C.Y, {0.27, 0.74}, 0.12) + 1;
    const double speck = C.N(7);
    if (speck < 0.03 * C.K)
        shade = 1;
    else if (speck > 1 - 0.03 * C.K)
        shade = 3;
    if (C.Cracks) {
        // The crack noise cell is 12 / K rounded, at least 4: K = 1 gives 12 and K = 1.6 gives 8.
        // Slot 0 marks the thin contour where that noise is near 0.5.
        const int32_t c2 = std::max(RoundHalfEven(12 / C.K), 4);
        if (std::abs(C.T(c2, 5) - 0.5) < 0.012 * C.K) return Rs(0);
    }
    return Rs(std::clamp(shade, 1, 3));
}

TSlot GrassFamily(TPaintContext& C)
{
    // Each blade hangs g pixels below a SparseDot (g is 4 for TallGrass, else 3). The nearest dot
    // above, at distance j, gives f = j + 1. For g = 3, the dot's row and the next take shade 3 (a
    // Meadow tip takes 4) and the third row takes shade 1.
    const int32_t c = std::max(RoundHalfEven(9 / C.K), 3);
    int32_t shade = std::clamp(NoiseBand(C.T(c, 0), C.X, C.Y, {0.36, 0.62}, 0.18) + 1, 1, 3);
    const int32_t g = C.Material == M::TallGrass ? 4 : 3;
    int32_t f = 0;
    for (int32_t j = 0; j < g; ++j)
        if (SparseDot(C, C.X, C.Y - j)) {
            f = j + 1;
            break;
        }
    if (f >= 1 && f <= g - 1)
        shade = (C.Material == M::Meadow && f == 1) ? 4 : 3;
    else if (f == g)
        shade = 1;
    return Rs(shade);
}

TSlot Water(TPaintContext& C)
{
    // Glints lie on a grid of gc x gr cells; W = 32 gives 4 columns 8 wide. A cell holds a glint
    // with chance 0.35 plus 0.004 per contrast point. The horizontal offset is scaled by cell
    // width minus 3, so the three-pixel glint fits the cell. Its middle pixel is accent 4, its
    // ends accent 2, and the pixel row below is ramp 1. The 64-bit products keep X * gc from
    // overflowing.
    const int32_t shade = C.B(std::max(C.W / 3, 4), {0.35, 0.68}, 0.28, 1);
    const int32_t gc = std::max(C.W / 8, 1);
    const int32_t gr = std::max(C.H / 5, 1);
    const int32_t c = static_cast<int32_t>(static_cast<int64_t>(C.X) * gc / C.W);
    const int32_t r = static_cast<int32_t>(static_cast<int64_t>(C.Y) * gr / C.H);
    if (C.U(c, r, 51) < C.Contrast * 0.004 + 0.35) {
        const int32_t gx = static_cast<int32_t>(static_cast<int64_t>(C.W) * c / gc) +
                           FloorInt(C.U(c, r, 52) * (static_cast<double>(C.W) / gc - 3));
        const int32_t gy = static_cast<int32_t>(static_cast<int64_t>(C.H) * r / gr) +
                           FloorInt(C.U(c, r, 53) * (static_cast<double>(C.H) / gr - 1));
        if (C.X >= gx && C.X <= gx + 2) {
            if (C.Y == gy) return C.X == gx + 1 ? As(4) : As(2);
            if (C.Y == gy + 1) return Rs(1);
        }
    }
    return Rs(shade);
}

TSlot Rock(TPaintContext& C)
{
    C.V(std::max(C.W / 12, 2), std::max(C.H / 12, 2), 0.8, false, 0);
    // Pixels with Gap below 0.9 from V are painted as slot 0 cracks.
    if (C.Gap < 0.9) return Rs(0);
    const int32_t shade = C.B(C.W >= 16 ? C.W / 4 : 4, {0.35, 0.7}, 0.14, 1);
    return Rs(C.LitEdge(shade, 2.2));
}

TSlot Sand(TPaintContext& C)
{
    // There are about H / (14 - 5K) ripples down the tile; H = 32 and K = 1 give 4. The phase t
    // slants with X and bends with noise. Where the patch noise exceeds 0.3, each ripple starts
    // with a b / H stretch of shade 3 followed by one of shade 1.
    const int32_t b = std::max(RoundHalfEven(C.H / (14 - 5 * C.K)), 1);
    const double t = b * (C.Y + 0.5) / C.H + (C.X + 0.5) / C.W + (C.T(std::max(C.W / 2, 4), 0) - 0.5) * 0.9;
    const double f = t - std::floor(t);
    int32_t shade = 2;
    if (C.T(std::max(C.W / 3, 4), 3) > 0.3) {
        if (f < static_cast<double>(b) / C.H)
            shade = 3;
        else if (f < 2.0 * b / C.H)
            shade = 1;
    }
    if (shade == 2 && C.T(std::max(C.W / 2, 4), 9) > 0.74) shade = C.J() > 0 ? 2 : 3;
    return Rs(shade);
}

TSlot Snow(TPaintContext& C)
{
    int32_t shade = C.B(std::max(C.W / 6, 3), {0.6}, 0.2, 2);
    const double n = C.N(8);
    if (n < 0.01 * C.K)
        shade = 4;
    else if (n > 1 - 0.012 * C.K)
        shade = 1;
    return Rs(shade);
}

TSlot Ice(TPaintContext& C)
{
    int32_t shade = C.B(C.W >= 16 ? C.W / 4 : 4, {0.32, 0.68}, 0.3, 1);
    // Pixels on diagonals where X + Y is a multiple of s (at least 4) become shade 4 sparkles
    // inside high-noise patches.
    const int32_t s = std::max(LargestDivisorAtMost(C.M, C.M / 2), 4);
    if (WrapMod(C.X + C.Y, s) == 0 && C.T(std::max(C.W / 3, 4), 4) > 0.62) shade = 4;
    if (std::abs(C.T(std::max(RoundHalfEven(14 / C.K), 4), 6) - 0.5) < 0.01 * C.K) shade = 4;
    return Rs(shade);
}

TSlot Lava(TPaintContext& C)
{
    // A higher contrast makes smaller crust cells: K = 1 gives W / 9. Gap below 0.9 glows as
    // accent 4 and below 1.8 as accent 2. Near the cracks (Gap below 2.8) the crust is capped at
    // shade 2.
    const double size = 12 - 3 * C.K;
    C.V(std::max(RoundHalfEven(C.W / size), 2), std::max(RoundHalfEven(C.H / size), 2), 0.7, false, 0);
    if (C.Gap < 0.9) return As(4);
    if (C.Gap < 1.8) return As(2);
    int32_t shade = C.B(std::max(C.W / 6, 3), {0.45, 0.75}, 0.2, 0);
    if (shade < 3 && C.Gap < 2.8) shade = 2;
    return Rs(shade);
}

TSlot Puddles(TPaintContext& C, double p)
{
    const int32_t c = std::max(C.W / 5, 4);
    if (C.T(c, 2) > p) {
        if (TwoOctaveNoise(C.X + 0.5, C.Y - 0.5, C.W, C.H, c, WrapAdd(C.Seed, 2)) <= p) return As(3);
        return C.J() < -0.3 ? As(2) : As(1);
    }
    int32_t shade = C.B(C.W >= 16 ? C.W / 4 : 4, {0.3, 0.7}, 0.14, 1);
    if (C.N(9) < 0.03 * C.K) shade = 0;
    return Rs(shade);
}

TSlot Gravel(TPaintContext& C)
{
    // Stones shrink as contrast rises: K = 1 gives cells about W / 3.2. Gaps below 0.55 are slot
    // 0. Each stone draws a shade 0..2 from its cell, offset by 1, and one more on the rim (Gap
    // below 1.5) facing the light.
    const double size = 4.2 - C.K;
    C.V(std::max(RoundHalfEven(C.W / size), 4), std::max(RoundHalfEven(C.H / size), 4), 0.8, false, 0);
    if (C.Gap < 0.55) return Rs(0);
    const int32_t b = FloorInt(C.U(C.Cells.Cell, 34) * 3);
    return Rs(C.Gap < 1.5 && C.DirDotLight() >= 1 ? b + 2 : b + 1);
}

TSlot ForestFloor(TPaintContext& C)
{
    int32_t shade = C.B(std::max(C.W / 5, 3), {0.35, 0.68}, 0.18, 1);
    const double n = C.N(10);
    // Rare fallen leaves take accent 1..3 from a second noise. The opposite end of the noise gives
    // dark slot 0 specks.
    if (n < 0.022 * C.K) return As(1 + FloorInt(C.N(11) * 3));
    if (n > 1 - 0.03 * C.K) shade = 0;
    return Rs(shade);
}

TSlot Farmland(TPaintContext& C)
{
    // Furrows are h rows high. Within one, the top row is shade 3, the last row 0, the row before
    // it 1 and the rest 2; h = 4 gives 3,2,1,0. Patch noise then dims some 2s to 1 and some 3s to
    // 2.
    const int32_t h = LargestDivisorAtMost(C.H, C.H > 23 ? C.H / 8 : 3);
    const int32_t r = WrapMod(C.Y, h);
    int32_t shade = r == 0 ? 3 : (r == h - 1 ? 0 : (r == h - 2 ? 1 : 2));
    const double t = C.T(C.W >= 12 ? C.W / 4 : 3, 0);
    if (shade == 2 && t > 0.7)
        shade = 1;
    else if (shade == 3 && t < 0.3)
        shade = 2;
    if (C.N(12) < 0.03 * C.K) shade = 3;
    return Rs(shade);
}

TSlot Wheat(TPaintContext& C)
{
    int32_t shade = C.B(std::max(C.W / 3, 4), {0.4, 0.72}, 0.14, 1);
    // Odd columns are one shade darker, but not below 1, which stripes the stalks. Ear noise is
    // per column and per 3-row block, so each ear is three rows tall: accent 3 on its top row and
    // accent 2 below.
    if (WrapMod(C.X, 2) == 1) shade = std::max(shade - 1, 1);
    const double ear = NoiseUnit(WrapMod(C.X, C.W), WrapMod(C.Y / 3, std::max(C.H / 3, 1)), C.Seed, 13);
    if (ear < 0.18 * C.K) return WrapMod(C.Y, 3) == 0 ? As(3) : As(2);
    return Rs(shade);
}

TSlot Clover(TPaintContext& C)
{
    const int32_t c = std::max(RoundHalfEven(9 / C.K), 3);
    const int32_t shade = std::clamp(NoiseBand(C.T(c, 0), C.X, C.Y, {0.4, 0.66}, 0.18) + 1, 1, 3);
    const double q = C.Contrast * 0.08 / 100 + 0.06;
    // A leaf is its dot at shade 4. The pixels right of and below it take shade 3, and the one
    // diagonally below-right takes shade 1.
    auto leaf = [&](int32_t px, int32_t py) {
        return NoiseUnit(WrapMod(px, C.W), WrapMod(py, C.H), C.Seed, 81) < q;
    };
    if (leaf(C.X, C.Y)) return Rs(4);
    if (leaf(C.X - 1, C.Y) || leaf(C.X, C.Y - 1)) return Rs(3);
    if (leaf(C.X - 1, C.Y - 1)) return Rs(1);
    return Rs(shade);
}

TSlot RootsFloor(TPaintContext& C)
{
    const int32_t shade = C.B(std::max(C.W / 5, 3), {0.35, 0.68}, 0.2, 1);
    const int32_t c = std::max(C.W / 2, 4);
    // Roots are thin noise contours near 0.5 in accent 1. A second contour, sampled one row lower,
    // is drawn in accent 3.
    if (std::abs(C.T(c, 8) - 0.5) < 0.03 * C.K) return As(1);
    if (std::abs(TwoOctaveNoise(C.X + 0.5, C.Y + 1.5, C.W, C.H, c, WrapAdd(C.Seed, 8)) - 0.5) < 0.03 * C.K)
        return As(3);
    return Rs(shade);
}

TSlot WetSand(TPaintContext& C)
{
    const int32_t shade = C.B(C.W > 11 ? C.W / 4 : 3, {0.35, 0.68}, 0.3, 1);
    // Sampling at 3Y over a 3H-tall field squeezes the features vertically. Their cell is W / 6
    // pixels wide but about H / 4 rows high. Peaks above 0.93 - 0.03K become accent 2, and above
    // 0.95 accent 3.
    const double v = TileableValueNoise(C.X + 0.5, 3.0 * C.Y + 0.5, C.W, 3 * C.H, std::max(C.W / 6, 2),
                                        std::max(3 * C.H / 4, 1), WrapAdd(C.Seed, 4));
    if (v > 0.93 - 0.03 * C.K) return v > 0.95 ? As(3) : As(2);
    return Rs(shade);
}

TSlot Volcanic(TPaintContext& C)
{
    const int32_t shade = C.B(3, {0.38, 0.7}, 0.35, 1);
    C.V(std::max(C.W / 6, 2), std::max(C.H / 6, 2), 0.8, false, 0);
    if (C.Gap < 0.8) {
        // About 35% of cells, chosen per cell, have glowing cracks in accent 3 or 2; the rest have
        // dark slot 0 cracks.
        if (C.U(C.Cells.Cell, 83) < 0.35) return C.J() > 0.1 ? As(3) : As(2);
        return Rs(0);
    }
    return Rs(shade);
}

TSlot CliffRock(TPaintContext& C)
{
    C.V(std::max(C.W / 3, 2), 1, 0.6, false, 31);
    if (C.Gap < 0.8) return Rs(0);
    int32_t shade = TPaintContext::TriLevel(C.U(C.Cells.Cell, 87), 0.3, 0.2);
    // On a face, the lowest two rows are raised one shade and the top two lowered one; the clamp
    // below keeps the result within 1..4.
    if (C.OnFace()) {
        if (C.FaceRow >= C.FaceHeight - 2)
            ++shade;
        else if (C.FaceRow <= 1)
            --shade;
    }
    if (C.N(97) < 0.06 * C.K) --shade;
    return Rs(std::clamp(C.LitEdge(shade, 1.6), 1, 4));
}

// Integer division: FaceHeight 8 gives rows 0 and 1.
bool InTopThirdOfFace(const TPaintContext& C) { return C.OnFace() && C.FaceRow < C.FaceHeight / 3; }

TSlot Bank(TPaintContext& C)
{
    // Strata are two rows thick and bent by noise up to 1.5 rows either way. Their shade cycles 3,
    // 2, 1 with the layer index, and WrapMod keeps negative layers in range. Example: p = 5 gives
    // layer 2 and shade 1. The top third of a face is one shade darker. EarthBank alone gets
    // accent 1 roots.
    const double bend = TwoOctaveNoise(C.X + 0.5, 0.5, C.W, C.H, std::max(C.W / 3, 4), WrapAdd(C.Seed, 32));
    const int32_t p = FloorInt(C.Y + (bend - 0.5) * 3);
    const int32_t layer = p / 2;
    const int32_t shade = 3 - WrapMod(layer, 3) - (InTopThirdOfFace(C) ? 1 : 0);
    if (C.Material == M::EarthBank && std::abs(C.T(4, 33) - 0.5) < 0.025) return As(1);
    return Rs(std::clamp(shade, 1, 3));
}

TSlot HedgeFace(TPaintContext& C)
{
    C.V(std::max(C.W / 3, 2), std::max(C.H / 3, 2), 0.8, false, 34);
    // In the gaps between leaf clusters, shade 1 and slot 0 are picked per pixel by noise.
    if (C.Gap < 0.6) return C.N(88) < 0.5 ? Rs(1) : Rs(0);
    int32_t shade = 2;
    // The shade follows the signs of the cell's Dir: both negative gives 3, both positive gives 1,
    // and mixed signs keep 2.
    if (C.Cells.Dir.X < 0 && C.Cells.Dir.Y < 0)
        shade = 3;
    else if (C.Cells.Dir.X > 0 && C.Cells.Dir.Y > 0)
        shade = 1;
    if (InTopThirdOfFace(C)) --shade;
    return Rs(std::clamp(shade, 1, 4));
}

TSlot FlowingWater(TPaintContext& C)
{
    // Phase moves the sample point by W / Frames() per frame, so the pattern scrolls one tile
    // width per loop. DeepWater drops the +1, so its bands start at shade 1 instead of 2.
    const double xs = C.X + 0.5 + C.Phase;
    const double t = TwoOctaveNoise(xs, C.Y + 0.5, C.W, C.H, std::max(C.W / 3, 4), C.Seed);
    const int32_t b = NoiseBand(t, C.X, C.Y, {0.4, 0.66}, 0.25);
    int32_t shade = C.Material == M::DeepWater ? std::max(b, 1) : b + 1;
    const double w = TwoOctaveNoise(xs, 2.0 * C.Y + 0.5, C.W, 2 * C.H, std::max(C.W / 2, 4), WrapAdd(C.Seed, 5));
    const int32_t y = WrapMod(C.Y, C.H);
    if (C.Material == M::Sewer) {
        // The column index is folded into 0..W-1 even when the shifted x is negative. Debris uses
        // accent 2 or 1, and the sewer's foam contour uses accent 3.
        const int32_t cx = WrapMod(static_cast<int32_t>(static_cast<int64_t>(std::floor(xs)) % C.W), C.W);
        if (NoiseUnit(cx, y, C.Seed, 90) < 0.025 * C.K)
            return NoiseUnit(cx, y, C.Seed, 91) < 0.5 ? As(2) : As(1);
        if (std::abs(w - 0.5) < 0.02 * C.K) return As(3);
        return Rs(shade);
    }
    if (w > 0.72 && shade > 1) shade = 3;
    int32_t sparkleX = C.X;
    // A sparkle is two pixels wide: it is seeded at this pixel or the one to its left. Animated,
    // it shows only in frame floor(v * FrameCount), so each sparkle blinks once per loop; a still
    // image shows every sparkle.
    bool sparkle = C.N(98) < 0.007 * C.K;
    if (!sparkle && NoiseUnit(WrapMod(C.X - 1, C.W), y, C.Seed, 98) < 0.007 * C.K) {
        sparkle = true;
        sparkleX = C.X - 1;
    }
    if (sparkle) {
        if (C.Still()) return Rs(4);
        const double v = NoiseUnit(WrapMod(sparkleX, C.W), y, C.Seed, 99);
        if (FloorInt(v * C.FrameCount) == C.Frame) return Rs(4);
    }
    return Rs(shade);
}

TSlot ToxicSlime(TPaintContext& C)
{
    const int32_t shade = C.B(std::max(C.W / 3, 4), {0.4, 0.68}, 0.25, 1);
    // 30% of the g-sized cells hold a bubble. Its centre lies at least two pixels inside the
    // cell's top-left edge. The ring radius r - 1 cycles with the frame from a per-cell phase, and
    // r = 0 draws nothing. A still image uses r = 1, a single dot. The lower-right half of the
    // ring is accent 2, the upper-left accent 4.
    const int32_t g = LargestDivisorAtMost(C.M, std::max(C.M / 2, 8));
    const int32_t cx = C.X / g;
    const int32_t cy = C.Y / g;
    if (C.U(cx, cy, 92) < 0.3) {
        const int32_t e = g >= 5 ? g - 4 : 1;
        const int32_t bx = g * cx + FloorInt(C.U(cx, cy, 93) * e) + 2;
        const int32_t by = g * cy + FloorInt(C.U(cx, cy, 94) * e) + 2;
        const int32_t r = C.Still() ? 1 : WrapMod(C.Frame + FloorInt(C.U(cx, cy, 95) * 4), C.FrameCount);
        if (r > 0) {
            const double dx = C.X - bx;
            const double dy = C.Y - by;
            if (std::abs(std::sqrt(dx * dx + dy * dy) - (r - 1)) < 0.6) return dx > 0 || dy > 0 ? As(2) : As(4);
        }
    }
    return Rs(shade);
}

TSlot LavaFlow(TPaintContext& C)
{
    // The cell pattern is sampled at X shifted by the rounded phase, so the cells flow. The glow
    // alternates between even and odd frames.
    C.VAt(C.X + RoundHalfEven(C.Phase), std::max(C.W / 6, 2), std::max(C.H / 6, 2), 0.7, false, 0);
    const bool even = WrapMod(C.Frame, 2) == 0;
    if (C.Gap < 0.9) return even ? As(4) : As(3);
    if (C.Gap < 1.8) return even ? As(2) : As(3);
    return Rs(C.B(std::max(C.W / 6, 3), {0.45, 0.75}, 0.25, 0));
}

TSlot AlienGround(TPaintContext& C)
{
    const int32_t shade = C.B(C.W > 11 ? C.W / 4 : 3, {0.38, 0.68}, 0.25, 1);
    const double spotLimit = 0.02 * C.K;
    if (C.N(120) < spotLimit) {
        // Each spot pulses from a per-spot phase: accent 3 in the first half of the loop, accent 2
        // in the second; a still image always uses accent 3. The pixel right of a spot gets accent
        // 1.
        const int32_t p = WrapMod(C.Frame + FloorInt(C.N(121) * 4), C.Frames());
        return C.Still() || p < std::max(C.FrameCount / 2, 1) ? As(3) : As(2);
    }
    if (NoiseUnit(WrapMod(C.X - 1, C.W), WrapMod(C.Y, C.H), C.Seed, 120) < spotLimit) return As(1);
    return Rs(shade);
}

TSlot Natural(TPaintContext& C)
{
    if (IsGrassFamily(C.Material)) return GrassFamily(C);
    switch (C.Material) {
    case M::Dirt: return Dirt(C);
    case M::Water: return Water(C);
    case M::Rock: return Rock(C);
    case M::Sand: return Sand(C);
    case M::Snow: case M::SnowPrints: return Snow(C);
    case M::Ice: return Ice(C);
    case M::Lava: return Lava(C);
    case M::Mud: return Puddles(C, 0.68);
    case M::Swamp: return Puddles(C, 0.62);
    case M::PuddleMud: return Puddles(C, 0.56);
    case M::Gravel: return Gravel(C);
    case M::ForestFloor: return ForestFloor(C);
    case M::Farmland: return Farmland(C);
    case M::Wheat: return Wheat(C);
    case M::Moss: return Rs(C.B(std::max(C.W / 5, 3), {0.32, 0.52, 0.72}, 0.22, 1));
    case M::Clover: return Clover(C);
    case M::RootsFloor: return RootsFloor(C);
    case M::WetSand: return WetSand(C);
    // The cave wall is painted with the cave floor's rock cells.
    case M::CaveFloor: case M::WallCave: return PaintCave(C, 0.85, false);
    case M::Volcanic: return Volcanic(C);
    case M::CliffRock: return CliffRock(C);
    case M::EarthBank: case M::SandBank: return Bank(C);
    case M::HedgeFace: return HedgeFace(C);
    case M::ShallowWater: case M::DeepWater: case M::Sewer: return FlowingWater(C);
    case M::ToxicSlime: return ToxicSlime(C);
    case M::LavaFlow: return LavaFlow(C);
    case M::PlainDirt: return Rs(C.B(std::max(C.W / 6, 3), {0.33, 0.68}, 0.3, 1));
    case M::PlainGrass: return Rs(C.B(std::max(C.W / 6, 3), {0.36, 0.64}, 0.32, 1));
    case M::AlienGround: return AlienGround(C);
    // Any material not named here gets the flat middle slot, ramp 2.
    default: return Rs(2);
    }
}

} // namespace

TSlot PaintCave(TPaintContext& C, double AJitter, bool ADungeonMoss)
{
    // K = 1 gives rock cells about W / 7. Gaps below 1 are slot 0, or in the dungeon variant moss
    // (accent 2 or 1) in high-noise patches. Each cell's shade is then lowered one inside noise
    // patches and clamped to 1..4.
    const double size = 9 - 2 * C.K;
    C.V(std::max(RoundHalfEven(C.W / size), 2), std::max(RoundHalfEven(C.H / size), 2), AJitter, false, 0);
    if (C.Gap < 1) {
        if (ADungeonMoss && C.T(5, 9) > 0.66) return C.J() > 0 ? As(2) : As(1);
        return Rs(0);
    }
    int32_t shade = TPaintContext::TriLevel(C.U(C.Cells.Cell, 82), 0.3, 0.25);
    if (C.B(4, {0.7}, 0.2, 0) == 1) --shade;
    return Rs(std::clamp(C.LitEdge(shade, 2), 1, 4));
}

} // namespace painter

// Slots encode the colour: 0..4 index ARamp, 5..9 AAccent and 10 upward the extra ramp. PaintBuilt
// is tried first, and Natural paints only the materials it does not take. Contrast clamps to
// 0..100, giving K = 0.4 + 0.012 per point (50 gives 1.0).
uint8_t MaterialPixel(TTerrainMaterial AMaterial, const TMaterialRamp& ARamp, const TMaterialRamp& AAccent,
                      int32_t AContrast, TLightDirection ALight, bool ACracks, int32_t AX, int32_t AY, int32_t AWidth,
                      int32_t AHeight, int32_t ASeed, int32_t AFaceRow, int32_t AFaceHeight,
                      const TMaterialRamp* AExtraRamp, int32_t AFrame, int32_t AFrameCount)
{
    using namespace painter;
    // An empty tile has no pixels to paint; answering the flat fill keeps a bad caller from
    // dividing by zero in every branch.
    if (AWidth < 1 || AHeight < 1) return ARamp[2];
    // Without an extra ramp, slots 10 and up draw from the accent ramp.
    const TMaterialRamp extra = AExtraRamp ? *AExtraRamp : AAccent;
    TPaintContext c;
    c.Material = AMaterial;
    c.Contrast = std::clamp(AContrast, 0, 100);
    c.K = c.Contrast / 100.0 * 1.2 + 0.4;
    c.L = LightStep(ALight);
    c.Cracks = ACracks;
    c.X = AX;
    c.Y = AY;
    c.W = AWidth;
    c.H = AHeight;
    c.M = std::min(AWidth, AHeight);
    c.Seed = ASeed;
    c.FaceRow = AFaceRow;
    c.FaceHeight = AFaceHeight;
    c.Frame = AFrame;
    c.FrameCount = AFrameCount;
    c.Phase = static_cast<double>(AWidth) * AFrame / c.Frames();

    TSlot slot = Rs(2);
    if (!PaintBuilt(c, slot)) slot = Natural(c);
    // Slot 12 reads extra[2] and slot 7 reads AAccent[2].
    if (slot >= 10) return extra[static_cast<size_t>(slot - 10)];
    if (slot >= 5) return AAccent[static_cast<size_t>(slot - 5)];
    return ARamp[static_cast<size_t>(slot)];
}

} // namespace qm
