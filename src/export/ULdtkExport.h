#pragma once
// A tileset document as a project of the LDtk level editor (JSON version 1.5.3): the sheet as a
// PNG and one ".ldtk" file with the tileset definition and the tiles' custom data, an IntGrid
// layer with auto-layer rules per terrain set LDtk can express, a Tiles layer, and one level
// reproducing the tile map: cells a rule explains are placed by that rule, the rest as plain
// tiles.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;
struct TSheetLayout;

struct TLdtkExportFiles {
    std::string Png;
    std::string Ldtk;
};

// Folder/Name + ".png" and ".ldtk". Touches no file.
TLdtkExportFiles LdtkExportFiles(const TGodotExportSettings& ASettings);

// Everything an LDtk export writes, made before any file is touched.
struct TLdtkExport {
    TLdtkExportFiles Files;
    std::string Folder;
    std::string Text;  // of the ".ldtk" file
    TRgbaImage Sheet;  // the scaled sheet picture
};

// Builds the whole project text and the sheet picture, touching no file; its refusals are
// raised here. AProgress hears of the steps: 0 of 3 before the text, 1 after it, 2 after the
// picture; the third, writing the files, is WriteLdtkExport's. One that throws stops the build.
TLdtkExport BuildLdtkExport(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings,
                            const std::function<void(int32_t ADone, int32_t ATotal)>& AProgress = {});
// Creates the folder (MakeWriterFolder: never an export run's staging folder) and writes the PNG
// and the ".ldtk" file.
void WriteLdtkExport(const TLdtkExport& AExport);
// Both in turn.
void ExportLdtkTileset(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings);

// The ".ldtk" text: two-blank indentation, LF line ends, a final LF. Refuses a document without
// a tileset and cells that are not square ("LDtk vuole tile quadrate").
std::string LdtkProjectText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AProjectName,
                            const std::string& AImageFileName);

// Every character but ASCII letters, digits and "_" becomes "_"; "_" in front of an empty
// result or a leading digit; a leading a-z is capitalised.
std::string LdtkIdentifier(const std::string& AName);
// "#RRGGBB" in upper-case hexadecimal; alpha is dropped.
std::string LdtkColorText(TAlphaColor AColor);
// The MD5 of name + "|" + word as a lower-case 8-4-4-4-12 identifier.
std::string LdtkIid(const std::string& AName, const std::string& AWord);
// A compact JSON object text of the tile's non-empty data values, named by their data layers;
// "" when there is none. Characters below 32 and above 127 are written as \u escapes.
std::string LdtkTileData(const TTileset& ATileset, const TTileInfo& AInfo);
// The uid handed out by the project's counter; the counter moves on.
int32_t NextUid(int32_t& ACounter);
// The pixel position of a tile in the scaled sheet image.
std::pair<int64_t, int64_t> LdtkTileSrc(const TSheetLayout& ASheet, int32_t AScale, int32_t ATileId);
// One placed tile: AFlip 1 horizontal, 2 vertical, 3 both; AGrid the scaled cell size.
nlohmann::ordered_json LdtkTileInstance(const TSheetLayout& ASheet, int32_t AScale, int32_t AX, int32_t AY,
                                        int32_t ATileId, int32_t AFlip, const std::vector<int32_t>& AD);
// A layer definition of type AType ("IntGrid" or "Tiles").
nlohmann::ordered_json LdtkLayerDef(const std::string& AType, const std::string& AIdentifier, int32_t AUid,
                                    int32_t AGrid, int32_t ATilesetUid, nlohmann::ordered_json AValues,
                                    nlohmann::ordered_json AGroups);

// A layer instance of the level with its IntGrid values, rule-placed tiles and plain tiles
// (three arrays).
nlohmann::ordered_json LdtkLayerInstance(const TSpriteDocument& ADocument, int32_t AGrid,
                                         const std::string& AProjectName, const std::string& AImageFileName,
                                         const std::string& AIdentifier, const std::string& AType,
                                         int32_t ALayerUid, int32_t ALevelUid, nlohmann::ordered_json AIntGridCsv,
                                         nlohmann::ordered_json AAutoLayerTiles, nlohmann::ordered_json AGridTiles);

} // namespace qm
