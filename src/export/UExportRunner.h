#pragma once
// The one road from an export target to files: checks the target, stages the writer's output
// in a hidden folder inside the destination, once per palette-variant run, moves the finished
// files into place and reports an outcome. Also the kind table (captions, extensions, which
// kinds suit a document), the predicted files of a target and the variant choices of the
// export dialogs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/UExportTargets.h"
#include "model/UTileset.h"

namespace qm {

class TSpriteDocument;
struct TSheetExportOptions;

// Runs a Script target: set once at program start by the scripting subsystem; empty until
// then, and the kind Script is then not allowed.
using TScriptExportProc =
    std::function<void(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)>;
extern TScriptExportProc ScriptExportHook;

// One palette colouring of a run: Variant -1 the base colours, -2 the index view, 0 or more a
// named variant; Suffix is appended to the output name with "_" (empty keeps the name). The
// suffixes of the variants of one target are distinct (UniqueFileNames).
struct TVariantRun {
    int32_t Variant = -1;
    std::string Suffix;
};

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

std::string ExportKindCaption(TExportKind AKind);
std::string ExportKindExtension(TExportKind AKind);
bool ExportKindAllowed(const TSpriteDocument& ADocument, TExportKind AKind);

// Items of the variant combo box and the selected one (AIndex).
std::vector<std::string> VariantChoices(const TSpriteDocument& ADocument, TExportVariants AVariants,
                                        const std::string& AName, int32_t& AIndex);
void VariantFromChoice(const TSpriteDocument& ADocument, const std::vector<std::string>& AItems, int32_t AIndex,
                       TExportVariants& AVariants, std::string& AName);

// Blanks and control characters trimmed at both ends; every character that is not a Unicode
// letter, a decimal digit, "-" or "_" becomes "_"; "_" for an empty result.
std::string SafeFileName(const std::string& AText);

// Helpers shared with the writers.
bool VariantRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, std::vector<TVariantRun>& ARuns,
                 std::string& AMessage);
std::string VariantFileName(const std::string& APath, const std::string& ASuffix);
// Sheet options of a target; false with AMessage when its tag is gone.
bool TargetSheetOptions(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                        TSheetExportOptions& AOptions, std::string& AMessage);
TGodotExportSettings TargetGodotSettings(const TExportTarget& ATarget, const std::string& APath);
// The path's folder, or its parent when that folder is a staging folder: where writers look
// for files the artist keeps beside the final output.
std::string UnstagedFolder(const std::string& APath);
// The target's NormalMap flag and a normals layer in the document.
bool TargetWantsNormalMap(const TSpriteDocument& ADocument, const TExportTarget& ATarget);

} // namespace qm
