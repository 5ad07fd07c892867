#pragma once
// Terrain painting on a tileset's tile map: paint one terrain on cells or cell corners and let
// the autotiler choose the tiles, fill a whole map with a smooth random arrangement of a set's
// terrains, find the cells whose tile fails the terrain painted there, and list the cells a
// bucket fill replaces. Each works on the map it is given and keeps nothing between calls;
// callers provide undo by working on a copy of the tileset.
//
// A map stores a terrain as set index x 256 + terrain index (-1 none), on the vertices for sets
// in corner mode and on the cells otherwise. Terrain indexes from 256 on cannot be stored and
// are refused with ESpriteError.

#include <cstdint>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileset.h"

namespace qm {

class TAutotiler;

// The stored reference of a terrain: ASet * 256 + ATerrain, -1 for a negative terrain. Raises
// ESpriteError for a terrain index of 256 or more.
int32_t MapTerrainValue(int32_t ASet, int32_t ATerrain);

// The map seen through one terrain set.
struct TSetView {
    const TTileMap* Map = nullptr;
    int32_t SetIndex = 0;
    TTerrainMode Mode = TTerrainMode::CornersAndSides;
    // Empty, or one byte per cell (row-major): a neighbour of another group counts as empty.
    std::vector<uint8_t> Groups;

    // The terrain index of the cell (or vertex) when its value belongs to SetIndex; -1 outside
    // the map, for no terrain and for another set's terrain.
    int32_t CellTerrain(int32_t X, int32_t Y) const;
    int32_t VertexTerrain(int32_t X, int32_t Y) const;
    // The centre terrain and the required peering bits of cell X, Y.
    void Required(int32_t X, int32_t Y, int32_t& ACenter, TPeeringBits& ABits) const;
};

// ASet must name one of the tileset's terrain sets (std::out_of_range otherwise).
TSetView MakeSetView(const TTileMap& AMap, const TTileset& ATileset, int32_t ASet);

// Paints ATerrain (-1 erases) of set ASet on the cells, or on the vertices for a set in corner
// mode, and chooses the tiles again around them. Isolated: the painted cells are tiled as if
// surrounded by nothing and no neighbour changes. Nothing happens for a null tileset, an
// invalid set or no cells.
void PaintMapTerrain(TTileMap& AMap, const TTileset* ATileset, int32_t ASet, int32_t ATerrain,
                     const std::vector<TPoint>& ACells, bool AIsolated);
// The same with an autotiler the caller made for ATileset and ASet and keeps over many paints
// (it depends on the tileset alone, never on the map).
void PaintMapTerrain(TTileMap& AMap, const TTileset* ATileset, int32_t ASet, int32_t ATerrain,
                     const std::vector<TPoint>& ACells, bool AIsolated, TAutotiler& AAutotiler);
// Clears the map, sets its seed and lays the set's terrains out as smooth value noise, then
// chooses every tile. Nothing happens for a null tileset, an invalid set or a set without
// terrains.
void FillMapWithTerrains(TTileMap& AMap, const TTileset* ATileset, int32_t ASet, uint32_t ASeed);
// One flag per cell, row-major: the tile there does not match the terrain painted on it.
std::vector<bool> MissingTileCells(const TTileMap& AMap, const TTileset* ATileset);
// The same flags worked out again for the cells of ACells only, in AMissing (one per cell of
// the map). A cell's flag follows the terrains of the cells around it: after an edit, pass its
// cells grown by one on every side.
void UpdateMissingTileCells(const TTileMap& AMap, const TTileset* ATileset, const TRect& ACells,
                            std::vector<bool>& AMissing);
// The cells a bucket fill from X, Y replaces: those equal to the start cell in column, row and
// flags, 4-connected to it when AContiguous (depth-first order), else all of them by rows.
std::vector<TPoint> MapFillRegion(const TTileMap& AMap, int32_t X, int32_t Y, bool AContiguous);

// Smooth value noise on a lattice of 4 cells, in [0, 1).
double FillNoise(int32_t X, int32_t Y, uint32_t ASeed);

} // namespace qm
