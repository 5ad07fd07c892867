/*
 * Builds the tile lists of each template and the small public helpers over them. The complete
 * sheets are derived: Corners16 from a wrapping grid of vertex values and Sides16 from a repeating
 * edge pattern. Blob47 lists every sides and corners combination whose corners are flanked, while
 * the piece strips are listed literally. TemplateBits turns the two masks into peering bits, and
 * BuildTemplateTileset writes one tile info per listed tile at its column and row.
 */
#include "tilegen/UTileTemplates.h"

#include <array>
#include <vector>

namespace qm {

namespace {

// One template cell: its column and row in the atlas and the peering bits it carries.
struct TTemplateTile {
    int32_t Column;
    int32_t Row;
    TPeeringBits Bits;
};

// Vertex values of the Corners16 sheet (1 = terrain); each cell reads its four corners from
// them, wrapping around so that the sheet repeats seamlessly.
constexpr std::array<std::array<int32_t, 4>, 4> kCornerVertices = {{{1, 1, 1, 0}, {1, 1, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 0}}};
// Edge values of the Sides16 sheet, the same across and down.
constexpr std::array<int32_t, 4> kSideEdges = {1, 1, 0, 0};

// Example: row 0, column 0 reads v[0][0], v[0][1], v[1][1] and v[1][0], all 1, so all four
// corners. A cell whose four vertices are 0, such as row 2, column 2, gets no tile.
std::vector<TTemplateTile> Corners16Tiles()
{
    std::vector<TTemplateTile> tiles;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c) {
            const auto& v = kCornerVertices;
            int32_t corners = 0;
            if (v[r][c]) corners |= CornersMask::TopLeft;
            if (v[r][(c + 1) % 4]) corners |= CornersMask::TopRight;
            if (v[(r + 1) % 4][(c + 1) % 4]) corners |= CornersMask::BottomRight;
            if (v[(r + 1) % 4][c]) corners |= CornersMask::BottomLeft;
            if (corners != 0) tiles.push_back({c, r, TemplateBits(0, corners)});
        }
    return tiles;
}

// Left and Top read the edge at the cell's own index, Right and Bottom the next one. Column 0, row
// 0 reads e[1], e[1], e[0], e[0]: all four sides. Unlike Corners16, a cell with no side is still
// listed.
std::vector<TTemplateTile> Sides16Tiles()
{
    std::vector<TTemplateTile> tiles;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c) {
            const auto& e = kSideEdges;
            int32_t sides = 0;
            if (e[(c + 1) % 4]) sides |= SidesMask::Right;
            if (e[(r + 1) % 4]) sides |= SidesMask::Bottom;
            if (e[c]) sides |= SidesMask::Left;
            if (e[r]) sides |= SidesMask::Top;
            tiles.push_back({c, r, TemplateBits(sides, 0)});
        }
    return tiles;
}

// Every corner needs both sides that flank it.
bool CornersFlanked(int32_t ASides, int32_t ACorners)
{
    // Each corner paired with its flanking sides: BottomRight with Right and Bottom (3),
    // BottomLeft with Bottom and Left (6), TopLeft with Left and Top (12), TopRight with Top and
    // Right (9).
    constexpr std::array<std::array<int32_t, 2>, 4> kFlanks = {{{CornersMask::BottomRight, 3},
                                                                {CornersMask::BottomLeft, 6},
                                                                {CornersMask::TopLeft, 12},
                                                                {CornersMask::TopRight, 9}}};
    for (const auto& [corner, sides] : kFlanks)
        if ((ACorners & corner) && (ASides & sides) != sides) return false;
    return true;
}

std::vector<TTemplateTile> Blob47Tiles()
{
    std::vector<TTemplateTile> tiles;
    int32_t i = 0;
    // Sides outer, corners inner: tiles follow the sides mask, then the corners mask, filling 12
    // columns row by row. The flanked combinations number 47 (1 with no side, 4 with one, 8 with
    // two adjacent, 2 with two opposite, 16 with three, 16 with four), so the 12 x 4 atlas leaves
    // its last cell empty.
    for (int32_t s = 0; s < 16; ++s)
        for (int32_t k = 0; k < 16; ++k) {
            if (!CornersFlanked(s, k)) continue;
            tiles.push_back({i % 12, i / 12, TemplateBits(s, k)});
            ++i;
        }
    return tiles;
}

// One-row strips: (sides, corners) per column.
std::vector<TTemplateTile> StripTiles(std::initializer_list<std::array<int32_t, 2>> AMasks)
{
    std::vector<TTemplateTile> tiles;
    int32_t column = 0;
    for (const auto& [sides, corners] : AMasks) tiles.push_back({column++, 0, TemplateBits(sides, corners)});
    return tiles;
}

std::vector<TTemplateTile> TemplateTiles(TTileTemplate ATemplate)
{
    switch (ATemplate) {
    case TTileTemplate::Corners16: return Corners16Tiles();
    case TTileTemplate::Sides16: return Sides16Tiles();
    case TTileTemplate::Blob47: return Blob47Tiles();
    // Pieces: all sides and corners; nothing; Right and Left; Bottom and Top; all sides without
    // corners.
    case TTileTemplate::PiecesBlob: return StripTiles({{15, 15}, {0, 0}, {5, 0}, {10, 0}, {15, 0}});
    // Corner sets: TopLeft; TopLeft and TopRight; TopLeft and BottomRight; all but BottomRight;
    // all four.
    case TTileTemplate::PiecesCorners: return StripTiles({{0, 4}, {0, 12}, {0, 5}, {0, 14}, {0, 15}});
    // Side sets: none; Right; Right and Bottom; Right and Left; all but Top; all four.
    case TTileTemplate::PiecesSides: return StripTiles({{0, 0}, {1, 0}, {3, 0}, {5, 0}, {7, 0}, {15, 0}});
    case TTileTemplate::Empty: break;
    }
    return {};
}

} // namespace

void TemplateAtlasSize(TTileTemplate ATemplate, int32_t& AColumns, int32_t& ARows)
{
    // Zeroed first, so Empty and any value the switch does not list give 0 x 0.
    AColumns = 0;
    ARows = 0;
    switch (ATemplate) {
    case TTileTemplate::Corners16:
    case TTileTemplate::Sides16: AColumns = 4, ARows = 4; break;
    case TTileTemplate::Blob47: AColumns = 12, ARows = 4; break;
    case TTileTemplate::PiecesBlob:
    case TTileTemplate::PiecesCorners: AColumns = 5, ARows = 1; break;
    case TTileTemplate::PiecesSides: AColumns = 6, ARows = 1; break;
    case TTileTemplate::Empty: break;
    }
}

TTerrainMode TemplateTerrainMode(TTileTemplate ATemplate)
{
    switch (ATemplate) {
    case TTileTemplate::Corners16:
    case TTileTemplate::PiecesCorners: return TTerrainMode::Corners;
    case TTileTemplate::Sides16:
    case TTileTemplate::PiecesSides: return TTerrainMode::Sides;
    // Blob47, PiecesBlob and Empty all fall here.
    default: return TTerrainMode::CornersAndSides;
    }
}

TPeeringBits TemplateBits(int32_t ASidesMask, int32_t ACornersMask)
{
    // 0 is the index of the template's only terrain; unset bits keep what EmptyPeeringBits gives.
    auto set = [](TPeeringBits& ABits, TPeeringBit ABit) { ABits[static_cast<size_t>(ABit)] = 0; };
    TPeeringBits bits = EmptyPeeringBits();
    if (ASidesMask & SidesMask::Right) set(bits, TPeeringBit::Right);
    if (ASidesMask & SidesMask::Bottom) set(bits, TPeeringBit::Bottom);
    if (ASidesMask & SidesMask::Left) set(bits, TPeeringBit::Left);
    if (ASidesMask & SidesMask::Top) set(bits, TPeeringBit::Top);
    if (ACornersMask & CornersMask::BottomRight) set(bits, TPeeringBit::BottomRight);
    if (ACornersMask & CornersMask::BottomLeft) set(bits, TPeeringBit::BottomLeft);
    if (ACornersMask & CornersMask::TopLeft) set(bits, TPeeringBit::TopLeft);
    if (ACornersMask & CornersMask::TopRight) set(bits, TPeeringBit::TopRight);
    return bits;
}

std::unique_ptr<TTileset> BuildTemplateTileset(TTileTemplate ATemplate, const std::string& ATerrainName)
{
    // The unique_ptr frees a half-built tileset when anything below throws.
    auto tileset = TTileset::Create();
    auto set = TTerrainSet::Create(TemplateTerrainMode(ATemplate));
    set->Terrains().push_back(TTerrain::Create(ATerrainName, 0));
    tileset->TerrainSets().push_back(std::move(set));
    // Each template tile becomes a tile info at its own column and row, in set 0 and terrain 0,
    // matching the single set and terrain created above.
    for (const TTemplateTile& tile : TemplateTiles(ATemplate)) {
        TTileInfo& info = tileset->EnsureTile(tile.Column, tile.Row);
        info.TerrainSet = 0;
        info.Terrain = 0;
        info.Bits = tile.Bits;
    }
    return tileset;
}

} // namespace qm
