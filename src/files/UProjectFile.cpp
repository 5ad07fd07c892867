/*
 * Builds the project file's JSON tree from a document, writes it as text, and clones documents by
 * saving and reloading. SaveToText assembles the root members in a fixed order: header, size,
 * palette, layers, frames and tags, then the optional sections, some of them built by other
 * serializers. FormatProjectText then turns the tree into indented text with CR LF line ends.
 * SaveProjectFile writes through a symbolic link to its target with WriteFileAtomic. When no base
 * folder is given, relative paths use the folder of the file itself, for saving and for loading
 * alike.
 */
#include "files/UProjectFile.h"

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>
#include <oneapi/tbb/parallel_for.h>

#include "algorithms/UPngWriter.h"
#include "model/UResolvedPath.h"
#include "model/UStoredPath.h"
#include "model/UAtomicFile.h"
#include "files/UBase64.h"
#include "files/UProjectExports.h"
#include "files/UProjectNames.h"
#include "files/UProjectSections.h"
#include "files/UProjectTileset.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace fs = std::filesystem;
using namespace project_names;

namespace {

// Colours are read at indices 1..Count, so the first element of "colors" is entry 1. Group indices
// are bytes written as plain numbers. Each variant lists one colour per entry in the same order,
// so its array has as many elements as "colors"; "variants" is omitted when there are none.
TJson PaletteToJson(const TPalette& APalette)
{
    TJson result = TJson::object();
    result["name"] = APalette.Name();
    result["channelBits"] = APalette.ChannelBits();
    result["locked"] = APalette.Locked();
    result["maxColors"] = APalette.MaxColors();
    TJson colors = TJson::array();
    for (int32_t i = 1; i <= APalette.Count(); ++i)
        colors.push_back(TJson{{"color", ColorToHex(APalette.GetColor(i))}, {"name", APalette.GetName(i)}});
    result["colors"] = std::move(colors);
    TJson groups = TJson::array();
    for (int32_t g = 0; g < APalette.GroupCount(); ++g) {
        const TPaletteGroup group = APalette.GetGroup(g);
        TJson indices = TJson::array();
        for (const uint8_t index : group.Indices) indices.push_back(index);
        groups.push_back(TJson{{"name", group.Name}, {"indices", std::move(indices)}});
    }
    result["groups"] = std::move(groups);
    if (APalette.VariantCount() > 0) {
        TJson variants = TJson::array();
        for (int32_t v = 0; v < APalette.VariantCount(); ++v) {
            TJson colorsOfVariant = TJson::array();
            for (int32_t i = 1; i <= APalette.Count(); ++i) colorsOfVariant.push_back(ColorToHex(APalette.VariantColor(v, i)));
            variants.push_back(TJson{{"name", APalette.GetVariantName(v)}, {"colors", std::move(colorsOfVariant)}});
        }
        result["variants"] = std::move(variants);
    }
    return result;
}

// The image is written as RGBA PNG bytes in Base64, not through the zlib byte block codec; an
// empty image gives an empty text. The pixel count is multiplied in size_t so a large width times
// height does not overflow int32.
std::string ReferenceImageText(const TReferenceImage& AImage)
{
    if (AImage.IsEmpty()) return {};
    std::ostringstream png;
    WritePngRgba(png, AImage.Width, AImage.Height,
                 std::span<const TAlphaColor>(AImage.Pixels.data(), static_cast<size_t>(AImage.Width) * AImage.Height));
    const std::string bytes = png.str();
    return Base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Keys beyond the common ones appear only when they differ from the default: "kind" when the layer
// is not Normal, "reference" for reference layers, "effect" when one is set, "parallax" when not
// default.
TJson LayerToJson(const TSpriteDocument& ADocument, const TSpriteLayer& ALayer)
{
    TJson result = TJson::object();
    result["name"] = ALayer.Name();
    result["visible"] = ALayer.Visible();
    result["locked"] = ALayer.Locked();
    result["opacity"] = ALayer.Opacity();
    result["blend"] = StoredName(kBlendModes, ALayer.BlendMode());
    if (ALayer.Kind() != TLayerKind::Normal) result["kind"] = StoredName(kLayerKinds, ALayer.Kind());
    if (ALayer.IsReference()) {
        const TReferenceImage& image = ALayer.Reference();
        TJson reference = TJson::object();
        reference["image"] = ReferenceImageText(image);
        reference["x"] = image.X;
        reference["y"] = image.Y;
        reference["scale"] = image.Scale;
        result["reference"] = std::move(reference);
    }
    if (!ALayer.Effect().IsEmpty()) result["effect"] = EffectToJson(ADocument, ALayer.Effect());
    if (!ALayer.Parallax().IsDefault()) {
        const TLayerParallax& p = ALayer.Parallax();
        TJson parallax = TJson::object();
        parallax["factorX"] = p.FactorX;
        parallax["factorY"] = p.FactorY;
        parallax["repeatX"] = p.RepeatX;
        parallax["repeatY"] = p.RepeatY;
        parallax["autoX"] = p.AutoX;
        parallax["autoY"] = p.AutoY;
        parallax["offsetX"] = p.OffsetX;
        parallax["offsetY"] = p.OffsetY;
        result["parallax"] = std::move(parallax);
    }
    return result;
}

// Slot s = f * L + l stands for layer l of frame f. A cel shared by several frames is written
// by the earliest of them; the later ones store that frame's index.
TJson FramesToJson(const TSpriteDocument& ADocument)
{
    const int32_t layers = ADocument.LayerCount();
    const int32_t frames = ADocument.FrameCount();
    const size_t slots = static_cast<size_t>(layers) * frames;
    std::vector<int32_t> links(slots, -1);
    std::vector<std::string> encoded(slots);
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t l = 0; l < layers; ++l) {
            if (!ADocument.IsCelLinked(l, f)) continue;
            const int32_t first = ADocument.CelLinkGroup(l, f).front();
            if (first != f) links[static_cast<size_t>(f) * layers + l] = first;
        }
    tbb::parallel_for(size_t{0}, slots, [&](size_t s) {
        if (links[s] >= 0) return;
        // s % layers gives the layer and s / layers the frame, the inverse of s = f * L + l.
        encoded[s] = EncodeCel(ADocument.Cel(static_cast<int32_t>(s % layers), static_cast<int32_t>(s / layers)));
    });
    TJson result = TJson::array();
    for (int32_t f = 0; f < frames; ++f) {
        const TSpriteFrame& frame = ADocument.GetFrame(f);
        TJson item = TJson::object();
        item["duration"] = frame.Duration();
        TJson cels = TJson::array();
        for (int32_t l = 0; l < layers; ++l) {
            const size_t s = static_cast<size_t>(f) * layers + l;
            // The encoded text is moved out; each slot is read only once here.
            if (links[s] >= 0) cels.push_back(links[s]);
            else cels.push_back(std::move(encoded[s]));
        }
        item["cels"] = std::move(cels);
        // "data" is written only for frames that carry frame data.
        if (!frame.Data().IsEmpty()) item["data"] = FrameDataToJson(frame.Data());
        result.push_back(std::move(item));
    }
    return result;
}

TJson TagsToJson(const TSpriteDocument& ADocument)
{
    TJson result = TJson::array();
    for (int32_t i = 0; i < ADocument.TagCount(); ++i) {
        const TAnimTag& tag = ADocument.GetTag(i);
        TJson item = TJson::object();
        item["name"] = tag.Name();
        item["from"] = tag.FromFrame();
        item["to"] = tag.ToFrame();
        item["direction"] = StoredName(kDirections, tag.Direction());
        item["color"] = ColorToHex(tag.Color());
        // "facing" is omitted for None.
        if (tag.Facing() != TFacing::None) item["facing"] = std::string(FacingText(tag.Facing()));
        result.push_back(std::move(item));
    }
    return result;
}

TJson NineSlicesToJson(const TNineSlices& ASlices)
{
    TJson result = TJson::array();
    for (const TNineSlice& slice : ASlices) {
        TJson item = TJson::object();
        item["cell"] = slice.Cell;
        item["left"] = slice.Left;
        item["top"] = slice.Top;
        item["right"] = slice.Right;
        item["bottom"] = slice.Bottom;
        item["h"] = NineSliceModeName(slice.Horizontal);
        item["v"] = NineSliceModeName(slice.Vertical);
        result.push_back(std::move(item));
    }
    return result;
}

TJson DirectionsToJson(const TDirectionSettings& ADirections)
{
    TJson result = TJson::object();
    result["count"] = std::string(DirectionCountText(ADirections.Count));
    result["drawn"] = std::string(DrawnSideText(ADirections.DrawnSide));
    result["mirrors"] = std::string(MirrorModeText(ADirections.Mirrors));
    result["names"] = std::string(DirectionNamingText(ADirections.Naming));
    return result;
}

TJson SheetToJson(const TSheetLayout& ASheet)
{
    TJson result = TJson::object();
    result["cellWidth"] = ASheet.CellWidth;
    result["cellHeight"] = ASheet.CellHeight;
    result["columns"] = ASheet.Columns;
    result["rows"] = ASheet.Rows;
    result["spacing"] = ASheet.Spacing;
    result["margin"] = ASheet.Margin;
    return result;
}

TJson FontToJson(const TBitmapFont& AFont)
{
    TJson result = TJson::object();
    result["baseline"] = AFont.Baseline();
    result["lineHeight"] = AFont.LineHeight();
    result["spacing"] = AFont.Spacing();
    result["spaceWidth"] = AFont.SpaceWidth();
    result["monospace"] = AFont.Monospace();
    TJson chars = TJson::array();
    for (int32_t i = 0; i < AFont.Count(); ++i) {
        const TFontGlyph glyph = AFont.GetGlyph(i);
        // Each glyph is a two-element array [code point, advance], and each kerning pair below is
        // [first, second, amount].
        chars.push_back(TJson::array({glyph.CodePoint, glyph.Advance}));
    }
    result["chars"] = std::move(chars);
    TJson kerning = TJson::array();
    for (const TKerningPair& pair : AFont.Kernings()) kerning.push_back(TJson::array({pair.First, pair.Second, pair.Amount}));
    result["kerning"] = std::move(kerning);
    return result;
}

// Indentation of two spaces, CR LF line ends, non-ASCII text as it is. Line breaks inside
// strings are escaped by the JSON writer, so every LF of the dump ends a line.
std::string FormatProjectText(const TJson& ARoot)
{
    // The 2-space indent and ensure_ascii false keep non-ASCII text as it is. The replace handler
    // substitutes invalid UTF-8 with U+FFFD instead of throwing, so a bad name cannot fail the
    // save.
    const std::string text = ARoot.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
    std::string out;
    // The extra sixteenth is room for the CR added before each LF.
    out.reserve(text.size() + text.size() / 16);
    // A line at a time: the lines of pixel data run to megabytes.
    for (size_t from = 0; from < text.size();) {
        const size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            out.append(text, from, std::string::npos);
            break;
        }
        out.append(text, from, end - from);
        out += "\r\n";
        from = end + 1;
    }
    return out;
}

std::string FolderOf(const std::string& AFileName)
{
    // A relative name is made absolute against the current directory first, so "a.qm" gives the
    // current directory, not an empty folder.
    return fs::absolute(fs::path(AFileName)).parent_path().string();
}

} // namespace

std::string TProjectSerializer::SaveToText(const TSpriteDocument& ADocument, const std::string& ABaseFolder)
{
    TJson root = TJson::object();
    root["format"] = "quillmere";
    // Both "version" and "compatible" carry the current format version.
    root["version"] = kProjectFormatVersion;
    root["compatible"] = kProjectFormatVersion;
    root["kind"] = StoredName(kDocumentKinds, ADocument.Kind());
    root["width"] = ADocument.Width();
    root["height"] = ADocument.Height();
    root["palette"] = PaletteToJson(ADocument.Palette());
    if (ADocument.Palette().Linked()) root["paletteLink"] = PathToStoredText(MakeRelativePath(ADocument.Palette().LinkPath(), ABaseFolder));
    TJson layers = TJson::array();
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) layers.push_back(LayerToJson(ADocument, ADocument.GetLayer(l)));
    root["layers"] = std::move(layers);
    root["frames"] = FramesToJson(ADocument);
    root["tags"] = TagsToJson(ADocument);
    if (!ADocument.NineSlices().empty()) root["nineSlice"] = NineSlicesToJson(ADocument.NineSlices());
    if (ADocument.Directions().Enabled()) root["directions"] = DirectionsToJson(ADocument.Directions());
    root["grids"] = GridsToJson(ADocument.Grids());
    if (ADocument.FrameDataTypes().Count() > 0) root["frameDataTypes"] = FrameDataTypesToJson(ADocument.FrameDataTypes());
    if (ADocument.ExportTargets().Count() > 0)
        root["exports"] = ExportTargetsToJson(ADocument.ExportTargets(), ABaseFolder, &ADocument.ExportWrites());
    // "sheet", and with it "tileset" and "font", are written only for sheet documents; a tileset
    // or font on another document is not saved.
    if (ADocument.Sheet().IsSheet()) {
        root["sheet"] = SheetToJson(ADocument.Sheet());
        if (ADocument.Tileset()) root["tileset"] = TilesetToJson(*ADocument.Tileset());
        if (ADocument.Font()) root["font"] = FontToJson(*ADocument.Font());
    }
    return FormatProjectText(root);
}

void TProjectSerializer::SaveToStream(const TSpriteDocument& ADocument, std::ostream& AStream,
                                      const std::string& ABaseFolder)
{
    const std::string text = SaveToText(ADocument, ABaseFolder);
    AStream.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Throws when the stream is in a failed state after the write, so a short write is not taken
    // as a save.
    if (!AStream) throw std::ios_base::failure("cannot write the project");
}

void SaveProjectFile(const TSpriteDocument& ADocument, const std::string& AFileName)
{
    SaveProjectFile(ADocument, AFileName, FolderOf(AFileName));
}

void SaveProjectFile(const TSpriteDocument& ADocument, const std::string& AFileName, const std::string& ABaseFolder)
{
    const std::string text = TProjectSerializer::SaveToText(ADocument, ABaseFolder);
    std::string target = AFileName;
    std::error_code error;
    // When the name is a symbolic link, the text is written to the file it resolves to, so the
    // link itself stays a link. The error_code overloads do not throw; if resolution fails, the
    // link's own name is written.
    if (fs::is_symlink(fs::path(AFileName), error)) {
        const fs::path resolved = fs::canonical(fs::path(AFileName), error);
        if (!error) target = resolved.string();
    }
    WriteProjectText(target, text);
}

void WriteProjectText(const std::string& ATarget, std::string_view AText) { WriteFileAtomic(ATarget, AText); }

// Joins the notes with the separator, none before the first; an empty list gives empty text.
// Because the test is on the text so far, a note after an empty first note gets no separator.
std::string LoadNotesText(const std::vector<std::string>& ANotes)
{
    std::string text;
    for (const std::string& note : ANotes) text += (text.empty() ? "" : " \xC2\xB7 ") + note;
    return text;
}

std::unique_ptr<TSpriteDocument> LoadProjectFile(const std::string& AFileName, TProjectLoadReport* AReport)
{
    // The folder is taken from the given name, and the document records the full path of that
    // name.
    auto document = LoadProjectFile(AFileName, FolderOf(AFileName), AReport);
    document->SetFileName(FullPath(AFileName));
    return document;
}

std::unique_ptr<TSpriteDocument> CloneDocument(const TSpriteDocument& ADocument)
{
    // The round trip uses an empty base folder. MakeRelativePath then keeps each path as it is,
    // since an empty folder is not absolute, and ResolvePath leaves texts read without a base
    // folder as stored.
    return LoadProjectText(TProjectSerializer::SaveToText(ADocument, {}), {});
}

std::unique_ptr<TSpriteDocument> CloneDocumentAsShown(const TSpriteDocument& ADocument)
{
    // SaveToText stores neither the selection nor the palette's active variant, so they are copied
    // onto the clone here.
    std::unique_ptr<TSpriteDocument> copy = CloneDocument(ADocument);
    copy->SetSelection(ADocument.Selection());
    copy->SetActiveVariant(ADocument.Palette().ActiveVariant());
    return copy;
}

} // namespace qm
