// The inside/outside mask of a generated terrain tile: a 3 x 3 band layout from the peering
// bits, its border displaced by tileable noise and rounded by a majority vote.

#include <algorithm>

#include "algorithms/UTerrainNoise.h"
#include "tilegen/UTerrainGen.h"

namespace qm {

// Data covers (W + 2E) x (H + 2E) with the tile offset by E, and coordinates are clamped into it.
// Any read beyond the ring repeats the nearest ring value. With E = 4 and W = 16, X = -10 clamps
// to column 0 and X = 30 clamps to column 23.
bool TTerrainShape::At(int32_t X, int32_t Y) const
{
    const int32_t fw = W + 2 * E;
    const int32_t fh = H + 2 * E;
    const int32_t cx = std::clamp(X + E, 0, fw - 1);
    const int32_t cy = std::clamp(Y + E, 0, fh - 1);
    return Data[static_cast<size_t>(cy) * static_cast<size_t>(fw) + static_cast<size_t>(cx)] != 0;
}

// Grows square rings i = 1..ALimit around the pixel and returns i - 1 at the first ring that holds
// an outside pixel. A result of 0 means one of the eight neighbours is outside, and a pixel whose
// nearest outside pixel is two columns away gives 1. When no outside pixel is found it returns
// ALimit, and a negative limit gives 0.
int32_t TTerrainShape::DistToEdge(int32_t X, int32_t Y, int32_t ALimit) const
{
    for (int32_t i = 1; i <= ALimit; ++i) {
        for (int32_t d = -i; d <= i; ++d)
            if (!At(X + d, Y - i) || !At(X + d, Y + i)) return i - 1;
        for (int32_t d = -i + 1; d <= i - 1; ++d)
            if (!At(X - i, Y + d) || !At(X + i, Y + d)) return i - 1;
    }
    return std::max(0, ALimit);
}

// Counts consecutive inside pixels straight below, stopping at ALimit. The shape's bottom row
// gives 0.
int32_t TTerrainShape::DepthBelow(int32_t X, int32_t Y, int32_t ALimit) const
{
    int32_t n = 0;
    while (n < ALimit && At(X, Y + n + 1)) ++n;
    return n;
}

// Keeps the padded size but marks every entry outside.
void TTerrainShape::MakeEmpty() { std::fill(Data.begin(), Data.end(), uint8_t{0}); }

// Cells are indexed [column][row]. A peering bit counts only when it equals ATerrain.
TTerrainCellGrid TerrainCells(TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits)
{
    const auto t = [&](TPeeringBit ABit) { return ABits[static_cast<size_t>(ABit)] == ATerrain; };
    using B = TPeeringBit;
    TTerrainCellGrid cells{};
    // Corner mode fills only the four corner cells, so the centre and sides stay outside.
    if (AMode == TTerrainMode::Corners) {
        cells[0][0] = t(B::TopLeft);
        cells[2][0] = t(B::TopRight);
        cells[0][2] = t(B::BottomLeft);
        cells[2][2] = t(B::BottomRight);
        return cells;
    }
    // Side modes always fill the centre. In blob mode a corner cell is filled only when both
    // adjacent sides and the diagonal match, so a lone diagonal bit adds nothing.
    cells[1][1] = true;
    cells[2][1] = t(B::Right);
    cells[0][1] = t(B::Left);
    cells[1][0] = t(B::Top);
    cells[1][2] = t(B::Bottom);
    if (AMode == TTerrainMode::CornersAndSides) {
        cells[0][0] = t(B::Left) && t(B::Top) && t(B::TopLeft);
        cells[2][0] = t(B::Right) && t(B::Top) && t(B::TopRight);
        cells[0][2] = t(B::Left) && t(B::Bottom) && t(B::BottomLeft);
        cells[2][2] = t(B::Right) && t(B::Bottom) && t(B::BottomRight);
    }
    return cells;
}

namespace {

// Majority vote over the (2B + 1)^2 box around every entry, positions clamped into the area;
// running sums along the rows, then along the columns.
std::vector<uint8_t> MajorityFilter(const std::vector<uint8_t>& ARaw, int32_t AWidth, int32_t AHeight, int32_t B)
{
    const auto index = [](int32_t X, int32_t Y, int32_t AW) {
        return static_cast<size_t>(Y) * static_cast<size_t>(AW) + static_cast<size_t>(X);
    };
    std::vector<int32_t> rows(ARaw.size());
    for (int32_t y = 0; y < AHeight; ++y) {
        int32_t sum = 0;
        for (int32_t k = -B; k <= B; ++k) sum += ARaw[index(std::clamp(k, 0, AWidth - 1), y, AWidth)];
        for (int32_t x = 0; x < AWidth; ++x) {
            // The sum is stored before the window slides. Clamped ends count edge entries
            // repeatedly, as if the area were padded with its own border.
            rows[index(x, y, AWidth)] = sum;
            sum += ARaw[index(std::min(x + B + 1, AWidth - 1), y, AWidth)];
            sum -= ARaw[index(std::max(x - B, 0), y, AWidth)];
        }
    }
    const int32_t side = 2 * B + 1;
    std::vector<uint8_t> out(ARaw.size());
    for (int32_t x = 0; x < AWidth; ++x) {
        int32_t sum = 0;
        for (int32_t k = -B; k <= B; ++k) sum += rows[index(x, std::clamp(k, 0, AHeight - 1), AWidth)];
        for (int32_t y = 0; y < AHeight; ++y) {
            // side * side is odd, so this means a strict majority. With B = 1 at least 5 of 9
            // entries must be inside (2 * 5 = 10 >= 9, while 2 * 4 = 8 < 9).
            out[index(x, y, AWidth)] = 2 * sum >= side * side ? 1 : 0;
            sum += rows[index(x, std::min(y + B + 1, AHeight - 1), AWidth)];
            sum -= rows[index(x, std::max(y - B, 0), AWidth)];
        }
    }
    return out;
}

} // namespace

// Extent, clamped to 10..95, sets the width of the outer bands ix and iy, each at least 2. With W
// = 16 and Extent 50, ix = round(8 * 0.5) = 4. Non-corner modes widen the bands to M + 1, capped
// at W / 2 - 1. Roughness (amp) and roundness (round) are scaled so their sum fits room, and both
// become zero when room is 0 or less. With W = H = 16, Extent 50 and M = 3 in side mode, room = 4
// - 3 - 1 = 0, so the outline stays straight.
TTerrainShape TerrainShape(const TTerrainGenParams& AParams, TTerrainMode AMode, int32_t ATerrain,
                           const TPeeringBits& ABits, int32_t AWidth, int32_t AHeight, int32_t AMargin,
                           TTerrainField* AField)
{
    const int32_t W = AWidth;
    const int32_t H = AHeight;
    const int32_t M = AMargin;
    const bool corners = AMode == TTerrainMode::Corners;
    const TTerrainCellGrid cells = TerrainCells(AMode, ATerrain, ABits);

    const double n = std::clamp(AParams.Extent, 10, 95);
    int32_t ix = std::max(2, RoundHalfEven(W / 2.0 * (1 - n / 100)));
    int32_t iy = std::max(2, RoundHalfEven(H / 2.0 * (1 - n / 100)));
    int32_t room;
    if (corners) {
        room = std::min(W, H) / 2 - M - 1;
    } else {
        ix = std::max(ix, std::min(M + 1, W / 2 - 1));
        iy = std::max(iy, std::min(M + 1, H / 2 - 1));
        room = std::min(ix, iy) - M - 1;
    }
    double amp = std::clamp(AParams.Roughness, 0, 100) / 100.0 * std::min(ix, iy) * 0.9;
    double round = std::clamp(AParams.Roundness, 0, 100) / 100.0 * std::min(ix, iy) * 0.9;
    if (amp + round > room) {
        if (room > 0) {
            const double scale = room / (amp + round);
            amp *= scale;
            round *= scale;
        } else {
            amp = 0;
            round = 0;
        }
    }
    // b is the majority-filter radius, and e pads the area by margin + b + 1 so the filter sees
    // past the tile. With M = 1 and Extent 50, room is 2. Roundness 50 alone gives 0.5 * 4 * 0.9 =
    // 1.8, so b = 1 and e = 3.
    const int32_t b = FloorInt(round);
    const int32_t e = M + b + 1;
    const int32_t fw = W + 2 * e;
    const int32_t fh = H + 2 * e;
    const size_t count = static_cast<size_t>(fw) * static_cast<size_t>(fh);
    const uint32_t seed = AParams.Seed;

    // The field's stored positions are reused only when size, padding, amplitude and seed all
    // match exactly. Otherwise it is reset here and refilled below.
    const bool cached = AField && AField->W == W && AField->H == H && AField->E == e && AField->Amp == amp &&
                        AField->Seed == seed && AField->PX.size() == count && AField->PY.size() == count;
    if (AField && !cached) *AField = {W, H, e, amp, seed, std::vector<double>(count), std::vector<double>(count)};

    // The noise cell is a third of the shorter side, and at least 4.
    const int32_t cell = std::max(4, RoundHalfEven(std::min(W, H) / 3.0));
    const int32_t s = static_cast<int32_t>(seed);
    std::vector<uint8_t> raw(count);
    for (int32_t i = 0; i < fh; ++i) {
        for (int32_t j = 0; j < fw; ++j) {
            const size_t at = static_cast<size_t>(i) * static_cast<size_t>(fw) + static_cast<size_t>(j);
            double px, py;
            if (cached) {
                px = AField->PX[at];
                py = AField->PY[at];
            } else {
                // Pixel centres in tile coordinates, so ring pixels start negative or run past W
                // and H.
                px = j - e + 0.5;
                py = i - e + 0.5;
                if (amp > 0) {
                    px += amp * (TwoOctaveNoise(px, py, W, H, cell, WrapAdd(s, 101)) - 0.5) * 2;
                    py += amp * (TwoOctaveNoise(px, py, W, H, cell, WrapAdd(s, 202)) - 0.5) * 2;
                }
                // Positions are clamped into the tile, so ring pixels repeat the band class of the
                // tile's border.
                px = std::clamp(px, 0.0, W - 0.001);
                py = std::clamp(py, 0.0, H - 0.001);
                if (AField) {
                    AField->PX[at] = px;
                    AField->PY[at] = py;
                }
            }
            int32_t column, row;
            if (corners) {
                column = px < W / 2.0 ? 0 : 2;
                row = py < H / 2.0 ? 0 : 2;
            } else {
                // A position left of ix is in column 0, one at or beyond W - ix is in column 2,
                // and the rest are in column 1. Rows work the same way with iy.
                column = px < ix ? 0 : px >= W - ix ? 2 : 1;
                row = py < iy ? 0 : py >= H - iy ? 2 : 1;
            }
            raw[at] = cells[static_cast<size_t>(column)][static_cast<size_t>(row)] ? 1 : 0;
        }
    }
    TTerrainShape shape;
    shape.W = W;
    shape.H = H;
    shape.E = e;
    shape.Data = b > 0 ? MajorityFilter(raw, fw, fh, b) : std::move(raw);
    return shape;
}

// Only Extent, Roughness, Roundness and Seed affect TerrainShape, so the rest of the Arid defaults
// have no effect on the result.
TTerrainShape TerrainShapeFor(TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits, int32_t AWidth,
                              int32_t AHeight, int32_t AMargin, int32_t AExtent, int32_t ARoughness,
                              int32_t ARoundness, uint32_t ASeed, TTerrainField* AField)
{
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::Arid);
    params.Extent = AExtent;
    params.Roughness = ARoughness;
    params.Roundness = ARoundness;
    params.Seed = ASeed;
    return TerrainShape(params, AMode, ATerrain, ABits, AWidth, AHeight, AMargin, AField);
}

} // namespace qm
