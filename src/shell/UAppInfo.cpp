/*
 * Builds the version text and works out per-user and program paths. Packaged-path mapping is a
 * pass-through, because PackageFamilyName returns empty. It finds read-only data folders beside
 * the program or under share/quillmere, and copies bundled samples into the user's folder. A
 * program folder set through SetDataProgramFolder is kept under a mutex. Once set, it replaces
 * ProgramFolder in every data lookup.
 */
#include "shell/UAppInfo.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace qm {

namespace fs = std::filesystem;

std::string FormatVersion(uint16_t AMajor, uint16_t AMinor, uint16_t ARelease, uint16_t ABuild)
{
    std::string text = fmt::format("{}.{}.{}", AMajor, AMinor, ARelease);
    if (ABuild != 0) text += fmt::format(".{}", ABuild);
    return text;
}

std::string AppVersion()
{
    return FormatVersion(QM_VERSION_MAJOR, QM_VERSION_MINOR, QM_VERSION_PATCH, QM_VERSION_BUILD);
}

std::string PackageFamilyName() { return {}; }

bool IsPackagedApp() { return !PackageFamilyName().empty(); }

std::string ResolvePackagedPath(const std::string& APath)
{
    // PackageFamilyName is empty here, so APath always comes back unchanged.
    if (!IsPackagedApp()) return APath;
    const char* roaming = std::getenv("APPDATA");
    const char* local = std::getenv("LOCALAPPDATA");
    const std::string redirect = PackagedRedirect(APath, roaming ? roaming : "", local ? local : "", PackageFamilyName());
    std::error_code error;
    // A redirect counts only when it exists. A filesystem error counts as not existing.
    return !redirect.empty() && fs::exists(redirect, error) ? redirect : APath;
}

bool RelativeToFolder(const std::string& APath, const std::string& AFolder, std::string& ARest)
{
    ARest.clear();
    if (AFolder.empty()) return false;
    if (APath == AFolder) return true;
    // The trailing "/" keeps "/home/a" from matching "/home/ab/x". The strict length test below
    // leaves the exact folder to the equality check above.
    const std::string folder = AFolder.back() == '/' ? AFolder : AFolder + '/';
    if (APath.size() > folder.size() && APath.starts_with(folder)) {
        ARest = APath.substr(folder.size());
        return true;
    }
    return false;
}

std::string PackagedRedirect(const std::string& APath, const std::string& ARoaming, const std::string& ALocal,
                             const std::string& AFamily)
{
    if (AFamily.empty()) return {};
    const fs::path cache = fs::path(ALocal) / "Packages" / AFamily / "LocalCache";
    std::string rest;
    fs::path result;
    // Roaming is tried before local, so a roaming folder nested inside the local one maps as
    // roaming.
    if (RelativeToFolder(APath, ARoaming, rest)) result = cache / "Roaming";
    else if (RelativeToFolder(APath, ALocal, rest)) result = cache / "Local";
    else return {};
    if (!rest.empty()) result /= rest;
    return result.string();
}

std::string ProgramFolder()
{
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the result is empty, and InstalledDataFolderFrom then finds
    // nothing.
    return error ? std::string() : exe.parent_path().string();
}

std::string DocumentsFolder(const std::string& ADesktopFolder)
{
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    // A relative XDG value is ignored.
    if (documents && *documents && fs::path(documents).is_absolute()) return documents;
    if (fs::path(ADesktopFolder).is_absolute()) return ADesktopFolder;
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to /tmp.
    return (fs::path(home && *home ? home : "/tmp") / "Documents").string();
}

std::string DefaultFileDialogFolder(const std::string& ADocuments)
{
    std::error_code error;
    if (fs::is_directory(ADocuments, error)) return ADocuments;
    const char* home = std::getenv("HOME");
    return home && *home ? home : fs::path(ADocuments).parent_path().string();
}

namespace {

// Guards GDataProgramFolder, which may be read and written from different threads.
std::mutex GDataFolderLock;
std::string GDataProgramFolder;

} // namespace

std::vector<std::string> DataSearchFolders(const std::string& AProgramFolder)
{
    if (AProgramFolder.empty()) return {};
    fs::path program = fs::path(AProgramFolder).lexically_normal();
    // A trailing "/" leaves an empty filename after normalising. Dropping it makes parent_path
    // below reach the prefix.
    if (!program.has_filename()) program = program.parent_path();  // ".../bin/" names the folder bin
    std::vector<std::string> folders = {program.string()};
    const fs::path installed = program.parent_path() / "share" / "quillmere";
    std::error_code error;
    if (fs::is_directory(installed, error)) folders.push_back(installed.string());
    return folders;
}

std::string InstalledDataFolderFrom(const std::string& AProgramFolder, const std::string& AName)
{
    if (AName.empty()) return {};
    std::error_code error;
    for (const std::string& folder : DataSearchFolders(AProgramFolder))
        if (const fs::path candidate = fs::path(folder) / AName; fs::is_directory(candidate, error))
            return candidate.string();
    return {};
}

std::string InstalledDataFolder(const std::string& AName)
{
    std::string program;
    {
        std::lock_guard guard(GDataFolderLock);
        // The folder is copied under the lock, and the filesystem lookup runs outside it.
        program = GDataProgramFolder;
    }
    return InstalledDataFolderFrom(program.empty() ? ProgramFolder() : program, AName);
}

void SetDataProgramFolder(const std::string& AFolder)
{
    std::lock_guard guard(GDataFolderLock);
    GDataProgramFolder = AFolder;
}

std::string BundledSamplesFolder() { return InstalledDataFolder("samples"); }

std::string UserSamplesFolder(const std::string& ADocuments)
{
    return (fs::path(ADocuments) / "Quillmere" / "Samples").string();
}

int CopyMissingSamples(const std::string& ASource, const std::string& ADestination)
{
    std::error_code error;
    if (ASource.empty() || !fs::is_directory(ASource, error)) return 0;
    // This overload throws when the folder cannot be created.
    fs::create_directories(ADestination);
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(ASource)) {
        if (!entry.is_regular_file()) continue;
        const fs::path target = fs::path(ADestination) / entry.path().filename();
        // symlink_status makes even a dangling link count as present, so it is never replaced.
        if (fs::exists(fs::symlink_status(target))) continue;
        // Only files actually copied are counted; a failure throws before the count rises.
        fs::copy_file(entry.path(), target, fs::copy_options::none);
        ++copied;
    }
    return copied;
}

} // namespace qm
