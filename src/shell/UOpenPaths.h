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
// A file that could not be read, named: APrefix (translated, such as "Impossibile aprire il
// file: ") and APath, then AReason on a line of its own ("Il file non è un progetto Quillmere"
// says which file to nobody who handed over several). A reason that names APath already (a
// system error does) follows APrefix alone.
std::string OpenFailureText(const std::string& APrefix, const std::string& APath, const std::string& AReason);

} // namespace qm
