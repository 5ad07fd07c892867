#pragma once
// Private to the material painter: the per-call quantities and the shared helpers of the
// material branches. Branches return a ramp slot (see TSlot), which MaterialPixel turns into a
// palette index at the end, so that "is this pixel mortar?" can be asked of a slot rather than
// of palette indices that callers may have repeated inside a ramp.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "algorithms/UTerrainMaterials.h"
#include "algorithms/UTerrainNoise.h"

namespace qm::painter {

// Slot 0..4 is R[i], 5..9 is A[i], 10..14 is S[i].
using TSlot = int32_t;

constexpr int32_t ClampIndex(int32_t i) { return std::clamp(i, 0, 4); }
constexpr TSlot Rs(int32_t i) { return ClampIndex(i); }
constexpr TSlot As(int32_t i) { return 5 + ClampIndex(i); }
constexpr TSlot Ss(int32_t i) { return 10 + ClampIndex(i); }

struct TPaintContext {
    TTerrainMaterial Material = TTerrainMaterial::Flat;
    int32_t Contrast = 0;  // clamped to 0..100
    double K = 0;          // relief factor, 0.4 .. 1.6
    TPoint L;              // unit step toward the light
    double Phase = 0;      // horizontal shift of flowing liquids
    bool Cracks = false;
    int32_t X = 0, Y = 0, W = 1, H = 1, M = 1;
    int32_t Seed = 0;
    int32_t FaceRow = -1, FaceHeight = 0;
    int32_t Frame = 0, FrameCount = 1;  // FrameCount as passed; Frames() counts below 1 as 1
    // Results of the last Worley evaluation.
    TWorleySample Cells;
    double Gap = 0;

    int32_t Frames() const { return std::max(FrameCount, 1); }
    bool Still() const { return FrameCount < 2; }
    bool OnFace() const { return FaceHeight >= 1; }

    // The pixel's own random number for salt s.
    double N(int32_t s) const { return NoiseUnit(WrapMod(X, W), WrapMod(Y, H), Seed, s); }
    // A random number of the cell (cx, cy).
    double U(int32_t cx, int32_t cy, int32_t s) const { return NoiseUnit(cx, cy, Seed, s); }
    double U(TPoint c, int32_t s) const { return NoiseUnit(c.X, c.Y, Seed, s); }
    // Two-octave noise at the pixel centre.
    double T(int32_t c, int32_t d) const { return TwoOctaveNoise(X + 0.5, Y + 0.5, W, H, c, WrapAdd(Seed, d)); }
    double J() const { return CellJitter(X, Y); }
    // Worley cells of the tile at pixel (AX, Y); keeps gap, Cell and Dir for the branch.
    void V(int32_t cx, int32_t cy, double jitter, bool stagger, int32_t d) { VAt(X, cx, cy, jitter, stagger, d); }
    void VAt(int32_t AX, int32_t cx, int32_t cy, double jitter, bool stagger, int32_t d)
    {
        Cells = TileableWorley(AX, Y, W, H, cx, cy, jitter, stagger, WrapAdd(Seed, d));
        Gap = Cells.F2 - Cells.F1;
    }

    static int32_t TriLevel(double v, double lo, double hi) { return v < lo ? 1 : (v > 1 - hi ? 3 : 2); }
    int32_t B(int32_t c, std::initializer_list<double> thresholds, double scale, int32_t offset) const
    {
        return offset + NoiseBand(T(c, 0), X, Y, thresholds, scale);
    }
    // Lit (+1) or shaded (-1) rim within w of the border of the last Worley cell.
    int32_t LitEdge(int32_t i, double w) const
    {
        if (Gap >= w) return i;
        const int32_t dot = Cells.Dir.X * L.X + Cells.Dir.Y * L.Y;
        return dot > 0 ? i + 1 : (dot < 0 ? i - 1 : i);
    }
    int32_t DirDotLight() const { return Cells.Dir.X * L.X + Cells.Dir.Y * L.Y; }
};

// Branches of the made surfaces (bricks, tiles, boards, walls, technical floors).
// Returns false when AMaterial is none of them.
bool PaintBuilt(TPaintContext& C, TSlot& AResult);
// The cave floor, shared by CaveFloor, DungeonFloor (with its moss) and WallCave.
TSlot PaintCave(TPaintContext& C, double AJitter, bool ADungeonMoss);

} // namespace qm::painter
