#pragma once
// Where a target's file lies when its path was typed relative, and the folder a target writes
// into when that folder is missing inside the project's folder: a target's relative path is the
// project folder's, and its missing subfolder there is made as the console makes its --out folder.

#include <string>

namespace qm {

// APath resolved against AProjectFolder when it is relative and that folder is known; otherwise
// APath as it is.
std::string TargetPathInProject(const std::string& APath, const std::string& AProjectFolder);

// Makes the folders missing on the way to AFolder when AFolder lies inside the folder of the
// project file AProjectFile, never through a link; does nothing otherwise, and leaves a failure
// to the run, which finds the folder missing and says so.
void MakeTargetFolderInProject(const std::string& AProjectFile, const std::string& AFolder);

} // namespace qm
