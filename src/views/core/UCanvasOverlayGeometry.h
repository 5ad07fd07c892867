#pragma once
// What the canvas's document overlays draw, worked out without any window: the 3 x 3 peering
// sub-cells of a tile and the terrains they show, the gaps between sheet cells, the cells that
// hold later frames of animated tiles, the lines and dots of a rectangular grid, the occluder
// polygons of a frame and the isometric plane's label. The view only strokes and fills these.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/UContours.h"
#include "model/UCoreTypes.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;
class TToolContext;
struct TGridDef;
struct TSheetLayout;

// The column bounds L, L + w3, R - w3, R and row bounds T, T + h3, B - h3, B of a cell cut into
// thirds (w3 = max(1, width div 3), h3 likewise).
struct TPeeringSubCells {
    std::array<int32_t, 4> Columns{};
    std::array<int32_t, 4> Rows{};
    // The sub-cell in column AColumn, row ARow (0..2 each), in document pixels.
    TRect Cell(int32_t AColumn, int32_t ARow) const
    {
        return {Columns[static_cast<size_t>(AColumn)], Rows[static_cast<size_t>(ARow)],
                Columns[static_cast<size_t>(AColumn) + 1], Rows[static_cast<size_t>(ARow) + 1]};
    }
};
TPeeringSubCells PeeringSubCells(const TRect& ACell);
// The (column, row) of a peering bit's sub-cell; the centre (1, 1) is the tile's own terrain.
TPoint PeeringSubCellOf(TPeeringBit ABit);

// Terrain index per sub-cell, [row][column]: the tile's terrain in the centre and the terrain of
// each bit the set's mode uses in its sub-cell; -1 where there is none or the index lies outside
// the set's terrains.
using TTerrainTable = std::array<std::array<int32_t, 3>, 3>;
TTerrainTable TileTerrainTable(const TTileInfo& ATile, const TTerrainSet& ASet);

// Sides of a sub-cell that the outline mode draws: those whose neighbour lies outside the table
// or holds another terrain. Nothing for a sub-cell without terrain.
enum TOutlineSide : uint8_t { OutlineLeft = 1, OutlineTop = 2, OutlineRight = 4, OutlineBottom = 8 };
uint8_t TerrainOutlineSides(const TTerrainTable& ATable, int32_t AColumn, int32_t ARow);
// The colour of a terrain's slot, 0 when the slot lies outside the eight slot colours.
TAlphaColor TerrainSlotColor(const TTerrainSet& ASet, int32_t ATerrain);

// Everything of the document outside the sheet's cells, as bands: the top margin, below every
// row, left of every row, and right of every cell. Empty when the sheet has neither spacing
// nor margin (or is no sheet).
std::vector<TRect> SheetGapRects(const TSheetLayout& ASheet, int32_t AWidth, int32_t AHeight);

// The tiles of the tileset whose cell lies on the sheet, in TilePositions order. Entries at a
// column or row past the sheet's last (the sheet was made smaller after they were made) lie
// outside the document: the overlays show nothing of them.
std::vector<TPoint> SheetTilePositions(const TTileset& ATileset, const TSheetLayout& ASheet);

// A sheet cell that shows frame Frame (counted from 1) of the animated tile to its left.
struct TTileFrameCell {
    TRect Cell;
    int32_t Frame = 0;
};
// For every tile of the tileset with more than one frame, the cells right of it in the same
// row that its later frames occupy, stopping at the sheet's last column.
std::vector<TTileFrameCell> TileFrameCells(const TTileset& ATileset, const TSheetLayout& ASheet);

// The first and last grid line index of one axis: Floor(-AOffset / ACell) to
// Ceil((ASize - AOffset) / ACell).
struct TGridIndexRange {
    int32_t First = 0;
    int32_t Last = -1;
};
TGridIndexRange GridIndexRange(int32_t ACell, int32_t AOffset, int32_t ASize);
// A grid shows when it is visible and its smaller cell side covers at least 4 device pixels.
bool GridShowsAtZoom(const TGridDef& AGrid, double AZoom);

// The occluder polygons the canvas shows for frame AFrame, in document pixels: in a tileset
// document the occluders of every sheet cell (rows outer, columns inner) from ASource (None
// counts as Alpha), offset to the cell; otherwise the alpha occluders of the frame over the
// whole document.
std::vector<TPolygon> CanvasOccluders(const TSpriteDocument& ADocument, int32_t AFrame, TOccluderSource ASource,
                                      int32_t ATolerance);

// The tileset the overlays show: the context's preview tileset while one is set and the
// document has a tileset, else the document's; null for a document without one.
const TTileset* ShownTileset(const TSpriteDocument& ADocument, const TToolContext* AContext);

// The translated "%s · livello %d" with the plane's translated name.
std::string IsoPlaneLabel(TIsoPlane APlane, int32_t ALevel);

} // namespace qm
