#pragma once
// The export and list commands on one loaded project document: the targets chosen by number
// or kind, or one made up from --format, run through the shared export runner; the files
// written go to the output list and each failure to the error list.

#include <string>
#include <vector>

#include "model/UExportTargets.h"

namespace qm {

class TConsoleLines;
class TExportTargetTrust;
class TSpriteDocument;
struct TCliOptions;

// The file name as given, then each target with the files it would write. Returns 0.
int ListFile(const std::string& AFileName, const TSpriteDocument& ADocument, TConsoleLines& AOutput);

// One output of a console run: a target of a loaded document as it will run (with --variant
// applied), and the files it is predicted to write.
struct TCliOutput {
    std::string FileName;  // the project file as given
    TSpriteDocument* Document = nullptr;
    TExportTarget Target;
    std::vector<std::string> Files;
    std::vector<std::string> Named;  // the files the target's runs are named for
};

// Adds the outputs of one document to APlan, writing nothing. Returns 0, or 1 when the document
// has no target to run or a target is held: without --out, a target that the project file
// points outside its own folder (as ATrust marks it) is not run. The --scale
// and --variant options are applied to the planned target. Raises ECliUsage for a bad
// --target, --format, script or parameter before any output of the document is added.
int PlanExport(const std::string& AFileName, TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
               const TCliOptions& AOptions, TConsoleLines& AErrors, std::vector<TCliOutput>& APlan);
// Runs the planned outputs in order, after finding every file that two of them would write
// (one of them named for it, or not alike: SharedOutputFiles): such outputs are not run at all,
// each is said on the error list, and the run counts 1; without --overwrite, an output that
// would replace existing files that are not its own, in its own folder or the --out folder,
// is held by the export runner, said (apart: the files another output of the same document
// writes too, otherwise, as this run or its own next run writes them) and counts 1. The same output planned twice (a target named twice by --target) runs
// and lists its files once, where it is first named. Returns 0 when all went through.
int RunExportPlan(const std::vector<TCliOutput>& APlan, const TCliOptions& AOptions, TConsoleLines& AOutput,
                  TConsoleLines& AErrors);

std::vector<TExportTarget> SelectTargets(const TSpriteDocument& ADocument, const TCliOptions& AOptions);
TExportTarget FormatTarget(const std::string& AFileName, const TCliOptions& AOptions);
void ApplyVariantOption(TExportTarget& ATarget, const std::string& AVariant);

// The parameter values of a script target as compact JSON text ("" when there are none):
// "tag" from --tag when the script declares it, then each "name=value" typed as a whole
// number, a decimal number, true or false, or a string. Raises ECliUsage for a name the script
// does not declare.
std::string ScriptParamsJson(const std::string& AScriptId, const std::vector<std::string>& ADeclared,
                             const std::string& ATagName, const std::vector<std::string>& AParams);

} // namespace qm
