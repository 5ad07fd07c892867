/*
 * Finds home folders from $HOME or the account database and rewrites paths that start with "~" or
 * "~name". HomePrefix picks out that start. ExpandHomeFolder, UnknownHomeText and HomeRelativePath
 * each look up its home folder through HomeFolderOf. When that folder is unknown they give back
 * the path as it is or "".
 */
#include "model/UHomeFolder.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "model/ULocalization.h"

namespace qm {

namespace {

// The home folder of an account's entry; "" when the lookup finds none.
std::string AccountHome(const std::string* AName)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit, and a 16384-byte buffer is used then.
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    const int error = AName ? ::getpwnam_r(AName->c_str(), &entry, buffer.data(), buffer.size(), &found)
                            : ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // An entry whose home folder is not an absolute path counts as none.
    if (error == 0 && found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
    return {};
}

} // namespace

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    return AccountHome(nullptr);
}

std::string SettingsFolder()
{
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        base = config;
    } else {
        const std::string home = HomeFolder();
        base = std::filesystem::path(home.empty() ? "/" : home) / ".config";
    }
    return (base / "Quillmere").string();
}

std::string HomeFolderOf(const std::string& AName)
{
    return AName.empty() ? HomeFolder() : AccountHome(&AName);
}

std::string HomePrefix(const std::string& APath)
{
    if (!APath.starts_with('~')) return {};
    // With no "/", find gives npos and the whole path is the prefix. "~alice" gives "~alice", and
    // "~/x" gives "~".
    return APath.substr(0, APath.find('/'));
}

std::string ExpandHomeFolder(const std::string& APath)
{
    const std::string prefix = HomePrefix(APath);
    if (prefix.empty()) return APath;
    std::string home = HomeFolderOf(prefix.substr(1));
    if (home.empty()) return APath;
    // "~" and "~/" both become the bare home folder. "~/a" becomes the home folder, "/" and "a".
    if (APath.size() <= prefix.size() + 1) return home;
    if (home.back() != '/') home += '/';
    return home + APath.substr(prefix.size() + 1);
}

std::string UnknownHomeText(const std::string& APath)
{
    const std::string prefix = HomePrefix(APath);
    if (prefix.empty() || !HomeFolderOf(prefix.substr(1)).empty()) return {};
    if (prefix == "~") return TranslateFmt("Il percorso «%s» comincia con la cartella home, che non si conosce", APath);
    return TranslateFmt("Il percorso «%s» comincia con la cartella home di %s, un utente che su questo computer non c'è",
                        APath, prefix.substr(1));
}

std::string HomeRelativePath(const std::string& APath, const std::string& APrefix)
{
    // Rejects a prefix that holds a "/" or does not start with "~". The empty check is needed
    // because HomePrefix("") is "" too.
    if (HomePrefix(APrefix) != APrefix || APrefix.empty()) return {};
    const std::string home = HomeFolderOf(APrefix.substr(1));
    if (home.empty()) return {};
    const std::filesystem::path relative =
        std::filesystem::path(APath).lexically_normal().lexically_relative(std::filesystem::path(home).lexically_normal());
    // With home /home/a, the path /home/a/x/../y normalises to "y" and gives "~/y". /home/b gives
    // "../b" and so "". A relative APath gives an empty result and "". The home folder itself
    // gives "." and APrefix alone.
    if (relative.empty() || *relative.begin() == "..") return {};
    return relative == "." ? APrefix : APrefix + "/" + relative.generic_string();
}

} // namespace qm
