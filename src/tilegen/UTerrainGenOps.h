#pragma once
// The document operation of procedural terrain generation: rebuilds a tileset document as one
// generated terrain (sheet, tileset, palette, tiles, atmospheres) in one undoable step.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "tilegen/UAutotiler.h"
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

// The generator's 15 x 10 test map, top row first: '#' terrain, '.' empty.
const std::vector<std::string>& TerrainTestMapPattern();
// The tiles of terrain set 0 of ATileset that an AWidth x AHeight map shows with the test map
// laid from its top left corner (terrain 0 on the pattern's cells, or on their corners for a set
// in corner mode; nothing elsewhere), chosen with ASeed; one choice per cell, row by row. The
// cells the pattern covers get the same tiles on a map of any size, the pattern's own included.
std::vector<TAutotileChoice> ChooseTestMapTiles(const TTileset& ATileset, int32_t AWidth, int32_t AHeight,
                                                uint32_t ASeed);
// Lays the test map on the tileset's own map: the pattern's terrains, and on every cell the tile
// of AChoices (a choice per map cell, its column times AFrames for tiles spread over animation
// frames), or AOuterTile where nothing is chosen (an empty cell when its column is negative).
void LayTestMap(TTileset& ATileset, const std::vector<TAutotileChoice>& AChoices, TPoint AOuterTile,
                int32_t AFrames);
// Copies the area the two rectangles have in common, transparent pixels included; pixels
// outside either buffer are skipped.
void CopyTilePixels(const TPixelBuffer& ASource, const TRect& ASourceRect, TPixelBuffer& ADest, const TRect& ADestRect);

} // namespace qm
