/*
 * Builds the Lua object a script sees as its document, and the edit state that goes with it.
 * PushDocument makes a table carrying cel, isSelected, compose and packSheet, plus write methods
 * when the state is writable. Its metatable's __index builds a requested field (palette, layers,
 * frames and so on) from the document and stores it raw in the table, so later reads skip __index.
 * Write methods call DropDocumentCache, which clears the listed fields so they are built again.
 * TScriptEditState records whether anything changed, charges cel growth against the script's
 * memory, and gathers dirty areas per cel, which Flush turns into document notifications.
 */
#include "scripting/UScriptDocument.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "algorithms/UCompositor.h"
#include "algorithms/URgbaImage.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptImage.h"

namespace qm {

namespace {

// The cached fields, in the order that write methods drop them.
const std::array<const char*, 18> kCachedFields = {
    "kind", "width", "height", "palette", "layers", "frames", "tags", "frameDataTypes", "directions",
    "nineSlices", "pivot", "iso", "sheet", "font", "selection", "activeLayer", "activeFrame", "primaryColor"};

// Modes without a name here read as "normal"; LayerKindName and DirectionName below fall back the
// same way.
const char* BlendName(TBlendMode AMode)
{
    switch (AMode) {
    case TBlendMode::Multiply: return "multiply";
    case TBlendMode::Screen: return "screen";
    default: return "normal";
    }
}

const char* LayerKindName(TLayerKind AKind)
{
    switch (AKind) {
    case TLayerKind::Reference: return "reference";
    case TLayerKind::Normals: return "normals";
    default: return "normal";
    }
}

const char* DirectionName(TAnimDirection ADirection)
{
    switch (ADirection) {
    case TAnimDirection::Reverse: return "reverse";
    case TAnimDirection::PingPong: return "pingpong";
    default: return "forward";
    }
}

// Stores a value under AKey in the table on top of the stack, as SetInteger and SetBoolean also
// do; that table stays on top after the call.
void SetString(TLuaRuntime& R, const char* AKey, const std::string& AValue)
{
    R.PushString(AValue);
    R.SetField(AKey);
}

void SetInteger(TLuaRuntime& R, const char* AKey, int64_t AValue)
{
    R.PushInteger(AValue);
    R.SetField(AKey);
}

void SetBoolean(TLuaRuntime& R, const char* AKey, bool AValue)
{
    R.PushBoolean(AValue);
    R.SetField(AKey);
}

// Pushes one table holding name, count, colors, groups and variants, plus activeVariant when the
// active variant index is in range.
void PushPalette(TLuaRuntime& R, const TPalette& APalette)
{
    R.NewTable(0, 6);
    SetString(R, "name", APalette.Name());
    SetInteger(R, "count", APalette.Count());
    R.NewTable(APalette.Count(), 0);
    // Colours are keyed by palette index from 1; index 0 is not listed.
    for (int32_t i = 1; i <= APalette.Count(); ++i) {
        const TAlphaColor color = APalette.DisplayColor(static_cast<uint8_t>(i));
        R.NewTable(0, 6);
        SetInteger(R, "r", RedOf(color));
        SetInteger(R, "g", GreenOf(color));
        SetInteger(R, "b", BlueOf(color));
        SetInteger(R, "a", AlphaOf(color));
        SetString(R, "hex", ColorToHex(color, false));
        SetString(R, "name", APalette.GetName(i));
        R.SetIndex(i);
    }
    R.SetField("colors");
    R.NewTable(APalette.GroupCount(), 0);
    // Group positions become 1-based list keys, but entries hold the palette indices as stored.
    for (int32_t g = 0; g < APalette.GroupCount(); ++g) {
        const TPaletteGroup group = APalette.GetGroup(g);
        R.NewTable(0, 2);
        SetString(R, "name", group.Name);
        R.NewTable(static_cast<int32_t>(group.Indices.size()), 0);
        for (size_t k = 0; k < group.Indices.size(); ++k) {
            R.PushInteger(group.Indices[k]);
            R.SetIndex(static_cast<int64_t>(k + 1));
        }
        R.SetField("entries");
        R.SetIndex(g + 1);
    }
    R.SetField("groups");
    R.NewTable(APalette.VariantCount(), 0);
    for (int32_t v = 0; v < APalette.VariantCount(); ++v) {
        R.PushString(APalette.GetVariantName(v));
        R.SetIndex(v + 1);
    }
    R.SetField("variants");
    // A negative or too large active variant leaves activeVariant absent (nil) rather than
    // failing.
    if (APalette.ActiveVariant() >= 0 && APalette.ActiveVariant() < APalette.VariantCount())
        SetString(R, "activeVariant", APalette.GetVariantName(APalette.ActiveVariant()));
}

// Pushes a table of boxes, points and events; each list is keyed from 1 in stored order.
void PushFrameData(TLuaRuntime& R, const TFrameData& AData)
{
    R.NewTable(0, 3);
    R.NewTable(static_cast<int32_t>(AData.Boxes().size()), 0);
    for (size_t i = 0; i < AData.Boxes().size(); ++i) {
        const TFrameBox& box = AData.Boxes()[i];
        R.NewTable(0, 5);
        SetString(R, "type", box.TypeName);
        SetInteger(R, "x", box.Rect.Left);
        SetInteger(R, "y", box.Rect.Top);
        SetInteger(R, "w", box.Rect.Width());
        SetInteger(R, "h", box.Rect.Height());
        R.SetIndex(static_cast<int64_t>(i + 1));
    }
    R.SetField("boxes");
    R.NewTable(static_cast<int32_t>(AData.Points().size()), 0);
    for (size_t i = 0; i < AData.Points().size(); ++i) {
        const TFramePoint& point = AData.Points()[i];
        R.NewTable(0, 3);
        SetString(R, "type", point.TypeName);
        SetInteger(R, "x", point.Pos.X);
        SetInteger(R, "y", point.Pos.Y);
        R.SetIndex(static_cast<int64_t>(i + 1));
    }
    R.SetField("points");
    R.NewTable(static_cast<int32_t>(AData.Events().size()), 0);
    for (size_t i = 0; i < AData.Events().size(); ++i) {
        R.PushString(AData.Events()[i]);
        R.SetIndex(static_cast<int64_t>(i + 1));
    }
    R.SetField("events");
}

void PushNineSlice(TLuaRuntime& R, const TNineSlice& ASlice)
{
    R.NewTable(0, 7);
    // A negative cell means none and leaves cell out; any other cell is shown 1-based.
    if (ASlice.Cell >= 0) SetInteger(R, "cell", ASlice.Cell + 1);
    SetInteger(R, "left", ASlice.Left);
    SetInteger(R, "top", ASlice.Top);
    SetInteger(R, "right", ASlice.Right);
    SetInteger(R, "bottom", ASlice.Bottom);
    SetString(R, "h", NineSliceModeName(ASlice.Horizontal));
    SetString(R, "v", NineSliceModeName(ASlice.Vertical));
}

void PushFont(TLuaRuntime& R, const TBitmapFont& AFont)
{
    R.NewTable(0, 7);
    SetInteger(R, "baseline", AFont.Baseline());
    SetInteger(R, "lineHeight", AFont.LineHeight());
    SetInteger(R, "spacing", AFont.Spacing());
    SetInteger(R, "spaceWidth", AFont.SpaceWidth());
    SetBoolean(R, "monospace", AFont.Monospace());
    R.NewTable(AFont.Count(), 0);
    for (int32_t i = 0; i < AFont.Count(); ++i) {
        const TFontGlyph glyph = AFont.GetGlyph(i);
        R.NewTable(0, 4);
        SetInteger(R, "cell", i + 1);
        SetInteger(R, "codePoint", glyph.CodePoint);
        SetString(R, "char", CodePointToString(glyph.CodePoint));
        // A negative advance leaves advance absent; glyph cells are shown 1-based.
        if (glyph.Advance >= 0) SetInteger(R, "advance", glyph.Advance);
        R.SetIndex(i + 1);
    }
    R.SetField("glyphs");
    R.NewTable(static_cast<int32_t>(AFont.Kernings().size()), 0);
    for (size_t i = 0; i < AFont.Kernings().size(); ++i) {
        const TKerningPair& pair = AFont.Kernings()[i];
        R.NewTable(0, 3);
        SetInteger(R, "first", pair.First);
        SetInteger(R, "second", pair.Second);
        SetInteger(R, "amount", pair.Amount);
        R.SetIndex(static_cast<int64_t>(i + 1));
    }
    R.SetField("kernings");
}

// Pushes the field AKey and answers true, or pushes nothing and answers false.
bool PushDocumentField(TLuaRuntime& R, const TSpriteDocument& D, const TScriptEditState& AState, const std::string& AKey)
{
    // A key answers false when there is nothing to show. This covers sheet when the document is no
    // sheet, font when it has none, and selection when it is empty. It also covers the active
    // layer, frame and colours when the context is not valid, and any unknown key. __index then
    // returns nothing, so the field reads as nil and is not stored.
    const TScriptDocContext& context = AState.Context();
    if (AKey == "kind") R.PushString(ScriptDocumentKind(D));
    else if (AKey == "width") R.PushInteger(D.Width());
    else if (AKey == "height") R.PushInteger(D.Height());
    else if (AKey == "palette") PushPalette(R, D.Palette());
    else if (AKey == "layers") {
        R.NewTable(D.LayerCount(), 0);
        for (int32_t i = 0; i < D.LayerCount(); ++i) {
            const TSpriteLayer& layer = D.GetLayer(i);
            R.NewTable(0, 6);
            SetString(R, "name", layer.Name());
            SetString(R, "kind", LayerKindName(layer.Kind()));
            SetBoolean(R, "visible", layer.Visible());
            SetBoolean(R, "locked", layer.Locked());
            SetInteger(R, "opacity", layer.Opacity());
            SetString(R, "blend", BlendName(layer.BlendMode()));
            // Layers and frames are listed in document order, keyed from 1.
            R.SetIndex(i + 1);
        }
    } else if (AKey == "frames") {
        R.NewTable(D.FrameCount(), 0);
        for (int32_t i = 0; i < D.FrameCount(); ++i) {
            const TSpriteFrame& frame = D.GetFrame(i);
            R.NewTable(0, 3);
            SetInteger(R, "duration", frame.Duration());
            SetBoolean(R, "mirrored", frame.Mirrored());
            PushFrameData(R, frame.Data());
            R.SetField("data");
            R.SetIndex(i + 1);
            // The memory cap is checked after each frame is added, while the frames table grows.
            R.CheckMemory();
        }
    } else if (AKey == "tags") {
        R.NewTable(D.TagCount(), 0);
        for (int32_t i = 0; i < D.TagCount(); ++i) {
            const TAnimTag& tag = D.GetTag(i);
            R.NewTable(0, 7);
            SetString(R, "name", tag.Name());
            // Tag ranges are shown 1-based and inclusive, so a tag over frames 0..3 reads from=1,
            // to=4.
            SetInteger(R, "from", tag.FromFrame() + 1);
            SetInteger(R, "to", tag.ToFrame() + 1);
            SetString(R, "direction", DirectionName(tag.Direction()));
            SetString(R, "color", ColorToHex(tag.Color(), false));
            SetString(R, "facing", std::string(FacingText(tag.Facing())));
            SetBoolean(R, "mirrorExport", tag.MirrorExport());
            R.SetIndex(i + 1);
        }
    } else if (AKey == "frameDataTypes") {
        const TFrameDataTypes& types = D.FrameDataTypes();
        R.NewTable(types.Count(), 0);
        for (int32_t i = 0; i < types.Count(); ++i) {
            const TFrameDataType type = types.GetItem(i);
            R.NewTable(0, 3);
            SetString(R, "name", type.Name);
            SetString(R, "kind", FrameDataKindName(type.Kind));
            // The slot number is clamped to 0..7 before it indexes SlotColors, so slot 9 shows as
            // slot 7.
            SetString(R, "color", ColorToHex(SlotColors[static_cast<size_t>(std::clamp(type.Color, 0, 7))], false));
            R.SetIndex(i + 1);
        }
    } else if (AKey == "directions") {
        const TDirectionSettings& directions = D.Directions();
        R.NewTable(0, 5);
        SetBoolean(R, "enabled", directions.Enabled());
        SetInteger(R, "count", static_cast<int64_t>(directions.Facings().size()));
        SetString(R, "drawn", std::string(DrawnSideText(directions.DrawnSide)));
        SetString(R, "mirrors", std::string(MirrorModeText(directions.Mirrors)));
        SetString(R, "names", std::string(DirectionNamingText(directions.Naming)));
    } else if (AKey == "nineSlices") {
        R.NewTable(static_cast<int32_t>(D.NineSlices().size()), 0);
        for (size_t i = 0; i < D.NineSlices().size(); ++i) {
            PushNineSlice(R, D.NineSlices()[i]);
            R.SetIndex(static_cast<int64_t>(i + 1));
        }
    } else if (AKey == "pivot") {
        const TPoint pivot = D.Grids().EffectivePivot(D.Width(), D.Height());
        R.NewTable(0, 2);
        SetInteger(R, "x", pivot.X);
        SetInteger(R, "y", pivot.Y);
    } else if (AKey == "iso") {
        const TIsoGrid& iso = D.Grids().Iso;
        R.NewTable(0, 5);
        SetBoolean(R, "enabled", D.Grids().IsoEnabled);
        // Any projection other than OneToOne reads as "2:1".
        SetString(R, "projection", iso.Projection == TIsoProjection::OneToOne ? "1:1" : "2:1");
        SetInteger(R, "tileWidth", iso.TileWidth);
        SetInteger(R, "tileHeight", iso.TileHeight());
        SetInteger(R, "levelHeight", iso.LevelHeight);
    } else if (AKey == "sheet") {
        const TSheetLayout& sheet = D.Sheet();
        if (!sheet.IsSheet()) return false;
        R.NewTable(0, 6);
        SetInteger(R, "cellWidth", sheet.CellWidth);
        SetInteger(R, "cellHeight", sheet.CellHeight);
        SetInteger(R, "columns", sheet.Columns);
        SetInteger(R, "rows", sheet.Rows);
        SetInteger(R, "spacing", sheet.Spacing);
        SetInteger(R, "margin", sheet.Margin);
    } else if (AKey == "font") {
        if (!D.Font()) return false;
        PushFont(R, *D.Font());
    } else if (AKey == "selection") {
        if (D.Selection().IsEmpty()) return false;
        const TRect bounds = D.Selection().Bounds();
        R.NewTable(0, 4);
        SetInteger(R, "x", bounds.Left);
        SetInteger(R, "y", bounds.Top);
        SetInteger(R, "w", bounds.Width());
        SetInteger(R, "h", bounds.Height());
    } else if (AKey == "activeLayer" && context.Valid) R.PushInteger(context.ActiveLayer + 1);
    else if (AKey == "activeFrame" && context.Valid) R.PushInteger(context.ActiveFrame + 1);
    else if (AKey == "primaryColor" && context.Valid) R.PushInteger(context.Primary);
    else if (AKey == "secondaryColor" && context.Valid) R.PushInteger(context.Secondary);
    else return false;
    // Every branch that reaches this line has pushed exactly one value.
    return true;
}

// Saturates instead of wrapping: 5000000000 gives 2147483647, and -5000000000 gives -2147483648.
int32_t ClampToInt32(int64_t AValue)
{
    return static_cast<int32_t>(std::clamp<int64_t>(AValue, INT32_MIN, INT32_MAX));
}

int32_t ComposeFunction(TLuaRuntime& R, const TSpriteDocument& D)
{
    // Argument 1 is the document table, 2 the 1-based frame, and 3 an optional table with scale
    // and trim.
    const int32_t frame = ArgFrame(R, D, 2);
    int64_t scale = 1;
    bool trim = false;
    if (R.ArgType(3) == LUA_TTABLE) {
        // Scale outside 1..64 is clamped, so scale = 100 draws at 64.
        scale = std::clamp<int64_t>(R.TableInteger(3, "scale", 1), 1, 64);
        trim = R.TableBoolean(3, "trim", false);
    }
    // The image rule is checked before anything is drawn.
    TScriptImage::CheckSize(D.Width() * scale, D.Height() * scale);
    // The drawn frame and its enlargement, held until the image is made.
    R.ChargeTransient(4 * (uint64_t{static_cast<uint32_t>(D.Width())} * static_cast<uint32_t>(D.Height())) *
                      (1 + static_cast<uint64_t>(scale * scale)));
    // Drawn in bands of rows, so that a stop or the time limit is heard while a large canvas is
    // drawn.
    TRgbaImage drawn;
    // The charge above counts 4 bytes per pixel for the frame plus its scale² enlargement: a
    // 100×50 frame at scale 2 charges 4 × 5000 × 5 = 100000 bytes.
    drawn.CreateChecked(D.Width(), D.Height(), [] { ScriptCheckpoint(); });
    // Bands are 128 rows: a 300-row canvas is drawn as rows 0–128, 128–256 and 256–300, with a
    // checkpoint before each.
    constexpr int32_t kBand = 128;
    for (int32_t top = 0; top < D.Height(); top += kBand) {
        ScriptCheckpoint();
        CompositeFrameArea(D, frame, TRect{0, top, D.Width(), std::min(top + kBand, D.Height())}, drawn, -1, nullptr,
                           false);
    }
    ScriptCheckpoint();
    auto image = TScriptImage::FromRgba(
        scale > 1 ? UpscaleImage(drawn, static_cast<int32_t>(scale), [] { ScriptCheckpoint(); }) : std::move(drawn));
    if (!trim) {
        PushImage(R, std::move(image));
        return 1;
    }
    // Starting from the far edges lets the first opaque pixel set all four bounds; right and
    // bottom are exclusive.
    int32_t left = image->Width(), top = image->Height(), right = 0, bottom = 0;
    for (int32_t y = 0; y < image->Height(); ++y) {
        ScriptCheckpoint();
        for (int32_t x = 0; x < image->Width(); ++x)
            if (AlphaOf(image->GetColor(x, y)) != 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    }
    // A fully transparent frame gives a 1×1 image at (0,0) instead of an empty one. If the only
    // opaque pixels are at x 3..5 on row 2, the result is left 3, top 2 and a 3×1 image.
    if (right <= left || bottom <= top) left = top = 0, right = bottom = 1;
    PushImage(R, image->Sub(left, top, right - left, bottom - top));
    // The trimmed image's offsets in the full image follow it as results 2 and 3.
    R.PushInteger(left);
    R.PushInteger(top);
    return 3;
}

int32_t PackSheetFunction(TLuaRuntime& R, const TSpriteDocument& D)
{
    // The options start from the document's defaults; argument 2, when it is a table, overrides
    // them.
    TSheetExportOptions options = TSheetExportOptions::Default(D);
    bool normalMap = false;
    if (R.ArgType(2) == LUA_TTABLE) {
        const std::string layout = R.TableString(2, "layout", "horizontal");
        if (layout == "horizontal") options.Layout = TExportSheetLayout::Horizontal;
        else if (layout == "vertical") options.Layout = TExportSheetLayout::Vertical;
        else if (layout == "grid") options.Layout = TExportSheetLayout::Grid;
        else if (layout == "pack") options.Layout = TExportSheetLayout::AutoPack;
        else throw std::runtime_error(TranslateFmt("disposizione sconosciuta: %s", EscapedText(layout)));
        // Columns are at least 1 and saturate at the int32 range; spacing and border are held to
        // 0..256, extrude to 0..64 and scale to 1..64.
        options.Columns = ClampToInt32(std::max<int64_t>(R.TableInteger(2, "columns", 4), 1));
        options.Spacing = static_cast<int32_t>(std::clamp<int64_t>(R.TableInteger(2, "spacing", 0), 0, 256));
        options.Border = static_cast<int32_t>(std::clamp<int64_t>(R.TableInteger(2, "border", 0), 0, 256));
        options.Extrude = static_cast<int32_t>(std::clamp<int64_t>(R.TableInteger(2, "extrude", 0), 0, 64));
        options.Trim = R.TableBoolean(2, "trim", false);
        options.Scale = static_cast<int32_t>(std::clamp<int64_t>(R.TableInteger(2, "scale", 1), 1, 64));
        // from and to are 1-based and inclusive in Lua and are stored 0-based; to defaults to the
        // last frame. Neither is clamped to the document here.
        options.FromFrame = ClampToInt32(R.TableInteger(2, "from", 1) - 1);
        options.ToFrame = ClampToInt32(R.TableInteger(2, "to", D.FrameCount()) - 1);
        normalMap = R.TableBoolean(2, "normalMap", false);
        options.NormalYDown = R.TableBoolean(2, "normalYDown", false);
    }
    // A normal map is made only when it is asked for and the document has a normals layer.
    options.NormalMap = normalMap && HasNormalsLayer(D);
    // The image rule before any frame is drawn: every scaled frame, and the whole sheet when
    // no trimming can make it smaller.
    const int64_t frameWidth = int64_t{D.Width()} * options.Scale + 2 * options.Extrude;
    const int64_t frameHeight = int64_t{D.Height()} * options.Scale + 2 * options.Extrude;
    // A 32×16 document at scale 2 with extrude 1 checks a 66×34 frame.
    TScriptImage::CheckSize(frameWidth, frameHeight);
    // The sheet and its copy handed to the script, charged before it is drawn: its own size
    // when known, else the frames' total area, which trimming never passes.
    const int64_t frames = std::max<int64_t>(
        0, int64_t{std::min(options.ToFrame, D.FrameCount() - 1)} - std::max(options.FromFrame, 0) + 1);
    // The range is cut to the document's frames: from 1, to 10 on a 5-frame document counts 5
    // frames, and a from past to counts 0. This area bound is used when trimming is on or the
    // range does not fit.
    uint64_t sheetPixels = static_cast<uint64_t>(frames * frameWidth * frameHeight);
    // The exact sheet size is worked out only without trimming, and only when the range lies
    // inside the document.
    if (!options.Trim && options.FromFrame >= 0 && options.ToFrame < D.FrameCount() &&
        options.FromFrame <= options.ToFrame) {
        const int64_t n = options.ToFrame - options.FromFrame + 1;
        const int64_t spacing = options.Spacing, border = options.Border;
        int64_t width = 0, height = 0;
        switch (options.Layout) {
        case TExportSheetLayout::Horizontal:
            // Three frames 34 wide with spacing 2 and border 1 give 3×34 + 2×2 + 2 = 108.
            width = n * frameWidth + (n - 1) * spacing + 2 * border;
            height = frameHeight + 2 * border;
            break;
        case TExportSheetLayout::Vertical:
            width = frameWidth + 2 * border;
            height = n * frameHeight + (n - 1) * spacing + 2 * border;
            break;
        case TExportSheetLayout::Grid: {
            // Columns are held to 1..n, so 5 frames in 4 columns give 2 rows.
            const int64_t columns = std::clamp<int64_t>(options.Columns, 1, n);
            const int64_t rows = (n + columns - 1) / columns;
            width = columns * frameWidth + (columns - 1) * spacing + 2 * border;
            height = rows * frameHeight + (rows - 1) * spacing + 2 * border;
            break;
        }
        case TExportSheetLayout::AutoPack: {
            // Shelf packing never beats the frames' total area.
            const auto side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(n * frameWidth * frameHeight))));
            width = height = side;
            break;
        }
        }
        TScriptImage::CheckSize(width, height);
        sheetPixels = static_cast<uint64_t>(width * height);
    }
    // Charges 4 bytes per pixel: twice for the sheet and its copy, or four times when the normal
    // sheet and its copy come too.
    R.ChargeTransient(sheetPixels * 4 * (options.NormalMap ? 4 : 2));
    ScriptCheckpoint();
    std::vector<TPackedFrame> packed;
    const TWorkCheck check = [] { ScriptCheckpoint(); };
    // PackFrames fills packed with each frame's placement, and the normal sheet is drawn from that
    // same list.
    TRgbaImage sheet = PackFrames(D, options, packed, check);
    const int32_t sheetWidth = sheet.Width, sheetHeight = sheet.Height;
    auto image = TScriptImage::FromRgba(std::move(sheet));
    // The result table holds image, normalImage (only with a normal map), width, height and
    // frames.
    R.NewTable(0, 5);
    PushImage(R, std::move(image));
    R.SetField("image");
    if (options.NormalMap) {
        PushImage(R, TScriptImage::FromRgba(NormalMapSheet(D, options, packed, sheetWidth, sheetHeight, check)));
        R.SetField("normalImage");
    }
    SetInteger(R, "width", sheetWidth);
    SetInteger(R, "height", sheetHeight);
    R.NewTable(static_cast<int32_t>(packed.size()), 0);
    for (size_t i = 0; i < packed.size(); ++i) {
        const TPackedFrame& frame = packed[i];
        R.NewTable(0, 11);
        // The frame is shown 1-based; the place, crop values and source size are passed on as
        // PackFrames reported them.
        SetInteger(R, "frame", frame.Frame + 1);
        SetInteger(R, "x", frame.Region.Left);
        SetInteger(R, "y", frame.Region.Top);
        SetInteger(R, "w", frame.Region.Width());
        SetInteger(R, "h", frame.Region.Height());
        SetInteger(R, "cropX", frame.Crop.Left);
        SetInteger(R, "cropY", frame.Crop.Top);
        SetInteger(R, "cropW", frame.Crop.Width());
        SetInteger(R, "cropH", frame.Crop.Height());
        SetInteger(R, "sourceW", frame.SourceSize.X);
        SetInteger(R, "sourceH", frame.SourceSize.Y);
        R.SetIndex(static_cast<int64_t>(i + 1));
    }
    R.SetField("frames");
    return 1;
}

} // namespace

namespace {

// Counts layers × frames × width × height, reading negative counts as 0: 3 layers and 4 frames at
// 32×32 give 12288.
uint64_t CelBytes(const TSpriteDocument& ADocument, int64_t ALayers, int64_t AFrames)
{
    return static_cast<uint64_t>(std::max<int64_t>(ALayers, 0)) * static_cast<uint64_t>(std::max<int64_t>(AFrames, 0)) *
           static_cast<uint32_t>(ADocument.Width()) * static_cast<uint32_t>(ADocument.Height());
}

} // namespace

// The cel size at the start is the base; only growth beyond it is charged.
TScriptEditState::TScriptEditState(TSpriteDocument& ADocument, bool AWritable, const TScriptDocContext& AContext)
    : FDocument(ADocument), FWritable(AWritable), FContext(AContext),
      FBaseCels(CelBytes(ADocument, ADocument.LayerCount(), ADocument.FrameCount()))
{
}

void TScriptEditState::ChargeGrowth(int64_t ALayers, int64_t AFrames)
{
    // With a base of 2 layers × 2 frames of 32×32 = 4096, going to 3 layers gives 6144, so the
    // growth is 2048. Shrinking below the base charges 0.
    const uint64_t cels = CelBytes(FDocument, ALayers, AFrames);
    const uint64_t growth = cels > FBaseCels ? cels - FBaseCels : 0;
    if (growth == FGrowth.Bytes()) return;
    // The new charge replaces the old one; when it does not fit, the old one stays.
    const uint64_t previous = FGrowth.Bytes();
    // The old charge is released first, so the new one replaces it rather than adding to it. If
    // the new one throws, the old amount is charged again and the error is passed on.
    FGrowth.Reset();
    try {
        FGrowth = TScriptCharge(growth);
    } catch (...) {
        FGrowth = TScriptCharge(previous);
        throw;
    }
}

void TScriptEditState::MarkPixels(int32_t ALayer, int32_t AFrame, const TRect& AArea)
{
    // Any marked area sets the modified flag. The key puts the layer id in the high 32 bits and
    // the frame id in the low 32 bits, so it names the same cel even if layers or frames move
    // before Flush. Areas marked for one cel are joined with Union.
    FModified = true;
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(FDocument.GetLayer(ALayer).Id())) << 32) |
                         static_cast<uint32_t>(FDocument.GetFrame(AFrame).Id());
    const auto found = FDirty.find(key);
    if (found != FDirty.end()) found->second = found->second.Union(AArea);
    else FDirty.emplace(key, AArea);
}

void TScriptEditState::Flush()
{
    // The map is moved out and then cleared, so it is empty while this loop sends notifications.
    const auto dirty = std::move(FDirty);
    FDirty.clear();
    for (const auto& [key, area] : dirty) {
        const int32_t layer = FDocument.IndexOfLayerId(static_cast<int32_t>(key >> 32));
        const int32_t frame = FDocument.IndexOfFrameId(static_cast<int32_t>(key & 0xFFFFFFFFu));
        // Cels whose layer or frame no longer exists are skipped.
        if (layer >= 0 && frame >= 0) FDocument.NotifyPixelsChanged(layer, frame, area);
    }
}

// Turns a 1-based layer argument into a 0-based index; 0, or a value above LayerCount, fails with
// a message naming the value. ArgFrame does the same for frames.
int32_t ArgLayer(TLuaRuntime& ARuntime, const TSpriteDocument& ADocument, int32_t AIndex)
{
    const int64_t value = ARuntime.ArgInteger(AIndex);
    if (value < 1 || value > ADocument.LayerCount())
        throw std::runtime_error(TranslateFmt("il livello %d non esiste", value));
    return static_cast<int32_t>(value - 1);
}

int32_t ArgFrame(TLuaRuntime& ARuntime, const TSpriteDocument& ADocument, int32_t AIndex)
{
    const int64_t value = ARuntime.ArgInteger(AIndex);
    if (value < 1 || value > ADocument.FrameCount())
        throw std::runtime_error(TranslateFmt("il frame %d non esiste", value));
    return static_cast<int32_t>(value - 1);
}

std::unique_ptr<TScriptImage> CelImage(const TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame)
{
    // The image always has the document's size; each pixel's palette index is copied, with a
    // checkpoint per row.
    auto image = std::make_unique<TScriptImage>(TScriptImageKind::Indexed, ADocument.Width(), ADocument.Height());
    const TPixelBuffer& cel = ADocument.Cel(ALayer, AFrame);
    for (int32_t y = 0; y < cel.Height(); ++y) {
        ScriptCheckpoint();
        for (int32_t x = 0; x < cel.Width(); ++x) image->SetIndex(x, y, cel.GetPixel(x, y));
    }
    const TPalette& palette = ADocument.Palette();
    // The palette has Count + 1 entries, so entry i is palette index i; entry 0 stays 0.
    std::vector<TAlphaColor> colors(static_cast<size_t>(palette.Count()) + 1, 0);
    for (int32_t i = 1; i <= palette.Count(); ++i) colors[static_cast<size_t>(i)] = palette.DisplayColor(static_cast<uint8_t>(i));
    image->SetPalette(std::move(colors));
    return image;
}

void CheckDocumentArg(TLuaRuntime& ARuntime, const TScriptDocumentObject& AObject)
{
    // Compares argument 1 raw with the table this object was made with. A method called with dot
    // syntax, or on another table, therefore fails with a document argument error.
    lua_State* L = ARuntime.Current();
    LuaApi.lua_rawgeti(L, LUA_REGISTRYINDEX, AObject.Reference);
    const bool same = LuaApi.lua_type(L, 1) == LUA_TTABLE && LuaApi.lua_rawequal(L, 1, -1);
    ARuntime.Pop(1);
    if (!same) throw ARuntime.ArgError(1, "document");
}

void DropDocumentCache(TLuaRuntime& ARuntime, const TScriptDocumentObject& AObject)
{
    // Also marks the state modified. Each cached field is set to nil raw in the document table, so
    // its next read goes through __index and sees the change.
    CheckDocumentArg(ARuntime, AObject);
    AObject.State->SetModified();
    for (const char* name : kCachedFields) {
        ARuntime.PushString(name);
        ARuntime.PushNil();
        LuaApi.lua_rawset(ARuntime.Current(), 1);
    }
}

void PushDocument(TLuaRuntime& ARuntime, TSpriteDocument& ADocument, TScriptEditStatePtr AState)
{
    // Without a state, a read-only one with an empty context is made.
    if (!AState) AState = std::make_shared<TScriptEditState>(ADocument, false, TScriptDocContext{});
    auto object = std::make_shared<TScriptDocumentObject>();
    object->Document = &ADocument;
    object->State = AState;
    lua_State* L = ARuntime.Current();
    ARuntime.NewTable(0, 8);
    LuaApi.lua_pushvalue(L, -1);
    // luaL_ref pops the copy and keeps the table in the registry, leaving the table on top for the
    // fields below; CheckDocumentArg compares against this reference.
    object->Reference = LuaApi.luaL_ref(L, LUA_REGISTRYINDEX);
    TSpriteDocument* document = &ADocument;
    // Argument 1 of each method is the document table, so cel takes the layer and frame as
    // arguments 2 and 3.
    ARuntime.PushFunction([document](TLuaRuntime& R) {
        const int32_t layer = ArgLayer(R, *document, 2);
        const int32_t frame = ArgFrame(R, *document, 3);
        PushImage(R, CelImage(*document, layer, frame));
        return 1;
    });
    ARuntime.SetField("cel");
    ARuntime.PushFunction([document](TLuaRuntime& R) {
        const TSelection& selection = document->Selection();
        // With no selection, every point counts as selected and the coordinates are not read.
        if (selection.IsEmpty()) {
            R.PushBoolean(true);
            return 1;
        }
        const int32_t x = CoordOf(R.ArgInteger(2));
        const int32_t y = CoordOf(R.ArgInteger(3));
        R.PushBoolean(selection.Contains(x, y));
        return 1;
    });
    ARuntime.SetField("isSelected");
    ARuntime.PushFunction([document](TLuaRuntime& R) { return ComposeFunction(R, *document); });
    ARuntime.SetField("compose");
    ARuntime.PushFunction([document](TLuaRuntime& R) { return PackSheetFunction(R, *document); });
    ARuntime.SetField("packSheet");
    // Write methods are added only for a writable state.
    if (AState->Writable()) AddWriteMethods(ARuntime, object);
    ARuntime.NewTable(0, 1);
    // The __index closure captures a shared pointer to the object, and through it the state.
    ARuntime.PushFunction([object](TLuaRuntime& R) {
        const std::string key = R.ArgString(2);
        if (R.ArgType(1) != LUA_TTABLE) throw R.ArgError(1, "table");
        // An absent field returns no value (nil) and is not stored.
        if (!PushDocumentField(R, *object->Document, *object->State, key)) return 0;
        lua_State* thread = R.Current();
        R.PushString(key);
        // Stores the value raw under the key in table 1, so the next read finds it without
        // __index; the original value stays on top as the result.
        LuaApi.lua_pushvalue(thread, -2);
        LuaApi.lua_rawset(thread, 1);
        return 1;
    });
    ARuntime.SetField("__index");
    // Sets the metatable on the document table, which stays on top as PushDocument's result.
    LuaApi.lua_setmetatable(L, -2);
}

} // namespace qm
