/*
 * Writes a tileset document as Tiled files: the frame-0 composite as a scaled PNG, a TSX tileset
 * with tile properties, collision polygons, animations and wang sets, and, when a scene is asked
 * for, a TMX map whose single CSV layer holds the document's tile map. ExportTiledTileset runs the
 * checks, makes the folder, then writes PNG, TSX and TMX in that order, each later file naming the
 * earlier one by file name only. The text builders collect lines in a TLines buffer, and pixel
 * sizes are multiplied by the effective scale in 64-bit arithmetic. Tile ids are row times sheet
 * columns plus column, so TSX ids and TMX gids (id plus one) line up.
 */
#include "export/UTiledExport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "algorithms/UCompositor.h"
#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/UGodotText.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// Tiled's wang id order: Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft.
constexpr std::array<TPeeringBit, 8> kTiledWangOrder = {TPeeringBit::Top,    TPeeringBit::TopRight,
                                                        TPeeringBit::Right,  TPeeringBit::BottomRight,
                                                        TPeeringBit::Bottom, TPeeringBit::BottomLeft,
                                                        TPeeringBit::Left,   TPeeringBit::TopLeft};

// Corner-only sets become "corner", side-only sets "edge", and corners-and-sides, or any other
// value, "mixed".
const char* WangSetType(TTerrainMode AMode)
{
    switch (AMode) {
    case TTerrainMode::Corners: return "corner";
    case TTerrainMode::Sides: return "edge";
    case TTerrainMode::CornersAndSides: break;
    }
    return "mixed";
}

// Text lines, each ended by LF.
class TLines {
public:
    // fmt::sprintf formats from each argument's own type, so %d prints the int64_t sizes that
    // callers pass in full, and %s takes std::string.
    template <typename... TArgs>
    void Add(const char* AFormat, const TArgs&... AArgs)
    {
        FText += fmt::sprintf(AFormat, AArgs...);
        FText += '\n';
    }
    std::string Take() { return std::move(FText); }

private:
    std::string FText;
};

bool HasData(const TTileset& ATileset, const TTileInfo& AInfo)
{
    // Only values for data layers that still exist count; entries beyond the layer list are
    // ignored.
    const size_t count = std::min(AInfo.Data.size(), ATileset.DataLayers().size());
    for (size_t i = 0; i < count; ++i)
        if (!AInfo.Data[i].empty()) return true;
    return false;
}

// A polygon Tiled can take: three points or more on an existing physics layer.
bool IsShape(const TTileset& ATileset, const TTileCollision& ACollision)
{
    return ACollision.Points.size() >= 3 && ACollision.Layer >= 0 &&
           static_cast<size_t>(ACollision.Layer) < ATileset.PhysicsLayers().size();
}

bool HasShapes(const TTileset& ATileset, const TTileInfo& AInfo)
{
    return std::any_of(AInfo.Collisions.begin(), AInfo.Collisions.end(),
                       [&](const TTileCollision& ACollision) { return IsShape(ATileset, ACollision); });
}

// Writes one property per non-empty value, named after its data layer; typed kinds carry a type
// attribute, while text is written as a plain string property.
void AddProperties(TLines& ALines, const TTileset& ATileset, const TTileInfo& AInfo)
{
    ALines.Add("  <properties>");
    const size_t count = std::min(AInfo.Data.size(), ATileset.DataLayers().size());
    for (size_t i = 0; i < count; ++i) {
        if (AInfo.Data[i].empty()) continue;
        const TDataLayer& layer = ATileset.DataLayers()[i];
        std::string type;
        const std::string value = TiledPropertyValue(layer.Kind, AInfo.Data[i], type);
        if (type.empty())
            ALines.Add("   <property name=\"%s\" value=\"%s\"/>", XmlEscape(layer.Name), XmlEscape(value));
        else
            ALines.Add("   <property name=\"%s\" type=\"%s\" value=\"%s\"/>", XmlEscape(layer.Name), type,
                       XmlEscape(value));
    }
    ALines.Add("  </properties>");
}

void AddCollisions(TLines& ALines, const TTileset& ATileset, const TTileInfo& AInfo, int32_t AScale)
{
    ALines.Add("  <objectgroup draworder=\"index\">");
    // Object ids start at 1 and keep counting across layers within the tile; polygons are emitted
    // grouped by physics layer in layer order, and each carries its layer index as an int
    // property.
    int32_t counter = 1;
    const auto layers = static_cast<int32_t>(ATileset.PhysicsLayers().size());
    for (int32_t layer = 0; layer < layers; ++layer)
        for (const TTileCollision& collision : AInfo.Collisions) {
            if (collision.Layer != layer || collision.Points.size() < 3) continue;
            std::string points;
            for (const TPoint& point : collision.Points) {
                if (!points.empty()) points += ' ';
                // Points are scaled in 64-bit so that large coordinates times the scale do not
                // wrap; the polygon sits at the object's origin 0,0.
                points += fmt::format("{},{}", int64_t{point.X} * AScale, int64_t{point.Y} * AScale);
            }
            ALines.Add("   <object id=\"%d\" x=\"0\" y=\"0\">", counter);
            ALines.Add("    <properties>");
            ALines.Add("     <property name=\"physics_layer\" type=\"int\" value=\"%d\"/>", layer);
            ALines.Add("    </properties>");
            ALines.Add("    <polygon points=\"%s\"/>", points);
            ALines.Add("   </object>");
            ++counter;
        }
    ALines.Add("  </objectgroup>");
}

void AddAnimation(TLines& ALines, const TTileInfo& AInfo, int32_t AId)
{
    ALines.Add("  <animation>");
    // Animation frames are the tiles that follow this one in id order, AId to AId + Frames - 1; a
    // frame without a stored duration gets 100.
    for (int32_t k = 0; k < AInfo.Frames; ++k) {
        const int32_t duration = static_cast<size_t>(k) < AInfo.Durations.size() ? AInfo.Durations[k] : 100;
        ALines.Add("   <frame tileid=\"%d\" duration=\"%d\"/>", AId + k, duration);
    }
    ALines.Add("  </animation>");
}

void AddTile(TLines& ALines, const TTileset& ATileset, const TTileInfo& AInfo, int32_t AId, int32_t AScale)
{
    const bool data = HasData(ATileset, AInfo);
    const bool shapes = HasShapes(ATileset, AInfo);
    const bool animated = AInfo.Frames > 1;
    // This is an exact comparison: any stored probability other than exactly 1.0 is written.
    const bool weighted = AInfo.Probability != 1.0;
    // A plain tile gets no element, and a tile that differs only in probability gets a
    // self-closing one. Every other tile gets a full element with properties, collisions and
    // animation in that order.
    if (!data && !shapes && !animated && !weighted) return;
    if (!data && !shapes && !animated) {
        ALines.Add(" <tile id=\"%d\" probability=\"%s\"/>", AId, TiledFloatText(AInfo.Probability));
        return;
    }
    if (weighted)
        ALines.Add(" <tile id=\"%d\" probability=\"%s\">", AId, TiledFloatText(AInfo.Probability));
    else
        ALines.Add(" <tile id=\"%d\">", AId);
    if (data) AddProperties(ALines, ATileset, AInfo);
    if (shapes) AddCollisions(ALines, ATileset, AInfo, AScale);
    if (animated) AddAnimation(ALines, AInfo, AId);
    ALines.Add(" </tile>");
}

void AddWangSets(TLines& ALines, const TTileset& ATileset, const std::vector<TPoint>& APositions, int32_t AColumns)
{
    ALines.Add(" <wangsets>");
    const auto& sets = ATileset.TerrainSets();
    for (size_t s = 0; s < sets.size(); ++s) {
        const TTerrainSet& set = *sets[s];
        // Sets are named by their index, "Set 0", "Set 1" and so on, and name no representative
        // tile.
        ALines.Add("  <wangset name=\"Set %d\" type=\"%s\" tile=\"-1\">", static_cast<int32_t>(s),
                   WangSetType(set.Mode()));
        for (const TTerrain& terrain : set.Terrains()) {
            ALines.Add("   <wangcolor name=\"%s\" color=\"%s\" tile=\"-1\" probability=\"1\"/>",
                       XmlEscape(terrain.Name), TiledColorText(TerrainSlotColor(terrain.Color)));
        }
        const auto terrains = static_cast<int32_t>(set.Terrains().size());
        for (const TPoint& position : APositions) {
            const TTileInfo* info = ATileset.Tile(position.X, position.Y);
            if (!info || info->TerrainSet != static_cast<int32_t>(s)) continue;
            std::string wangid;
            bool any = false;
            // A wang id has eight values in kTiledWangOrder. Each is the terrain index plus one,
            // or 0 where the set's mode ignores the bit or the terrain is out of range; for
            // example, terrain 2 on a used Top bit writes 3 first.
            for (const TPeeringBit bit : kTiledWangOrder) {
                const int32_t terrain = info->Bits[static_cast<size_t>(bit)];
                int32_t value = 0;
                if (TerrainModeUsesBit(set.Mode(), bit) && terrain >= 0 && terrain < terrains) value = terrain + 1;
                any = any || value > 0;
                if (!wangid.empty()) wangid += ',';
                wangid += std::to_string(value);
            }
            // A tile whose eight values are all 0 is left out of the set.
            if (any)
                ALines.Add("   <wangtile tileid=\"%d\" wangid=\"%s\"/>", position.Y * AColumns + position.X, wangid);
        }
        ALines.Add("  </wangset>");
    }
    ALines.Add(" </wangsets>");
}

// The text without blanks and control characters around it, as std::from_chars wants it.
std::string NumberText(const std::string& AText)
{
    std::string text = TrimBlanks(AText);
    // std::from_chars rejects a leading '+', so one is dropped: "+5" becomes "5", while "+-5" is
    // kept and later fails to parse, giving 0.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.erase(0, 1);
    return text;
}

} // namespace

TTiledExportFiles TiledExportFiles(const TGodotExportSettings& ASettings)
{
    const std::string base = JoinPath(ASettings.Folder, ASettings.Name);
    TTiledExportFiles files;
    files.Png = base + ".png";
    files.Tsx = base + ".tsx";
    // The map file is named only when a scene is asked for; an empty name makes the export skip
    // it.
    if (ASettings.Scene) files.Tmx = base + ".tmx";
    return files;
}

void ExportTiledTileset(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings)
{
    // All checks run before any folder or file is made.
    CheckTilesetExport(ADocument, ASettings);
    if (ASettings.Scene) CheckMapTilesDefined(ADocument);
    MakeWriterFolder(ASettings.Folder);
    const TTiledExportFiles files = TiledExportFiles(ASettings);
    const int32_t scale = EffectiveScale(ASettings.Scale);
    // The image is the frame-0 composite upscaled by the effective scale. The TSX and TMX refer to
    // their neighbours by file name only, so the three files must stay in one folder.
    SaveRgbaPng(UpscaleImage(RenderFrame(ADocument, 0), scale), files.Png);
    WriteUtf8Text(files.Tsx, TiledTilesetText(ADocument, scale, ASettings.Name, PathFileName(files.Png)));
    if (!files.Tmx.empty()) WriteUtf8Text(files.Tmx, TiledMapText(ADocument, scale, PathFileName(files.Tsx)));
}

std::vector<TPoint> InfoPositions(const TSpriteDocument& ADocument)
{
    const TTileset& tileset = TilesetOrRaise(ADocument);
    const TSheetLayout& sheet = ADocument.Sheet();
    std::vector<TPoint> result;
    for (const TPoint& position : tileset.TilePositions()) {
        // Positions outside the current sheet are dropped, and so are those for which FrameOwner
        // returns a non-negative X. The rest are sorted by tile id, row * columns + column,
        // computed in 64-bit.
        if (position.X >= sheet.Columns || position.Y >= sheet.Rows) continue;
        if (tileset.FrameOwner(position.X, position.Y).X >= 0) continue;
        result.push_back(position);
    }
    const auto id = [&](const TPoint& A) { return int64_t{A.Y} * sheet.Columns + A.X; };
    std::stable_sort(result.begin(), result.end(), [&](const TPoint& A, const TPoint& B) { return id(A) < id(B); });
    return result;
}

std::string TiledTilesetText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& ATilesetName,
                             const std::string& AImageFileName)
{
    const TTileset& tileset = TilesetOrRaise(ADocument);
    const int32_t scale = EffectiveScale(AScale);
    const TSheetLayout& sheet = ADocument.Sheet();
    TLines lines;
    lines.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // Pixel sizes are scaled but columns is not; tilecount is every sheet cell, columns * rows.
    lines.Add("<tileset version=\"1.10\" name=\"%s\" tilewidth=\"%d\" tileheight=\"%d\" spacing=\"%d\" margin=\"%d\" "
              "tilecount=\"%d\" columns=\"%d\">",
              XmlEscape(ATilesetName), int64_t{sheet.CellWidth} * scale, int64_t{sheet.CellHeight} * scale,
              int64_t{sheet.Spacing} * scale, int64_t{sheet.Margin} * scale, int64_t{sheet.Columns} * sheet.Rows,
              sheet.Columns);
    lines.Add(" <image source=\"%s\" width=\"%d\" height=\"%d\"/>", XmlEscape(AImageFileName),
              int64_t{ADocument.Width()} * scale, int64_t{ADocument.Height()} * scale);
    // The same positions drive both the tile entries and the wang tiles, so both refer to
    // identical ids.
    const std::vector<TPoint> positions = InfoPositions(ADocument);
    for (const TPoint& position : positions)
        AddTile(lines, tileset, *tileset.Tile(position.X, position.Y), position.Y * sheet.Columns + position.X,
                scale);
    if (!tileset.TerrainSets().empty()) AddWangSets(lines, tileset, positions, sheet.Columns);
    lines.Add("</tileset>");
    return lines.Take();
}

std::string TiledMapText(const TSpriteDocument& ADocument, int32_t AScale, const std::string& ATilesetFileName)
{
    const TTileset& tileset = TilesetOrRaise(ADocument);
    const int32_t scale = EffectiveScale(AScale);
    const TSheetLayout& sheet = ADocument.Sheet();
    const TTileMap& map = tileset.Map();
    TLines lines;
    lines.Add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    // There is one layer, with id 1, so the next free layer id is 2; no objects are written.
    lines.Add("<map version=\"1.10\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"%d\" "
              "height=\"%d\" tilewidth=\"%d\" tileheight=\"%d\" infinite=\"0\" nextlayerid=\"2\" "
              "nextobjectid=\"1\">",
              map.Width(), map.Height(), int64_t{sheet.CellWidth} * scale, int64_t{sheet.CellHeight} * scale);
    lines.Add(" <tileset firstgid=\"1\" source=\"%s\"/>", XmlEscape(ATilesetFileName));
    lines.Add(" <layer id=\"1\" name=\"map\" width=\"%d\" height=\"%d\">", map.Width(), map.Height());
    lines.Add("  <data encoding=\"csv\">");
    for (int32_t y = 0; y < map.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < map.Width(); ++x) {
            const TMapCell cell = map.GetCell(x, y);
            uint32_t gid = 0;
            // gid 0 leaves a cell empty, including a cell naming a tile outside the sheet. With
            // firstgid 1, tile id n becomes gid n + 1: cell (2, 1) on a 5-column sheet is gid 8,
            // or 0x80000008 with a horizontal flip.
            if (cell.X >= 0 && cell.X < sheet.Columns && cell.Y >= 0 && cell.Y < sheet.Rows) {
                gid = static_cast<uint32_t>(cell.Y * sheet.Columns + cell.X) + 1;
                // The top three bits carry the horizontal, vertical and diagonal flips on top of
                // the tile's gid.
                if (cell.Flags & TMapCell::kFlipHorizontal) gid |= 0x80000000u;
                if (cell.Flags & TMapCell::kFlipVertical) gid |= 0x40000000u;
                if (cell.Flags & TMapCell::kTranspose) gid |= 0x20000000u;
            }
            row += std::to_string(gid);
            // Every value except the very last in the layer is followed by a comma, row ends
            // included.
            if (y < map.Height() - 1 || x < map.Width() - 1) row += ',';
        }
        lines.Add("%s", row);
    }
    lines.Add("</data>");
    lines.Add(" </layer>");
    lines.Add("</map>");
    return lines.Take();
}

std::string XmlEscape(const std::string& AText)
{
    std::string result;
    result.reserve(AText.size());
    // Apostrophes stay as they are, since the attributes are written in double quotes. CR is
    // dropped, LF becomes a character reference, and bytes from 0x80 up pass through unchanged,
    // which keeps UTF-8 intact.
    for (const char c : AText) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\n': result += "&#10;"; break;
        case '\r': break;
        case '\t': result += c; break;
        default:
            // XML 1.0 cannot carry the other control characters, not even as references.
            if (static_cast<unsigned char>(c) >= 0x20) result += c;
        }
    }
    return result;
}

std::string TiledFloatText(double AValue)
{
    // Godot's literal is the same number with ".0" after a whole one.
    std::string text = GodotFloatText(AValue);
    // Example: "2.0" becomes "2", while "0.5" stays as it is.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text;
}

std::string TiledColorText(TAlphaColor AColor)
{
    // Only the low three bytes are written, as red, green and blue hex pairs; the top byte is not
    // written.
    return fmt::format("#{:02x}{:02x}{:02x}", (AColor >> 16) & 0xFF, (AColor >> 8) & 0xFF, AColor & 0xFF);
}

std::string TiledPropertyValue(TDataKind AKind, const std::string& AText, std::string& AType)
{
    switch (AKind) {
    // Bool, int and float values are re-read from the stored text and written normalised; text
    // passes through unchanged and clears AType.
    case TDataKind::Bool: AType = "bool"; return TileDataBool(AText) ? "true" : "false";
    case TDataKind::Int: AType = "int"; return std::to_string(TileDataInt(AText));
    case TDataKind::Float: AType = "float"; return TiledFloatText(TileDataFloat(AText));
    case TDataKind::Text: break;
    }
    AType.clear();
    return AText;
}

TAlphaColor TerrainSlotColor(int32_t ASlot)
{
    // Slots outside SlotColors fall back to one fixed colour instead of indexing out of range.
    return ASlot >= 0 && static_cast<size_t>(ASlot) < SlotColors.size() ? SlotColors[ASlot] : 0xFF000000u;
}

// Only "true" in any ASCII case counts as true; everything else, "1" and "yes" included, is false.
bool TileDataBool(const std::string& AText) { return SameTextAscii(AText, "true"); }

int64_t TileDataInt(const std::string& AText)
{
    const std::string text = NumberText(AText);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must parse: "12abc", an empty text or a number beyond int64 gives 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

double TileDataFloat(const std::string& AText)
{
    const std::string text = NumberText(AText);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also reads infinities and NaN, so those become 0 as well.
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value) ? value : 0;
}

} // namespace qm
