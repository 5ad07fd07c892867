/*
 * Turns a tileset document into an LDtk project: a JSON text plus the atlas PNG it points to.
 * BuildLdtkExport checks the document, builds the text with LdtkProjectText and renders frame 0
 * upscaled; WriteLdtkExport then puts both files on disk, so building and writing can run apart.
 * LdtkProjectText emits one IntGrid layer with auto rules per usable terrain set, then a Tiles
 * layer for every cell no rule tile already covers. The uids come from one counter starting at 1,
 * so the tileset gets uid 1, the value that layer instances and the tileset definition hard-code.
 */
#include "export/ULdtkExport.h"

#include <functional>

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <fmt/printf.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "algorithms/UCompositor.h"
#include "export/UExportFiles.h"
#include "export/UExportJson.h"
#include "export/UFrameImages.h"
#include "export/ULdtkRules.h"
#include "export/UTiledExport.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

using TJson = nlohmann::ordered_json;

namespace {

// The code point at AText[APos] and the bytes it takes; a byte that starts no valid UTF-8
// sequence stands alone for itself.
uint32_t CodePointAt(const std::string& AText, size_t APos, size_t& ALength)
{
    // The lead byte alone sets the length: continuation bytes (0x80-0xBF) and 0xF8 upward fall
    // back to a single byte.
    const auto lead = static_cast<unsigned char>(AText[APos]);
    ALength = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (ALength == 1 || APos + ALength > AText.size()) {
        ALength = 1;
        return lead;
    }
    // Masks off the length marker bits of the lead; e.g. C3 A9 gives 0x03, then (0x03 << 6) | 0x29
    // = 0xE9.
    uint32_t code = lead & (0x7F >> ALength);
    for (size_t i = 1; i < ALength; ++i) {
        const auto next = static_cast<unsigned char>(AText[APos + i]);
        // A byte that is not a continuation byte aborts the sequence, and only the lead byte is
        // consumed.
        if ((next & 0xC0) != 0x80) {
            ALength = 1;
            return lead;
        }
        code = (code << 6) | (next & 0x3F);
    }
    return code;
}

// A JSON string with every character below 32 or above 127 as \u escapes (UTF-16 units).
std::string AsciiJsonString(const std::string& AText)
{
    std::string result = "\"";
    for (size_t pos = 0; pos < AText.size();) {
        size_t length = 1;
        const uint32_t code = CodePointAt(AText, pos, length);
        pos += length;
        if (code == '"' || code == '\\') {
            result += '\\';
            result += static_cast<char>(code);
        } else if (code >= 32 && code <= 127) {
            result += static_cast<char>(code);
        } else if (code >= 0x10000) {
            const uint32_t v = code - 0x10000;
            result += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
        } else {
            result += fmt::format("\\u{:04x}", code);
        }
    }
    return result + '"';
}

// A cell counts only when it is not empty and its column and row fall below the sheet's column and
// row counts.
bool InSheet(const TSheetLayout& ASheet, const TMapCell& ACell)
{
    return !ACell.IsEmpty() && ACell.X < ASheet.Columns && ACell.Y >= 0 && ACell.Y < ASheet.Rows;
}

TJson IntGridValues(const TTerrainSet& ASet)
{
    // Terrain k gets IntGrid value k + 1, because 0 in intGridCsv marks a cell without terrain.
    TJson values = TJson::array();
    std::vector<std::string> used;
    for (size_t k = 0; k < ASet.Terrains().size(); ++k) {
        const TTerrain& terrain = ASet.Terrains()[k];
        std::string identifier = LdtkIdentifier(terrain.Name);
        // A repeated identifier takes the value as suffix: terrains "Grass" at index 0 and 2
        // become "Grass" and "Grass_3".
        if (std::find(used.begin(), used.end(), identifier) != used.end())
            identifier += "_" + std::to_string(k + 1);
        else
            used.push_back(identifier);
        TJson value = TJson::object();
        value["value"] = k + 1;
        value["identifier"] = identifier;
        value["color"] = LdtkColorText(TerrainSlotColor(terrain.Color));
        value["tile"] = nullptr;
        value["groupUid"] = 0;
        values.push_back(std::move(value));
    }
    return values;
}

TJson RuleObject(const TLdtkRule& ARule, int32_t AUid)
{
    TJson tiles = TJson::array();
    // Each tile id becomes its own one-element rect, so a rule with several tiles lists
    // single-tile alternatives.
    for (const int32_t tile : ARule.Tiles) tiles.push_back(TJson::array({tile}));
    TJson pattern = TJson::array();
    for (const int32_t value : ARule.Pattern) pattern.push_back(value);
    TJson rule = TJson::object();
    rule["uid"] = AUid;
    rule["active"] = true;
    // A 3x3 pattern, so ARule.Pattern is expected to hold 9 values around the centre cell.
    rule["size"] = 3;
    rule["tileRectsIds"] = std::move(tiles);
    rule["alpha"] = 1;
    rule["chance"] = 1;
    // Once this rule paints a cell, later rules in the group do not paint it again.
    rule["breakOnMatch"] = true;
    rule["pattern"] = std::move(pattern);
    rule["flipX"] = false;
    rule["flipY"] = false;
    rule["xModulo"] = 1;
    rule["yModulo"] = 1;
    rule["xOffset"] = 0;
    rule["yOffset"] = 0;
    rule["tileXOffset"] = 0;
    rule["tileYOffset"] = 0;
    rule["tileRandomXMin"] = 0;
    rule["tileRandomXMax"] = 0;
    rule["tileRandomYMin"] = 0;
    rule["tileRandomYMax"] = 0;
    rule["checker"] = "None";
    rule["tileMode"] = "Single";
    rule["pivotX"] = 0;
    rule["pivotY"] = 0;
    rule["outOfBoundsValue"] = 0;
    rule["invalidated"] = false;
    rule["perlinActive"] = false;
    rule["perlinSeed"] = 0;
    rule["perlinScale"] = 0.2;
    rule["perlinOctaves"] = 2;
    return rule;
}

TJson TilesetDef(const TSpriteDocument& ADocument, int32_t AScale, int32_t AGrid, const std::string& AProjectName,
                 const std::string& AImageFileName)
{
    const TTileset& tileset = *ADocument.Tileset();
    const TSheetLayout& sheet = ADocument.Sheet();
    TJson customData = TJson::array();
    // Only positions inside the sheet get custom data, and a tile whose data text is empty is
    // skipped.
    for (const TPoint& position : tileset.TilePositions()) {
        if (position.X >= sheet.Columns || position.Y >= sheet.Rows) continue;
        const std::string data = LdtkTileData(tileset, *tileset.Tile(position.X, position.Y));
        if (data.empty()) continue;
        TJson entry = TJson::object();
        // Tile ids count row by row: with 8 columns, position (3, 2) is tile 19.
        entry["tileId"] = position.Y * sheet.Columns + position.X;
        entry["data"] = data;
        customData.push_back(std::move(entry));
    }
    TJson def = TJson::object();
    def["__cWid"] = sheet.Columns;
    def["__cHei"] = sheet.Rows;
    def["identifier"] = LdtkIdentifier(AProjectName);
    // Uid 1 matches the tilesetUid LdtkProjectText draws first and the __tilesetDefUid
    // LdtkLayerInstance writes.
    def["uid"] = 1;
    def["relPath"] = AImageFileName;
    def["embedAtlas"] = nullptr;
    // Sizes are widened to 64 bits before scaling so a large sheet times the scale cannot overflow
    // int32.
    def["pxWid"] = int64_t{ADocument.Width()} * AScale;
    def["pxHei"] = int64_t{ADocument.Height()} * AScale;
    def["tileGridSize"] = AGrid;
    def["spacing"] = int64_t{sheet.Spacing} * AScale;
    def["padding"] = int64_t{sheet.Margin} * AScale;
    def["tags"] = TJson::array();
    def["tagsSourceEnumUid"] = nullptr;
    def["enumTags"] = TJson::array();
    def["customData"] = std::move(customData);
    def["savedSelections"] = TJson::array();
    return def;
}

} // namespace

TLdtkExportFiles LdtkExportFiles(const TGodotExportSettings& ASettings)
{
    // Both files share one base, so the project's relPath (the PNG's bare file name) resolves next
    // to the .ldtk file.
    const std::string base = JoinPath(ASettings.Folder, ASettings.Name);
    return {base + ".png", base + ".ldtk"};
}

TLdtkExport BuildLdtkExport(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings,
                            const std::function<void(int32_t ADone, int32_t ATotal)>& AProgress)
{
    // Progress is reported as steps out of 3; a missing callback silently skips reporting.
    const auto report = [&AProgress](int32_t ADone) {
        if (AProgress) AProgress(ADone, 3);
    };
    // Both checks run before any rendering, so a refused document costs no work.
    CheckTilesetExport(ADocument, ASettings);
    CheckMapTilesDefined(ADocument);
    TLdtkExport result;
    result.Folder = ASettings.Folder;
    result.Files = LdtkExportFiles(ASettings);
    const int32_t scale = EffectiveScale(ASettings.Scale);
    report(0);
    // Only the PNG's file name is passed, keeping the image path relative to the project file.
    result.Text = LdtkProjectText(ADocument, scale, ASettings.Name, PathFileName(result.Files.Png));
    report(1);
    // The atlas is frame 0, enlarged by the same effective scale used for every pixel value in the
    // text.
    result.Sheet = UpscaleImage(RenderFrame(ADocument, 0), scale);
    report(2);
    return result;
}

void WriteLdtkExport(const TLdtkExport& AExport)
{
    // The folder must exist before either file is written; the PNG goes first, then the project
    // text.
    MakeWriterFolder(AExport.Folder);
    SaveRgbaPng(AExport.Sheet, AExport.Files.Png);
    WriteUtf8Text(AExport.Files.Ldtk, AExport.Text);
}

void ExportLdtkTileset(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings)
{
    // Builds and writes in one step, without a progress callback.
    WriteLdtkExport(BuildLdtkExport(ADocument, ASettings));
}

std::string LdtkProjectText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AProjectName,
                            const std::string& AImageFileName)
{
    const TTileset& tileset = TilesetOrRaise(ADocument);
    const TSheetLayout& sheet = ADocument.Sheet();
    // LDtk layers have one grid size, so rectangular cells are refused before anything is built.
    if (sheet.CellWidth != sheet.CellHeight) throw ESpriteError(Translate("LDtk vuole tile quadrate"));
    const int32_t scale = EffectiveScale(AScale);
    const int32_t grid = sheet.CellWidth * scale;
    const TTileMap& map = tileset.Map();
    const int32_t width = map.Width();
    const int32_t height = map.Height();

    // Every NextUid below draws from this counter in order; the first draw yields 1 for the
    // tileset, and the final value becomes nextUid.
    int32_t counter = 1;
    const int32_t tilesetUid = NextUid(counter);
    struct TSetLayer {
        int32_t Set;
        int32_t LayerUid;
        int32_t Terrains;
    };
    std::vector<TSetLayer> setLayers;
    // Which rule of a set lists a tile: keyed on the (set, tile id) pair, so no tile id of one
    // set can stand for a tile of another however large the sheet is.
    std::map<std::pair<int32_t, int32_t>, int32_t> ruleOfTile;
    TJson layerDefs = TJson::array();
    const auto sets = static_cast<int32_t>(tileset.TerrainSets().size());
    // Layers keep the set's own index in "Set_%d", so skipping an unusable set leaves a gap in the
    // numbering.
    for (int32_t s = 0; s < sets; ++s) {
        if (!LdtkTerrainSetUsable(tileset, s)) continue;
        const TTerrainSet& set = *tileset.TerrainSets()[s];
        const std::string identifier = fmt::sprintf("Set_%d", s);
        const int32_t layerUid = NextUid(counter);
        const int32_t groupUid = NextUid(counter);
        TJson rules = TJson::array();
        for (const TLdtkRule& rule : LdtkRules(ADocument, s)) {
            const int32_t ruleUid = NextUid(counter);
            // When two rules of a set list the same tile, the later rule's uid overwrites the
            // earlier one.
            for (const int32_t tile : rule.Tiles) ruleOfTile[{s, tile}] = ruleUid;
            rules.push_back(RuleObject(rule, ruleUid));
        }
        TJson group = TJson::object();
        group["uid"] = groupUid;
        group["name"] = fmt::sprintf("Set %d", s);
        group["color"] = nullptr;
        group["icon"] = nullptr;
        group["active"] = true;
        group["isOptional"] = false;
        group["rules"] = std::move(rules);
        group["usesWizard"] = false;
        group["requiredBiomeValues"] = TJson::array();
        group["biomeRequirementMode"] = 0;
        layerDefs.push_back(LdtkLayerDef("IntGrid", identifier, layerUid, grid, tilesetUid, IntGridValues(set),
                                         TJson::array({std::move(group)})));
        // The terrain count bounds which terrain indices this layer accepts when filling the grid.
        setLayers.push_back({s, layerUid, static_cast<int32_t>(set.Terrains().size())});
    }
    const int32_t tilesLayerUid = NextUid(counter);
    layerDefs.push_back(LdtkLayerDef("Tiles", "Tiles", tilesLayerUid, grid, tilesetUid, TJson::array(),
                                     TJson::array()));
    const int32_t levelUid = NextUid(counter);

    // One flag per map cell, row-major, shared by all set layers and the Tiles layer, so each
    // cell's tile is placed once.
    std::vector<bool> covered(static_cast<size_t>(width) * height, false);
    TJson layerInstances = TJson::array();
    for (const TSetLayer& layer : setLayers) {
        TJson csv = TJson::array();
        TJson autoTiles = TJson::array();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t t = map.GetCellTerrain(x, y);
                // The cell terrain packs set and terrain as set * 256 + terrain; e.g. 515 is set
                // 2, terrain 3, written as CSV value 4. Negative values mean no terrain.
                const bool has = t >= 0 && t / 256 == layer.Set && t % 256 < layer.Terrains;
                csv.push_back(has ? t % 256 + 1 : 0);
                if (!has) continue;
                const TMapCell cell = map.GetCell(x, y);
                const size_t index = static_cast<size_t>(y) * width + x;
                // A cell already placed by an earlier set layer, one carrying any flag bit in
                // kFlagMask, or one outside the sheet does not become an auto tile.
                if (covered[index] || (cell.Flags & TMapCell::kFlagMask) != 0 || !InSheet(sheet, cell)) continue;
                const int32_t tile = cell.Y * sheet.Columns + cell.X;
                const auto rule = ruleOfTile.find({layer.Set, tile});
                // A tile no rule of this set lists stays for the Tiles layer.
                if (rule == ruleOfTile.end()) continue;
                // The d field holds the rule uid and the cell index.
                autoTiles.push_back(LdtkTileInstance(sheet, scale, x, y, tile, 0,
                                                     {rule->second, static_cast<int32_t>(index)}));
                covered[index] = true;
            }
        layerInstances.push_back(LdtkLayerInstance(ADocument, grid, AProjectName, AImageFileName,
                                                   fmt::sprintf("Set_%d", layer.Set), "IntGrid", layer.LayerUid,
                                                   levelUid, std::move(csv), std::move(autoTiles), TJson::array()));
    }
    TJson gridTiles = TJson::array();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const TMapCell cell = map.GetCell(x, y);
            const size_t index = static_cast<size_t>(y) * width + x;
            // Cells placed as auto tiles are skipped, so the Tiles layer only holds what the rules
            // do not reproduce.
            if (covered[index] || !InSheet(sheet, cell)) continue;
            // Only the horizontal and vertical flip bits go into the f field; other flag bits are
            // not carried.
            const int32_t flip = cell.Flags & (TMapCell::kFlipHorizontal | TMapCell::kFlipVertical);
            gridTiles.push_back(LdtkTileInstance(sheet, scale, x, y, cell.Y * sheet.Columns + cell.X, flip,
                                                 {static_cast<int32_t>(index)}));
        }
    layerInstances.push_back(LdtkLayerInstance(ADocument, grid, AProjectName, AImageFileName, "Tiles", "Tiles",
                                               tilesLayerUid, levelUid, TJson::array(), TJson::array(),
                                               std::move(gridTiles)));

    TJson level = TJson::object();
    level["identifier"] = "Level_0";
    level["iid"] = LdtkIid(AProjectName, "level");
    level["uid"] = levelUid;
    level["worldX"] = 0;
    level["worldY"] = 0;
    level["worldDepth"] = 0;
    // Level size is the map size in cells times the scaled grid; 64-bit keeps the product from
    // overflowing.
    level["pxWid"] = int64_t{width} * grid;
    level["pxHei"] = int64_t{height} * grid;
    level["__bgColor"] = "#696A79";
    level["bgColor"] = nullptr;
    level["useAutoIdentifier"] = true;
    level["bgRelPath"] = nullptr;
    level["bgPos"] = nullptr;
    level["bgPivotX"] = 0.5;
    level["bgPivotY"] = 0.5;
    level["__smartColor"] = "#ADADB5";
    level["__bgPos"] = nullptr;
    level["externalRelPath"] = nullptr;
    level["fieldInstances"] = TJson::array();
    level["layerInstances"] = std::move(layerInstances);
    level["__neighbours"] = TJson::array();

    TJson defs = TJson::object();
    defs["layers"] = std::move(layerDefs);
    defs["entities"] = TJson::array();
    defs["tilesets"] = TJson::array({TilesetDef(ADocument, scale, grid, AProjectName, AImageFileName)});
    defs["enums"] = TJson::array();
    defs["externalEnums"] = TJson::array();
    defs["levelFields"] = TJson::array();

    TJson root = TJson::object();
    // Iids are derived from the project name, so exporting under the same name yields the same
    // iids each time.
    root["iid"] = LdtkIid(AProjectName, "project");
    root["jsonVersion"] = "1.5.3";
    root["appBuildId"] = 0;
    // The counter already stands one past the last uid handed out, which is the next free uid.
    root["nextUid"] = counter;
    root["identifierStyle"] = "Capitalize";
    root["toc"] = TJson::array();
    root["worldLayout"] = "Free";
    root["worldGridWidth"] = int64_t{width} * grid;
    root["worldGridHeight"] = int64_t{height} * grid;
    root["defaultLevelWidth"] = int64_t{width} * grid;
    root["defaultLevelHeight"] = int64_t{height} * grid;
    root["defaultPivotX"] = 0;
    root["defaultPivotY"] = 0;
    root["defaultGridSize"] = grid;
    root["defaultEntityWidth"] = grid;
    root["defaultEntityHeight"] = grid;
    root["bgColor"] = "#40465B";
    root["defaultLevelBgColor"] = "#696A79";
    root["minifyJson"] = false;
    root["externalLevels"] = false;
    root["exportTiled"] = false;
    root["simplifiedExport"] = false;
    root["imageExportMode"] = "None";
    root["exportLevelBg"] = true;
    root["pngFilePattern"] = nullptr;
    root["backupOnSave"] = false;
    root["backupLimit"] = 10;
    root["backupRelPath"] = nullptr;
    root["levelNamePattern"] = "Level_%idx";
    root["tutorialDesc"] = nullptr;
    root["customCommands"] = TJson::array();
    root["flags"] = TJson::array();
    root["defs"] = std::move(defs);
    root["levels"] = TJson::array({std::move(level)});
    root["worlds"] = TJson::array();
    root["dummyWorldIid"] = LdtkIid(AProjectName, "world");
    // Serialised through ExportJsonText, which receives the insertion-ordered object built above.
    return ExportJsonText(root);
}

std::string LdtkIdentifier(const std::string& AName)
{
    std::string result;
    // Works per code point, so a multi-byte character turns into a single underscore: "città"
    // becomes "citt_".
    for (size_t pos = 0; pos < AName.size();) {
        size_t length = 1;
        const uint32_t code = CodePointAt(AName, pos, length);
        pos += length;
        const bool kept = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
                          (code >= '0' && code <= '9') || code == '_';
        result += kept ? static_cast<char>(code) : '_';
    }
    // An empty result or one starting with a digit gets a leading underscore: "3 ponti" becomes
    // "_3_ponti".
    if (result.empty() || (result[0] >= '0' && result[0] <= '9')) result.insert(result.begin(), '_');
    // The first letter is upper-cased, so "grass" becomes "Grass".
    if (result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 'a' + 'A');
    return result;
}

std::string LdtkColorText(TAlphaColor AColor)
{
    // Takes the bytes at bits 16-23, 8-15 and 0-7 as uppercase hex and drops the top byte:
    // 0xFF336699 gives "#336699".
    return fmt::format("#{:02X}{:02X}{:02X}", (AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF);
}

std::string LdtkIid(const std::string& AName, const std::string& AWord)
{
    // The separator keeps name and word apart in the hashed text.
    const std::string text = AName + "|" + AWord;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any digest failure or a length other than 16 bytes raises instead of yielding a malformed
    // iid.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        throw ESpriteError("MD5");
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    // The 32 hex digits are grouped 8-4-4-4-12, as in a UUID.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string LdtkTileData(const TTileset& ATileset, const TTileInfo& AInfo)
{
    std::string members;
    // Only indices present both in the tile's values and in the tileset's data layers are read;
    // extra entries on either side are ignored.
    const size_t count = std::min(AInfo.Data.size(), ATileset.DataLayers().size());
    for (size_t i = 0; i < count; ++i) {
        const std::string& value = AInfo.Data[i];
        // An empty value leaves the key out rather than writing a default.
        if (value.empty()) continue;
        const TDataLayer& layer = ATileset.DataLayers()[i];
        std::string text;
        switch (layer.Kind) {
        case TDataKind::Bool: text = TileDataBool(value) ? "true" : "false"; break;
        case TDataKind::Int: text = std::to_string(TileDataInt(value)); break;
        case TDataKind::Float: text = fmt::format("{}", TileDataFloat(value)); break;
        // Text values are escaped to ASCII JSON; the other kinds are written as bare JSON
        // literals.
        case TDataKind::Text: text = AsciiJsonString(value); break;
        }
        if (!members.empty()) members += ',';
        members += AsciiJsonString(layer.Name) + ":" + text;
    }
    // Returns a JSON object as text, e.g. {"solid":true}, or an empty string when no member
    // survives, which TilesetDef takes as no custom data.
    return members.empty() ? std::string() : "{" + members + "}";
}

// Returns the current value, then advances the counter.
int32_t NextUid(int32_t& ACounter) { return ACounter++; }

std::pair<int64_t, int64_t> LdtkTileSrc(const TSheetLayout& ASheet, int32_t AScale, int32_t ATileId)
{
    // A zero column count is clamped to 1 to avoid dividing by zero.
    const int32_t columns = std::max(ASheet.Columns, 1);
    // With margin 1, cell 16, spacing 2, 8 columns and scale 2, tile 19 sits at column 3, row 2: x
    // = (1 + 3 * 18) * 2 = 110, y = (1 + 2 * 18) * 2 = 74.
    return {(int64_t{ASheet.Margin} + int64_t{ATileId % columns} * (ASheet.CellWidth + ASheet.Spacing)) * AScale,
            (int64_t{ASheet.Margin} + int64_t{ATileId / columns} * (ASheet.CellHeight + ASheet.Spacing)) * AScale};
}

TJson LdtkTileInstance(const TSheetLayout& ASheet, int32_t AScale, int32_t AX, int32_t AY, int32_t ATileId,
                       int32_t AFlip, const std::vector<int32_t>& AD)
{
    // The grid uses the cell width alone, relying on LdtkProjectText having required square cells.
    const int64_t grid = int64_t{ASheet.CellWidth} * AScale;
    const auto [srcX, srcY] = LdtkTileSrc(ASheet, AScale, ATileId);
    TJson tile = TJson::object();
    // The grid is 64-bit, so the layer pixel position is computed in 64 bits.
    tile["px"] = TJson::array({AX * grid, AY * grid});
    tile["src"] = TJson::array({srcX, srcY});
    tile["f"] = AFlip;
    tile["t"] = ATileId;
    tile["d"] = AD;
    tile["a"] = 1;
    return tile;
}

TJson LdtkLayerDef(const std::string& AType, const std::string& AIdentifier, int32_t AUid, int32_t AGrid,
                   int32_t ATilesetUid, TJson AValues, TJson AGroups)
{
    TJson def = TJson::object();
    def["__type"] = AType;
    def["identifier"] = AIdentifier;
    // The same type string fills both the derived __type and the stored type.
    def["type"] = AType;
    def["uid"] = AUid;
    def["doc"] = nullptr;
    def["uiColor"] = nullptr;
    def["gridSize"] = AGrid;
    def["guideGridWid"] = 0;
    def["guideGridHei"] = 0;
    def["displayOpacity"] = 1;
    def["inactiveOpacity"] = 1;
    def["hideInList"] = false;
    def["hideFieldsWhenInactive"] = true;
    def["canSelectWhenInactive"] = true;
    def["renderInWorldView"] = true;
    def["pxOffsetX"] = 0;
    def["pxOffsetY"] = 0;
    def["parallaxFactorX"] = 0;
    def["parallaxFactorY"] = 0;
    def["parallaxScaling"] = true;
    def["requiredTags"] = TJson::array();
    def["excludedTags"] = TJson::array();
    def["autoTilesKilledByOtherLayerUid"] = nullptr;
    def["uiFilterTags"] = TJson::array();
    def["useAsyncRender"] = false;
    // The Tiles layer passes empty arrays here, since only IntGrid layers carry values and rule
    // groups.
    def["intGridValues"] = std::move(AValues);
    def["intGridValuesGroups"] = TJson::array();
    def["autoRuleGroups"] = std::move(AGroups);
    def["autoSourceLayerDefUid"] = nullptr;
    def["tilesetDefUid"] = ATilesetUid;
    def["tilePivotX"] = 0;
    def["tilePivotY"] = 0;
    def["biomeFieldUid"] = nullptr;
    return def;
}

TJson LdtkLayerInstance(const TSpriteDocument& ADocument, int32_t AGrid, const std::string& AProjectName,
                        const std::string& AImageFileName, const std::string& AIdentifier, const std::string& AType,
                        int32_t ALayerUid, int32_t ALevelUid, TJson AIntGridCsv, TJson AAutoLayerTiles,
                        TJson AGridTiles)
{
    // Raises for a document without a tileset, the same as the other entry points.
    const TTileMap& map = TilesetOrRaise(ADocument).Map();
    TJson layer = TJson::object();
    layer["__identifier"] = AIdentifier;
    layer["__type"] = AType;
    layer["__cWid"] = map.Width();
    layer["__cHei"] = map.Height();
    layer["__gridSize"] = AGrid;
    layer["__opacity"] = 1;
    layer["__pxTotalOffsetX"] = 0;
    layer["__pxTotalOffsetY"] = 0;
    // Matches the uid 1 that TilesetDef gives the only tileset.
    layer["__tilesetDefUid"] = 1;
    layer["__tilesetRelPath"] = AImageFileName;
    // The layer identifier goes into the hash, so each layer of a project gets its own stable iid.
    layer["iid"] = LdtkIid(AProjectName, "layer-" + AIdentifier);
    layer["levelId"] = ALevelUid;
    layer["layerDefUid"] = ALayerUid;
    layer["pxOffsetX"] = 0;
    layer["pxOffsetY"] = 0;
    layer["visible"] = true;
    layer["optionalRules"] = TJson::array();
    layer["intGridCsv"] = std::move(AIntGridCsv);
    layer["autoLayerTiles"] = std::move(AAutoLayerTiles);
    // The map seed is reduced modulo 10,000,000, so the written seed stays below that bound.
    layer["seed"] = map.Seed() % 10000000u;
    layer["overrideTilesetUid"] = nullptr;
    layer["gridTiles"] = std::move(AGridTiles);
    layer["entityInstances"] = TJson::array();
    return layer;
}

} // namespace qm
