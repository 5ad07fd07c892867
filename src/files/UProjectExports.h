#pragma once
// The "exports" array of the project file: a document's export targets with the keys each
// kind of target uses. Output paths are stored relative to the project's folder.

#include <string>

#include "files/UProjectCodecs.h"

namespace qm {

class TExportTargets;

TJson ExportTargetsToJson(const TExportTargets& ATargets, const std::string& ABaseFolder);
// Empties ATargets, then appends every element of a known kind; elements of another kind are
// dropped silently, an element that is not an object fails with EJsonValue.
void ExportTargetsFromJson(const TJson& AArray, TExportTargets& ATargets, const std::string& ABaseFolder);

} // namespace qm
