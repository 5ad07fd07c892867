#pragma once
// A tileset document for the Tiled map editor (format 1.10): the sheet as a PNG, an external
// tileset (TSX) carrying the tiles' custom data as typed properties, their collision polygons,
// animations, probabilities and the terrain sets as wang sets, and optionally a test map (TMX)
// showing the document's tile map through that tileset.
//
// Both texts are built line by line with a single LF after every line, the last included.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;

struct TTiledExportFiles {
    std::string Png;
    std::string Tsx;
    std::string Tmx;  // empty when no test map is written
};

// The document's tileset; raises ESpriteError "Il documento non è un tileset" when it has none.

// Folder/Name + ".png", ".tsx" and, when Scene is set, ".tmx". Touches no file.
TTiledExportFiles TiledExportFiles(const TGodotExportSettings& ASettings);

// Writes the PNG, the TSX and (Scene) the TMX in that order, creating the folder
// (MakeWriterFolder: never an export run's staging folder). Refuses a document without a
// tileset ("Il documento non è un tileset") and settings without folder or name.
void ExportTiledTileset(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings);

// The TSX text; AImageFileName is the name under which it refers to the PNG. A scale below 1
// counts as 1.
std::string TiledTilesetText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& ATilesetName,
                             const std::string& AImageFileName);
// The TMX text; ATilesetFileName is the name under which it refers to the TSX.
std::string TiledMapText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& ATilesetFileName);

// The cells whose tile info becomes a tile element: inside the sheet, not a later frame of an
// animated tile, in tile-id order.
std::vector<TPoint> InfoPositions(const TSpriteDocument& ADocument);

// "&", "<", ">" and the double quote as entities, LF as "&#10;", CR and the control characters
// XML cannot hold (below 32 except TAB) dropped.
std::string XmlEscape(const std::string& AText);
// At most six decimals, no trailing zeros, no exponent, a point as separator (1 gives "1").
std::string TiledFloatText(double AValue);
// "#rrggbb" in lower-case hexadecimal; alpha is not written.
std::string TiledColorText(TAlphaColor AColor);
// The property value of a stored data text and its Tiled type word ("" for text).
std::string TiledPropertyValue(TDataKind AKind, const std::string& AText, std::string& AType);

// The colour of a terrain's slot (SlotColors); opaque black for a slot outside the eight.
TAlphaColor TerrainSlotColor(int32_t ASlot);

// Stored data texts read the way the tile exports read them: a Bool is "true" in any ASCII
// letter case, an Int a 64-bit decimal integer and a Float an invariant number (blanks around
// them allowed); anything else reads as false or 0.
bool TileDataBool(const std::string& AText);
int64_t TileDataInt(const std::string& AText);
double TileDataFloat(const std::string& AText);

} // namespace qm
