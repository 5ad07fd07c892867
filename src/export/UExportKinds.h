#pragma once
// The kind table of the export runner: captions, default extensions and which kinds suit a
// document; the variant choices of the export dialogs; file-name cleaning.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/UExportTargets.h"

namespace qm {

class TSpriteDocument;

// Runs a Script target: set once at program start by the scripting subsystem; empty until
// then, and the kind Script is then not allowed.
using TScriptExportProc =
    std::function<void(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)>;
extern TScriptExportProc ScriptExportHook;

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

} // namespace qm
