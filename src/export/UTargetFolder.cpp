/*
 * Resolves a target's relative path against the project folder, and creates the missing subfolders
 * of a target folder below the project folder one level at a time, through open folder
 * descriptors.
 */
#include "export/UTargetFolder.h"

#include "model/UAtomicFile.h"
#include "model/UResolvedPath.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace qm {

namespace fs = std::filesystem;

std::string TargetPathInProject(const std::string& APath, const std::string& AProjectFolder)
{
    const fs::path path(APath);
    // Example: "out/a.png" with project folder "/p" gives "/p/out/a.png"; an empty, absolute or
    // project-less path comes back unchanged.
    if (APath.empty() || AProjectFolder.empty() || path.is_absolute()) return APath;
    return (fs::path(AProjectFolder) / path).lexically_normal().string();
}

void MakeTargetFolderInProject(const std::string& AProjectFile, const std::string& AFolder)
{
    if (AProjectFile.empty() || AFolder.empty()) return;
    const fs::path project = fs::path(AProjectFile).parent_path();
    if (project.empty()) return;
    // Below the project's folder however either is spelt; the way below it is made as written.
    const fs::path inside = PathBelowFolder(AFolder, project.string());
    if (inside.empty()) return;
    // Each part is opened relative to the previously opened folder with O_NOFOLLOW, so a part that
    // is a link fails to open and the walk stops there.
    TFileDescriptor at(::open(project.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const fs::path& part : inside) {
        if (!at.Valid() || part.empty() || part == "." || part == "..") return;
        int next = ::openat(at.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is let through because the folder may appear between the failed open and the
            // mkdirat.
            if (::mkdirat(at.Get(), part.c_str(), 0777) != 0 && errno != EEXIST) return;
            next = ::openat(at.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        at = TFileDescriptor(next);
    }
}

} // namespace qm
