#include "model/UResolvedPath.h"

#include <algorithm>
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

std::string FullPath(const std::string& APath)
{
    if (APath.empty()) return {};
    fs::path folded;
    for (const fs::path& part : Absolute(APath)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // The system leaves the folder the path so far leads to, not the one it is spelt in.
            std::error_code error;
            const fs::path real = fs::canonical(folded, error);
            folded = (error ? folded : real).parent_path();
            continue;
        }
        folded /= part;
    }
    return folded.string();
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
