#pragma once
// The program's version text, packaging, per-user paths and the samples shipped with it.

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// "major.minor.release", then ".build" only when the build is not 0.
std::string FormatVersion(uint16_t AMajor, uint16_t AMinor, uint16_t ARelease, uint16_t ABuild);
// The version this program was built as.
std::string AppVersion();

// The editor is not a packaged application on Linux: the family name is always empty and paths
// need no mapping.
std::string PackageFamilyName();
bool IsPackagedApp();
std::string ResolvePackagedPath(const std::string& APath);
std::string PackagedRedirect(const std::string& APath, const std::string& ARoaming, const std::string& ALocal,
                             const std::string& AFamily);
// Whether the path is the folder itself or lies inside it (exact, case-sensitive), with the rest.
bool RelativeToFolder(const std::string& APath, const std::string& AFolder, std::string& ARest);

// The folder of the running program.
std::string ProgramFolder();
// The user's documents folder: $XDG_DOCUMENTS_DIR when it holds an absolute path (the user's
// explicit choice), else ADesktopFolder when given (the folder the desktop's own setting names,
// which the window side reads through Qt), else ~/Documents. It may not exist.
std::string DocumentsFolder(const std::string& ADesktopFolder = {});
// Where a file dialog given no folder of its own starts: ADocuments (the documents folder) when
// it is a folder, else the home folder.
std::string DefaultFileDialogFolder(const std::string& ADocuments);
// The one lookup of the read-only data folder AName ("palettes", "scripts", "fonts",
// "samples"): AName beside the program (the build tree, where the build and scripts/setup put
// the data), else <prefix>/share/quillmere/AName for a program installed in <prefix>/bin; "" when
// neither exists. Never looks for a source tree.
std::string InstalledDataFolder(const std::string& AName);
// The folders that lookup searches, in order, for a program that lies in AProgramFolder: the
// program's own folder, then <prefix>/share/quillmere when it exists.
std::vector<std::string> DataSearchFolders(const std::string& AProgramFolder);
// The same lookup for a program that lies in AProgramFolder.
std::string InstalledDataFolderFrom(const std::string& AProgramFolder, const std::string& AName);
// Lets a test program, which lies elsewhere in the build tree, find the data as if it lay in
// AFolder; empty returns to the program's own folder. The programs never call it.
void SetDataProgramFolder(const std::string& AFolder);
// InstalledDataFolder("samples").
std::string BundledSamplesFolder();
// The folder the bundled samples are copied to, inside ADocuments (the documents folder).
std::string UserSamplesFolder(const std::string& ADocuments);
// Copies the files the destination lacks, never overwriting; raises on a copy failure.
int CopyMissingSamples(const std::string& ASource, const std::string& ADestination);

} // namespace qm
