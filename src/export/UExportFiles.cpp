#include "export/UExportFiles.h"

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

} // namespace qm
