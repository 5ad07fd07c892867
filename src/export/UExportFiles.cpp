#include "export/UExportFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "algorithms/UPngWriter.h"
#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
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
    return error ? APath : absolute.lexically_normal().string();
}

std::string PathBaseName(const std::string& APath) { return fs::path(APath).stem().string(); }

std::string PathWithoutExtension(const std::string& APath)
{
    return JoinPath(PathFolder(APath), PathBaseName(APath));
}

std::string ChangePathExtension(const std::string& APath, const std::string& AExtension)
{
    return PathWithoutExtension(APath) + AExtension;
}

std::string PathExtension(const std::string& APath) { return fs::path(APath).extension().string(); }

std::string JoinPath(const std::string& AFolder, const std::string& AName)
{
    if (AFolder.empty()) return AName;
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
        if (given.insert(name).second) {
            result.push_back(name);
            continue;
        }
        std::string candidate = UniqueFileName(name, [&taken](const std::string& AName) { return taken.contains(AName); });
        taken.insert(candidate);
        given.insert(candidate);
        result.push_back(std::move(candidate));
    }
    return result;
}

std::string UniqueFileName(const std::string& AName, const std::function<bool(const std::string& AName)>& ATaken)
{
    if (!ATaken(AName)) return AName;
    for (int64_t n = 2;; ++n) {
        std::string candidate = AName + "_" + std::to_string(n);
        if (!ATaken(candidate)) return candidate;
    }
}

void MakeWriterFolder(const std::string& AFolder)
{
    if (PathFileName(AFolder).starts_with(kStagingPrefix)) return;
    std::filesystem::create_directories(AFolder);
}

void WriteUtf8Text(const std::string& APath, std::string_view AText) { WriteFileAtomic(APath, AText); }

void SaveRgbaPng(const TRgbaImage& AImage, const std::string& APath)
{
    std::ostringstream stream;
    if (AImage.Width < 1 || AImage.Height < 1) {
        const TAlphaColor transparent = 0;
        WritePngRgba(stream, 1, 1, std::span<const TAlphaColor>(&transparent, 1));
    } else {
        WritePngRgba(stream, AImage.Width, AImage.Height, AImage.Pixels);
    }
    WriteFileAtomic(APath, stream.view());
}

std::string NormalMapFileName(const std::string& APath) { return PathWithoutExtension(APath) + "_n.png"; }

const TTileset& TilesetOrRaise(const TSpriteDocument& ADocument)
{
    if (!ADocument.IsTileset()) throw ESpriteError(Translate("Il documento non è un tileset"));
    return *ADocument.Tileset();
}

void CheckTilesetExport(const TSpriteDocument& ADocument, const TGodotExportSettings& ASettings)
{
    TilesetOrRaise(ADocument);
    if (ASettings.Folder.empty() || ASettings.Name.empty())
        throw ESpriteError(Translate("Indica la cartella e il nome dei file"));
}

std::vector<TPoint> HiddenFrameMapCells(const TTileset& ATileset)
{
    const TTileMap& map = ATileset.Map();
    std::vector<TPoint> cells;
    for (int32_t y = 0; y < map.Height(); ++y)
        for (int32_t x = 0; x < map.Width(); ++x) {
            const TMapCell cell = map.GetCell(x, y);
            if (!cell.IsEmpty() && ATileset.FrameOwner(cell.X, cell.Y).X >= 0) cells.push_back({x, y});
        }
    return cells;
}

void RefuseHiddenFrameMapCells(const std::vector<TPoint>& ACells)
{
    if (ACells.empty()) return;
    constexpr size_t kNamed = 8;
    std::string names;
    for (size_t i = 0; i < std::min(ACells.size(), kNamed); ++i)
        names += (i > 0 ? "; " : "") + std::to_string(ACells[i].X) + ", " + std::to_string(ACells[i].Y);
    if (ACells.size() > kNamed) names += "; …";
    throw ESpriteError(TranslateFmt("Celle della mappa di prova che mostrano un frame di un tile animato, che l'export non definisce come tile: %s (%d in tutto)",
                                    names, static_cast<int32_t>(ACells.size())));
}

void CheckMapTilesDefined(const TSpriteDocument& ADocument)
{
    RefuseHiddenFrameMapCells(HiddenFrameMapCells(TilesetOrRaise(ADocument)));
}

} // namespace qm
