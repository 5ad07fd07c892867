/*
 * The map brush and the map eraser share one stroke. Pointer down opens the stroke and stamps the
 * start cell, each move stamps every cell on the line from the last cell reached, and pointer up
 * commits the stroke under a name that depends on whether it erased.
 */
#include "tilemaps/UMapBrushTool.h"

#include "model/ULocalization.h"
#include "tilemaps/UMapToolContext.h"

namespace qm {

TMapBrushTool::TMapBrushTool(TToolContext& AContext, TMapToolContext& AMap)
    : TMapBrushTool(AContext, AMap, "map-brush", TrNoop("Pennello della mappa"), false)
{
}

TMapBrushTool::TMapBrushTool(TToolContext& AContext, TMapToolContext& AMap, std::string AId, std::string AName,
                             bool AAlwaysErase)
    : TMapToolBase(AContext, AMap, std::move(AId), std::move(AName)), FAlwaysErase(AAlwaysErase)
{
    if (!AAlwaysErase) AddMapOptions(true);
}

void TMapBrushTool::PointerDown(const TToolPointer& P)
{
    // When no stroke can begin, nothing happens; the later move and up events then find no stroke
    // and return.
    if (!FMap.BeginStroke()) return;
    FErase = FAlwaysErase || IsErase(P);
    // The anchor fixes the brush pattern's origin for the whole stroke, so pattern offsets are
    // measured from the first cell.
    FAnchor = FMap.CellAt(P);
    FLast = FAnchor;
    Stamp(FAnchor.X, FAnchor.Y, FAnchor, FErase);
    FMap.UpdatePreview();
}

void TMapBrushTool::PointerMove(const TToolPointer& P)
{
    if (!FMap.InStroke()) return;
    const TPoint cell = FMap.CellAt(P);
    if (cell == FLast) return;
    // LineCells includes both ends, so no cell is skipped when the pointer jumps several cells.
    // The last cell reached is stamped again.
    for (const TPoint& c : LineCells(FLast, cell)) Stamp(c.X, c.Y, FAnchor, FErase);
    FLast = cell;
    FMap.UpdatePreview();
}

void TMapBrushTool::PointerUp(const TToolPointer&)
{
    if (!FMap.InStroke()) return;
    FMap.EndStroke(true, FErase ? Translate("Cancella dalla mappa") : Translate("Pennello della mappa"));
}

TMapEraserTool::TMapEraserTool(TToolContext& AContext, TMapToolContext& AMap)
    : TMapBrushTool(AContext, AMap, "map-eraser", TrNoop("Gomma della mappa"), true)
{
}

} // namespace qm
