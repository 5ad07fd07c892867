// The project reader: LoadProjectStream and the file wrapper around it.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "algorithms/UPngReader.h"
#include "files/UBase64.h"
#include "files/UProjectExports.h"
#include "files/UProjectFile.h"
#include "files/UProjectNames.h"
#include "files/UProjectSections.h"
#include "files/UProjectTileset.h"
#include "model/UAtomicFile.h"
#include "model/UChosenFile.h"
#include "model/UPixelBuffer.h"
#include "model/UStoredPath.h"
#include "model/UTextUtils.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

using namespace project_names;

namespace {

// Above this many bytes of cels in one frame the reader first checks that the first frame can
// really hold that many pixels, before the layers allocate them.
constexpr int64_t kFrameBytesCheckedFirst = int64_t{64} << 20;
// Deflate packs at most about 1032 bytes into one; with Base64's 4 characters for 3 bytes a
// cel text of n characters cannot hold more than 774 n pixels. 900 leaves room.
constexpr int64_t kMaxPixelsPerCelCharacter = 900;
constexpr int32_t kMaxNesting = 512;

// Without leading and trailing spaces and control characters.
std::string TrimBlank(const std::string& AText)
{
    size_t begin = 0;
    size_t end = AText.size();
    while (begin < end && static_cast<unsigned char>(AText[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(AText[end - 1]) <= ' ') --end;
    return AText.substr(begin, end - begin);
}

// Turns a parsed JSON root into a new document in one call to Read. It keeps references to the
// root and the base folder, not copies, so both must outlive the reader; LoadProjectText builds it
// as a temporary and reads at once. Read moves the finished document out, so each reader gives one
// document.
class TProjectReader {
public:
    TProjectReader(const TJson& ARoot, const std::string& ABaseFolder, TProjectLoadReport* AReport)
        : FRoot(ARoot), FBase(ABaseFolder), FReport(AReport)
    {
    }

    std::unique_ptr<TSpriteDocument> Read();

private:
    int32_t CheckHeader() const;
    void ReadPalette(const TJson& AObject);
    void ReadPaletteLink();
    void CheckCelBudget(const TJson& AFrames, int32_t ALayers) const;
    void ReadLayers(const TJson& ALayers);
    void ReadReference(TSpriteLayer& ALayer, const TJson& AObject);
    void ReadFrames(const TJson& AFrames, int32_t ALayers);
    void ReadLayerExtras(const TJson& ALayers);
    void ReadFrameData(const TJson& AFrames);
    void ReadExports();
    void ReadTags();
    void ReadNineSlices();
    void ReadDirections();
    void ReadSheet();
    void ReadFont(const TJson& AObject);

    // FNineSlices collects every slice read and reaches the document only at the end of Read,
    // after the sheet, tileset and font are set.
    const TJson& FRoot;
    const std::string& FBase;
    TProjectLoadReport* FReport;
    std::unique_ptr<TSpriteDocument> FDocument;
    TNineSlices FNineSlices;
};

// "compatible" defaults to "version": a file of version 12 that states "compatible": 9 loads,
// while version 12 with no "compatible" is refused. The error names "version", not "compatible".
// The returned version is recorded on the document unchanged.
int32_t TProjectReader::CheckHeader() const
{
    if (ReadString(FRoot, "format") != "quillmere") throw EProjectFormat(Translate("Il file non è un progetto Quillmere"));
    const int32_t version = ReadInt(FRoot, "version", 0);
    if (version < 1) throw EProjectFormat(TranslateFmt("Versione del formato non supportata: %d", version));
    if (ReadInt(FRoot, "compatible", version) > kProjectFormatVersion)
        throw EProjectFormat(TranslateFmt(
            "Il file è stato salvato da una versione più recente di Quillmere (formato %d): aggiorna Quillmere per aprirlo",
            version));
    return version;
}

std::unique_ptr<TSpriteDocument> TProjectReader::Read()
{
    // The header is checked before anything is allocated, so a foreign JSON file fails without
    // building a document.
    const int32_t version = CheckHeader();
    const auto kind = static_cast<TDocumentKind>(
        ParseEnumName(RequireString(FRoot, "kind"), kDocumentKinds, TrNoop("Tipo di documento")));
    const int32_t width = RequireInt(FRoot, "width");
    const int32_t height = RequireInt(FRoot, "height");
    FDocument = std::make_unique<TSpriteDocument>(kind, width, height);
    ReadPalette(RequireObject(FRoot, "palette"));
    ReadPaletteLink();
    const TJson& layers = RequireArray(FRoot, "layers");
    // Empty layers are refused before the cel budget check. Empty frames are refused only after
    // it, so a large canvas with no frames fails inside CheckCelBudget with "the first frame has
    // no cels" instead.
    if (layers.empty()) throw EProjectFormat(Translate("Il progetto non ha layer"));
    const TJson& frames = RequireArray(FRoot, "frames");
    // Must run before ReadLayers: adding layers allocates their cels at full canvas size.
    CheckCelBudget(frames, static_cast<int32_t>(layers.size()));
    ReadLayers(layers);
    if (frames.empty()) throw EProjectFormat(Translate("Il progetto non ha frame"));
    ReadFrames(frames, static_cast<int32_t>(layers.size()));
    // Effects and parallax are read in a second pass, once every layer and frame exists, because
    // EffectFromJson receives the whole document.
    ReadLayerExtras(layers);
    if (const TJson* types = FindArray(FRoot, "frameDataTypes")) {
        auto list = TFrameDataTypes::Create();
        FrameDataTypesFromJson(*types, *list);
        FDocument->SetFrameDataTypes(*list);
    }
    // The frame data types are set first, so each frame's data is then checked against the list
    // the file declared.
    ReadFrameData(frames);
    ReadExports();
    ReadTags();
    ReadNineSlices();
    ReadDirections();
    if (const TJson* grids = FindObject(FRoot, "grids")) {
        auto settings = TGridSettings::Create();
        GridsFromJson(*grids, *settings);
        FDocument->SetGrids(*settings);
    }
    // The sheet is read before the tileset and the font, which are kept only when a sheet was
    // accepted. ReadSheet ignores animations, so an animation never gets a tileset or a font. A
    // sheet with a tileset gets no font.
    ReadSheet();
    const TSheetLayout& sheet = FDocument->Sheet();
    if (const TJson* tileset = FindObject(FRoot, "tileset"); tileset && sheet.IsSheet()) {
        const auto read = TilesetFromJson(*tileset, sheet.Columns, sheet.Rows);
        FDocument->SetTileset(read.get());
    }
    if (const TJson* font = FindObject(FRoot, "font"); font && sheet.IsSheet() && !FDocument->IsTileset())
        ReadFont(*font);
    // Slices are set only when at least one was read.
    if (!FNineSlices.empty()) FDocument->SetNineSlices(FNineSlices);
    FDocument->SetLoadedFormatVersion(version);
    // FDocument is empty after this, so a second Read on the same reader has no document to fill.
    return std::move(FDocument);
}

// Colours are limited to TPalette::kMaxEntries before any is added. Group indices count from 1 and
// must name an existing colour, so 0 or Count()+1 is refused.
void TProjectReader::ReadPalette(const TJson& AObject)
{
    TPalette& palette = FDocument->Palette();
    palette.SetPaletteName(ReadString(AObject, "name"));
    palette.SetChannelBits(ReadInt(AObject, "channelBits", 8));
    const TJson& colors = RequireArray(AObject, "colors");
    if (colors.size() > static_cast<size_t>(TPalette::kMaxEntries))
        throw EProjectFormat(Translate("La palette ha troppi colori"));
    for (const TJson& element : colors) {
        const TJson& entry = AsObject(element);
        palette.Add(HexToColor(RequireString(entry, "color")), ReadString(entry, "name"));
    }
    if (const TJson* groups = FindArray(AObject, "groups")) {
        for (const TJson& element : *groups) {
            const TJson& group = AsObject(element);
            std::vector<uint8_t> indices;
            for (const TJson& value : RequireArray(group, "indices")) {
                const int32_t index = AsInt(value);
                if (index < 1 || index > palette.Count())
                    throw EProjectFormat(TranslateFmt("Indice di gruppo non valido: %d", index));
                indices.push_back(static_cast<uint8_t>(index));
            }
            palette.AddGroup(ReadString(group, "name"), indices);
        }
    }
    // maxColors never falls below the colours read: "maxColors": 16 with 20 colours gives 20.
    palette.SetMaxColors(std::max(ReadInt(AObject, "maxColors", TPalette::kMaxEntries), palette.Count()));
    if (const TJson* variants = FindArray(AObject, "variants")) {
        for (const TJson& element : *variants) {
            const TJson& item = AsObject(element);
            const std::string name = TrimBlank(ReadString(item, "name"));
            // A blank name, or a name equal to an earlier variant's after trimming, skips the
            // whole variant silently.
            if (name.empty() || palette.IndexOfVariant(name) >= 0) continue;
            const int32_t variant = palette.AddVariant(name, -1);
            if (const TJson* colorsOfVariant = FindArray(item, "colors")) {
                // Colours beyond the palette's count are ignored, and a shorter list sets only the
                // first entries. Variant entry i+1 matches palette colour i+1.
                const size_t count = std::min(colorsOfVariant->size(), static_cast<size_t>(palette.Count()));
                for (size_t i = 0; i < count; ++i) {
                    const TJson& text = (*colorsOfVariant)[i];
                    // EJsonValue is wrapped by LoadProjectText into the "not valid" message.
                    if (!text.is_string()) throw EJsonValue("a variant colour is not a string");
                    palette.SetVariantColor(variant, static_cast<int32_t>(i) + 1, HexToColor(text.get<std::string>()));
                }
            }
        }
    }
    palette.SetLocked(ReadBool(AObject, "locked", false));
}

void TProjectReader::ReadPaletteLink()
{
    // A missing or empty "paletteLink" leaves the palette unlinked. A relative path is resolved
    // against the base folder.
    const std::string text = PathFromStoredText(ReadString(FRoot, "paletteLink"));
    if (text.empty()) return;
    const std::string path = ResolvePath(text, FBase);
    // Only GIMP palette files are ever linked; anything else would be read and written back
    // as one on the next save.
    if (!HasExtension(path, ".gpl")) {
        // The note is kept only when the caller passed a report; loading goes on either way.
        if (FReport)
            FReport->Notes.push_back(
                TranslateFmt("Il collegamento della palette a «%s» non è stato ripristinato: non è un file .gpl", path));
        return;
    }
    FDocument->Palette().SetLinkPath(path);
}

// Compares canvas pixels times layers with 64 << 20 = 67,108,864. Example: 4096 × 4096 with 4
// layers is exactly 67,108,864 and passes unchecked; 5 layers triggers the check. Only frame 0 is
// inspected, since it is the one allocated before any pixels are read.
void TProjectReader::CheckCelBudget(const TJson& AFrames, int32_t ALayers) const
{
    const int64_t pixels = int64_t{FDocument->Width()} * FDocument->Height();
    if (pixels * ALayers <= kFrameBytesCheckedFirst) return;
    // Every layer allocates a cel before any pixels are read: a file asking for that much
    // memory must carry the first frame's pixels in full, which frame 0 can only hold as text.
    const TJson* cels = AFrames.empty() ? nullptr : FindArray(AFrames[0], "cels");
    if (!cels) throw EJsonValue("the first frame has no cels");
    if (cels->size() != static_cast<size_t>(ALayers))
        throw EProjectFormat(Translate("Numero di cel diverso dal numero di layer"));
    for (const TJson& cel : *cels) {
        // Frame 0 has no earlier frame to link to, so any numeric cel here is refused. A number
        // outside int64 is reported as -1.
        int64_t link = 0;
        if (cel.is_number()) {
            if (!TryGetInt64(cel, link)) link = -1;
            throw EProjectFormat(TranslateFmt("Collegamento di cel non valido: %d", SaturateInt32(link)));
        }
        if (!cel.is_string()) throw EJsonValue("a cel is neither a text nor a frame index");
        // A 4096 × 4096 canvas has 16,777,216 pixels, so each cel text must hold at least 18,642
        // characters (18,642 × 900 ≥ 16,777,216).
        if (static_cast<int64_t>(cel.get_ref<const std::string&>().size()) * kMaxPixelsPerCelCharacter < pixels)
            throw EProjectFormat(Translate("Dimensione dei dati di un cel non valida"));
    }
}

// The document is grown to the file's layer count before any layer is filled. The fields are then
// set layer by layer in file order.
void TProjectReader::ReadLayers(const TJson& ALayers)
{
    while (FDocument->LayerCount() < static_cast<int32_t>(ALayers.size())) FDocument->AddLayer({}, -1);
    for (size_t i = 0; i < ALayers.size(); ++i) {
        const TJson& item = AsObject(ALayers[i]);
        TSpriteLayer& layer = FDocument->GetLayer(static_cast<int32_t>(i));
        layer.SetName(ReadString(item, "name"));
        layer.SetVisible(ReadBool(item, "visible", true));
        layer.SetLocked(ReadBool(item, "locked", false));
        // Only the low 8 bits are kept: 300 becomes 44 and -1 becomes 255.
        layer.SetOpacity(static_cast<uint8_t>(ReadInt64(item, "opacity", 255) & 0xFF));
        layer.SetBlendMode(
            static_cast<TBlendMode>(ParseEnumName(ReadString(item, "blend", "normal"), kBlendModes, TrNoop("Fusione"))));
        // An unknown kind text becomes Normal without an error. A reference layer without a
        // "reference" object keeps the reference image it already had.
        const std::string kind = ReadString(item, "kind", "normal");
        if (kind == "reference") {
            layer.SetKind(TLayerKind::Reference);
            if (const TJson* reference = FindObject(item, "reference")) ReadReference(layer, *reference);
        } else {
            layer.SetKind(kind == "normals" ? TLayerKind::Normals : TLayerKind::Normal);
        }
    }
}

// The image is optional Base64 PNG. A reference with no image keeps only its position and scale.
void TProjectReader::ReadReference(TSpriteLayer& ALayer, const TJson& AObject)
{
    TReferenceImage image;
    if (const std::string text = ReadString(AObject, "image"); !text.empty()) {
        const std::vector<uint8_t> bytes = Base64Decode(text);
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        TRgbaImage picture = ReadPng(stream);
        image.Width = picture.Width;
        image.Height = picture.Height;
        image.Pixels = std::move(picture.Pixels);
    }
    image.X = ReadInt(AObject, "x", 0);
    image.Y = ReadInt(AObject, "y", 0);
    // Scale is clamped to 1..1600: 0 becomes 1 and 5000 becomes 1600.
    image.Scale = std::clamp(ReadInt(AObject, "scale", 100), 1, 1600);
    ALayer.SetReference(image);
}

void TProjectReader::ReadFrames(const TJson& AFrames, int32_t ALayers)
{
    // The document itself refuses a second frame of a static document.
    if (AFrames.size() > 1 && FDocument->Kind() == TDocumentKind::Static) FDocument->AddFrame(-1, 100);
    // Frames are appended one at a time, so the blank cels of a frame that only links to
    // earlier ones are freed before the next frame allocates its own.
    for (size_t i = 0; i < AFrames.size(); ++i) {
        const auto frameIndex = static_cast<int32_t>(i);
        // Frames the document already holds are reused; any later frame is appended when its index
        // is reached.
        if (frameIndex >= FDocument->FrameCount()) FDocument->AddFrame(-1, 100);
        const TJson& item = AsObject(AFrames[i]);
        TSpriteFrame& frame = FDocument->GetFrame(frameIndex);
        frame.SetDuration(ReadInt(item, "duration", 100));
        const TJson& cels = RequireArray(item, "cels");
        if (cels.size() != static_cast<size_t>(ALayers))
            throw EProjectFormat(Translate("Numero di cel diverso dal numero di layer"));
        for (int32_t l = 0; l < ALayers; ++l) {
            const TJson& cel = cels[static_cast<size_t>(l)];
            if (cel.is_number()) {
                int64_t source = 0;
                if (!TryGetInt64(cel, source)) source = -1;
                // A link must name an earlier frame: frame 3 may link to 0, 1 or 2, but not to 3
                // or later. A non-integral or oversized number is reported as -1.
                if (source < 0 || source >= frameIndex)
                    throw EProjectFormat(TranslateFmt("Collegamento di cel non valido: %d", SaturateInt32(source)));
                FDocument->LinkCels(l, {frameIndex}, static_cast<int32_t>(source));
            } else if (cel.is_string()) {
                DecodeCel(cel.get_ref<const std::string&>(), FDocument->Cel(l, frameIndex));
            } else {
                throw EJsonValue("a cel is neither a text nor a frame index");
            }
        }
    }
}

void TProjectReader::ReadLayerExtras(const TJson& ALayers)
{
    for (size_t i = 0; i < ALayers.size(); ++i)
        if (const TJson* effect = FindObject(ALayers[i], "effect"))
            FDocument->GetLayer(static_cast<int32_t>(i)).SetEffect(EffectFromJson(*FDocument, *effect));
    for (size_t i = 0; i < ALayers.size(); ++i) {
        const TJson* item = FindObject(ALayers[i], "parallax");
        if (!item) continue;
        TLayerParallax parallax;
        // Out-of-range values are clamped, not refused: factorX 250 becomes 200, and autoX -5000
        // becomes -1000.
        parallax.FactorX = std::clamp(ReadInt(*item, "factorX", 100), 0, 200);
        parallax.FactorY = std::clamp(ReadInt(*item, "factorY", 100), 0, 200);
        parallax.RepeatX = ReadBool(*item, "repeatX", false);
        parallax.RepeatY = ReadBool(*item, "repeatY", false);
        parallax.AutoX = std::clamp(ReadInt(*item, "autoX", 0), -1000, 1000);
        parallax.AutoY = std::clamp(ReadInt(*item, "autoY", 0), -1000, 1000);
        parallax.OffsetX = std::clamp(ReadInt(*item, "offsetX", 0), -4096, 4096);
        parallax.OffsetY = std::clamp(ReadInt(*item, "offsetY", 0), -4096, 4096);
        FDocument->GetLayer(static_cast<int32_t>(i)).SetParallax(parallax);
    }
}

// One TFrameData object is refilled for each frame that has "data"; frames without it are skipped.
// Data is clipped to the canvas, and missing types are added before it is stored.
void TProjectReader::ReadFrameData(const TJson& AFrames)
{
    auto data = TFrameData::Create();
    for (size_t i = 0; i < AFrames.size(); ++i) {
        const TJson* item = FindObject(AFrames[i], "data");
        if (!item) continue;
        FrameDataFromJson(*item, *data);
        data->ClipTo(FDocument->Width(), FDocument->Height());
        FDocument->EnsureFrameDataTypes(*data);
        FDocument->SetFrameData(static_cast<int32_t>(i), *data);
    }
}

void TProjectReader::ReadExports()
{
    const TJson* exports = FindArray(FRoot, "exports");
    if (!exports) return;
    auto targets = TExportTargets::Create();
    TExportWrites writes;
    ExportTargetsFromJson(*exports, *targets, FBase, &writes);
    FDocument->SetExportTargets(*targets);
    FDocument->SetExportWrites(std::move(writes));
    // Targets outside the folder are listed by their position in the read list. Nothing is listed
    // without a report or with an empty base folder.
    if (!FReport || FBase.empty()) return;
    for (int32_t i = 0; i < targets->Count(); ++i) {
        const std::string path = targets->GetItem(i).Path;
        if (!path.empty() && IsPathOutsideFolder(path, FBase)) FReport->OutsideExportTargets.push_back(i);
    }
}

// "from" and "to" are clamped to existing frames. With 6 frames, from -2 and to 9 become 0 and 5.
// A start after the end is not reordered here.
void TProjectReader::ReadTags()
{
    const TJson* tags = FindArray(FRoot, "tags");
    if (!tags) return;
    const int32_t last = FDocument->FrameCount() - 1;
    for (const TJson& element : *tags) {
        const TJson& item = AsObject(element);
        const int32_t from = std::clamp(ReadInt(item, "from", 0), 0, last);
        const int32_t to = std::clamp(ReadInt(item, "to", 0), 0, last);
        const auto direction = static_cast<TAnimDirection>(
            ParseEnumName(ReadString(item, "direction", "forward"), kDirections, TrNoop("Direzione")));
        TAnimTag& tag = FDocument->AddTag(ReadString(item, "name"), from, to, direction);
        // An empty colour keeps the tag's default; a facing that does not parse is left unset.
        if (const std::string color = ReadString(item, "color"); !color.empty()) tag.SetColor(HexToColor(color));
        TFacing facing = TFacing::None;
        if (TryParseFacing(ReadString(item, "facing"), facing)) tag.SetFacing(facing);
    }
}

// A negative margin becomes 0, and a missing cell is -1. A mode text that does not parse leaves
// the slice's own mode. WithNineSlice returns a new collection, so the result is assigned back.
void TProjectReader::ReadNineSlices()
{
    const TJson* slices = FindArray(FRoot, "nineSlice");
    if (!slices) return;
    for (const TJson& element : *slices) {
        const TJson& item = AsObject(element);
        TNineSlice slice = TNineSlice::Create(ReadInt(item, "cell", -1), std::max(ReadInt(item, "left", 0), 0),
                                              std::max(ReadInt(item, "top", 0), 0), std::max(ReadInt(item, "right", 0), 0),
                                              std::max(ReadInt(item, "bottom", 0), 0));
        TryParseNineSliceMode(ReadString(item, "h"), slice.Horizontal);
        TryParseNineSliceMode(ReadString(item, "v"), slice.Vertical);
        FNineSlices = WithNineSlice(FNineSlices, slice);
    }
}

void TProjectReader::ReadDirections()
{
    const TJson* object = FindObject(FRoot, "directions");
    if (!object) return;
    TDirectionSettings settings = TDirectionSettings::Default();
    const std::string count = ReadString(*object, "count");
    // Unknown or missing texts fall back to None, Right, Frames and Compass respectively.
    settings.Count = count == "4" ? TDirectionCount::Four : count == "8" ? TDirectionCount::Eight : TDirectionCount::None;
    settings.DrawnSide = ReadString(*object, "drawn") == "left" ? TDrawnSide::Left : TDrawnSide::Right;
    settings.Mirrors = ReadString(*object, "mirrors") == "names" ? TMirrorMode::NamesOnly : TMirrorMode::Frames;
    const std::string names = ReadString(*object, "names");
    settings.Naming = names == "words"     ? TDirectionNaming::Words
                      : names == "numbers" ? TDirectionNaming::Numbers
                                           : TDirectionNaming::Compass;
    FDocument->SetDirections(settings);
}

// A sheet is kept only for a static document and only when its grid covers the canvas exactly.
// Example: cells 16 wide, 8 columns, spacing 1 and margin 2 give 2·2 + 8·16 + 7·1 = 139, which
// must equal the width. A mismatch drops the sheet silently.
void TProjectReader::ReadSheet()
{
    const TJson* object = FindObject(FRoot, "sheet");
    if (!object || FDocument->Kind() != TDocumentKind::Static) return;
    const TSheetLayout layout =
        TSheetLayout::Unchecked(ReadInt(*object, "cellWidth", 0), ReadInt(*object, "cellHeight", 0),
                             ReadInt(*object, "columns", 0), ReadInt(*object, "rows", 0), ReadInt(*object, "spacing", 0),
                             ReadInt(*object, "margin", 0));
    // Measured in 64 bits: the numbers come from the file.
    const auto extent = [](int64_t ACell, int64_t ACount, int64_t ASpacing, int64_t AMargin) {
        return 2 * AMargin + ACount * ACell + (ACount - 1) * ASpacing;
    };
    if (extent(layout.CellWidth, layout.Columns, layout.Spacing, layout.Margin) != FDocument->Width() ||
        extent(layout.CellHeight, layout.Rows, layout.Spacing, layout.Margin) != FDocument->Height())
        return;
    FDocument->SetSheet(layout);
}

// The font's cells take the sheet's cell size. The baseline is clamped to [0, cellHeight], the
// line height kept at 1 or more, and the space width at 0 or more. The spacing is taken as read.
void TProjectReader::ReadFont(const TJson& AObject)
{
    const TSheetLayout& sheet = FDocument->Sheet();
    TBitmapFont font(sheet.CellWidth, sheet.CellHeight);
    font.SetBaseline(std::clamp(ReadInt(AObject, "baseline", font.Baseline()), 0, sheet.CellHeight));
    font.SetLineHeight(std::max(ReadInt(AObject, "lineHeight", font.LineHeight()), 1));
    font.SetSpacing(ReadInt(AObject, "spacing", font.Spacing()));
    font.SetSpaceWidth(std::max(ReadInt(AObject, "spaceWidth", font.SpaceWidth()), 0));
    font.SetMonospace(ReadBool(AObject, "monospace", false));
    if (const TJson* chars = FindArray(AObject, "chars")) {
        for (const TJson& element : *chars) {
            // Glyph entries that are not arrays of at least two values are skipped, and a glyph's
            // second value is raised to at least -1. Kerning entries need three values.
            if (!element.is_array() || element.size() < 2) continue;
            font.AddGlyph(TFontGlyph::Create(AsInt(element[0]), std::max(AsInt(element[1]), -1)));
        }
    }
    if (const TJson* kerning = FindArray(AObject, "kerning")) {
        for (const TJson& element : *kerning) {
            if (!element.is_array() || element.size() < 3) continue;
            font.SetKerning(AsInt(element[0]), AsInt(element[1]), AsInt(element[2]));
        }
    }
    // Drops whatever lies beyond the sheet's cell count.
    font.Truncate(sheet.Count());
    FDocument->SetFont(&font);
}

// Real projects nest a dozen levels deep; far deeper nesting would only make copying and
// writing the tree recurse without bound.
bool NestedTooDeep(std::string_view AText)
{
    // Scans the raw text before parsing, skipping escaped characters inside strings so brackets in
    // names do not count. Example: 513 opening brackets in a row return true; 512 do not.
    int32_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Only the prefix is translated; the lower layer's message is appended as it came.
[[noreturn]] void ThrowInvalidProject(const char* AMessage)
{
    throw ESpriteError(Translate("Il file del progetto non è valido: ") + AMessage);
}

// How far into a file its project header is looked for: the writer puts the header members
// first, a few hundred bytes in.
constexpr size_t kProjectHeaderBytes = 64 * 1024;

// Reads the JSON events of the start of a file until its object's header members are read: a
// project, for the reader, is an object whose "format" is "quillmere", whose "version" is a whole
// number from 1, whose "kind" names a document kind and whose "width" and "height" are whole
// numbers of a picture's size. Any of them of another type or value ends the reading: no project.
class TProjectHeaderProbe : public nlohmann::json_sax<TJson> {
public:
    // Becomes true only once all five header members have been seen with valid values.
    bool Project = false;

    bool null() override { return Value(TValue{}); }
    bool boolean(bool) override { return Value(TValue{}); }
    bool number_integer(number_integer_t AValue) override { return Value(TValue{.Whole = true, .Number = AValue}); }
    bool number_unsigned(number_unsigned_t AValue) override
    {
        // Huge unsigned values saturate at INT64_MAX. They still count as a whole version from 1,
        // but exceed any picture side.
        return Value(TValue{.Whole = true, .Number = static_cast<int64_t>(std::min<number_unsigned_t>(AValue, INT64_MAX))});
    }
    bool number_float(number_float_t AValue, const string_t&) override
    {
        // Whole numbers written with an exponent or a fraction of zero count, as for the reader.
        const bool whole = std::isfinite(AValue) && AValue == std::floor(AValue);
        // 16.0 or 1.6e1 counts as 16, while 16.5 is not whole and so ends the probe. The clamp
        // keeps the cast to int64 in range.
        return Value(TValue{.Whole = whole, .Number = whole ? static_cast<int64_t>(std::clamp(AValue, -9.0e18, 9.0e18)) : 0});
    }
    bool string(string_t& AValue) override { return Value(TValue{.Text = &AValue}); }
    bool binary(binary_t&) override { return Value(TValue{}); }
    bool start_object(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return Close(); }
    bool key(string_t& AKey) override
    {
        // Only top-level keys are matched. Any other key sets -1, so its value is skipped by
        // Value.
        FMember = -1;
        if (FDepth == 1)
            for (size_t i = 0; i < std::size(kHeader); ++i)
                if (AKey == kHeader[i]) FMember = static_cast<int32_t>(i);
        return true;
    }
    // Returning false stops at the first syntax error. The 64 KiB cut usually ends the text
    // mid-value, after the header has already been decided.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    static constexpr const char* kHeader[] = {"format", "version", "kind", "width", "height"};
    struct TValue {
        const std::string* Text = nullptr;
        bool Whole = false;
        int64_t Number = 0;
    };

    // A top-level scalar (depth 0) is no project. Each valid member sets its bit; all five make
    // 0b11111 = 31. Returning false once Project is set stops the parse early. An invalid value
    // also stops it, with Project still false.
    bool Value(const TValue& AValue)
    {
        if (FDepth == 0) return false;
        if (FDepth > 1 || FMember < 0) return true;
        bool valid = false;
        switch (FMember) {
        case 0: valid = AValue.Text && *AValue.Text == "quillmere"; break;
        case 1: valid = AValue.Whole && AValue.Number >= 1; break;
        case 2:
            valid = AValue.Text && std::find(kDocumentKinds.begin(), kDocumentKinds.end(), *AValue.Text) != kDocumentKinds.end();
            break;
        default: valid = AValue.Whole && AValue.Number >= 1 && AValue.Number <= TPixelBuffer::kMaxSide; break;
        }
        if (!valid) return false;
        FSeen |= 1u << FMember;
        Project = FSeen == (1u << std::size(kHeader)) - 1;
        return !Project;
    }
    bool Open(bool AObject)
    {
        // A top-level array is no project. An object or array as a header member's value stops the
        // probe; nested values elsewhere are only counted for depth.
        if (FDepth == 0 && !AObject) return false;
        if (FDepth == 1 && FMember >= 0) return false;  // an object or an array as a header member: no project
        ++FDepth;
        return true;
    }
    bool Close()
    {
        // Closing the top-level object ends the parse, with Project false if any member was
        // missing.
        --FDepth;
        return FDepth > 0;
    }

    int32_t FDepth = 0;
    int32_t FMember = -1;
    uint32_t FSeen = 0;
};

} // namespace

// Errors from reading the head are caught and give false. Parse exceptions are ignored, because
// the probe's flag already holds the answer.
bool FileHoldsProject(const std::string& APath)
{
    // Only the start of the file is read, whatever its size: the header that makes a project of it
    // stands there in every file the program writes. What is no regular file is no project, and
    // nothing waits.
    std::string head;
    try {
        head = ReadChosenFileHead(APath, kProjectHeaderBytes);
    } catch (const std::exception&) {
        return false;
    }
    TProjectHeaderProbe probe;
    try {
        TJson::sax_parse(head.begin(), head.end(), &probe);
    } catch (const std::exception&) {
        // What could be read decided.
    }
    return probe.Project;
}

std::unique_ptr<TSpriteDocument> LoadProjectText(std::string_view AText, const std::string& ABaseFolder,
                                                 TProjectLoadReport* AReport)
{
    // A UTF-8 byte order mark is dropped before the nesting check and the parse.
    if (AText.starts_with("\xEF\xBB\xBF")) AText.remove_prefix(3);
    if (NestedTooDeep(AText)) throw EProjectFormat(Translate("Il file non è un progetto Quillmere"));
    // Parsing without exceptions turns a syntax error into a discarded value. That case and a
    // non-object root both get the same "not a project" message.
    const TJson root = TJson::parse(AText.begin(), AText.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw EProjectFormat(Translate("Il file non è un progetto Quillmere"));
    try {
        return TProjectReader(root, ABaseFolder, AReport).Read();
    } catch (const ESpriteError&) {
        throw;
    } catch (const nlohmann::json::exception& e) {
        ThrowInvalidProject(e.what());
    } catch (const EJsonValue& e) {
        ThrowInvalidProject(e.what());
    } catch (const EBase64Error& e) {
        ThrowInvalidProject(e.what());
    } catch (const EZlibError& e) {
        ThrowInvalidProject(e.what());
    } catch (const std::ios_base::failure& e) {
        ThrowInvalidProject(e.what());
    }
}

std::unique_ptr<TSpriteDocument> LoadProjectStream(std::istream& AStream, const std::string& ABaseFolder,
                                                   TProjectLoadReport* AReport)
{
    std::string text;
    try {
        // A stream with exceptions enabled throws here. Otherwise the bad bit is checked below;
        // the eof and fail bits set by reaching the end are normal.
        text.assign(std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure& e) {
        ThrowInvalidProject(e.what());
    }
    if (AStream.bad()) ThrowInvalidProject("the stream cannot be read");
    return LoadProjectText(text, ABaseFolder, AReport);
}

std::unique_ptr<TSpriteDocument> LoadProjectFile(const std::string& AFileName, const std::string& ABaseFolder,
                                                 TProjectLoadReport* AReport)
{
    // Reading is limited to kChosenProjectBytes. Errors from ReadChosenFile reach the caller
    // unwrapped.
    return LoadProjectText(ReadChosenFile(AFileName, kChosenProjectBytes), ABaseFolder, AReport);
}

} // namespace qm
