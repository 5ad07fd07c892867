#pragma once
// What a tileset document knows about its tiles apart from their pixels: terrain sets, per-tile
// terrain, peering bits, weight, collisions, custom data and animation, the physics and data
// layers, the test map and the export settings. A plain value container without events; every
// change reaches a document as a whole new tileset, and SameAs tells whether an edit changed
// anything.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileMap.h"

namespace qm {

// The eight sides and corners of a tile, clockwise from the right side; even values are sides,
// odd values corners.
enum class TPeeringBit { Right, BottomRight, Bottom, BottomLeft, Left, TopLeft, Top, TopRight };

// Terrain index per TPeeringBit (index by static_cast<size_t>(bit)); -1 = no terrain there.
using TPeeringBits = std::array<int32_t, 8>;

enum class TTerrainMode { CornersAndSides, Corners, Sides };
enum class TDataKind { Bool, Int, Float, Text };

// The colours that a terrain's or a frame-data type's Color slot selects. Slots outside 0..7
// select nothing; whoever draws one picks a colour of its own.
inline constexpr std::array<TAlphaColor, 8> SlotColors = {0xFF4CAF50, 0xFF2F8FE0, 0xFFE0A030, 0xFFD9534F,
                                                          0xFF9C6ADE, 0xFF3CC8C8, 0xFFE070B0, 0xFFA08060};

bool IsCornerBit(TPeeringBit ABit);
bool TerrainModeUsesBit(TTerrainMode AMode, TPeeringBit ABit);
TPeeringBits EmptyPeeringBits();

struct TTerrain {
    std::string Name;
    int32_t Color = 0;  // slot of SlotColors

    static TTerrain Create(std::string AName, int32_t AColor) { return {std::move(AName), AColor}; }
    friend bool operator==(const TTerrain&, const TTerrain&) = default;
};

struct TTileCollision {
    int32_t Layer = 0;  // index into the tileset's physics layers
    // Polygon vertices in tile-local pixel-corner coordinates: (0, 0) is the cell's top-left
    // corner, (CellWidth, CellHeight) its bottom-right corner.
    std::vector<TPoint> Points;

    bool SameAs(const TTileCollision& AOther) const { return Layer == AOther.Layer && Points == AOther.Points; }
};

struct TPhysicsLayer {
    std::string Name;
    uint32_t Layer = 0;  // collision layer bits
    uint32_t Mask = 0;   // collision mask bits

    static TPhysicsLayer Create(std::string AName, uint32_t ALayer, uint32_t AMask)
    {
        return {std::move(AName), ALayer, AMask};
    }
    friend bool operator==(const TPhysicsLayer&, const TPhysicsLayer&) = default;
};

struct TDataLayer {
    std::string Name;
    TDataKind Kind = TDataKind::Bool;

    static TDataLayer Create(std::string AName, TDataKind AKind) { return {std::move(AName), AKind}; }
    friend bool operator==(const TDataLayer&, const TDataLayer&) = default;
};

// The settings the tileset export dialog starts with; the Godot export dialogs write them
// back as an undoable tileset edit. SameAs compares the fields the project file stores.
struct TGodotExportSettings {
    std::string Folder;
    std::string Name;  // base name of the written files
    int32_t Scale = 1;
    bool Scene = true;
    bool NormalMap = false;
    bool NormalYDown = false;
    TOccluderSource Occluders = TOccluderSource::None;
    int32_t OccluderTolerance = 0;  // pixels
    std::string Material;

    static TGodotExportSettings Default() { return {}; }
};

class TTerrainSet {
public:
    explicit TTerrainSet(TTerrainMode AMode = TTerrainMode::CornersAndSides) : FMode(AMode) {}
    static std::unique_ptr<TTerrainSet> Create(TTerrainMode AMode);

    void Assign(const TTerrainSet& ASource);
    std::unique_ptr<TTerrainSet> Clone() const;
    // Names compare exactly (case-sensitive).
    bool SameAs(const TTerrainSet& AOther) const;

    TTerrainMode Mode() const { return FMode; }
    void SetMode(TTerrainMode AMode) { FMode = AMode; }
    // A terrain's index is its position here; callers edit the list in place.
    std::vector<TTerrain>& Terrains() { return FTerrains; }
    const std::vector<TTerrain>& Terrains() const { return FTerrains; }

private:
    TTerrainMode FMode;
    std::vector<TTerrain> FTerrains;
};

class TTileInfo {
public:
    static constexpr int32_t kMaxFrames = 16;

    // TerrainSet and Terrain -1, no peering bits, weight 1, one frame of 100 ms.
    TTileInfo() = default;
    static std::unique_ptr<TTileInfo> Create() { return std::make_unique<TTileInfo>(); }

    void Assign(const TTileInfo& ASource);
    std::unique_ptr<TTileInfo> Clone() const;
    // The duration of a single-frame tile does not count.
    bool SameAs(const TTileInfo& AOther) const;
    // Equal to a new tile info: such a tile needs no entry in its tileset.
    bool IsDefault() const;

    // Empty for an index outside Data.
    std::string DataValue(int32_t AIndex) const;
    // Grows Data as needed, then drops trailing empty values; a negative index is ignored.
    void SetDataValue(int32_t AIndex, const std::string& AValue);
    // The frame shown ATime milliseconds into the animation loop; a negative time gives 0.
    int32_t FrameAt(int64_t ATime) const;
    // The only writer of Frames: clamps ACount to 1..16 and keeps Durations that long, new
    // frames lasting ADuration.
    void SetFrames(int32_t ACount, int32_t ADuration);

    int32_t TerrainSet = -1;  // index of the tileset's terrain sets; -1 = none
    int32_t Terrain = -1;     // centre terrain, index of that set's terrains; -1 = none
    TPeeringBits Bits = EmptyPeeringBits();
    double Probability = 1.0;  // weight among equally fitting tiles when autotiling
    std::vector<TTileCollision> Collisions;
    // Value per data layer as text, "" = no value; the editing commands write a Bool as "true"
    // or "", an Int as a decimal integer and a Float with a decimal point.
    std::vector<std::string> Data;
    // Animation length; frame k is the sheet cell k columns to the right, in the same row.
    int32_t Frames = 1;
    std::vector<int32_t> Durations = {100};  // milliseconds, one per frame
};

class TTileset {
public:
    // No terrain sets, tiles or layers; a 32 x 24 test map; default export settings.
    TTileset();
    static std::unique_ptr<TTileset> Create() { return std::make_unique<TTileset>(); }
    TTileset(const TTileset&) = delete;
    TTileset& operator=(const TTileset&) = delete;

    // A deep copy of everything, the export settings included.
    void Assign(const TTileset& ASource);
    std::unique_ptr<TTileset> Clone() const;
    // False for null. Of GodotExport the fields the project file stores are compared.
    bool SameAs(const TTileset* AOther) const;
    // Whether the two differ at most in the map's cells and their terrains (the map's size and
    // seed agree): what a map edit changes.
    bool SameApartFromMapCells(const TTileset& AOther) const;

    // Null when the cell has no entry. The tileset keeps ownership; do not hold the pointer
    // across an operation that may remove entries (RemoveTile, Compact, Crop, the deletes).
    TTileInfo* Tile(int32_t AColumn, int32_t ARow);
    const TTileInfo* Tile(int32_t AColumn, int32_t ARow) const;
    // Creates a default entry when the cell has none.
    TTileInfo& EnsureTile(int32_t AColumn, int32_t ARow);
    void RemoveTile(int32_t AColumn, int32_t ARow);
    // The cells that have an entry, by row, then by column.
    std::vector<TPoint> TilePositions() const;
    // Calls AVisit with each cell that has an entry and its entry, in the same order.
    void ForEachTile(const std::function<void(TPoint ACell, const TTileInfo& AInfo)>& AVisit) const;
    // Drops the entries at column >= AColumns or row >= ARows (the sheet shrank).
    void Crop(int32_t AColumns, int32_t ARows);
    // Null for a null info or an index outside the terrain sets.
    TTerrainSet* TerrainSetOf(const TTileInfo* AInfo);
    const TTerrainSet* TerrainSetOf(const TTileInfo* AInfo) const;

    // Each removes the item, renumbers the references to the items behind it, then compacts;
    // an index outside the lists changes nothing.
    void DeleteTerrain(int32_t ASet, int32_t ATerrain);
    void DeleteTerrainSet(int32_t ASet);
    void DeletePhysicsLayer(int32_t AIndex);
    void DeleteDataLayer(int32_t AIndex);
    // Removes every entry whose tile info is default.
    void Compact();
    // The cell of the animated tile that shows (AColumn, ARow) as one of its later frames, or
    // (-1, -1) when none does.
    TPoint FrameOwner(int32_t AColumn, int32_t ARow) const;

    // Read-only references to the owned parts; callers edit the lists and the map through them.
    std::vector<std::unique_ptr<TTerrainSet>>& TerrainSets() { return FTerrainSets; }
    const std::vector<std::unique_ptr<TTerrainSet>>& TerrainSets() const { return FTerrainSets; }
    TTileMap& Map() { return FMap; }
    const TTileMap& Map() const { return FMap; }
    std::vector<TPhysicsLayer>& PhysicsLayers() { return FPhysicsLayers; }
    const std::vector<TPhysicsLayer>& PhysicsLayers() const { return FPhysicsLayers; }
    std::vector<TDataLayer>& DataLayers() { return FDataLayers; }
    const std::vector<TDataLayer>& DataLayers() const { return FDataLayers; }

    TGodotExportSettings GodotExport = TGodotExportSettings::Default();

private:
    // Keys ordered by row, then column, so walking the map is the order of TilePositions.
    struct TRowMajorLess {
        bool operator()(const TPoint& A, const TPoint& B) const { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; }
    };
    using TTileEntries = std::map<TPoint, std::unique_ptr<TTileInfo>, TRowMajorLess>;

    std::vector<std::unique_ptr<TTerrainSet>> FTerrainSets;
    TTileEntries FTiles;
    TTileMap FMap;
    std::vector<TPhysicsLayer> FPhysicsLayers;
    std::vector<TDataLayer> FDataLayers;
};

} // namespace qm
