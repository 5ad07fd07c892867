// Paints one generated terrain tile: material texture, walls, cliff faces, borders, curbs, rims,
// shadows, wear, stray-pixel clean-up and decorations, in a fixed order of passes.

#include <algorithm>

#include "algorithms/UTerrainNoise.h"
#include "model/UPixelBuffer.h"
#include "tilegen/UTerrainDecorations.h"
#include "tilegen/UTerrainGen.h"

namespace qm {

// Returns whether a pixel gets the second colour of a two-colour fill. A disabled noise or an
// Amount of 0 or less never hits, and an Amount above 99 always hits. Otherwise two tileable
// octaves, at frequency f and 2f, are blended 0.7 to 0.3 and compared with a threshold that falls
// as Amount rises.
bool SimpleNoiseHit(const TSimpleNoise& ANoise, int32_t X, int32_t Y, int32_t AWidth, int32_t AHeight, int32_t ASeed)
{
    if (!ANoise.Enabled || ANoise.Amount <= 0) return false;
    if (ANoise.Amount > 99) return true;
    // Keeps the frequency within 1..12, so the octave at 2f never exceeds 24 cells across the
    // tile.
    const int32_t f = std::clamp(ANoise.Frequency, 1, 12);
    const double a = TileableValueNoise(X + 0.5, Y + 0.5, AWidth, AHeight, f, f, ASeed);
    const double b = TileableValueNoise(X + 0.5, Y + 0.5, AWidth, AHeight, 2 * f, 2 * f, WrapAdd(ASeed, 77));
    // Worked threshold: Amount 50 gives 0.82 - 0.32 = 0.50, and Amount 99 gives 0.82 - 0.6336 =
    // 0.1864, so more pixels pass as Amount grows.
    return 0.7 * a + 0.3 * b > 0.82 - ANoise.Amount * 0.64 / 100;
}

// AParams is taken by value so these adjustments stay local to this tile. Wall styles lose
// roughness and roundness, and elevated styles cap roughness at 35. A curb width of 0 or less
// defaults to round(side / 12), at least 1. It is then clamped to 1..max(1, min(side / 4, side / 2
// - 3)). For a 16 x 16 tile the default is 1 and the upper bound is min(4, 5) = 4. For 32 x 32 the
// default is round(2.67) = 3 and the bound is 8. For 8 x 8 the bound is min(2, 1) = 1, so the curb
// is always 1.
std::unique_ptr<TPixelBuffer> RenderTerrainTile(TTerrainGenParams AParams, const TRampTable& ARamps,
                                                TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits,
                                                int32_t AWidth, int32_t AHeight, int32_t ASeedIndex, bool AOuter,
                                                int32_t AVariant, int32_t AFrame)
{
    const TStyleInfo si = AParams.Info();
    if (si.Wall) {
        AParams.Roughness = 0;
        AParams.Roundness = 0;
    }
    if (si.Elevated) AParams.Roughness = std::min(AParams.Roughness, 35);
    const int32_t side = std::min(AWidth, AHeight);
    if (AParams.CurbWidth <= 0) AParams.CurbWidth = std::max(1, RoundHalfEven(side / 12.0));
    AParams.CurbWidth = std::clamp(AParams.CurbWidth, 1, std::max(1, std::min(side / 4, side / 2 - 3)));
    // Simple parameters get the flat two-colour renderer, and every other case goes through the
    // full pass painter.
    if (AParams.IsSimple()) return RenderSimpleTile(AParams, ARamps, AMode, ATerrain, ABits, AWidth, AHeight, AOuter);
    return RenderTerrain(AParams, ARamps, AMode, ATerrain, ABits, AWidth, AHeight, ASeedIndex, AOuter, AVariant,
                         AFrame);
}

// Flat renderer for one tile. Inside pixels within b of the shape's edge take the curb colour, and
// the remaining inside pixels take the first or second inside colour by noise. Outside pixels are
// painted only when the outside is set to Fill. A zero curb colour turns the curb off. The shape's
// margin is b + 1 so its displacement leaves room for the curb.
std::unique_ptr<TPixelBuffer> RenderSimpleTile(const TTerrainGenParams& AParams, const TRampTable& ARamps,
                                               TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits,
                                               int32_t AWidth, int32_t AHeight, bool AOuter)
{
    const int32_t b = AParams.CurbWidth <= 0 ? 1 : AParams.CurbWidth;
    TTerrainShape shape = TerrainShape(AParams, AMode, ATerrain, ABits, AWidth, AHeight, b + 1);
    // An outer tile keeps the shape's size but has no inside, so only the outside fill is drawn.
    if (AOuter) shape.MakeEmpty();
    const TMaterialRamp inside = RampOf(ARamps, TerrainRamp::Inside);
    const TMaterialRamp outside = RampOf(ARamps, TerrainRamp::Outside);
    const uint8_t border = RampOf(ARamps, TerrainRamp::Curb)[0];
    const bool curb = AParams.HasCurb() && border != 0;
    const bool fill = AParams.Outside == TTerrainOutside::Fill;
    const int32_t seed = static_cast<int32_t>(AParams.Seed);
    auto tile = TPixelBuffer::Create(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y) {
        uint8_t* row = tile->RowData(y);
        for (int32_t x = 0; x < AWidth; ++x) {
            if (shape.At(x, y)) {
                // DistToEdge reports 0..b, so "< b" selects the b outermost rings. With b = 2,
                // pixels at distance 0 and 1 become curb.
                if (curb && shape.DistToEdge(x, y, b) < b)
                    row[x] = border;
                else if (inside[1] != 0 && SimpleNoiseHit(AParams.InsideNoise, x, y, AWidth, AHeight, seed))
                    row[x] = inside[1];
                else
                    row[x] = inside[0];
            } else if (fill) {
                // The outside noise uses the seed plus 1000 so its speckles do not line up with
                // the inside speckles. A zero second outside colour disables the speckles.
                const bool speckle = outside[1] != 0 &&
                                     SimpleNoiseHit(AParams.OutsideNoise, x, y, AWidth, AHeight, WrapAdd(seed, 1000));
                row[x] = speckle ? outside[1] : outside[0];
            }
        }
    }
    return tile;
}

namespace {

// The general renderer's state of one tile; each stage is one pass over the pixels.
class TTerrainPainter {
public:
    // Frame is wrapped into 0..FrameCount - 1, so any frame number maps onto the animation.
    // Reserved and Edged hold one byte per pixel and start at zero. A pass sets Reserved on pixels
    // that Wear, StrayPixels and the decorator must leave alone, and sets Edged on pixels that Rim
    // must skip. The shape is assigned in the body because its margin depends on the style flags
    // computed above.
    TTerrainPainter(const TTerrainGenParams& AParams, const TRampTable& ARamps, TTerrainMode AMode, int32_t ATerrain,
                    const TPeeringBits& ABits, int32_t AWidth, int32_t AHeight, bool AOuter, int32_t AFrame)
        : P(AParams), Ramps(ARamps), Si(AParams.Info()), Material(MaterialInfo(Si.Material)),
          OutsideMaterial(MaterialInfo(AParams.OutsideMaterial)), W(AWidth), H(AHeight),
          Light(LightStep(AParams.Light)), Seed(static_cast<int32_t>(AParams.Seed)), Curb(AParams.HasCurb()),
          Fill(AParams.Outside == TTerrainOutside::Fill), Frames(AParams.FrameCount()),
          Frame(WrapMod(AFrame, AParams.FrameCount())), Tile(TPixelBuffer::Create(AWidth, AHeight)),
          Reserved(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight)),
          Edged(static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight))
    {
        // The margin passed to TerrainShape limits how far noise may push the outline. It is the
        // curb width + 1 with a curb, 3 for walls, elevations, depth or borders, and otherwise 1.
        int32_t margin = 1;
        if (Curb)
            margin = P.CurbWidth + 1;
        else if (Si.Wall || Si.Elevated || Si.Depth || Si.Border != TTerrainBorder::None)
            margin = 3;
        Shape = TerrainShape(P, AMode, ATerrain, ABits, W, H, margin);
        if (AOuter) Shape.MakeEmpty();
        Inside = RampOf(Ramps, TerrainRamp::Inside);
        Outside = RampOf(Ramps, TerrainRamp::Outside);
        CurbRamp = RampOf(Ramps, TerrainRamp::Curb);
        Multi = RampOf(Ramps, TerrainRamp::Multicolor);
        Accent = RampOf(Ramps, TerrainRamp::InsideAccent);
        OutsideAccent = RampOf(Ramps, TerrainRamp::OutsideAccent);
        Cap = RampOf(Ramps, TerrainRamp::Cap);
        WearRamp = RampOf(Ramps, TerrainRamp::Wear);
        Face = RampOf(Ramps, TerrainRamp::Face);
    }

    // The order of passes matters. BaseTexture paints every pixel first, and later passes
    // overwrite parts and reserve them. Wear then skips reserved pixels, StrayPixels cleans only
    // unreserved ones, and the decorator receives the same Reserved mask. Paint moves Tile out, so
    // it can be called only once per painter.
    std::unique_ptr<TPixelBuffer> Paint(int32_t ASeedIndex, int32_t AVariant)
    {
        BaseTexture();
        if (Si.Wall) Walls();
        if (Si.Elevated) Elevation();
        if (Si.Depth || Si.Border != TTerrainBorder::None) DepthAndBorders();
        if (!Si.Wall) CurbsRimsAndShadows();
        if (P.Wear > 0) Wear();
        StrayPixels();
        if (P.Decorations > 0) {
            TTerrainTileWork work{P, Ramps, Si, Shape, *Tile, Reserved, ASeedIndex, AVariant};
            TTerrainDecorator(work).DecorateTerrain();
        }
        return std::move(Tile);
    }

private:
    // Neighbour reads beyond the tile are valid because TTerrainShape::At clamps into its padded
    // area.
    bool In(int32_t X, int32_t Y) const { return Shape.At(X, Y); }
    uint8_t Get(int32_t X, int32_t Y) const { return Tile->GetPixel(X, Y); }
    void Set(int32_t X, int32_t Y, uint8_t AIndex) { Tile->SetPixel(X, Y, AIndex); }
    // Row-major index into Reserved and Edged. There is no bounds check, so callers pass in-tile
    // coordinates only.
    size_t At(int32_t X, int32_t Y) const
    {
        return static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X);
    }
    void Reserve(int32_t X, int32_t Y) { Reserved[At(X, Y)] = 1; }
    void Edge(int32_t X, int32_t Y) { Edged[At(X, Y)] = 1; }
    // The first entry 0..ALast of the inside ramp that the pixel holds, -1 when none.
    int32_t InsideEntry(uint8_t AIndex, int32_t ALast) const
    {
        for (int32_t p = 0; p <= ALast; ++p)
            if (Inside[static_cast<size_t>(p)] == AIndex) return p;
        return -1;
    }
    // WallBand is the depth at which wall shading stops growing: H = 16 gives 6, and H = 8 gives
    // max(2, 2) = 2.
    int32_t WallBand() const { return std::max(2, H / 2 - 2); }

    // Inside pixels use the style's material with cracks and the animation frame. Outside pixels
    // use the outside material with the seed + 1000, no cracks and frame 0 of 1, so the outside
    // never animates.
    void BaseTexture()
    {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (In(x, y))
                    Set(x, y, MaterialPixel(Si.Material, Inside, Accent, P.Density, P.Light, Si.Cracks, x, y, W, H,
                                            Seed, -1, 0, nullptr, Frame, Frames));
                else if (Fill)
                    Set(x, y, MaterialPixel(P.OutsideMaterial, Outside, OutsideAccent, P.Density, P.Light, false, x, y,
                                            W, H, WrapAdd(Seed, 1000), -1, 0, nullptr, 0, 1));
            }
    }

    // Every inside pixel is reserved. The top three rows of each column form the cap (Cap[4],
    // Cap[2], then Inside[0]). The bottom row is Cap[0] for interiors or Inside[0] otherwise, and
    // interiors add Cap[2] one row above it. Side columns get Inside[1], and the rest is material
    // shaded by depth d against band with the multicolour ramp. An outside pixel directly below
    // the wall is coloured as the wall's foot.
    void Walls()
    {
        const int32_t band = WallBand();
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (!In(x, y)) {
                    if (Fill && In(x, y - 1)) Set(x, y, OutsideMaterial.Grassy ? Outside[1] : Outside[0]);
                    continue;
                }
                Reserve(x, y);
                // d counts inside pixels straight below, up to band. A pixel two rows above the
                // shape's bottom has d = 2, and the bottom row has d = 0.
                const int32_t d = Shape.DepthBelow(x, y, band);
                if (!In(x, y - 1))
                    Set(x, y, Cap[4]);
                else if (!In(x, y - 2))
                    Set(x, y, Cap[2]);
                else if (!In(x, y - 3))
                    Set(x, y, Inside[0]);
                else if (d == 0)
                    Set(x, y, Si.Interior ? Cap[0] : Inside[0]);
                else if (d == 1 && Si.Interior)
                    Set(x, y, Cap[2]);
                else if (!In(x - 1, y) || !In(x + 1, y))
                    Set(x, y, Inside[1]);
                else
                    Set(x, y, MaterialPixel(Si.Material, Inside, Accent, P.Density, P.Light, false, x, y, W, H, Seed, d,
                                            band, &Multi, Frame, Frames));
            }
    }

    // The lowest faceH rows of each column become the cliff face, reserved and edged. For H = 16,
    // band is 6, r = 6 and faceH = min(5, 6) = 5. For H = 8, band is 2, r = 3 and faceH = min(1,
    // 3) = 1, so the face is just its bottom row. The row just above the face (d == faceH) becomes
    // an Inside[3] lip, edged but not reserved.
    void Elevation()
    {
        const int32_t band = WallBand();
        const int32_t r = RoundHalfEven(H * 0.375);
        const int32_t faceH = std::min(band - 1, r > 2 ? r : 3);
        const int32_t dx = Light.X;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (!In(x, y)) continue;
                const int32_t d = Shape.DepthBelow(x, y, band);
                if (d < faceH) {
                    Reserve(x, y);
                    Edge(x, y);
                    if (d == 0)
                        Set(x, y, Face[0]);
                    else if (dx != 0 && !In(x + dx, y))
                        Set(x, y, Face[3]);
                    else if (dx != 0 && !In(x - dx, y))
                        Set(x, y, Face[1]);
                    else if (d == faceH - 1)
                        Set(x, y, Material.Grassy && NoiseUnit(x, y, Seed, 321) < 0.4 ? Inside[2] : Face[1]);
                    else
                        Set(x, y, MaterialPixel(Si.Face, Face, Accent, P.Density, P.Light, false, x, y, W, H,
                                                WrapAdd(Seed, 500), d, faceH, nullptr, 0, 1));
                } else if (d == faceH) {
                    Set(x, y, Inside[3]);
                    Edge(x, y);
                }
            }
    }

    // l is the distance to the edge capped at 3, so only rings 0..2 are touched. Hazard borders
    // alternate every two diagonals: (x + y) of 2 or 3 gives 1 and Inside[0], and 0 or 1 gives
    // Accent[3]. Carpet borders are three rings: Inside[0], Accent[3], Inside[1]. Border pixels
    // are reserved and edged.
    void DepthAndBorders()
    {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (!In(x, y)) continue;
                const int32_t l = Shape.DistToEdge(x, y, 3);
                switch (Si.Border) {
                case TTerrainBorder::Hazard:
                    if (l <= 2) {
                        Set(x, y, ((x + y) / 2) % 2 == 1 ? Inside[0] : Accent[3]);
                        Edge(x, y);
                        Reserve(x, y);
                    }
                    break;
                case TTerrainBorder::Carpet:
                    if (l <= 2) {
                        Set(x, y, l == 0 ? Inside[0] : l == 1 ? Accent[3] : Inside[1]);
                        Edge(x, y);
                        Reserve(x, y);
                    }
                    break;
                case TTerrainBorder::None:
                    // Without a border only depth applies. In rings 1 and 2 a pixel holding
                    // Inside[0..3] moves one entry down the ramp, so Inside[0] becomes Inside[1].
                    // Ring 0 keeps its colour.
                    if (l > 0 && l <= 2) {
                        const int32_t p = InsideEntry(Get(x, y), 3);
                        if (p >= 0) Set(x, y, Inside[static_cast<size_t>(p + 1)]);
                    }
                    break;
                }
            }
    }

    // Only non-wall styles reach this pass. With a curb, each inside pixel within cw of the edge
    // is reserved and painted from the curb ramp, and no rim or grass is drawn. Without a curb,
    // unedged inside pixels get a rim, and outside pixels get grass tufts or the shadow colour.
    void CurbsRimsAndShadows()
    {
        const int32_t cw = P.CurbWidth;
        const int32_t dx = Light.X;
        const int32_t dy = Light.Y;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                if (Curb) {
                    if (In(x, y)) {
                        const int32_t l = Shape.DistToEdge(x, y, cw + 1);
                        if (l < cw) {
                            Reserve(x, y);
                            // lit is true when stepping l + 1 pixels along the light vector leaves
                            // the shape, and shaded is true when stepping against it does.
                            const bool lit = !In(x + (l + 1) * dx, y + (l + 1) * dy);
                            const bool shaded = !In(x - (l + 1) * dx, y - (l + 1) * dy);
                            int32_t entry;
                            // On the outer ring: shaded gives entry 0, lit gives 2, and otherwise
                            // 1. Inner rings: the innermost ring of a curb at least 3 wide gives
                            // 2, ring 1 on the lit side gives 4, and the rest give 3. With cw = 3,
                            // l = 2 gives 2, and l = 1 lit gives 4. With cw = 2, l = 1 gives 4 lit
                            // or 3 otherwise.
                            if (l == 0)
                                entry = shaded ? 0 : lit ? 2 : 1;
                            else
                                entry = l == cw - 1 && cw >= 3 ? 2 : l == 1 && lit ? 4 : 3;
                            Set(x, y, CurbRamp[static_cast<size_t>(entry)]);
                        } else if (l == cw && !In(x + (cw + 1) * dx, y + (cw + 1) * dy) && Get(x, y) != Inside[1]) {
                            Set(x, y, Inside[0]);
                        }
                    } else if (Fill && In(x + dx, y + dy)) {
                        Set(x, y, Outside[0]);
                    }
                    continue;
                }
                if (In(x, y)) {
                    if (!Edged[At(x, y)]) Rim(x, y, dx, dy);
                    continue;
                }
                // Grass tufts grow only on outside pixels whose three lower neighbours are all
                // inside, on about 30% of them by noise. Each tuft is Inside[2] or Inside[3] and
                // is reserved.
                if (Material.Grassy && In(x - 1, y + 1) && In(x, y + 1) && In(x + 1, y + 1) &&
                    NoiseUnit(x, y, Seed, 311) < 0.3) {
                    Set(x, y, NoiseUnit(x, y, Seed, 312) < 0.5 ? Inside[2] : Inside[3]);
                    Reserve(x, y);
                } else if (Fill && (In(x + dx, y + dy) || (dx != 0 && In(x + dx, y)) || (dy != 0 && In(x, y + dy)))) {
                    Set(x, y, OutsideMaterial.Grassy ? Outside[1] : Outside[0]);
                }
            }
    }

    // edge4 is true when any of the four direct neighbours is outside. Foam offsets the jitter's y
    // by Frame * 17, so the foam changes between frames and reaches one ring deeper where jitter <
    // -0.1. Glow colours only the outer ring. Dark and LightRim paint Inside[1] wherever the
    // neighbour against the light is outside, and the other edge pixels become Inside[3] for
    // LightRim or Inside[1] for Dark. Edge kinds not listed leave the pixel unchanged.
    void Rim(int32_t x, int32_t y, int32_t dx, int32_t dy)
    {
        const bool edge4 = !In(x + 1, y) || !In(x - 1, y) || !In(x, y + 1) || !In(x, y - 1);
        switch (Material.Edge) {
        case TTerrainEdge::Foam: {
            const double jitter = CellJitter(x, Frame * 17 + y);
            if (edge4)
                Set(x, y, jitter < 0.2 ? Accent[4] : Accent[3]);
            else if ((!In(x + 2, y) || !In(x - 2, y) || !In(x, y + 2) || !In(x, y - 2)) && jitter < -0.1)
                Set(x, y, Inside[3]);
            break;
        }
        case TTerrainEdge::Glow:
            if (edge4) Set(x, y, Accent[3]);
            break;
        case TTerrainEdge::Dark:
        case TTerrainEdge::LightRim: {
            const bool away = (dx != 0 && !In(x - dx, y)) || (dy != 0 && !In(x, y - dy));
            if (away)
                Set(x, y, Inside[1]);
            else if (edge4)
                Set(x, y, Material.Edge == TTerrainEdge::LightRim ? Inside[3] : Inside[1]);
            break;
        }
        }
    }

    // v is the wear 0..1, and the large-scale noise cell is W / 4 for tiles wider than 11, else 3.
    // The one-pixel frame is skipped. Wall pixels qualify only with inside pixels three rows
    // above, below and on both sides. Other styles skip reserved pixels. Only pixels holding
    // Inside[0..4] change.
    void Wear()
    {
        const double v = std::clamp(P.Wear, 0, 100) / 100.0;
        const int32_t cell = W > 11 ? W / 4 : 3;
        for (int32_t y = 1; y <= H - 2; ++y)
            for (int32_t x = 1; x <= W - 2; ++x) {
                if (!In(x, y)) continue;
                if (Si.Wall) {
                    if (!In(x, y - 3) || !In(x, y + 1) || !In(x - 1, y) || !In(x + 1, y)) continue;
                } else if (Reserved[At(x, y)]) {
                    continue;
                }
                const int32_t p = InsideEntry(Get(x, y), 4);
                if (p < 0) continue;
                const double o = NoiseUnit(x, y, Seed, 401);
                const double u = TwoOctaveNoise(x + 0.5, y + 0.5, W, H, cell, WrapAdd(Seed, 403));
                // Worn patches on base pixels: v = 1 needs u > 0.55, and v = 0.4 needs u > 0.7.
                // The patch colour is WearRamp[1] or WearRamp[2] at random, and a zero WearRamp[2]
                // disables the patches.
                if (p == 0 && WearRamp[2] != 0 && u > 0.8 - 0.25 * v) {
                    Set(x, y, o < 0.5 ? WearRamp[1] : WearRamp[2]);
                    Reserve(x, y);
                } else if (p > 0) {
                    // For shaded entries, pixels near the edge go back to Inside[0] with chance
                    // 0.1v, and rare pixels (o > 1 - 0.035v) step one entry lower. Entry 1 stays
                    // at entry 1 in that branch but becomes reserved. Broad noise also lowers
                    // entries above 1 without reserving them.
                    if (Shape.DistToEdge(x, y, 3) <= 2 && o < 0.1 * v) {
                        Set(x, y, Inside[0]);
                        Reserve(x, y);
                    } else if (o > 1 - 0.035 * v) {
                        Set(x, y, Inside[static_cast<size_t>(std::max(1, p - 1))]);
                        Reserve(x, y);
                    } else if (u > 1 - 0.3 * v && p > 1) {
                        Set(x, y, Inside[static_cast<size_t>(p - 1)]);
                    }
                }
            }
    }

    // Reads come from a snapshot, so earlier replacements never change later decisions. A pixel is
    // stray when none of its eight neighbours shares its colour. It then takes the most frequent
    // colour among its four direct neighbours. With right, left, below, above = A, B, A, B the
    // choice is A, because A reaches 2 first. With A, B, B, C it is B. With four different colours
    // it is A.
    void StrayPixels()
    {
        const auto before = Tile->Clone();
        for (int32_t y = 1; y <= H - 2; ++y)
            for (int32_t x = 1; x <= W - 2; ++x) {
                if (Reserved[At(x, y)]) continue;
                const uint8_t v = before->GetPixel(x, y);
                bool alone = true;
                for (int32_t ny = -1; ny <= 1 && alone; ++ny)
                    for (int32_t nx = -1; nx <= 1; ++nx)
                        if ((nx != 0 || ny != 0) && before->GetPixel(x + nx, y + ny) == v) {
                            alone = false;
                            break;
                        }
                if (!alone) continue;
                const uint8_t around[4] = {before->GetPixel(x + 1, y), before->GetPixel(x - 1, y),
                                           before->GetPixel(x, y + 1), before->GetPixel(x, y - 1)};
                // Running counts in the order right, left, below, above: an index takes over
                // when its count so far beats the best.
                int32_t best = 0;
                uint8_t choice = 0;
                for (int32_t i = 0; i < 4; ++i) {
                    int32_t count = 0;
                    for (int32_t j = 0; j <= i; ++j) count += around[j] == around[i] ? 1 : 0;
                    if (count > best) {
                        best = count;
                        choice = around[i];
                    }
                }
                // Index 0 is written only outside the shape, so this pass never turns an inside
                // pixel into 0.
                if (choice != 0 || !In(x, y)) Set(x, y, choice);
            }
    }

public:
    // P and Ramps are references, so the painter must not outlive the arguments it was built from.
    const TTerrainGenParams& P;
    const TRampTable& Ramps;
    const TStyleInfo Si;
    const TMaterialInfo Material;
    const TMaterialInfo OutsideMaterial;
    const int32_t W;
    const int32_t H;
    const TPoint Light;
    const int32_t Seed;
    const bool Curb;
    const bool Fill;
    const int32_t Frames;
    const int32_t Frame;
    std::unique_ptr<TPixelBuffer> Tile;
    // 1 marks pixels that Wear, StrayPixels and the decorator keep.
    std::vector<uint8_t> Reserved;
    // 1 marks pixels that already carry a face, lip or border colour, so Rim skips them.
    std::vector<uint8_t> Edged;
    TTerrainShape Shape;
    TMaterialRamp Inside{}, Outside{}, CurbRamp{}, Multi{}, Accent{}, OutsideAccent{}, Cap{}, WearRamp{}, Face{};
};

} // namespace

// Builds a painter for this one call and runs its passes once.
std::unique_ptr<TPixelBuffer> RenderTerrain(const TTerrainGenParams& AParams, const TRampTable& ARamps,
                                            TTerrainMode AMode, int32_t ATerrain, const TPeeringBits& ABits,
                                            int32_t AWidth, int32_t AHeight, int32_t ASeedIndex, bool AOuter,
                                            int32_t AVariant, int32_t AFrame)
{
    return TTerrainPainter(AParams, ARamps, AMode, ATerrain, ABits, AWidth, AHeight, AOuter, AFrame)
        .Paint(ASeedIndex, AVariant);
}

} // namespace qm
