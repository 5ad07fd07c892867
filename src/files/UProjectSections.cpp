/*
 * Converts the project file's editing-aid and game-data sections between model objects and JSON:
 * rectangles, grid settings, frame-data types, a frame's boxes, points and events, and a layer's
 * effect. Each writer builds a fresh JSON value, and each reader empties or rebuilds its target
 * before filling it. Readers fall back to defaults for absent or mistyped members, clamp numbers
 * to fixed ranges, and cap how many array elements they take. Effects name layers and frames by
 * their index in the document, so the document's layers and frames must already be loaded when an
 * effect is read. An unknown frame-data kind is the one case that raises instead of falling back.
 */
#include "files/UProjectSections.h"

#include <algorithm>
#include <array>
#include <new>

#include <nlohmann/json.hpp>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// Entry order must match the enum each table names, because the readers cast the matched position
// straight to that enum; reordering entries would change what saved files mean.
constexpr std::array<std::string_view, 3> kGridStyleNames = {"solid", "dashed", "dots"};
constexpr std::array<std::string_view, 3> kSnapModeNames = {"pixel", "center", "vertex"};
constexpr std::array<std::string_view, 2> kProjectionNames = {"2:1", "1:1"};
// Eight directions; the reader falls back to "northwest" when "light" is absent.
constexpr std::array<std::string_view, 8> kLightNames = {"north", "northeast", "east", "southeast",
                                                         "south", "southwest", "west", "northwest"};
// These caps bound how many array elements a reader walks, so an oversized file cannot make it
// allocate without limit; elements past a cap are dropped without notice.
constexpr int32_t kMaxGuidesRead = 1000;
constexpr int32_t kMaxEffectFramesRead = 10000;
// Guide positions are clamped to 0..4096 when read, whatever the file holds.
constexpr int32_t kGuideLimit = 4096;
// Frame-data coordinates are clipped to the canvas after reading; bounding them first keeps
// the edge arithmetic inside 32 bits.
constexpr int32_t kDataCoordinateLimit = 1 << 28;

// Reads an integer member, 0 when absent, and clamps it to ±2^28; for example 500000000 becomes
// 268435456.
int32_t DataCoordinate(const TJson& AObject, const char* AKey)
{
    return std::clamp(ReadInt(AObject, AKey, 0), -kDataCoordinateLimit, kDataCoordinateLimit);
}

// Turns a stored index back into the id of the layer at that position, or -1 when the index is
// outside the document's current list; this undoes the IndexOfLayerId step in EffectToJson.
int32_t LayerIdAt(const TSpriteDocument& ADocument, int32_t AIndex)
{
    return AIndex >= 0 && AIndex < ADocument.LayerCount() ? ADocument.GetLayer(AIndex).Id() : -1;
}

int32_t FrameIdAt(const TSpriteDocument& ADocument, int32_t AIndex)
{
    return AIndex >= 0 && AIndex < ADocument.FrameCount() ? ADocument.GetFrame(AIndex).Id() : -1;
}

// With no callback and exceptions turned off, nlohmann returns a discarded value on bad text
// instead of throwing, and a discarded value is not an object, so invalid or non-object text both
// give {}.
TJson ParsedObjectOrEmpty(const std::string& AText)
{
    TJson parsed = TJson::parse(AText, nullptr, false);
    return parsed.is_object() ? parsed : TJson::object();
}

// Helper calls made here may throw on malformed input; EffectFromJson decides which of those
// failures reach the caller.
TLayerEffect ReadEffect(const TSpriteDocument& ADocument, const TJson& AObject)
{
    TLayerEffect effect;
    effect.EffectId = ReadString(AObject, "id");
    if (const TJson* values = FindObject(AObject, "values")) effect.Values = CompactJson(*values);
    if (const auto it = AObject.find("zone"); it != AObject.end()) effect.Zone = RectFromJson(*it);
    // A selection is only kept together with its mask: the mask must decode to the bounds' area
    // (bounds [0,0,8,4] ask for 32), and an empty result also clears the bounds.
    if (const TJson* selection = FindArray(AObject, "selection")) {
        effect.SelectionBounds = RectFromJson(*selection);
        const int64_t size = int64_t{effect.SelectionBounds.Width()} * effect.SelectionBounds.Height();
        effect.SelectionMask = DecodeBytesChecked(ReadString(AObject, "mask"), size);
        if (effect.SelectionMask.empty()) effect.SelectionBounds = TRect{};
    }
    // A missing index reads as -1, which LayerIdAt and FrameIdAt turn into the id -1.
    effect.SourceLayerId = LayerIdAt(ADocument, ReadInt(AObject, "sourceLayer", -1));
    effect.SourceFrameId = FrameIdAt(ADocument, ReadInt(AObject, "sourceFrame", -1));
    if (const TJson* frames = FindArray(AObject, "frames")) {
        // At most 10000 entries are read. An index that names no current frame is stored as -1
        // rather than dropped, so FrameIds keeps the file's positions.
        const size_t count = std::min<size_t>(frames->size(), kMaxEffectFramesRead);
        for (size_t i = 0; i < count; ++i)
            effect.FrameIds.push_back(FrameIdAt(ADocument, TextAsInt((*frames)[i], -1)));
    }
    effect.NewFrames = ReadBool(AObject, "newFrames", false);
    effect.HandEdited = ReadBool(AObject, "handEdited", false);
    if (const TJson* removed = FindArray(AObject, "removed")) {
        // Removed pixels are checked against the zone's area, which relies on "zone" having been
        // read above; entries whose pixels do not decode are skipped.
        const int64_t size = int64_t{effect.Zone.Width()} * effect.Zone.Height();
        for (const TJson& element : *removed) {
            const TJson& entry = AsObject(element);
            TEffectRemoved item;
            item.LayerId = LayerIdAt(ADocument, ReadInt(entry, "layer", -1));
            item.FrameId = FrameIdAt(ADocument, ReadInt(entry, "frame", -1));
            item.Pixels = DecodeBytesChecked(ReadString(entry, "pixels"), size);
            if (!item.Pixels.empty()) effect.Removed.push_back(std::move(item));
        }
    }
    return effect;
}

} // namespace

// Stored as width and height, not right and bottom; [2,3,5,4] reads back as left 2, top 3, right
// 7, bottom 7.
TJson RectToJson(const TRect& ARect) { return TJson::array({ARect.Left, ARect.Top, ARect.Width(), ARect.Height()}); }

TRect RectFromJson(const TJson& AValue)
{
    if (!AValue.is_array() || AValue.size() != 4) return {};
    std::array<int32_t, 4> v{};
    // Each element is clamped on its own, so the right edge can reach 8192. A negative width or
    // height becomes 0, giving an empty rectangle.
    for (size_t i = 0; i < 4; ++i) v[i] = std::clamp(TextAsInt(AValue[i], 0), -4096, 4096);
    return {v[0], v[1], v[0] + std::max(v[2], 0), v[1] + std::max(v[3], 0)};
}

TJson GridsToJson(const TGridSettings& AGrids)
{
    TJson result = TJson::object();
    TJson custom = TJson::array();
    for (int32_t i = 0; i < AGrids.Count(); ++i) {
        const TGridDef grid = AGrids.GetGrid(i);
        TJson item = TJson::object();
        item["name"] = grid.Name;
        item["visible"] = grid.Visible;
        item["width"] = grid.CellWidth;
        item["height"] = grid.CellHeight;
        item["offsetX"] = grid.OffsetX;
        item["offsetY"] = grid.OffsetY;
        item["color"] = ColorToHex(grid.Color);
        item["style"] = StoredName(kGridStyleNames, grid.Style);
        custom.push_back(std::move(item));
    }
    result["custom"] = std::move(custom);
    TJson snap = TJson::object();
    snap["enabled"] = AGrids.SnapEnabled;
    snap["mode"] = StoredName(kSnapModeNames, AGrids.SnapMode);
    snap["grid"] = AGrids.SnapGrid;
    result["snap"] = std::move(snap);
    TJson iso = TJson::object();
    iso["enabled"] = AGrids.IsoEnabled;
    iso["projection"] = StoredName(kProjectionNames, AGrids.Iso.Projection);
    iso["tileWidth"] = AGrids.Iso.TileWidth;
    iso["levelHeight"] = AGrids.Iso.LevelHeight;
    iso["originX"] = AGrids.Iso.OriginX;
    iso["originY"] = AGrids.Iso.OriginY;
    iso["visible"] = AGrids.IsoVisible;
    iso["color"] = ColorToHex(AGrids.IsoColor);
    result["isometric"] = std::move(iso);
    result["light"] = StoredName(kLightNames, AGrids.Light);
    // The pivot is written only when HasPivot is set, and the reader sets HasPivot from whether
    // "pivot" is present, so the flag survives a round trip.
    if (AGrids.HasPivot) result["pivot"] = TJson{{"x", AGrids.Pivot.X}, {"y", AGrids.Pivot.Y}};
    if (!AGrids.Guides.empty()) {
        TJson guides = TJson::array();
        for (const TGuide& guide : AGrids.Guides)
            guides.push_back(TJson{{guide.Vertical ? "x" : "y", guide.Position}});
        result["guides"] = std::move(guides);
    }
    return result;
}

void GridsFromJson(const TJson& AObject, TGridSettings& AGrids)
{
    // Any section that is absent leaves its fields as Clear left them.
    AGrids.Clear();
    if (const TJson* custom = FindArray(AObject, "custom")) {
        for (const TJson& element : *custom) {
            const TJson& item = AsObject(element);
            // Cell sizes default to 16 and are raised to at least 1, so a zero or negative size
            // cannot reach TGridDef::Create.
            const int32_t width = std::max(ReadInt(item, "width", 16), 1);
            const int32_t height = std::max(ReadInt(item, "height", 16), 1);
            TGridDef grid = TGridDef::Create(width, height);
            grid.Name = ReadString(item, "name", grid.Name);
            grid.Visible = ReadBool(item, "visible", true);
            grid.OffsetX = ReadInt(item, "offsetX", 0);
            grid.OffsetY = ReadInt(item, "offsetY", 0);
            // An empty or absent colour keeps the colour that Create chose.
            if (const std::string color = ReadString(item, "color"); !color.empty()) grid.Color = HexToColor(color);
            grid.Style = static_cast<TGridStyle>(
                ParseEnumName(ReadString(item, "style", "solid"), kGridStyleNames, TrNoop("Stile di griglia")));
            AGrids.Add(grid);
        }
    }
    if (const TJson* snap = FindObject(AObject, "snap")) {
        AGrids.SnapEnabled = ReadBool(*snap, "enabled", false);
        AGrids.SnapMode =
            static_cast<TSnapMode>(ParseEnumName(ReadString(*snap, "mode", "center"), kSnapModeNames, TrNoop("Snap")));
        // SnapGrid is kept between -1 and the last grid index. With 3 grids the range is -1..2;
        // with none the upper bound is held at 0, so the range is -1..0.
        AGrids.SnapGrid = std::clamp(ReadInt(*snap, "grid", 0), -1, std::max(0, AGrids.Count() - 1));
    }
    if (const TJson* iso = FindObject(AObject, "isometric")) {
        AGrids.IsoEnabled = ReadBool(*iso, "enabled", false);
        AGrids.Iso.Projection = static_cast<TIsoProjection>(
            ParseEnumName(ReadString(*iso, "projection", "2:1"), kProjectionNames, TrNoop("Proiezione")));
        const int32_t tileWidth = ReadInt(*iso, "tileWidth", 32);
        // Tile width is forced even and at least 2: 33 becomes 32, and 1 or -5 become 2.
        AGrids.Iso.TileWidth = tileWidth < 2 ? 2 : tileWidth - tileWidth % 2;
        AGrids.Iso.LevelHeight = std::max(ReadInt(*iso, "levelHeight", 16), 1);
        AGrids.Iso.OriginX = ReadInt(*iso, "originX", 0);
        AGrids.Iso.OriginY = ReadInt(*iso, "originY", 0);
        AGrids.IsoVisible = ReadBool(*iso, "visible", true);
        if (const std::string color = ReadString(*iso, "color"); !color.empty()) AGrids.IsoColor = HexToColor(color);
    }
    // Unlike the snap and isometric sections, the light is read even when absent, with "northwest"
    // as its default.
    AGrids.Light = static_cast<TLightDirection>(
        ParseEnumName(ReadString(AObject, "light", "northwest"), kLightNames, TrNoop("Luce")));
    const TJson* pivot = FindObject(AObject, "pivot");
    AGrids.HasPivot = pivot != nullptr;
    AGrids.Pivot = pivot ? TPoint{ReadInt(*pivot, "x", 0), ReadInt(*pivot, "y", 0)} : TPoint{};
    if (const TJson* guides = FindArray(AObject, "guides")) {
        // The guide list is replaced only when "guides" is an array. The cap counts skipped
        // elements too, so only the first 1000 entries are looked at.
        AGrids.Guides.clear();
        const size_t count = std::min<size_t>(guides->size(), kMaxGuidesRead);
        for (size_t i = 0; i < count; ++i) {
            const TJson& element = (*guides)[i];
            // Non-objects are skipped. An integer "x" wins over "y", and an "x" that is not an
            // integer falls through to "y".
            if (!element.is_object()) continue;
            int64_t position = 0;
            if (const auto x = element.find("x"); x != element.end() && TryGetInt64(*x, position))
                AGrids.Guides.push_back(TGuide::Create(true, static_cast<int32_t>(std::clamp<int64_t>(position, 0, kGuideLimit))));
            else if (const auto y = element.find("y"); y != element.end() && TryGetInt64(*y, position))
                AGrids.Guides.push_back(TGuide::Create(false, static_cast<int32_t>(std::clamp<int64_t>(position, 0, kGuideLimit))));
        }
    }
}

TJson FrameDataTypesToJson(const TFrameDataTypes& ATypes)
{
    TJson result = TJson::array();
    for (int32_t i = 0; i < ATypes.Count(); ++i) {
        const TFrameDataType type = ATypes.GetItem(i);
        TJson item = TJson::object();
        item["name"] = type.Name;
        item["kind"] = FrameDataKindName(type.Kind);
        item["color"] = type.Color;
        result.push_back(std::move(item));
    }
    return result;
}

void FrameDataTypesFromJson(const TJson& AArray, TFrameDataTypes& ATypes)
{
    ATypes.Clear();
    for (const TJson& element : AArray) {
        const TJson& item = AsObject(element);
        const std::string kindText = ReadString(item, "kind");
        TFrameDataKind kind = TFrameDataKind::Box;
        // The kind is checked before the name, so an entry with a bad kind stops the whole load
        // even if its name is empty or a duplicate.
        if (!TryParseFrameDataKind(kindText, kind))
            throw EProjectFormat(TranslateFmt("Genere di dato non valido: %s", kindText));
        const std::string name = ReadString(item, "name");
        // Entries without a name are skipped, and so are names already added; with duplicates the
        // first one wins.
        if (name.empty() || ATypes.IndexOf(name) >= 0) continue;
        // The colour is clamped to 0..7.
        ATypes.Add(TFrameDataType::Create(name, kind, std::clamp(ReadInt(item, "color", 0), 0, 7)));
    }
}

TJson FrameDataToJson(const TFrameData& AData)
{
    TJson result = TJson::object();
    // Empty lists are left out; the reader treats a missing member as empty.
    if (!AData.Boxes().empty()) {
        TJson boxes = TJson::array();
        for (const TFrameBox& box : AData.Boxes()) {
            TJson item = TJson::object();
            item["type"] = box.TypeName;
            item["x"] = box.Rect.Left;
            item["y"] = box.Rect.Top;
            item["w"] = box.Rect.Width();
            item["h"] = box.Rect.Height();
            boxes.push_back(std::move(item));
        }
        result["boxes"] = std::move(boxes);
    }
    if (!AData.Points().empty()) {
        TJson points = TJson::array();
        for (const TFramePoint& point : AData.Points()) {
            TJson item = TJson::object();
            item["type"] = point.TypeName;
            item["x"] = point.Pos.X;
            item["y"] = point.Pos.Y;
            points.push_back(std::move(item));
        }
        result["points"] = std::move(points);
    }
    // Events are written as the stored value itself; the reader takes each element's text and
    // skips empty or repeated names.
    if (!AData.Events().empty()) result["events"] = AData.Events();
    return result;
}

void FrameDataFromJson(const TJson& AObject, TFrameData& AData)
{
    AData.Clear();
    if (const TJson* boxes = FindArray(AObject, "boxes")) {
        for (const TJson& element : *boxes) {
            const TJson& item = AsObject(element);
            const std::string type = ReadString(item, "type");
            // Width and height are clamped before the test, and boxes with no type or a
            // non-positive side are dropped.
            const int32_t width = DataCoordinate(item, "w");
            const int32_t height = DataCoordinate(item, "h");
            if (type.empty() || width <= 0 || height <= 0) continue;
            AData.AddBox(type, TRect::FromSize(DataCoordinate(item, "x"), DataCoordinate(item, "y"), width, height));
        }
    }
    if (const TJson* points = FindArray(AObject, "points")) {
        for (const TJson& element : *points) {
            const TJson& item = AsObject(element);
            const std::string type = ReadString(item, "type");
            if (!type.empty()) AData.SetPoint(type, {DataCoordinate(item, "x"), DataCoordinate(item, "y")});
        }
    }
    if (const TJson* events = FindArray(AObject, "events")) {
        for (const TJson& element : *events) {
            const std::string name = ValueText(element);
            // A repeated event name is set only once.
            if (!name.empty() && !AData.HasEvent(name)) AData.SetEvent(name, true);
        }
    }
}

TJson EffectToJson(const TSpriteDocument& ADocument, const TLayerEffect& AEffect)
{
    TJson result = TJson::object();
    result["id"] = AEffect.EffectId;
    // Values is kept as compact JSON text and written back as an object, or as {} when that text
    // does not parse to one.
    result["values"] = ParsedObjectOrEmpty(AEffect.Values);
    result["zone"] = RectToJson(AEffect.Zone);
    // Bounds and mask are written only as a pair, matching the reader, which needs both.
    if (!AEffect.SelectionMask.empty()) {
        result["selection"] = RectToJson(AEffect.SelectionBounds);
        result["mask"] = EncodeBytes(AEffect.SelectionMask);
    }
    // Ids become positions in the document's current lists; ReadEffect maps them back through
    // LayerIdAt and FrameIdAt.
    result["sourceLayer"] = ADocument.IndexOfLayerId(AEffect.SourceLayerId);
    result["sourceFrame"] = ADocument.IndexOfFrameId(AEffect.SourceFrameId);
    TJson frames = TJson::array();
    for (const int32_t id : AEffect.FrameIds) frames.push_back(ADocument.IndexOfFrameId(id));
    result["frames"] = std::move(frames);
    // Flags are written only when true; the reader's default for both is false.
    if (AEffect.NewFrames) result["newFrames"] = true;
    if (AEffect.HandEdited) result["handEdited"] = true;
    if (!AEffect.Removed.empty()) {
        TJson removed = TJson::array();
        for (const TEffectRemoved& item : AEffect.Removed) {
            TJson entry = TJson::object();
            entry["layer"] = ADocument.IndexOfLayerId(item.LayerId);
            entry["frame"] = ADocument.IndexOfFrameId(item.FrameId);
            entry["pixels"] = EncodeBytes(item.Pixels);
            removed.push_back(std::move(entry));
        }
        result["removed"] = std::move(removed);
    }
    return result;
}

TLayerEffect EffectFromJson(const TSpriteDocument& ADocument, const TJson& AObject)
{
    try {
        // Running out of memory is passed on to the caller. Any other std::exception raised while
        // reading throws away the partly built effect.
        return ReadEffect(ADocument, AObject);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace qm
