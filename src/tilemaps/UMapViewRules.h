#pragma once
// What the tile-map view, the map preview, the tile preview and the tile picker compute before
// they paint: fitting and zooming the map, the visible cells, the cache key of a turned tile,
// where a scaled picture sits, which atlas cells a preview or the picker shows. All sizes are
// in device pixels unless a name says otherwise.

#include <array>
#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileMap.h"

namespace qm {

class TSpriteDocument;
class TTileInfo;

inline constexpr int32_t kMapMinZoom = 1;
inline constexpr int32_t kMapMaxZoom = 64;

struct TMapViewport {
    int32_t Zoom = 2;
    double OriginX = 0;  // device pixels of the map's top-left corner inside the control
    double OriginY = 0;
};

// The zoom and origin that show a map of AColumns x ARows tiles of ATileWidth x ATileHeight
// whole and centred in a control of AWidth x AHeight device pixels, 16 pixels kept free on
// each side where the zoom allows; on an axis where even the smallest zoom cannot show it
// whole, its first columns or rows start 16 pixels from the edge. False when the map or the
// control is empty.
bool FitMapViewport(double AWidth, double AHeight, int32_t ATileWidth, int32_t ATileHeight, int32_t AColumns,
                    int32_t ARows, TMapViewport& AViewport);
// One wheel step in (APositive) or out, within 1..64.
int32_t MapWheelZoom(int32_t AZoom, bool APositive);
// AViewport zoomed to ANewZoom keeping the document point under the pointer (device pixels)
// in place.
void ZoomMapAround(TMapViewport& AViewport, int32_t ANewZoom, double APointerX, double APointerY);
// The cells (right and bottom exclusive) of the map that a control of AWidth x AHeight device
// pixels shows; empty when none.
TRect VisibleMapCells(const TMapViewport& AViewport, double AWidth, double AHeight, int32_t ATileWidth,
                      int32_t ATileHeight, int32_t AColumns, int32_t ARows);
// The document pixel under a device-pixel position.
TPoint MapDocumentPixel(const TMapViewport& AViewport, double AX, double AY);
// Flags in bits 0..15, the tile's column in bits 16..31, its row in bits 32..47.
uint64_t MapTileKey(const TMapCell& ACell);
// The first time after ATime (milliseconds, not negative) at which the frame an animated tile
// shows changes (TTileInfo::FrameAt); -1 for a tile of one frame.
int64_t NextTileFrameChange(const TTileInfo& ATile, int64_t ATime);
// Whether the view draws the cell grid at this zoom.
bool MapGridVisible(int32_t ATileWidth, int32_t ATileHeight, int32_t AZoom);

// Where a picture of APictureWidth x APictureHeight pixels is drawn in a control of AWidth x
// AHeight logical units at scale AScale: enlarged by whole device pixels when it fits (ASharp),
// else shrunk to fit; centred on whole device pixels. An empty rectangle for an empty picture.
struct TPlacedPicture {
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Sharp = true;
};
TPlacedPicture PlaceMapPicture(double AWidth, double AHeight, double AScale, int32_t APictureWidth,
                               int32_t APictureHeight);

// The atlas cells of the tile preview's 3 x 3 grid, indexed [row * 3 + column]; a negative
// column leaves the position empty. In context mode the neighbours are what the autotiler
// places around the tile for its terrain and bits; the centre is always the tile.
std::array<TPoint, 9> TilePreviewCells(const TSpriteDocument& ADocument, const TPoint& ATile, bool AContext);
// Whether a tile preview of this document can show ATile.
bool TilePreviewHasTile(const TSpriteDocument* ADocument, const TPoint& ATile);

// For each sheet row the sheet columns the tile picker shows, left to right: every cell but the
// later frames of animated tiles. Empty without a sheet.
std::vector<std::vector<int32_t>> TilePickerColumns(const TSpriteDocument* ADocument);
// Device pixels per atlas pixel for an atlas AAtlasWidth pixels wide in a panel AWidth units
// wide at scale AScale: whole steps from 1 up, else a smooth reduction down to 1/20.
double TilePickerZoom(int32_t AAtlasWidth, double AWidth, double AScale);
// The panel height for that zoom: 32 without an atlas, else the atlas height plus 2, at most 480.
int32_t TilePickerHeight(int32_t AAtlasHeight, double AZoom, double AScale);

} // namespace qm
