#pragma once
// The program's version text, packaging, per-user paths and the samples shipped with it.

#include <cstdint>
#include <string>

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
// The user's documents folder: $XDG_DOCUMENTS_DIR, else ~/Documents.
std::string DocumentsFolder();
// The installed data folder AName ("samples", "scripts"): beside the program or in
// ../share/quillmere, then in developer builds the source tree's resources/AName, or "".
std::string InstalledDataFolder(const std::string& AName);
// InstalledDataFolder("samples").
std::string BundledSamplesFolder();
std::string UserSamplesFolder();
// Copies the files the destination lacks, never overwriting; raises on a copy failure.
int CopyMissingSamples(const std::string& ASource, const std::string& ADestination);

} // namespace qm
