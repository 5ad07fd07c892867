#include "model/UResolvedPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

namespace qm {

namespace fs = std::filesystem;

namespace {

// APath made full against the current folder; as given when it cannot be.
fs::path Absolute(const std::string& APath)
{
    std::error_code error;
    fs::path full = fs::absolute(APath, error);
    if (error) full = APath;
    return full;
}

// The components of the full path, "." and the empty ones of repeated or trailing separators
// dropped; ".." kept, which only the system can fold where a link comes before it.
std::vector<std::string> Components(const std::string& APath)
{
    std::vector<std::string> parts;
    for (const fs::path& part : Absolute(APath))
        if (!part.empty() && part != ".") parts.push_back(part.string());
    return parts;
}

std::string Joined(const std::vector<std::string>& AParts, size_t AFrom, size_t ATo)
{
    std::string text;
    for (size_t i = AFrom; i < ATo; ++i) {
        if (!text.empty() && text.back() != '/') text += '/';
        text += AParts[i];
    }
    return text;
}

} // namespace

std::string ResolvedPath(const std::string& APath)
{
    if (APath.empty()) return {};
    const fs::path full = Absolute(APath);
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(full, error);
    std::string text = (error ? full.lexically_normal() : resolved).string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

namespace {

// Whether the system stops on APath only where a part of it is missing, behind folders it can
// enter: a folder made there (as "mkdir -p" makes it) lets the path go on. False where a part
// exists that it cannot go through (a dangling link, a file, a folder it may not enter).
bool MissingBehindFolders(const fs::path& APath)
{
    fs::path sofar;
    for (const fs::path& part : APath) {
        sofar /= part;
        struct stat info {};
        if (::lstat(sofar.c_str(), &info) != 0) return errno == ENOENT;
        if (::stat(sofar.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return false;
}

} // namespace

std::string FullPath(const std::string& APath)
{
    if (APath.empty()) return {};
    fs::path folded;
    bool unreadable = false;
    for (const fs::path& part : Absolute(APath)) {
        if (part.empty() || part == ".") continue;
        if (part == ".." && !unreadable) {
            // The system leaves the folder the path so far leads to, not the one it is spelt in.
            std::error_code error;
            const fs::path real = fs::canonical(folded, error);
            if (!error && fs::is_directory(real, error)) {
                folded = real.parent_path();
                continue;
            }
            if (error && MissingBehindFolders(folded)) {
                folded = folded.parent_path();
                continue;
            }
            // The system cannot go through what the path leads to so far: the rest stays as
            // written, so that every use of the path fails as the system fails on it.
            unreadable = true;
        }
        folded /= part;
    }
    return folded.string();
}

bool SpeltAsFolder(const std::string& APath)
{
    if (APath.empty()) return false;
    if (APath.back() == '/') return true;
    const std::string last = fs::path(APath).filename().string();
    return last == "." || last == "..";
}

bool SameFolder(const std::string& A, const std::string& B)
{
    return !A.empty() && !B.empty() && (A == B || ResolvedPath(A) == ResolvedPath(B));
}

bool IsInFolder(const std::string& APath, const std::string& AFolder)
{
    if (APath.empty() || AFolder.empty()) return false;
    const std::string path = ResolvedPath(APath);
    const std::string folder = ResolvedPath(AFolder);
    if (path == folder) return true;
    return path.size() > folder.size() && path.starts_with(folder) && (folder == "/" || path[folder.size()] == '/');
}

std::string PathBelowFolder(const std::string& APath, const std::string& AFolder)
{
    if (APath.empty() || AFolder.empty()) return {};
    const std::vector<std::string> parts = Components(APath);
    const std::vector<std::string> folderParts = Components(AFolder);
    const auto below = [&](size_t AEnd) -> std::optional<std::string> {
        // A ".." below the folder leads where only the system can tell: a deeper folder may be it.
        if (std::find(parts.begin() + static_cast<std::ptrdiff_t>(AEnd), parts.end(), "..") != parts.end())
            return std::nullopt;
        return Joined(parts, AEnd, parts.size());
    };
    // Spelt alike up to the folder: no need to ask the system.
    if (folderParts.size() <= parts.size() && std::equal(folderParts.begin(), folderParts.end(), parts.begin()))
        if (const std::optional<std::string> rest = below(folderParts.size())) return *rest;
    const std::string folder = ResolvedPath(AFolder);
    for (size_t end = 1; end <= parts.size(); ++end)
        if (ResolvedPath(Joined(parts, 0, end)) == folder)
            if (const std::optional<std::string> rest = below(end)) return *rest;
    return {};
}

} // namespace qm
