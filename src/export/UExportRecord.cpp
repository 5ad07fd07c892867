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

struct TRecordEntry {
    std::string Mark;
    TRecordedFiles Files;
    std::string Document;
};

// The entries of the record in the open folder; none when there is no record it can trust.
std::vector<TRecordEntry> ReadRecordAt(int AFolder)
{
    std::vector<TRecordEntry> entries;
    const TFileDescriptor record(OpenRegularAt(AFolder, kExportRecordName));
    if (!record.Valid()) return entries;
    struct stat info {};
    if (::fstat(record.Get(), &info) != 0 || info.st_size > kMaxRecordBytes) return entries;
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t read = ::read(record.Get(), text.data() + done, text.size() - done);
        if (read <= 0) return entries;
        done += static_cast<size_t>(read);
    }
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object()) return entries;
    const auto version = root.find("quillmereExports");
    const auto outputs = root.find("outputs");
    if (version == root.end() || !version->is_number_integer() || *version != kRecordVersion || outputs == root.end() ||
        !outputs->is_array())
        return entries;
    size_t count = 0;
    for (const nlohmann::json& output : *outputs) {
        if (!output.is_object()) continue;
        const auto mark = output.find("mark");
        const auto files = output.find("files");
        if (mark == output.end() || !mark->is_string() || !ParseExportMark(mark->get<std::string>()) ||
            files == output.end() || !files->is_array())
            continue;
        TRecordEntry entry{mark->get<std::string>(), {}, {}};
        if (const auto document = output.find("document"); document != output.end() && document->is_string())
            entry.Document = document->get<std::string>();
        for (const nlohmann::json& file : *files) {
            if (!file.is_object() || ++count > kMaxRecordedFiles) continue;
            const auto path = file.find("path");
            const auto digest = file.find("sha256");
            if (path == file.end() || !path->is_string() || digest == file.end() || !digest->is_string()) continue;
            const std::string relative = path->get<std::string>();
            if (RelativeParts(relative) && IsFileDigestText(digest->get<std::string>()))
                entry.Files.emplace(relative, digest->get<std::string>());
        }
        if (!entry.Files.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

std::string RecordText(const std::vector<TRecordEntry>& AEntries)
{
    TOrderedJson outputs = TOrderedJson::array();
    for (const TRecordEntry& entry : AEntries) {
        TOrderedJson files = TOrderedJson::array();
        for (const auto& [path, digest] : entry.Files) files.push_back(TOrderedJson{{"path", path}, {"sha256", digest}});
        TOrderedJson output{{"mark", entry.Mark}};
        if (!entry.Document.empty()) output["document"] = entry.Document;
        output["files"] = std::move(files);
        outputs.push_back(std::move(output));
    }
    const TOrderedJson root{{"quillmereExports", kRecordVersion}, {"outputs", std::move(outputs)}};
    return root.dump(2, ' ', true, TOrderedJson::error_handler_t::replace) + "\n";
}

// Replaces the record in the open folder as every file is replaced (WriteFileAtomic); a folder,
// a link or anything else that is not a regular file under the record's name is left alone, and
// a failure leaves the old record.
void WriteRecordAt(int AFolder, const std::string& AText)
{
    struct stat info {};
    if (::fstatat(AFolder, kExportRecordName, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) return;
    try {
        WriteFileAtomic(PathInOpenFolder(AFolder, kExportRecordName), AText);
    } catch (const std::exception&) {
    }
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
    if (!folder.Valid()) return record;
    for (TRecordEntry& entry : ReadRecordAt(folder.Get()))
        record.FOutputs.push_back({std::move(entry.Mark), std::move(entry.Files), std::move(entry.Document)});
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
    for (const TOutput& output : FOutputs)
        if (output.Mark == AMark && !output.Document.empty()) return output.Document;
    return {};
}

std::vector<std::string> TExportFolderRecord::MarksOf(const std::string& ARelative) const
{
    std::vector<std::string> marks;
    for (const TOutput& output : FOutputs) {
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
    std::vector<TRecordEntry> entries = ReadRecordAt(folder);
    TRecordEntry entry{AMark, AFiles, {}};
    // Beside a mark spelt through a link, the spelling any path to the folder reads back.
    if (!ASpelling.ProjectFile.empty()) entry.Document = ExportMarkDocument(ASpelling.ProjectFile, ASpelling.Folder);
    std::vector<TRecordEntry> kept;
    bool changed = false;
    for (TRecordEntry& earlier : entries) {
        if (std::find(AOverruled.begin(), AOverruled.end(), earlier.Mark) != AOverruled.end()) {
            changed = true;
            continue;
        }
        const std::optional<TExportMark> mark = ParseExportMark(earlier.Mark);
        // An entry without an output number was the first output's: the release that began the
        // record numbered the others alone. The same output through another path to the folder
        // is the same output.
        if (!mark || !SameExportOutput(compared(*mark, earlier.Document), own) || mark->Output != own.Output) {
            kept.push_back(std::move(earlier));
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
    if (!entry.Files.empty()) kept.push_back(std::move(entry));
    WriteRecordAt(folder, RecordText(kept));
}

} // namespace qm
