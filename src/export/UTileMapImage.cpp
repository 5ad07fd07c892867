#include "export/UTileMapImage.h"

#include "algorithms/UCompositor.h"
#include "export/UFrameImages.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Flips are taken in the output's coordinates; the transposition (square tiles only) reads
// them swapped, so 5 is a quarter turn clockwise and 6 a quarter turn anticlockwise.
void CopyTile(const TRgbaImage& AAtlas, const TRect& ATile, uint8_t AFlags, TRgbaImage& ATarget, int32_t ALeft,
              int32_t ATop)
{
    const int32_t w = ATile.Width();
    const int32_t h = ATile.Height();
    const bool transpose = (AFlags & TMapCell::kTranspose) != 0 && w == h;
    for (int32_t y = 0; y < h; ++y) {
        if (ATop + y >= ATarget.Height) break;
        TAlphaColor* row = ATarget.Row(ATop + y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t u = (AFlags & TMapCell::kFlipHorizontal) ? w - 1 - x : x;
            const int32_t v = (AFlags & TMapCell::kFlipVertical) ? h - 1 - y : y;
            const int32_t sx = ATile.Left + (transpose ? v : u);
            const int32_t sy = ATile.Top + (transpose ? u : v);
            if (sx < 0 || sy < 0 || sx >= AAtlas.Width || sy >= AAtlas.Height) continue;
            if (ALeft + x < ATarget.Width) row[ALeft + x] = AAtlas.GetPixel(sx, sy);
        }
    }
}

} // namespace

TRgbaImage RenderTileMapImage(const TSpriteDocument& ADocument)
{
    const TSheetLayout& sheet = ADocument.Sheet();
    const TTileMap& map = ADocument.Tileset()->Map();
    const int32_t tw = sheet.CellWidth;
    const int32_t th = sheet.CellHeight;
    CheckExportImageSize(int64_t{map.Width()} * tw, int64_t{map.Height()} * th);
    TRgbaImage result(map.Width() * tw, map.Height() * th);
    const TRgbaImage atlas = RenderFrame(ADocument, 0);
    for (int32_t row = 0; row < map.Height(); ++row)
        for (int32_t column = 0; column < map.Width(); ++column) {
            const TMapCell cell = map.GetCell(column, row);
            if (cell.X < 0 || cell.X >= sheet.Columns || cell.Y < 0 || cell.Y >= sheet.Rows) continue;
            CopyTile(atlas, sheet.CellRect(cell.X, cell.Y), cell.Flags, result, column * tw, row * th);
        }
    return result;
}

} // namespace qm
