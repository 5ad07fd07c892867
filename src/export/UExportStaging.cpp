#include "export/UExportStaging.h"

#include "model/UGuid.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/UExportFiles.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"

namespace qm {

namespace {

[[noreturn]] void RaiseSystemError(const std::string& APath, int AError)
{
    throw ESpriteError(APath + ": " + std::strerror(AError));
}

// The names inside an open folder, "." and ".." left out.
std::vector<std::string> FolderEntries(int AFolder)
{
    std::vector<std::string> names;
    const int handle = ::dup(AFolder);
    if (handle < 0) return names;
    DIR* folder = ::fdopendir(handle);
    if (!folder) {
        ::close(handle);
        return names;
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

int OpenSubfolder(int AParent, const std::string& AName)
{
    return ::openat(AParent, AName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties the folder without following any link: links are removed as links.
void RemoveContents(int AFolder)
{
    for (const std::string& name : FolderEntries(AFolder)) {
        struct stat info {};
        if (::fstatat(AFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            const int child = OpenSubfolder(AFolder, name);
            if (child >= 0) {
                RemoveContents(child);
                ::close(child);
            }
            ::unlinkat(AFolder, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(AFolder, name.c_str(), 0);
        }
    }
}

// Relative paths of the regular files under the folder; any other kind of entry is refused.
void ListFiles(int AFolder, const std::string& APrefix, const std::string& AShownFolder,
               std::vector<std::string>& AFiles)
{
    for (const std::string& name : FolderEntries(AFolder)) {
        struct stat info {};
        const std::string relative = APrefix + name;
        if (::fstatat(AFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            RaiseSystemError(JoinPath(AShownFolder, relative), errno);
        if (S_ISREG(info.st_mode)) {
            AFiles.push_back(relative);
        } else if (S_ISDIR(info.st_mode)) {
            const int child = OpenSubfolder(AFolder, name);
            if (child < 0) RaiseSystemError(JoinPath(AShownFolder, relative), errno);
            try {
                ListFiles(child, relative + "/", AShownFolder, AFiles);
            } catch (...) {
                ::close(child);
                throw;
            }
            ::close(child);
        } else {
            throw ESpriteError(TranslateFmt("«%s» non è un file normale: non si esporta",
                                            JoinPath(AShownFolder, relative)));
        }
    }
}

// Refuses a final path that is a folder or a link, or whose way passes through a link or a
// file.
void CheckFinalPath(int ADestination, const std::string& ADestinationPath, const std::string& ARelative)
{
    size_t at = 0;
    while (true) {
        const size_t slash = ARelative.find('/', at);
        const std::string part = ARelative.substr(0, slash);
        struct stat info {};
        const bool exists = ::fstatat(ADestination, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        const std::string shown = JoinPath(ADestinationPath, part);
        if (slash == std::string::npos) {
            if (exists && (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)))
                throw ESpriteError(
                    TranslateFmt("«%s» è una cartella o un collegamento: non si sostituisce", shown));
            return;
        }
        if (!exists) return;  // everything below is created fresh
        if (!S_ISDIR(info.st_mode))
            throw ESpriteError(TranslateFmt("«%s» è una cartella o un collegamento: non si sostituisce", shown));
        at = slash + 1;
    }
}

void CreateFoldersFor(int ADestination, const std::string& ADestinationPath, const std::string& ARelative)
{
    size_t at = 0;
    while (true) {
        const size_t slash = ARelative.find('/', at);
        if (slash == std::string::npos) return;
        const std::string part = ARelative.substr(0, slash);
        if (::mkdirat(ADestination, part.c_str(), 0777) != 0 && errno != EEXIST)
            RaiseSystemError(JoinPath(ADestinationPath, part), errno);
        at = slash + 1;
    }
}

} // namespace

TStagingFolder::TStagingFolder(const std::string& ADestination) : FDestination(ADestination)
{
    FDestinationHandle = ::open(ADestination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDestinationHandle < 0) RaiseSystemError(ADestination, errno);
    FName = std::string(kStagingPrefix) + NewGuidText();
    FPath = JoinPath(ADestination, FName);
    // mkdir fails when anything, a link included, already has the name: the folder is ours.
    if (::mkdirat(FDestinationHandle, FName.c_str(), 0700) != 0) {
        const int error = errno;
        ::close(FDestinationHandle);
        RaiseSystemError(FPath, error);
    }
    FHandle = OpenSubfolder(FDestinationHandle, FName);
    if (FHandle < 0) {
        const int error = errno;
        ::unlinkat(FDestinationHandle, FName.c_str(), AT_REMOVEDIR);
        ::close(FDestinationHandle);
        RaiseSystemError(FPath, error);
    }
}

TStagingFolder::~TStagingFolder()
{
    RemoveContents(FHandle);
    ::close(FHandle);
    ::unlinkat(FDestinationHandle, FName.c_str(), AT_REMOVEDIR);
    ::close(FDestinationHandle);
}

std::vector<std::string> TStagingFolder::MoveIntoDestination()
{
    std::vector<std::string> relatives;
    ListFiles(FHandle, "", FPath, relatives);
    for (const std::string& relative : relatives) CheckFinalPath(FDestinationHandle, FDestination, relative);
    std::vector<std::string> moved;
    for (const std::string& relative : relatives) {
        CreateFoldersFor(FDestinationHandle, FDestination, relative);
        const std::string final = JoinPath(FDestination, relative);
        if (::renameat(FHandle, relative.c_str(), FDestinationHandle, relative.c_str()) != 0)
            RaiseSystemError(final, errno);
        moved.push_back(final);
    }
    ::fsync(FDestinationHandle);
    return moved;
}

} // namespace qm
