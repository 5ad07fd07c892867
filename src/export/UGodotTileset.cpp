/*
 * Writes a Godot 4 TileSet from a tileset document: the atlas PNG, an optional normal-map PNG, a
 * ".tres" with one TileSetAtlasSource and, on request, a "-map.tscn" scene whose TileMapLayer is
 * painted like the document's map. GodotAtlasTiles picks the sheet cells that become tiles.
 * GodotTileSetText first writes occluder sub-resources for those cells, then calls AppendTileLines
 * for each with matching ids. TileMapDataBytes encodes the map for the scene. ExportGodotTileset
 * runs every check before making the folder or writing a file.
 */
#include "export/UGodotTileset.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "algorithms/UCompositor.h"
#include "algorithms/UOccluders.h"
#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/UGodotText.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Indexed by TPeeringBit value, since AppendTileLines casts the index to TPeeringBit, so the order
// must follow that enum.
constexpr std::array<const char*, 8> kPeeringBitNames = {
    "right_side",     "bottom_right_corner", "bottom_side", "bottom_left_corner",
    "left_side",      "top_left_corner",     "top_side",    "top_right_corner"};

// Godot's Variant type of a custom-data layer, by TDataKind.
int32_t GodotDataType(TDataKind AKind)
{
    // Godot's Variant type numbers: 1 bool, 2 int, 3 float, 4 String; any other kind falls back to
    // String.
    switch (AKind) {
    case TDataKind::Bool: return 1;
    case TDataKind::Int: return 2;
    case TDataKind::Float: return 3;
    case TDataKind::Text: return 4;
    }
    return 4;
}

// A map cell that shows a tile of the atlas: column 0..Columns - 1, row 0..Rows - 1.
bool InAtlas(const TSheetLayout& ASheet, const TMapCell& ACell)
{
    return ACell.X >= 0 && ACell.X < ASheet.Columns && ACell.Y >= 0 && ACell.Y < ASheet.Rows;
}

// The polygon as "x, y, x, y..." relative to the cell's centre, times the scale.
std::string PointList(const TPolygon& APolygon, const TSheetLayout& ASheet, int32_t AScale)
{
    // Tile polygons are placed around the cell's centre: in a 16x16 cell at scale 2, corner (0, 0)
    // becomes -16.0, -16.0.
    const double cx = ASheet.CellWidth / 2.0;
    const double cy = ASheet.CellHeight / 2.0;
    std::string text;
    for (size_t i = 0; i < APolygon.size(); ++i) {
        if (i > 0) text += ", ";
        text += GodotFloatText((APolygon[i].X - cx) * AScale);
        text += ", ";
        text += GodotFloatText((APolygon[i].Y - cy) * AScale);
    }
    return text;
}

void AppendTileLines(std::string& AText, const TTileset& ATileset, const TSheetLayout& ASheet, TPoint ACell,
                     size_t AOccluderCount, int32_t AScale)
{
    const int32_t c = ACell.X;
    const int32_t r = ACell.Y;
    // The key "column:row/0" names alternative 0, the only alternative these lines write.
    const std::string k = fmt::format("{}:{}/0", c, r);
    // "<k><AKey><AName> = <AValue>", appended in place: a tileset of thousands of tiles has tens
    // of thousands of these lines.
    const auto line = [&](std::string_view AKey, std::string_view AName, int32_t AValue) {
        // Twelve chars hold any int32_t: up to ten digits and a sign.
        char digits[12];
        const char* end = std::to_chars(digits, digits + sizeof digits, AValue).ptr;
        AText.append(k).append(AKey).append(AName).append(" = ").append(digits, static_cast<size_t>(end - digits)).push_back('\n');
    };
    const TTileInfo* info = ATileset.Tile(c, r);
    if (info && info->Frames > 1)
        for (int32_t f = 0; f < info->Frames; ++f) {
            // A frame missing from Durations plays 100 ms; durations are written in seconds, so
            // 150 gives 0.15. Animation lines use the "column:row" key without "/0".
            const int32_t duration = f < static_cast<int32_t>(info->Durations.size()) ? info->Durations[f] : 100;
            AText += fmt::sprintf("%d:%d/animation_frame_%d/duration = %s\n", c, r, f,
                                  GodotFloatText(duration / 1000.0));
        }
    // "column:row/0 = 0" creates the tile; every tile gets it, with or without further data.
    line("", "", 0);
    // These ids name the OccluderPolygon2D sub-resources GodotTileSetText wrote for this cell with
    // the same column, row and index, so AOccluderCount must be that cell's polygon count.
    for (size_t i = 0; i < AOccluderCount; ++i)
        AText += fmt::sprintf("%s/occlusion_layer_0/polygon_%d/polygon = SubResource(\"OccluderPolygon2D_%d_%d_%d\")\n",
                              k, i, c, r, i);
    // A cell without tile info, kept because it is on the map or shows pixels, ends here with only
    // the plain tile line.
    if (!info) return;
    if (const TTerrainSet* set = ATileset.TerrainSetOf(info)) {
        const auto terrains = static_cast<int32_t>(set->Terrains().size());
        line("/terrain_set", "", info->TerrainSet);
        // A terrain or peering value outside the set's terrain count is left out, as is any bit
        // the set's mode does not use.
        if (info->Terrain >= 0 && info->Terrain < terrains) line("/terrain", "", info->Terrain);
        for (size_t b = 0; b < kPeeringBitNames.size(); ++b) {
            const int32_t value = info->Bits[b];
            if (TerrainModeUsesBit(set->Mode(), static_cast<TPeeringBit>(b)) && value >= 0 && value < terrains)
                line("/terrains_peering_bit/", kPeeringBitNames[b], value);
        }
    }
    if (info->Probability != 1.0) AText += k + "/probability = " + GodotFloatText(info->Probability) + "\n";
    // Polygons are numbered per physics layer from 0, counting only those with three or more
    // points, so the numbers have no gaps; each layer walks all the tile's collisions.
    for (size_t layer = 0; layer < ATileset.PhysicsLayers().size(); ++layer) {
        int32_t p = 0;
        for (const TTileCollision& collision : info->Collisions) {
            if (collision.Layer != static_cast<int32_t>(layer) || collision.Points.size() < 3) continue;
            AText += fmt::sprintf("%s/physics_layer_%d/polygon_%d/points = PackedVector2Array(%s)\n", k, layer, p,
                                  PointList(collision.Points, ASheet, AScale));
            ++p;
        }
    }
    // Only values with a matching data layer are written, and empty texts are skipped.
    const size_t data = std::min(info->Data.size(), ATileset.DataLayers().size());
    for (size_t d = 0; d < data; ++d)
        if (!info->Data[d].empty())
            AText += fmt::sprintf("%s/custom_data_%d = %s\n", k, d,
                                  GodotDataValueText(ATileset.DataLayers()[d].Kind, info->Data[d]));
}

} // namespace

TGodotExportFiles GodotExportFiles(const TGodotExportSettings& ASettings)
{
    const std::string base = JoinPath(ASettings.Folder, ASettings.Name);
    TGodotExportFiles files;
    files.Png = base + ".png";
    files.Tres = base + ".tres";
    // The scene and normal-map paths stay empty unless asked for; ExportGodotTileset tests them
    // for emptiness.
    if (ASettings.Scene) files.Scene = base + "-map.tscn";
    if (ASettings.NormalMap) files.Normal = base + "_n.png";
    return files;
}

std::vector<TPoint> GodotAtlasTiles(const TSpriteDocument& ADocument)
{
    const TTileset& tileset = TilesetOrRaise(ADocument);
    const TSheetLayout& sheet = ADocument.Sheet();
    std::vector<TPoint> tiles;
    if (!sheet.IsSheet()) return tiles;
    // Each cell once, in order: a tile or a cell on the map is kept, a later frame of an animated
    // tile never is, and any other cell is kept when it shows a pixel.
    enum class TCell : uint8_t { Later, Kept, Unknown };
    // The product is taken in size_t so a large grid cannot overflow int.
    const size_t cells = static_cast<size_t>(sheet.Columns) * static_cast<size_t>(sheet.Rows);
    std::vector<TCell> kinds(cells, TCell::Unknown);
    // Map cells showing an atlas tile are kept; a map cell outside the atlas range is ignored.
    for (const TMapCell& cell : tileset.Map().CellData())
        if (InAtlas(sheet, cell)) kinds[static_cast<size_t>(cell.Y) * sheet.Columns + cell.X] = TCell::Kept;
    // The entries come by row, then by column, so an animated tile marks its later frames before
    // their own entries come; a later frame stays one whatever else it holds.
    tileset.ForEachTile([&](TPoint ACell, const TTileInfo& AInfo) {
        if (ACell.X < 0 || ACell.Y < 0 || ACell.X >= sheet.Columns || ACell.Y >= sheet.Rows) return;
        const size_t at = static_cast<size_t>(ACell.Y) * sheet.Columns + ACell.X;
        if (kinds[at] != TCell::Later) kinds[at] = TCell::Kept;
        const int32_t frames = std::min(AInfo.Frames, TTileInfo::kMaxFrames);
        // Later frames stop at the row's end: a 4-frame tile in column 6 of an 8-column sheet
        // marks only column 7.
        for (int32_t f = 1; f < frames && ACell.X + f < sheet.Columns; ++f) kinds[at + static_cast<size_t>(f)] = TCell::Later;
    });
    const auto unknown = static_cast<size_t>(std::count(kinds.begin(), kinds.end(), TCell::Unknown));
    // Only the unknown cells are drawn: each alone while they are few, else the whole frame once.
    const bool alone = unknown * 4 <= cells;
    std::optional<TRgbaImage> frame;
    if (!alone && unknown > 0) frame = RenderFrame(ADocument, 0);
    const TRect canvas{0, 0, ADocument.Width(), ADocument.Height()};
    const auto shows = [&](int32_t AColumn, int32_t ARow) {
        const TRect rect = sheet.CellRect(AColumn, ARow);
        // area holds the cell's own rendering, read at offsets from the cell's corner. Only the
        // part of the cell inside the canvas is tested, so a cell past the canvas edge shows
        // nothing there.
        const TRgbaImage area = alone ? RenderFrameArea(ADocument, 0, rect, -1, nullptr) : TRgbaImage();
        const TRect inside = rect.Intersect(canvas);
        for (int32_t y = inside.Top; y < inside.Bottom; ++y)
            for (int32_t x = inside.Left; x < inside.Right; ++x)
                if (AlphaOf(alone ? area.GetPixel(x - rect.Left, y - rect.Top) : frame->GetPixel(x, y)) != 0)
                    return true;
        return false;
    };
    for (int32_t r = 0; r < sheet.Rows; ++r)
        for (int32_t c = 0; c < sheet.Columns; ++c) {
            const TCell kind = kinds[static_cast<size_t>(r) * sheet.Columns + c];
            if (kind == TCell::Kept || (kind == TCell::Unknown && shows(c, r))) tiles.push_back({c, r});
        }
    return tiles;
}

std::vector<uint8_t> TileMapDataBytes(const TSpriteDocument& ADocument)
{
    const TTileset& tileset = TilesetOrRaise(ADocument);
    const TSheetLayout& sheet = ADocument.Sheet();
    const TTileMap& map = tileset.Map();
    size_t count = 0;
    for (const TMapCell& cell : map.CellData())
        if (InAtlas(sheet, cell)) ++count;
    std::vector<uint8_t> bytes;
    // Without map cells the result is empty rather than just the header, and the scene writes
    // PackedByteArray().
    if (count == 0) return bytes;
    // Two header bytes, then six 16-bit little-endian values per cell, 12 bytes each.
    bytes.reserve(2 + 12 * count);
    const auto put = [&bytes](int32_t AValue) {
        bytes.push_back(static_cast<uint8_t>(AValue & 0xFF));
        bytes.push_back(static_cast<uint8_t>((AValue >> 8) & 0xFF));
    };
    put(0);
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) {
            const TMapCell cell = map.GetCell(x, y);
            if (!InAtlas(sheet, cell)) continue;
            int32_t alternative = 0;
            // Godot's alternative-tile flags: 4096 flips horizontally, 8192 vertically, 16384
            // transposes, each added to alternative 0.
            if (cell.Flags & TMapCell::kFlipHorizontal) alternative += 4096;
            if (cell.Flags & TMapCell::kFlipVertical) alternative += 8192;
            if (cell.Flags & TMapCell::kTranspose) alternative += 16384;
            // Map position, source id 0 (the atlas written as sources/0), atlas column and row,
            // then alternative. A cell at (3, 1) showing atlas tile (2, 0) flipped horizontally
            // gives 3,0, 1,0, 0,0, 2,0, 0,0, 0,16.
            put(x);
            put(y);
            put(0);
            put(cell.X);
            put(cell.Y);
            put(alternative);
        }
    return bytes;
}

std::string GodotTileSetText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AAtlasName,
                             const std::string& ANormalName, TOccluderSource AOccluders, int32_t ATolerance)
{
    const TTileset& tileset = TilesetOrRaise(ADocument);
    const TSheetLayout& sheet = ADocument.Sheet();
    const int32_t s = EffectiveScale(AScale);
    const auto scaled = [s](int32_t AValue) { return int64_t{AValue} * s; };
    const bool normal = !ANormalName.empty();
    const std::vector<TPoint> tiles = GodotAtlasTiles(ADocument);

    std::string text = fmt::sprintf("[gd_resource type=\"TileSet\" load_steps=%d format=3]\n\n", normal ? 5 : 3);
    text += "[ext_resource type=\"Texture2D\" path=" + GodotStringText(AAtlasName) + " id=\"1_atlas\"]\n";
    if (normal) text += "[ext_resource type=\"Texture2D\" path=" + GodotStringText(ANormalName) + " id=\"2_normal\"]\n";
    text += "\n";
    // With a normal map, the atlas source takes a CanvasTexture pairing diffuse and normal in
    // place of the plain texture.
    if (normal)
        text += "[sub_resource type=\"CanvasTexture\" id=\"CanvasTexture_atlas\"]\n"
                "diffuse_texture = ExtResource(\"1_atlas\")\n"
                "normal_texture = ExtResource(\"2_normal\")\n\n";

    // Occluder sub-resources must come before the atlas source that refers to them, so they are
    // written first, and each tile's count is kept for AppendTileLines.
    std::vector<size_t> occluderCounts(tiles.size(), 0);
    if (AOccluders != TOccluderSource::None)
        for (size_t t = 0; t < tiles.size(); ++t) {
            const TPoint cell = tiles[t];
            const std::vector<TPolygon> polygons = TileOccluders(ADocument, cell.X, cell.Y, AOccluders, ATolerance);
            occluderCounts[t] = polygons.size();
            for (size_t i = 0; i < polygons.size(); ++i)
                text += fmt::sprintf("[sub_resource type=\"OccluderPolygon2D\" id=\"OccluderPolygon2D_%d_%d_%d\"]\n"
                                     "polygon = PackedVector2Array(%s)\n\n",
                                     cell.X, cell.Y, i, PointList(polygons[i], sheet, s));
        }

    text += "[sub_resource type=\"TileSetAtlasSource\" id=\"TileSetAtlasSource_atlas\"]\n";
    text += normal ? "texture = SubResource(\"CanvasTexture_atlas\")\n" : "texture = ExtResource(\"1_atlas\")\n";
    // Margin, spacing and cell size are in sheet pixels and are scaled to match the upscaled PNG.
    text += fmt::sprintf("margins = Vector2i(%d, %d)\n", scaled(sheet.Margin), scaled(sheet.Margin));
    text += fmt::sprintf("separation = Vector2i(%d, %d)\n", scaled(sheet.Spacing), scaled(sheet.Spacing));
    text += fmt::sprintf("texture_region_size = Vector2i(%d, %d)\n", scaled(sheet.CellWidth), scaled(sheet.CellHeight));
    // A tile with a terrain takes a few hundred characters.
    text.reserve(text.size() + tiles.size() * 256);
    // Tiles follow GodotAtlasTiles order: row by row, then column by column.
    for (size_t t = 0; t < tiles.size(); ++t) AppendTileLines(text, tileset, sheet, tiles[t], occluderCounts[t], s);

    text += "\n[resource]\n";
    text += fmt::sprintf("tile_size = Vector2i(%d, %d)\n", scaled(sheet.CellWidth), scaled(sheet.CellHeight));
    // With occluders the tileset gets one occlusion layer, the occlusion_layer_0 that the tile
    // lines refer to.
    if (AOccluders != TOccluderSource::None) text += "occlusion_layer_0/light_mask = 1\n";
    const auto& physics = tileset.PhysicsLayers();
    for (size_t i = 0; i < physics.size(); ++i)
        text += fmt::sprintf("physics_layer_%d/collision_layer = %u\nphysics_layer_%d/collision_mask = %u\n", i,
                             physics[i].Layer, i, physics[i].Mask);
    const auto& sets = tileset.TerrainSets();
    for (size_t set = 0; set < sets.size(); ++set) {
        text += fmt::sprintf("terrain_set_%d/mode = %d\n", set, static_cast<int32_t>(sets[set]->Mode()));
        const auto& terrains = sets[set]->Terrains();
        for (size_t t = 0; t < terrains.size(); ++t) {
            const int32_t slot = terrains[t].Color;
            // A slot outside the table (a damaged file) takes the first colour.
            const TAlphaColor color = SlotColors[slot >= 0 && slot < static_cast<int32_t>(SlotColors.size()) ? slot : 0];
            text += fmt::sprintf("terrain_set_%d/terrain_%d/name = %s\n", set, t, GodotStringText(terrains[t].Name));
            text += fmt::sprintf("terrain_set_%d/terrain_%d/color = %s\n", set, t, GodotColorText(color));
        }
    }
    const auto& data = tileset.DataLayers();
    for (size_t i = 0; i < data.size(); ++i)
        text += fmt::sprintf("custom_data_layer_%d/name = %s\ncustom_data_layer_%d/type = %d\n", i,
                             GodotStringText(data[i].Name), i, GodotDataType(data[i].Kind));
    // The atlas is source 0, the id TileMapDataBytes writes for every cell.
    text += "sources/0 = SubResource(\"TileSetAtlasSource_atlas\")\n";
    return text;
}

std::string GodotTileMapSceneText(const TSpriteDocument& ADocument, const std::string& ATileSetName,
                                  const std::string& AMaterial)
{
    // Called for its check alone; the result is unused.
    TilesetOrRaise(ADocument);
    const bool material = !AMaterial.empty();
    std::string text = fmt::sprintf("[gd_scene load_steps=%d format=3]\n\n", material ? 3 : 2);
    text += "[ext_resource type=\"TileSet\" path=" + GodotStringText(ATileSetName) + " id=\"1_tileset\"]\n";
    if (material) text += "[ext_resource type=\"Material\" path=" + GodotStringText(AMaterial) + " id=\"2_material\"]\n";
    text += "\n[node name=\"TestMap\" type=\"TileMapLayer\"]\n";
    if (material) text += "material = ExtResource(\"2_material\")\n";
    text += "texture_filter = 1\n";
    const std::vector<uint8_t> bytes = TileMapDataBytes(ADocument);
    text += "tile_map_data = PackedByteArray(";
    // Each byte takes at most five characters ("255, "), plus room for the closing lines.
    text.reserve(text.size() + bytes.size() * 5 + 64);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(bytes[i]);
    }
    text += ")\n";
    text += "tile_set = ExtResource(\"1_tileset\")\n";
    return text;
}

void ExportGodotTileset(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings)
{
    // Every check comes before the folder is made or any file is written; the map-tiles check runs
    // only when a scene is asked for.
    CheckTilesetExport(ADocument, ASettings);
    if (ASettings.Scene) CheckMapTilesDefined(ADocument);
    MakeWriterFolder(ASettings.Folder);
    const TGodotExportFiles files = GodotExportFiles(ASettings);
    const int32_t s = EffectiveScale(ASettings.Scale);
    // The PNG is frame 0 upscaled, matching the scaled region sizes in the resource.
    SaveRgbaPng(UpscaleImage(RenderFrame(ADocument, 0), s), files.Png);
    if (!files.Normal.empty())
        SaveRgbaPng(UpscaleImage(RenderNormalMap(ADocument, 0, ASettings.NormalYDown), s), files.Normal);
    // The resources refer to the PNG, the normal map and the tileset by file name only.
    WriteUtf8Text(files.Tres,
                  GodotTileSetText(ADocument, ASettings.Scale, PathFileName(files.Png),
                                   files.Normal.empty() ? std::string() : PathFileName(files.Normal),
                                   ASettings.Occluders, ASettings.OccluderTolerance));
    if (!files.Scene.empty())
        WriteUtf8Text(files.Scene, GodotTileMapSceneText(ADocument, PathFileName(files.Tres), ASettings.Material));
}

} // namespace qm
