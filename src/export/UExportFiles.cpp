/*
 * Path helpers, name deduplication, the two file writers and the tileset checks that exporters
 * share. Path pieces come from std::filesystem::path and are joined with JoinPath, so
 * PathWithoutExtension, ChangePathExtension and NormalMapFileName keep the folder. Both writers
 * hand complete content to WriteFileAtomic, and the PNG is fully built in memory first. The
 * tileset checks start from TilesetOrRaise, and CheckMapTilesDefined feeds HiddenFrameMapCells
 * into RefuseHiddenFrameMapCells, which throws when any map cell was collected.
 */
#include "export/UExportFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "algorithms/UPngWriter.h"
#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"

namespace qm {

namespace fs = std::filesystem;

std::string PathFolder(const std::string& APath) { return fs::path(APath).parent_path().string(); }

std::string PathFileName(const std::string& APath) { return fs::path(APath).filename().string(); }

std::string AbsolutePath(const std::string& APath)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(APath, error);
    // When std::filesystem::absolute fails, the text comes back unchanged and is not passed to
    // FullPath.
    return error ? APath : FullPath(absolute.string());
}

std::string PathBaseName(const std::string& APath) { return fs::path(APath).stem().string(); }

std::string PathWithoutExtension(const std::string& APath)
{
    // A bare file has an empty folder, so JoinPath returns just the stem: "hero.png" gives "hero".
    return JoinPath(PathFolder(APath), PathBaseName(APath));
}

std::string ChangePathExtension(const std::string& APath, const std::string& AExtension)
{
    // The stem drops only the last extension: "out/hero.tar.gz" with ".json" gives
    // "out/hero.tar.json".
    return PathWithoutExtension(APath) + AExtension;
}

std::string PathExtension(const std::string& APath) { return fs::path(APath).extension().string(); }

std::string JoinPath(const std::string& AFolder, const std::string& AName)
{
    if (AFolder.empty()) return AName;
    // A trailing '/' is not doubled: "out/" and "a" give "out/a". No other separator is checked.
    if (AFolder.back() == '/') return AFolder + AName;
    return AFolder + "/" + AName;
}

std::string PathList(const std::vector<std::string>& APaths)
{
    std::string text;
    for (const std::string& path : APaths) text += (text.empty() ? "" : ", ") + path;
    return text;
}

std::vector<std::string> UniqueFileNames(const std::vector<std::string>& ANames)
{
    // Every name of the list is reserved up front, so a later entry's own name is never handed
    // to an earlier duplicate.
    std::unordered_set<std::string> taken(ANames.begin(), ANames.end());
    std::unordered_set<std::string> given;
    std::vector<std::string> result;
    result.reserve(ANames.size());
    for (const std::string& name : ANames) {
        // The first occurrence of a name is kept as it is.
        if (given.insert(name).second) {
            result.push_back(name);
            continue;
        }
        // Example: ["a", "a", "a_2"] reserves {a, a_2}. The second "a" skips the reserved "a_2"
        // and gets "a_3". The third entry, "a_2", is the first of its name and keeps it. Result:
        // a, a_3, a_2.
        std::string candidate = UniqueFileName(name, [&taken](const std::string& AName) { return taken.contains(AName); });
        // Reserving the candidate sends a third duplicate on to the next number.
        taken.insert(candidate);
        given.insert(candidate);
        result.push_back(std::move(candidate));
    }
    return result;
}

std::string UniqueFileName(const std::string& AName, const std::function<bool(const std::string& AName)>& ATaken)
{
    if (!ATaken(AName)) return AName;
    // There is no upper bound; the loop ends only when ATaken answers false.
    for (int64_t n = 2;; ++n) {
        std::string candidate = AName + "_" + std::to_string(n);
        if (!ATaken(candidate)) return candidate;
    }
}

void MakeWriterFolder(const std::string& AFolder)
{
    // Only the last component is tested for the staging prefix.
    if (PathFileName(AFolder).starts_with(kStagingPrefix)) return;
    // The throwing overload: a failure raises std::filesystem::filesystem_error, a kind of
    // system_error. A folder that already exists is not an error.
    std::filesystem::create_directories(AFolder);
}

void WriteUtf8Text(const std::string& APath, std::string_view AText) { WriteFileAtomic(APath, AText); }

void SaveRgbaPng(const TRgbaImage& AImage, const std::string& APath)
{
    // The whole PNG is encoded into memory first; if encoding throws, WriteFileAtomic is never
    // reached.
    std::ostringstream stream;
    if (AImage.Width < 1 || AImage.Height < 1) {
        const TAlphaColor transparent = 0;
        WritePngRgba(stream, 1, 1, std::span<const TAlphaColor>(&transparent, 1));
    } else {
        WritePngRgba(stream, AImage.Width, AImage.Height, AImage.Pixels);
    }
    WriteFileAtomic(APath, stream.view());
}

// Example: "out/hero.png" gives "out/hero_n.png".
std::string NormalMapFileName(const std::string& APath) { return PathWithoutExtension(APath) + "_n.png"; }

const TTileset& TilesetOrRaise(const TSpriteDocument& ADocument)
{
    // Checked before Tileset() is dereferenced.
    if (!ADocument.IsTileset()) throw ESpriteError(Translate("Il documento non è un tileset"));
    return *ADocument.Tileset();
}

void CheckTilesetExport(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings)
{
    // Called only for its throw; the returned reference is unused.
    TilesetOrRaise(ADocument);
    if (ASettings.Folder.empty() || ASettings.Name.empty())
        throw ESpriteError(Translate("Indica la cartella e il nome dei file"));
}

THiddenFrameCells HiddenFrameMapCells(const TTileset& ATileset)
{
    const TTileMap& map = ATileset.Map();
    THiddenFrameCells result;
    // Sheet cells ordered by row, then column: the order the refusal names the tiles in.
    const auto rowMajor = [](const TPoint& A, const TPoint& B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; };
    std::map<TPoint, std::vector<TPoint>, decltype(rowMajor)> tiles(rowMajor);
    // y is the outer loop, so MapCells fills row by row.
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) {
            const TMapCell cell = map.GetCell(x, y);
            if (cell.IsEmpty()) continue;
            // The map cell's X and Y name a sheet cell. Cells whose FrameOwner has a negative X
            // are passed over and never reported.
            const TPoint owner = ATileset.FrameOwner(cell.X, cell.Y);
            if (owner.X < 0) continue;
            result.MapCells.push_back({x, y});
            std::vector<TPoint>& frames = tiles[owner];
            const TPoint frame{cell.X, cell.Y};
            // A frame shown by several map cells is listed once under its tile.
            if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
        }
    for (auto& [tile, frames] : tiles) {
        // Only the column is compared, because a tile's frames are ordered by column.
        std::sort(frames.begin(), frames.end(), [](const TPoint& A, const TPoint& B) { return A.X < B.X; });
        result.Tiles.push_back({tile, std::move(frames)});
    }
    return result;
}

void RefuseHiddenFrameMapCells(const THiddenFrameCells& ACells)
{
    if (ACells.Empty()) return;
    // At most eight tiles and eight map cells are named, and "…" marks the rest. Example: 10 map
    // cells give 8 names, "; …", and the total 10.
    constexpr size_t kNamed = 8;
    const auto cellText = [](const TPoint& ACell) { return std::to_string(ACell.X) + ", " + std::to_string(ACell.Y); };
    std::string tiles;
    for (size_t i = 0; i < std::min(ACells.Tiles.size(), kNamed); ++i) {
        const THiddenFrameCells::TAnimatedTile& tile = ACells.Tiles[i];
        std::string frames;
        for (const TPoint& frame : tile.Frames) frames += (frames.empty() ? "" : " · ") + cellText(frame);
        tiles += (i > 0 ? "; " : "") + TranslateFmt("%s (frame in %s)", cellText(tile.Tile), frames);
    }
    if (ACells.Tiles.size() > kNamed) tiles += "; …";
    std::string names;
    for (size_t i = 0; i < std::min(ACells.MapCells.size(), kNamed); ++i) names += (i > 0 ? "; " : "") + cellText(ACells.MapCells[i]);
    if (ACells.MapCells.size() > kNamed) names += "; …";
    // Throws whenever anything was collected; the count is the full number of map cells, not just
    // those named.
    throw ESpriteError(TranslateFmt("La mappa di prova mostra frame di tile animati, che l'export non definisce come tile. Tile animati e frame mostrati: %s. Celle della mappa: %s (%d in tutto)",
                                    tiles, names, static_cast<int32_t>(ACells.MapCells.size())));
}

void CheckMapTilesDefined(const TSpriteDocument& ADocument)
{
    // If the document is not a tileset, this throws before any map cell is checked.
    RefuseHiddenFrameMapCells(HiddenFrameMapCells(TilesetOrRaise(ADocument)));
}

} // namespace qm
