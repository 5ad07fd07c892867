#pragma once
// The export and list commands on one loaded project document: the targets chosen by number
// or kind, or one made up from --format, run through the shared export runner; the files
// written go to the output list and each failure to the error list.

#include <map>
#include <string>
#include <vector>

#include "model/UExportTargets.h"

namespace qm {

class TConsoleLines;
class TSpriteDocument;
struct TCliOptions;

// The file name as given, then each target with the files it would write. Returns 0.
int ListFile(const std::string& AFileName, const TSpriteDocument& ADocument, TConsoleLines& AOutput);

// The files one console run has written, each with the output that wrote it.
using TWrittenFiles = std::map<std::string, std::string>;

// Runs the chosen targets; 0 when all went through, 1 otherwise (also when an output wrote a
// file that another output of the run, in AWritten, had written). Raises ECliUsage for a bad
// --target, --format, script or parameter before any target runs.
int ExportFile(const std::string& AFileName, TSpriteDocument& ADocument, const TCliOptions& AOptions,
               TConsoleLines& AOutput, TConsoleLines& AErrors, TWrittenFiles& AWritten);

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
