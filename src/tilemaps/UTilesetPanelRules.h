#pragma once
// What the tileset and frame-data panels of the window show and what their commands change,
// without any window: the rows of the terrain list and the frame-data list, the terrain-set
// box, which Tileset menu entries are enabled, the seam check's report, and the tile-property
// edits of the "Tile" panel.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UFrameData.h"
#include "model/UTileset.h"
#include "tilemaps/USeamCheck.h"

namespace qm {

class TSpriteDocument;
class TTilesetOps;

// ---- Terrain list, terrain-set box, Tileset menu -------------------------------------------

// The terrains the terrain list shows: 0 without a tileset document or when ASet is no set of
// it, else the number of terrains of that set.
int32_t TerrainRowCount(const TSpriteDocument* ADocument, int32_t ASet);
// The row of a list with rows ARowHeight high under Y; -1 above the first or below the last.
int32_t ListRowAt(double Y, double ARowHeight, int32_t ACount);
// The items of the terrain-set box: "Set %d · %s" with the index from 0 and the mode's name.
std::vector<std::string> TerrainSetItems(const TTileset& ATileset);
// The colour of a slot, a slot outside 0..7 taking the nearest one.
TAlphaColor SlotColorClamped(int32_t ASlot);

// Whether the Tileset menu entry with that (Italian source) caption may run: entries on the
// current terrain set need one, entries on the current terrain need both, the others need a
// tileset document.
bool TilesetEntryEnabled(std::string_view ACaption, const TSpriteDocument* ADocument, int32_t ASet,
                         int32_t ATerrain);
// The name proposed for a new terrain of the set: "Terreno %d" with its terrain count + 1.
std::string NewTerrainName(const TTileset& ATileset, int32_t ASet);

// ---- Seam check ------------------------------------------------------------------------------

// The red marks on the canvas: each issue's border strip of its cell.
std::vector<TRect> SeamMarks(const TSpriteDocument& ADocument, const std::vector<TSeamIssue>& AIssues,
                             int32_t ADepth);
// "Tile %d, %d: bordo %s diverso dalla tile %d, %d", translated.
std::string SeamIssueText(const TSeamIssue& AIssue);
// The report's summary for that many issues, translated.
std::string SeamSummary(size_t ACount);

// ---- Frame-data list ---------------------------------------------------------------------------

// The types the list shows: 0 for no document or one that carries no frame data.
int32_t FrameDataRowCount(const TSpriteDocument* ADocument);
// The value column of a box or point type on frame AFrame: "× n" or "—" for boxes, "x, y" or
// "—" for points; empty for events, for an invalid type, and for a frame outside the document.
std::string FrameDataValueText(const TSpriteDocument& ADocument, int32_t AFrame, int32_t AType);
// "rettangolo", "punto", "evento", translated.
std::string FrameDataKindLabel(TFrameDataKind AKind);
// The type "Nuovo tipo di dato" proposes: "dato %d" with the count + 1, a box, the next colour.
TFrameDataType ProposedFrameDataType(const TFrameDataTypes& ATypes);

// ---- Tile properties -----------------------------------------------------------------------------

// Name, U+0001, kind number, U+0002 for every data layer; empty without a tileset.
std::string TileDataSignature(const TTileset* ATileset);
// The first Frames durations joined by ", ".
std::string DurationsText(const TTileInfo& AInfo);
// The numbers of a durations text: parts split at ",", ";" and blanks, each a whole number (100
// when it is none) limited to 1..60000.
std::vector<int32_t> ParseDurations(std::string_view AText);
// Duration i := value i, the last value for frames beyond the list; no values change nothing.
void ApplyDurations(TTileInfo& AInfo, const std::vector<int32_t>& AValues);
// A frame count asked for a tile at column ATileColumn of a sheet AColumns wide: the frames
// are the cells to its right, so the count stops at the row's end (and at 1..16).
int32_t FramesForTile(int32_t AValue, int32_t AColumns, int32_t ATileColumn);
// The stored value of a data layer's edit: the trimmed text; an Int read as a whole number (0
// when it is none), a Float with "," read as "." (0 when it is no number), both written back.
std::string DataValueFromText(TDataKind AKind, std::string_view AText);
// One tileset edit of the tile at ACell: its info is made when missing, AEdit changes it, and
// infos equal to the defaults are dropped. True when a step was added.
bool EditTileInfo(TTilesetOps& AOps, TPoint ACell, const std::string& ADescription,
                  const std::function<void(TTileInfo&)>& AEdit);

// ---- Physics layer bits ----------------------------------------------------------------------------

// The bit number 1..32 a mask is shown as: round(log2(max(mask, 1))) + 1.
int32_t MaskBitNumber(uint32_t AMask);
// The single bit of a bit number 1..32 (clamped).
uint32_t MaskOfBitNumber(int32_t ANumber);

} // namespace qm
