/*
 * Implements the map tools other than the brush and the eraser, plus the selection helpers. The
 * shape, bucket and terrain tools open a map stroke on the press, write cells into the working map
 * through Stamp or terrain painting, and end the stroke with a translated description. The shape
 * and terrain tools restore the stroke's starting map before every redraw. The picker and the
 * select tool share TMapRectDragTool, which tracks a dragged cell rectangle and hands it to
 * ShowDrag; they change only the context's rectangles and brush, never the map.
 * CreateMapToolRegistry registers all eight tools in toolbox order.
 */
#include "tilemaps/UMapTools.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/UMapTerrain.h"
#include "tilemaps/UMapBrushTool.h"
#include "tilemaps/UMapToolContext.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"

namespace qm {

namespace {

// This is the key code TMapSelectTool::KeyDown compares against to clear the selected cells.
constexpr uint16_t kDeleteKey = 46;

// Gives the map's cell rectangle, or an empty rectangle for null. Intersecting with it keeps loops
// from addressing cells outside the map.
TRect MapBounds(const TTileMap* AMap) { return AMap ? TRect{0, 0, AMap->Width(), AMap->Height()} : TRect{}; }

} // namespace

void ClearMapSelection(TMapToolContext& AMap, const std::string& ADescription)
{
    // The selection is checked before BeginStroke, so an empty selection opens no stroke and
    // leaves no undo step.
    if (AMap.Selection().IsEmpty() || !AMap.BeginStroke()) return;
    TTileMap& map = *AMap.Working();
    // The select tool does not clip the selection while it is dragged, so it may reach past the
    // map and is clipped here.
    const TRect area = AMap.Selection().Intersect(MapBounds(&map));
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x) {
            map.SetCell(x, y, TMapCell::Empty());
            map.SetCellTerrain(x, y, -1);
        }
    AMap.EndStroke(true, ADescription);
}

bool CopyMapSelection(TMapToolContext& AMap)
{
    const TTileMap* map = AMap.CurrentMap();
    if (!map || AMap.Selection().IsEmpty()) return false;
    // CurrentMap means that during a stroke the brush copies the uncommitted working cells.
    AMap.SetBrush(TMapPattern::FromMap(*map, AMap.Selection()));
    return true;
}

void SelectWholeMap(TMapToolContext& AMap) { AMap.SetSelection(MapBounds(AMap.CurrentMap())); }

// ---- Line and rectangle ----------------------------------------------------------------------

TMapShapeTool::TMapShapeTool(TToolContext& AContext, TMapToolContext& AMap, TMapShapeKind AKind)
    : TMapToolBase(AContext, AMap, AKind == TMapShapeKind::Line ? "map-line" : "map-rect",
                   AKind == TMapShapeKind::Line ? TrNoop("Linea della mappa") : TrNoop("Rettangolo della mappa")),
      FKind(AKind)
{
    // The shape tools get the random and scatter options but no flip options.
    AddMapOptions(false);
}

void TMapShapeTool::PointerDown(const TToolPointer& P)
{
    if (!FMap.BeginStroke()) return;
    // Erase is decided once, at the press, from the button; later moves keep that mode.
    FErase = IsErase(P);
    FStart = FMap.CellAt(P);
    // The press stamps the start cell at once, so a click without moving still draws one cell.
    DrawTo(FStart);
}

void TMapShapeTool::PointerMove(const TToolPointer& P)
{
    if (FMap.InStroke()) DrawTo(FMap.CellAt(P));
}

void TMapShapeTool::PointerUp(const TToolPointer& P)
{
    if (!FMap.InStroke()) return;
    // The release position is drawn before committing, so the shape ends exactly where the pointer
    // was let go.
    DrawTo(FMap.CellAt(P));
    FMap.EndStroke(true, FKind == TMapShapeKind::Rectangle ? Translate("Rettangolo della mappa")
                                                             : Translate("Linea della mappa"));
}

void TMapShapeTool::DrawTo(const TPoint& ACell)
{
    // Every redraw starts from the stroke's starting map, so shrinking the drag leaves no cells
    // from earlier pointer positions. Stamping is anchored at FStart, so the brush pattern lines
    // up with the pressed cell.
    FMap.RestoreWorking();
    if (FKind == TMapShapeKind::Rectangle) {
        // Cells outside the map take no stamp, so only the part inside is walked.
        const TRect area = SpanRect(FStart, ACell).Intersect(MapBounds(FMap.Working()));
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            for (int32_t x = area.Left; x < area.Right; ++x) Stamp(x, y, FStart, FErase);
    } else {
        // Line cells may fall outside the map; Stamp leaves those alone.
        for (const TPoint& cell : LineCells(FStart, ACell)) Stamp(cell.X, cell.Y, FStart, FErase);
    }
    FMap.UpdatePreview();
}

// ---- Bucket ------------------------------------------------------------------------------------

TMapBucketTool::TMapBucketTool(TToolContext& AContext, TMapToolContext& AMap)
    : TMapToolBase(AContext, AMap, "map-bucket", TrNoop("Secchiello della mappa"))
{
    // The contiguous option is on by default.
    FContiguous = AddOption(TToolOption::CreateToggle("contiguous", TrNoop("Contiguo"), true));
    AddMapOptions(false);
}

void TMapBucketTool::PointerDown(const TToolPointer& P)
{
    if (!FMap.BeginStroke()) return;
    const TPoint cell = FMap.CellAt(P);
    const bool erase = IsErase(P);
    // The clicked cell is the anchor, so the brush pattern tiles outward from it. The whole fill
    // is one stroke and one undo step taken on the press.
    for (const TPoint& c : MapFillRegion(*FMap.Working(), cell.X, cell.Y, FContiguous->AsBoolean()))
        Stamp(c.X, c.Y, cell, erase);
    FMap.EndStroke(true, Translate("Secchiello della mappa"));
}

// ---- Picker and select ---------------------------------------------------------------------

void TMapRectDragTool::PointerDown(const TToolPointer& P)
{
    if (!FMap.HasMap()) return;
    FActive = true;
    FStart = FMap.CellAt(P);
    // The press shows a single-cell rectangle before any movement.
    ShowDrag(SpanRect(FStart, FStart));
}

void TMapRectDragTool::PointerMove(const TToolPointer& P)
{
    if (FActive) ShowDrag(SpanRect(FStart, FMap.CellAt(P)));
}

bool TMapRectDragTool::EndDrag(const TToolPointer& P, TRect& ARect)
{
    if (!FActive) return false;
    // The flag is cleared first, so a second release without a press returns false.
    FActive = false;
    // The rectangle is clipped to the current map and can be empty when the drag lay wholly
    // outside it.
    ARect = SpanRect(FStart, FMap.CellAt(P)).Intersect(MapBounds(FMap.CurrentMap()));
    return true;
}

TMapPickerTool::TMapPickerTool(TToolContext& AContext, TMapToolContext& AMap)
    : TMapRectDragTool(AContext, AMap, "map-picker", TrNoop("Contagocce della mappa"))
{
}

void TMapPickerTool::ShowDrag(const TRect& ARect) { FMap.SetPickRect(ARect); }

void TMapPickerTool::PointerUp(const TToolPointer& P)
{
    TRect area;
    if (!EndDrag(P, area)) return;
    // The pick rectangle is hidden even when nothing gets picked below.
    FMap.SetPickRect({});
    const TTileMap* map = FMap.CurrentMap();
    if (!map || area.IsEmpty()) return;
    FMap.SetBrush(TMapPattern::FromMap(*map, area));
    // The status reports the clipped size, the same size as the new brush.
    FContext.ShowStatus(TranslateFmt("Pennello: %d × %d celle", area.Width(), area.Height()));
    // Asks the host, through OnRequestTool, to switch to the brush; nothing happens when no
    // callback is set.
    FMap.RequestTool("map-brush");
}

void TMapPickerTool::Cancel()
{
    FActive = false;
    FMap.SetPickRect({});
}

TMapSelectTool::TMapSelectTool(TToolContext& AContext, TMapToolContext& AMap)
    : TMapRectDragTool(AContext, AMap, "map-select", TrNoop("Selezione della mappa"))
{
}

void TMapSelectTool::ShowDrag(const TRect& ARect) { FMap.SetSelection(ARect); }

void TMapSelectTool::PointerUp(const TToolPointer& P)
{
    TRect area;
    // The clipped rectangle replaces the unclipped one shown during the drag.
    if (EndDrag(P, area)) FMap.SetSelection(area);
}

bool TMapSelectTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    // Without a selection, Escape and Delete fall through unhandled, so other handlers can take
    // them.
    if (FMap.Selection().IsEmpty()) return false;
    if (AKey == ToolKeys::Escape) {
        FMap.SetSelection({});
        return true;
    }
    if (AKey == kDeleteKey) {
        ClearMapSelection(FMap, Translate("Svuota la selezione della mappa"));
        return true;
    }
    return false;
}

// ---- Terrain brush -----------------------------------------------------------------------------

TMapTerrainTool::TMapTerrainTool(TToolContext& AContext, TMapToolContext& AMap)
    : TMapToolBase(AContext, AMap, "map-terrain", TrNoop("Pennello di terreno"))
{
    // Choice 0 is Connetti and choice 1 is Percorso; Repaint passes Value() == 1 as the path flag.
    FMode = AddOption(TToolOption::CreateChoice("mode", TrNoop("Modalità"),
                                                {TrNoop("Connetti"), TrNoop("Percorso")}, 0));
}

TPoint TMapTerrainTool::PositionOf(const TToolPointer& P) const
{
    // FCorners is fixed at the press, so a whole stroke works either in vertices or in cells.
    return FCorners ? FMap.VertexAt(P) : FMap.CellAt(P);
}

void TMapTerrainTool::Add(const TPoint& APosition)
{
    // insert reports true only for a new position, so FPoints gets each position once, in the
    // order first reached.
    if (FReached.insert({APosition.X, APosition.Y}).second) FPoints.push_back(APosition);
}

void TMapTerrainTool::PointerDown(const TToolPointer& P)
{
    if (!FMap.HasMap()) return;
    if (!FContext.TerrainChosen()) {
        FContext.ShowRefusal(Translate("Crea prima un terreno nel pannello Terreni"), TToolContext::NoTerrainChosen);
        return;
    }
    if (!FMap.BeginStroke()) return;
    const auto& sets = FMap.WorkingTileset()->TerrainSets();
    // An index outside the tileset's terrain sets is treated as not being in corner mode.
    const auto set = static_cast<size_t>(FContext.TerrainSet());
    FCorners = set < sets.size() && sets[set]->Mode() == TTerrainMode::Corners;
    FErase = IsErase(P);
    FPoints.clear();
    FReached.clear();
    FLast = PositionOf(P);
    Add(FLast);
    Repaint();
}

void TMapTerrainTool::PointerMove(const TToolPointer& P)
{
    if (!FMap.InStroke()) return;
    const TPoint position = PositionOf(P);
    // Moves inside the same cell or vertex cost no repaint.
    if (position == FLast) return;
    // The line from the last position fills the gaps when the pointer jumps several cells between
    // events. Its first point repeats FLast, which Add ignores.
    for (const TPoint& p : LineCells(FLast, position)) Add(p);
    FLast = position;
    Repaint();
}

void TMapTerrainTool::PointerUp(const TToolPointer&)
{
    // The point lists are cleared whether or not a stroke was still open, such as after a refused
    // repaint.
    if (FMap.InStroke()) FMap.EndStroke(true, Translate("Pennello di terreno"));
    FPoints.clear();
    FReached.clear();
}

void TMapTerrainTool::Repaint()
{
    // All points are painted again on the restored map each time, so the result depends only on
    // the full point list, not on earlier repaints.
    FMap.RestoreWorking();
    try {
        PaintMapTerrain(*FMap.Working(), FMap.WorkingTileset(), FContext.TerrainSet(),
                        FErase ? -1 : FContext.Terrain(), FPoints, FMode->Value() == 1);
    } catch (const ESpriteError& e) {
        // A terrain the map cannot store: the stroke is dropped and the reason shown.
        FMap.EndStroke(false, {});
        FPoints.clear();
        FReached.clear();
        // ShowRefusal receives a test that answers true while the tool context still holds the
        // same terrain set and terrain that were refused.
        FContext.ShowRefusal(e.what(), [set = FContext.TerrainSet(), terrain = FContext.Terrain()](const TToolContext& AContext) {
            return AContext.TerrainSet() == set && AContext.Terrain() == terrain;
        });
        // Returning here skips UpdatePreview, since EndStroke already closed the stroke.
        return;
    }
    FMap.UpdatePreview();
}

// ---- Registry ----------------------------------------------------------------------------------

std::unique_ptr<TToolRegistry> CreateMapToolRegistry(TToolContext& AContext, TMapToolContext& AMap)
{
    // The brush and eraser tools come from UMapBrushTool.h; the rest are defined above.
    auto registry = TToolRegistry::CreateEmpty();
    registry->Register(std::make_shared<TMapBrushTool>(AContext, AMap), 0, "pencil", u'B', {});
    registry->Register(std::make_shared<TMapEraserTool>(AContext, AMap), 0, "eraser", u'E', {});
    registry->Register(std::make_shared<TMapBucketTool>(AContext, AMap), 0, "bucket", u'G', {});
    registry->Register(std::make_shared<TMapPickerTool>(AContext, AMap), 0, "eyedropper", u'I', {});
    registry->Register(std::make_shared<TMapShapeTool>(AContext, AMap, TMapShapeKind::Line), 1, "line", u'L', {});
    registry->Register(std::make_shared<TMapShapeTool>(AContext, AMap, TMapShapeKind::Rectangle), 1, "rectangle",
                       u'R', {});
    registry->Register(std::make_shared<TMapSelectTool>(AContext, AMap), 2, "select-rect", u'M', {});
    registry->Register(std::make_shared<TMapTerrainTool>(AContext, AMap), 3, "panel-terrains", u'T', {});
    return registry;
}

} // namespace qm
