#include "export/UExportRecord.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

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

thread_local uint64_t RecordWriteCount = 0;
thread_local uint64_t EntriesTakenUp = 0;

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
// file, as large and as old. All zero for no record.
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

} // namespace

// The entries in the record's order, an entry that left the record staying in its place as gone
// (so that the indexes' numbers hold), and the indexes by which a run's questions find their own
// entries.
struct TExportFolderRecord::TState {
    TRecordEntries Entries;
    std::vector<TExportMark> Marks;
    // Each entry's text (EntryText) once known, "" before.
    std::vector<std::string> Texts;
    std::vector<char> Alive;
    size_t AliveCount = 0;
    size_t FileCount = 0;
    std::unordered_map<std::string, std::vector<size_t>> ByMark, ByPath, ByMarkDocument;
    // By the keys of the marks' project files (MarkDocumentKeys) as spelt for a folder, made the
    // first time a question about that folder comes.
    mutable std::map<std::string, std::unordered_map<std::string, std::vector<size_t>>> ByFolder;

    void IndexForFolder(size_t AEntry, const std::string& AFolder,
                        std::unordered_map<std::string, std::vector<size_t>>& AIndex) const
    {
        for (const std::string& key : MarkDocumentKeys(Marks[AEntry].Document, Entries[AEntry].Document, AFolder)) {
            std::vector<size_t>& list = AIndex[key];
            if (list.empty() || list.back() != AEntry) list.push_back(AEntry);
        }
    }

    void Add(TRecordEntry AEntry, std::string AText = {})
    {
        const size_t at = Entries.size();
        Marks.push_back(*ParseExportMark(AEntry.Mark));
        ByMark[AEntry.Mark].push_back(at);
        ByMarkDocument[Marks.back().Document].push_back(at);
        for (const auto& [path, digest] : AEntry.Files) ByPath[path].push_back(at);
        FileCount += AEntry.Files.size();
        ++AliveCount;
        Entries.push_back(std::move(AEntry));
        Texts.push_back(std::move(AText));
        Alive.push_back(1);
        for (auto& [folder, index] : ByFolder) IndexForFolder(at, folder, index);
    }

    void Remove(size_t AEntry)
    {
        if (!Alive[AEntry]) return;
        Alive[AEntry] = 0;
        --AliveCount;
        FileCount -= Entries[AEntry].Files.size();
    }

    // The entries still in the record among those of the index lists AKeys finds in AIndex, in
    // the record's order.
    std::vector<size_t> Found(const std::unordered_map<std::string, std::vector<size_t>>& AIndex,
                              const std::vector<std::string>& AKeys) const
    {
        std::vector<size_t> found;
        for (const std::string& key : AKeys)
            if (const auto list = AIndex.find(key); list != AIndex.end())
                for (const size_t entry : list->second)
                    if (Alive[entry]) found.push_back(entry);
        EntriesTakenUp += found.size();
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

    // The entries whose mark InCurrentSpelling spells as AProjectFile is spelt for AFolder, and
    // those whose mark's project file is spelt AOwnDocument.
    std::vector<size_t> OfDocument(const std::string& AProjectFile, const std::string& AFolder,
                                   const std::string& AOwnDocument) const
    {
        std::vector<size_t> found;
        if (!AProjectFile.empty()) {
            auto [index, made] = ByFolder.try_emplace(AFolder);
            if (made)
                for (size_t i = 0; i < Entries.size(); ++i)
                    if (Alive[i]) IndexForFolder(i, AFolder, index->second);
            found = Found(index->second, ProjectFileKeys(AProjectFile, AFolder));
        }
        if (!AOwnDocument.empty()) {
            const std::vector<size_t> raw = Found(ByMarkDocument, {AOwnDocument});
            found.insert(found.end(), raw.begin(), raw.end());
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
        }
        return found;
    }

    // The texts of the entries in the record, in its order (their dumps made once).
    std::vector<std::string> AliveTexts()
    {
        std::vector<std::string> texts;
        texts.reserve(AliveCount);
        for (size_t i = 0; i < Entries.size(); ++i) {
            if (!Alive[i]) continue;
            if (Texts[i].empty()) Texts[i] = EntryText(Entries[i]);
            texts.push_back(Texts[i]);
        }
        return texts;
    }
};

namespace {

using TRecordState = TExportFolderRecord::TState;

std::shared_ptr<TRecordState> StateOf(TRecordEntries AEntries)
{
    auto state = std::make_shared<TRecordState>();
    for (TRecordEntry& entry : AEntries) state->Add(std::move(entry));
    return state;
}

// One output's write of the record (RecordWrittenFiles), kept while it waits for the run's end.
struct TRecordWrite {
    std::string Mark;
    TRecordedFiles Files;
    std::vector<std::string> Overruled;
    TMarkSpelling Spelling;
};

// A folder a run writes into and its record as the run knows it: the record file it read or
// wrote last (Disk) with the writes that wait for the run's end (Pending) on top, as State.
struct TRunFolder {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Path;
    TRecordIdentity Disk;
    std::shared_ptr<TRecordState> State;
    std::vector<TRecordWrite> Pending;
};

// The folders of this thread's run (RunScopeId); none outside a run.
std::vector<std::unique_ptr<TRunFolder>>& RunFolders()
{
    thread_local uint64_t scope = 0;
    thread_local std::vector<std::unique_ptr<TRunFolder>> folders;
    if (scope != RunScopeId()) {
        scope = RunScopeId();
        folders.clear();
    }
    return folders;
}

TRunFolder* RunFolderOf(int AFolder)
{
    if (RunScopeId() == 0) return nullptr;
    struct stat info {};
    if (::fstat(AFolder, &info) != 0) return nullptr;
    std::vector<std::unique_ptr<TRunFolder>>& folders = RunFolders();
    for (const std::unique_ptr<TRunFolder>& folder : folders)
        if (folder->Device == info.st_dev && folder->Inode == info.st_ino) return folder.get();
    // A run writes into a few folders: those of the latest few are kept, and every one whose
    // record waits.
    constexpr size_t kKept = 8;
    if (folders.size() >= kKept) {
        const auto idle = std::find_if(folders.begin(), folders.end(),
                                       [](const std::unique_ptr<TRunFolder>& AFolder) { return AFolder->Pending.empty(); });
        if (idle != folders.end()) folders.erase(idle);
    }
    folders.push_back(std::make_unique<TRunFolder>());
    folders.back()->Device = info.st_dev;
    folders.back()->Inode = info.st_ino;
    return folders.back().get();
}

void ForgetRunFolder(const TRunFolder* AFolder)
{
    std::erase_if(RunFolders(), [&](const std::unique_ptr<TRunFolder>& AKnown) { return AKnown.get() == AFolder; });
}

enum class TRecordChange { None, Changed, Unknown };

// Applies AWrite to the record's entries in AState (the folder open as AFolder): what
// RecordWrittenFiles does to the record. Unknown when the record written would not read back as
// AState has it (more files than a record holds, an entry that counts for nothing): AUnread then
// gets the new entry's text, and the record is read again after it is written.
TRecordChange ApplyRecordWrite(TRecordState& AState, const TRecordWrite& AWrite, int AFolder, std::string& AUnread)
{
    const TMarkSpelling& spelling = AWrite.Spelling;
    const auto compared = [&](const TExportMark& AFound, const std::string& ADocument) {
        return spelling.ProjectFile.empty() ? AFound : InCurrentSpelling(AFound, spelling.ProjectFile, spelling.Folder, ADocument);
    };
    const TExportMark own = compared(*ParseExportMark(AWrite.Mark), {});
    TRecordEntry entry{AWrite.Mark, AWrite.Files, {}};
    // Beside a mark spelt through a link, the spelling any path to the folder reads back.
    if (!spelling.ProjectFile.empty()) entry.Document = ExportMarkDocument(spelling.ProjectFile, spelling.Folder);
    // The entries this write may take out: the overruled ones and those of its project file, in
    // the record's order; every other entry stays as it is.
    std::vector<size_t> asked = AState.OfDocument(spelling.ProjectFile, spelling.Folder, own.Document);
    const std::vector<size_t> overruled = AState.Found(AState.ByMark, AWrite.Overruled);
    asked.insert(asked.end(), overruled.begin(), overruled.end());
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    bool changed = false;
    for (const size_t i : asked) {
        const TRecordEntry& earlier = AState.Entries[i];
        if (std::find(AWrite.Overruled.begin(), AWrite.Overruled.end(), earlier.Mark) != AWrite.Overruled.end()) {
            changed = true;
            AState.Remove(i);
            continue;
        }
        const TExportMark& mark = AState.Marks[i];
        // An entry without an output number was the first output's: the release that began the
        // record numbered the others alone. The same output through another path to the folder
        // is the same output.
        if (!SameExportOutput(compared(mark, earlier.Document), own) || mark.Output != own.Output) continue;
        // The same output, whatever its settings were: what it wrote before and is still there
        // as it wrote it stays its own.
        changed = true;
        for (const auto& [path, digest] : earlier.Files) {
            if (entry.Files.contains(path)) continue;
            const TFileDescriptor file(OpenInsideFolder(AFolder, path));
            if (file.Valid() && DigestOf(file.Get()) == digest) entry.Files.emplace(path, digest);
        }
        AState.Remove(i);
    }
    if (entry.Files.empty()) return changed ? TRecordChange::Changed : TRecordChange::None;
    // What a read of the record written gives: the new entry as its text reads back.
    std::string text = EntryText(entry);
    size_t count = AState.FileCount;
    std::optional<TRecordEntry> back = EntryOf(nlohmann::json::parse(text, nullptr, false), count);
    if (!back || count > kMaxRecordedFiles) {
        AUnread = std::move(text);
        return TRecordChange::Unknown;
    }
    AState.Add(std::move(*back), std::move(text));
    return TRecordChange::Changed;
}

// The record in the open folder as the run knows it (the writes that wait for its end on top);
// ARun gets the run's folder, none outside a run.
std::shared_ptr<TRecordState> ReadRecordAt(int AFolder, TRunFolder*& ARun)
{
    ARun = RunFolderOf(AFolder);
    TRecordIdentity identity;
    std::shared_ptr<TRecordState> state;
    const TFileDescriptor record(OpenRegularAt(AFolder, kExportRecordName));
    struct stat info {};
    if (record.Valid() && ::fstat(record.Get(), &info) == 0 && info.st_size <= kMaxRecordBytes) {
        identity = IdentityOf(info);
        if (ARun && ARun->State && ARun->Disk == identity) return ARun->State;
        std::string text(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t count = ::read(record.Get(), text.data() + done, text.size() - done);
            if (count <= 0) break;
            done += static_cast<size_t>(count);
        }
        if (done < text.size()) {
            // Read again next time.
            identity = {};
            text.clear();
        }
        state = StateOf(EntriesOf(text));
    }
    else {
        if (ARun && ARun->State && ARun->Disk == identity) return ARun->State;
        state = StateOf({});
    }
    if (!ARun) return state;
    // Another run wrote the record meanwhile: what waits goes on top of what it wrote.
    std::vector<TRecordWrite> pending = std::move(ARun->Pending);
    ARun->Pending.clear();
    for (TRecordWrite& write : pending) {
        std::string unread;
        if (ApplyRecordWrite(*state, write, AFolder, unread) != TRecordChange::Unknown)
            ARun->Pending.push_back(std::move(write));
    }
    ARun->Disk = identity;
    ARun->State = state;
    return state;
}

// Replaces the record in the open folder as every file is replaced (WriteFileAtomic); a folder,
// a link or anything else that is not a regular file under the record's name is left alone, and
// a failure leaves the old record. The record written, when it is.
std::optional<TRecordIdentity> WriteRecordAt(int AFolder, const std::string& AText)
{
    struct stat info {};
    if (::fstatat(AFolder, kExportRecordName, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) return std::nullopt;
    try {
        ++RecordWriteCount;
        WriteFileAtomic(PathInOpenFolder(AFolder, kExportRecordName), AText);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (::fstatat(AFolder, kExportRecordName, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return IdentityOf(info);
}

// Writes the record of AState, with AUnread last when given, into the open folder, and keeps what
// the run knows of it: the record written with nothing waiting, or nothing when it is not known
// how it reads back.
void WriteRunRecord(int AFolder, TRunFolder* ARun, TRecordState& AState, const std::string& AUnread = {})
{
    std::vector<std::string> texts = AState.AliveTexts();
    if (!AUnread.empty()) texts.push_back(AUnread);
    const std::optional<TRecordIdentity> identity = WriteRecordAt(AFolder, RecordText(texts));
    if (!ARun) return;
    if (identity && AUnread.empty()) {
        ARun->Disk = *identity;
        ARun->Pending.clear();
    }
    else ForgetRunFolder(ARun);
}

} // namespace

TExportFolderRecord::TExportFolderRecord() : FState(std::make_shared<const TState>()) {}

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
    TRunFolder* run = nullptr;
    if (folder.Valid()) record.FState = ReadRecordAt(folder.Get(), run);
    return record;
}

bool TExportFolderRecord::Empty() const { return FState->AliveCount == 0; }

const std::vector<TExportFolderRecord::TOutput>& TExportFolderRecord::Outputs() const
{
    if (FState->AliveCount == FState->Entries.size()) return FState->Entries;
    if (!FOutputs) {
        FOutputs = std::make_shared<std::vector<TOutput>>();
        for (size_t i = 0; i < FState->Entries.size(); ++i)
            if (FState->Alive[i]) FOutputs->push_back(FState->Entries[i]);
    }
    return *FOutputs;
}

std::vector<const TExportFolderRecord::TOutput*> TExportFolderRecord::OutputsOf(const std::string& AProjectFile,
                                                                               const std::string& AFolder,
                                                                               const std::string& AOwnDocument) const
{
    std::vector<const TOutput*> outputs;
    for (const size_t i : FState->OfDocument(AProjectFile, AFolder, AOwnDocument)) outputs.push_back(&FState->Entries[i]);
    return outputs;
}

bool TExportFolderRecord::Holds(const std::string& ARelative, const std::string& ADigest) const
{
    auto [now, added] = FDigests.try_emplace(ARelative);
    if (added) now->second = DigestInsideFolder(FFolder, ARelative);
    return !now->second.empty() && now->second == ADigest;
}

std::string TExportFolderRecord::RecordedDocument(const std::string& AMark) const
{
    for (const size_t i : FState->Found(FState->ByMark, {AMark}))
        if (!FState->Entries[i].Document.empty()) return FState->Entries[i].Document;
    return {};
}

std::vector<std::string> TExportFolderRecord::MarksOf(const std::string& ARelative) const
{
    std::vector<std::string> marks;
    for (const size_t i : FState->Found(FState->ByPath, {ARelative})) {
        const TOutput& output = FState->Entries[i];
        if (Holds(ARelative, output.Files.at(ARelative))) marks.push_back(output.Mark);
    }
    return marks;
}

void RecordWrittenFiles(const TExportFolderLock& ALock, const std::string& AMark, const TRecordedFiles& AFiles,
                        const std::vector<std::string>& AOverruled, const TMarkSpelling& ASpelling, bool AMarkedAll)
{
    // Runs into one folder take their turns, so that none loses another's entry.
    if (!ParseExportMark(AMark) || !ALock.Held()) return;
    const int folder = ALock.Folder();
    TRunFolder* run = nullptr;
    std::shared_ptr<TRecordState> state = ReadRecordAt(folder, run);
    // The run's reads that still hold the record keep it as they read it.
    if (run && state.use_count() > 2) {
        state = std::make_shared<TRecordState>(*state);
        run->State = state;
    }
    TRecordWrite write{AMark, AFiles, AOverruled, ASpelling};
    std::string unread;
    const TRecordChange change = ApplyRecordWrite(*state, write, folder, unread);
    if (change == TRecordChange::None) return;
    if (run && AMarkedAll && !ASpelling.Folder.empty() && change == TRecordChange::Changed) {
        run->Path = ASpelling.Folder;
        run->Pending.push_back(std::move(write));
        // The run's end records what waits, once for the run.
        thread_local uint64_t flushing = 0;
        if (flushing != RunScopeId()) {
            flushing = RunScopeId();
            AtRunEnd(FlushRunRecords);
        }
        return;
    }
    WriteRunRecord(folder, run, *state, unread);
}

void FlushRunRecords() noexcept
{
    if (RunScopeId() == 0) return;
    std::vector<std::string> paths;
    for (const std::unique_ptr<TRunFolder>& folder : RunFolders())
        if (!folder->Pending.empty()) paths.push_back(folder->Path);
    for (const std::string& path : paths) {
        try {
            const TExportFolderLock lock(path);
            if (!lock.Held()) continue;
            TRunFolder* run = nullptr;
            const std::shared_ptr<TRecordState> state = ReadRecordAt(lock.Folder(), run);
            // The folder that path leads to now, when it is another, has nothing of this run's.
            if (run && !run->Pending.empty()) WriteRunRecord(lock.Folder(), run, *state);
        } catch (...) {
            // As a failed write of the record: the files are in place, their marks tell them.
        }
    }
    std::erase_if(RunFolders(), [](const std::unique_ptr<TRunFolder>& AFolder) { return !AFolder->Pending.empty(); });
}

uint64_t RecordWrites() { return RecordWriteCount; }

uint64_t RecordEntriesTakenUp() { return EntriesTakenUp; }

} // namespace qm
