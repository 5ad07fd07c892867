#include "export/UExportMarks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <sstream>
#include <system_error>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "algorithms/UPngFormat.h"
#include "algorithms/UPngWriter.h"
#include "export/UExportFiles.h"
#include "export/UExportRunCache.h"
#include "export/UFrameImages.h"
#include "model/UAtomicFile.h"
#include "model/UExportMark.h"
#include "model/UChosenFile.h"
#include "model/UResolvedPath.h"
#include "model/UTextUtils.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPngKeyword = "QuillmereExport";
constexpr std::string_view kJsonKey = "quillmereExport";
constexpr std::string_view kFntStart = "quillmere mark=\"";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class TMarkPlace { None, Png, Gif, Json, SemicolonLine, SlashLine, XmlLine, FntLine, Aseprite };

TMarkPlace PlaceOf(const std::string& APath)
{
    static constexpr std::pair<std::string_view, TMarkPlace> kPlaces[] = {
        {".png", TMarkPlace::Png},           {".gif", TMarkPlace::Gif},
        {".json", TMarkPlace::Json},         {".ldtk", TMarkPlace::Json},
        {".tres", TMarkPlace::SemicolonLine}, {".tscn", TMarkPlace::SemicolonLine},
        {".gdshader", TMarkPlace::SlashLine}, {".tsx", TMarkPlace::XmlLine},
        {".tmx", TMarkPlace::XmlLine},       {".fnt", TMarkPlace::FntLine},
        {".aseprite", TMarkPlace::Aseprite}, {".ase", TMarkPlace::Aseprite}};
    for (const auto& [extension, place] : kPlaces)
        if (HasExtension(APath, extension)) return place;
    return TMarkPlace::None;
}

std::string EscapedField(std::string_view AText)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string field;
    char previous = 0;
    for (const char c : AText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '%' || c == '"' || c == '\\' || (c == '-' && previous == '-')) {
            field += '%';
            field += kHex[byte >> 4];
            field += kHex[byte & 15];
        } else {
            field += c;
        }
        previous = c;
    }
    return field;
}

// The last ALimit bytes of the file (all of a shorter one), read as ReadFileHead reads: nothing
// waits, and what is no regular file or cannot be read gives "".
std::string ReadTail(const std::string& APath, size_t ALimit)
{
    try {
        TChosenFile file;
        if (!file.Open(APath, UINT64_MAX)) return {};
        if (file.Size() > ALimit) file.SeekTo(file.Size() - ALimit);
        std::string bytes = file.ReadRest();
        // A file that grew meanwhile: its last bytes still.
        if (bytes.size() > ALimit) bytes.erase(0, bytes.size() - ALimit);
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

// How much of a file's head or tail is read for its mark: the mark stands at the start (at the
// end of a BMFont text), and a file of any size is judged without reading it whole.
constexpr size_t kMarkReadLimit = size_t{1} << 16;

// The value of the first key of a JSON object when that key is the mark's, as InsertJsonMark
// puts it (a mark's fields hold neither quotes nor backslashes); "" otherwise.
std::string LeadingJsonMark(std::string_view AText)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    size_t at = AText.find_first_not_of(kBlanks);
    if (at == std::string_view::npos || AText[at] != '{') return {};
    at = AText.find_first_not_of(kBlanks, at + 1);
    const std::string key = "\"" + std::string(kJsonKey) + "\"";
    if (at == std::string_view::npos || AText.compare(at, key.size(), key) != 0) return {};
    at = AText.find_first_not_of(kBlanks, at + key.size());
    if (at == std::string_view::npos || AText[at] != ':') return {};
    at = AText.find_first_not_of(kBlanks, at + 1);
    if (at == std::string_view::npos || AText[at] != '"') return {};
    const size_t end = AText.find_first_of("\"\\", at + 1);
    if (end == std::string_view::npos || AText[end] != '"') return {};
    const size_t after = AText.find_first_not_of(kBlanks, end + 1);
    if (after == std::string_view::npos || (AText[after] != ',' && AText[after] != '}')) return {};
    return std::string(AText.substr(at + 1, end - at - 1));
}

void WriteBytes(const std::string& APath, const std::string& ABytes)
{
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
    out.close();
    if (!out) throw std::system_error(std::make_error_code(std::errc::io_error), APath);
}

bool IsPngWithHeader(std::string_view ABytes)
{
    return ABytes.size() >= 33 && std::equal(kPngSignature.begin(), kPngSignature.end(), ABytes.begin(),
                                             [](uint8_t A, char B) { return A == static_cast<uint8_t>(B); }) &&
           ABytes.substr(8, 8) == std::string_view("\0\0\0\x0dIHDR", 8);
}

// The offset right after a GIF89a's global colour table, 0 for anything else.
size_t GifMarkOffset(std::string_view ABytes)
{
    if (ABytes.size() < 13 || ABytes.substr(0, 6) != "GIF89a") return 0;
    const auto packed = static_cast<uint8_t>(ABytes[10]);
    const size_t table = (packed & 0x80) ? 3u * (size_t{2} << (packed & 7)) : 0;
    return ABytes.size() < 13 + table ? 0 : 13 + table;
}

uint32_t Le32(std::string_view ABytes, size_t AAt)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(ABytes[AAt])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(ABytes[AAt + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(ABytes[AAt + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(ABytes[AAt + 3])) << 24);
}
uint16_t Le16(std::string_view ABytes, size_t AAt)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(ABytes[AAt]) | (static_cast<uint8_t>(ABytes[AAt + 1]) << 8));
}
void PutLe32(std::string& ABytes, size_t AAt, uint32_t AValue)
{
    for (int i = 0; i < 4; ++i) ABytes[AAt + static_cast<size_t>(i)] = static_cast<char>(AValue >> (8 * i));
}
void PutLe16(std::string& ABytes, size_t AAt, uint16_t AValue)
{
    ABytes[AAt] = static_cast<char>(AValue);
    ABytes[AAt + 1] = static_cast<char>(AValue >> 8);
}

// In an Aseprite file, the offset right after the first frame's palette chunk, whose user data
// is the sprite's own; 0 when there is none.
size_t AsepriteMarkOffset(std::string_view ABytes)
{
    if (ABytes.size() < 144 || Le16(ABytes, 4) != 0xA5E0 || Le16(ABytes, 132) != 0xF1FA) return 0;
    const size_t frameEnd = std::min<size_t>(ABytes.size(), 128 + size_t{Le32(ABytes, 128)});
    for (size_t at = 144; at + 6 <= frameEnd;) {
        const size_t size = Le32(ABytes, at);
        if (size < 6 || at + size > frameEnd) return 0;
        if (Le16(ABytes, at + 4) == 0x2019) return at + size;
        at += size;
    }
    return 0;
}

// The line prefix and suffix of the line formats.
std::pair<std::string_view, std::string_view> LineFrame(TMarkPlace APlace)
{
    switch (APlace) {
    case TMarkPlace::SemicolonLine: return {"; ", ""};
    case TMarkPlace::SlashLine: return {"// ", ""};
    case TMarkPlace::XmlLine: return {"<!-- ", " -->"};
    default: return {"", ""};
    }
}

bool InsertJsonMark(std::string& AText, const std::string& AMark)
{
    const size_t open = AText.find_first_not_of(" \t\r\n");
    if (open == std::string::npos || AText[open] != '{') return false;
    const std::string pair = "\"" + std::string(kJsonKey) + "\": \"" + AMark + "\"";
    const size_t next = AText.find_first_not_of(" \t\r\n", open + 1);
    if (next == std::string::npos) return false;
    if (AText[next] == '}') {
        AText.insert(open + 1, pair);
    } else if (AText.compare(open + 1, 1, "\n") == 0) {
        // Pretty-printed: the mark takes a line of its own, indented as the next key.
        const std::string indent = AText.substr(open + 2, next - open - 2);
        AText.insert(open + 1, "\n" + indent + pair + ",");
    } else {
        AText.insert(open + 1, pair + ",");
    }
    return true;
}

// Where a script output's shape names its script: the shape's last part.
constexpr std::string_view kScriptShape = ".k=";

// The offset of the script in the shape of a script output's mark; npos for another kind, and
// for a mark of the releases that named no script.
size_t ScriptAt(const TExportMark& AMark)
{
    return AMark.Kind == ExportKindName(TExportKind::Script) ? AMark.Shape.rfind(kScriptShape) : std::string::npos;
}

// AField with every "%XX" turned back into its byte.
std::string UnescapedField(std::string_view AField)
{
    std::string text;
    for (size_t i = 0; i < AField.size(); ++i) {
        unsigned byte = 0;
        if (AField[i] == '%' && i + 2 < AField.size() &&
            std::from_chars(AField.data() + i + 1, AField.data() + i + 3, byte, 16).ptr == AField.data() + i + 3) {
            text += static_cast<char>(byte);
            i += 2;
        } else {
            text += AField[i];
        }
    }
    return text;
}

} // namespace

bool SameExportOutput(const TExportMark& AFound, const TExportMark& AOutput)
{
    if (AFound.Document != AOutput.Document || AFound.Kind != AOutput.Kind || AFound.Named != AOutput.Named) return false;
    std::string_view shape = AOutput.Shape;
    if (const size_t found = ScriptAt(AFound), own = ScriptAt(AOutput); found != std::string::npos || own != std::string::npos) {
        // A script's output is its script's: a mark that names another script is another
        // output's. One of the releases that named no script is judged by the rest of the shape,
        // as they judged it.
        if (found != std::string::npos && (own == std::string::npos || AFound.Shape.substr(found) != AOutput.Shape.substr(own)))
            return false;
        if (found == std::string::npos) shape = shape.substr(0, own);
    }
    // The earliest form says nothing of the output.
    if (AFound.Shape.empty()) return true;
    if (AFound.Numbered) return AFound.Output == AOutput.Output;
    // A shape without a number is the first output's, or any output's of the release that
    // numbered none, which wrote it in that shape.
    return AOutput.Output == 1 || AFound.Shape == shape;
}

std::string ExportMarkOutputKind(const TExportMark& AMark)
{
    const size_t script = ScriptAt(AMark);
    if (script == std::string::npos) return AMark.Kind;
    // Escaped twice: as a part of the shape, and with the shape as a field.
    return AMark.Kind + ":" + UnescapedField(UnescapedField(AMark.Shape.substr(script + kScriptShape.size())));
}

std::string ExportOutputKindName(const TExportTarget& ATarget)
{
    const std::string kind = ExportKindName(ATarget.Kind);
    return ATarget.Kind == TExportKind::Script && !ATarget.Script.empty() ? kind + ":" + ATarget.Script : kind;
}

namespace {

// The shape as the release that numbered no output gave it: the settings it wrote down then.
std::string ShapeBeforeNumbering(const TExportTarget& ATarget)
{
    std::string shape = "x" + std::to_string(EffectiveScale(ATarget.Scale));
    if (ATarget.Frame != 0) shape += ".f" + std::to_string(ATarget.Frame);
    if (ATarget.Indexed) shape += ".i";
    if (ATarget.NormalMap) shape += ATarget.NormalYDown ? ".ny" : ".n";
    if (ATarget.UsesPaletteShader()) shape += ".p";
    switch (ATarget.Variants) {
    case TExportVariants::Base: break;
    case TExportVariants::All: shape += ".va"; break;
    case TExportVariants::SwapTable: shape += ".vt"; break;
    case TExportVariants::Single: shape += ".vs=" + ATarget.VariantName; break;
    }
    return shape;
}

} // namespace

bool MarkBeforeNumberingOf(const TExportMark& AFound, const TExportTarget& ATarget)
{
    return !AFound.Numbered && !AFound.Shape.empty() && AFound.Kind == EscapedField(ExportKindName(ATarget.Kind)) &&
           AFound.Named == EscapedField(PathFileName(ATarget.Path)) && AFound.Shape == EscapedField(ShapeBeforeNumbering(ATarget));
}

std::string ExportWriteShape(const TExportTarget& ATarget)
{
    std::string shape = ShapeBeforeNumbering(ATarget);
    if (ATarget.Variants == TExportVariants::Base && !ATarget.ShownVariant.empty() && !ATarget.UsesPaletteShader())
        shape += ".vw=" + ATarget.ShownVariant;
    const TExportKind kind = ATarget.Kind;
    if (kind == TExportKind::Sheet || kind == TExportKind::GodotFrames || kind == TExportKind::GodotPalette ||
        kind == TExportKind::GodotAnimations) {
        if (ATarget.Layout != TExportSheetLayout::Horizontal) shape += ".l" + ExportSheetLayoutName(ATarget.Layout);
        if (ATarget.Layout == TExportSheetLayout::Grid && ATarget.Columns > 0) shape += ".c" + std::to_string(ATarget.Columns);
        if (ATarget.Spacing != 0) shape += ".s" + std::to_string(ATarget.Spacing);
        if (ATarget.Border != 0) shape += ".b" + std::to_string(ATarget.Border);
        if (ATarget.Extrude != 0) shape += ".e" + std::to_string(ATarget.Extrude);
        if (ATarget.Trim) shape += ".t";
    }
    // The tag last: its name may hold anything.
    if ((kind == TExportKind::Sheet || kind == TExportKind::Gif || kind == TExportKind::Sequence ||
         kind == TExportKind::GodotPalette) &&
        !ATarget.TagName.empty())
        shape += ".g=" + ATarget.TagName;
    // A script's files are its script's (letter case ignored, as script ids are), whatever it
    // is given: last, with no '.' or '=' of its own, so that it is found whatever comes before.
    if (kind == TExportKind::Script && !ATarget.Script.empty()) {
        shape += kScriptShape;
        for (const char c : ATarget.Script) {
            const char lower = LowerAscii(c);
            if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '_') shape += lower;
            else shape += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return shape;
}

namespace {

// The folder as it really is, however it is spelt (ResolvedPath, once per run).
fs::path RealFolder(const fs::path& AFolder) { return fs::path(RunResolvedPath(AFolder.string())); }

// AProjectFile relative to AFolder, the folders spelt by AFolderOf (the project file itself as named).
std::string ProjectFileRelative(const std::string& AProjectFile, const std::string& AFolder,
                                const std::function<fs::path(const fs::path&)>& AFolderOf)
{
    const fs::path given(AProjectFile);
    const fs::path project = AFolderOf(given.parent_path()) / given.filename();
    fs::path relative = project.lexically_normal().lexically_relative(AFolderOf(fs::path(AFolder)));
    if (relative.empty()) relative = project.lexically_normal();
    return EscapedField(relative.generic_string());
}

} // namespace

std::string ExportMarkDocument(const std::string& AProjectFile, const std::string& AFolder)
{
    if (AProjectFile.empty()) return {};
    return ProjectFileRelative(AProjectFile, AFolder, RealFolder);
}

namespace {

// The file a path relative to AFolder names, spelt from AFolder as given (its ".." folded as
// written), as it really is.
std::string RealFileAt(const fs::path& AFolder, const std::string& ARelative)
{
    return RunResolvedPath((AFolder / fs::path(UnescapedField(ARelative))).lexically_normal().string());
}

} // namespace

namespace {

// The project file of a mark, ADocument, in the spelling of now when it names AProjectFile
// (InCurrentSpelling); ADocument otherwise.
std::string DocumentInCurrentSpelling(const std::string& ADocument, const std::string& AProjectFile,
                                      const std::string& AFolder, const std::string& ARecordedDocument)
{
    const std::string current = ExportMarkDocument(AProjectFile, AFolder);
    if (ADocument == current) return ADocument;
    // Spelt from the folder's path as given (a link on the way kept), from the folder as it really
    // is, or through another path to the folder, which the folder's record keeps beside the mark.
    const std::string project = RealFileAt(fs::path(AProjectFile).parent_path(), fs::path(AProjectFile).filename().string());
    if (ARecordedDocument == current || (!project.empty() && (RealFileAt(fs::path(AFolder), ADocument) == project ||
                                                              RealFileAt(RealFolder(fs::path(AFolder)), ADocument) == project)))
        return current;
    return ADocument;
}

} // namespace

TExportMark InCurrentSpelling(TExportMark AMark, const std::string& AProjectFile, const std::string& AFolder,
                              const std::string& ARecordedDocument)
{
    if (AProjectFile.empty()) return AMark;
    // Every output of a run asks this of every mark its folder's record keeps: answered once per
    // run for each mark's project file, project file and folder.
    std::string question = "spelling";
    for (const std::string* part : std::initializer_list<const std::string*>{&AMark.Document, &AProjectFile, &AFolder, &ARecordedDocument}) {
        question += '\0';
        question += *part;
    }
    AMark.Document = RunAnswer(question, [&] {
        return DocumentInCurrentSpelling(AMark.Document, AProjectFile, AFolder, ARecordedDocument);
    });
    return AMark;
}

// The keys follow DocumentInCurrentSpelling: the same text as the current spelling (the mark's
// own, or the record's beside it), or the same file as the project file where the mark's
// spelling leads from the folder as given or as it really is.
std::vector<std::string> MarkDocumentKeys(const std::string& ADocument, const std::string& ARecordedDocument,
                                          const std::string& AFolder)
{
    std::vector<std::string> keys{"d" + ADocument};
    if (!ARecordedDocument.empty()) keys.push_back("d" + ARecordedDocument);
    for (const std::string& real : {RealFileAt(fs::path(AFolder), ADocument), RealFileAt(RealFolder(fs::path(AFolder)), ADocument)})
        if (!real.empty()) keys.push_back("r" + real);
    return keys;
}

std::vector<std::string> ProjectFileKeys(const std::string& AProjectFile, const std::string& AFolder)
{
    if (AProjectFile.empty()) return {};
    std::vector<std::string> keys{"d" + ExportMarkDocument(AProjectFile, AFolder)};
    const std::string project = RealFileAt(fs::path(AProjectFile).parent_path(), fs::path(AProjectFile).filename().string());
    if (!project.empty()) keys.push_back("r" + project);
    return keys;
}

std::string ExportMarkText(const std::string& AProjectFile, const TExportTarget& ATarget, const std::string& AFolder)
{
    if (AProjectFile.empty()) return {};
    // The project file spelt from the folder's path as the run has it where that path goes on
    // below the project's folder as spelt: the form every release writes for the project's own
    // folders. Elsewhere from both folders as they really are, so that no spelling of the
    // project's path changes the bytes.
    const fs::path below = fs::path(AFolder).lexically_normal().lexically_relative(fs::path(AProjectFile).parent_path().lexically_normal());
    const bool inProject = !below.empty() && *below.begin() != "..";
    std::string mark = std::string(kExportMarkWord) + " " + EscapedField(ExportKindName(ATarget.Kind)) + " " +
                       EscapedField(PathFileName(ATarget.Path)) + " " + EscapedField(ExportWriteShape(ATarget)) + " " +
                       (inProject ? ProjectFileRelative(AProjectFile, AFolder, [](const fs::path& A) { return A.lexically_normal(); })
                                  : ExportMarkDocument(AProjectFile, AFolder));
    // The first output goes without its number, as the releases that began numbering wrote it.
    if (ATarget.Output > 1) mark += " " + std::to_string(ATarget.Output);
    return mark;
}

std::optional<TExportMark> ComparedExportMark(const std::string& AProjectFile, const TExportTarget& ATarget,
                                              const std::string& AFolder)
{
    std::optional<TExportMark> mark = ParseExportMark(ExportMarkText(AProjectFile, ATarget, AFolder));
    if (mark) mark->Document = ExportMarkDocument(AProjectFile, AFolder);
    return mark;
}

std::optional<TExportMark> ParseExportMark(const std::string& AMark)
{
    if (!IsExportMarkText(AMark)) return std::nullopt;
    std::vector<std::string> fields;
    for (size_t at = kExportMarkWord.size() + 1;;) {
        const size_t blank = AMark.find(' ', at);
        fields.push_back(AMark.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos) break;
        at = blank + 1;
    }
    if (fields.size() < 3 || fields.size() > 5 ||
        std::any_of(fields.begin(), fields.end(), [](const std::string& AField) { return AField.empty(); }))
        return std::nullopt;
    // The earliest form: kind, named file, project file.
    if (fields.size() == 3) return TExportMark{fields[0], fields[1], {}, fields[2], 1, false};
    TExportMark mark{fields[0], fields[1], fields[2], fields[3], 1, false};
    if (fields.size() == 5) {
        // Digits alone, as written: from 1 on, without a leading zero.
        int32_t output = 0;
        const char* end = fields[4].data() + fields[4].size();
        const auto [stop, error] = std::from_chars(fields[4].data(), end, output);
        if (error != std::errc() || stop != end || output < 1 || fields[4] != std::to_string(output)) return std::nullopt;
        mark.Output = output;
        mark.Numbered = true;
    }
    return mark;
}

bool ExportMarkNamesFile(const TExportMark& AMark, const std::string& AFile)
{
    return AMark.Named == EscapedField(PathFileName(AFile));
}

bool ExportFileTakesMark(const std::string& APath) { return PlaceOf(APath) != TMarkPlace::None; }

bool AddExportMark(const std::string& APath, const std::string& AMark)
{
    const TMarkPlace place = PlaceOf(APath);
    if (place == TMarkPlace::None || AMark.empty()) return false;
    std::string bytes = ReadFileHead(APath, std::string::npos);
    switch (place) {
    case TMarkPlace::Png: {
        if (!IsPngWithHeader(bytes)) return false;
        std::string data(kPngKeyword);
        data += '\0';
        data += AMark;
        std::ostringstream chunk;
        WritePngChunk(chunk, "tEXt",
                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
        bytes.insert(33, chunk.str());
        break;
    }
    case TMarkPlace::Gif: {
        const size_t at = GifMarkOffset(bytes);
        if (at == 0) return false;
        std::string block = "\x21\xFE";
        for (size_t i = 0; i < AMark.size(); i += 255) {
            const std::string piece = AMark.substr(i, 255);
            block += static_cast<char>(piece.size());
            block += piece;
        }
        block += '\0';
        bytes.insert(at, block);
        break;
    }
    case TMarkPlace::Json:
        if (!InsertJsonMark(bytes, AMark)) return false;
        break;
    case TMarkPlace::Aseprite: {
        // A user-data chunk with the mark as its text, right after the palette: the sprite's.
        const size_t at = AsepriteMarkOffset(bytes);
        if (at == 0 || AMark.size() > 0xFFFF) return false;
        std::string chunk(12, '\0');
        PutLe32(chunk, 0, static_cast<uint32_t>(12 + AMark.size()));
        PutLe16(chunk, 4, 0x2020);
        PutLe32(chunk, 6, 1);
        PutLe16(chunk, 10, static_cast<uint16_t>(AMark.size()));
        chunk += AMark;
        bytes.insert(at, chunk);
        PutLe32(bytes, 0, Le32(bytes, 0) + static_cast<uint32_t>(chunk.size()));
        PutLe32(bytes, 128, Le32(bytes, 128) + static_cast<uint32_t>(chunk.size()));
        if (const uint16_t old = Le16(bytes, 134); old != 0xFFFF) PutLe16(bytes, 134, static_cast<uint16_t>(old + 1));
        if (const uint32_t count = Le32(bytes, 140); count != 0) PutLe32(bytes, 140, count + 1);
        break;
    }
    case TMarkPlace::FntLine:
        // Only the text form has room for a line; an XML or binary BMFont stays as it is.
        if (!bytes.starts_with("info ")) return false;
        if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
        bytes += std::string(kFntStart) + AMark + "\"\n";
        break;
    case TMarkPlace::XmlLine: {
        // After the declaration, which comes after a byte order mark when there is one; before
        // the first element when there is no declaration.
        const auto [prefix, suffix] = LineFrame(place);
        const std::string comment = std::string(prefix) + AMark + std::string(suffix);
        const size_t start = bytes.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
        if (bytes.compare(start, 5, "<?xml") != 0) {
            bytes.insert(start, comment + "\n");
            break;
        }
        const size_t close = bytes.find("?>", start);
        if (close == std::string::npos) return false;
        const size_t after = close + 2;
        if (bytes.compare(after, 2, "\r\n") == 0) bytes.insert(after + 2, comment + "\r\n");
        else if (bytes.compare(after, 1, "\n") == 0) bytes.insert(after + 1, comment + "\n");
        else bytes.insert(after, "\n" + comment + "\n");
        break;
    }
    default: {
        const auto [prefix, suffix] = LineFrame(place);
        const std::string line = std::string(prefix) + AMark + std::string(suffix) + "\n";
        // After the first line (the resource header, the shader type).
        const size_t end = bytes.find('\n');
        if (end == std::string::npos) return false;
        bytes.insert(end + 1, line);
        break;
    }
    }
    WriteBytes(APath, bytes);
    return true;
}

std::string ReadExportMark(const std::string& APath)
{
    const TMarkPlace place = PlaceOf(APath);
    std::error_code error;
    if (place == TMarkPlace::None || !fs::is_regular_file(APath, error)) return {};
    std::string mark;
    switch (place) {
    case TMarkPlace::Png: {
        const std::string bytes = ReadFileHead(APath, 4096);
        if (!IsPngWithHeader(bytes) || bytes.size() < 41 || bytes.compare(37, 4, "tEXt") != 0) return {};
        const size_t length = ReadBigEndian32(reinterpret_cast<const uint8_t*>(bytes.data() + 33));
        if (bytes.size() < 41 + length) return {};
        const std::string data = bytes.substr(41, length);
        const std::string keyword = std::string(kPngKeyword) + '\0';
        if (data.starts_with(keyword)) mark = data.substr(keyword.size());
        break;
    }
    case TMarkPlace::Gif: {
        const std::string bytes = ReadFileHead(APath, 4096);
        size_t at = GifMarkOffset(bytes);
        if (at == 0 || bytes.compare(at, 2, "\x21\xFE") != 0) return {};
        at += 2;
        while (at < bytes.size() && bytes[at] != '\0') {
            const size_t length = static_cast<uint8_t>(bytes[at]);
            if (at + 1 + length > bytes.size()) return {};
            mark += bytes.substr(at + 1, length);
            at += 1 + length;
        }
        break;
    }
    case TMarkPlace::Json:
        mark = LeadingJsonMark(ReadFileHead(APath, kMarkReadLimit));
        break;
    case TMarkPlace::Aseprite: {
        const std::string bytes = ReadFileHead(APath, kMarkReadLimit);
        const size_t at = AsepriteMarkOffset(bytes);
        if (at == 0 || at + 12 > bytes.size() || Le16(bytes, at + 4) != 0x2020 || (Le32(bytes, at + 6) & 1) == 0)
            return {};
        const size_t length = Le16(bytes, at + 10);
        if (at + 12 + length > bytes.size() || 12 + length > Le32(bytes, at)) return {};
        mark = bytes.substr(at + 12, length);
        break;
    }
    case TMarkPlace::FntLine: {
        std::string bytes = ReadTail(APath, kMarkReadLimit);
        if (!bytes.ends_with("\"\n")) return {};
        bytes.pop_back();
        const size_t start = bytes.rfind('\n');
        const std::string line = bytes.substr(start == std::string::npos ? 0 : start + 1);
        if (line.starts_with(kFntStart)) mark = line.substr(kFntStart.size(), line.size() - kFntStart.size() - 1);
        break;
    }
    default: {
        const auto [prefix, suffix] = LineFrame(place);
        std::string head = ReadFileHead(APath, 4096);
        if (head.starts_with(kUtf8Bom)) head.erase(0, kUtf8Bom.size());
        std::istringstream lines(head);
        std::string line;
        for (int i = 0; i < 2 && std::getline(lines, line); ++i) {
            if (line.ends_with('\r')) line.pop_back();
            if (line.starts_with(prefix) && line.ends_with(suffix) && line.size() >= prefix.size() + suffix.size()) {
                mark = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
                break;
            }
        }
        break;
    }
    }
    return ParseExportMark(mark) ? mark : std::string();
}

} // namespace qm
