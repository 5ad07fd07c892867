/*
 * Turns an RPG Maker tileset sheet into an atlas picture and a tileset with terrains. RpgAutotiles
 * gives, for each sheet type, the cell position of every autotile's source block. BuildRpgTileset
 * drops blank blocks, opens one terrain set per autotile kind and one terrain per autotile, and
 * packs one block of atlas tiles per autotile. Each of those tiles is drawn from four half-cell
 * quarters, which AutotileQuarters picks for one peering configuration from RpgPeeringSets. A5 and
 * B–E sheets skip all of this: the picture is the atlas and each non-blank cell is a plain tile.
 * DetectArtScale, IsScaledBy and ShrinkImage find and undo a whole-number enlargement of the art.
 */
#include "tilemaps/URpgMakerSheets.h"

#include <algorithm>

#include <fmt/format.h>

#include "model/ULocalization.h"

namespace qm {

namespace {

// Largest atlas side in pixels: BuildRpgTileset throws past it, and it also bounds the row width
// together with kMaxAtlasColumns.
constexpr int32_t kMaxAtlasSide = 4096;
constexpr int32_t kMaxAtlasColumns = 64;

int32_t Bit(TPeeringBit ABit) { return static_cast<int32_t>(ABit); }

// An entry of 0 or above marks the bit in use; PeeringFromSides writes 0 for each side it sets.
bool Present(const TPeeringBits& ABits, TPeeringBit ABit) { return ABits[Bit(ABit)] >= 0; }

TRpgAutotile Autotile(TRpgAutotileKind AKind, TRpgPart APart, int32_t ANumber, std::vector<TPoint> AFrames)
{
    return {AKind, APart, ANumber, std::move(AFrames)};
}

// Four frames that step right by two cells and back: with X = 0 the frames sit at columns 0, 2, 4,
// 2, so they run 1, 2, 3, 2.
TRpgAutotile WaterAutotile(TRpgPart APart, int32_t ANumber, int32_t X, int32_t Y)
{
    return Autotile(TRpgAutotileKind::Floor, APart, ANumber, {{X, Y}, {X + 2, Y}, {X + 4, Y}, {X + 2, Y}});
}

// Water 1 and 2 with their decorations in column 6 come first, then twelve autotiles where each
// even n is animated water and each odd n the waterfall beside it, one frame per cell row.
std::vector<TRpgAutotile> A1Autotiles()
{
    std::vector<TRpgAutotile> list;
    list.push_back(WaterAutotile(TRpgPart::Water, 1, 0, 0));
    list.push_back(WaterAutotile(TRpgPart::Water, 2, 0, 3));
    list.push_back(Autotile(TRpgAutotileKind::Floor, TRpgPart::Decoration, 3, {{6, 0}}));
    list.push_back(Autotile(TRpgAutotileKind::Floor, TRpgPart::Decoration, 4, {{6, 3}}));
    for (int32_t n = 4; n < 16; ++n) {
        const int32_t g = n % 8;
        const int32_t x = 8 * (g / 4);
        // Worked: n = 5 gives g = 5, x = 8, y = 0, so waterfall 6 has frames at (14, 0), (14, 1),
        // (14, 2); n = 10 gives g = 2, x = 0, y = 9, so water 11 sits at (0, 9).
        const int32_t y = 6 * (n / 8) + 3 * ((g / 2) % 2);
        if (n % 2 == 0)
            list.push_back(WaterAutotile(TRpgPart::Water, n + 1, x, y));
        else
            list.push_back(Autotile(TRpgAutotileKind::Waterfall, TRpgPart::Waterfall, n + 1,
                                    {{x + 6, y}, {x + 6, y + 1}, {x + 6, y + 2}}));
    }
    return list;
}

// The tiles of one autotile in the atlas.
struct TAtlasBlock {
    const TRpgAutotile* Autotile = nullptr;
    // One atlas tile per entry, in the order RpgPeeringSets gives them.
    std::vector<TPeeringBits> Configurations;
    // Configurations per atlas row; each configuration takes Frames adjacent cells, which is why
    // Width multiplies the two.
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t Frames = 0;
    // Top-left cell of the block in the atlas, set by the layout pass.
    int32_t X = 0;  // cells
    int32_t Y = 0;
    int32_t Set = 0;
    int32_t Terrain = 0;

    int32_t Width() const { return Columns * Frames; }
};

// Adds a tile for each whole cell with a non-transparent pixel; the integer divisions ignore a
// strip at the right or bottom that is narrower than a cell.
void FillPlainTiles(const TRgbaImage& AImage, int32_t ACell, TTileset& ATileset)
{
    for (int32_t row = 0; row < AImage.Height / ACell; ++row)
        for (int32_t column = 0; column < AImage.Width / ACell; ++column)
            if (!IsBlankRect(AImage, TRect::FromSize(column * ACell, row * ACell, ACell, ACell)))
                ATileset.EnsureTile(column, row);
}

} // namespace

// printf-style patterns, one per TRpgPart, whose %d RpgTerrainName fills with the autotile's
// number.
TRpgNames TRpgNames::Default()
{
    return {"A2 %d", "A1 water %d", "A1 decoration %d", "A1 waterfall %d", "roof %d", "wall %d"};
}

TRpgNames TranslatedRpgNames()
{
    return {Translate("Pavimento %d"), Translate("Acqua %d"), Translate("Decorazione %d"),
            Translate("Cascata %d"),   Translate("Tetto %d"), Translate("Muro %d")};
}

// Sheet size in cells, columns then rows: an A2 sheet with 48-pixel cells is 768 × 576 pixels.
// Unknown types give 0 × 0.
TPoint RpgSheetSize(TRpgTileType AType)
{
    switch (AType) {
    case TRpgTileType::A1:
    case TRpgTileType::A2: return {16, 12};
    case TRpgTileType::A3: return {16, 8};
    case TRpgTileType::A4: return {16, 15};
    case TRpgTileType::A5: return {8, 16};
    case TRpgTileType::BE: return {16, 16};
    default: return {0, 0};
    }
}

// Cells spanned by one frame of a source block; any kind other than floor or wall gets 2 × 1.
TPoint RpgBlockSize(TRpgAutotileKind AKind)
{
    switch (AKind) {
    case TRpgAutotileKind::Floor: return {2, 3};
    case TRpgAutotileKind::Wall: return {2, 2};
    default: return {2, 1};
    }
}

std::vector<TRpgAutotile> RpgAutotiles(TRpgTileType AType)
{
    std::vector<TRpgAutotile> list;
    switch (AType) {
    case TRpgTileType::A1: return A1Autotiles();
    case TRpgTileType::A2:
        // Eight floors per row, each 2 × 3 cells: n = 9 sits at (2, 3).
        for (int32_t n = 0; n < 32; ++n)
            list.push_back(Autotile(TRpgAutotileKind::Floor, TRpgPart::Floor, n + 1, {{2 * (n % 8), 3 * (n / 8)}}));
        break;
    case TRpgTileType::A3:
        for (int32_t n = 0; n < 32; ++n)
            list.push_back(Autotile(TRpgAutotileKind::Wall, (n / 8) % 2 == 0 ? TRpgPart::Roof : TRpgPart::Wall, n + 1,
                                    {{2 * (n % 8), 2 * (n / 8)}}));
        break;
    case TRpgTileType::A4: {
        // Roof rows are floor-kind blocks three cells tall and wall rows are two cells tall. The
        // starts therefore grow by 3, 2, 3, 2, 3, and the last wall row ends at row 15, the A4
        // height.
        static constexpr int32_t kRowStarts[6] = {0, 3, 5, 8, 10, 13};
        for (int32_t n = 0; n < 48; ++n) {
            const int32_t r = n / 8;
            const bool top = r % 2 == 0;
            list.push_back(Autotile(top ? TRpgAutotileKind::Floor : TRpgAutotileKind::Wall,
                                    top ? TRpgPart::Roof : TRpgPart::Wall, n + 1, {{2 * (n % 8), kRowStarts[r]}}));
        }
        break;
    }
    default: break;
    }
    return list;
}

// Mask bit 1 is right, 2 bottom, 4 left and 8 top, so mask 5 gives right and left.
TPeeringBits PeeringFromSides(int32_t AMask)
{
    TPeeringBits bits = EmptyPeeringBits();
    if (AMask & 1) bits[Bit(TPeeringBit::Right)] = 0;
    if (AMask & 2) bits[Bit(TPeeringBit::Bottom)] = 0;
    if (AMask & 4) bits[Bit(TPeeringBit::Left)] = 0;
    if (AMask & 8) bits[Bit(TPeeringBit::Top)] = 0;
    return bits;
}

// With ASidesOnly there are 16 sets, and each index equals its side mask. Otherwise a corner is
// added only where both of its sides are present, which gives 47 sets: 16 for all four sides, 4 ×
// 4 for three sides, 4 × 2 for two touching sides, 2 for the opposite pairs, 4 for one side and 1
// for none.
std::vector<TPeeringBits> RpgPeeringSets(bool ASidesOnly)
{
    std::vector<TPeeringBits> sets;
    for (int32_t sides = 0; sides < 16; ++sides) {
        if (ASidesOnly) {
            sets.push_back(PeeringFromSides(sides));
            continue;
        }
        // Corner bit: the sides it needs and the peering bit it sets.
        static constexpr std::pair<int32_t, TPeeringBit> kCorners[4] = {
            {3, TPeeringBit::BottomRight}, {6, TPeeringBit::BottomLeft}, {12, TPeeringBit::TopLeft},
            {9, TPeeringBit::TopRight}};
        // Corner c is allowed only when both sides of its mask are present: sides 3 (right and
        // bottom) allow only bottom-right.
        int32_t allowed = 0;
        for (int32_t c = 0; c < 4; ++c)
            if ((sides & kCorners[c].first) == kCorners[c].first) allowed |= 1 << c;
        for (int32_t corners = 0; corners < 16; ++corners) {
            if ((corners & ~allowed) != 0) continue;
            TPeeringBits bits = PeeringFromSides(sides);
            for (int32_t c = 0; c < 4; ++c)
                if (corners & (1 << c)) bits[Bit(kCorners[c].second)] = 0;
            sets.push_back(bits);
        }
    }
    return sets;
}

// For each quarter k (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right), picks which half
// cell of the source block to copy, counted in half cells from the block's origin. v, h and d tell
// whether the quarter's vertical side, horizontal side and diagonal are present.
std::array<TPoint, 4> AutotileQuarters(TRpgAutotileKind AKind, const TPeeringBits& ABits)
{
    static constexpr TPeeringBit kDiagonals[4] = {TPeeringBit::TopLeft, TPeeringBit::TopRight,
                                                  TPeeringBit::BottomLeft, TPeeringBit::BottomRight};
    std::array<TPoint, 4> quarters;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t qc = k % 2;
        const int32_t qr = k / 2;
        const bool v = Present(ABits, qr == 0 ? TPeeringBit::Top : TPeeringBit::Bottom);
        const bool h = Present(ABits, qc == 0 ? TPeeringBit::Left : TPeeringBit::Right);
        const bool d = Present(ABits, kDiagonals[k]);
        TPoint& q = quarters[k];
        switch (AKind) {
        case TRpgAutotileKind::Floor:
            // Floor blocks are 4 × 6 half cells. A top-left quarter with all bits takes (2, 4).
            // With both sides but no diagonal it takes (2, 0), from the top half rows. With no
            // bits it takes (0, 2).
            if (v && h)
                q = d ? TPoint{2 - qc, 4 - qr} : TPoint{2 + qc, qr};
            else if (v)
                q = {3 * qc, 4 - qr};
            else if (h)
                q = {2 - qc, 2 + 3 * qr};
            else
                q = {3 * qc, 2 + 3 * qr};
            break;
        // Walls are 4 × 4 half cells: a present side picks the inner half (2 - qc or 2 - qr), and
        // a missing side picks the outer edge (0 or 3).
        case TRpgAutotileKind::Wall: q = {h ? 2 - qc : 3 * qc, v ? 2 - qr : 3 * qr}; break;
        // Waterfalls are one cell tall, so only the horizontal sides choose the column, and each
        // quarter keeps its own half row.
        case TRpgAutotileKind::Waterfall: q = {h ? 2 - qc : 3 * qc, qr}; break;
        }
    }
    return quarters;
}

void DrawAutotileTile(const TRgbaImage& ASource, int32_t ACell, TPoint AOrigin, TRpgAutotileKind AKind,
                      const TPeeringBits& ABits, TRgbaImage& AAtlas, int32_t X, int32_t Y)
{
    const int32_t half = ACell / 2;
    const std::array<TPoint, 4> quarters = AutotileQuarters(AKind, ABits);
    for (int32_t k = 0; k < 4; ++k) {
        // 64-bit positions keep a large origin times the cell from overflowing before the clipping
        // below.
        const int64_t sx = static_cast<int64_t>(AOrigin.X) * ACell + quarters[k].X * half;
        const int64_t sy = static_cast<int64_t>(AOrigin.Y) * ACell + quarters[k].Y * half;
        const int64_t dx = X + (k % 2) * half;
        const int64_t dy = Y + (k / 2) * half;
        // The columns of the quarter that lie inside both pictures, copied a row at a time.
        const int64_t first = std::max({int64_t{0}, -sx, -dx});
        const int64_t end = std::min({int64_t{half}, ASource.Width - sx, AAtlas.Width - dx});
        if (first >= end) continue;
        const int64_t bottom = std::min({int64_t{half}, ASource.Height - sy, AAtlas.Height - dy});
        for (int64_t y = std::max({int64_t{0}, -sy, -dy}); y < bottom; ++y) {
            const TAlphaColor* from = ASource.Row(static_cast<int32_t>(sy + y)) + (sx + first);
            std::copy(from, from + (end - first), AAtlas.Row(static_cast<int32_t>(dy + y)) + (dx + first));
        }
    }
}

// The rectangle is clipped to the picture first, so one that lies wholly outside counts as blank;
// only alpha is tested.
bool IsBlankRect(const TRgbaImage& AImage, const TRect& ARect)
{
    const TRect area = ARect.Intersect({0, 0, AImage.Width, AImage.Height});
    for (int32_t y = area.Top; y < area.Bottom; ++y) {
        const TAlphaColor* row = AImage.Row(y);
        for (int32_t x = area.Left; x < area.Right; ++x)
            if (AlphaOf(row[x]) != 0) return false;
    }
    return true;
}

// True when every pixel equals the top-left pixel of its AFactor × AFactor block, or both are
// fully transparent. Both sides must be multiples of the factor, and a factor of 1 always passes.
bool IsScaledBy(const TRgbaImage& AImage, int32_t AFactor)
{
    if (AFactor < 1 || AImage.Width % AFactor != 0 || AImage.Height % AFactor != 0) return false;
    for (int32_t y = 0; y < AImage.Height; ++y) {
        const TAlphaColor* row = AImage.Row(y);
        const TAlphaColor* top = AImage.Row(y - y % AFactor);
        for (int32_t x = 0; x < AImage.Width; ++x) {
            const TAlphaColor pixel = row[x];
            const TAlphaColor corner = top[x - x % AFactor];
            if (pixel == corner || (AlphaOf(pixel) == 0 && AlphaOf(corner) == 0)) continue;
            return false;
        }
    }
    return true;
}

// Tries the largest factor first, because art enlarged by 6 also passes for 3 and 2. A factor must
// divide the cell and leave an even cell so the quarters stay whole: for 48 it tries 6, 4, 3 and
// 2.
int32_t DetectArtScale(const TRgbaImage& AImage, int32_t ACell)
{
    if (ACell < 16) return 1;
    for (int32_t f = ACell / 8; f >= 2; --f)
        if (ACell % f == 0 && (ACell / f) % 2 == 0 && IsScaledBy(AImage, f)) return f;
    return 1;
}

// Keeps the top-left pixel of each block and drops any partial block at the right or bottom.
TRgbaImage ShrinkImage(const TRgbaImage& AImage, int32_t AFactor)
{
    if (AFactor <= 1) return AImage;
    TRgbaImage result(AImage.Width / AFactor, AImage.Height / AFactor);
    for (int32_t y = 0; y < result.Height; ++y) {
        const TAlphaColor* source = AImage.Row(y * AFactor);
        TAlphaColor* target = result.Row(y);
        for (int32_t x = 0; x < result.Width; ++x) target[x] = source[x * AFactor];
    }
    return result;
}

std::string RpgTerrainName(const TRpgNames& ANames, const TRpgAutotile& AAutotile)
{
    // Starts at the floor pattern, so a part the switch does not list is named like a floor.
    const std::string* pattern = &ANames.Floor;
    switch (AAutotile.Part) {
    case TRpgPart::Floor: pattern = &ANames.Floor; break;
    case TRpgPart::Water: pattern = &ANames.Water; break;
    case TRpgPart::Decoration: pattern = &ANames.Decoration; break;
    case TRpgPart::Waterfall: pattern = &ANames.Waterfall; break;
    case TRpgPart::Roof: pattern = &ANames.Roof; break;
    case TRpgPart::Wall: pattern = &ANames.Wall; break;
    }
    return FormatPrintf(*pattern, "%d", fmt::make_printf_args(AAutotile.Number));
}

TRpgTileset BuildRpgTileset(const TRgbaImage& AImage, TRpgTileType AType, int32_t ACell, const TRpgNames& ANames)
{
    // Quarters take half a cell, so the cell must be even and at least 2; anything else throws.
    if (ACell % 2 != 0 || ACell < 2) throw ESpriteError(fmt::format("Cell {}", ACell));
    TRpgTileset result;
    result.Tileset = TTileset::Create();
    TTileset& tileset = *result.Tileset;
    if (AType == TRpgTileType::A5 || AType == TRpgTileType::BE) {
        result.Atlas = AImage;
        FillPlainTiles(AImage, ACell, tileset);
        return result;
    }

    // Only the first frame's block is tested: an autotile whose block is fully transparent gets no
    // terrain and no tiles.
    std::vector<TRpgAutotile> kept;
    for (TRpgAutotile& autotile : RpgAutotiles(AType)) {
        const TPoint size = RpgBlockSize(autotile.Kind);
        const TPoint origin = autotile.Frames.front();
        if (!IsBlankRect(AImage, TRect::FromSize(origin.X * ACell, origin.Y * ACell, size.X * ACell, size.Y * ACell)))
            kept.push_back(std::move(autotile));
    }
    // One terrain set per kind in use, made in the order floor, wall, waterfall. The array is
    // indexed by the kind's value, so the three kinds must convert to 0, 1 and 2.
    int32_t setOfKind[3] = {-1, -1, -1};
    for (const TRpgAutotileKind kind : {TRpgAutotileKind::Floor, TRpgAutotileKind::Wall, TRpgAutotileKind::Waterfall}) {
        const bool used = std::any_of(kept.begin(), kept.end(), [kind](const TRpgAutotile& A) { return A.Kind == kind; });
        if (!used) continue;
        setOfKind[static_cast<int32_t>(kind)] = static_cast<int32_t>(tileset.TerrainSets().size());
        tileset.TerrainSets().push_back(TTerrainSet::Create(
            kind == TRpgAutotileKind::Floor ? TTerrainMode::CornersAndSides : TTerrainMode::Sides));
    }

    std::vector<TAtlasBlock> blocks;
    int32_t added = 0;
    for (const TRpgAutotile& autotile : kept) {
        const bool floor = autotile.Kind == TRpgAutotileKind::Floor;
        TAtlasBlock block;
        // Points into kept, which stays unchanged after this loop, so the pointer is still valid
        // when the block is drawn.
        block.Autotile = &autotile;
        block.Configurations = RpgPeeringSets(!floor);
        block.Columns = floor ? 8 : 4;
        const int32_t count = static_cast<int32_t>(block.Configurations.size());
        // Floor blocks put 47 sets in 8 columns, giving 6 rows; sides-only blocks put 16 sets in 4
        // columns, giving 4 rows.
        block.Rows = (count + block.Columns - 1) / block.Columns;
        block.Frames = static_cast<int32_t>(autotile.Frames.size());
        block.Set = setOfKind[static_cast<int32_t>(autotile.Kind)];
        std::vector<TTerrain>& terrains = tileset.TerrainSets()[block.Set]->Terrains();
        block.Terrain = static_cast<int32_t>(terrains.size());
        // The second argument cycles from 0 to 7 over all kept autotiles, whatever their set.
        terrains.push_back(TTerrain::Create(RpgTerrainName(ANames, autotile), added % 8));
        ++added;
        blocks.push_back(std::move(block));
    }

    // Row width in cells is the pixel limit over the cell, at most 64, but widened to the widest
    // block so every block fits a row. With 48-pixel cells, eight 8-cell floor blocks fit a row,
    // so 32 A2 floors give a 3072 × 1152 atlas.
    int32_t limit = std::min(kMaxAtlasSide / ACell, kMaxAtlasColumns);
    for (const TAtlasBlock& block : blocks) limit = std::max(limit, block.Width());
    int32_t x = 0, y = 0, rowHeight = 0, width = 1;
    for (TAtlasBlock& block : blocks) {
        // A block that would run past the limit starts a new row below the tallest block of the
        // current row; a block at a row's start is always placed.
        if (x > 0 && x + block.Width() > limit) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        block.X = x;
        block.Y = y;
        x += block.Width();
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, block.Rows);
    }
    // At least one cell each way, so a sheet whose autotiles are all blank still gets a one-cell
    // atlas.
    const int32_t height = std::max(1, y + rowHeight);
    const int64_t pixelWidth = static_cast<int64_t>(width) * ACell;
    const int64_t pixelHeight = static_cast<int64_t>(height) * ACell;
    if (pixelWidth > kMaxAtlasSide || pixelHeight > kMaxAtlasSide)
        throw ESpriteError(fmt::format("Atlas {} x {}", pixelWidth, pixelHeight));
    result.Atlas.Create(static_cast<int32_t>(pixelWidth), static_cast<int32_t>(pixelHeight));

    for (const TAtlasBlock& block : blocks) {
        for (int32_t p = 0; p < static_cast<int32_t>(block.Configurations.size()); ++p) {
            const TPeeringBits& bits = block.Configurations[p];
            // A configuration's frames sit side by side: in a 4-frame water block, p = 9 goes to
            // row Y + 1 and columns X + 4 to X + 7.
            const int32_t column = block.X + block.Frames * (p % block.Columns);
            const int32_t row = block.Y + p / block.Columns;
            for (int32_t f = 0; f < block.Frames; ++f)
                DrawAutotileTile(AImage, ACell, block.Autotile->Frames[f], block.Autotile->Kind, bits, result.Atlas,
                                 (column + f) * ACell, row * ACell);
            // Only the first frame's cell is registered as a tile with the set, terrain and bits.
            TTileInfo& info = tileset.EnsureTile(column, row);
            info.TerrainSet = block.Set;
            info.Terrain = block.Terrain;
            // Each present peering bit becomes the block's terrain index, and each absent bit
            // becomes -1.
            for (size_t b = 0; b < bits.size(); ++b) info.Bits[b] = bits[b] >= 0 ? block.Terrain : -1;
            if (block.Frames > 1) {
                // Animated autotiles get one frame per source frame, each with a duration of 500.
                info.SetFrames(block.Frames, 500);
                std::fill(info.Durations.begin(), info.Durations.end(), 500);
            }
        }
    }
    return result;
}

} // namespace qm
