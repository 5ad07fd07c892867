#pragma once
// Godot 4 tilesets: the atlas PNG, an optional normal-map PNG, the TileSet text resource that
// declares every tile with its animation, occluders, terrain, peering bits, probability,
// collisions and custom data, and an optional test scene whose TileMapLayer shows the
// document's tile map.
//
// The texts are plain functions of the document and the file names they refer to, so other
// writers (the RPG Maker import) can produce a TileSet without running the whole export.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;

// Paths an export writes; Scene and Normal are empty when that file is not written.
struct TGodotExportFiles {
    std::string Png;
    std::string Tres;
    std::string Scene;
    std::string Normal;
};

// base = Folder joined with Name: base.png, base.tres, base-map.tscn (with Scene) and
// base_n.png (with NormalMap).
TGodotExportFiles GodotExportFiles(const TGodotExportSettings& ASettings);

// The sheet cells the resource declares, row by row: used by the map, described by a tile info
// or holding a visible pixel in frame 0; a later frame of an animated tile is left out.
std::vector<TPoint> GodotAtlasTiles(const TSpriteDocument& ADocument);

// The tile map in the layout of Godot's TileMapLayer tile_map_data: format 0, then x, y,
// source 0, atlas column, atlas row and alternative (4096 mirrored horizontally, 8192
// vertically, 16384 transposed) per used cell, every value 16-bit little-endian. Empty when no
// cell shows an atlas tile.
std::vector<uint8_t> TileMapDataBytes(const TSpriteDocument& ADocument);

// The TileSet resource. AAtlasName and ANormalName are written as the resources' paths as they
// stand (bare names resolve next to the resource); an empty ANormalName means no normal map. A
// scale below 1 counts as 1. Raises "Il documento non è un tileset" for any other document.
std::string GodotTileSetText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AAtlasName,
                             const std::string& ANormalName, TOccluderSource AOccluders, int32_t ATolerance);

// The test scene: one TileMapLayer showing the tile map with the TileSet ATileSetName and, when
// AMaterial is not empty, that material. Raises "Il documento non è un tileset" for any other
// document.
std::string GodotTileMapSceneText(const TSpriteDocument& ADocument, const std::string& ATileSetName,
                                  const std::string& AMaterial);

// Writes the atlas, the normal map, the resource and the scene (the files of GodotExportFiles),
// creating the folder (MakeWriterFolder: never an export run's staging folder). Refuses a document without a tileset and settings without folder or
// name before writing anything.
void ExportGodotTileset(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings);

} // namespace qm
