/*
 * Computes layout and timing rules for the map view and the tile panels. These cover fitting and
 * zooming the map viewport, the visible cells and the document pixel under a view point, tile keys
 * and animation frame timing, placing a preview picture, the 3 × 3 tile preview, and the tile
 * picker's columns and size. None of these functions keep state; each computes from its arguments
 * and the document or tileset it is given.
 */
#include "tilemaps/UMapViewRules.h"

#include <algorithm>
#include <cmath>

#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "tilegen/UAutotiler.h"
#include "tilemaps/UTileReport.h"

namespace qm {

// Each row adds 36 to a base of 124, and zero rows count as one. One row gives 160, five give 304,
// and eleven or more reach the cap of 520.
int32_t TileReportHeight(int32_t ARowCount) { return std::min(std::max(1, ARowCount) * 36 + 124, 520); }

bool FitMapViewport(double AWidth, double AHeight, int32_t ATileWidth, int32_t ATileHeight, int32_t AColumns,
                    int32_t ARows, TMapViewport& AViewport)
{
    if (AWidth <= 0 || AHeight <= 0 || AColumns <= 0 || ARows <= 0) return false;
    const double mapWidth = static_cast<double>(std::max(1, ATileWidth)) * AColumns;
    const double mapHeight = static_cast<double>(std::max(1, ATileHeight)) * ARows;
    // Keeps a 16-pixel margin on each side and takes the largest whole zoom. A 20 × 15 map of
    // 16-pixel tiles (320 × 240) in an 800 × 600 view gives min(768 / 320, 568 / 240) = 2.37,
    // floored to 2.
    const double fit = std::floor(std::min((AWidth - 32) / mapWidth, (AHeight - 32) / mapHeight));
    AViewport.Zoom = static_cast<int32_t>(std::clamp(fit, static_cast<double>(kMapMinZoom), static_cast<double>(kMapMaxZoom)));
    // Centred on each axis where it shows whole; where even the smallest zoom cannot show it
    // whole, its first columns or rows show at the margin a fitted map keeps, the rest reached
    // by panning.
    const auto origin = [](double AView, double AMap) {
        // An 800-pixel view with a 640-pixel map gives origin 80. A map wider than the view starts
        // at 16.
        return AMap <= AView ? static_cast<double>(RoundHalfEven((AView - AMap) / 2)) : 16.0;
    };
    AViewport.OriginX = origin(AWidth, mapWidth * AViewport.Zoom);
    AViewport.OriginY = origin(AHeight, mapHeight * AViewport.Zoom);
    return true;
}

int32_t MapWheelZoom(int32_t AZoom, bool APositive)
{
    // Steps grow with the zoom: up from 8 gives 10 and up from 3 gives 4, while down from 10 gives
    // 8 and down from 8 gives 7. Both stay within the zoom limits.
    if (APositive) return std::min(kMapMaxZoom, AZoom + std::max(1, AZoom / 4));
    return std::max(kMapMinZoom, AZoom - std::max(1, AZoom / 5));
}

void ZoomMapAround(TMapViewport& AViewport, int32_t ANewZoom, double APointerX, double APointerY)
{
    // An unchanged zoom, or a non-positive old zoom that would divide by zero, leaves the viewport
    // as it is.
    if (ANewZoom == AViewport.Zoom || AViewport.Zoom <= 0) return;
    const auto keep = [&](double APointer, double AOrigin) {
        // Finds the document pixel under the pointer, then places the origin so that the same
        // pixel stays under it. With pointer 100, origin 20 and zoom 4, that pixel is 20; at zoom
        // 8 the origin becomes 100 - 160 = -60.
        const float quotient = static_cast<float>((APointer - AOrigin) / AViewport.Zoom);
        return static_cast<double>(RoundHalfEven(APointer - static_cast<double>(quotient) * ANewZoom));
    };
    AViewport.OriginX = keep(APointerX, AViewport.OriginX);
    AViewport.OriginY = keep(APointerY, AViewport.OriginY);
    AViewport.Zoom = ANewZoom;
}

TRect VisibleMapCells(const TMapViewport& AViewport, double AWidth, double AHeight, int32_t ATileWidth,
                      int32_t ATileHeight, int32_t AColumns, int32_t ARows)
{
    const double cellWidth = static_cast<double>(std::max(1, ATileWidth)) * std::max(1, AViewport.Zoom);
    const double cellHeight = static_cast<double>(std::max(1, ATileHeight)) * std::max(1, AViewport.Zoom);
    // The clamps keep the range inside the map, and Right and Bottom are exclusive (+1). With
    // 32-pixel cells, origin -40 and width 300, columns run from floor(40 / 32) = 1 to floor(340 /
    // 32) = 10, so Right is 11 when the map has that many columns.
    const auto first = [](double AValue) { return static_cast<int32_t>(std::max(0.0, std::floor(AValue))); };
    const auto last = [](double AValue, int32_t ACount) {
        return static_cast<int32_t>(std::min(static_cast<double>(ACount - 1), std::floor(AValue)));
    };
    TRect cells{first(-AViewport.OriginX / cellWidth), first(-AViewport.OriginY / cellHeight),
                last((AWidth - AViewport.OriginX) / cellWidth, AColumns) + 1,
                last((AHeight - AViewport.OriginY) / cellHeight, ARows) + 1};
    // A map lying wholly off screen gives an empty rectangle.
    if (cells.Right <= cells.Left || cells.Bottom <= cells.Top) return TRect{};
    return cells;
}

TPoint MapDocumentPixel(const TMapViewport& AViewport, double AX, double AY)
{
    const double zoom = std::max(1, AViewport.Zoom);
    return {static_cast<int32_t>(std::floor((AX - AViewport.OriginX) / zoom)),
            static_cast<int32_t>(std::floor((AY - AViewport.OriginY) / zoom))};
}

uint64_t MapTileKey(const TMapCell& ACell)
{
    // Adds Flags to X shifted left 16 bits and Y shifted left 32 bits. Each coordinate is first
    // cut to 16 bits, so negative coordinates enter as their 16-bit patterns.
    return static_cast<uint64_t>(ACell.Flags) + (static_cast<uint64_t>(static_cast<uint16_t>(ACell.X)) << 16) +
           (static_cast<uint64_t>(static_cast<uint16_t>(ACell.Y)) << 32);
}

int64_t NextTileFrameChange(const TTileInfo& ATile, int64_t ATime)
{
    // A tile with fewer than two frames never changes and gives -1.
    if (ATile.Frames < 2) return -1;
    // Durations as FrameAt counts them: at least 1 ms, 1 ms for a frame without one.
    const auto duration = [&ATile](int32_t AFrame) -> int64_t {
        const size_t index = static_cast<size_t>(AFrame);
        return index < ATile.Durations.size() ? std::max<int64_t>(ATile.Durations[index], 1) : 1;
    };
    int64_t cycle = 0;
    for (int32_t k = 0; k < ATile.Frames; ++k) cycle += duration(k);
    const int64_t into = ATime % cycle;
    int64_t end = 0;
    for (int32_t k = 0; k < ATile.Frames; ++k) {
        end += duration(k);
        // Durations 100, 0 and 50 count as 100, 1 and 50, making a cycle of 151. At time 320 the
        // offset into the cycle is 18, which falls in the first frame ending at 100, so the next
        // change is at 320 - 18 + 100 = 402.
        if (into < end) return ATime - into + end;
    }
    return ATime - into + cycle;
}

bool MapGridVisible(int32_t ATileWidth, int32_t ATileHeight, int32_t AZoom)
{
    // The grid shows once the smaller tile side covers more than 7 screen pixels: 8 × 8 tiles at
    // zoom 1 show it, 4 × 4 tiles need zoom 2. The product is taken in 64 bits.
    return static_cast<int64_t>(std::min(ATileWidth, ATileHeight)) * AZoom > 7;
}

TPlacedPicture PlaceMapPicture(double AWidth, double AHeight, double AScale, int32_t APictureWidth,
                               int32_t APictureHeight)
{
    TPlacedPicture placed;
    if (APictureWidth <= 0 || APictureHeight <= 0) return placed;
    const double s = std::max(1.0, AScale);
    // k is the largest whole number of device pixels per picture pixel that fits both sides. For a
    // 200 × 150 view at scale 2 and a 64 × 64 picture, k = min(6, 4) = 4, so the picture is 128
    // units wide.
    const double k = std::min(std::trunc(AWidth * s / APictureWidth), std::trunc(AHeight * s / APictureHeight));
    if (k >= 1) {
        placed.Width = APictureWidth * k / s;
        placed.Height = APictureHeight * k / s;
    } else {
        // When not even one device pixel per picture pixel fits, the picture is scaled down
        // smoothly to fit and marked not sharp.
        const double f = std::min(AWidth / APictureWidth, AHeight / APictureHeight);
        placed.Width = APictureWidth * f;
        placed.Height = APictureHeight * f;
        placed.Sharp = false;
    }
    // The offset is rounded to whole device pixels: (200 - 128) / 2 = 36 units, or 72 device
    // pixels.
    placed.Left = RoundHalfEven((AWidth - placed.Width) / 2 * s) / s;
    placed.Top = RoundHalfEven((AHeight - placed.Height) / 2 * s) / s;
    return placed;
}

bool TilePreviewHasTile(const TSpriteDocument* ADocument, const TPoint& ATile)
{
    if (!ADocument) return false;
    const TSheetLayout& sheet = ADocument->Sheet();
    return sheet.IsSheet() && ATile.X >= 0 && ATile.X < sheet.Columns && ATile.Y >= 0 && ATile.Y < sheet.Rows;
}

std::array<TPoint, 9> TilePreviewCells(const TSpriteDocument& ADocument, const TPoint& ATile, bool AContext)
{
    std::array<TPoint, 9> cells;
    cells.fill(ATile);
    // Without context, all nine cells show the tile itself.
    if (!AContext) return cells;
    const TTileset* tileset = ADocument.Tileset();
    const TTileInfo* info = tileset ? tileset->Tile(ATile.X, ATile.Y) : nullptr;
    const TTerrainSet* set = tileset ? tileset->TerrainSetOf(info) : nullptr;
    if (!set) return cells;
    TAutotiler autotiler(tileset, info->TerrainSet);
    const auto bit = [&info](TPeeringBit ABit) { return info->Bits[static_cast<size_t>(ABit)]; };
    if (set->Mode() == TTerrainMode::Corners) {
        // A 4 × 4 vertex grid surrounds the 3 × 3 cells; the four inner vertices, at index y * 4 +
        // x, take the tile's corner bits, so the centre cell matches the tile.
        std::vector<int32_t> vertices(16, -1);
        vertices[1 * 4 + 1] = bit(TPeeringBit::TopLeft);
        vertices[1 * 4 + 2] = bit(TPeeringBit::TopRight);
        vertices[2 * 4 + 2] = bit(TPeeringBit::BottomRight);
        vertices[2 * 4 + 1] = bit(TPeeringBit::BottomLeft);
        const std::vector<TAutotileChoice> choices = ChooseTileGrid(autotiler, 3, 3, vertices, 0);
        for (size_t i = 0; i < 9; ++i) cells[i] = choices[i].Tile;
    } else {
        std::vector<int32_t> terrains(25, -1);
        // The centre of a 5 × 5 grid takes the tile's terrain (0 when it has none), and the
        // neighbours the set's mode uses take the peering bits. The outer ring stays -1.
        terrains[2 * 5 + 2] = info->Terrain < 0 ? 0 : info->Terrain;
        for (int32_t b = 0; b < 8; ++b) {
            const auto peering = static_cast<TPeeringBit>(b);
            if (!TerrainModeUsesBit(set->Mode(), peering)) continue;
            const TPoint offset = PeeringOffset(peering);
            terrains[static_cast<size_t>((2 + offset.Y) * 5 + 2 + offset.X)] = bit(peering);
        }
        const std::vector<TAutotileChoice> choices = ChooseTileGrid(autotiler, 5, 5, terrains, 0);
        // Only the inner 3 × 3 of the 5 × 5 result is kept.
        for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c) cells[r * 3 + c] = choices[(r + 1) * 5 + c + 1].Tile;
    }
    for (TPoint& cell : cells)
        if (cell.X < 0) cell = TPoint{-1, -1};
    // The centre is always the previewed tile, whatever the autotiler chose.
    cells[4] = ATile;
    return cells;
}

std::vector<std::vector<int32_t>> TilePickerColumns(const TSpriteDocument* ADocument)
{
    std::vector<std::vector<int32_t>> rows;
    if (!ADocument || !ADocument->Sheet().IsSheet()) return rows;
    const TSheetLayout& sheet = ADocument->Sheet();
    const TTileset* tileset = ADocument->Tileset();
    rows.resize(static_cast<size_t>(sheet.Rows));
    for (int32_t r = 0; r < sheet.Rows; ++r)
        for (int32_t c = 0; c < sheet.Columns; ++c)
            if (!tileset || tileset->FrameOwner(c, r).X < 0) rows[static_cast<size_t>(r)].push_back(c);
    return rows;
}

double TilePickerZoom(int32_t AAtlasWidth, double AWidth, double AScale)
{
    if (AAtlasWidth <= 0) return 1;
    const double z = AWidth * std::max(1.0, AScale) / AAtlasWidth;
    // Zooms of 1 and above are floored to whole numbers: a 256-pixel atlas in a 300-wide panel at
    // scale 2 gives 600 / 256 = 2.34, so 2. Smaller zooms stay fractional, but never below 0.05.
    return z >= 1 ? std::floor(z) : std::max(0.05, z);
}

int32_t TilePickerHeight(int32_t AAtlasHeight, double AZoom, double AScale)
{
    if (AAtlasHeight <= 0) return 32;
    // A 256-pixel atlas at zoom 2 and scale 2 needs 256 + 2 = 258, capped at 480. An empty atlas
    // gets 32.
    return static_cast<int32_t>(std::min(std::ceil(AAtlasHeight * AZoom / std::max(1.0, AScale)) + 2, 480.0));
}

} // namespace qm
