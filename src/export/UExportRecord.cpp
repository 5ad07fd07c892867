#include "export/UExportRecord.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "export/UExportMarks.h"
#include "export/UExportRunCache.h"
#include "model/UExportTargets.h"

namespace qm {

namespace {

using TOrderedJson = nlohmann::ordered_json;

constexpr int kRecordVersion = 1;
// A record larger than this, or listing more files, is no record of ours.
constexpr off_t kMaxRecordBytes = off_t{8} << 20;
constexpr size_t kMaxRecordedFiles = 100000;
constexpr size_t kMaxRelativePath = 4096;

int OpenFolder(const std::string& AFolder)
{
    return ::open(AFolder.empty() ? "." : AFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The parts of a path relative to the folder, none when it cannot stand for a file inside it.
std::optional<std::vector<std::string>> RelativeParts(const std::string& ARelative)
{
    if (ARelative.empty() || ARelative.size() > kMaxRelativePath || ARelative.front() == '/' ||
        ARelative.find('\0') != std::string::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    for (size_t at = 0;;) {
        const size_t slash = ARelative.find('/', at);
        std::string part = ARelative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        parts.push_back(std::move(part));
        if (slash == std::string::npos) return parts;
        at = slash + 1;
    }
}

// Opens a regular file for reading without following any link, the last part included; -1
// for anything else.
int OpenRegularAt(int AFolder, const std::string& AName)
{
    const int fd = ::openat(AFolder, AName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens the file at ARelative inside the folder, every step without following a link.
int OpenInsideFolder(int AFolder, const std::string& ARelative)
{
    const std::optional<std::vector<std::string>> parts = RelativeParts(ARelative);
    if (!parts) return -1;
    int current = ::dup(AFolder);
    for (size_t i = 0; current >= 0 && i + 1 < parts->size(); ++i) {
        const int next = ::openat(current, (*parts)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(current);
        current = next;
    }
    if (current < 0) return -1;
    const int file = OpenRegularAt(current, parts->back());
    ::close(current);
    return file;
}

std::string DigestOf(int AFd)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) return {};
    bool ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
    std::array<char, 1 << 16> buffer{};
    while (ok) {
        const ssize_t read = ::read(AFd, buffer.data(), buffer.size());
        if (read == 0) break;
        ok = read > 0 && EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(read)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

std::string DigestInsideFolder(const std::string& AFolder, const std::string& ARelative)
{
    const TFileDescriptor folder(OpenFolder(AFolder));
    if (!folder.Valid()) return {};
    const TFileDescriptor file(OpenInsideFolder(folder.Get(), ARelative));
    return file.Valid() ? DigestOf(file.Get()) : std::string();
}

using TRecordEntry = TExportFolderRecord::TOutput;
using TRecordEntries = std::vector<TRecordEntry>;

// An entry of the record's "outputs" as read: none when it cannot vouch for anything. ACount
// counts the files read so far, of every entry.
std::optional<TRecordEntry> EntryOf(const nlohmann::json& AOutput, size_t& ACount)
{
    if (!AOutput.is_object()) return std::nullopt;
    const auto mark = AOutput.find("mark");
    const auto files = AOutput.find("files");
    if (mark == AOutput.end() || !mark->is_string() || !ParseExportMark(mark->get<std::string>()) ||
        files == AOutput.end() || !files->is_array())
        return std::nullopt;
    TRecordEntry entry{mark->get<std::string>(), {}, {}};
    if (const auto document = AOutput.find("document"); document != AOutput.end() && document->is_string())
        entry.Document = document->get<std::string>();
    for (const nlohmann::json& file : *files) {
        if (!file.is_object() || ++ACount > kMaxRecordedFiles) continue;
        const auto path = file.find("path");
        const auto digest = file.find("sha256");
        if (path == file.end() || !path->is_string() || digest == file.end() || !digest->is_string()) continue;
        const std::string relative = path->get<std::string>();
        if (RelativeParts(relative) && IsFileDigestText(digest->get<std::string>()))
            entry.Files.emplace(relative, digest->get<std::string>());
    }
    if (entry.Files.empty()) return std::nullopt;
    return entry;
}

TRecordEntries EntriesOf(const std::string& AText)
{
    TRecordEntries entries;
    const nlohmann::json root = nlohmann::json::parse(AText, nullptr, false);
    if (!root.is_object()) return entries;
    const auto version = root.find("quillmereExports");
    const auto outputs = root.find("outputs");
    if (version == root.end() || !version->is_number_integer() || *version != kRecordVersion || outputs == root.end() ||
        !outputs->is_array())
        return entries;
    size_t count = 0;
    for (const nlohmann::json& output : *outputs)
        if (std::optional<TRecordEntry> entry = EntryOf(output, count)) entries.push_back(std::move(*entry));
    return entries;
}

// An entry's text as the record spells it, standing alone (indented from its own level).
std::string EntryText(const TRecordEntry& AEntry)
{
    TOrderedJson files = TOrderedJson::array();
    for (const auto& [path, digest] : AEntry.Files) files.push_back(TOrderedJson{{"path", path}, {"sha256", digest}});
    TOrderedJson output{{"mark", AEntry.Mark}};
    if (!AEntry.Document.empty()) output["document"] = AEntry.Document;
    output["files"] = std::move(files);
    return output.dump(2, ' ', true, TOrderedJson::error_handler_t::replace);
}

// The record of entries whose texts (EntryText) are AEntryTexts: the texts of the whole record
// dumped at once, each entry two levels in. A text holds no line break but between its parts.
std::string RecordText(const std::vector<std::string>& AEntryTexts)
{
    std::string text = "{\n  \"quillmereExports\": " + std::to_string(kRecordVersion) + ",\n  \"outputs\": ";
    if (AEntryTexts.empty()) return text + "[]\n}\n";
    text += "[\n";
    for (size_t i = 0; i < AEntryTexts.size(); ++i) {
        text += i == 0 ? "    " : ",\n    ";
        for (const char c : AEntryTexts[i]) {
            text += c;
            if (c == '\n') text += "    ";
        }
    }
    return text + "\n  ]\n}\n";
}

// Which file a record is, as far as a run that has read or written it tells it again: the same
// file, as large and as old.
struct TRecordIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t Modified = 0;
    int64_t Changed = 0;
    bool operator==(const TRecordIdentity&) const = default;
};

TRecordIdentity IdentityOf(const struct stat& AInfo)
{
    const auto nanoseconds = [](const timespec& ATime) { return int64_t{ATime.tv_sec} * 1000000000 + ATime.tv_nsec; };
    return {AInfo.st_dev, AInfo.st_ino, AInfo.st_size, nanoseconds(AInfo.st_mtim), nanoseconds(AInfo.st_ctim)};
}

// A record the run has read or written, with the texts of its entries once it writes one.
struct TKnownRecord {
    TRecordIdentity Identity;
    std::shared_ptr<const TRecordEntries> Entries;
    std::shared_ptr<const std::vector<std::string>> Texts;
};

// The records of this thread's run (RunScopeId), the latest last; none outside a run.
std::vector<TKnownRecord>& KnownRecords()
{
    thread_local uint64_t scope = 0;
    thread_local std::vector<TKnownRecord> records;
    if (scope != RunScopeId()) {
        scope = RunScopeId();
        records.clear();
    }
    return records;
}

const TKnownRecord* KnownRecord(const TRecordIdentity& AIdentity)
{
    if (RunScopeId() == 0) return nullptr;
    for (const TKnownRecord& record : KnownRecords())
        if (record.Identity == AIdentity) return &record;
    return nullptr;
}

void RememberRecord(TKnownRecord ARecord)
{
    // A run writes into a few folders: the records of the latest few are kept.
    constexpr size_t kKept = 8;
    if (RunScopeId() == 0) return;
    std::vector<TKnownRecord>& records = KnownRecords();
    std::erase_if(records, [&](const TKnownRecord& AKnown) {
        return AKnown.Identity.Device == ARecord.Identity.Device && AKnown.Identity.Inode == ARecord.Identity.Inode;
    });
    if (records.size() >= kKept) records.erase(records.begin());
    records.push_back(std::move(ARecord));
}

// The record in the open folder: its entries (none when there is no record it can trust), and the
// texts of those when the run has them already.
TKnownRecord ReadRecordAt(int AFolder)
{
    TKnownRecord read{{}, std::make_shared<const TRecordEntries>(), nullptr};
    const TFileDescriptor record(OpenRegularAt(AFolder, kExportRecordName));
    if (!record.Valid()) return read;
    struct stat info {};
    if (::fstat(record.Get(), &info) != 0 || info.st_size > kMaxRecordBytes) return read;
    read.Identity = IdentityOf(info);
    if (const TKnownRecord* known = KnownRecord(read.Identity)) return *known;
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::read(record.Get(), text.data() + done, text.size() - done);
        if (count <= 0) return read;
        done += static_cast<size_t>(count);
    }
    read.Entries = std::make_shared<const TRecordEntries>(EntriesOf(text));
    RememberRecord(read);
    return read;
}

// Replaces the record in the open folder as every file is replaced (WriteFileAtomic); a folder,
// a link or anything else that is not a regular file under the record's name is left alone, and
// a failure leaves the old record. The record written, when it is.
std::optional<TRecordIdentity> WriteRecordAt(int AFolder, const std::string& AText)
{
    struct stat info {};
    if (::fstatat(AFolder, kExportRecordName, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) return std::nullopt;
    try {
        WriteFileAtomic(PathInOpenFolder(AFolder, kExportRecordName), AText);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (::fstatat(AFolder, kExportRecordName, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
}

} // namespace

std::string FileDigest(const std::string& APath)
{
    const TFileDescriptor file(::open(APath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.Valid()) return {};
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return DigestOf(file.Get());
}

TExportFolderRecord TExportFolderRecord::Read(const std::string& AFolder)
{
    TExportFolderRecord record;
    record.FFolder = AFolder;
    const TFileDescriptor folder(OpenFolder(AFolder));
    if (folder.Valid()) record.FOutputs = ReadRecordAt(folder.Get()).Entries;
    return record;
}

bool TExportFolderRecord::Holds(const std::string& ARelative, const std::string& ADigest) const
{
    auto [now, added] = FDigests.try_emplace(ARelative);
    if (added) now->second = DigestInsideFolder(FFolder, ARelative);
    return !now->second.empty() && now->second == ADigest;
}

std::string TExportFolderRecord::RecordedDocument(const std::string& AMark) const
{
    for (const TOutput& output : *FOutputs)
        if (output.Mark == AMark && !output.Document.empty()) return output.Document;
    return {};
}

std::vector<std::string> TExportFolderRecord::MarksOf(const std::string& ARelative) const
{
    std::vector<std::string> marks;
    for (const TOutput& output : *FOutputs) {
        const auto recorded = output.Files.find(ARelative);
        if (recorded != output.Files.end() && Holds(ARelative, recorded->second)) marks.push_back(output.Mark);
    }
    return marks;
}

void RecordWrittenFiles(const TExportFolderLock& ALock, const std::string& AMark, const TRecordedFiles& AFiles,
                        const std::vector<std::string>& AOverruled, const TMarkSpelling& ASpelling)
{
    const std::optional<TExportMark> written = ParseExportMark(AMark);
    // Runs into one folder take their turns, so that none loses another's entry.
    if (!written || !ALock.Held()) return;
    const auto compared = [&](const TExportMark& AFound, const std::string& ADocument) {
        return ASpelling.ProjectFile.empty() ? AFound
                                             : InCurrentSpelling(AFound, ASpelling.ProjectFile, ASpelling.Folder, ADocument);
    };
    const TExportMark own = compared(*written, {});
    const int folder = ALock.Folder();
    const TKnownRecord read = ReadRecordAt(folder);
    const TRecordEntries& entries = *read.Entries;
    TRecordEntry entry{AMark, AFiles, {}};
    // Beside a mark spelt through a link, the spelling any path to the folder reads back.
    if (!ASpelling.ProjectFile.empty()) entry.Document = ExportMarkDocument(ASpelling.ProjectFile, ASpelling.Folder);
    TRecordEntries kept;
    std::vector<std::string> keptTexts;
    bool changed = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TRecordEntry& earlier = entries[i];
        if (std::find(AOverruled.begin(), AOverruled.end(), earlier.Mark) != AOverruled.end()) {
            changed = true;
            continue;
        }
        const std::optional<TExportMark> mark = ParseExportMark(earlier.Mark);
        // An entry without an output number was the first output's: the release that began the
        // record numbered the others alone. The same output through another path to the folder
        // is the same output.
        if (!mark || !SameExportOutput(compared(*mark, earlier.Document), own) || mark->Output != own.Output) {
            kept.push_back(earlier);
            keptTexts.push_back(read.Texts ? (*read.Texts)[i] : EntryText(earlier));
            continue;
        }
        // The same output, whatever its settings were: what it wrote before and is still there
        // as it wrote it stays its own.
        changed = true;
        for (const auto& [path, digest] : earlier.Files) {
            if (entry.Files.contains(path)) continue;
            const TFileDescriptor file(OpenInsideFolder(folder, path));
            if (file.Valid() && DigestOf(file.Get()) == digest) entry.Files.emplace(path, digest);
        }
    }
    if (entry.Files.empty() && !changed) return;
    // What a read of the record written gives: the new entry as its text reads back.
    bool readable = true;
    if (!entry.Files.empty()) {
        keptTexts.push_back(EntryText(entry));
        size_t count = 0;
        for (const TRecordEntry& earlier : kept) count += earlier.Files.size();
        if (std::optional<TRecordEntry> back = EntryOf(nlohmann::json::parse(keptTexts.back(), nullptr, false), count))
            kept.push_back(std::move(*back));
        readable = count <= kMaxRecordedFiles;
    }
    const std::optional<TRecordIdentity> identity = WriteRecordAt(folder, RecordText(keptTexts));
    if (identity && readable)
        RememberRecord({*identity, std::make_shared<const TRecordEntries>(std::move(kept)),
                        std::make_shared<const std::vector<std::string>>(std::move(keptTexts))});
}

} // namespace qm
