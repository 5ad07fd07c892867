#pragma once
// The "exports" array of the project file: a document's export targets with the keys each
// kind of target uses, and the files each target's last run wrote. Output paths are stored
// relative to the project's folder.

#include <string>

#include "files/UProjectCodecs.h"
#include "model/UExportTargets.h"

namespace qm {

// A target with files in AWrites gets them as "written", the last key of its element: an array
// of {"path", "sha256"} objects (readers that do not know the key pass it by).
TJson ExportTargetsToJson(const TExportTargets& ATargets, const std::string& ABaseFolder,
                          const TExportWrites* AWrites = nullptr);
// Empties ATargets, then appends every element of a known kind; elements of another kind are
// dropped silently, an element that is not an object fails with EJsonValue. AWrites, when
// given, gets the "written" files of each target that has them (objects with a path and a
// SHA-256 text only; anything else in the array, a bare path included, is passed by).
void ExportTargetsFromJson(const TJson& AArray, TExportTargets& ATargets, const std::string& ABaseFolder,
                           TExportWrites* AWrites = nullptr);

} // namespace qm
