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
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qm {

namespace {

constexpr std::string_view kRecordsFolderName = "pending-writes";
constexpr std::string_view kRecordExtension = ".record";
constexpr std::string_view kRecordHeader = "quillmere write record 1";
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
    TRecordedKind Kind = TRecordedKind::File;
    std::vector<std::string> Names;
    bool HasEntry = false;
    TEntryIdentity Entry;
};

// Reads a record's text: its header line, the folder's line, then any number of "names" lines,
// each followed by at most one "entry" line (the entry made under those names). A last line
// without its end was cut short by a killed writer and is not read. False for anything else.
bool ParseRecord(std::string_view AText, TRecord& ARecord)
{
    const size_t end = AText.rfind('\n');
    if (end == std::string_view::npos) return false;
    AText = AText.substr(0, end + 1);
    int line = 0;
    for (size_t at = 0; at < AText.size(); ++line) {
        const size_t lineEnd = AText.find('\n', at);
        const std::string_view text = AText.substr(at, lineEnd - at);
        const std::vector<std::string_view> words = Words(text);
        at = lineEnd + 1;
        uint64_t device = 0, inode = 0;
        if (line == 0) {
            if (text != kRecordHeader) return false;
        } else if (line == 1) {
            if (words.size() != 4 || words[0] != "folder" || !ParseNumber(words[1], device) || !ParseNumber(words[2], inode) ||
                (words[3] != "file" && words[3] != "folder"))
                return false;
            ARecord.Folder = {static_cast<dev_t>(device), static_cast<ino_t>(inode)};
            ARecord.Kind = words[3] == "file" ? TRecordedKind::File : TRecordedKind::Folder;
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

// Removes the recorded entry from the open folder when one of the recorded names still leads to
// it, never following a link; a removed folder and the folders in it are added to AGone.
void RemoveRecordedEntry(int AFolder, const TRecord& ARecord, std::vector<TEntryIdentity>& AGone)
{
    if (!ARecord.HasEntry) return;
    for (const std::string& name : ARecord.Names) {
        if (ARecord.Kind == TRecordedKind::File) {
            struct stat info {};
            if (::fstatat(AFolder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
                TEntryIdentity(info.st_dev, info.st_ino) == ARecord.Entry)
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

} // namespace

std::string WriteRecordsFolder()
{
    return (std::filesystem::path(SettingsFolder()) / kRecordsFolderName).string();
}

TWriteRecord::TWriteRecord(int AFolder, TRecordedKind AKind)
{
    struct stat folder {};
    if (::fstat(AFolder, &folder) != 0) return;
    FRecords = OpenRecordsFolder(true);
    if (FRecords < 0) return;
    for (int attempt = 0; attempt < 10 && FFile < 0; ++attempt) {
        const std::string name = NewGuidText() + std::string(kRecordExtension);
        const int file = ::openat(FRecords, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        struct stat own {}, at {};
        if (::fstat(file, &own) != 0) {
            ::unlinkat(FRecords, name.c_str(), 0);
            ::close(file);
            break;
        }
        AddLive(own);
        const bool locked = ::flock(file, LOCK_EX | LOCK_NB) == 0;
        const bool sweeping = !locked && errno == EWOULDBLOCK;
        const bool named = ::fstatat(FRecords, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(own, at);
        if (!locked || !named) {
            // A sweep that found the record empty before its lock takes it for a garbled one and
            // removes it: a new one is made. Where the system has no such locks, no record is
            // kept (a record nobody can lock would never go).
            if (!sweeping && named) ::unlinkat(FRecords, name.c_str(), 0);
            RemoveLive(own.st_dev, own.st_ino);
            ::close(file);
            if (!locked && !sweeping) break;
            continue;
        }
        FFile = file;
        FName = name;
        FDevice = own.st_dev;
        FInode = own.st_ino;
    }
    if (FFile < 0) {
        ::close(FRecords);
        FRecords = -1;
        return;
    }
    Append(std::string(kRecordHeader) + "\nfolder " + std::to_string(folder.st_dev) + " " + std::to_string(folder.st_ino) +
           (AKind == TRecordedKind::File ? " file\n" : " folder\n"));
}

TWriteRecord::~TWriteRecord()
{
    if (FFile >= 0) {
        struct stat named {};
        if (::fstatat(FRecords, FName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == FDevice &&
            named.st_ino == FInode)
            ::unlinkat(FRecords, FName.c_str(), 0);
        RemoveLive(FDevice, FInode);
        ::close(FFile);
    }
    if (FRecords >= 0) ::close(FRecords);
}

void TWriteRecord::Append(const std::string& ALine)
{
    if (FFile < 0 || FBroken) return;
    // A line written only in part ends the record there: nothing after it would be read.
    for (size_t done = 0; done < ALine.size();) {
        const ssize_t n = ::write(FFile, ALine.data() + done, ALine.size() - done);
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
    const TFileDescriptor records(OpenRecordsFolder(false));
    if (!records.Valid()) return;
    std::vector<std::string> names = FolderEntryNames(records.Get());
    std::erase_if(names, [](const std::string& AName) { return !AName.ends_with(kRecordExtension); });
    // The folders this sweep removed (staging folders with what was written into them): the
    // records of writes into them have nothing left to name.
    std::vector<TEntryIdentity> gone;
    for (const bool ofRemoved : {false, true}) {
        if (ofRemoved && gone.empty()) break;
        for (const std::string& name : names) {
            TFileDescriptor file;
            TRecord record;
            const TTaken taken = TakeRecord(records.Get(), name, file, record);
            if (taken == TTaken::Busy) continue;
            if (taken == TTaken::Read) {
                if (ofRemoved ? std::find(gone.begin(), gone.end(), record.Folder) == gone.end() : record.Folder != self)
                    continue;
                if (!ofRemoved) RemoveRecordedEntry(AFolder, record, gone);
            }
            ::unlinkat(records.Get(), name.c_str(), 0);
        }
    }
}

} // namespace qm
