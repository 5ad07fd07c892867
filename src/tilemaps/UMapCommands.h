#pragma once
// The window-free side of the test-map commands of a tileset document: the status text of the
// map cursor, the brush made from a pick in the tile picker, the coverage report's rows and
// summary, and the free cell that receives a missing combination's tile.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "tilemaps/UMapToolContext.h"
#include "tilemaps/UTileChecks.h"
#include "tilemaps/UTileReport.h"

namespace qm {

class TSpriteDocument;
class TTileMap;

// "cella X, Y", with " · tile C, R" when the cell holds a tile; empty outside the map.
std::string MapCursorText(const TTileMap* AMap, int32_t X, int32_t Y, bool AInside);

// AWidth x AHeight picked atlas cells, row by row; a negative column is an empty cell.
TMapPattern PickedPattern(const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight);
// The map tools that keep working with a brush picked in the atlas.
bool KeepsToolAfterPick(const std::string& AToolId);

// The coverage report of terrain set ASet: the missing combinations (tag = position), the
// duplicate and terrain-less tiles (tag -1), the summary and the colour of every terrain.
struct TCoverageView {
    int32_t SetIndex = -1;
    std::vector<TTileCombination> Missing;
    std::vector<TTileReportRow> Rows;
    std::vector<TAlphaColor> Colors;
    std::string Summary;
};
TCoverageView BuildCoverageView(const TSpriteDocument& ADocument, int32_t ASet);
// Keeps the first of each set of rows that are the same and whose buttons would make the same
// (the missing combination of AMissing that the tag names), its text followed by how many there
// were. Rows that look alike but make different tiles (terrains of one colour) stay apart, each
// button making its own.
void GroupRowsByWhatTheyCreate(std::vector<TTileReportRow>& ARows, const std::vector<TTileCombination>& AMissing);

// The first free cell in reading order (TTileCellUses::IsFree: no tile info, no later frame of an
// animated tile, blank on every layer of frame 0, shown by no test-map cell); false when there is
// none.
bool FindFreeTileCell(const TSpriteDocument& ADocument, TPoint& ACell);

} // namespace qm
