/*
 * Converts a tileset to and from JSON: its terrain sets, per-tile information, physics and data
 * layers, tile map and export settings. Tiles are written sparsely, each as an object holding its
 * grid position. The reader builds a new tileset and reads terrain sets and layers before tiles,
 * because each tile's terrain, collision layer and data values are checked against those lists.
 * Tiles outside AColumns×ARows are ignored, and tiles that end up at their defaults are removed
 * again. The map's cells and terrain grids are stored as EncodeBytes text: five little-endian
 * bytes per cell and four per terrain integer.
 */
#include "files/UProjectTileset.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "algorithms/UOccluders.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// Entry order must match TTerrainMode, because ParseTerrainMode casts the matched position
// straight to the enum.
constexpr std::array<std::string_view, 3> kTerrainModeNames = {"cornersAndSides", "corners", "sides"};
// Any text not listed here parses as TDataKind::Text.
constexpr std::array<std::string_view, 4> kDataKindNames = {"bool", "int", "float", "string"};
// Per map cell: X in 2 bytes, Y in 2 bytes, then 1 byte of flags.
constexpr size_t kCellBytes = 5;

// Returns the index of the first name SameTextAscii matches, or -1 when none does.
template <size_t N>
int32_t FindName(const std::array<std::string_view, N>& ANames, std::string_view AText)
{
    for (size_t i = 0; i < N; ++i)
        if (SameTextAscii(ANames[i], AText)) return static_cast<int32_t>(i);
    return -1;
}

TJson TileToJson(TPoint APosition, const TTileInfo& ATile)
{
    TJson item = TJson::object();
    // Room for every member a tile may have, taken once rather than grown member by member.
    item.get_ref<TJson::object_t&>().reserve(10);
    item["x"] = APosition.X;
    item["y"] = APosition.Y;
    item["terrainSet"] = ATile.TerrainSet;
    item["terrain"] = ATile.Terrain;
    item["bits"] = ATile.Bits;
    // A probability of exactly 1 is left out, since the reader defaults to 1.0.
    if (ATile.Probability != 1.0) item["probability"] = ATile.Probability;
    if (!ATile.Collisions.empty()) {
        TJson collisions = TJson::array();
        for (const TTileCollision& collision : ATile.Collisions) {
            TJson points = TJson::array();
            for (const TPoint& point : collision.Points) {
                // Polygon points are flattened into one list, so (1,2),(3,4) is written as
                // [1,2,3,4].
                points.push_back(point.X);
                points.push_back(point.Y);
            }
            collisions.push_back(TJson{{"layer", collision.Layer}, {"points", std::move(points)}});
        }
        item["collisions"] = std::move(collisions);
    }
    if (!ATile.Data.empty()) item["data"] = ATile.Data;
    // Frames and durations are written only for animated tiles, meaning more than one frame.
    if (ATile.Frames > 1) {
        item["frames"] = ATile.Frames;
        item["durations"] = ATile.Durations;
    }
    return item;
}

// A terrain index of ASet, or -1 when the set is missing or the index outside its terrains.
int32_t ValidTerrain(const TTerrainSet* ASet, int32_t ATerrain)
{
    return ASet && ATerrain >= 0 && ATerrain < static_cast<int32_t>(ASet->Terrains().size()) ? ATerrain : -1;
}

void ReadTile(TTileset& ATileset, const TJson& AItem, int32_t AColumns, int32_t ARows)
{
    const int32_t x = ReadInt(AItem, "x", -1);
    const int32_t y = ReadInt(AItem, "y", -1);
    // Positions outside the grid are ignored; with 8 columns, x=8 is skipped.
    if (x < 0 || x >= AColumns || y < 0 || y >= ARows) return;
    // EnsureTile creates the entry up front, which is why a tile that ends up at its defaults is
    // removed at the end.
    TTileInfo& tile = ATileset.EnsureTile(x, y);
    const int32_t set = ReadInt(AItem, "terrainSet", -1);
    // The set index is checked against the sets already read, so TilesetFromJson must read
    // "terrainSets" before "tiles".
    tile.TerrainSet = set >= 0 && set < static_cast<int32_t>(ATileset.TerrainSets().size()) ? set : -1;
    const TTerrainSet* terrainSet = ATileset.TerrainSetOf(&tile);
    // Terrain and bits are checked against the chosen set; with no valid set, every one of them
    // becomes -1.
    tile.Terrain = ValidTerrain(terrainSet, ReadInt(AItem, "terrain", -1));
    if (const TJson* bits = FindArray(AItem, "bits")) {
        // Only as many bits as the tile holds are read; extra values are dropped.
        const size_t count = std::min<size_t>(bits->size(), tile.Bits.size());
        for (size_t i = 0; i < count; ++i) tile.Bits[i] = ValidTerrain(terrainSet, AsInt((*bits)[i]));
    }
    // A negative probability is raised to 0.
    tile.Probability = std::max(ReadDouble(AItem, "probability", 1.0), 0.0);
    if (const TJson* collisions = FindArray(AItem, "collisions")) {
        for (const TJson& element : *collisions) {
            if (!element.is_object()) continue;
            const TJson* points = FindArray(element, "points");
            if (!points) continue;
            const int32_t layer = ReadInt(element, "layer", 0);
            // A collision must name an existing physics layer, otherwise it is skipped.
            if (layer < 0 || layer >= static_cast<int32_t>(ATileset.PhysicsLayers().size())) continue;
            TTileCollision collision;
            collision.Layer = layer;
            // Values are taken in pairs and an odd trailing value is ignored: [1,2,3,4,5] gives
            // two points, which is below three, so that polygon is dropped.
            for (size_t i = 0; i + 1 < points->size(); i += 2)
                collision.Points.push_back({AsInt((*points)[i]), AsInt((*points)[i + 1])});
            if (collision.Points.size() >= 3) tile.Collisions.push_back(std::move(collision));
        }
    }
    if (const TJson* data = FindArray(AItem, "data")) {
        // Values are matched to data layers by position; any beyond the layer count are ignored.
        const size_t count = std::min(data->size(), ATileset.DataLayers().size());
        for (size_t i = 0; i < count; ++i) tile.SetDataValue(static_cast<int32_t>(i), ValueText((*data)[i]));
    }
    const int32_t frames = ReadInt(AItem, "frames", 1);
    if (frames > 1) {
        // Frames are limited to the columns left in the row: with x=5 and 8 columns, at most 3
        // frames.
        tile.SetFrames(std::min(frames, AColumns - x), 100);
        if (const TJson* durations = FindArray(AItem, "durations")) {
            const size_t count = std::min(durations->size(), static_cast<size_t>(tile.Frames));
            // Durations are at least 1, and only as many are read as the tile has frames.
            for (size_t i = 0; i < count; ++i) tile.Durations[i] = std::max(AsInt((*durations)[i]), 1);
        }
    }
    if (tile.IsDefault()) ATileset.RemoveTile(x, y);
}

} // namespace

// Unknown text gives CornersAndSides.
TTerrainMode ParseTerrainMode(std::string_view AText)
{
    const int32_t index = FindName(kTerrainModeNames, AText);
    return index < 0 ? TTerrainMode::CornersAndSides : static_cast<TTerrainMode>(index);
}

TDataKind ParseDataKind(std::string_view AText)
{
    const int32_t index = FindName(kDataKindNames, AText);
    return index < 0 ? TDataKind::Text : static_cast<TDataKind>(index);
}

// Each value becomes four bytes, low byte first, from its two's-complement bits; 0x0102 is written
// as 02 01 00 00 and -1 as FF FF FF FF.
std::string EncodeIntegers(const std::vector<int32_t>& AValues)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(AValues.size() * 4);
    for (const int32_t value : AValues) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return EncodeBytes(bytes);
}

// At most AValues.size() entries are overwritten. Entries past the decoded data keep their values,
// and a trailing partial group of bytes is ignored.
void DecodeIntegers(std::string_view AText, std::vector<int32_t>& AValues)
{
    const std::vector<uint8_t> bytes = DecodeBytes(AText, AValues.size() * 4);
    const size_t count = std::min(AValues.size(), bytes.size() / 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + i * 4;
        AValues[i] = static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                          (uint32_t{p[3]} << 24));
    }
}

TJson TileMapToJson(const TTileMap& AMap)
{
    TJson result = TJson::object();
    result["width"] = AMap.Width();
    result["height"] = AMap.Height();
    result["seed"] = AMap.Seed();
    std::vector<uint8_t> cells;
    cells.reserve(AMap.CellData().size() * kCellBytes);
    for (TMapCell cell : AMap.CellData()) {
        // Every empty cell is written as TMapCell::Empty, so all empty cells store the same bytes.
        if (cell.IsEmpty()) cell = TMapCell::Empty();
        // X and Y are kept as 16-bit two's complement, so -1 is stored as FF FF; the reader casts
        // back through int16_t to recover the sign.
        const auto x = static_cast<uint16_t>(cell.X);
        const auto y = static_cast<uint16_t>(cell.Y);
        cells.insert(cells.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                                   static_cast<uint8_t>(y >> 8), cell.Flags});
    }
    result["cells"] = EncodeBytes(cells);
    result["cellTerrains"] = EncodeIntegers(AMap.CellTerrainData());
    result["vertexTerrains"] = EncodeIntegers(AMap.VertexTerrainData());
    return result;
}

void TileMapFromJson(const TJson& AObject, TTileMap& AMap)
{
    // The map is resized and cleared first, defaulting to 32×24, so members that are absent leave
    // a blank map.
    AMap.Resize(ReadInt(AObject, "width", 32), ReadInt(AObject, "height", 24));
    AMap.Clear();
    // The seed is read as 64 bits and cut down to its low 32 bits.
    AMap.SetSeed(static_cast<uint32_t>(ReadInt64(AObject, "seed", 0)));
    const int32_t width = AMap.Width();
    // The cell count is taken after resizing, so decoding never reads past the map's own cells.
    const size_t cellCount = AMap.CellData().size();
    if (const auto it = AObject.find("cells"); it != AObject.end() && it->is_string()) {
        const std::vector<uint8_t> bytes = DecodeBytes(it->get_ref<const std::string&>(), cellCount * kCellBytes);
        const size_t count = std::min(cellCount, bytes.size() / kCellBytes);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = bytes.data() + i * kCellBytes;
            const auto x = static_cast<int16_t>(p[0] | (p[1] << 8));
            const auto y = static_cast<int16_t>(p[2] | (p[3] << 8));
            // Flag bits outside kFlagMask are discarded.
            const auto flags = static_cast<uint8_t>(p[4] & TMapCell::kFlagMask);
            // Cells are stored row by row: with width 32, i=70 lands on (6,2).
            AMap.SetCell(static_cast<int32_t>(i % width), static_cast<int32_t>(i / width), TMapCell::Create(x, y, flags));
        }
    }
    if (const auto it = AObject.find("cellTerrains"); it != AObject.end() && it->is_string()) {
        // Decoding starts from the map's current values, so a short string leaves the remaining
        // cells as cleared.
        std::vector<int32_t> values = AMap.CellTerrainData();
        DecodeIntegers(it->get_ref<const std::string&>(), values);
        for (size_t i = 0; i < values.size(); ++i)
            AMap.SetCellTerrain(static_cast<int32_t>(i % width), static_cast<int32_t>(i / width), values[i]);
    }
    if (const auto it = AObject.find("vertexTerrains"); it != AObject.end() && it->is_string()) {
        std::vector<int32_t> values = AMap.VertexTerrainData();
        DecodeIntegers(it->get_ref<const std::string&>(), values);
        // The vertex grid is one wider than the cell grid: width 32 gives stride 33, and i=34
        // lands on (1,1).
        const size_t stride = static_cast<size_t>(width) + 1;
        for (size_t i = 0; i < values.size(); ++i)
            AMap.SetVertexTerrain(static_cast<int32_t>(i % stride), static_cast<int32_t>(i / stride), values[i]);
    }
}

TJson TilesetToJson(const TTileset& ATileset)
{
    TJson result = TJson::object();
    TJson sets = TJson::array();
    for (const auto& set : ATileset.TerrainSets()) {
        TJson terrains = TJson::array();
        for (const TTerrain& terrain : set->Terrains()) terrains.push_back(TJson{{"name", terrain.Name}, {"color", terrain.Color}});
        sets.push_back(TJson{{"mode", StoredName(kTerrainModeNames, set->Mode())},
                             {"terrains", std::move(terrains)}});
    }
    result["terrainSets"] = std::move(sets);
    TJson tiles = TJson::array();
    // Tiles are written in the order TilePositions returns them.
    const std::vector<TPoint> positions = ATileset.TilePositions();
    tiles.get_ref<TJson::array_t&>().reserve(positions.size());
    for (const TPoint& position : positions)
        tiles.push_back(TileToJson(position, *ATileset.Tile(position.X, position.Y)));
    result["tiles"] = std::move(tiles);
    if (!ATileset.PhysicsLayers().empty()) {
        TJson layers = TJson::array();
        for (const TPhysicsLayer& layer : ATileset.PhysicsLayers())
            layers.push_back(TJson{{"name", layer.Name}, {"layer", layer.Layer}, {"mask", layer.Mask}});
        result["physicsLayers"] = std::move(layers);
    }
    if (!ATileset.DataLayers().empty()) {
        TJson layers = TJson::array();
        for (const TDataLayer& layer : ATileset.DataLayers())
            layers.push_back(TJson{{"name", layer.Name},
                                   {"type", StoredName(kDataKindNames, layer.Kind)}});
        result["dataLayers"] = std::move(layers);
    }
    result["map"] = TileMapToJson(ATileset.Map());
    const TGodotExportSettings& godot = ATileset.GodotExport;
    TJson settings = TJson::object();
    settings["folder"] = godot.Folder;
    settings["name"] = godot.Name;
    settings["scale"] = godot.Scale;
    settings["scene"] = godot.Scene;
    // Occluders and tolerance are written only when they differ from None and 0.
    if (godot.Occluders != TOccluderSource::None) settings["occluders"] = OccluderSourceText(godot.Occluders);
    if (godot.OccluderTolerance > 0) settings["occluderTolerance"] = godot.OccluderTolerance;
    result["godotExport"] = std::move(settings);
    return result;
}

std::unique_ptr<TTileset> TilesetFromJson(const TJson& AObject, int32_t AColumns, int32_t ARows)
{
    // Order matters: terrain sets and layers are read before tiles, because ReadTile checks
    // indices against them.
    auto tileset = TTileset::Create();
    if (const TJson* sets = FindArray(AObject, "terrainSets")) {
        for (const TJson& element : *sets) {
            if (!element.is_object()) continue;
            auto set = TTerrainSet::Create(ParseTerrainMode(ReadString(element, "mode")));
            if (const TJson* terrains = FindArray(element, "terrains")) {
                for (const TJson& terrain : *terrains) {
                    if (!terrain.is_object()) continue;
                    set->Terrains().push_back(
                        TTerrain::Create(ReadString(terrain, "name"), std::clamp(ReadInt(terrain, "color", 0), 0, 7)));
                }
            }
            tileset->TerrainSets().push_back(std::move(set));
        }
    }
    if (const TJson* layers = FindArray(AObject, "physicsLayers")) {
        for (const TJson& element : *layers) {
            if (!element.is_object()) continue;
            // Layer and mask default to 1 and are read as 64 bits, then cut down to 32.
            tileset->PhysicsLayers().push_back(TPhysicsLayer::Create(ReadString(element, "name"),
                                                                     static_cast<uint32_t>(ReadInt64(element, "layer", 1)),
                                                                     static_cast<uint32_t>(ReadInt64(element, "mask", 1))));
        }
    }
    if (const TJson* layers = FindArray(AObject, "dataLayers")) {
        for (const TJson& element : *layers) {
            if (!element.is_object()) continue;
            // A missing type defaults to "string".
            tileset->DataLayers().push_back(
                TDataLayer::Create(ReadString(element, "name"), ParseDataKind(ReadString(element, "type", "string"))));
        }
    }
    if (const TJson* tiles = FindArray(AObject, "tiles")) {
        for (const TJson& element : *tiles)
            if (element.is_object()) ReadTile(*tileset, element, AColumns, ARows);
    }
    // Without a "map" object, the map keeps whatever TTileset::Create gave it.
    if (const TJson* map = FindObject(AObject, "map")) TileMapFromJson(*map, tileset->Map());
    if (const TJson* godot = FindObject(AObject, "godotExport")) {
        TGodotExportSettings& settings = tileset->GodotExport;
        settings.Folder = ReadString(*godot, "folder");
        settings.Name = ReadString(*godot, "name");
        // Scale is kept to 1..16 and tolerance to 0..16.
        settings.Scale = std::clamp(ReadInt(*godot, "scale", 1), 1, 16);
        settings.Scene = ReadBool(*godot, "scene", true);
        // Occluders is reset to None before parsing, so it stays None unless the parser sets it.
        settings.Occluders = TOccluderSource::None;
        TryOccluderSourceFromText(ReadString(*godot, "occluders"), settings.Occluders);
        settings.OccluderTolerance = std::clamp(ReadInt(*godot, "occluderTolerance", 0), 0, 16);
    }
    return tileset;
}

} // namespace qm
