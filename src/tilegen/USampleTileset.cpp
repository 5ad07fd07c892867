/*
 * Turns one analysed sample picture, and optionally a second one, into a tileset document. Create
 * cleans and reads the sample once, and GenerateSampleTileset can then run many times against that
 * result. Each run validates the options, merges any second palette, and fills a TTileSource in
 * one of two ways: BuildFromTextures takes seamless textures of the regions, and BuildFromPieces
 * cuts pieces from the sample's borders. It then blends the extra full-terrain variants and paints
 * every job of the terrain plan into one sheet. SuggestSampleOptions settles its options by
 * running throw-away generations.
 */
#include "tilegen/USampleTileset.h"

#include <algorithm>
#include <array>
#include <set>

#include "model/ULocalization.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "tilegen/UMapTerrain.h"

namespace qm {

namespace {

// Any non-zero value counts as set, so masks holding 1 or a region value both work.
bool Set(const TPixelBuffer& AMask, int32_t X, int32_t Y) { return AMask.GetPixel(X, Y) != 0; }

// The search within the mask shrunk by one pixel, else within the mask itself; over the whole
// picture without a mask. The tiles become buffers in the search's order.
std::vector<std::unique_ptr<TPixelBuffer>> SeamlessBuffers(TSeamlessCache* ACache, const TPixelBuffer& APicture,
                                                           const TPixelBuffer* AMask, const std::vector<TAlphaColor>& AColors,
                                                           int32_t ASide, int32_t ACount, uint32_t ASeed)
{
    // The unsigned seed is handed to the search as a signed value, so large seeds come out
    // negative.
    const int32_t seed = static_cast<int32_t>(ASeed);
    TSeamlessTiles tiles;
    // The one-pixel erosion keeps tiles off the region's outermost ring; a region too thin to
    // survive it falls back to the unshrunk mask.
    if (AMask) {
        const auto shrunk = ErodeMask(*AMask, 1);
        tiles = FindSeamlessTiles(APicture, shrunk.get(), AColors, ASide, ACount, seed, ACache);
        if (tiles->empty()) tiles = FindSeamlessTiles(APicture, AMask, AColors, ASide, ACount, seed, ACache);
    } else {
        tiles = FindSeamlessTiles(APicture, nullptr, AColors, ASide, ACount, seed, ACache);
    }
    std::vector<std::unique_ptr<TPixelBuffer>> buffers;
    // The order of the search is kept, so the first buffer is the one callers use as the main
    // tile.
    for (const TSeamlessTile& t : *tiles) buffers.push_back(t.ToBuffer());
    return buffers;
}

std::unique_ptr<TPixelBuffer> TakeFirstBuffer(std::vector<std::unique_ptr<TPixelBuffer>> ABuffers)
{
    // Only the first buffer survives; the rest are freed with the vector, and an empty search
    // yields null.
    return ABuffers.empty() ? nullptr : std::move(ABuffers.front());
}

} // namespace

std::unique_ptr<TSampleAnalysis> TSampleAnalysis::Create(const TRgbaImage& AImage, const TSampleCleanOptions& AOptions)
{
    // Cleaning comes first because the reading works on the cleaned indices and colour count, and
    // the cache starts empty for this sample.
    auto analysis = std::make_unique<TSampleAnalysis>();
    analysis->Clean = CleanSample(AImage, AOptions);
    analysis->Reading = ReadSample(*analysis->Clean->Indices, static_cast<int32_t>(analysis->Clean->Colors.size()));
    analysis->Textures = std::make_unique<TSeamlessCache>();
    return analysis;
}

// Releases the members in reverse order of creation, starting with the texture cache.
TSampleAnalysis::~TSampleAnalysis()
{
    Textures.reset();
    Reading.reset();
    Clean.reset();
}

bool TSampleAnalysis::Shows(TSampleKind AKind) const
{
    // Fill and Wall need no shape from the reading, so they are accepted even with no reading.
    if (AKind == TSampleKind::Fill || AKind == TSampleKind::Wall) return true;
    return Reading && Reading->Kind == AKind;
}

bool IsEdgeSampleKind(TSampleKind AKind) { return AKind == TSampleKind::Island || AKind == TSampleKind::Hole; }

TSampleEdgeStyle EdgeStyleForKind(TSampleKind AKind)
{
    if (AKind == TSampleKind::PlatformTop) return TSampleEdgeStyle::Platform;
    if (AKind == TSampleKind::Wall) return TSampleEdgeStyle::Wall;
    return TSampleEdgeStyle::Ground;
}

std::unique_ptr<TPixelBuffer> UniteMasks(const TPixelBuffer& AFirst, const TPixelBuffer* ASecond)
{
    // The result takes AFirst's size and is read at the same coordinates in ASecond, so ASecond
    // must be at least as large; with null it is AFirst normalised to 0/1.
    auto result = TPixelBuffer::Create(AFirst.Width(), AFirst.Height());
    for (int32_t y = 0; y < AFirst.Height(); ++y)
        for (int32_t x = 0; x < AFirst.Width(); ++x)
            result->SetPixel(x, y, Set(AFirst, x, y) || (ASecond && Set(*ASecond, x, y)) ? 1 : 0);
    return result;
}

std::unique_ptr<TPixelBuffer> KeepMasked(const TPixelBuffer& APicture, const TPixelBuffer& AMask)
{
    // Pixels outside the mask become 0, which callers treat as empty or transparent.
    auto result = APicture.Clone();
    for (int32_t y = 0; y < APicture.Height(); ++y)
        for (int32_t x = 0; x < APicture.Width(); ++x)
            if (!Set(AMask, x, y)) result->SetPixel(x, y, 0);
    return result;
}

std::unique_ptr<TPixelBuffer> RefineTerrainMask(const TPixelBuffer& ATerrain, const TPixelBuffer& AOther,
                                                const TPixelBuffer& APicture)
{
    // Counts every colour index over the whole picture, and separately the counts that fall under
    // AOther.
    std::array<int64_t, 256> total{}, other{};
    for (int32_t y = 0; y < APicture.Height(); ++y)
        for (int32_t x = 0; x < APicture.Width(); ++x) {
            const uint8_t v = APicture.GetPixel(x, y);
            ++total[v];
            if (Set(AOther, x, y)) ++other[v];
        }
    auto result = ATerrain.Clone();
    for (int32_t y = 0; y < ATerrain.Height(); ++y)
        for (int32_t x = 0; x < ATerrain.Width(); ++x) {
            const uint8_t v = APicture.GetPixel(x, y);
            // A terrain pixel is dropped when more than half of its colour's pixels lie in AOther.
            // Example: a colour seen 10 times, 6 of them under AOther, gives 10 < 12 and is
            // dropped; with 5 under AOther, 10 < 10 fails and it stays.
            if (Set(ATerrain, x, y) && total[v] < 2 * other[v]) result->SetPixel(x, y, 0);
        }
    return result;
}

const TPixelBuffer* TTileSource::FullInterior() const { return Pieces ? Pieces->Interior.get() : Interior.get(); }

std::unique_ptr<TPixelBuffer> TTileSource::OuterTile() const
{
    // With pieces the pieces' own outside wins even when Outside is also set; a missing outside
    // gives a blank Size x Size tile.
    if (Pieces) return Pieces->Outside ? Pieces->Outside->Clone() : TPixelBuffer::Create(Size, Size);
    return Outside ? Outside->Clone() : TPixelBuffer::Create(Size, Size);
}

bool TTileSource::HasOpaqueOutside() const
{
    // A fill colour makes the outside opaque even when the outer tile itself is blank; otherwise a
    // fresh outer tile is built just to test it.
    if (OutsideColor != 0) return true;
    return !OuterTile()->IsEmpty();
}

bool TTileSource::BuildFromTextures(const TSampleAnalysis& AAnalysis, const TPixelBuffer* ASecondPixels,
                                    const TSampleTilesetOptions& AOptions, const std::vector<TAlphaColor>& AColors,
                                    std::string& AError)
{
    // Variants clamped to 0..4 plus the main tile gives 1 to 5 tiles to search for.
    const int32_t count = std::clamp(AOptions.Variants, 0, 4) + 1;
    const TPixelBuffer& picture = *AAnalysis.Clean->Indices;
    const TSampleReading& reading = *AAnalysis.Reading;
    TSeamlessCache* cache = AAnalysis.Textures.get();
    auto search = [&](const TPixelBuffer& APicture, const TPixelBuffer* AMask, int32_t ACount) {
        return SeamlessBuffers(cache, APicture, AMask, AColors, Size, ACount, AOptions.Seed);
    };
    std::vector<std::unique_ptr<TPixelBuffer>> tiles;
    // Regions are only used when both centre and outer were found and the sample shows the
    // requested kind; otherwise the whole picture is searched below.
    if (reading.Centre >= 0 && reading.Outer >= 0 && AAnalysis.Shows(AOptions.Kind)) {
        const auto centre = reading.Mask(reading.Centre);
        const auto outer = reading.Mask(reading.Outer);
        const bool outerClear = reading.Regions[static_cast<size_t>(reading.Outer)].Transparent;
        const bool centreClear = reading.Regions[static_cast<size_t>(reading.Centre)].Transparent;
        switch (AOptions.Kind) {
        case TSampleKind::Island:
            tiles = search(picture, centre.get(), count);
            // For an island the terrain texture comes from the centre; the outer region gives the
            // outside tile unless it is transparent.
            if (!outerClear) Outside = TakeFirstBuffer(search(picture, outer.get(), 1));
            break;
        case TSampleKind::Hole:
            // A hole is the reverse: the terrain is the outer region and the centre supplies the
            // outside.
            tiles = search(picture, outer.get(), count);
            if (!centreClear) Outside = TakeFirstBuffer(search(picture, centre.get(), 1));
            break;
        case TSampleKind::PlatformTop:
            tiles = search(picture, centre.get(), count);
            // The band's height is capped at half the tile, so a tall top band in the sample is
            // cut to Size / 2.
            Band = TileableBand(picture, outer.get(), std::min(reading.TopBand, Size / 2), Size, AColors);
            break;
        case TSampleKind::Fill:
        case TSampleKind::Wall: break;
        }
    }
    // The fallback searches the whole picture without a mask and so ignores region boundaries.
    if (tiles.empty()) tiles = search(picture, nullptr, count);
    if (tiles.empty()) {
        AError = Translate("Il campione è troppo piccolo per una tile piena.");
        return false;
    }
    Interior = std::move(tiles.front());
    // Tiles after the first go to Extra, where GenerateSampleTileset blends them into Interior as
    // variants.
    for (size_t i = 1; i < tiles.size(); ++i) Extra.push_back(std::move(tiles[i]));
    if (!Outside && ASecondPixels) Outside = TakeFirstBuffer(search(*ASecondPixels, nullptr, 1));
    // Any outside found, including one from the second sample, is discarded unless the outside
    // mode is FromSample.
    if (AOptions.Outside != TSampleOutsideMode::FromSample) Outside.reset();
    return true;
}

bool TTileSource::BuildFromPieces(const TSampleAnalysis& AAnalysis, const TPixelBuffer* ASecondPixels,
                                  const TSampleAnalysis* ASecond, const TSampleTilesetOptions& AOptions,
                                  const std::vector<TAlphaColor>& AColors, std::string& AError)
{
    const TSampleReading& reading = *AAnalysis.Reading;
    const TPixelBuffer& picture = *AAnalysis.Clean->Indices;
    const bool islandKind = AOptions.Kind == TSampleKind::Island;
    if (reading.Centre < 0 || reading.Outer < 0) {
        AError = Translate("Serve un campione.");
        return false;
    }
    const auto centre = reading.Mask(reading.Centre);
    const auto outer = reading.Mask(reading.Outer);
    const auto transition = reading.Transition >= 0 ? reading.Mask(reading.Transition) : nullptr;
    // The terrain is the core region plus the transition band: centre for an island, outer ring
    // for a hole.
    auto terrain = UniteMasks(islandKind ? *centre : *outer, transition.get());
    const TPixelBuffer& core = islandKind ? *centre : *outer;
    const TPixelBuffer& other = islandKind ? *outer : *centre;
    const bool otherClear = reading.Regions[static_cast<size_t>(islandKind ? reading.Outer : reading.Centre)].Transparent;
    // Isolating strips the other region's colours from the terrain mask and blanks every pixel
    // outside it, so no outside mask is passed and the outside tile stays blank or colour-filled.
    const bool isolate = otherClear || AOptions.Outside != TSampleOutsideMode::FromSample;
    std::unique_ptr<TPixelBuffer> pixels;
    const TPixelBuffer* outsideMask = nullptr;
    if (isolate) {
        terrain = RefineTerrainMask(*terrain, other, picture);
        pixels = KeepMasked(picture, *terrain);
    } else {
        pixels = picture.Clone();
        outsideMask = &other;
    }
    const TPieceSample first{pixels.get(), terrain.get(), &core, outsideMask};

    // A hole as second sample of an island gives the inner corners.
    std::unique_ptr<TPixelBuffer> secondCentre, secondOuter, secondTerrain, secondPixels;
    // TPieceSample only borrows its buffers, so the second sample's buffers are declared outside
    // the branch to outlive CutSamplePieces; left default, second is not Valid.
    TPieceSample second;
    // Only an island as first sample with a hole as second gives inner corners; for a Hole kind
    // the island slot gets this default, invalid sample.
    if (islandKind && ASecond && ASecondPixels && ASecond->Reading->Kind == TSampleKind::Hole) {
        const TSampleReading& r2 = *ASecond->Reading;
        secondCentre = r2.Mask(r2.Centre);
        secondOuter = r2.Mask(r2.Outer);
        const auto secondTransition = r2.Transition >= 0 ? r2.Mask(r2.Transition) : nullptr;
        secondTerrain = UniteMasks(*secondOuter, secondTransition.get());
        const bool centreClear = r2.Regions[static_cast<size_t>(r2.Centre)].Transparent;
        const TPixelBuffer* secondOutside = nullptr;
        // The second sample is isolated when the first one is, or when its own centre, which would
        // be the outside, is transparent.
        if (isolate || centreClear) {
            secondPixels = KeepMasked(*ASecondPixels, *secondTerrain);
        } else {
            secondPixels = ASecondPixels->Clone();
            secondOutside = secondCentre.get();
        }
        second = TPieceSample{secondPixels.get(), secondTerrain.get(), secondOuter.get(), secondOutside};
    }
    // CutSamplePieces expects the island first and the hole second; inset 0 lets it derive the
    // inset from the samples.
    Pieces = CutSamplePieces(islandKind ? first : second, islandKind ? second : first, AColors, Size, 0, AError,
                             AAnalysis.Textures.get());
    if (Pieces && AOptions.Variants > 0) {
        // Searches the core region of the same pixels for Variants + 1 textures; index 0 is
        // skipped and the pieces' Interior serves as the base that the rest are blended into.
        auto variants = SeamlessBuffers(AAnalysis.Textures.get(), *pixels, &core, AColors, Size, AOptions.Variants + 1,
                                        AOptions.Seed);
        for (size_t i = 1; i < variants.size(); ++i) Extra.push_back(std::move(variants[i]));
    }
    return Pieces != nullptr;
}

std::unique_ptr<TPixelBuffer> MergeSecondSample(std::vector<TAlphaColor>& AColors, TColorRamps& ARamps,
                                                const TCleanSample& ASecond)
{
    // Index 0 stays mapped to 0, so empty pixels stay empty; colour i of the second sample has
    // index i + 1.
    std::array<uint8_t, 256> map{};
    for (size_t i = 0; i < ASecond.Colors.size(); ++i) {
        const auto it = std::find(AColors.begin(), AColors.end(), ASecond.Colors[i]);
        if (it != AColors.end()) {
            // A colour already present reuses its index. Example: with three colours and the
            // second sample's first colour equal to the second of them, map[1] = 2.
            map[i + 1] = static_cast<uint8_t>(it - AColors.begin() + 1);
            continue;
        }
        // The throw comes only when a new colour is needed and 255 are already in use; colours
        // already merged stay in AColors.
        if (AColors.size() >= 255) throw ESpriteError(Translate("I due campioni insieme hanno troppi colori."));
        AColors.push_back(ASecond.Colors[i]);
        map[i + 1] = static_cast<uint8_t>(AColors.size());
    }
    for (const auto& ramp : ASecond.Ramps) {
        std::vector<uint8_t> mapped;
        for (uint8_t v : ramp) mapped.push_back(map[v]);
        // A remapped ramp is added only if at least one of its entries is in no existing ramp,
        // including ramps added earlier in this loop.
        const bool adds = std::any_of(mapped.begin(), mapped.end(), [&](uint8_t v) {
            return std::none_of(ARamps.begin(), ARamps.end(),
                                [v](const std::vector<uint8_t>& R) { return std::find(R.begin(), R.end(), v) != R.end(); });
        });
        if (adds) ARamps.push_back(std::move(mapped));
    }
    auto result = ASecond.Indices->Clone();
    // Re-indexes every byte of the copy in place through the map.
    for (size_t i = 0; i < result->ByteSize(); ++i) result->Data()[i] = map[result->Data()[i]];
    return result;
}

std::unique_ptr<TPixelBuffer> BlendVariant(const TPixelBuffer& A, const TPixelBuffer& B, const std::vector<double>& ADist,
                                           double& AQuality)
{
    const int32_t n = A.Width();
    // The seam band is a quarter of the side. Example: n = 16 gives w = 4, so the left seam lies
    // in columns 1..4 and the right seam in 14..11.
    const int32_t w = n >= 4 ? n / 4 : 1;
    auto dist = [&](int32_t X, int32_t Y) { return ADist[static_cast<size_t>(A.GetPixel(X, Y)) * 256 + B.GetPixel(X, Y)]; };
    // One seam per side: lines run along the side, cross positions step inward from it.
    auto seamFor = [&](bool ARows, bool AFromStart) {
        std::vector<double> costs(static_cast<size_t>(n) * w);
        for (int32_t line = 0; line < n; ++line)
            for (int32_t k = 0; k < w; ++k) {
                // Row 0, column 0 and the last row and column are never candidates, so the tile's
                // border always stays A's and it still tiles like A.
                const int32_t cross = AFromStart ? 1 + k : n - 2 - k;
                costs[static_cast<size_t>(line * w + k)] = ARows ? dist(cross, line) : dist(line, cross);
            }
        // MinErrorSeam gets n lines of w costs and returns one band offset per line; each offset
        // is mapped back to a tile coordinate below.
        std::vector<int32_t> seam = MinErrorSeam(costs, n, w);
        for (int32_t& s : seam) s = AFromStart ? 1 + s : n - 2 - s;
        return seam;
    };
    const std::vector<int32_t> left = seamFor(true, true), right = seamFor(true, false), top = seamFor(false, true),
                               bottom = seamFor(false, false);
    auto result = A.Clone();
    std::vector<char> patched(static_cast<size_t>(n) * n, 0);
    // A pixel takes B's value only when it lies strictly inside all four seams.
    for (int32_t y = 1; y <= n - 2; ++y)
        for (int32_t x = 1; x <= n - 2; ++x)
            if (left[static_cast<size_t>(y)] < x && x < right[static_cast<size_t>(y)] && top[static_cast<size_t>(x)] < y &&
                y < bottom[static_cast<size_t>(x)]) {
                result->SetPixel(x, y, B.GetPixel(x, y));
                patched[static_cast<size_t>(x + y * n)] = 1;
            }
    // Neighbour pairs that either tile shows, by direction.
    std::set<uint32_t> seen;
    // The key packs the direction in bits 16 and up, the left or top colour in bits 8..15 and the
    // right or bottom colour in bits 0..7.
    auto key = [](int32_t ADirection, uint8_t P, uint8_t Q) { return static_cast<uint32_t>(ADirection << 16 | P << 8 | Q); };
    for (const TPixelBuffer* t : {&A, &B})
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                // Pairs wrap around the edges, so pairs that appear only where a tile meets its
                // own copy also count as seen.
                seen.insert(key(0, t->GetPixel(x, y), t->GetPixel((x + 1) % n, y)));
                seen.insert(key(1, t->GetPixel(x, y), t->GetPixel(x, (y + 1) % n)));
            }
    int64_t counted = 0, unseen = 0;
    // Only pairs whose two pixels differ in patched state are checked, i.e. those crossing a seam;
    // stopping at n - 2 keeps x + 1 and y + 1 inside the tile.
    for (int32_t y = 0; y <= n - 2; ++y)
        for (int32_t x = 0; x <= n - 2; ++x) {
            const char here = patched[static_cast<size_t>(x + y * n)];
            if (here != patched[static_cast<size_t>(x + 1 + y * n)]) {
                ++counted;
                if (!seen.count(key(0, result->GetPixel(x, y), result->GetPixel(x + 1, y)))) ++unseen;
            }
            if (here != patched[static_cast<size_t>(x + (y + 1) * n)]) {
                ++counted;
                if (!seen.count(key(1, result->GetPixel(x, y), result->GetPixel(x, y + 1)))) ++unseen;
            }
        }
    // With no crossing pair the result scores 1.0, the worst value, so it is rejected. Example: 2
    // unseen in 40 crossings gives 0.05.
    AQuality = counted > 0 ? static_cast<double>(unseen) / static_cast<double>(counted) : 1.0;
    return result;
}

std::unique_ptr<TPixelBuffer> TTileSource::Tile(const TPeeringBits& ABits, const TPixelBuffer* AInterior)
{
    // A variant interior replaces the whole tile when pieces are used, whatever the bits;
    // otherwise the pieces are composed.
    if (Pieces) return AInterior ? AInterior->Clone() : Pieces->ComposeTile(Mode, ABits);
    // Shades is dereferenced, so it must be set before any tile is drawn; GenerateSampleTileset
    // sets it after building.
    return RenderEdgeTile(AInterior ? AInterior : Interior.get(), Outside.get(), Band.get(), *Shades, EdgeParams, Mode, ABits,
                          Size, Field);
}

std::unique_ptr<TSpriteDocument> GenerateSampleTileset(const TSampleAnalysis& AAnalysis, const TSampleAnalysis* ASecond,
                                                       const TSampleTilesetOptions& AOptions, std::string& AError)
{
    AError.clear();
    TSampleTilesetOptions options = AOptions;
    // The size checks come before the template and kind checks, so an out-of-range side is
    // reported first.
    if (options.TileSize > kMaxSampleTileSize) {
        AError = TranslateFmt("La tile può avere un lato di al massimo %d pixel.", kMaxSampleTileSize);
        return nullptr;
    }
    if (options.TileSize % 2 != 0 || options.TileSize < 8) {
        AError = Translate("La tile deve avere un lato pari di almeno 8 pixel.");
        return nullptr;
    }
    // Any other template is replaced silently by Blob47, not rejected.
    if (options.Template != TTileTemplate::Corners16 && options.Template != TTileTemplate::Sides16 &&
        options.Template != TTileTemplate::Blob47)
        options.Template = TTileTemplate::Blob47;
    if (!AAnalysis.Shows(options.Kind)) {
        AError = Translate("Il campione non mostra questo tipo: scegline un altro.");
        return nullptr;
    }
    options.Variants = std::clamp(options.Variants, 0, 4);

    // Works on copies, so merging a second sample leaves the analysis unchanged for later runs.
    std::vector<TAlphaColor> colors = AAnalysis.Clean->Colors;
    TColorRamps ramps = AAnalysis.Clean->Ramps;
    TTileSource source;
    std::unique_ptr<TPixelBuffer> secondPixels;
    if (ASecond) secondPixels = MergeSecondSample(colors, ramps, *ASecond->Clean);
    source.Size = options.TileSize;
    source.Mode = TemplateTerrainMode(options.Template);
    source.EdgeParams = options.Edge;
    source.EdgeParams.Style = EdgeStyleForKind(options.Kind);
    source.EdgeParams.Seed = options.Seed;
    // Pieces are used only when edges come from the sample and the kind is Island or Hole; every
    // other case builds from textures.
    const bool built = options.Edges == TSampleEdgeMode::Generated || !IsEdgeSampleKind(options.Kind)
                           ? source.BuildFromTextures(AAnalysis, secondPixels.get(), options, colors, AError)
                           : source.BuildFromPieces(AAnalysis, secondPixels.get(), ASecond, options, colors, AError);
    if (!built) return nullptr;
    source.Shades = std::make_unique<TSampleShades>(colors, ramps);
    // Shades->Add returns the palette index that is later painted into every transparent pixel.
    if (options.Outside == TSampleOutsideMode::Color) source.OutsideColor = source.Shades->Add(options.OutsideColor);
    const std::string terrainName = options.TerrainName.empty() ? Translate("Terreno 1") : options.TerrainName;
    int32_t columns = 0, rows = 0;
    TemplateAtlasSize(options.Template, columns, rows);

    std::vector<std::unique_ptr<TPixelBuffer>> variants;
    if (options.Variants > 0) {
        const std::vector<double> dist = ColorDistanceTable(source.Shades->Colors);
        for (const auto& extra : source.Extra) {
            // Stops once Variants blends are accepted; an Extra tile whose blend scores above 0.05
            // is skipped and the next one tried.
            if (static_cast<int32_t>(variants.size()) >= options.Variants) break;
            double quality = 1;
            auto blended = BlendVariant(*source.FullInterior(), *extra, dist, quality);
            if (quality <= 0.05) variants.push_back(std::move(blended));
        }
    }
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::Arid);
    // The plan gets only the accepted count, so every job.Variant of at least 1 indexes an
    // existing entry of variants.
    params.Variants = static_cast<int32_t>(variants.size());
    params.Outside = source.HasOpaqueOutside() ? TTerrainOutside::Fill : TTerrainOutside::Transparent;
    TTerrainPlan plan;
    {
        // The template tileset is needed only to build the plan and is freed at the end of this
        // scope.
        const auto templateTileset = GenerationTileset(options.Template, terrainName, nullptr);
        plan = BuildTerrainPlan(*templateTileset, columns, rows, 0, 0, params);
    }
    const int32_t size = options.TileSize;
    auto sheet = TPixelBuffer::Create(columns * size, plan.Rows * size);
    for (const TTerrainJob& job : plan.Jobs) {
        std::unique_ptr<TPixelBuffer> tile;
        if (job.Outer)
            tile = source.OuterTile();
        else if (job.Variant < 1)
            tile = source.Tile(job.Bits, nullptr);
        else
            tile = source.Tile(job.Bits, variants[static_cast<size_t>(job.Variant - 1)].get());
        // Replaces index 0 with the fill colour in every tile, outer tile included.
        if (source.OutsideColor != 0)
            for (size_t i = 0; i < tile->ByteSize(); ++i)
                if (tile->Data()[i] == 0) tile->Data()[i] = source.OutsideColor;
        sheet->Paste(*tile, job.Column * size, job.Row * size, false);
    }
    TTileMap& map = plan.Tileset->Map();
    FillMapWithTerrains(map, plan.Tileset.get(), 0, options.Seed);
    // Cells that the terrain fill left empty (X < 0) get the outer tile when the plan has one.
    if (plan.OuterTile.X >= 0)
        for (int32_t y = 0; y < map.Height(); ++y)
            for (int32_t x = 0; x < map.Width(); ++x)
                if (map.GetCell(x, y).X < 0)
                    map.SetCell(x, y, TMapCell::Create(static_cast<int16_t>(plan.OuterTile.X), static_cast<int16_t>(plan.OuterTile.Y), 0));

    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, sheet->Width(), sheet->Height());
    for (TAlphaColor c : source.Shades->Colors) document->Palette().Add(c, "");
    int32_t group = 0;
    for (const auto& ramp : source.Shades->Ramps)
        if (ramp.size() > 1) document->Palette().AddGroup(TranslateFmt("Rampa %d", ++group), ramp);
    document->SetSheet(TSheetLayout::Create(size, size, columns, plan.Rows, 0, 0));
    document->SetTileset(plan.Tileset.get());
    // The whole tileset lives in frame 0, layer 0 of a static document sized to the sheet.
    document->Cel(0, 0).Assign(*sheet);
    return document;
}

TSampleTilesetOptions SuggestSampleOptions(const TSampleAnalysis& AAnalysis, const TSampleTilesetOptions& ABase)
{
    TSampleTilesetOptions options = ABase;
    options.Kind = AAnalysis.Reading->Kind;
    options.Edges = IsEdgeSampleKind(options.Kind) ? TSampleEdgeMode::FromSample : TSampleEdgeMode::Generated;
    const TSampleEdgeStyle style = EdgeStyleForKind(options.Kind);
    // Edge parameters are reset to the defaults only when the kind needs another style; a matching
    // style keeps the caller's values.
    if (options.Edge.Style != style) options.Edge = TSampleEdgeParams::Default(style);
    const TSampleEdgeParams defaults = TSampleEdgeParams::Default(style);
    if (AAnalysis.Reading->Geometric) {
        // A geometric sample gets straight, clean borders: all four shape parameters are set to 0.
        // Otherwise three are reset to the defaults and Fringe keeps its value.
        options.Edge.Roughness = options.Edge.Roundness = options.Edge.Fringe = options.Edge.Wear = 0;
    } else {
        options.Edge.Roughness = defaults.Roughness;
        options.Edge.Roundness = defaults.Roundness;
        options.Edge.Wear = defaults.Wear;
    }
    options.Template = options.Kind == TSampleKind::Wall ? TTileTemplate::Sides16 : TTileTemplate::Blob47;
    // A sample with a side of at least 32 suggests 32 pixel tiles, any smaller one 16.
    options.TileSize = std::max(AAnalysis.Clean->Width(), AAnalysis.Clean->Height()) >= 32 ? 32 : 16;
    if (options.Edges == TSampleEdgeMode::FromSample) {
        bool found = false;
        // Tries the suggested size and then 16; when the suggestion is already 16 the same trial
        // runs twice.
        for (int32_t size : {options.TileSize, 16}) {
            TSampleTilesetOptions trial = options;
            trial.TileSize = size;
            // Trials run without a second sample and with no variants, so no blending is done; the
            // document made is discarded at once.
            trial.Variants = 0;
            std::string error;
            if (GenerateSampleTileset(AAnalysis, nullptr, trial, error)) {
                options.TileSize = size;
                found = true;
                break;
            }
        }
        // When no size yields pieces, the suggestion falls back to generated borders.
        if (!found) options.Edges = TSampleEdgeMode::Generated;
    }
    return options;
}

} // namespace qm
