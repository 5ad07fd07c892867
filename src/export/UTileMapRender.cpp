/*
 * Draws a tileset document's tile map by cutting each cell's tile out of the frame-0 composite and
 * placing it, turned by the cell's flags, at the cell's spot in one picture. CaptureTileMap copies
 * everything the drawing needs into a TTileMapSource, so RenderTileMap can later work from that
 * copy alone. The document overload simply captures and then renders. ExtractMapTile does the cut
 * and turn for each cell.
 */
#include "export/UTileMapRender.h"

#include <algorithm>

#include "algorithms/UCompositor.h"
#include "export/UExportFiles.h"
#include "export/UExportImageLimits.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"

namespace qm {

TRgbaImage ExtractMapTile(const TRgbaImage& AAtlas, const TRect& ARect, uint8_t AFlags)
{
    const int32_t w = std::max(0, ARect.Width());
    const int32_t h = std::max(0, ARect.Height());
    TRgbaImage tile(w, h);
    const bool flipH = (AFlags & TMapCell::kFlipHorizontal) != 0;
    const bool flipV = (AFlags & TMapCell::kFlipVertical) != 0;
    // Transposing a non-square tile would not fit its own rectangle, so the flag is ignored unless
    // width equals height.
    const bool transpose = (AFlags & TMapCell::kTranspose) != 0 && w == h;
    if (!flipH && !flipV && !transpose) {
        // Unturned: whole runs of the rows that lie in the atlas.
        const int32_t left = std::max(ARect.Left, 0);
        const int32_t right = std::min(ARect.Left + w, AAtlas.Width);
        if (right <= left) return tile;
        for (int32_t y = 0; y < h; ++y) {
            const int32_t sy = ARect.Top + y;
            if (sy < 0 || sy >= AAtlas.Height) continue;
            // Each row is clipped to the atlas columns, and the destination shifts by the clipped
            // amount: with Left = -2, atlas column 0 lands in tile column 2.
            std::copy(AAtlas.Row(sy) + left, AAtlas.Row(sy) + right, tile.Row(y) + (left - ARect.Left));
        }
        return tile;
    }
    for (int32_t y = 0; y < h; ++y) {
        TAlphaColor* row = tile.Row(y);
        // The flips mirror the output pixel first, then transpose swaps which source axis each
        // value reads: for a 4x4 tile with flipH and transpose, output (0,1) gives u = 3, v = 1
        // and reads atlas (Left+1, Top+3).
        const int32_t v = flipV ? h - 1 - y : y;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t u = flipH ? w - 1 - x : x;
            const int32_t sx = ARect.Left + (transpose ? v : u);
            const int32_t sy = ARect.Top + (transpose ? u : v);
            if (sx >= 0 && sy >= 0 && sx < AAtlas.Width && sy < AAtlas.Height) row[x] = AAtlas.GetPixel(sx, sy);
        }
    }
    return tile;
}

TTileMapSource CaptureTileMap(const TSpriteDocument& ADocument)
{
    const TTileset* tileset = ADocument.Tileset();
    if (!tileset) throw ESpriteError(Translate("Il documento non è un tileset"));
    const TSheetLayout& sheet = ADocument.Sheet();
    TTileMapSource source;
    source.TileWidth = std::max(0, sheet.CellWidth);
    source.TileHeight = std::max(0, sheet.CellHeight);
    CheckExportImageSize(int64_t{tileset->Map().Width()} * source.TileWidth,
                         int64_t{tileset->Map().Height()} * source.TileHeight);
    source.Map.Assign(tileset->Map());
    source.HiddenFrameCells = HiddenFrameMapCells(*tileset);
    // With a zero tile size no cells and no atlas are captured, and rendering returns the empty
    // picture before touching any cell.
    if (source.TileWidth == 0 || source.TileHeight == 0) return source;
    source.Columns = sheet.Columns;
    source.Rows = sheet.Rows;
    for (int32_t row = 0; row < sheet.Rows; ++row)
        for (int32_t column = 0; column < sheet.Columns; ++column) source.Cells.push_back(sheet.CellRect(column, row));
    source.Atlas = RenderFrame(ADocument, 0);
    return source;
}

TRgbaImage RenderTileMap(const TSpriteDocument& ADocument) { return RenderTileMap(CaptureTileMap(ADocument)); }

TRgbaImage RenderTileMap(const TTileMapSource& ASource, const TMapRowsDone& AProgress)
{
    const TTileMap& map = ASource.Map;
    const int32_t tw = ASource.TileWidth;
    const int32_t th = ASource.TileHeight;
    // A source can also be filled in by hand, so its size is checked again before the picture is
    // allocated.
    CheckExportImageSize(int64_t{map.Width()} * tw, int64_t{map.Height()} * th);
    TRgbaImage result(map.Width() * tw, map.Height() * th);
    if (tw == 0 || th == 0) return result;
    for (int32_t row = 0; row < map.Height(); ++row) {
        for (int32_t column = 0; column < map.Width(); ++column) {
            const TMapCell cell = map.GetCell(column, row);
            // A negative row names no sheet cell either: it would read the margin or nothing.
            if (cell.X < 0 || cell.X >= ASource.Columns || cell.Y < 0 || cell.Y >= ASource.Rows) continue;
            // Cells are stored row by row, so (X, Y) sits at Y * Columns + X; the bounds test
            // above keeps the index inside a vector of Columns * Rows entries.
            const TRect& rect = ASource.Cells[static_cast<size_t>(cell.Y) * static_cast<size_t>(ASource.Columns) +
                                              static_cast<size_t>(cell.X)];
            const TRgbaImage tile = ExtractMapTile(ASource.Atlas, rect, cell.Flags);
            for (int32_t y = 0; y < th; ++y)
                std::copy_n(tile.Row(y), tw, result.Row(row * th + y) + static_cast<size_t>(column) * tw);
        }
        // Reported once per map row, after that row is fully drawn.
        if (AProgress) AProgress(row + 1, map.Height());
    }
    return result;
}

} // namespace qm
