#include "export/UExportStaging.h"

#include "model/UGuid.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/UExportFiles.h"
#include "export/UExportRecord.h"
#include "model/UAtomicFile.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"

namespace qm {

namespace {

// The staging folders in use, so that a program that must end at once can remove them.
std::mutex GLiveMutex;
std::vector<TStagingFolder*> GLive;

[[noreturn]] void RaiseSystemError(const std::string& APath, int AError)
{
    throw ESpriteError(APath + ": " + ErrorReasonText(AError));
}

// The staging folder could not be made in the destination: said of the destination, the
// folder the user knows, not of the hidden name.
[[noreturn]] void RaiseStagingError(const std::string& ADestination, int AError)
{
    throw ESpriteError(TranslateFmt("Impossibile scrivere nella cartella %s: %s", ADestination, ErrorReasonText(AError)));
}

bool SameEntry(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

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

void RemoveContents(int AFolder);

// Removes the entry AName of the folder, a folder with everything in it, without following any
// link: a link is removed as a link. AInfo is the entry's own status.
void RemoveEntry(int AFolder, const std::string& AName, const struct stat& AInfo)
{
    if (S_ISDIR(AInfo.st_mode)) {
        const int child = OpenSubfolder(AFolder, AName);
        if (child >= 0) {
            RemoveContents(child);
            ::close(child);
        }
        ::unlinkat(AFolder, AName.c_str(), AT_REMOVEDIR);
    } else {
        ::unlinkat(AFolder, AName.c_str(), 0);
    }
}

// Empties the folder without following any link: links are removed as links.
void RemoveContents(int AFolder)
{
    for (const std::string& name : FolderEntries(AFolder)) {
        struct stat info {};
        if (::fstatat(AFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) RemoveEntry(AFolder, name, info);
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

// The final path, or the part of its way, that a move may not replace or pass: a folder or a
// link where the file goes, a link or a file where a folder goes; "" when there is none.
std::string RefusedFinalPath(int ADestination, const std::string& ADestinationPath, const std::string& ARelative)
{
    size_t at = 0;
    while (true) {
        const size_t slash = ARelative.find('/', at);
        const std::string part = ARelative.substr(0, slash);
        struct stat info {};
        const bool exists = ::fstatat(ADestination, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        const std::string shown = JoinPath(ADestinationPath, part);
        if (slash == std::string::npos)
            return exists && (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)) ? shown : std::string();
        if (!exists) return {};  // everything below is created fresh
        if (!S_ISDIR(info.st_mode)) return shown;
        at = slash + 1;
    }
}

[[noreturn]] void RaiseUnreplaceable(const std::string& AShown)
{
    throw ESpriteError(TranslateFmt("«%s» è una cartella o un collegamento: non si sostituisce", AShown));
}

// Refuses a final path that is a folder or a link, or whose way passes through a link or a
// file.
void CheckFinalPath(int ADestination, const std::string& ADestinationPath, const std::string& ARelative)
{
    if (const std::string refused = RefusedFinalPath(ADestination, ADestinationPath, ARelative); !refused.empty())
        RaiseUnreplaceable(refused);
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

// A staging folder's name: the prefix and a GUID of upper-case hexadecimal digits.
bool IsStagingName(const std::string& AName)
{
    const std::string prefix = kStagingPrefix;
    if (AName.size() != prefix.size() + 36 || !AName.starts_with(prefix)) return false;
    for (size_t i = prefix.size(); i < AName.size(); ++i) {
        const char c = AName[i];
        const size_t at = i - prefix.size();
        const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// The first part of ARelative (a staged path, '/' between its parts), with the parts before it,
// that bears a name the program keeps for itself in an export folder: the folder's record or a
// staging folder's prefix; "" when none does.
std::string ProgramsOwnPart(const std::string& ARelative)
{
    for (size_t at = 0;;) {
        const size_t slash = ARelative.find('/', at);
        const std::string_view part =
            std::string_view(ARelative).substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == kExportRecordName || part.starts_with(kStagingPrefix)) return ARelative.substr(0, slash);
        if (slash == std::string::npos) return {};
        at = slash + 1;
    }
}

// Whether the open folder holds only what a run stages: regular files with no second name and
// folders, at any depth, all of this user's and untouched for a while (UntouchedForAWhile). A
// link, any other kind of entry, another user's entry or one written lately is not a killed
// run's.
bool HoldsOnlyStaleStaged(int AFolder)
{
    for (const std::string& name : FolderEntries(AFolder)) {
        struct stat info {};
        if (::fstatat(AFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::getuid() ||
            !UntouchedForAWhile(info))
            return false;
        if (S_ISDIR(info.st_mode)) {
            const int child = OpenSubfolder(AFolder, name);
            if (child < 0) return false;
            const bool stale = HoldsOnlyStaleStaged(child);
            ::close(child);
            if (!stale) return false;
        } else if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
            return false;
        }
    }
    return true;
}

// Staging folders of runs that ended without cleaning up (a killed program): every live run
// holds a lock on its folder, so a folder of ours whose lock can be had, that nothing has
// written to for a while and that holds only what a run stages (HoldsOnlyStaleStaged), is left
// over. One that holds anything else, or was written lately, stays whatever its name: an earlier
// release's run locks nothing, but its folder is fresh while it writes. Links and other users'
// folders are never touched.
void RemoveLeftOverStaging(int ADestination)
{
    for (const std::string& name : FolderEntries(ADestination)) {
        if (!IsStagingName(name)) continue;
        struct stat info {};
        if (::fstatat(ADestination, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        const int folder = OpenSubfolder(ADestination, name);
        if (folder < 0) continue;
        struct stat held {};
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0 && ::fstat(folder, &held) == 0 && held.st_uid == ::getuid() &&
            UntouchedForAWhile(held) && HoldsOnlyStaleStaged(folder)) {
            RemoveContents(folder);
            ::unlinkat(ADestination, name.c_str(), AT_REMOVEDIR);
        }
        ::close(folder);
    }
}

// Removes what a writer made anew under the staging folder's name after the folder itself went
// (its destination removed and made again): the name is this run's own, so it is this run's
// leftover. Nothing is followed: a link is removed as a link.
void RemoveStrayStaging(const std::string& ADestination, const std::string& AName, const struct stat* AOwn)
{
    const int destination = ::open(ADestination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (destination < 0) return;
    struct stat info {};
    if (::fstatat(destination, AName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !(AOwn && SameEntry(info, *AOwn)))
        RemoveEntry(destination, AName, info);
    ::close(destination);
}

} // namespace

std::string UnreplaceableExportFile(const std::string& ADestination, const std::vector<std::string>& AFiles)
{
    const int handle = ::open(ADestination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string refused;
    for (const std::string& file : AFiles) {
        // Below the destination however either is spelt; the way below it as written, so that a
        // link on it is found.
        const std::string relative = PathBelowFolder(file, ADestination);
        if (handle >= 0 && !relative.empty()) {
            refused = RefusedFinalPath(handle, ADestination, relative);
        } else {
            struct stat info {};
            if (::lstat(file.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode))) refused = file;
        }
        if (!refused.empty()) break;
    }
    if (handle >= 0) ::close(handle);
    return refused;
}

void RefuseUnreplaceableExportFiles(const std::string& ADestination, const std::vector<std::string>& AFiles)
{
    if (const std::string refused = UnreplaceableExportFile(ADestination, AFiles); !refused.empty())
        RaiseUnreplaceable(refused);
}

TStagingFolder::TStagingFolder(const std::string& ADestination) : FDestination(ADestination)
{
    const std::lock_guard<std::mutex> lock(GLiveMutex);
    FDestinationHandle = ::open(ADestination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDestinationHandle < 0) RaiseStagingError(ADestination, errno);
    RemoveLeftOverStaging(FDestinationHandle);
    FName = std::string(kStagingPrefix) + NewGuidText();
    FPath = JoinPath(ADestination, FName);
    // Made under another name and locked before it takes its own, so that no other run ever
    // sees it unlocked and takes it for a leftover. mkdir fails when anything, a link
    // included, already has the name: the folder is ours.
    const std::string fresh = std::string(kStagingPrefix) + "new-" + NewGuidText();
    if (::mkdirat(FDestinationHandle, fresh.c_str(), 0700) != 0) {
        const int error = errno;
        ::close(FDestinationHandle);
        RaiseStagingError(ADestination, error);
    }
    FHandle = OpenSubfolder(FDestinationHandle, fresh);
    // The lock is held while the run lives; the system lets it go when the program ends in
    // any way.
    if (FHandle < 0 || ::flock(FHandle, LOCK_EX | LOCK_NB) != 0 ||
        ::renameat2(FDestinationHandle, fresh.c_str(), FDestinationHandle, FName.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        if (FHandle >= 0) ::close(FHandle);
        ::unlinkat(FDestinationHandle, fresh.c_str(), AT_REMOVEDIR);
        ::close(FDestinationHandle);
        RaiseStagingError(ADestination, error);
    }
    GLive.push_back(this);
}

TStagingFolder::~TStagingFolder()
{
    {
        const std::lock_guard<std::mutex> lock(GLiveMutex);
        std::erase(GLive, this);
    }
    struct stat own {};
    const bool known = ::fstat(FHandle, &own) == 0;
    RemoveContents(FHandle);
    ::close(FHandle);
    ::unlinkat(FDestinationHandle, FName.c_str(), AT_REMOVEDIR);
    ::close(FDestinationHandle);
    RemoveStrayStaging(FDestination, FName, known ? &own : nullptr);
}

bool TStagingFolder::InPlace() const
{
    struct stat held {}, named {}, destination {}, destinationNamed {};
    return ::fstat(FHandle, &held) == 0 && held.st_nlink > 0 && ::lstat(FPath.c_str(), &named) == 0 &&
           SameEntry(held, named) && ::fstat(FDestinationHandle, &destination) == 0 &&
           ::stat(FDestination.c_str(), &destinationNamed) == 0 && SameEntry(destination, destinationNamed);
}

void TStagingFolder::CheckInPlace() const
{
    if (!InPlace())
        throw ESpriteError(TranslateFmt("La cartella %s è stata spostata o eliminata durante l'export: nessun file è stato scritto",
                                        FDestination));
}

std::vector<std::string> TStagingFolder::StagedFiles() const
{
    std::vector<std::string> relatives;
    ListFiles(FHandle, "", FDestination, relatives);
    // The folder's record and the staging folders are the program's own, in any folder a run
    // writes into: a writer's file or folder of such a name, at any depth, would replace or
    // stand for what a later run trusts (a run into that subfolder).
    for (const std::string& relative : relatives)
        if (const std::string kept = ProgramsOwnPart(relative); !kept.empty())
            throw ESpriteError(TranslateFmt("«%s» ha un nome che il programma tiene per sé: non si esporta",
                                            JoinPath(FDestination, kept)));
    return relatives;
}

std::vector<std::string> TStagingFolder::MoveIntoDestination()
{
    // Held while files move, so that no file moves once the staging folders are discarded.
    const std::lock_guard<std::mutex> lock(GLiveMutex);
    const std::vector<std::string> relatives = StagedFiles();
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

std::string ShownAtDestination(const std::string& AText, const std::string& AStagingPath, const std::string& ADestination)
{
    if (AStagingPath.empty()) return AText;
    std::string shown;
    for (size_t at = 0;;) {
        const size_t found = AText.find(AStagingPath, at);
        shown += AText.substr(at, found == std::string::npos ? std::string::npos : found - at);
        if (found == std::string::npos) return shown;
        shown += ADestination;
        at = found + AStagingPath.size();
    }
}

void DiscardStagingAndHold()
{
    // Never unlocked: the program ends.
    GLiveMutex.lock();
    for (TStagingFolder* staging : GLive) {
        // A writer may still be adding files: emptied until the folder itself goes.
        for (int attempt = 0; attempt < 3; ++attempt) {
            RemoveContents(staging->FHandle);
            if (::unlinkat(staging->FDestinationHandle, staging->FName.c_str(), AT_REMOVEDIR) == 0) break;
        }
    }
}

} // namespace qm
