/*
 * Collects palette presets from two folders, the built-in one first and then the personal one,
 * into one list that Find searches in that order. Load remembers the folders, and Reload rebuilds
 * the presets and error lines from scratch. SavePersonal calls Reload after writing, so the new
 * file appears in the list.
 */
#include "operations/UPaletteLibrary.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UTextUtils.h"
#include "operations/UPaletteFiles.h"
#include "operations/UPalettePreset.h"
#include "shell/UAppInfo.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& APath)
{
    std::error_code error;
    return fs::is_directory(APath, error);
}

} // namespace

TPaletteLibrary::TPaletteLibrary() = default;
TPaletteLibrary::~TPaletteLibrary() = default;

void TPaletteLibrary::Load(const std::string& APresetFolder, const std::string& APersonalFolder)
{
    FPresetFolder = APresetFolder;
    FPersonalFolder = APersonalFolder;
    Reload();
}

void TPaletteLibrary::Reload()
{
    FPresets.clear();
    FErrors.clear();
    ScanFolder(FPresetFolder, true);
    ScanFolder(FPersonalFolder, false);
}

void TPaletteLibrary::ScanFolder(const std::string& AFolder, bool AReadOnly)
{
    // An unset or missing folder adds no presets and no error.
    if (AFolder.empty() || !IsFolder(AFolder)) return;
    std::vector<std::string> files;
    std::error_code error;
    // A folder that cannot be opened or read further ends the loop quietly; the files already
    // found are still loaded.
    for (fs::directory_iterator it(AFolder, error), end; !error && it != end; it.increment(error)) {
        // Regular files only (links to them too): opening a pipe or a device could block or
        // read without end.
        std::error_code kindError;
        if (it->is_regular_file(kindError)) files.push_back(it->path().string());
    }
    // Full paths are sorted, so presets appear in the same order regardless of the directory
    // listing order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string extension = LowerExtension(file);
        // The extension is compared in lower case, so "LIST.HEX" is loaded; other files are
        // skipped without an error.
        if (extension != ".gpl" && extension != ".hex" && extension != ".png") continue;
        try {
            FPresets.push_back(std::make_unique<TPalettePreset>(file, AReadOnly));
        } catch (const std::exception& e) {
            // The error names the file without its folder and keeps the loader's message.
            FErrors.push_back(fmt::sprintf("%s: %s", fs::path(file).filename().string(), e.what()));
        }
    }
}

const TPalettePreset* TPaletteLibrary::Find(const std::string& AName) const
{
    // Built-in presets come first, so a built-in name shadows a personal preset of the same name.
    for (const auto& preset : FPresets)
        if (SameTextAscii(preset->Name(), AName)) return preset.get();
    return nullptr;
}

const TPalettePreset& TPaletteLibrary::Presets(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= Count()) throw std::out_of_range("palette preset index");
    return *FPresets[static_cast<size_t>(AIndex)];
}

std::string PersonalPaletteFileName(const std::string& APaletteName)
{
    const std::string name = SafeFileNamePart(APaletteName);
    return name.empty() ? "Palette" : name;
}

std::string TPaletteLibrary::PersonalPath(const TPalette& APalette) const
{
    if (FPersonalFolder.empty()) return {};
    // "My/Pal" is saved as "My_Pal.gpl", and an unnamed palette as "Palette.gpl".
    return (fs::path(FPersonalFolder) / (PersonalPaletteFileName(APalette.Name()) + ".gpl")).string();
}

std::string TPaletteLibrary::SavePersonal(const TPalette& APalette, const std::string& ADescription)
{
    if (FPersonalFolder.empty()) throw EPaletteFormat(Translate("Cartella delle palette personali non impostata"));
    const std::string path = PersonalPath(APalette);
    // Throws std::filesystem::filesystem_error when the folder cannot be created; an existing file
    // of the same name is replaced.
    fs::create_directories(FPersonalFolder);
    TPaletteMeta meta;
    meta.Description = ADescription;
    SavePaletteFile(path, APalette, meta);
    Reload();
    return path;
}

std::string BuiltInPaletteFolderFrom(const std::string& AProgramFolder)
{
    const std::string folder = InstalledDataFolderFrom(AProgramFolder, "palettes");
    // weakly_canonical resolves links and ".." in the part of the path that exists.
    return folder.empty() ? folder : fs::weakly_canonical(folder).string();
}

std::string BuiltInPaletteFolder()
{
    const std::string folder = InstalledDataFolder("palettes");
    return folder.empty() ? folder : fs::weakly_canonical(folder).string();
}

} // namespace qm
