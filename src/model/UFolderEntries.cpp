/*
 * Walks and removes folder trees through open descriptors: RemoveFolderContents lists names with
 * FolderEntryNames, then calls RemoveEntryAt on each, which recurses back into
 * RemoveFolderContents for a subfolder.
 */
#include "model/UFolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

TFileDescriptor::~TFileDescriptor()
{
    if (FFd >= 0) ::close(FFd);
}

std::vector<std::string> FolderEntryNames(int AFolder, size_t ALimit)
{
    std::vector<std::string> names;
    // A duplicate, because closedir closes the descriptor fdopendir takes; the duplicate shares
    // the caller's read position, hence the rewind below.
    const int listed = ::fcntl(AFolder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return names;
    DIR* folder = ::fdopendir(listed);
    if (!folder) {
        ::close(listed);
        return names;
    }
    ::rewinddir(folder);
    while (names.size() < ALimit) {
        const dirent* entry = ::readdir(folder);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
    return names;
}

void RemoveEntryAt(int AFolder, const std::string& AName, std::vector<TEntryIdentity>* ARemovedFolders)
{
    struct stat info {};
    if (::fstatat(AFolder, AName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlinkat(AFolder, AName.c_str(), 0);
        return;
    }
    // Opened without following a link, so a link put in the entry's place after fstatat makes
    // openat fail.
    const TFileDescriptor child(::openat(AFolder, AName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (child.Valid()) {
        RemoveFolderContents(child.Get(), ARemovedFolders);
        // Recorded after its contents are removed, so each folder follows every folder inside it.
        if (ARemovedFolders && ::fstat(child.Get(), &info) == 0) ARemovedFolders->emplace_back(info.st_dev, info.st_ino);
    }
    ::unlinkat(AFolder, AName.c_str(), AT_REMOVEDIR);
}

void RemoveFolderContents(int AFolder, std::vector<TEntryIdentity>* ARemovedFolders)
{
    // All names are read before any removal, so deleting entries does not disturb the listing.
    for (const std::string& name : FolderEntryNames(AFolder)) RemoveEntryAt(AFolder, name, ARemovedFolders);
}

} // namespace qm
