#pragma once
// An open folder's entries: an owned descriptor, the names a folder holds, and removal that never
// follows a symbolic link.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace qm {

// Owns a file descriptor of the system and closes it when it goes; -1 holds none.
class TFileDescriptor {
public:
    explicit TFileDescriptor(int AFd = -1) : FFd(AFd) {}
    ~TFileDescriptor();
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor(TFileDescriptor&& AOther) noexcept : FFd(AOther.FFd) { AOther.FFd = -1; }
    TFileDescriptor& operator=(TFileDescriptor&& AOther) noexcept
    {
        std::swap(FFd, AOther.FFd);
        return *this;
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }

private:
    int FFd;
};

// A file or folder by its device and inode.
using TEntryIdentity = std::pair<dev_t, ino_t>;

// The names in the open folder, "." and ".." left out, in the order the system gives them: at most
// ALimit of them (the first ones read); none when it cannot be read.
std::vector<std::string> FolderEntryNames(int AFolder, size_t ALimit = SIZE_MAX);

// Removes the entry AName of the open folder AFolder, never following a link: a link is removed
// as a link, a folder with everything in it. Each folder removed is added to ARemovedFolders when
// given. Failures are ignored. RemoveFolderContents does the same for every entry of the folder.
void RemoveEntryAt(int AFolder, const std::string& AName, std::vector<TEntryIdentity>* ARemovedFolders = nullptr);
void RemoveFolderContents(int AFolder, std::vector<TEntryIdentity>* ARemovedFolders = nullptr);

} // namespace qm
