/*
 * Builds the edge tiles of a tileset made from a sample. Edge parameters get per-style defaults,
 * and Normalized clamps them and shrinks them until their reach fits the tile. TSampleShades is a
 * palette of at most 255 colours, indexed from 1 with 0 left for empty pixels, kept in
 * dark-to-light ramps; Shift extends a ramp with Oklab-derived shades when asked for a step beyond
 * it. RenderEdgeTile normalises the parameters and gets the terrain shape. It builds a padded
 * inside mask and a chessboard distance from the edge, then colours each pixel from the fill or
 * outside texture, with outline, bevel, wear, shadow, cap, plinth or platform band shades taken
 * through Shift.
 */
#include "tilegen/USampleEdges.h"

#include <algorithm>

#include "algorithms/UTerrainNoise.h"
#include "tilegen/UOklab.h"
#include "tilegen/UTerrainGen.h"
#include "tilegen/USeamlessTexture.h"

namespace qm {

TSampleEdgeParams TSampleEdgeParams::Default(TSampleEdgeStyle AStyle)
{
    TSampleEdgeParams p;
    p.Style = AStyle;
    switch (AStyle) {
    case TSampleEdgeStyle::Ground:
        // Fields a style does not set here keep their member defaults.
        p.Extent = 40, p.Roughness = 35, p.Roundness = 50, p.Outline = 1, p.Bevel = 1, p.Shadow = 1, p.Wear = 20;
        break;
    case TSampleEdgeStyle::Wall:
        p.Extent = 60, p.Outline = 1, p.Shadow = 1, p.Cap = 3, p.Plinth = 2;
        break;
    case TSampleEdgeStyle::Platform:
        p.Extent = 55, p.Roundness = 20, p.Outline = 1, p.Bevel = 1;
        break;
    }
    return p;
}

int32_t TSampleEdgeParams::Reach(int32_t ABandRows) const
{
    const int32_t f = Fringe > 0 ? 1 : 0;
    // The reach is how far the edge effects spread from the boundary. With Outline 1, Bevel 1,
    // Shadow 1 and no fringe, it is max(2, 1, 0) = 2. Walls also need max(Cap, Plinth)+1, and
    // platforms need their band rows.
    int32_t r = std::max({Outline + Bevel, Shadow + f, f});
    if (Style == TSampleEdgeStyle::Wall) r = std::max(r, std::max(Cap, Plinth) + 1);
    if (Style == TSampleEdgeStyle::Platform) r = std::max(r, ABandRows);
    return r;
}

TSampleEdgeParams TSampleEdgeParams::Normalized(int32_t ASize) const
{
    TSampleEdgeParams p = *this;
    p.Extent = std::clamp(p.Extent, 20, 90);
    p.Roughness = std::clamp(p.Roughness, 0, 100);
    p.Roundness = std::clamp(p.Roundness, 0, 100);
    p.Outline = std::clamp(p.Outline, 0, 2);
    p.Bevel = std::clamp(p.Bevel, 0, 2);
    p.Shadow = std::clamp(p.Shadow, 0, 3);
    p.Fringe = std::clamp(p.Fringe, 0, 100);
    p.Wear = std::clamp(p.Wear, 0, 100);
    p.Cap = std::clamp(p.Cap, 0, 4);
    p.Plinth = std::clamp(p.Plinth, 0, 3);
    // The effects are shrunk one step at a time, in the order Bevel, Shadow, Cap, Plinth, Outline,
    // until the reach fits half the tile less 2. For example, a size-8 wall (budget 2) with Cap 3
    // and Plinth 2 loses Bevel and Shadow first, Cap falls to 0, and Plinth falls to 1, giving a
    // reach of 2.
    const int32_t budget = std::max(0, ASize / 2 - 2);
    for (int32_t* field : {&p.Bevel, &p.Shadow, &p.Cap, &p.Plinth, &p.Outline})
        while (p.Reach(0) > budget && *field > 0) --*field;
    // Fringe still adds 1 to the reach, so it is dropped last; at size 4 the budget is 0.
    if (p.Reach(0) > budget) p.Fringe = 0;
    return p;
}

TSampleShades::TSampleShades(std::vector<TAlphaColor> AColors, TColorRamps ARamps)
    : Colors(std::move(AColors)), Ramps(std::move(ARamps))
{
}

uint8_t TSampleShades::Nearest(TAlphaColor AColor) const
{
    // An empty palette answers index 1.
    if (Colors.empty()) return 1;
    const TOklab lab = TOklab::FromColor(AColor);
    size_t best = 0;
    double bestDist = 0;
    // The colour nearest in squared Oklab distance wins, and on a tie the first one wins. The
    // result is 1-based.
    for (size_t i = 0; i < Colors.size(); ++i) {
        const double d = TOklab::FromColor(Colors[i]).DistanceSq(lab);
        if (i == 0 || d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return static_cast<uint8_t>(best + 1);
}

uint8_t TSampleShades::Add(TAlphaColor AColor)
{
    // The colour is made opaque, and an equal colour already present is reused.
    const TAlphaColor color = AColor | 0xFF000000u;
    const auto it = std::find(Colors.begin(), Colors.end(), color);
    if (it != Colors.end()) return static_cast<uint8_t>(it - Colors.begin() + 1);
    // Indices must fit uint8_t with 0 kept free, so at most 255 colours are held. Each new colour
    // gets its own one-entry ramp; once the palette is full, the nearest colour stands in.
    if (Colors.size() < 255) {
        Colors.push_back(color);
        Ramps.push_back({static_cast<uint8_t>(Colors.size())});
        return static_cast<uint8_t>(Colors.size());
    }
    return Nearest(color);
}

int32_t TSampleShades::Locate(uint8_t AIndex, int32_t& APosition) const
{
    // Returns the first ramp that holds the index and its position in it, or -1 with APosition
    // untouched.
    for (size_t r = 0; r < Ramps.size(); ++r) {
        const auto at = std::find(Ramps[r].begin(), Ramps[r].end(), AIndex);
        if (at != Ramps[r].end()) {
            APosition = static_cast<int32_t>(at - Ramps[r].begin());
            return static_cast<int32_t>(r);
        }
    }
    return -1;
}

uint8_t TSampleShades::Shift(uint8_t AIndex, int32_t ADelta)
{
    // Index 0, a zero step, or an index past the palette comes back unchanged.
    if (AIndex == 0 || ADelta == 0 || AIndex > Colors.size()) return AIndex;
    // The memo key is unique for steps from −32 to 31; a positive step means lighter.
    const int32_t key = AIndex * 64 + ADelta + 32;
    if (const auto memo = FMemo.find(key); memo != FMemo.end()) return memo->second;
    int32_t position = 0;
    int32_t found = Locate(AIndex, position);
    // A colour found in no ramp starts a one-entry ramp of its own.
    if (found < 0) {
        Ramps.push_back({AIndex});
        found = static_cast<int32_t>(Ramps.size()) - 1;
        position = 0;
    }
    std::vector<uint8_t>& ramp = Ramps[static_cast<size_t>(found)];
    int32_t target = position + ADelta;
    // The ramp is extended one shade at a time until the target falls on it. A darker shade lowers
    // L by 0.085, scales a and b by 0.9 and lowers b by 0.006. A lighter shade raises L by 0.075,
    // scales them by 0.95 and raises b by 0.006.
    while (target < 0 || target >= static_cast<int32_t>(ramp.size())) {
        const bool darker = target < 0;
        const uint8_t base = darker ? ramp.front() : ramp.back();
        const TAlphaColor baseColor = Colors[base - 1u];
        const TOklab lab = TOklab::FromColor(baseColor);
        const TOklab next = darker ? TOklab::Make(std::max(0.0, lab.L - 0.085), 0.9 * lab.A, 0.9 * lab.B - 0.006)
                                   : TOklab::Make(std::min(1.0, lab.L + 0.075), 0.95 * lab.A, 0.95 * lab.B + 0.006);
        const TAlphaColor color = next.ToColor(255);
        // When rounding gives back the same colour, for example with L already clamped at 0 or 1,
        // the loop stops and the clamp below picks the ramp's end.
        if (color == baseColor) break;
        uint8_t entry;
        const auto existing = std::find(Colors.begin(), Colors.end(), color);
        if (existing != Colors.end()) {
            entry = static_cast<uint8_t>(existing - Colors.begin() + 1);
            // A shade already on this ramp would make the ramp loop, so extension stops there.
            if (std::find(ramp.begin(), ramp.end(), entry) != ramp.end()) break;
        } else if (Colors.size() >= 255) {
            const uint8_t nearest = Nearest(color);
            // With the palette full, the nearest existing colour is memoised and returned without
            // extending the ramp.
            FMemo[key] = nearest;
            return nearest;
        } else {
            Colors.push_back(color);
            entry = static_cast<uint8_t>(Colors.size());
        }
        if (darker) {
            ramp.insert(ramp.begin(), entry);
            // Inserting in front shifts every position up by one. For example, position 0 with
            // step −2 moves the target from −2 to −1 and then to 0.
            ++target;
        } else {
            ramp.push_back(entry);
        }
    }
    const uint8_t result = ramp[static_cast<size_t>(std::clamp(target, 0, static_cast<int32_t>(ramp.size()) - 1))];
    FMemo[key] = result;
    return result;
}

uint8_t TSampleShades::Darkest(const TPixelBuffer& ABuffer) const
{
    uint8_t best = 0;
    double bestL = 0;
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        const uint8_t* row = ABuffer.RowData(y);
        for (int32_t x = 0; x < ABuffer.Width(); ++x) {
            const uint8_t v = row[x];
            // Empty pixels and indices outside the palette are skipped. The result is 0 when no
            // pixel names a colour.
            if (v == 0 || v > Colors.size()) continue;
            const double l = TOklab::FromColor(Colors[v - 1u]).L;
            if (best == 0 || l < bestL) {
                best = v;
                bestL = l;
            }
        }
    }
    return best;
}

int32_t PlatformBandRows(TTerrainMode AMode, int32_t ASize, int32_t AExtent, int32_t AReach)
{
    if (AMode == TTerrainMode::Corners) return std::max(0, ASize / 2 - 2);
    // For example, size 16, extent 55 and reach 2 give round(8·0.45)=4, then max(4, min(3, 7))=4,
    // so the band has 16−8−1=7 rows. In corner mode the band rows are simply half the size less 2.
    int32_t e = std::max(2, RoundHalfEven(ASize / 2.0 * (1 - std::clamp(AExtent, 10, 95) / 100.0)));
    e = std::max(e, std::min(AReach + 1, ASize / 2 - 1));
    return std::max(0, ASize - 2 * e - 1);
}

std::unique_ptr<TPixelBuffer> TileableBand(const TPixelBuffer& APixels, const TPixelBuffer* AMask, int32_t ARows,
                                           int32_t AWidth, const std::vector<TAlphaColor>& AColors)
{
    const int32_t rows = std::min(ARows, APixels.Height());
    const int32_t width = APixels.Width();
    if (rows <= 0 || width < AWidth || AWidth <= 0) return nullptr;
    auto px = [&](int32_t X, int32_t Y) -> uint8_t {
        // Pixels outside the mask read as 0.
        return !AMask || AMask->GetPixel(X, Y) != 0 ? APixels.GetPixel(X, Y) : 0;
    };
    const std::vector<double> dist = ColorDistanceTable(AColors);
    auto d = [&](uint8_t A, uint8_t B) { return dist[static_cast<size_t>(A) * 256 + B]; };
    // For example, a 40-wide source with a 16-wide band gives an overlap of 3 and tries offsets 0
    // to 21. When the source is exactly the band's width, the overlap is 0 and the band is a plain
    // copy.
    const int32_t overlap = std::min(std::max(2, AWidth / 5), width - AWidth);
    int32_t offset = 0;
    if (overlap > 0) {
        double best = 0;
        // This chooses the window whose columns just past its right end best match its own first
        // columns, so the band can wrap.
        for (int32_t o = 0; o <= width - AWidth - overlap; ++o) {
            double score = 0;
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t k = 0; k < overlap; ++k) score += d(px(o + AWidth + k, y), px(o + k, y));
            if (o == 0 || score < best) {
                best = score;
                offset = o;
            }
        }
    }
    auto band = TPixelBuffer::Create(AWidth, rows);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < AWidth; ++x) band->SetPixel(x, y, px(offset + x, y));
    if (overlap > 0) {
        std::vector<double> costs(static_cast<size_t>(rows) * overlap);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t k = 0; k < overlap; ++k)
                costs[static_cast<size_t>(y * overlap + k)] = d(px(offset + AWidth + k, y), px(offset + k, y));
        const std::vector<int32_t> seam = MinErrorSeam(costs, rows, overlap);
        // For each row, the columns up to the seam are taken from just past the window, so the
        // band's left edge continues its right edge.
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x <= seam[static_cast<size_t>(y)]; ++x) band->SetPixel(x, y, px(offset + AWidth + x, y));
    }
    return band;
}

std::unique_ptr<TPixelBuffer> RenderEdgeTile(const TPixelBuffer* AFill, const TPixelBuffer* AOutside, const TPixelBuffer* ABand,
                                             TSampleShades& AShades, const TSampleEdgeParams& AParams, TTerrainMode AMode,
                                             const TPeeringBits& ABits, int32_t ASize, TTerrainField& AField)
{
    const TSampleEdgeParams p = AParams.Normalized(ASize);
    int32_t reach = p.Reach(0);
    int32_t bandRows = 0;
    if (p.Style == TSampleEdgeStyle::Platform && ABand) {
        // In corner mode the reach grows to cover the band.
        bandRows = std::min(ABand->Height(), PlatformBandRows(AMode, ASize, p.Extent, reach));
        if (AMode == TTerrainMode::Corners) reach = std::max(reach, bandRows);
    }
    const bool wall = p.Style == TSampleEdgeStyle::Wall;
    // Walls get no roughness or roundness, so their boundary stays straight.
    const TTerrainShape shape = TerrainShapeFor(AMode, 0, ABits, ASize, ASize, reach, p.Extent, wall ? 0 : p.Roughness,
                                                wall ? 0 : p.Roundness, p.Seed, &AField);
    // The padding lets the mask and the distance see past the tile's sides. It is at least 4
    // pixels.
    const int32_t pad = std::max({3, p.Outline + p.Bevel, p.Shadow, bandRows, p.Cap, p.Plinth}) + 1;
    const int32_t side = ASize + 2 * pad;
    // The noise is sampled on wrapped coordinates, so a pixel and its copy one tile away get the
    // same fringe.
    auto wrap = [ASize](int32_t V) { return ((V % ASize) + ASize) % ASize; };
    const int32_t seed = static_cast<int32_t>(p.Seed);
    auto insideRule = [&](int32_t X, int32_t Y) {
        if (shape.Inside(X, Y)) return true;
        if (p.Fringe <= 0) return false;
        const bool next = shape.Inside(X + 1, Y) || shape.Inside(X - 1, Y) || shape.Inside(X, Y + 1) || shape.Inside(X, Y - 1);
        // A pixel next to the shape joins it with a chance of at most half the Fringe percentage;
        // at Fringe 100, the noise must fall below 0.5.
        return next && NoiseUnit(wrap(X), wrap(Y), seed, 711) < p.Fringe / 100.0 * 0.5;
    };
    std::vector<char> inside(static_cast<size_t>(side) * side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) inside[static_cast<size_t>(x + y * side)] = insideRule(x - pad, y - pad);
    auto Inside = [&](int32_t X, int32_t Y) {
        const int32_t sx = X + pad, sy = Y + pad;
        // Cells past the padding are computed directly rather than read from the mask.
        if (sx < 0 || sy < 0 || sx >= side || sy >= side) return insideRule(X, Y);
        return inside[static_cast<size_t>(sx + sy * side)] != 0;
    };
    // Chessboard distance to the nearest cell that is not Inside, in two passes.
    const int32_t far = 4 * side;
    std::vector<int32_t> distance(inside.size());
    // The forward pass takes the upper and left neighbours, and the backward pass takes the
    // mirrored ones. Cells outside the padded grid are not counted, so distances near the grid's
    // edge only reach non-inside cells inside it.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            int32_t& d = distance[static_cast<size_t>(x + y * side)];
            if (!inside[static_cast<size_t>(x + y * side)]) {
                d = 0;
                continue;
            }
            d = far;
            for (const auto& n : {std::pair{-1, -1}, std::pair{0, -1}, std::pair{1, -1}, std::pair{-1, 0}})
                if (x + n.first >= 0 && x + n.first < side && y + n.second >= 0)
                    d = std::min(d, distance[static_cast<size_t>(x + n.first + (y + n.second) * side)] + 1);
        }
    for (int32_t y = side - 1; y >= 0; --y)
        for (int32_t x = side - 1; x >= 0; --x) {
            int32_t& d = distance[static_cast<size_t>(x + y * side)];
            if (d == 0) continue;
            for (const auto& n : {std::pair{1, 1}, std::pair{0, 1}, std::pair{-1, 1}, std::pair{1, 0}})
                if (x + n.first >= 0 && x + n.first < side && y + n.second < side)
                    d = std::min(d, distance[static_cast<size_t>(x + n.first + (y + n.second) * side)] + 1);
        }
    auto D = [&](int32_t X, int32_t Y, int32_t ACap) {
        // One is subtracted, so an inside pixel touching the outside has depth 0. With Outline 1,
        // it is drawn in the outline colour.
        return std::clamp(distance[static_cast<size_t>(X + pad + (Y + pad) * side)] - 1, 0, ACap);
    };
    const TPoint light = LightStep(p.Light);
    // An explicit outline colour is added to the palette. An automatic outline is one step darker
    // than the fill's darkest colour, and 0 when there is no fill.
    const uint8_t outline = p.OutlineColor != 0 ? AShades.Add(p.OutlineColor)
                                                : AShades.Shift(AFill ? AShades.Darkest(*AFill) : 0, -1);
    auto tile = TPixelBuffer::Create(ASize, ASize);
    auto texture = [](const TPixelBuffer* ABuffer, int32_t X, int32_t Y) -> uint8_t {
        return ABuffer ? ABuffer->GetPixel(X % ABuffer->Width(), Y % ABuffer->Height()) : 0;
    };
    // Counts the consecutive inside pixels above (step −1) or below (step 1) this one, up to
    // ALimit.
    auto run = [&](int32_t X, int32_t Y, int32_t AStep, int32_t ALimit) {
        int32_t n = 0;
        while (n < ALimit && Inside(X, Y + AStep * (n + 1))) ++n;
        return n;
    };
    for (int32_t y = 0; y < ASize; ++y)
        for (int32_t x = 0; x < ASize; ++x) {
            uint8_t c;
            if (Inside(x, y)) {
                c = texture(AFill, x, y);
                if (wall) {
                    const int32_t up = run(x, y, -1, p.Cap), down = run(x, y, 1, p.Plinth);
                    // On walls, the outline comes first. In the cap, the top row is two steps
                    // lighter, the lowest cap row two steps darker when Cap exceeds 1, and the
                    // rows between one step lighter; with Cap 3 that gives +2, +1, −2. In the
                    // plinth, the bottom row is two steps darker and the rows above one step
                    // darker.
                    if (D(x, y, p.Outline) < p.Outline)
                        c = outline;
                    else if (p.Cap > 0 && up < p.Cap)
                        c = (up == p.Cap - 1 && p.Cap > 1) ? AShades.Shift(c, -2) : up == 0 ? AShades.Shift(c, 2) : AShades.Shift(c, 1);
                    else if (p.Plinth > 0 && down < p.Plinth)
                        c = down == 0 ? AShades.Shift(c, -2) : AShades.Shift(c, -1);
                    else if (!Inside(x - 1, y) || !Inside(x + 1, y))
                        c = AShades.Shift(c, -1);
                } else {
                    bool done = false;
                    if (p.Style == TSampleEdgeStyle::Platform && bandRows > 0) {
                        // A platform's top rows take the band's row at the same depth. A band
                        // pixel of 0 falls through to the normal shading.
                        const int32_t up = run(x, y, -1, bandRows);
                        if (up < bandRows) {
                            const uint8_t b = ABand->GetPixel(x % ABand->Width(), up);
                            if (b != 0) {
                                c = D(x, y, p.Outline) < p.Outline ? outline : b;
                                done = true;
                            }
                        }
                    }
                    if (!done) {
                        const int32_t k = D(x, y, p.Outline + p.Bevel);
                        bool shaded = false;
                        if (k < p.Outline) {
                            c = outline;
                        } else if (k < p.Outline + p.Bevel) {
                            const int32_t s = k + 1;
                            // A bevel pixel is lit when stepping toward the light leaves the
                            // shape, and dark when stepping away from it does. A sunken relief
                            // swaps the two when only one holds; when both or neither hold, the
                            // colour stays.
                            bool lit = !Inside(x + s * light.X, y + s * light.Y);
                            bool dark = !Inside(x - s * light.X, y - s * light.Y);
                            if (p.Sunken && lit != dark) std::swap(lit, dark);
                            if (lit && !dark)
                                c = AShades.Shift(c, 1);
                            else if (dark && !lit) {
                                c = AShades.Shift(c, -1);
                                shaded = true;
                            }
                        } else if (p.Wear > 0 && 0 < x && x < ASize - 1 && 0 < y && y < ASize - 1) {
                            const int32_t w = D(x, y, 3);
                            if (w < 3 && p.Wear / 100.0 * (1 - w / 3.0) * 0.75 >
                                             0.5 * NoiseUnit(x, y, seed, 733) + 0.5 * CellJitter(x, y))
                                c = AShades.Shift(c, -1);
                            else if (NoiseUnit(x, y, seed, 747) < p.Wear / 100.0 * 0.025)
                                c = AShades.Shift(c, -1);
                        }
                        // A sunken shape casts its shadow inward: a pixel within Shadow steps of
                        // the outside toward the light is darkened, unless the bevel already
                        // darkened it.
                        if (p.Sunken && k >= p.Outline && !shaded)
                            for (int32_t s = 1; s <= p.Shadow; ++s)
                                if (!Inside(x + s * light.X, y + s * light.Y)) {
                                    c = AShades.Shift(c, -1);
                                    break;
                                }
                    }
                }
            } else {
                // Empty outside pixels stay empty. Below a wall, the outside pixel right under it
                // is one step darker.
                c = texture(AOutside, x, y);
                if (c != 0) {
                    if (wall) {
                        if (p.Shadow > 0 && Inside(x, y - 1)) c = AShades.Shift(c, -1);
                    } else if (!p.Sunken) {
                        // A raised shape casts a drop shadow on outside pixels that have the shape
                        // within Shadow steps toward the light.
                        for (int32_t s = 1; s <= p.Shadow; ++s)
                            if (Inside(x + s * light.X, y + s * light.Y)) {
                                c = AShades.Shift(c, -1);
                                break;
                            }
                    }
                }
            }
            tile->SetPixel(x, y, c);
        }
    return tile;
}

} // namespace qm
