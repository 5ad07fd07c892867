#include "files/URecoveryStore.h"

#include "model/UGuid.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "model/UAtomicFile.h"
#include "files/UProjectCodecs.h"
#include "files/UProjectFile.h"
#include "model/UExportTargets.h"
#include "model/UHomeFolder.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace fs = std::filesystem;
using TClock = std::chrono::system_clock;

namespace {

constexpr const char* kSnapshotExtension = ".quillmere";
constexpr const char* kSidecarExtension = ".json";
constexpr const char* kLockExtension = ".lock";
// Sidecars are a few hundred bytes; anything much larger is not one of ours.
constexpr size_t kMaxSidecarBytes = size_t{1} << 20;

[[noreturn]] void ThrowFileError(int AError, const std::string& AName)
{
    throw std::system_error(AError, std::generic_category(), AName);
}

void RemoveIfPresent(const std::string& AName)
{
    if (::unlink(AName.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno, AName);
}

// Decodes one UTF-8 sequence at APosition; invalid bytes read as U+FFFD, one byte each.
uint32_t NextCodePoint(const std::string& AText, size_t& APosition)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(AText[i]); };
    const uint8_t lead = byte(APosition);
    int32_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || APosition + static_cast<size_t>(length) > AText.size()) {
        ++APosition;
        return 0xFFFD;
    }
    uint32_t value = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (int32_t i = 1; i < length; ++i) {
        if ((byte(APosition + i) & 0xC0) != 0x80) {
            ++APosition;
            return 0xFFFD;
        }
        value = (value << 6) | (byte(APosition + i) & 0x3F);
    }
    APosition += static_cast<size_t>(length);
    return value > 0x10FFFF ? 0xFFFD : value;
}

// A JSON string literal in pure ASCII: characters below 32 and above 127 as \u escapes
// (surrogate pairs beyond the basic plane).
std::string AsciiJsonString(const std::string& AText)
{
    std::string out = "\"";
    for (size_t i = 0; i < AText.size();) {
        const uint32_t cp = NextCodePoint(AText, i);
        if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp >= 32 && cp <= 127) {
            out += static_cast<char>(cp);
        } else if (cp > 0xFFFF) {
            const uint32_t v = cp - 0x10000;
            out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
        } else {
            out += fmt::format("\\u{:04x}", cp);
        }
    }
    return out + "\"";
}

TClock::time_point LastWriteTime(const std::string& AFileName)
{
    struct stat info {};
    if (::stat(AFileName.c_str(), &info) != 0) return {};
    return TClock::time_point(std::chrono::duration_cast<TClock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// True while another editor holds the session's lock. A missing lock, or one that can be
// locked here, marks a dead session; the probe's lock is dropped again at once.
bool SessionAlive(const std::string& ALockFile)
{
    struct stat info {};
    if (::lstat(ALockFile.c_str(), &info) != 0) return errno != ENOENT;
    const int descriptor = ::open(ALockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return true;
    const bool alive = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    ::close(descriptor);
    return alive;
}

// Whether the file named AName is a snapshot of session ASession: as SessionOfName reads its name,
// or of a session whose name begins with ASession's and an underscore, taken for ASession's too.
bool IsSnapshotOfSession(const std::string& AName, const std::string& ASession)
{
    return AName == ASession + kSnapshotExtension ||
           (AName.starts_with(ASession + "_") && AName.ends_with(kSnapshotExtension));
}

// Removes the lock file of a session that died. Only a regular file of this user that holds the
// session's identifier goes, and only while its lock can be had, still under its name: an editor
// writes its identifier once it holds its lock, so the lock of a starting editor is never taken
// here, nor a file of other content.
void RemoveDeadLock(const std::string& ALockFile, const std::string& ASession)
{
    const TFileDescriptor file(::open(ALockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    struct stat named {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return;
    char text[64];
    const ssize_t length = ::read(file.Get(), text, sizeof text);
    if (length < 0 || std::string(text, static_cast<size_t>(length)) != ASession) return;
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return;
    if (::lstat(ALockFile.c_str(), &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino) return;
    ::unlink(ALockFile.c_str());
}

// The session of a snapshot name: the text before the last underscore when a whole number
// follows it (and the underscore is not the first character), else the whole name.
std::string SessionOfName(const std::string& AName)
{
    const size_t underscore = AName.rfind('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == AName.size()) return AName;
    const bool digits = std::all_of(AName.begin() + static_cast<std::ptrdiff_t>(underscore) + 1, AName.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    return digits ? AName.substr(0, underscore) : AName;
}

void ReadSidecar(const std::string& AFileName, TRecoveryEntry& AEntry)
{
    std::string text = ReadFileHead(AFileName, kMaxSidecarBytes);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return;
    if (const auto it = root.find("original"); it != root.end() && it->is_string()) AEntry.OriginalName = *it;
    if (const auto it = root.find("title"); it != root.end() && it->is_string()) AEntry.Title = *it;
    if (const auto it = root.find("order"); it != root.end() && it->is_number_integer())
        AEntry.Order = static_cast<int32_t>(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX));
    if (const auto it = root.find("imported"); it != root.end() && it->is_array())
        for (const nlohmann::json& file : *it)
            if (file.is_string() && !file.get<std::string>().empty()) AEntry.ImportedFiles.push_back(file.get<std::string>());
    TClock::time_point savedAt;
    if (const auto it = root.find("savedAt"); it != root.end() && it->is_string() && ParseSavedAt(*it, savedAt))
        AEntry.SavedAt = savedAt;
}

// The sidecar's member of the files a document was imported from, with its leading comma; none
// for a document imported from nothing.
std::string ImportedMember(const std::vector<std::string>& AFiles)
{
    if (AFiles.empty()) return {};
    std::string member = ",\"imported\":[";
    for (size_t i = 0; i < AFiles.size(); ++i) member += (i > 0 ? "," : "") + AsciiJsonString(AFiles[i]);
    return member + "]";
}

int64_t Milliseconds(TClock::time_point ATime)
{
    return std::chrono::floor<std::chrono::milliseconds>(ATime.time_since_epoch()).count();
}

bool ReadNumber(const std::string& AText, size_t APosition, size_t ALength, int& AValue)
{
    if (APosition + ALength > AText.size()) return false;
    const char* first = AText.data() + APosition;
    const auto [ptr, error] = std::from_chars(first, first + ALength, AValue);
    return error == std::errc() && ptr == first + ALength && std::isdigit(static_cast<unsigned char>(*first));
}

} // namespace

std::string DefaultRecoveryFolder() { return (fs::path(SettingsFolder()) / "recovery").string(); }

std::string FormatSavedAt(TClock::time_point ATime)
{
    const std::time_t seconds = TClock::to_time_t(std::chrono::floor<std::chrono::seconds>(ATime));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const int64_t millis = Milliseconds(ATime) - int64_t{seconds} * 1000;
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1,
                                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    const long offset = local.tm_gmtoff / 60;
    if (offset == 0) return text + "Z";
    return text + fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
}

bool ParseSavedAt(const std::string& AText, TClock::time_point& ATime)
{
    std::tm time{};
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!ReadNumber(AText, 0, 4, year) || AText.size() < 19 || AText[4] != '-' || !ReadNumber(AText, 5, 2, month) ||
        AText[7] != '-' || !ReadNumber(AText, 8, 2, day) || AText[10] != 'T' || !ReadNumber(AText, 11, 2, hour) ||
        AText[13] != ':' || !ReadNumber(AText, 14, 2, minute) || AText[16] != ':' || !ReadNumber(AText, 17, 2, second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    size_t position = 19;
    int millis = 0;
    if (position < AText.size() && AText[position] == '.') {
        size_t digits = 0;
        while (position + 1 + digits < AText.size() && std::isdigit(static_cast<unsigned char>(AText[position + 1 + digits])))
            ++digits;
        if (digits == 0) return false;
        ReadNumber(AText, position + 1, std::min<size_t>(digits, 3), millis);
        for (size_t i = digits; i < 3; ++i) millis *= 10;
        position += 1 + digits;
    }
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    std::time_t seconds = 0;
    if (position == AText.size()) {
        time.tm_isdst = -1;
        seconds = std::mktime(&time);
    } else if (AText[position] == 'Z' && position + 1 == AText.size()) {
        seconds = ::timegm(&time);
    } else if (AText[position] == '+' || AText[position] == '-') {
        int offsetHours = 0;
        int offsetMinutes = 0;
        const bool colon = position + 6 == AText.size() && AText[position + 3] == ':';
        const bool compact = position + 5 == AText.size();
        if (!(colon || compact) || !ReadNumber(AText, position + 1, 2, offsetHours) ||
            !ReadNumber(AText, position + (colon ? 4 : 3), 2, offsetMinutes))
            return false;
        const long offset = (offsetHours * 60L + offsetMinutes) * 60L * (AText[position] == '-' ? -1 : 1);
        seconds = ::timegm(&time) - offset;
    } else {
        return false;
    }
    // The clock counts in units far finer than a second: a year it cannot hold (a four-digit year
    // may lie centuries away) is refused instead of overflowing into some other date.
    constexpr int64_t kEarliest =
        std::chrono::duration_cast<std::chrono::seconds>(TClock::time_point::min().time_since_epoch()).count() + 1;
    constexpr int64_t kLatest =
        std::chrono::duration_cast<std::chrono::seconds>(TClock::time_point::max().time_since_epoch()).count() - 1;
    if (seconds < kEarliest || seconds > kLatest) return false;
    ATime = TClock::from_time_t(seconds) + std::chrono::milliseconds(millis);
    return true;
}

TRecoveryStore::TRecoveryStore(const std::string& AFolder) : FFolder(AFolder), FId(NewGuidText(true))
{
    if (!fs::is_directory(fs::path(FFolder))) {
        fs::create_directories(fs::path(FFolder));
        fs::permissions(fs::path(FFolder), fs::perms::owner_all);
    }
    const std::string lockName = FilePath(FId, kLockExtension);
    FLock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FLock < 0) ThrowFileError(errno, lockName);
    // Locked before its content is written, so no other editor ever sees it unheld.
    const bool locked = ::flock(FLock, LOCK_EX | LOCK_NB) == 0;
    const bool written = locked && ::write(FLock, FId.data(), FId.size()) == static_cast<ssize_t>(FId.size());
    if (!written) {
        const int error = errno;
        ::close(FLock);
        ::unlink(lockName.c_str());
        ThrowFileError(error, lockName);
    }
}

TRecoveryStore::~TRecoveryStore()
{
    // This session's files go while the lock is still held, so no other editor takes them
    // for orphans in between.
    try {
        DiscardAll();
    } catch (const std::exception&) {
    }
    ::unlink(FilePath(FId, kLockExtension).c_str());
    ::close(FLock);
}

std::string TRecoveryStore::FilePath(const std::string& AName, const std::string& AExtension) const
{
    return (fs::path(FFolder) / (AName + AExtension)).string();
}

std::string TRecoveryStore::SnapshotStem(int32_t AKey) const { return FId + "_" + std::to_string(AKey); }

void TRecoveryStore::Save(const TSpriteDocument& ADocument, const std::string& AOriginalName, int32_t AKey,
                          const std::string& ATitle, int32_t AOrder, const std::vector<std::string>& AImportedFiles)
{
    const std::string stem = SnapshotStem(AKey);
    // Snapshots keep paths as the document holds them: no base folder.
    WriteProjectText(FilePath(stem, kSnapshotExtension), TProjectSerializer::SaveToText(ADocument, {}));
    WriteSidecar(stem, AOriginalName, ATitle, AOrder, AImportedFiles);
}

void TRecoveryStore::WriteSidecar(const std::string& AStem, const std::string& AOriginalName, const std::string& ATitle,
                                  int32_t AOrder, const std::vector<std::string>& AImportedFiles)
{
    const std::string sidecar = "\xEF\xBB\xBF{\"session\":" + AsciiJsonString(FId) +
                                ",\"original\":" + AsciiJsonString(AOriginalName) +
                                ",\"title\":" + AsciiJsonString(ATitle) + ",\"order\":" + std::to_string(AOrder) +
                                ",\"savedAt\":" + AsciiJsonString(FormatSavedAt(TClock::now())) + ImportedMember(AImportedFiles) +
                                "}";
    WriteFileAtomic(FilePath(AStem, kSidecarExtension), sidecar);
}

void TRecoveryStore::Adopt(const TRecoveryEntry& AEntry, const TSpriteDocument& ADocument, int32_t AKey,
                           const std::string& AOriginalName, const std::string& ATitle, int32_t AOrder,
                           const std::vector<std::string>& AImportedFiles)
{
    const std::string stem = SnapshotStem(AKey);
    // A kill before the rename leaves the old entry whole (this sidecar alone is never offered);
    // after it, this session's entry, whose lock dies with it.
    WriteSidecar(stem, AOriginalName, ATitle, AOrder, AImportedFiles);
    if (::rename(AEntry.FileName.c_str(), FilePath(stem, kSnapshotExtension).c_str()) == 0) {
        // The rename is kept across a loss of power too before the old entry goes.
        const TFileDescriptor folder(::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid()) ::fsync(folder.Get());
    } else {
        Save(ADocument, AOriginalName, AKey, ATitle, AOrder, AImportedFiles);
    }
    Delete(AEntry);
}

void TRecoveryStore::Discard(int32_t AKey)
{
    const std::string stem = SnapshotStem(AKey);
    RemoveIfPresent(FilePath(stem, kSnapshotExtension));
    RemoveIfPresent(FilePath(stem, kSidecarExtension));
}

void TRecoveryStore::DiscardAll()
{
    const std::string prefix = FId + "_";
    std::vector<std::string> names;
    // Temporary files of an interrupted write are named "." + snapshot name + a unique part.
    for (const auto& entry : fs::directory_iterator(fs::path(FFolder))) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) || name.starts_with("." + prefix)) names.push_back(entry.path().string());
    }
    for (const std::string& name : names) RemoveIfPresent(name);
}

bool TRecoveryStore::HasSnapshot(int32_t AKey) const
{
    return fs::exists(fs::path(FilePath(SnapshotStem(AKey), kSnapshotExtension)));
}

std::vector<TRecoveryEntry> TRecoveryStore::FindOrphans() const
{
    std::vector<TRecoveryEntry> entries;
    std::map<std::string, bool> alive;
    std::vector<std::string> lockSessions;
    std::vector<std::string> snapshotNames;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(fs::path(FFolder), error)) {
        const fs::path& path = file.path();
        if (path.extension() == kLockExtension) lockSessions.push_back(path.stem().string());
        if (path.extension() != kSnapshotExtension) continue;
        snapshotNames.push_back(path.filename().string());
        if (!file.is_regular_file(error) || file.is_symlink(error)) continue;
        const std::string name = path.stem().string();
        const std::string session = SessionOfName(name);
        if (session == FId) continue;
        auto known = alive.find(session);
        if (known == alive.end()) known = alive.emplace(session, SessionAlive(FilePath(session, kLockExtension))).first;
        if (known->second) continue;
        TRecoveryEntry entry;
        entry.Id = name;
        entry.Session = session;
        entry.FileName = path.string();
        entry.SavedAt = LastWriteTime(entry.FileName);
        TRecoveryEntry withSidecar = entry;
        try {
            ReadSidecar(FilePath(name, kSidecarExtension), withSidecar);
            entry = std::move(withSidecar);
        } catch (const std::exception&) {
            // A damaged sidecar leaves the entry with empty texts and the file's time.
        }
        entries.push_back(std::move(entry));
    }
    // A dead session's lock goes once it has no snapshot left to offer. A snapshot saved after the
    // listing by a session that then died keeps nothing from being offered: a missing lock marks a
    // dead session.
    for (const std::string& session : lockSessions) {
        if (session == FId || std::any_of(snapshotNames.begin(), snapshotNames.end(), [&](const std::string& AName) {
                return IsSnapshotOfSession(AName, session);
            }))
            continue;
        RemoveDeadLock(FilePath(session, kLockExtension), session);
    }
    std::map<std::string, int64_t> newest;
    for (const TRecoveryEntry& entry : entries) {
        int64_t& time = newest.try_emplace(entry.Session, INT64_MIN).first->second;
        time = std::max(time, Milliseconds(entry.SavedAt));
    }
    std::sort(entries.begin(), entries.end(), [&](const TRecoveryEntry& A, const TRecoveryEntry& B) {
        if (A.Session != B.Session) {
            const int64_t a = newest[A.Session];
            const int64_t b = newest[B.Session];
            return a != b ? a > b : A.Session < B.Session;
        }
        return A.Order != B.Order ? A.Order < B.Order : A.Id < B.Id;
    });
    return entries;
}

std::vector<std::vector<TRecoveryEntry>> TRecoveryStore::FindOrphanGroups() const
{
    std::vector<std::vector<TRecoveryEntry>> groups;
    for (TRecoveryEntry& entry : FindOrphans()) {
        if (groups.empty() || groups.back().front().Session != entry.Session) groups.emplace_back();
        groups.back().push_back(std::move(entry));
    }
    return groups;
}

std::unique_ptr<TSpriteDocument> TRecoveryStore::Load(const TRecoveryEntry& AEntry, TProjectLoadReport* AReport) const
{
    // Snapshots keep paths as the document held them, so the reader has no folder to judge
    // them by: the original project's folder serves.
    auto document = LoadProjectFile(AEntry.FileName, std::string(), AReport);
    if (AReport) {
        const std::string folder = AEntry.OriginalName.empty() ? std::string() : fs::path(AEntry.OriginalName).parent_path().string();
        const TExportTargets& targets = document->ExportTargets();
        for (int32_t i = 0; i < targets.Count(); ++i) {
            const std::string path = targets.GetItem(i).Path;
            if (!path.empty() && (folder.empty() || IsPathOutsideFolder(path, folder))) AReport->OutsideExportTargets.push_back(i);
        }
    }
    return document;
}

void TRecoveryStore::Delete(const TRecoveryEntry& AEntry)
{
    RemoveIfPresent(FilePath(AEntry.Id, kSnapshotExtension));
    RemoveIfPresent(FilePath(AEntry.Id, kSidecarExtension));
    const std::string temporary = "." + AEntry.Id + ".";
    std::error_code error;
    std::vector<std::string> leftovers;
    for (const auto& file : fs::directory_iterator(fs::path(FFolder), error))
        if (file.path().filename().string().starts_with(temporary)) leftovers.push_back(file.path().string());
    for (const std::string& name : leftovers) RemoveIfPresent(name);
    for (const auto& file : fs::directory_iterator(fs::path(FFolder), error)) {
        if (IsSnapshotOfSession(file.path().filename().string(), AEntry.Session)) return;
    }
    if (error) return;
    ::unlink(FilePath(AEntry.Session, kLockExtension).c_str());
}

} // namespace qm
