#pragma once
// File helpers of the exporters: path pieces, the atomic replacement of one file, and the
// two ways every exporter writes (RGBA PNG, UTF-8 text).
//
// Paths are UTF-8 texts, compared and handled exactly (case-sensitive). Failures of the
// operating system raise std::system_error naming the path.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/UAtomicFile.h"
#include "model/UCoreTypes.h"

namespace qm {

struct TRgbaImage;

// The name of every export run's staging folder begins so (UExportStaging.h).
inline constexpr const char* kStagingPrefix = ".quillmere-export-";

// The folder part of a path ("" when the path names a bare file).
std::string PathFolder(const std::string& APath);
// The last component of a path.
std::string PathFileName(const std::string& APath);
// The file name without its extension ("hero" for "out/hero.png").
std::string PathBaseName(const std::string& APath);
// The path without its extension, folder kept ("out/hero" for "out/hero.png").
std::string PathWithoutExtension(const std::string& APath);
// AExtension with its dot (".json"); a path without extension gets it appended.
std::string ChangePathExtension(const std::string& APath, const std::string& AExtension);
// The extension with its dot, "" when none.
std::string PathExtension(const std::string& APath);
// AFolder + "/" + AName; AName alone when AFolder is empty.
std::string JoinPath(const std::string& AFolder, const std::string& AName);
// The paths as one text, ", " between them, for a message.
std::string PathList(const std::vector<std::string>& APaths);
// The path against the current folder with "." and ".." folded away; as given when it cannot
// be made absolute.
std::string AbsolutePath(const std::string& APath);

// The names of the files one export run writes, made distinct so that no file of the run
// replaces another: the first of equal names keeps it (an earlier export's file keeps its
// name), every later one gets "_2", "_3" ... appended, the first number whose name is neither
// in the list nor given before. Callers pass names without extension. Names compare exactly,
// as paths do.
std::vector<std::string> UniqueFileNames(const std::vector<std::string>& ANames);
// The same rule for one name against any test: AName itself, else the first of "_2", "_3" ...
// appended for which ATaken answers false.
std::string UniqueFileName(const std::string& AName, const std::function<bool(const std::string& AName)>& ATaken);

// Makes the folder a writer writes into, with its missing parents, unless it is an export run's
// staging folder (named ".quillmere-export-…"), which only the run makes: one that went while the
// run wrote (its destination removed meanwhile) is never made again, so the writer fails and the
// run reports that rather than files nobody will find.
void MakeWriterFolder(const std::string& AFolder);

// The text as UTF-8 without byte-order mark, creating or replacing the file.
void WriteUtf8Text(const std::string& APath, std::string_view AText);

// The image as an 8-bit RGBA PNG, creating or replacing the file; an empty image is written
// as one transparent pixel.
void SaveRgbaPng(const TRgbaImage& AImage, const std::string& APath);

class TSpriteDocument;
class TTileset;
struct TGodotExportSettings;

// The document's tileset; ESpriteError when the document is not a tileset.
const TTileset& TilesetOrRaise(const TSpriteDocument& ADocument);
// What every tileset exporter checks first: a tileset document, and a folder and a name.
void CheckTilesetExport(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings);
// The test map's cells that show a later frame of an animated tile, a tile no export defines.
struct THiddenFrameCells {
    // An animated tile whose later frames the map shows: its sheet cell, and those frame cells
    // of the sheet (column, row) in column order.
    struct TAnimatedTile {
        TPoint Tile;
        std::vector<TPoint> Frames;
    };
    std::vector<TPoint> MapCells;  // column, row of the map, row by row
    std::vector<TAnimatedTile> Tiles;  // by row, then by column of the sheet

    bool Empty() const { return MapCells.empty(); }
};
THiddenFrameCells HiddenFrameMapCells(const TTileset& ATileset);
// Raises ESpriteError naming the animated tiles with their frame cells that the map shows, and
// the first map cells with how many in all; nothing for none.
void RefuseHiddenFrameMapCells(const THiddenFrameCells& ACells);
// Before an export writes the test map: raises ESpriteError naming the map cells that show a
// later frame of an animated tile (and for a document without a tileset).
void CheckMapTilesDefined(const TSpriteDocument& ADocument);

// The path's folder joined with its name without extension + "_n.png".
std::string NormalMapFileName(const std::string& APath);

} // namespace qm
