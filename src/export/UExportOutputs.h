#pragma once
// What files a target's run writes: its variant runs' outputs and companions, the files several
// targets or outputs would share, and the files no export ever replaces. Read both by the run
// and by the rule that decides whose an existing file is.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/UExportTargetOptions.h"
#include "model/UExportTargets.h"

namespace qm {

class TSpriteDocument;

// The files one run writes for AOutput, the run's own output path.
std::vector<std::string> RunFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput);
// The palette swap table written beside AOutput.
std::string SwapTableFileName(const std::string& AOutput);
// The target's variant runs with suffixes that keep every file of the target apart.
bool TargetRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput,
                std::vector<TVariantRun>& ARuns, std::string& AMessage);
// The target's output path (inside AFolder when one is given) and its variant runs; false when the
// target has no path or its variants cannot run.
bool PlannedRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                 std::string& APath, std::vector<TVariantRun>& ARuns);

// The paths the target would write, in the order of the variant runs; empty for an empty
// Path or variants that cannot run.
std::vector<std::string> ExportTargetFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                           const std::string& AFolder = "");
// Paths predicted by more than one target of the list (compared exactly), each once, spelt as
// the later target spells it.
std::vector<std::string> ExportTargetCollisions(const TSpriteDocument& ADocument, const TExportTargets& ATargets);

// One file that several outputs of a run would write, with those outputs (indices into the
// list given to SharedOutputFiles, ascending).
struct TSharedOutputFile {
    std::string Path;
    std::vector<int32_t> Outputs;
};
// The file each variant run of the target is named for (its Path, with the run's suffix); the
// other files it writes beside them are its companions.
std::vector<std::string> ExportTargetOutputs(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                             const std::string& AFolder = "");
// The outputs a run of ATarget writes as a status line names them: the first one's path, then the
// file names of the others beside it (one per palette variant), separated by ", "; the target's
// Path when it plans none.
std::string ExportTargetOutputsText(const TSpriteDocument& ADocument, const TExportTarget& ATarget);
// Whether two outputs write the file AFile, which both write, alike.
using TOutputsAlikeProc = std::function<bool(int32_t AOutput, int32_t AOther, const std::string& AFile)>;
// The files predicted for more than one of the outputs where at least one of them is named for
// that file, or where they do not all write it alike (AAlike, when given: a companion that
// several outputs write alike, such as the atlas picture of the tileset exports at one scale,
// is not a clash), compared where the writes would really land (ResolvedPath), in the
// order first met. AOutputFiles lists each output's files, ANamedFiles the files it is named for.
std::vector<TSharedOutputFile> SharedOutputFiles(const std::vector<std::vector<std::string>>& AOutputFiles,
                                                 const std::vector<std::vector<std::string>>& ANamedFiles,
                                                 const TOutputsAlikeProc& AAlike = {});

// The first of AFiles that is the document's own project file, any project file (".quillmere",
// letter case ignored, or a file that holds a project whatever its name) or one of
// AOpenDocumentFiles, which no export ever replaces; "" when none is.
std::string ProtectedExportFile(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles,
                                const std::vector<std::string>& AOpenDocumentFiles = {});

} // namespace qm
