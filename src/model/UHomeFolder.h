#pragma once
// The user's home folder, and a path that starts with "~" read as a shell reads it: "~" alone
// and "~/" followed by the rest stand for the user's home folder, "~name" and "~name/…" for the
// home folder of the account "name". Paths typed by the user, paths read from a project file and
// the console's path options go through here, so that no "~" becomes a folder of that name.

#include <string>

namespace qm {

// $HOME when it is an absolute path, else the home folder of the user's account; "" when
// neither is known.
std::string HomeFolder();
// The user's settings folder: $XDG_CONFIG_HOME/Quillmere when that variable holds an absolute
// path, else .config/Quillmere in HomeFolder() (in "/" when no home folder is known). Nothing is
// created here.
std::string SettingsFolder();
// The home folder of the account AName (getpwnam), HomeFolder() for ""; "" when unknown.
std::string HomeFolderOf(const std::string& AName);

// The "~" or "~name" a path starts with (all up to its first "/"), "" for any other path.
std::string HomePrefix(const std::string& APath);

// APath with its HomePrefix replaced by that home folder; any other path, and a path whose home
// folder is not known, as it is (UnknownHomeText says why).
std::string ExpandHomeFolder(const std::string& APath);

// Why APath cannot be written: its HomePrefix names a home folder this computer does not know
// (an account that does not exist here); "" for any other path.
std::string UnknownHomeText(const std::string& APath);

// The full path APath written from the home folder of APrefix ("~" or "~name"): APrefix alone, or
// APrefix, "/" and the rest; "" when APath does not lie in that home folder or it is not known.
std::string HomeRelativePath(const std::string& APath, const std::string& APrefix);

} // namespace qm
