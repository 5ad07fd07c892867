#include "export/UExportStaging.h"

#include "model/UGuid.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/UExportFiles.h"
#include "export/UExportRecord.h"
#include "model/UAtomicFile.h"
#include "model/UCoreTypes.h"
#include "model/UFolderEntries.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/UWriteRecords.h"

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

int OpenSubfolder(int AParent, const std::string& AName)
{
    return ::openat(AParent, AName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Relative paths of the regular files under the folder; any other kind of entry is refused.
void ListFiles(int AFolder, const std::string& APrefix, const std::string& AShownFolder,
               std::vector<std::string>& AFiles)
{
    for (const std::string& name : FolderEntryNames(AFolder)) {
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

// Removes what a writer made anew under the staging folder's name after the folder itself went
// (its destination removed and made again): the name is this run's own, so it is this run's
// leftover. Nothing is followed: a link is removed as a link.
void RemoveStrayStaging(const std::string& ADestination, const std::string& AName, const struct stat* AOwn)
{
    const int destination = ::open(ADestination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (destination < 0) return;
    struct stat info {};
    if (::fstatat(destination, AName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !(AOwn && SameEntry(info, *AOwn)))
        RemoveEntryAt(destination, AName);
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
    // The staging folders of killed runs, and the temporary files of killed writes, that their
    // records name in this folder.
    RemoveRecordedLeftovers(FDestinationHandle);
    FName = std::string(kStagingPrefix) + NewGuidText();
    FPath = JoinPath(ADestination, FName);
    // Made under another name and locked before it takes its own, so that no earlier release's
    // run ever sees it unlocked and takes it for a leftover. mkdir fails when anything, a link
    // included, already has the name: the folder is ours. Both names are recorded before the
    // folder is made, and the folder itself once it is.
    const std::string fresh = std::string(kStagingPrefix) + "new-" + NewGuidText();
    FRecord = std::make_unique<TWriteRecord>(FDestinationHandle, TRecordedKind::Folder);
    FRecord->SetNames({fresh, FName});
    if (::mkdirat(FDestinationHandle, fresh.c_str(), 0700) != 0) {
        const int error = errno;
        ::close(FDestinationHandle);
        RaiseStagingError(ADestination, error);
    }
    FHandle = OpenSubfolder(FDestinationHandle, fresh);
    struct stat made {};
    if (FHandle >= 0 && ::fstat(FHandle, &made) == 0) FRecord->SetEntry(made);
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
    RemoveFolderContents(FHandle);
    ::close(FHandle);
    ::unlinkat(FDestinationHandle, FName.c_str(), AT_REMOVEDIR);
    ::close(FDestinationHandle);
    RemoveStrayStaging(FDestination, FName, known ? &own : nullptr);
    // The record goes last, once nothing it names is left.
    FRecord.reset();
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
            RemoveFolderContents(staging->FHandle);
            if (::unlinkat(staging->FDestinationHandle, staging->FName.c_str(), AT_REMOVEDIR) == 0) break;
        }
    }
}

} // namespace qm
