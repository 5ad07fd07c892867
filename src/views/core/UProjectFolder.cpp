/*
 * Lists one folder for the project panel and builds its breadcrumb chain and thumbnail pictures.
 * ListProjectFolder checks the folder, has ReadFolder collect sub-folders and files of a kind
 * EntryKindFromFile knows, sorts each group with ProjectNameLess and puts folders before files.
 * ReadFolder resolves the folder once so that each symbolic link's target can be tested with
 * IsPathInsideFolder. Each listed file carries its size and a local-time day count, which Key
 * joins with the path. FolderChain and FolderChainLabel work on path text alone, without touching
 * the disk.
 */
#include "views/core/UProjectFolder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "model/UCoreTypes.h"
#include "model/UPalette.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// Days from 1899-12-30 (the day count's zero) to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;

// Adds the zone's offset at that moment (tm_gmtoff) to the seconds, cuts nanoseconds to whole
// milliseconds, then turns the seconds into days after the epoch constant: 86400 seconds at offset
// 0 gives 25570.0. Gives 0 when local time cannot be worked out.
double LocalDayCount(const struct timespec& ATime)
{
    std::tm local{};
    const time_t seconds = ATime.tv_sec;
    if (!::localtime_r(&seconds, &local)) return 0;
    const double localSeconds = static_cast<double>(seconds + local.tm_gmtoff);
    const double milliseconds = static_cast<double>(ATime.tv_nsec / 1000000);
    return kUnixEpochDays + (localSeconds + milliseconds / 1000.0) / 86400.0;
}

// With a null buffer realpath allocates the result, which the unique_ptr frees; an empty string
// stands for any failure, such as a missing target or a link loop.
std::string RealPath(const std::string& APath)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(APath.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}


// A separator is added only when the folder lacks one, so "/" and "a" give "/a", not "//a".
std::string JoinPath(const std::string& AFolder, const std::string& AName)
{
    if (!AFolder.empty() && AFolder.back() == '/') return AFolder + AName;
    return AFolder + "/" + AName;
}

struct TDirCloser {
    void operator()(DIR* ADir) const { ::closedir(ADir); }
};

// Folders and files of one folder in the order the system gives them; throws nothing, answers
// false when reading failed part way.
bool ReadFolder(const std::string& AFolder, std::vector<TProjectEntry>& AFolders, std::vector<TProjectEntry>& AFiles)
{
    std::unique_ptr<DIR, TDirCloser> dir(::opendir(AFolder.c_str()));
    if (!dir) return false;
    // The resolved folder is what resolved link targets are compared against below.
    const std::string realFolder = RealPath(AFolder);
    if (realFolder.empty()) return false;
    const int dirFd = ::dirfd(dir.get());
    for (;;) {
        // readdir tells the end from a failure only by errno, which the checks of a skipped
        // entry (a dangling link, a loop) leave set: clear it just before each read.
        errno = 0;
        const dirent* item = ::readdir(dir.get());
        // Null with errno still 0 is the normal end of the listing; a set errno means the read
        // failed part way.
        if (!item) return errno == 0;
        const std::string name = item->d_name;
        if (name.empty() || name.front() == '.') continue;
        struct stat own {};
        // The entry is examined without following a link, so a link is recognised before its
        // target is touched; an entry that cannot be examined is dropped.
        if (::fstatat(dirFd, item->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const std::string path = JoinPath(AFolder, name);
        struct stat info = own;
        if (S_ISLNK(own.st_mode)) {
            // A link is shown only when it stays inside the folder: one that leads elsewhere on
            // the disk is never listed, so it cannot be opened or read from here.
            const std::string target = RealPath(path);
            if (target.empty() || !IsPathInsideFolder(target, realFolder)) continue;
            // For a link that passed the test, info now holds its target's data, so the entry is
            // listed by the target's kind and size.
            if (::fstatat(dirFd, item->d_name, &info, 0) != 0) continue;
        }
        TProjectEntry entry;
        entry.Name = name;
        entry.Path = path;
        // Only folders and regular files of a known extension are kept; everything else is dropped
        // without notice.
        if (S_ISDIR(info.st_mode)) {
            entry.Kind = TProjectEntryKind::Folder;
            AFolders.push_back(std::move(entry));
        } else if (S_ISREG(info.st_mode) && EntryKindFromFile(name, entry.Kind)) {
            entry.Size = static_cast<int64_t>(info.st_size);
            entry.Time = LocalDayCount(info.st_mtim);
            AFiles.push_back(std::move(entry));
        }
    }
}

void SortByName(std::vector<TProjectEntry>& AEntries)
{
    std::sort(AEntries.begin(), AEntries.end(),
              [](const TProjectEntry& A, const TProjectEntry& B) { return ProjectNameLess(A.Name, B.Name); });
}

constexpr char UpperAscii(char AChar) { return (AChar >= 'a' && AChar <= 'z') ? static_cast<char>(AChar - 32) : AChar; }

} // namespace

// A prefix test on the text that also requires "/" right after the prefix: "/a/bc" is not inside
// "/a/b". The root needs its own case because its text already ends in "/".
bool IsPathInsideFolder(const std::string& APath, const std::string& AFolder)
{
    if (AFolder == "/") return APath.size() > 1 && APath.front() == '/';
    return APath.size() > AFolder.size() && APath.compare(0, AFolder.size(), AFolder) == 0 &&
           APath[AFolder.size()] == '/';
}

// Fifteen significant digits keep a change of one millisecond in a day count of about 45000
// visible in the key.
std::string TProjectEntry::Key() const
{
    return Path + "|" + fmt::format("{:.15g}", Time) + "|" + std::to_string(Size);
}

bool EntryKindFromFile(const std::string& AFileName, TProjectEntryKind& AKind)
{
    static const struct {
        const char* Extension;
        TProjectEntryKind Kind;
    } kinds[] = {{".quillmere", TProjectEntryKind::Project}, {".png", TProjectEntryKind::Image},
                 {".aseprite", TProjectEntryKind::Aseprite}, {".ase", TProjectEntryKind::Aseprite},
                 {".gpl", TProjectEntryKind::Palette},       {".hex", TProjectEntryKind::Palette}};
    for (const auto& kind : kinds)
        if (HasExtension(AFileName, kind.Extension)) {
            AKind = kind.Kind;
            return true;
        }
    return false;
}

// a..z are raised to A..Z, so "_" (95) sorts after every letter: "bz" comes before "b_x". A name
// that is a prefix of the other comes first; names equal this way fall back to bytes, with "ABC"
// before "abc".
bool ProjectNameLess(const std::string& A, const std::string& B)
{
    const size_t common = std::min(A.size(), B.size());
    for (size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(UpperAscii(A[i]));
        const auto b = static_cast<unsigned char>(UpperAscii(B[i]));
        if (a != b) return a < b;
    }
    if (A.size() != B.size()) return A.size() < B.size();
    return A < B;
}

std::vector<TProjectEntry> ListProjectFolder(const std::string& AFolder)
{
    if (AFolder.empty()) return {};
    struct stat info {};
    if (::stat(AFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    std::vector<TProjectEntry> folders, files;
    // An exception while building the entries and a read that failed part way both give an empty
    // list rather than a partial one.
    try {
        if (!ReadFolder(AFolder, folders, files)) return {};
    } catch (const std::exception&) {
        return {};
    }
    SortByName(folders);
    SortByName(files);
    folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    return folders;
}

namespace {

std::string ParentOf(const std::string& APath)
{
    const size_t slash = APath.find_last_of('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return APath.substr(0, slash);
}

} // namespace

// Trailing slashes are stripped first, but never the root's, so "/a/b/" becomes "/a/b". Each
// parent is then put in front, which gives "/", "/a", "/a/b"; the walk stops at "/" because
// ParentOf returns it unchanged.
std::vector<std::string> FolderChain(const std::string& AFolder)
{
    std::string text = AFolder;
    while (text.size() >= 2 && text.back() == '/') {
        const std::string parent = ParentOf(text.substr(0, text.size() - 1));
        if (parent.empty() || parent == text) break;
        text.pop_back();
    }
    std::vector<std::string> chain;
    for (;;) {
        chain.insert(chain.begin(), text);
        const std::string parent = ParentOf(text);
        if (parent.empty() || parent == text) break;
        text = parent;
    }
    return chain;
}

// "/a/b/" gives "b"; for "/" the last name is empty, so the whole text comes back.
std::string FolderChainLabel(const std::string& APath)
{
    std::string path = APath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return last.empty() ? APath : last;
}

TRgbaImage FitThumbnail(TRgbaImage ASource, int32_t AMaxSize)
{
    const int32_t w = ASource.Width, h = ASource.Height, m = std::max(1, AMaxSize);
    if (w <= 0 || h <= 0) return TRgbaImage(1, 1);
    if (w > m || h > m) {
        // Each result pixel takes the source pixel under its centre: 200 x 100 into 64 gives f =
        // 0.32 and a 64 x 32 result, and result column 0 reads source column 1 (0.5 / 0.32 =
        // 1.56).
        const double f = std::min(static_cast<double>(m) / w, static_cast<double>(m) / h);
        TRgbaImage result(std::max(1, RoundHalfEven(w * f)), std::max(1, RoundHalfEven(h * f)));
        // The source column of each column of the result, worked out once for every row.
        std::vector<int32_t> columns(static_cast<size_t>(result.Width));
        for (int32_t x = 0; x < result.Width; ++x)
            columns[static_cast<size_t>(x)] = std::min(w - 1, static_cast<int32_t>((x + 0.5) / f));
        for (int32_t y = 0; y < result.Height; ++y) {
            const int32_t sy = std::min(h - 1, static_cast<int32_t>((y + 0.5) / f));
            const TAlphaColor* source = ASource.Row(sy);
            TAlphaColor* row = result.Row(y);
            for (int32_t x = 0; x < result.Width; ++x) row[x] = source[columns[static_cast<size_t>(x)]];
        }
        return result;
    }
    // The whole factor is the smaller of the two fits: 10 x 5 into 64 gives k = 6 and a 60 x 30
    // result.
    const int32_t k = std::max(1, std::min(m / w, m / h));
    // A picture that fits only at its own size is its own thumbnail.
    if (k == 1) return ASource;
    TRgbaImage result(w * k, h * k);
    const size_t rowBytes = static_cast<size_t>(result.Width) * sizeof(TAlphaColor);
    for (int32_t sy = 0; sy < h; ++sy) {
        const TAlphaColor* source = ASource.Row(sy);
        TAlphaColor* first = result.Row(sy * k);
        for (int32_t x = 0; x < w; ++x) std::fill_n(first + static_cast<ptrdiff_t>(x) * k, k, source[x]);
        // The other rows of the band repeat its first.
        for (int32_t r = 1; r < k; ++r) std::memcpy(result.Row(sy * k + r), first, rowBytes);
    }
    return result;
}

// Colour i fills the 4 x 4 square at column i % 8 and row i / 8, so 20 colours give a 32 x 12
// picture; an empty palette still gives 32 x 4. DisplayColor is asked with i + 1, and the top byte
// is forced so each square is opaque.
TRgbaImage PaletteSwatchImage(const TPalette& APalette)
{
    const int32_t n = APalette.Count();
    TRgbaImage result(32, std::max(1, (n + 7) / 8) * 4);
    for (int32_t i = 0; i < n; ++i) {
        const TAlphaColor color = APalette.DisplayColor(static_cast<uint8_t>(i + 1)) | 0xFF000000u;
        const int32_t left = (i % 8) * 4, top = (i / 8) * 4;
        for (int32_t y = top; y < top + 4; ++y)
            for (int32_t x = left; x < left + 4; ++x) result.Row(y)[x] = color;
    }
    return result;
}

} // namespace qm
