#include "model/UHomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qm {

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string ExpandHomeFolder(const std::string& APath)
{
    if (APath != "~" && !APath.starts_with("~/")) return APath;
    std::string home = HomeFolder();
    if (home.empty()) return APath;
    if (APath.size() <= 2) return home;
    if (home.back() != '/') home += '/';
    return home + APath.substr(2);
}

} // namespace qm
