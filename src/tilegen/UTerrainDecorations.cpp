/*
 * Scatters small pixel stamps, such as flowers, stones and cracks, over a terrain tile's buffer,
 * taking the kinds from the style's decoration set and the colours from its material ramps.
 * DecorateTerrain derives a count from the tile area and the decoration percentage, then calls
 * PlaceDecoration for each kind with its own salt. PlaceDecoration picks positions from seeded
 * noise, checks them with CanPlaceDecoration, draws with StampPattern and reserves the stamp box
 * in the work's Reserved grid, so decorations placed earlier block later ones. Every choice comes
 * from NU, so the same seed, variant and params give the same result.
 */
#include "tilegen/UTerrainDecorations.h"

#include <algorithm>

#include "algorithms/UTerrainNoise.h"
#include "model/UPixelBuffer.h"

namespace qm {

namespace {

// In stamp rows, digits 0..4 take that ramp entry, f and c take the two colours passed in, and any
// other character leaves the pixel untouched.
const TStamp kFlower = {".f.", "fcf", ".f."};
const TStamp kTuft = {"3.3", "232", ".1."};
const TStamp kLeafA = {"3.", "21"};
const TStamp kLeafB = {".3", "12"};
const TStamp kTwig = {"00.", "..0"};
const TStamp kShell = {"ff", "cf"};
const TStamp kStone = {".33.", "3221", ".10."};
const TStamp kPebble = {"32", "10"};
const TStamp kCrack = {"0..", ".00", "..."};
const TStamp kManhole = {".00.", "0fc0", "0cf0", ".00."};
const TStamp kCrystal = {".4.", "342", ".1."};
const TStamp kRoot = {"1...", ".11.", "...1"};
const TStamp kFootprint = {"1.", "..", ".1"};

} // namespace

// The seed mixes the variant (multiplied by 7919, with wraparound) with the params seed, so each
// variant of a tile gets different decorations.
TTerrainDecorator::TTerrainDecorator(TTerrainTileWork& AWork)
    : FWork(AWork), FW(AWork.Buffer.Width()), FH(AWork.Buffer.Height()),
      FSeed(WrapAdd(static_cast<int32_t>(static_cast<uint32_t>(AWork.Variant) * 7919u),
                    static_cast<int32_t>(AWork.Params.Seed))),
      FCurb(AWork.Params.HasCurb())
{
}

// Deterministic noise for a pair of integers under this tile's seed and seed index. Callers treat
// it as a fraction, comparing it with probabilities and scaling it by sizes.
double TTerrainDecorator::NU(int32_t A, int32_t B) const { return NoiseUnit(FSeed, FWork.SeedIndex, A, B); }

bool TTerrainDecorator::IsReserved(int32_t X, int32_t Y) const
{
    return FWork.Reserved[static_cast<size_t>(Y) * static_cast<size_t>(FW) + static_cast<size_t>(X)] != 0;
}

void TTerrainDecorator::DecorateTerrain()
{
    const TTerrainGenParams& p = FWork.Params;
    if (p.Decorations <= 0) return;
    // Gives 3 decorations per 256 pixels at 100%, scaled by the percentage, rounded half to even,
    // and at least 1. Example: a 32 x 32 tile at 50% gives 1024 / 256 * 3 * 0.5 = 6.
    const int32_t n = std::max(1, RoundHalfEven(FW * FH / 256.0 * 3 * p.Decorations / 100.0));
    const TTerrainDecors decors = FWork.Style.Decors;
    const TMaterialRamp inside = RampOf(FWork.Ramps, TerrainRamp::Inside);
    const TMaterialRamp accent = RampOf(FWork.Ramps, TerrainRamp::InsideAccent);
    const TMaterialRamp multi = RampOf(FWork.Ramps, TerrainRamp::Multicolor);
    using D = TTerrainDecor;

    if (decors.Contains(D::Flowers) || decors.Contains(D::ManyFlowers)) {
        const bool many = decors.Contains(D::ManyFlowers);
        const int32_t flowers = many ? 3 * n : n;
        // Each flower is placed on its own under a separate salt, so each gets its own petal
        // colour from the first four multicolour entries, with the fifth as its centre.
        for (int32_t k = 0; k < flowers; ++k) {
            const uint8_t f = multi[static_cast<size_t>(TruncInt(NU(k, 61) * 4))];
            PlaceDecoration(kFlower, inside, f, multi[4], many ? 0.85 : 0.55, 1, 70 + 3 * k);
        }
        PlaceDecoration(kTuft, inside, 0, 0, 0.6, n, 90);
    }
    if (decors.Contains(D::Tufts)) PlaceDecoration(kTuft, inside, 0, 0, 0.7, 2 * n, 91);
    if (decors.Contains(D::Leaves)) {
        PlaceDecoration(kLeafA, accent, 0, 0, 0.7, 2 * n, 150);
        PlaceDecoration(kLeafB, accent, 0, 0, 0.6, 2 * n, 160);
    }
    if (decors.Contains(D::Twigs)) PlaceDecoration(kTwig, inside, 0, 0, 0.5, n, 170);
    if (decors.Contains(D::Shells)) {
        for (int32_t k = 0; k < n; ++k) {
            const uint8_t f = NU(k, 62) < 0.6 ? multi[0] : multi[2];
            PlaceDecoration(kShell, inside, f, multi[4], 0.5, 1, 180 + 3 * k);
        }
    }
    // Stones come with pebbles; pebbles appear alone, at a lower chance, only when stones are
    // absent.
    if (decors.Contains(D::Stones)) {
        PlaceDecoration(kStone, accent, 0, 0, 0.35, n, 100);
        PlaceDecoration(kPebble, accent, 0, 0, 0.7, 2 * n, 110);
    } else if (decors.Contains(D::Pebbles)) {
        PlaceDecoration(kPebble, accent, 0, 0, 0.35, n, 130);
    }
    if (decors.Contains(D::Cracks)) PlaceDecoration(kCrack, inside, 0, 0, FWork.Style.Paving ? 0.3 : 0.5, n, 120);
    if (decors.Contains(D::Manholes)) PlaceDecoration(kManhole, inside, accent[1], accent[2], 0.25, 1, 190);
    if (decors.Contains(D::Crystals)) PlaceDecoration(kCrystal, accent, 0, 0, 0.6, 2 * n, 200);
    if (decors.Contains(D::Roots)) PlaceDecoration(kRoot, accent, 0, 0, 0.5, n, 210);
    if (decors.Contains(D::Footprints)) PlaceDecoration(kFootprint, inside, 0, 0, 0.8, 3 * n, 220);
}

void TTerrainDecorator::PlaceDecoration(const TStamp& AStamp, const TMaterialRamp& ARamp, uint8_t AF, uint8_t AC,
                                        double AProbability, int32_t ACount, int32_t ASalt)
{
    const int32_t width = static_cast<int32_t>(AStamp.front().size());
    const int32_t rows = static_cast<int32_t>(AStamp.size());
    int32_t px = -1;
    int32_t py = -1;
    // Each of the ACount slots is kept with chance AProbability and then tries up to 9 positions,
    // stopping at the first that fits. The noise index t = i + 16k keeps the tries of different
    // slots apart.
    for (int32_t k = 0; k < ACount; ++k) {
        if (NU(k, ASalt) > AProbability) continue;
        for (int32_t i = 0; i < 9; ++i) {
            const int32_t t = i + 16 * k;
            int32_t x, y;
            // Once this call has placed something, 60% of slots aim their first 5 tries within 4
            // pixels of it, which clusters decorations; all other tries pick anywhere on the tile.
            if (px >= 0 && i < 5 && NU(k, ASalt + 3) < 0.6) {
                x = px + TruncInt(NU(t, ASalt + 4) * 9) - 4;
                y = py + TruncInt(NU(t, ASalt + 5) * 9) - 4;
            } else {
                x = TruncInt(NU(t, ASalt + 1) * FW);
                y = TruncInt(NU(t, ASalt + 2) * FH);
            }
            if (!CanPlaceDecoration(x, y, width, rows)) continue;
            StampPattern(AStamp, x, y, ARamp, AF, AC);
            // The whole stamp box is reserved, blank cells included, so nothing else lands inside
            // it.
            for (int32_t sy = y; sy < y + rows; ++sy)
                for (int32_t sx = x; sx < x + width; ++sx)
                    FWork.Reserved[static_cast<size_t>(sy) * static_cast<size_t>(FW) + static_cast<size_t>(sx)] = 1;
            px = x;
            py = y;
            break;
        }
    }
}

bool TTerrainDecorator::CanPlaceDecoration(int32_t X, int32_t Y, int32_t AWidth, int32_t ARows) const
{
    // Keeps a 2-pixel margin from the tile edges. The box grown by one pixel must lie inside the
    // shape and touch no reserved pixel, which leaves a gap of at least one pixel between
    // decorations. With a curb, cells whose edge distance (limit cw + 1) is within the curb width
    // are refused too.
    if (X < 2 || Y < 2 || X + AWidth > FW - 2 || Y + ARows > FH - 2) return false;
    const int32_t cw = FWork.Params.CurbWidth;
    for (int32_t y = Y - 1; y <= Y + ARows; ++y) {
        for (int32_t x = X - 1; x <= X + AWidth; ++x) {
            if (FWork.Shape.DistToEdge(x, y, 1) < 1 || IsReserved(x, y)) return false;
            if (FCurb && FWork.Shape.DistToEdge(x, y, cw + 1) <= cw) return false;
        }
    }
    return true;
}

void TTerrainDecorator::StampPattern(const TStamp& AStamp, int32_t X, int32_t Y, const TMaterialRamp& ARamp,
                                     uint8_t AF, uint8_t AC)
{
    // Each row is drawn at its own length, while PlaceDecoration checks bounds with the first
    // row's width, so every row of a stamp should be the same length.
    for (size_t r = 0; r < AStamp.size(); ++r) {
        const std::string_view row = AStamp[r];
        for (size_t i = 0; i < row.size(); ++i) {
            const char ch = row[i];
            const int32_t px = X + static_cast<int32_t>(i);
            const int32_t py = Y + static_cast<int32_t>(r);
            if (ch >= '0' && ch <= '4')
                FWork.Buffer.SetPixel(px, py, ARamp[static_cast<size_t>(ch - '0')]);
            else if (ch == 'f')
                FWork.Buffer.SetPixel(px, py, AF);
            else if (ch == 'c')
                FWork.Buffer.SetPixel(px, py, AC);
        }
    }
}

} // namespace qm
