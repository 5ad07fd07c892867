/*
 * Turns tile sheets into tilesets and writes them out. A sheet's type comes from its file name and
 * pixel size, and its content is hashed to spot duplicates within a run. ImportRpgMakerSheet
 * loads, recognises, optionally shrinks and converts the sheet, builds a palette document with a
 * painted test map, and plans the output files in memory. WriteSheetFiles takes the folder lock,
 * finds targets holding bytes the import did not write, asks before replacing them and checks
 * again under the lock. Each file written is entered in the folder's export record under the kind
 * rpgmaker-import, which later runs read to decide what they may replace unasked.
 */
#include "tilemaps/URpgMakerImport.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include <sys/stat.h>

// This must come before pcre2.h so that the 8-bit API names such as pcre2_compile and pcre2_match
// resolve.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fmt/format.h>
#include <openssl/evp.h>
#include <pcre2.h>

#include "algorithms/UColorQuantize.h"
#include "algorithms/UPaletteMapping.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngWriter.h"
#include "export/UExportFiles.h"
#include "export/UExportMarks.h"
#include "export/UExportRecord.h"
#include "export/UGodotTileset.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/UAtomicFile.h"
#include "model/UChosenFile.h"
#include "model/UExportMark.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UResolvedPath.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "model/UTileset.h"
#include "tilegen/UAutotiler.h"
#include "tilegen/UMapTerrain.h"


namespace qm {

namespace fs = std::filesystem;

namespace {

// This alpha threshold is used for the palette, the quantization, the mapping to the palette and
// the summary's colour count.
constexpr uint8_t kDrawnAlpha = 128;
// No sheet comes near this: the largest is 768 x 768 pixels.
constexpr uintmax_t kMaxSheetFileBytes = 64u << 20;

// Lets unique_ptr free the compiled pattern with pcre2_code_free.
struct TPatternDeleter {
    void operator()(pcre2_code* ACode) const { pcre2_code_free(ACode); }
};

// Compiled once on first use, with the thread-safe initialisation of a function-local static, and
// kept for the process. It matches case-insensitively a tag a1..a5 or b..e preceded by the start,
// a non-alphanumeric or "tile", and followed by the end or a non-alphanumeric. "World_A2" yields
// a2 and "TileB" yields b, while "Cave" yields nothing because its c is followed by a letter.
const pcre2_code* SheetNamePattern()
{
    static const std::unique_ptr<pcre2_code, TPatternDeleter> pattern = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        return std::unique_ptr<pcre2_code, TPatternDeleter>(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>("(?:^|[^a-z0-9]|tile)(a[1-5]|[b-e])(?=$|[^a-z0-9])"),
                          PCRE2_ZERO_TERMINATED, PCRE2_CASELESS, &error, &offset, nullptr));
    }();
    return pattern.get();
}

// Returns 0 for Auto; RpgCellSize only asks here when the format is not Auto.
int32_t FormatCell(TRpgFormat AFormat)
{
    switch (AFormat) {
    case TRpgFormat::Cell48: return 48;
    case TRpgFormat::Cell32: return 32;
    case TRpgFormat::Cell16: return 16;
    default: return 0;
    }
}

// The colours (the drawn ones as opaque) and semi-transparent pixels, from the atlas's colours
// down to alpha 1.
void CountColors(const std::vector<TColorCount>& AColors, TRpgImportResult& AResult)
{
    // Drawn colours are counted with alpha forced to 255, so one RGB value at alpha 128 and at 255
    // counts once. Any colour whose alpha is not 255 adds its pixel count to the semi-transparent
    // figure.
    std::vector<TAlphaColor> drawn;
    int32_t semi = 0;
    for (const TColorCount& entry : AColors) {
        const uint8_t alpha = AlphaOf(entry.Color);
        if (alpha != 255) semi += entry.Count;
        if (alpha >= kDrawnAlpha) drawn.push_back(entry.Color | 0xFF000000u);
    }
    std::sort(drawn.begin(), drawn.end());
    AResult.Colors = static_cast<int32_t>(std::unique(drawn.begin(), drawn.end()) - drawn.begin());
    AResult.SemiTransparent = semi;
    // Quantized is set from more than 255 distinct drawn colours.
    AResult.Quantized = AResult.Colors > 255;
}

// The document's palette: the drawn colours of the atlas in first-seen order, or their median
// cut when more than 255.
std::vector<TAlphaColor> RpgPaletteColors(const std::vector<TColorCount>& AColors)
{
    std::vector<TColorCount> drawn;
    for (const TColorCount& entry : AColors)
        if (AlphaOf(entry.Color) >= kDrawnAlpha) drawn.push_back(entry);
    // More than 255 drawn entries go through MedianCut down to 255 colours; otherwise each drawn
    // entry's colour is kept in input order.
    if (drawn.size() > 255) return MedianCut(drawn, 255);
    std::vector<TAlphaColor> colors;
    colors.reserve(drawn.size());
    for (const TColorCount& entry : drawn) colors.push_back(entry.Color);
    return colors;
}

int32_t TerrainCount(const TTileset& ATileset)
{
    int32_t count = 0;
    // Sums the terrains of every terrain set.
    for (const auto& set : ATileset.TerrainSets()) count += static_cast<int32_t>(set->Terrains().size());
    return count;
}

// Cells of the 5 x 5 patch, row by row, that the hash picks, each painted with the terrain so
// that its neighbours are tiled again; AAutotiler is the set's, made once for all its patches.
void PaintTestPatch(TTileset& ATileset, int32_t ASet, int32_t ATerrain, int32_t ALeft, int32_t ATop,
                    TAutotiler& AAutotiler)
{
    // AutotileRandom depends only on the cell and the constant 7, so the same cells are painted on
    // every import. Cells whose value is 0.8 or more stay unpainted.
    TTileMap& map = ATileset.Map();
    for (int32_t y = ATop; y < ATop + 5; ++y)
        for (int32_t x = ALeft; x < ALeft + 5; ++x)
            if (AutotileRandom(x, y, 7) < 0.8)
                PaintMapTerrain(map, &ATileset, ASet, ATerrain, {{x, y}}, false, AAutotiler);
}

// The kind under which the folder's export record keeps what the import wrote; no export kind
// is named so.
constexpr std::string_view kImportRecordKind = "rpgmaker-import";

// The mark of the record entry of one output base's files: its kind, the base's file name
// (every byte but letters, digits, "." and "_" as "%XX"), and in place of a project file "%00",
// which no path escapes to: no export takes the entry for its own or for another output of its
// document.
std::string ImportRecordMark(const std::vector<TRpgPlannedFile>& AFiles)
{
    // A stem "My Map" becomes "My%20Map", giving "<mark word> rpgmaker-import My%20Map x1 %00". An
    // empty list uses "-" as the name.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string name = AFiles.empty() ? std::string("-") : fs::path(AFiles.front().Path).stem().string();
    std::string named;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '.' || c == '_') {
            named += c;
        } else {
            named += '%';
            named += kHex[byte >> 4];
            named += kHex[byte & 15];
        }
    }
    return std::string(kExportMarkWord) + " " + std::string(kImportRecordKind) + " " + named + " x1 %00";
}

// Whether the path holds a regular file (no link) of exactly these bytes.
bool HoldsBytes(const std::string& APath, const std::string& ABytes)
{
    // lstat does not follow links, so a link at the path never counts as holding the bytes. The
    // size test runs before any read, so a file of another size is never read.
    struct stat info {};
    if (::lstat(APath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) != ABytes.size())
        return false;
    try {
        return ReadChosenFile(APath, ABytes.size()) == ABytes;
    } catch (const std::exception&) {
        return false;
    }
}

std::string PngBytes(const TRgbaImage& AImage)
{
    // The PNG is encoded in memory so its bytes can be compared with what is on disk and then
    // written atomically.
    std::ostringstream stream;
    WritePngRgba(stream, AImage.Width, AImage.Height, AImage.Pixels);
    return std::move(stream).str();
}

// Whether the folder's record lists the file at APath as one the import wrote there, whatever it
// holds now.
bool RecordedAsImports(const std::string& APath)
{
    // Matching is by file name within the record of the file's own folder; the record is read anew
    // on each call.
    const fs::path path(APath);
    const TExportFolderRecord record = TExportFolderRecord::Read(path.parent_path().string());
    return std::any_of(record.Outputs().begin(), record.Outputs().end(), [&](const TExportFolderRecord::TOutput& AOutput) {
        const std::optional<TExportMark> mark = ParseExportMark(AOutput.Mark);
        return mark && mark->Kind == kImportRecordKind && AOutput.Files.contains(path.filename().string());
    });
}

// Writes one sheet's files into the folder ALock holds and records them as the import's, each
// file replaced atomically; what was written before a failure is recorded too.
void WriteRecordedFiles(const TExportFolderLock& ALock, const std::vector<TRpgPlannedFile>& AFiles,
                        TRpgImportResult& AResult)
{
    // Only files with a non-empty digest enter the record.
    TRecordedFiles written;
    const auto record = [&] { RecordWrittenFiles(ALock, ImportRecordMark(AFiles), written); };
    try {
        for (const TRpgPlannedFile& file : AFiles) {
            WriteFileAtomic(file.Path, file.Bytes);
            AResult.Files.push_back(file.Path);
            if (std::string digest = FileDigest(file.Path); !digest.empty())
                written.emplace(fs::path(file.Path).filename().string(), std::move(digest));
        }
    } catch (...) {
        // The record is written on the failure path before rethrowing, as well as on success, so
        // files already replaced stay known as the import's even when a later file fails.
        record();
        throw;
    }
    record();
}

// Writes the files of one sheet (all in one folder) unless that replaces files the import may
// not replace by itself and nobody agreed. The user is asked with no lock held, so that no other
// run into the folder waits on an answer; what is held then is looked at again under the lock,
// and a file that became held meanwhile is kept, never replaced unseen.
void WriteSheetFiles(const std::vector<TRpgPlannedFile>& AFiles, const TRpgImportOptions& AOptions,
                     TRpgImportResult& AResult)
{
    if (AFiles.empty()) return;
    // All planned files are taken to share the folder of the first.
    const std::string folder = fs::path(AFiles.front().Path).parent_path().string();
    // Stores the held files in Kept and throws; ImportRpgMakerSheet catches the exception and
    // marks the sheet Failed.
    const auto refuse = [&](std::vector<std::string> AHeld) {
        AResult.Kept = std::move(AHeld);
        throw ESpriteError(TranslateFmt("Sostituirebbe file che non ha scritto: %s", PathList(AResult.Kept)));
    };
    // A project it never wrote (a user's saved under an output's name), and any file it never
    // wrote in its project file's place, is never replaced, whoever agrees: nobody is asked
    // about it. What the file holds, not its name, says whether it is named a project.
    const auto refuseProjects = [&](const std::vector<std::string>& AHeld) {
        for (const std::string& file : AHeld) {
            const bool project = FileHoldsProject(file);
            // A held file is passed over when it is neither a project by content nor named
            // .quillmere, or when the record lists it as the import's. A project under any name,
            // or a non-project named .quillmere, stops the sheet.
            if ((!project && !HasExtension(file, ".quillmere")) || RecordedAsImports(file)) continue;
            if (project) {
                AResult.KeptProject = file;
                throw ESpriteError(TranslateFmt("%s è un file di progetto che l'import non ha scritto: non lo sostituisce", file));
            }
            AResult.KeptNonProject = file;
            throw ESpriteError(
                TranslateFmt("%s è un file che l'import non ha scritto e non è un progetto: non lo sostituisce", file));
        }
    };
    std::vector<std::string> held;
    {
        const TExportFolderLock lock(folder);
        held = RpgImportHeldFiles(AFiles);
        // Nothing held means nothing to ask about, so the files are written under this first lock.
        if (held.empty()) {
            WriteRecordedFiles(lock, AFiles, AResult);
            return;
        }
        // Runs before asking, so nobody is ever asked about a project file.
        refuseProjects(held);
    }
    // ReplaceAny skips the question. Otherwise ReplaceFiles is asked with no lock held, and a
    // missing callback counts as a refusal.
    if (!AOptions.ReplaceAny && !(AOptions.ReplaceFiles && AOptions.ReplaceFiles(held))) refuse(held);
    const TExportFolderLock lock(folder);
    std::vector<std::string> unseen;
    // Held files are looked up again because another run may have written into the folder while
    // the user was answering.
    const std::vector<std::string> now = RpgImportHeldFiles(AFiles);
    refuseProjects(now);
    // Only files held now but not shown in the question are refused. If a.png was agreed and
    // a.tres became held meanwhile, a.tres is refused; files no longer held are simply written.
    for (const std::string& file : now)
        if (std::find(held.begin(), held.end(), file) == held.end()) unseen.push_back(file);
    if (!unseen.empty()) refuse(unseen);
    WriteRecordedFiles(lock, AFiles, AResult);
}

} // namespace

// A planned path counts as held when something exists there (lstat, so a dangling link counts
// too), it lacks the planned bytes, and the folder record gives its name no import mark. The
// record is read once, from the first path that needs it, and reused for the rest.
std::vector<std::string> RpgImportHeldFiles(const std::vector<TRpgPlannedFile>& AFiles)
{
    std::vector<std::string> held;
    std::optional<TExportFolderRecord> record;
    for (const TRpgPlannedFile& file : AFiles) {
        struct stat info {};
        if (::lstat(file.Path.c_str(), &info) != 0) continue;  // nothing there to lose
        if (HoldsBytes(file.Path, file.Bytes)) continue;
        const fs::path path(file.Path);
        if (!record) record = TExportFolderRecord::Read(path.parent_path().string());
        const std::vector<std::string> marks = record->MarksOf(path.filename().string());
        const bool own = std::any_of(marks.begin(), marks.end(), [](const std::string& AMark) {
            const std::optional<TExportMark> mark = ParseExportMark(AMark);
            return mark && mark->Kind == kImportRecordKind;
        });
        if (!own) held.push_back(file.Path);
    }
    return held;
}

std::string RpgTileTypeName(TRpgTileType AType)
{
    switch (AType) {
    case TRpgTileType::A1: return "A1";
    case TRpgTileType::A2: return "A2";
    case TRpgTileType::A3: return "A3";
    case TRpgTileType::A4: return "A4";
    case TRpgTileType::A5: return "A5";
    case TRpgTileType::BE: return "B–E";
    // Returns "?" for Unknown and any other value.
    default: return "?";
    }
}

std::string RpgProblemText(TRpgProblem AProblem)
{
    switch (AProblem) {
    case TRpgProblem::NeedsType: return Translate("A1 o A2: il nome non lo dice, scegli il tipo");
    case TRpgProblem::UnknownLayout: return Translate("disposizione non riconosciuta");
    case TRpgProblem::RpgMakerXp: return Translate("dimensioni di un autotile di RPG Maker XP: formato non gestito");
    case TRpgProblem::RpgMaker2000: return Translate("chipset di RPG Maker 2000/2003: formato non gestito");
    case TRpgProblem::CharacterSheet: return Translate("foglio di personaggi ($, !): non è un tileset");
    case TRpgProblem::Unreadable: return Translate("non è un PNG leggibile");
    case TRpgProblem::TooLarge: return Translate("troppo grande");
    // Returns an empty text for any other value.
    default: return {};
    }
}

TRpgTileType RpgTileTypeFromName(const std::string& AFileName)
{
    // Only the stem is matched, so the extension can never supply the tag.
    const std::string name = fs::path(AFileName).stem().string();
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(SheetNamePattern(), nullptr);
    TRpgTileType type = TRpgTileType::Unknown;
    if (pcre2_match(SheetNamePattern(), reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0, 0, match,
                    nullptr) >= 2) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match);
        const std::string group = name.substr(ovector[2], ovector[3] - ovector[2]);
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(group[0])));
        if (first == 'A')
            type = static_cast<TRpgTileType>(group[1] - '0');
        else
            type = TRpgTileType::BE;
    }
    pcre2_match_data_free(match);
    return type;
}

int32_t RpgCellSize(TRpgTileType AType, int32_t AWidth, int32_t AHeight, TRpgFormat AFormat)
{
    // RpgSheetSize gives the sheet's size in cells. The width must divide evenly by it, and the
    // height must equal cell times rows, compared in 64 bits so a large product cannot overflow.
    const TPoint size = RpgSheetSize(AType);
    if (size.X == 0 || AWidth % size.X != 0) return 0;
    const int32_t cell = AWidth / size.X;
    if (static_cast<int64_t>(AHeight) != static_cast<int64_t>(cell) * size.Y) return 0;
    // A chosen format accepts only its own cell size; Auto accepts 16, 32 or 48.
    if (AFormat != TRpgFormat::Auto) return cell == FormatCell(AFormat) ? cell : 0;
    return cell == 16 || cell == 32 || cell == 48 ? cell : 0;
}

TRpgRecognition RecogniseRpgSheet(const std::string& AFileName, const TRgbaImage& AImage, TRpgFormat AFormat,
                                  TRpgTileType AForced)
{
    TRpgRecognition recognition;
    recognition.Width = AImage.Width;
    recognition.Height = AImage.Height;
    recognition.NameType = RpgTileTypeFromName(AFileName);
    std::vector<TRpgTileType> candidates;
    // Candidates are the forced type, else the type from the name, else all six in this order.
    if (AForced != TRpgTileType::Unknown)
        candidates = {AForced};
    else if (recognition.NameType != TRpgTileType::Unknown)
        candidates = {recognition.NameType};
    else
        candidates = {TRpgTileType::A1, TRpgTileType::A2, TRpgTileType::A3,
                      TRpgTileType::A4, TRpgTileType::A5, TRpgTileType::BE};
    for (const TRpgTileType type : candidates) {
        const int32_t cell = RpgCellSize(type, AImage.Width, AImage.Height, AFormat);
        if (cell == 0) continue;
        // The first fitting candidate wins. A2 fitting after A1 marks NeedsType while the type
        // stays A1; this can only happen when all six types are tried.
        if (recognition.FileType == TRpgTileType::Unknown) {
            recognition.FileType = type;
            recognition.Cell = cell;
        } else if (type == TRpgTileType::A2 && recognition.FileType == TRpgTileType::A1) {
            recognition.Problem = TRpgProblem::NeedsType;
        }
    }
    if (recognition.FileType != TRpgTileType::Unknown) {
        // The art scale is detected on the recognised cell size.
        recognition.Scale = DetectArtScale(AImage, recognition.Cell);
        return recognition;
    }
    // Failure is explained by name prefix first, then by two exact pixel sizes; the prefix test
    // uses the full file name.
    const std::string name = fs::path(AFileName).filename().string();
    if (name.starts_with("$") || name.starts_with("!"))
        recognition.Problem = TRpgProblem::CharacterSheet;
    else if (AImage.Width == 96 && AImage.Height == 128)
        recognition.Problem = TRpgProblem::RpgMakerXp;
    else if (AImage.Width == 480 && AImage.Height == 256)
        recognition.Problem = TRpgProblem::RpgMaker2000;
    else
        recognition.Problem = TRpgProblem::UnknownLayout;
    return recognition;
}

std::string RpgSheetKey(TRpgTileType AType, const TRgbaImage& AImage)
{
    // The type and size go into the header, so the same pixels under another type or shape give
    // another key. Pixels are then hashed as little-endian bytes on any host, so a sheet gets the
    // same MD5 key everywhere.
    const std::string header = fmt::format("{}|{}|{}|", static_cast<int32_t>(AType), AImage.Width, AImage.Height);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1 &&
              EVP_DigestUpdate(context, header.data(), header.size()) == 1;
    // Each pixel as its four bytes, lowest first, a slice of the picture at a time.
    constexpr size_t kSlice = 4096;
    // The fixed 16 KiB buffer keeps stack use bounded whatever the picture's size.
    unsigned char bytes[kSlice * 4];
    for (size_t at = 0; ok && at < AImage.Pixels.size(); at += kSlice) {
        const size_t count = std::min(kSlice, AImage.Pixels.size() - at);
        // On a little-endian host the in-memory layout already matches, so a plain copy is enough.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, AImage.Pixels.data() + at, count * 4);
        } else {
            for (size_t i = 0; i < count; ++i)
                for (size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(AImage.Pixels[at + i] >> (8 * b));
        }
        ok = EVP_DigestUpdate(context, bytes, count * 4) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    // Any failure of the OpenSSL digest calls throws, and the context is freed first.
    if (!ok) throw ESpriteError("MD5");
    std::string key;
    for (unsigned int i = 0; i < length; ++i) key += fmt::format("{:02x}", digest[i]);
    return key;
}

std::unique_ptr<TSpriteDocument> BuildRpgDocument(const TRgbaImage& AAtlas, int32_t ACell, const TTileset& ATileset,
                                                  const std::string& APaletteName,
                                                  const std::optional<std::vector<TAlphaColor>>& AColors)
{
    // Given colours become the palette as they are; without them the atlas is quantized to 255
    // colours. The atlas is mapped to that palette and pasted into the first cel. The sheet grid
    // uses integer division, so any remainder past the last whole cell is outside the grid.
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, AAtlas.Width, AAtlas.Height);
    TPalette& palette = document->Palette();
    for (const TAlphaColor color : AColors ? *AColors : QuantizeImageColors(AAtlas, 255, kDrawnAlpha))
        palette.Add(color, std::string());
    palette.SetPaletteName(APaletteName);
    document->Cel(0, 0).Paste(*MapImageToPalette(AAtlas, palette, kDrawnAlpha), 0, 0, false);
    document->SetSheet(TSheetLayout::Create(ACell, ACell, AAtlas.Width / ACell, AAtlas.Height / ACell, 0, 0));
    // Per the note in ImportRpgMakerSheet the document keeps its own copy, so the caller may
    // release ATileset afterwards.
    document->SetTileset(&ATileset);
    return document;
}

void PaintRpgTestMap(TTileset& ATileset)
{
    if (ATileset.TerrainSets().empty()) return;
    const int32_t terrains = TerrainCount(ATileset);
    TTileMap& map = ATileset.Map();
    // Width 48 holds 8 patches of 5 cells plus a gap cell each (6 × 8). Height is 6 cells per row
    // of 8 terrains: 10 terrains give (10 + 7) / 8 = 2 rows, so 12 cells, capped at kMaxSide.
    map.Resize(48, std::min(TTileMap::kMaxSide, 6 * ((terrains + 7) / 8)));
    map.Clear();
    // A fixed seed makes the map come out the same on each import.
    map.SetSeed(1);
    int32_t t = 0;
    for (int32_t set = 0; set < static_cast<int32_t>(ATileset.TerrainSets().size()); ++set) {
        // One autotiler per set is shared by all its patches. The index t runs across all sets, so
        // patches fill rows of 8 left to right and then downward.
        TAutotiler autotiler(&ATileset, set);
        for (int32_t terrain = 0; terrain < static_cast<int32_t>(ATileset.TerrainSets()[set]->Terrains().size());
             ++terrain, ++t)
            PaintTestPatch(ATileset, set, terrain, 6 * (t % 8), 6 * (t / 8), autotiler);
    }
}

void BuildRpgTestMap(TSpriteDocument& ADocument)
{
    // A clone is painted and handed to SetTileset, so the document's current tileset is never
    // painted in place; the clone is destroyed on return.
    if (!ADocument.Tileset() || ADocument.Tileset()->TerrainSets().empty()) return;
    const std::unique_ptr<TTileset> tileset = ADocument.Tileset()->Clone();
    PaintRpgTestMap(*tileset);
    ADocument.SetTileset(tileset.get());
}

TRpgImportResult ImportRpgMakerSheet(const std::string& AFileName, TRpgTileType AForced,
                                     const TRpgImportOptions& AOptions, const std::string& AOutputBase,
                                     TRpgDuplicateRegister* ARegister)
{
    TRpgImportResult result;
    result.Status = TRpgImportStatus::Failed;
    TRgbaImage image;
    {
        std::error_code error;
        // A file whose size cannot be read goes on to the loader, which decides whether it is
        // readable.
        const uintmax_t size = fs::file_size(AFileName, error);
        if (!error && size > kMaxSheetFileBytes) {
            result.Recognition.Problem = TRpgProblem::TooLarge;
            result.Status = TRpgImportStatus::Skipped;
            return result;
        }
    }
    try {
        image = LoadPngFile(AFileName);
    } catch (const std::exception&) {
        result.Recognition.Problem = TRpgProblem::Unreadable;
        result.Status = TRpgImportStatus::Skipped;
        return result;
    }
    try {
        result.Recognition = RecogniseRpgSheet(AFileName, image, AOptions.Format, AForced);
        if (!result.Recognition.Ok()) {
            result.Status = TRpgImportStatus::Skipped;
            return result;
        }
        // With ArtSize the picture is shrunk by the detected scale and the cell with it: a cell of
        // 48 at scale 3 becomes 16.
        const int32_t scale = AOptions.ArtSize ? result.Recognition.Scale : 1;
        if (scale > 1) image = ShrinkImage(image, scale);
        const int32_t cell = result.Recognition.Cell / scale;
        // The key is taken after shrinking, so two sheets whose pixels match after shrinking share
        // one key.
        const std::string key = RpgSheetKey(result.Recognition.FileType, image);
        // This only looks the key up. The key is registered after a successful write, so a sheet
        // that fails leaves no entry behind.
        if (AOptions.SkipDuplicates && ARegister) {
            if (const auto found = ARegister->find(key); found != ARegister->end()) {
                result.Status = TRpgImportStatus::Duplicate;
                result.DuplicateOf = found->second;
                return result;
            }
        }
        TRpgTileset converted = BuildRpgTileset(image, result.Recognition.FileType, cell, AOptions.Names);
        // The test map is painted before the document takes its copy of the tileset, rather than
        // into a second copy that then replaces the first.
        PaintRpgTestMap(*converted.Tileset);
        const fs::path base(AOutputBase);
        // One count of the atlas's colours gives both the palette and the summary's figures.
        const std::vector<TColorCount> colors = CountImageColors(converted.Atlas, 1);
        const std::unique_ptr<TSpriteDocument> document = BuildRpgDocument(
            converted.Atlas, cell, *converted.Tileset, base.filename().string(), RpgPaletteColors(colors));
        // Released once the document holds its copy of the tileset; from here on, only the
        // document's tileset is used.
        converted.Tileset.reset();
        result.Terrains = TerrainCount(*document->Tileset());
        result.Tiles = static_cast<int32_t>(document->Tileset()->TilePositions().size());
        CountColors(colors, result);

        const std::string png = AOutputBase + ".png";
        const std::string tres = AOutputBase + ".tres";
        const std::string scene = AOutputBase + "-map.tscn";
        const std::string project = AOutputBase + ".quillmere";
        // A scene is planned only with engine output, the scene option and at least one terrain
        // set.
        const bool writesScene = AOptions.WriteGodot && AOptions.WriteScene && !document->Tileset()->TerrainSets().empty();
        std::vector<TRpgPlannedFile> planned;
        if (AOptions.WriteGodot) {
            // All outputs are built in memory first, so every byte is known before the checks and
            // the writes.
            planned.push_back({png, PngBytes(converted.Atlas)});
            planned.push_back({tres, GodotTileSetText(*document, 1, fs::path(png).filename().string(), "",
                                                      TOccluderSource::None, 0)});
            if (writesScene)
                planned.push_back({scene, GodotTileMapSceneText(*document, fs::path(tres).filename().string(), "")});
        }
        if (AOptions.WriteQuillmere) {
            // The project is serialised relative to its own folder, or to no folder for a bare
            // base.
            const std::string folder = base.has_parent_path() ? base.parent_path().string() : std::string();
            planned.push_back({project, TProjectSerializer::SaveToText(*document, folder)});
        }
        std::vector<std::string> outputs;
        for (const TRpgPlannedFile& file : planned) outputs.push_back(file.Path);
        // A sheet is refused before anything is written when any of its outputs is open in a tab.
        if (const std::string open = OpenTabFileAmong(outputs, AOptions.OpenFiles); !open.empty())
            throw ESpriteError(OpenTabRefusalText(open));
        if (base.has_parent_path()) fs::create_directories(base.parent_path());
        WriteSheetFiles(planned, AOptions, result);
        // The register maps the key to this output base, so a later duplicate reports which sheet
        // it repeats.
        if (ARegister) (*ARegister)[key] = AOutputBase;
        result.Status = TRpgImportStatus::Written;
    } catch (const std::exception& error) {
        result.Status = TRpgImportStatus::Failed;
        result.Error = error.what();
    }
    return result;
}

std::string RpgImportSummary(const TRpgImportResult& AResult)
{
    switch (AResult.Status) {
    case TRpgImportStatus::Written: {
        std::string text = TranslatePlural("%d tile", "%d tile", AResult.Tiles);
        if (AResult.Terrains > 0) text += ", " + TranslatePlural("%d terreno", "%d terreni", AResult.Terrains);
        // The colour figure appears only when the count went over 255.
        if (AResult.Quantized) text += " · " + TranslateFmt("%d colori ridotti a 255 nel documento", AResult.Colors);
        if (AResult.SemiTransparent > 0)
            text += " · " + TranslatePlural("%d pixel semitrasparente (pieno o trasparente nel documento)",
                                            "%d pixel semitrasparenti (pieni o trasparenti nel documento)",
                                         AResult.SemiTransparent);
        return text;
    }
    case TRpgImportStatus::Duplicate:
        return TranslateFmt("doppione di %s", fs::path(AResult.DuplicateOf).filename().string());
    case TRpgImportStatus::Skipped: return Translate("saltato") + ": " + RpgProblemText(AResult.Recognition.Problem);
    default: return Translate("errore") + ": " + AResult.Error;
    }
}

// With root /x/tiles, file /x/tiles/sub/a.png and destination /out, the base is /out/sub/a. A file
// directly in the root, or added alone, gives /out/a.
std::string RpgDestinationBase(const std::string& AFileName, const std::string& ARoot,
                               const std::string& ADestination)
{
    const fs::path file = FullPath(AFileName);
    // Only a folder below the root is mirrored; the root itself or a way out of it is none.
    const fs::path relative = ARoot.empty() ? fs::path() : fs::path(PathBelowFolder(file.parent_path().string(), ARoot));
    fs::path base = FullPath(ADestination);
    if (!relative.empty()) base /= relative;
    return (base / file.stem()).string();
}

std::string UniqueRpgDestinationBase(const std::string& ABase, std::set<std::string>& ATaken)
{
    std::string base = ABase;
    // With /out/a already taken, the result is /out/a-2, then /out/a-3; the chosen base is
    // recorded as taken.
    for (int32_t n = 2; ATaken.contains(base); ++n) base = ABase + "-" + std::to_string(n);
    ATaken.insert(base);
    return base;
}

std::vector<std::string> ListPngFiles(const std::string& AFolder, bool ARecursive)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : ListFolderEntries(AFolder, ARecursive)) {
        std::error_code status;
        // The extension is tested before the entry type, and the error_code form treats an entry
        // whose type cannot be read as not a regular file.
        if (HasExtension(entry.path().string(), ".png") && entry.is_regular_file(status)) files.push_back(entry.path().string());
    }
    // Sorting gives a stable order of files in the list and in the run.
    std::sort(files.begin(), files.end());
    return files;
}

void WriteTextFileSafely(const std::string& APath, const std::string& AText)
{
    WriteFileAtomic(APath, AText);
}

void WritePngFileSafely(const std::string& APath, const TRgbaImage& AImage)
{
    WriteFileAtomic(APath, PngBytes(AImage));
}

} // namespace qm
