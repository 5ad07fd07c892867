#include "views/core/UCanvasOverlayGeometry.h"

#include <algorithm>
#include <cmath>

#include "algorithms/UOccluders.h"
#include "model/UGridSettings.h"
#include "model/ULocalization.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

TPeeringSubCells PeeringSubCells(const TRect& ACell)
{
    const int32_t w3 = std::max(1, ACell.Width() / 3);
    const int32_t h3 = std::max(1, ACell.Height() / 3);
    TPeeringSubCells cells;
    cells.Columns = {ACell.Left, ACell.Left + w3, ACell.Right - w3, ACell.Right};
    cells.Rows = {ACell.Top, ACell.Top + h3, ACell.Bottom - h3, ACell.Bottom};
    return cells;
}

TPoint PeeringSubCellOf(TPeeringBit ABit)
{
    switch (ABit) {
    case TPeeringBit::Right: return {2, 1};
    case TPeeringBit::BottomRight: return {2, 2};
    case TPeeringBit::Bottom: return {1, 2};
    case TPeeringBit::BottomLeft: return {0, 2};
    case TPeeringBit::Left: return {0, 1};
    case TPeeringBit::TopLeft: return {0, 0};
    case TPeeringBit::Top: return {1, 0};
    case TPeeringBit::TopRight: return {2, 0};
    }
    return {1, 1};
}

TTerrainTable TileTerrainTable(const TTileInfo& ATile, const TTerrainSet& ASet)
{
    TTerrainTable table;
    for (auto& row : table) row.fill(-1);
    const int32_t count = static_cast<int32_t>(ASet.Terrains().size());
    const auto valid = [count](int32_t ATerrain) { return ATerrain >= 0 && ATerrain < count ? ATerrain : -1; };
    table[1][1] = valid(ATile.Terrain);
    for (int32_t b = 0; b < 8; ++b) {
        const auto bit = static_cast<TPeeringBit>(b);
        if (!TerrainModeUsesBit(ASet.Mode(), bit)) continue;
        const TPoint cell = PeeringSubCellOf(bit);
        table[static_cast<size_t>(cell.Y)][static_cast<size_t>(cell.X)] = valid(ATile.Bits[static_cast<size_t>(b)]);
    }
    return table;
}

uint8_t TerrainOutlineSides(const TTerrainTable& ATable, int32_t AColumn, int32_t ARow)
{
    const int32_t terrain = ATable[static_cast<size_t>(ARow)][static_cast<size_t>(AColumn)];
    if (terrain < 0) return 0;
    const auto differs = [&](int32_t AC, int32_t AR) {
        if (AC < 0 || AC > 2 || AR < 0 || AR > 2) return true;
        return ATable[static_cast<size_t>(AR)][static_cast<size_t>(AC)] != terrain;
    };
    uint8_t sides = 0;
    if (differs(AColumn - 1, ARow)) sides |= OutlineLeft;
    if (differs(AColumn, ARow - 1)) sides |= OutlineTop;
    if (differs(AColumn + 1, ARow)) sides |= OutlineRight;
    if (differs(AColumn, ARow + 1)) sides |= OutlineBottom;
    return sides;
}

TAlphaColor TerrainSlotColor(const TTerrainSet& ASet, int32_t ATerrain)
{
    if (ATerrain < 0 || ATerrain >= static_cast<int32_t>(ASet.Terrains().size())) return 0;
    const int32_t slot = ASet.Terrains()[static_cast<size_t>(ATerrain)].Color;
    return slot >= 0 && slot < static_cast<int32_t>(SlotColors.size()) ? SlotColors[static_cast<size_t>(slot)] : 0;
}

std::vector<TRect> SheetGapRects(const TSheetLayout& ASheet, int32_t AWidth, int32_t AHeight)
{
    std::vector<TRect> gaps;
    if (!ASheet.IsSheet() || (ASheet.Spacing <= 0 && ASheet.Margin <= 0)) return gaps;
    gaps.push_back({0, 0, AWidth, ASheet.Margin});
    for (int32_t row = 0; row < ASheet.Rows; ++row) {
        const TRect first = ASheet.CellRect(0, row);
        const int32_t below = row + 1 < ASheet.Rows ? first.Bottom + ASheet.Spacing : AHeight;
        gaps.push_back({0, first.Bottom, AWidth, below});
        gaps.push_back({0, first.Top, ASheet.Margin, first.Bottom});
        for (int32_t column = 0; column < ASheet.Columns; ++column) {
            const TRect cell = ASheet.CellRect(column, row);
            const int32_t next = column + 1 < ASheet.Columns ? cell.Right + ASheet.Spacing : AWidth;
            gaps.push_back({cell.Right, first.Top, next, first.Bottom});
        }
    }
    // Bands that cover nothing (no spacing, or a document no larger than the sheet) are dropped.
    std::erase_if(gaps, [](const TRect& r) { return r.IsEmpty(); });
    return gaps;
}

std::vector<TPoint> SheetTilePositions(const TTileset& ATileset, const TSheetLayout& ASheet)
{
    std::vector<TPoint> positions;
    if (!ASheet.IsSheet()) return positions;
    for (const TPoint& position : ATileset.TilePositions())
        if (position.X >= 0 && position.X < ASheet.Columns && position.Y >= 0 && position.Y < ASheet.Rows)
            positions.push_back(position);
    return positions;
}

std::vector<TTileFrameCell> TileFrameCells(const TTileset& ATileset, const TSheetLayout& ASheet)
{
    std::vector<TTileFrameCell> cells;
    for (const TPoint& position : SheetTilePositions(ATileset, ASheet)) {
        const TTileInfo* tile = ATileset.Tile(position.X, position.Y);
        if (!tile) continue;
        for (int32_t k = 1; k < tile->Frames && position.X + k < ASheet.Columns; ++k)
            cells.push_back({ASheet.CellRect(position.X + k, position.Y), k + 1});
    }
    return cells;
}

TGridIndexRange GridIndexRange(int32_t ACell, int32_t AOffset, int32_t ASize)
{
    if (ACell < 1) return {};
    return {FloorInt(static_cast<double>(-AOffset) / ACell), CeilInt(static_cast<double>(ASize - AOffset) / ACell)};
}

bool GridShowsAtZoom(const TGridDef& AGrid, double AZoom)
{
    return AGrid.Visible && std::min(AGrid.CellWidth, AGrid.CellHeight) * AZoom >= 4;
}

std::vector<TPolygon> CanvasOccluders(const TSpriteDocument& ADocument, int32_t AFrame, TOccluderSource ASource,
                                      int32_t ATolerance)
{
    std::vector<TPolygon> polygons;
    const TSheetLayout& sheet = ADocument.Sheet();
    if (ADocument.IsTileset() && sheet.IsSheet()) {
        const TOccluderSource source = ASource == TOccluderSource::None ? TOccluderSource::Alpha : ASource;
        for (int32_t row = 0; row < sheet.Rows; ++row)
            for (int32_t column = 0; column < sheet.Columns; ++column) {
                const TRect cell = sheet.CellRect(column, row);
                for (TPolygon& polygon : TileOccluders(ADocument, column, row, source, ATolerance)) {
                    for (TPoint& p : polygon) p = {p.X + cell.Left, p.Y + cell.Top};
                    polygons.push_back(std::move(polygon));
                }
            }
        return polygons;
    }
    if (AFrame < 0 || AFrame >= ADocument.FrameCount()) return polygons;
    return AlphaOccluders(ADocument, AFrame, ADocument.Bounds(), ATolerance);
}

const TTileset* ShownTileset(const TSpriteDocument& ADocument, const TToolContext* AContext)
{
    if (!ADocument.IsTileset()) return nullptr;
    if (AContext && AContext->PreviewTileset()) return AContext->PreviewTileset();
    return ADocument.Tileset();
}

std::string IsoPlaneLabel(TIsoPlane APlane, int32_t ALevel)
{
    std::string name;
    switch (APlane) {
    case TIsoPlane::Left: name = Translate("Piano sinistro"); break;
    case TIsoPlane::Right: name = Translate("Piano destro"); break;
    case TIsoPlane::Top: name = Translate("Piano superiore"); break;
    }
    return TranslateFmt("%s · livello %d", name, ALevel);
}

} // namespace qm
