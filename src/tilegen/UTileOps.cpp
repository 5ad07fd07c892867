/*
 * Implements TTileOps on top of the document, its history and the tile generator. GenerateTiles
 * builds a plan and pairs each target bit pattern with an existing tile or a free cell. It also
 * grows the sheet if needed, all before touching anything, then writes pixels and tile infos
 * inside one TStructureCommand. CopyTransformed and GenerateTiles edit a clone of the tileset and
 * install it with SetTileset at the end; CollisionsFromAlpha goes through TTilesetOps::Edit. Every
 * refusal throws ESpriteError before FHistory.Execute runs, so a failed call leaves no history
 * step.
 */
#include "tilegen/UTileOps.h"

#include <algorithm>
#include <memory>

#include "algorithms/UCompositor.h"
#include "algorithms/UContours.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"
#include "tilegen/UTileGenerator.h"
#include "tools/UTilesetOps.h"

namespace qm {

namespace {

// Throws a translated ESpriteError when the document has no tileset; the operations below call it
// before any change.
const TTileset& RequireTileset(const TSpriteDocument& ADocument)
{
    const TTileset* tileset = ADocument.Tileset();
    if (!tileset) throw ESpriteError(Translate("Il documento non è un tileset"));
    return *tileset;
}

// A cell counts as a later frame when FrameOwner names an owning cell, that is when the owner's X
// is not negative.
bool IsLaterFrame(const TTileset& ATileset, TPoint ACell) { return ATileset.FrameOwner(ACell.X, ACell.Y).X >= 0; }

bool InSheet(const TSheetLayout& ASheet, TPoint ACell)
{
    return ACell.X >= 0 && ACell.X < ASheet.Columns && ACell.Y >= 0 && ACell.Y < ASheet.Rows;
}

// One tile to write: its peering bits and its cell.
struct TDestination {
    TPeeringBits Target;
    TPoint Cell;
};

} // namespace

// Row-major scan of every sheet cell; without a tileset no cell counts as a later frame, so only
// blankness decides.
std::vector<TPoint> TTileOps::DrawnTiles() const
{
    std::vector<TPoint> cells;
    const TTileset* tileset = FDocument.Tileset();
    const TSheetLayout& sheet = FDocument.Sheet();
    for (int32_t row = 0; row < sheet.Rows; ++row)
        for (int32_t column = 0; column < sheet.Columns; ++column) {
            if (tileset && IsLaterFrame(*tileset, {column, row})) continue;
            if (!CellIsBlank(FDocument, column, row)) cells.push_back({column, row});
        }
    return cells;
}

bool TTileOps::CellIsFree(int32_t AColumn, int32_t ARow) const { return TTileCellUses(FDocument).IsFree({AColumn, ARow}); }

int32_t TTileOps::GenerateTiles(int32_t ASet, bool AReplace)
{
    const TTileset& tileset = RequireTileset(FDocument);
    const TSheetLayout sheet = FDocument.Sheet();
    TGeneratorPlan plan;
    std::string error;
    if (!BuildGeneratorPlan(&tileset, ASet, sheet.CellWidth, sheet.CellHeight, plan, error)) throw ESpriteError(error);
    const TTerrainMode mode = tileset.TerrainSets()[static_cast<size_t>(ASet)]->Mode();

    std::vector<TDestination> destinations;
    std::vector<TPeeringBits> missing;
    const std::vector<TPoint> positions = tileset.TilePositions();
    // The first position in TilePositions order whose tile holds exactly these bits stands for the
    // target; a target with no such tile goes to missing and later takes a free cell.
    for (const TPeeringBits& target : plan.Targets) {
        // A record left on a later frame is no tile of its own: its frame's pixels stay.
        const auto found = std::find_if(positions.begin(), positions.end(), [&](const TPoint& ACell) {
            return !IsLaterFrame(tileset, ACell) && TileHasBits(tileset.Tile(ACell.X, ACell.Y), ASet, mode, target);
        });
        if (found == positions.end()) {
            missing.push_back(target);
            continue;
        }
        // A piece cell is never overwritten, whatever AReplace says. A matching cell that is still
        // blank is filled even without AReplace; only a drawn one is skipped then.
        const bool isPiece = std::find(plan.Pieces.begin(), plan.Pieces.end(), *found) != plan.Pieces.end();
        if (isPiece || (!AReplace && !CellIsBlank(FDocument, found->X, found->Y))) continue;
        destinations.push_back({target, *found});
    }

    // Free cells are gathered row by row, so missing targets fill the existing sheet from the
    // top-left first, in plan order.
    std::vector<TPoint> freeCells;
    const TTileCellUses uses(FDocument);
    for (int32_t row = 0; row < sheet.Rows; ++row)
        for (int32_t column = 0; column < sheet.Columns; ++column)
            if (uses.IsFree({column, row})) freeCells.push_back({column, row});
    TSheetLayout grown = sheet;
    if (freeCells.size() < missing.size()) {
        const int64_t lacking = static_cast<int64_t>(missing.size() - freeCells.size());
        // Rows to add, rounded up: 7 lacking cells on a 5-column sheet give (7 + 4) / 5 = 2 rows.
        const int64_t addedRows = (lacking + sheet.Columns - 1) / sheet.Columns;
        // The row count is capped at INT32_MAX before the cast; the height check below then
        // refuses a sheet taller than TPixelBuffer::kMaxSide, still before anything is written.
        grown = TSheetLayout::Unchecked(sheet.CellWidth, sheet.CellHeight, sheet.Columns,
                                        static_cast<int32_t>(std::min<int64_t>(sheet.Rows + addedRows, INT32_MAX)),
                                        sheet.Spacing, sheet.Margin);
        if (grown.SheetHeight() > TPixelBuffer::kMaxSide)
            throw ESpriteError(Translate("Non c'è spazio per le tile da generare: il tileset sarebbe troppo alto"));
        // The new rows' cells come after the old free ones, so they are used only once the old
        // ones run out.
        for (int32_t row = sheet.Rows; row < grown.Rows; ++row)
            for (int32_t column = 0; column < grown.Columns; ++column) freeCells.push_back({column, row});
    }
    // After growing there are at least as many free cells as missing targets, so freeCells[i]
    // exists for each i.
    for (size_t i = 0; i < missing.size(); ++i) destinations.push_back({missing[i], freeCells[i]});
    // Nothing to write: no history step is recorded.
    if (destinations.empty()) return 0;

    // The command captures copies of destinations, plan, sheet, grown and mode, so it does not
    // depend on this call's locals.
    FHistory.Execute(std::make_unique<TStructureCommand>(FDocument, Translate("Genera le tile"), [=, this]() {
        const int32_t layers = FDocument.LayerCount();
        // Every image comes from the pieces as they were drawn, before any is written.
        std::vector<std::unique_ptr<TPixelBuffer>> images;
        // Images are stored destination by destination, one per layer, each made from that layer's
        // frame-0 cel: destination d, layer l sits at d * layers + l, the index the paste loop
        // reads.
        images.reserve(destinations.size() * static_cast<size_t>(layers));
        for (const TDestination& destination : destinations)
            for (int32_t layer = 0; layer < layers; ++layer)
                images.push_back(GenerateTileImage(FDocument.Cel(layer, 0), sheet, mode, plan, destination.Target));

        // Cloned before the resize path clears the tileset with SetTileset(nullptr); the clone
        // collects every change and is installed once at the end.
        auto copy = FDocument.Tileset()->Clone();
        if (grown.Rows != sheet.Rows) {
            FDocument.SetTileset(nullptr);
            FDocument.SetSheet(TSheetLayout::None());
            // The tileset and sheet are detached before the resize and the grown sheet set after
            // it. Anchored top-left, old cells keep their coordinates and the added rows appear at
            // the bottom, where the new free cells were placed.
            FDocument.Resize(grown.SheetWidth(), grown.SheetHeight(), TCanvasAnchor::TopLeft);
            FDocument.SetSheet(grown);
        }
        for (size_t d = 0; d < destinations.size(); ++d) {
            const TDestination& destination = destinations[d];
            // grown equals sheet when no rows were added, so its CellRect serves both cases.
            const TRect rect = grown.CellRect(destination.Cell.X, destination.Cell.Y);
            for (int32_t layer = 0; layer < layers; ++layer)
                FDocument.Cel(layer, 0).Paste(*images[d * static_cast<size_t>(layers) + static_cast<size_t>(layer)],
                                              rect.Left, rect.Top, false);
            TTileInfo& info = copy->EnsureTile(destination.Cell.X, destination.Cell.Y);
            info.TerrainSet = ASet;
            info.Terrain = plan.Terrain;
            // Bits the mode does not use are reset to -1, so a rewritten tile keeps no stale bits.
            for (size_t bit = 0; bit < info.Bits.size(); ++bit)
                info.Bits[bit] = TerrainModeUsesBit(mode, static_cast<TPeeringBit>(bit)) ? destination.Target[bit] : -1;
        }
        FDocument.SetTileset(copy.get());
        // Each layer is reported changed over the whole document bounds, since the pastes may be
        // scattered and the sheet may have grown.
        for (int32_t layer = 0; layer < layers; ++layer) FDocument.NotifyPixelsChanged(layer, 0, FDocument.Bounds());
    }));
    // Counts both rewritten matches and newly placed missing tiles.
    return static_cast<int32_t>(destinations.size());
}

void TTileOps::CopyTransformed(TPoint AFrom, TPoint ATo, TTileTransform ATransform)
{
    RequireTileset(FDocument);
    const TSheetLayout sheet = FDocument.Sheet();
    // Quarter turns of non-square cells are refused here, before anything changes, as are cells
    // outside the sheet.
    if (!CanTransformTile(sheet.CellWidth, sheet.CellHeight, ATransform))
        throw ESpriteError(Translate("Le rotazioni di 90° vogliono tile quadrate"));
    if (!InSheet(sheet, AFrom) || !InSheet(sheet, ATo)) throw ESpriteError(Translate("La tile è fuori dal tileset"));

    // A tile turned in place stays the tile it was: an animated one keeps its frames and their
    // durations, and each frame's cell (those inside the sheet) is turned with it. A copy into
    // another cell is the picture of frame 0 alone: one frame of 100 ms.
    const bool inPlace = AFrom == ATo;
    // Frames are consecutive columns in the same row, clamped to the columns left: Frames 4 at
    // column 6 of an 8-column sheet gives clamp(4, 1, 2) = 2 cells.
    int32_t cells = 1;
    if (const TTileInfo* source = FDocument.Tileset()->Tile(AFrom.X, AFrom.Y); source && inPlace)
        cells = std::clamp(source->Frames, 1, sheet.Columns - AFrom.X);

    FHistory.Execute(std::make_unique<TStructureCommand>(FDocument, Translate("Copia trasformata"), [=, this]() {
        for (int32_t k = 0; k < cells; ++k) {
            const TRect from = sheet.CellRect(AFrom.X + k, AFrom.Y);
            const TRect to = sheet.CellRect(ATo.X + k, ATo.Y);
            for (int32_t layer = 0; layer < FDocument.LayerCount(); ++layer) {
                TPixelBuffer& cel = FDocument.Cel(layer, 0);
                // A layer where CopyRect yields nothing is skipped; the other layers are still
                // turned and notified.
                const std::unique_ptr<TPixelBuffer> piece = cel.CopyRect(from);
                if (!piece) continue;
                // The turned buffer keeps the cell size: mirrors and the half turn keep width and
                // height, and quarter turns only get past the check above on square cells.
                cel.Paste(*TransformTileBuffer(*piece, ATransform), to.Left, to.Top, false);
                FDocument.NotifyPixelsChanged(layer, 0, to);
            }
        }
        auto copy = FDocument.Tileset()->Clone();
        // Tile info is read from the clone, so the source's bits and polygons are transformed with
        // the same ATransform as its pixels.
        if (const TTileInfo* source = copy->Tile(AFrom.X, AFrom.Y)) {
            // Read the source whole first: with the same cell it is the target as well.
            auto turned = source->Clone();
            turned->Bits = TransformPeeringBits(turned->Bits, ATransform);
            turned->Collisions = TransformCollisions(turned->Collisions, sheet.CellWidth, sheet.CellHeight, ATransform);
            if (!inPlace) {
                turned->SetFrames(1, 100);
                turned->Durations = {100};
            }
            copy->EnsureTile(ATo.X, ATo.Y).Assign(*turned);
        } else {
            // With no tile info at the source, the target loses any it had, so no bits remain that
            // do not describe the copied pixels.
            copy->RemoveTile(ATo.X, ATo.Y);
        }
        FDocument.SetTileset(copy.get());
    }));
}

void TTileOps::CollisionsFromAlpha(const std::vector<TPoint>& ATiles, int32_t ALayer)
{
    const TTileset* tileset = FDocument.Tileset();
    // ALayer must index an existing physics layer; with no tileset the same refusal is raised.
    if (!tileset || ALayer < 0 || ALayer >= static_cast<int32_t>(tileset->PhysicsLayers().size()))
        throw ESpriteError(Translate("Crea prima un livello fisico"));
    const TSheetLayout sheet = FDocument.Sheet();
    TTilesetOps(FDocument, FHistory).Edit(Translate("Collisioni dalla trasparenza"), [&](TTileset& ATileset) {
        for (const TPoint& cell : ATiles) {
            // A tile info outside the sheet would belong to no cell.
            if (!InSheet(sheet, cell)) continue;
            const TRect rect = sheet.CellRect(cell.X, cell.Y);
            // The picture of frame 0 over the cell, as RenderFrameArea composes it; its size gives
            // the mask's width and height.
            const TRgbaImage picture = RenderFrameArea(FDocument, 0, rect, -1, nullptr);
            TBoolMask mask(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));
            // Any pixel with alpha above zero counts as solid, however faint.
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = AlphaOf(picture.Pixels[i]) != 0;
            TTileInfo& info = ATileset.EnsureTile(cell.X, cell.Y);
            // Only the polygons of ALayer are dropped; those of other physics layers stay as they
            // were.
            std::erase_if(info.Collisions, [&](const TTileCollision& ACollision) { return ACollision.Layer == ALayer; });
            for (TPolygon& outline : TraceContours(mask, picture.Width, picture.Height))
                info.Collisions.push_back({ALayer, std::move(outline)});
        }
        ATileset.Compact();
    });
}

} // namespace qm
