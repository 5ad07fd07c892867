#include "export/UTargetFolder.h"

#include "model/UAtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace qm {

namespace fs = std::filesystem;

std::string TargetPathInProject(const std::string& APath, const std::string& AProjectFolder)
{
    const fs::path path(APath);
    if (APath.empty() || AProjectFolder.empty() || path.is_absolute()) return APath;
    return (fs::path(AProjectFolder) / path).lexically_normal().string();
}

void MakeTargetFolderInProject(const std::string& AProjectFile, const std::string& AFolder)
{
    if (AProjectFile.empty() || AFolder.empty()) return;
    std::error_code error;
    const fs::path project = fs::absolute(fs::path(AProjectFile).parent_path(), error).lexically_normal();
    if (error) return;
    const fs::path folder = fs::absolute(AFolder, error).lexically_normal();
    if (error) return;
    const fs::path inside = folder.lexically_relative(project);
    if (inside.empty() || *inside.begin() == ".." || inside == ".") return;
    TFileDescriptor at(::open(project.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const fs::path& part : inside) {
        if (!at.Valid() || part.empty() || part == "." || part == "..") return;
        int next = ::openat(at.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(at.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) return;
            next = ::openat(at.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        at = TFileDescriptor(next);
    }
}

} // namespace qm
