#pragma once
// The one road from an export target to files: checks the target, stages the writer's output
// in a hidden folder inside the destination, once per palette-variant run, moves the finished
// files into place and reports an outcome. Also the predicted files of a target; the kind
// table and the variant choices of the export dialogs come with it from UExportKinds.h, and
// what a target asks of its writers from UExportTargetOptions.h.

#include <cstdint>
#include <string>
#include <vector>

#include "export/UExportKinds.h"
#include "export/UExportTargetOptions.h"
#include "model/UExportTargets.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;

// Every failure comes back in Error (Files then empty); Ran is always true. AFolder empty
// means the folder of the target's Path; AScaleOverride above 0 replaces the target's Scale.
TExportOutcome RunExportTarget(TSpriteDocument& ADocument, const TExportTarget& ATarget,
                               const std::string& AFolder = "", int32_t AScaleOverride = 0);

// The paths the target would write, in the order of the variant runs; empty for an empty
// Path or variants that cannot run.
std::vector<std::string> ExportTargetFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                           const std::string& AFolder = "");
// Paths predicted by more than one target of the list (compared exactly), each once, spelt as
// the later target spells it.
std::vector<std::string> ExportTargetCollisions(const TSpriteDocument& ADocument, const TExportTargets& ATargets);

} // namespace qm
