#include "model/UWriteRecords.h"

#include "model/UFolderEntries.h"
#include "model/UGuid.h"
#include "model/UHomeFolder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <utility>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qm {

namespace {

constexpr std::string_view kRecordsFolderName = "pending-writes";
constexpr std::string_view kRecordExtension = ".record";
// Version 2 adds the folder's path; a record of version 1 (an earlier release's) has none.
constexpr std::string_view kRecordHeader = "quillmere write record 2";
constexpr std::string_view kEarlierRecordHeader = "quillmere write record 1";
// In the folder of a device's records: where the last sweep stopped going through the other
// folders' records (a position of the folder's listing, kept while there is more to go through).
constexpr std::string_view kCursorName = "next";
// How many other folders one sweep looks into, at most (besides kOtherRecordsPerSweep).
constexpr size_t kOtherFoldersPerSweep = 8;
// More than any record holds: a longer file is not one.
constexpr size_t kMaxRecordSize = 64 * 1024;

bool SameEntry(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// The records of this process's live writes, by device and inode. Their writers hold their lock,
// which other processes see; this list keeps them from this process's own sweeps even where the
// system's locks do not tell two descriptors of one process apart (flock over NFS).
std::mutex GLiveMutex;
std::vector<TEntryIdentity> GLive;

void AddLive(const struct stat& AInfo)
{
    const std::lock_guard<std::mutex> lock(GLiveMutex);
    GLive.emplace_back(AInfo.st_dev, AInfo.st_ino);
}

void RemoveLive(dev_t ADevice, ino_t AInode)
{
    const std::lock_guard<std::mutex> lock(GLiveMutex);
    if (const auto it = std::find(GLive.begin(), GLive.end(), TEntryIdentity(ADevice, AInode)); it != GLive.end())
        GLive.erase(it);
}

bool IsLive(const struct stat& AInfo)
{
    const std::lock_guard<std::mutex> lock(GLiveMutex);
    return std::find(GLive.begin(), GLive.end(), TEntryIdentity(AInfo.st_dev, AInfo.st_ino)) != GLive.end();
}

// The records folder, open; -1 when it is missing (and ACreate is false, or it cannot be made)
// or is not this user's alone. Made with mode 0700, with the settings folder and the folder
// that holds it when they are missing, and nothing above them.
int OpenRecordsFolder(bool ACreate)
{
    const std::filesystem::path path = WriteRecordsFolder();
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int folder = ::open(path.c_str(), kFlags);
    if (folder < 0 && errno == ENOENT && ACreate) {
        const std::filesystem::path settings = path.parent_path();
        for (const std::filesystem::path& made : {settings.parent_path(), settings, path})
            if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return -1;
        folder = ::open(path.c_str(), kFlags);
    }
    if (folder < 0) return -1;
    struct stat info {};
    // Nobody else may add or remove a record: another user's folder, or one open to others that
    // cannot be closed to them, is not used.
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid() ||
        ((info.st_mode & 077) != 0 && ::fchmod(folder, 0700) != 0)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

std::string HexText(std::string_view ABytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(ABytes.size() * 2);
    for (const char c : ABytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

bool FromHex(std::string_view AText, std::string& ABytes)
{
    if (AText.empty() || AText.size() % 2 != 0) return false;
    ABytes.clear();
    for (size_t i = 0; i < AText.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(AText.data() + i, AText.data() + i + 2, value, 16);
        if (error != std::errc() || end != AText.data() + i + 2) return false;
        ABytes += static_cast<char>(value);
    }
    return true;
}

bool ParseNumber(std::string_view AText, uint64_t& AValue)
{
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    return !AText.empty() && error == std::errc() && end == AText.data() + AText.size();
}

std::vector<std::string_view> Words(std::string_view ALine)
{
    std::vector<std::string_view> words;
    for (size_t at = 0; at <= ALine.size();) {
        const size_t space = std::min(ALine.find(' ', at), ALine.size());
        words.push_back(ALine.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

// What a record says.
struct TRecord {
    TEntryIdentity Folder;
    // The folder's full path when it was written into; empty in an earlier release's record.
    std::string Path;
    TRecordedKind Kind = TRecordedKind::File;
    std::vector<std::string> Names;
    bool HasEntry = false;
    TEntryIdentity Entry;
};

// Reads a record's text: its header line, the folder's line, the folder's path (version 2, when it
// could be known), then any number of "names" lines, each followed by at most one "entry" line
// (the entry made under those names). A last line without its end was cut short by a killed
// writer and is not read. False for anything else.
bool ParseRecord(std::string_view AText, TRecord& ARecord)
{
    const size_t end = AText.rfind('\n');
    if (end == std::string_view::npos) return false;
    AText = AText.substr(0, end + 1);
    int line = 0;
    bool withPath = false;
    for (size_t at = 0; at < AText.size(); ++line) {
        const size_t lineEnd = AText.find('\n', at);
        const std::string_view text = AText.substr(at, lineEnd - at);
        const std::vector<std::string_view> words = Words(text);
        at = lineEnd + 1;
        uint64_t device = 0, inode = 0;
        if (line == 0) {
            if (text != kRecordHeader && text != kEarlierRecordHeader) return false;
            withPath = text == kRecordHeader;
        } else if (line == 1) {
            if (words.size() != 4 || words[0] != "folder" || !ParseNumber(words[1], device) || !ParseNumber(words[2], inode) ||
                (words[3] != "file" && words[3] != "folder"))
                return false;
            ARecord.Folder = {static_cast<dev_t>(device), static_cast<ino_t>(inode)};
            ARecord.Kind = words[3] == "file" ? TRecordedKind::File : TRecordedKind::Folder;
        } else if (line == 2 && withPath && words[0] == "path") {
            if (words.size() != 2 || !FromHex(words[1], ARecord.Path) || !ARecord.Path.starts_with('/') ||
                ARecord.Path.find('\0') != std::string::npos)
                return false;
        } else if (words[0] == "names" && words.size() >= 2) {
            ARecord.Names.clear();
            ARecord.HasEntry = false;
            for (size_t i = 1; i < words.size(); ++i) {
                std::string name;
                if (!FromHex(words[i], name) || name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
                    name == "." || name == "..")
                    return false;
                ARecord.Names.push_back(std::move(name));
            }
        } else if (words[0] == "entry" && words.size() == 3 && !ARecord.Names.empty() && !ARecord.HasEntry &&
                   ParseNumber(words[1], device) && ParseNumber(words[2], inode)) {
            ARecord.HasEntry = true;
            ARecord.Entry = {static_cast<dev_t>(device), static_cast<ino_t>(inode)};
        } else {
            return false;
        }
    }
    return line >= 2;
}

// A record taken by a sweep: open and locked, its name still leading to it.
enum class TTaken { Busy, Garbled, Read };

TTaken TakeRecord(int ARecords, const std::string& AName, TFileDescriptor& AFile, TRecord& ARecord)
{
    AFile = TFileDescriptor(::openat(ARecords, AName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {}, named {};
    if (!AFile.Valid() || ::fstat(AFile.Get(), &info) != 0 || !S_ISREG(info.st_mode) || IsLive(info) ||
        ::flock(AFile.Get(), LOCK_EX | LOCK_NB) != 0)
        return TTaken::Busy;
    // Still the record that was locked under that name: another sweep may have removed it.
    if (::fstatat(ARecords, AName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameEntry(info, named))
        return TTaken::Busy;
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxRecordSize) return TTaken::Garbled;
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pread(AFile.Get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    return ParseRecord(text, ARecord) ? TTaken::Read : TTaken::Garbled;
}

// Whether the recorded name AName of the open folder is the recorded entry, never through a link.
bool NameLeadsToEntry(int AFolder, const std::string& AName, const TRecord& ARecord)
{
    struct stat info {};
    return ::fstatat(AFolder, AName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           (ARecord.Kind == TRecordedKind::File ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode)) &&
           TEntryIdentity(info.st_dev, info.st_ino) == ARecord.Entry;
}

bool EntryStands(int AFolder, const TRecord& ARecord)
{
    return ARecord.HasEntry && std::any_of(ARecord.Names.begin(), ARecord.Names.end(), [&](const std::string& AName) {
               return NameLeadsToEntry(AFolder, AName, ARecord);
           });
}

// Removes the recorded entry from the open folder when one of the recorded names still leads to
// it, never following a link; a removed folder and the folders in it are added to AGone.
void RemoveRecordedEntry(int AFolder, const TRecord& ARecord, std::vector<TEntryIdentity>& AGone)
{
    if (!ARecord.HasEntry) return;
    for (const std::string& name : ARecord.Names) {
        if (!NameLeadsToEntry(AFolder, name, ARecord)) continue;
        if (ARecord.Kind == TRecordedKind::File) {
            ::unlinkat(AFolder, name.c_str(), 0);
        } else {
            const TFileDescriptor child(::openat(AFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat info {};
            if (!child.Valid() || ::fstat(child.Get(), &info) != 0 || TEntryIdentity(info.st_dev, info.st_ino) != ARecord.Entry)
                continue;
            RemoveFolderContents(child.Get(), &AGone);
            ::unlinkat(AFolder, name.c_str(), AT_REMOVEDIR);
            AGone.push_back(ARecord.Entry);
        }
    }
}

std::string NumberText(uint64_t AValue) { return std::to_string(AValue); }

// The folder AName in the open folder AParent (never a link); made (mode 0700) when it is missing
// and ACreate. -1 when it cannot be opened (errno tells why).
int OpenRecordsSubfolder(int AParent, const std::string& AName, bool ACreate)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int folder = ::openat(AParent, AName.c_str(), kFlags);
    if (folder < 0 && errno == ENOENT && ACreate && (::mkdirat(AParent, AName.c_str(), 0700) == 0 || errno == EEXIST))
        folder = ::openat(AParent, AName.c_str(), kFlags);
    return folder;
}

// The folder of the records of the folder AFolder (device and inode) in the records folder ARoot,
// with the folder of its device's records (ADevice); made when ACreate.
bool OpenFolderRecords(int ARoot, const TEntryIdentity& AFolder, bool ACreate, TFileDescriptor& ADevice,
                       TFileDescriptor& ARecords)
{
    ADevice = TFileDescriptor(OpenRecordsSubfolder(ARoot, NumberText(AFolder.first), ACreate));
    if (!ADevice.Valid()) return false;
    ARecords = TFileDescriptor(OpenRecordsSubfolder(ADevice.Get(), NumberText(AFolder.second), ACreate));
    return ARecords.Valid();
}

// The full path of the folder open as AFolder, as the system names it now; "" when unknown.
std::string OpenFolderPath(int AFolder)
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(AFolder)).c_str(), path.data(), path.size());
    if (n <= 0 || static_cast<size_t>(n) >= path.size() || path[0] != '/') return {};
    path.resize(static_cast<size_t>(n));
    return path;
}

// Where the folder of a record of another folder stands, looked for at the path it had.
enum class TFolderFound { Here, Gone, Unknown };

TFolderFound FindRecordedFolder(const TRecord& ARecord, TFileDescriptor& AFolder)
{
    if (ARecord.Path.empty()) return TFolderFound::Unknown;
    AFolder = TFileDescriptor(::open(ARecord.Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!AFolder.Valid()) return errno == ENOENT || errno == ENOTDIR ? TFolderFound::Gone : TFolderFound::Unknown;
    struct stat info {};
    if (::fstat(AFolder.Get(), &info) != 0) return TFolderFound::Unknown;
    return TEntryIdentity(info.st_dev, info.st_ino) == ARecord.Folder ? TFolderFound::Here : TFolderFound::Gone;
}

// How a sweep treats the records of one folder.
enum class TSweep {
    Own,    // the folder written into: a dead writer's entry is removed, then its record
    Other,  // another folder: a dead writer's record goes when its entry is gone; the entry stays
    Gone,   // a folder this sweep removed: every dead writer's record goes
};

// Sweeps at most ALimit records of the folder AIdentity, kept in the open folder ARecords; the
// folder itself is open as AFolder for TSweep::Own. Returns how many records were looked at.
size_t SweepRecordsOf(int ARecords, const TEntryIdentity& AIdentity, TSweep ASweep, int AFolder, size_t ALimit,
                      std::vector<TEntryIdentity>& AGone)
{
    std::vector<std::string> names = FolderEntryNames(ARecords, ALimit);
    std::erase_if(names, [](const std::string& AName) { return !AName.ends_with(kRecordExtension); });
    // The folder of TSweep::Other, once found at the path a record gives.
    TFileDescriptor found;
    for (const std::string& name : names) {
        TFileDescriptor file;
        TRecord record;
        const TTaken taken = TakeRecord(ARecords, name, file, record);
        if (taken == TTaken::Busy) continue;
        // A record among another folder's records is not one this program wrote there.
        if (taken == TTaken::Read && record.Folder == AIdentity && record.HasEntry) {
            if (ASweep == TSweep::Own) {
                RemoveRecordedEntry(AFolder, record, AGone);
            } else if (ASweep == TSweep::Other) {
                if (!found.Valid()) {
                    TFileDescriptor folder;
                    const TFolderFound where = FindRecordedFolder(record, folder);
                    if (where == TFolderFound::Unknown) continue;
                    if (where == TFolderFound::Here) found = std::move(folder);
                }
                if (found.Valid() && EntryStands(found.Get(), record)) continue;
            }
        }
        ::unlinkat(ARecords, name.c_str(), 0);
    }
    return names.size();
}

// Sweeps the records of the folder AIdentity, then removes the folder of its records when that is
// left empty (a write that makes a record there meanwhile makes it again).
size_t SweepFolder(int ARoot, const TEntryIdentity& AIdentity, TSweep ASweep, int AFolder, size_t ALimit,
                   std::vector<TEntryIdentity>& AGone)
{
    TFileDescriptor device, records;
    if (!OpenFolderRecords(ARoot, AIdentity, false, device, records)) return 0;
    const size_t looked = SweepRecordsOf(records.Get(), AIdentity, ASweep, AFolder, ALimit, AGone);
    records = TFileDescriptor();
    ::unlinkat(device.Get(), NumberText(AIdentity.second).c_str(), AT_REMOVEDIR);
    return looked;
}

// Where the last sweep of a device's records stopped among its folders; 0 from the start.
long ReadCursor(int ADevice)
{
    const TFileDescriptor file(::openat(ADevice, std::string(kCursorName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    char text[32];
    const ssize_t n = file.Valid() ? ::read(file.Get(), text, sizeof text) : -1;
    long position = 0;
    if (n <= 0 || std::from_chars(text, text + n, position).ptr != text + n) return 0;
    return position;
}

void WriteCursor(int ADevice, long APosition)
{
    const std::string name(kCursorName);
    if (APosition == 0) {
        ::unlinkat(ADevice, name.c_str(), 0);
        return;
    }
    const TFileDescriptor file(::openat(ADevice, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    const std::string text = std::to_string(APosition);
    if (file.Valid()) {
        [[maybe_unused]] const ssize_t n = ::write(file.Get(), text.data(), text.size());
    }
}

// Looks at a few records of other folders of the device ADevice (ASelf's is not one of them):
// the folders are taken in turn from where the last sweep stopped, at most kOtherFoldersPerSweep
// of them and kOtherRecordsPerSweep records in all.
void SweepOtherFolders(int ARoot, dev_t ADevice, ino_t ASelf, std::vector<TEntryIdentity>& AGone)
{
    const TFileDescriptor device(OpenRecordsSubfolder(ARoot, NumberText(ADevice), false));
    if (!device.Valid()) return;
    // A listing of its own, not sharing its position with the descriptor above.
    const int listed = ::openat(device.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folders = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folders) {
        if (listed >= 0) ::close(listed);
        return;
    }
    const long start = ReadCursor(device.Get());
    if (start != 0) ::seekdir(folders, start);
    bool fromStart = start == 0;
    long resume = start;
    size_t visited = 0, looked = 0;
    while (visited < kOtherFoldersPerSweep && looked < kOtherRecordsPerSweep) {
        const dirent* entry = ::readdir(folders);
        if (!entry) {
            resume = 0;
            if (fromStart) break;
            ::rewinddir(folders);
            fromStart = true;
            continue;
        }
        uint64_t inode = 0;
        // Only the folders of records; the cursor is not one.
        if (ParseNumber(entry->d_name, inode) && inode != ASelf) {
            ++visited;
            looked += SweepFolder(ARoot, {ADevice, static_cast<ino_t>(inode)}, TSweep::Other, -1,
                                  kOtherRecordsPerSweep - looked, AGone);
        }
        resume = ::telldir(folders);
    }
    ::closedir(folders);
    WriteCursor(device.Get(), resume);
}

// Moves the records an earlier release made at the top of the records folder to the folder of
// their folder's records, each while its lock is held: a live writer's record stays where its
// writer will look for it, a garbled record or one that never named its entry goes.
void MoveEarlierRecords(int ARoot)
{
    for (const std::string& name : FolderEntryNames(ARoot)) {
        if (!name.ends_with(kRecordExtension)) continue;
        TFileDescriptor file;
        TRecord record;
        const TTaken taken = TakeRecord(ARoot, name, file, record);
        if (taken == TTaken::Busy) continue;
        TFileDescriptor device, records;
        if (taken == TTaken::Read && record.HasEntry) {
            if (OpenFolderRecords(ARoot, record.Folder, true, device, records))
                ::renameat(ARoot, name.c_str(), records.Get(), name.c_str());
        } else {
            ::unlinkat(ARoot, name.c_str(), 0);
        }
    }
}

} // namespace

std::string WriteRecordsFolder()
{
    return (std::filesystem::path(SettingsFolder()) / kRecordsFolderName).string();
}

TWriteRecord::TWriteRecord(int AFolder, TRecordedKind AKind)
{
    struct stat folder {};
    if (::fstat(AFolder, &folder) != 0) return;
    FRoot = TFileDescriptor(OpenRecordsFolder(true));
    if (!FRoot.Valid()) return;
    FDeviceName = NumberText(folder.st_dev);
    FFolderName = NumberText(folder.st_ino);
    for (int attempt = 0; attempt < 10 && !FFile.Valid(); ++attempt) {
        // A sweep removes the folder of a device's or a folder's records once it is empty: one
        // removed between its making and the record's is made again.
        if (!OpenFolderRecords(FRoot.Get(), {folder.st_dev, folder.st_ino}, true, FDeviceFolder, FRecords)) {
            if (errno == ENOENT) continue;
            break;
        }
        const std::string name = NewGuidText() + std::string(kRecordExtension);
        TFileDescriptor file(::openat(FRecords.Get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.Valid()) {
            if (errno == EEXIST || errno == ENOENT) continue;
            break;
        }
        struct stat own {}, at {};
        if (::fstat(file.Get(), &own) != 0) {
            ::unlinkat(FRecords.Get(), name.c_str(), 0);
            break;
        }
        AddLive(own);
        const bool locked = ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0;
        const bool sweeping = !locked && errno == EWOULDBLOCK;
        const bool named = ::fstatat(FRecords.Get(), name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(own, at);
        if (!locked || !named) {
            // A sweep that found the record empty before its lock takes it for a garbled one and
            // removes it: a new one is made. Where the system has no such locks, no record is
            // kept (a record nobody can lock would never go).
            if (!sweeping && named) ::unlinkat(FRecords.Get(), name.c_str(), 0);
            RemoveLive(own.st_dev, own.st_ino);
            if (!locked && !sweeping) break;
            continue;
        }
        FFile = std::move(file);
        FName = name;
        FDevice = own.st_dev;
        FInode = own.st_ino;
    }
    if (!FFile.Valid()) {
        FRecords = TFileDescriptor();
        FDeviceFolder = TFileDescriptor();
        FRoot = TFileDescriptor();
        return;
    }
    std::string header = std::string(kRecordHeader) + "\nfolder " + std::to_string(folder.st_dev) + " " +
                         std::to_string(folder.st_ino) + (AKind == TRecordedKind::File ? " file\n" : " folder\n");
    if (const std::string path = OpenFolderPath(AFolder); !path.empty()) header += "path " + HexText(path) + "\n";
    Append(header);
}

TWriteRecord::~TWriteRecord()
{
    if (!FFile.Valid()) return;
    struct stat named {};
    if (::fstatat(FRecords.Get(), FName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == FDevice &&
        named.st_ino == FInode)
        ::unlinkat(FRecords.Get(), FName.c_str(), 0);
    RemoveLive(FDevice, FInode);
    FFile = TFileDescriptor();
    // Folders left empty go (they stay while anything is in them).
    ::unlinkat(FDeviceFolder.Get(), FFolderName.c_str(), AT_REMOVEDIR);
    ::unlinkat(FRoot.Get(), FDeviceName.c_str(), AT_REMOVEDIR);
}

void TWriteRecord::Append(const std::string& ALine)
{
    if (!FFile.Valid() || FBroken) return;
    // A line written only in part ends the record there: nothing after it would be read.
    for (size_t done = 0; done < ALine.size();) {
        const ssize_t n = ::write(FFile.Get(), ALine.data() + done, ALine.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            FBroken = true;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

void TWriteRecord::SetNames(const std::vector<std::string>& ANames)
{
    std::string line = "names";
    for (const std::string& name : ANames) line += " " + HexText(name);
    Append(line + "\n");
}

void TWriteRecord::SetEntry(const struct stat& AInfo)
{
    Append("entry " + std::to_string(AInfo.st_dev) + " " + std::to_string(AInfo.st_ino) + "\n");
}

void RemoveRecordedLeftovers(int AFolder)
{
    struct stat folder {};
    if (::fstat(AFolder, &folder) != 0) return;
    const TEntryIdentity self(folder.st_dev, folder.st_ino);
    const TFileDescriptor root(OpenRecordsFolder(false));
    if (!root.Valid()) return;
    MoveEarlierRecords(root.Get());
    // The folders this sweep removed (staging folders with what was written into them): the
    // records of writes into them have nothing left to name.
    std::vector<TEntryIdentity> gone;
    SweepFolder(root.Get(), self, TSweep::Own, AFolder, SIZE_MAX, gone);
    SweepOtherFolders(root.Get(), self.first, self.second, gone);
    for (size_t i = 0; i < gone.size(); ++i) {
        const TEntryIdentity removed = gone[i];
        SweepFolder(root.Get(), removed, TSweep::Gone, -1, SIZE_MAX, gone);
    }
    ::unlinkat(root.Get(), NumberText(self.first).c_str(), AT_REMOVEDIR);
}

} // namespace qm
