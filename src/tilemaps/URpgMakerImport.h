#pragma once
// Import of one RPG Maker tileset sheet file: the type and cell size recognised from the file
// name and the picture's size, enlarged art reduced, sheets already imported in another format
// skipped, the sheet converted and wrapped in a tileset document with palette and test map, and
// the chosen outputs written side by side under one base path (atlas PNG with a Godot TileSet,
// a Godot test scene, our own project file). Each file's result comes back as a record with a
// one-line summary, never as an exception. An existing file in an output's place is replaced
// by itself only when the import wrote it there and it still holds those bytes; about any other
// the caller is asked (RpgImportHeldFiles). Also the path helpers of the callers that import
// whole folders.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "tilemaps/URpgMakerSheets.h"

namespace qm {

class TSpriteDocument;
class TTileset;

enum class TRpgFormat { Auto, Cell48, Cell32, Cell16 };
enum class TRpgProblem { None, NeedsType, UnknownLayout, RpgMakerXp, RpgMaker2000, CharacterSheet, Unreadable, TooLarge };

struct TRpgRecognition {
    TRpgProblem Problem = TRpgProblem::None;
    TRpgTileType FileType = TRpgTileType::Unknown;
    int32_t Cell = 0;   // pixels
    int32_t Scale = 1;  // the art's enlargement factor
    int32_t Width = 0;
    int32_t Height = 0;
    TRpgTileType NameType = TRpgTileType::Unknown;

    bool Ok() const { return Problem == TRpgProblem::None; }
};

struct TRpgImportOptions {
    TRpgFormat Format = TRpgFormat::Auto;
    bool ArtSize = true;         // reduce enlarged art to its drawn size
    bool WriteGodot = true;      // atlas PNG and TileSet resource
    bool WriteQuillmere = true;  // project file
    bool WriteScene = false;     // test scene, only with WriteGodot
    bool SkipDuplicates = true;
    TRpgNames Names = TRpgNames::Default();
    // The files the editor's open tabs stand for: a sheet whose outputs would replace one of
    // them fails before it writes anything.
    std::vector<std::string> OpenFiles;
    // Asked, on the thread that runs the import, with the existing files among a sheet's outputs
    // that the import may not replace by itself (RpgImportHeldFiles); true replaces them. Without
    // it, and when it answers false, the sheet fails and they keep their bytes.
    std::function<bool(const std::vector<std::string>& AFiles)> ReplaceFiles;
    // Those files are replaced without a question (the console's --overwrite). A project file
    // among them (by what it holds), or any file under a project file's name, that the import
    // never wrote there is never replaced, neither so nor on an answer of ReplaceFiles, which is
    // not asked then: the sheet fails naming it (TRpgImportResult::KeptProject, or KeptNonProject
    // for a file that holds no project).
    bool ReplaceAny = false;

    static TRpgImportOptions Default() { return {}; }
};

enum class TRpgImportStatus { Written, Duplicate, Skipped, Failed };

struct TRpgImportResult {
    TRpgImportStatus Status = TRpgImportStatus::Failed;
    TRpgRecognition Recognition;
    std::string Error;
    std::string DuplicateOf;  // output base path of the earlier sheet with the same art
    int32_t Terrains = 0;
    int32_t Tiles = 0;
    int32_t Colors = 0;
    int32_t SemiTransparent = 0;
    bool Quantized = false;
    std::vector<std::string> Files;  // full paths written, in writing order
    std::vector<std::string> Kept;   // existing files the sheet would have replaced and did not
    std::string KeptProject;         // a project file the import never wrote, which it never replaces
    // A file in the project file's place that the import never wrote and that holds no project:
    // never replaced either.
    std::string KeptNonProject;
};

// Sheet key to output base path, for one run over many files; only this module reads and
// writes it.
using TRpgDuplicateRegister = std::map<std::string, std::string>;

// "?", "A1" ... "A5", "B–E".
std::string RpgTileTypeName(TRpgTileType AType);
// Translated; empty for None.
std::string RpgProblemText(TRpgProblem AProblem);
TRpgTileType RpgTileTypeFromName(const std::string& AFileName);
// 0 when the size does not fit the type and format.
int32_t RpgCellSize(TRpgTileType AType, int32_t AWidth, int32_t AHeight, TRpgFormat AFormat);
TRpgRecognition RecogniseRpgSheet(const std::string& AFileName, const TRgbaImage& AImage, TRpgFormat AFormat,
                                  TRpgTileType AForced);
// 32 lower-case hexadecimal digits of the MD5 of type, size and pixels.
std::string RpgSheetKey(TRpgTileType AType, const TRgbaImage& AImage);
// The atlas as a one-layer document of palette indices with the tileset; its palette is
// AColors when given, else the atlas's drawn colours (cut to 255).
std::unique_ptr<TSpriteDocument> BuildRpgDocument(const TRgbaImage& AAtlas, int32_t ACell, const TTileset& ATileset,
                                                  const std::string& APaletteName,
                                                  const std::optional<std::vector<TAlphaColor>>& AColors = std::nullopt);
// Paints a patch of every terrain into the tileset's own test map; a tileset without terrains
// keeps its map.
void PaintRpgTestMap(TTileset& ATileset);
// The same in the test map of the document's tileset.
void BuildRpgTestMap(TSpriteDocument& ADocument);
TRpgImportResult ImportRpgMakerSheet(const std::string& AFileName, TRpgTileType AForced,
                                     const TRpgImportOptions& AOptions, const std::string& AOutputBase,
                                     TRpgDuplicateRegister* ARegister);
std::string RpgImportSummary(const TRpgImportResult& AResult);

// The existing files among AFiles (full paths of one sheet's outputs in one folder, each with
// the bytes the import writes there) that the import may not replace by itself: every one but
// those that the folder's export record (UExportRecord.h) lists as written by the import and
// that still hold the bytes it wrote, and those that already hold the very bytes it writes now.
// A file the user made or changed since is the user's, whatever its name.
struct TRpgPlannedFile {
    std::string Path;
    std::string Bytes;
};
std::vector<std::string> RpgImportHeldFiles(const std::vector<TRpgPlannedFile>& AFiles);

// The destination joined with the file's folder relative to ARoot (none when ARoot is empty)
// and the file name without extension.
std::string RpgDestinationBase(const std::string& AFileName, const std::string& ARoot,
                               const std::string& ADestination);
// ABase, or ABase with "-2", "-3" … when an earlier sheet of the same run took it already: two
// sheets of one name from different folders must not write over each other. Records the answer
// in ATaken.
std::string UniqueRpgDestinationBase(const std::string& ABase, std::set<std::string>& ATaken);
// The ".png" files of the folder (and of its subfolders when asked), the extension in any letter
// case, sorted bytewise. A folder that cannot be read raises TFolderReadError naming it.
std::vector<std::string> ListPngFiles(const std::string& AFolder, bool ARecursive);

// Written through a temporary file and renamed over the target; a failure removes the
// temporary file and leaves an old target whole.
void WriteTextFileSafely(const std::string& APath, const std::string& AText);
void WritePngFileSafely(const std::string& APath, const TRgbaImage& AImage);

} // namespace qm
