#pragma once
// The one road from an export target to files: checks the target, stages the writer's output
// in a hidden folder inside the destination, once per palette-variant run, moves the finished
// files into place and reports an outcome. Also the predicted files of a target; the kind
// table and the variant choices of the export dialogs come with it from UExportKinds.h, and
// what a target asks of its writers from UExportTargetOptions.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/UExportKinds.h"
#include "export/UExportTargetOptions.h"
#include "model/UExportTargets.h"
#include "model/UTileset.h"

namespace qm {

class TExportTargetTrust;
class TSpriteDocument;
struct TTargetRunReport;

// Every failure comes back in Error (Files then empty); Ran is always true. AFolder empty
// means the folder of the target's Path; AScaleOverride above 0 replaces the target's Scale.
// A run that would write a project file (ProtectedExportFile) fails naming it, before anything
// is written. Every file whose format has room is marked with the output and the document's
// project file (UExportMarks.h), so any later run knows it as its own; a run into the target's
// own folder also records its files in the document (RecordExportWrites), for the formats
// without room.
TExportOutcome RunExportTarget(TSpriteDocument& ADocument, const TExportTarget& ATarget,
                               const std::string& AFolder = "", int32_t AScaleOverride = 0);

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
// Whether two outputs write the file AFile, which both write, alike.
using TOutputsAlikeProc = std::function<bool(int32_t AOutput, int32_t AOther, const std::string& AFile)>;
// The files predicted for more than one of the outputs where at least one of them is named for
// that file, or where they do not all write it alike (AAlike, when given: a companion that
// several outputs write alike, such as the atlas picture of the tileset exports at one scale,
// is not a clash), compared where the writes would really land (ResolvedDestination), in the
// order first met. AOutputFiles lists each output's files, ANamedFiles the files it is named for.
std::vector<TSharedOutputFile> SharedOutputFiles(const std::vector<std::vector<std::string>>& AOutputFiles,
                                                 const std::vector<std::vector<std::string>>& ANamedFiles,
                                                 const TOutputsAlikeProc& AAlike = {});
// Whether two targets write AFile, a companion of both, alike: the palette shader always; any
// other file when the settings that shape a shared companion are the same (scale, palette
// shader, normal map, variants, frame, indexed).
bool ExportTargetsWriteAlike(const TExportTarget& A, const TExportTarget& B, const std::string& AFile);

// The first of AFiles that is the document's own project file or any project file (".quillmere",
// letter case ignored), which no export ever replaces; "" when none is.
std::string ProtectedExportFile(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles);

// Records in the document that the target has just written AFiles in its own folder: they,
// and what it wrote before that is still there (a frame of a longer animation), are its own.
void RecordExportWrites(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::vector<std::string>& AFiles);
// The existing files that a run of the target (into AFolder, or its own folder when empty)
// would replace and that are not its own, the files it is named for included. Its own are the
// files carrying its mark (the same output of the same project file), a companion carrying the
// mark of another of the document's targets that writes it alike, and the files its last run
// recorded (ExportWrites of the document). Project files are left out: the run refuses them.
std::vector<std::string> ExportTargetForeignFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                  const std::string& AFolder = "");

// Runs one target for RunDocumentTargets (the window records outcomes on the way).
using TTargetRunProc = std::function<TExportOutcome(const TExportTarget& ATarget)>;
// Asks whether these existing files, which targets about to run did not write, may be replaced.
using TReplaceFilesProc = std::function<bool(const std::vector<std::string>& AFiles)>;

// The one road of every run of a document's export targets (the save, "Riesporta tutto", the
// project panel's re-export of a file, open or not, and the batch): each enabled target that
// ATrust holds outside the project's folder is left out; the files of the others are predicted
// before anything is written, and targets that would write the same file (named by one of
// them, or written differently) are left out, all of them, so no output of the run replaces
// another; targets that would replace existing files
// they did not write (ExportTargetForeignFiles) run only when AReplace, asked once with all
// those files, says yes, and never without AReplace (nobody to ask); the rest run in list order
// through ARun (RunExportTarget with the target's own folder and scale when empty).
TTargetRunReport RunDocumentTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
                                    const TTargetRunProc& ARun = {}, const TReplaceFilesProc& AReplace = {});

} // namespace qm
