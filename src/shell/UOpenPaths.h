#pragma once
// Which paths the editor may open: the rule every open follows, whether the path comes from the
// file dialog, the command line, a hand-off from a second launch or the last session.

#include <string>

namespace qm {

enum class TOpenPathCheck { Ok, Missing, NotRegularFile };

// Only an existing regular file may be opened (a symbolic link counts when it leads to one);
// folders, devices, pipes and sockets are refused. Never raises.
TOpenPathCheck CheckOpenPath(const std::string& APath);
// The translated refusal for a path CheckOpenPath did not accept; empty for Ok.
std::string OpenPathRefusal(TOpenPathCheck ACheck, const std::string& APath);

} // namespace qm
