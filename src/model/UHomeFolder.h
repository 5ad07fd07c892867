#pragma once
// The user's home folder, and a path that starts with "~" read as a shell reads it: "~" alone
// and "~/" followed by the rest stand for the home folder. Paths typed by the user and paths
// read from a project file go through here, so that no "~" becomes a folder of that name.

#include <string>

namespace qm {

// $HOME when it is an absolute path, else the home folder of the user's account; "" when
// neither is known.
std::string HomeFolder();

// APath with a leading "~" or "~/" replaced by HomeFolder(); any other path, "~name/…"
// included, and every path while the home folder is unknown, as it is.
std::string ExpandHomeFolder(const std::string& APath);

} // namespace qm
