#pragma once
// Where a path leads on this computer, whatever its spelling. Every question of whether two paths
// name one folder (or one file), whether a path lies in a folder, or how a path goes on below a
// folder spelt otherwise, is answered here, so that "out", "out/", "./out/.", "out//", the full
// path and a link to the folder all stand for the one folder they lead to.

#include <string>

namespace qm {

// The path as the system follows it (realpath): made full against the current folder, every
// symbolic link on the way followed, ".", "..", repeated separators and a separator at the end
// folded away. A tail that does not exist (yet) is folded as written behind the part that does.
// "" for "".
std::string ResolvedPath(const std::string& APath);

// APath made full against the current folder and folded as the system reads it, keeping its
// spelling where the system would follow it as written: ".", repeated separators and a separator
// at the end dropped, and each ".." taking away the last folder of what the part before it leads
// to, links followed (the part before a ".." then reads as ResolvedPath has it). A path with no
// ".." keeps its links as written. A ".." after a part the system cannot go through (a dangling
// link, a file) stays with the rest as written, so that whatever uses the path fails as the system
// does; after a part that is merely missing it folds as "mkdir -p" would go. A separator at the
// end is dropped: roads that take the path for a file ask SpeltAsFolder of the path as given. The
// path a run writes at, or a file is named by, when the user's spelling is kept. "" for "".
std::string FullPath(const std::string& APath);

// Whether APath names a folder by its spelling alone: it ends with a separator, "." or "..". Such
// a path is never written as a file.
bool SpeltAsFolder(const std::string& APath);

// Whether A and B lead to one folder, or one file: their ResolvedPath. Never for an empty path.
bool SameFolder(const std::string& A, const std::string& B);

// Whether APath leads to AFolder or to something below it, both resolved (a link below AFolder
// that leads out of it leads out).
bool IsInFolder(const std::string& APath, const std::string& AFolder);

// How APath goes on below AFolder, however either is spelt: the components of APath (made full,
// "." and repeated separators dropped) after its first folder that is AFolder (SameFolder), with
// "/" between them; "" when APath does not lie below AFolder or is AFolder itself. The part below
// keeps its spelling: a link in it stays a link, never followed.
std::string PathBelowFolder(const std::string& APath, const std::string& AFolder);

} // namespace qm
