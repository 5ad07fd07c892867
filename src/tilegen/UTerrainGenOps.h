#pragma once
// The document operation of procedural terrain generation: rebuilds a tileset document as one
// generated terrain (sheet, tileset, palette, tiles, atmospheres) in one undoable step.

#include <cstdint>
#include <string>

#include "model/UCoreTypes.h"
#include "tilegen/UTerrainGen.h"

namespace qm {

class THistory;
class TPixelBuffer;
class TSpriteDocument;
struct TSheetLayout;

// WriteGeneratedTerrain as one undoable step with ADescription; a refusal or failure leaves
// the document and the history as they were.
void GenerateTerrain(TSpriteDocument& ADocument, THistory& AHistory, int32_t ALayerIndex, TTileTemplate ATemplate,
                     const std::string& ATerrainName, TTerrainGenParams AParams, const std::string& ADescription);
// Paints the terrain into layer ALayerIndex of frame 0. Raises ESpriteError (translated) for a
// document without tileset, a template that is no complete terrain, a layer that is not an
// unlocked colour layer and a sheet that would grow beyond 4096 pixels, all before anything
// changes.
void WriteGeneratedTerrain(TSpriteDocument& ADocument, int32_t ALayerIndex, TTileTemplate ATemplate,
                           const std::string& ATerrainName, const TTerrainGenParams& AParams);
// Replaces sheet, size, frame-0 cels (all transparent) and tileset (the document keeps a copy).
void ApplyGeneratedSheet(TSpriteDocument& ADocument, const TSheetLayout& ALayout, const TTileset& ATileset);
// Spreads every tile over AFrames cells to its right (a tile at column c > 0 moves to c x
// AFrames), each frame lasting ADuration milliseconds; nothing for one frame.
void AnimateTerrainTiles(TTileset& ATileset, int32_t AFrames, int32_t ADuration);
// Every cell of the tileset's map shows the tile at ACell.
void FillMapWithTile(TTileset& ATileset, TPoint ACell);
// Copies the area the two rectangles have in common, transparent pixels included; pixels
// outside either buffer are skipped.
void CopyTilePixels(const TPixelBuffer& ASource, const TRect& ASourceRect, TPixelBuffer& ADest, const TRect& ADestRect);

} // namespace qm
