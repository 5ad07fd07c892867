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
// The values a Script target's parameters take in its run, as one text (every parameter the
// script declares, its default where the target keeps none): set with ScriptExportHook.
using TScriptParamsProc = std::function<std::string(const TExportTarget& ATarget)>;
extern TScriptParamsProc ScriptParamsHook;
// What ScriptParamsHook answers for the target; until it is set, the text the target keeps.
std::string EffectiveScriptParams(const TExportTarget& ATarget);

std::string ExportKindCaption(TExportKind AKind);
std::string ExportKindExtension(TExportKind AKind);
bool ExportKindAllowed(const TSpriteDocument& ADocument, TExportKind AKind);

// Items of the variant combo box and the selected one (AIndex).
std::vector<std::string> VariantChoices(const TSpriteDocument& ADocument, TExportVariants AVariants,
                                        const std::string& AName, int32_t& AIndex);
void VariantFromChoice(const TSpriteDocument& ADocument, const std::vector<std::string>& AItems, int32_t AIndex,
                       TExportVariants& AVariants, std::string& AName);

// Where the one-off export command of a kind (a command of the File menu) takes the colours it
// writes from: its dialog's variant choice, which the target holds ("Varianti di palette" of the
// spritesheet, SpriteFrames and script exports, "Materiali delle varianti" of the Godot palette
// export); the base palette (an Aseprite file, as the note before its export says); or, where the
// dialog offers no choice, the colours the palette shows.
enum class TOneOffColours { Chosen, Base, Shown };
TOneOffColours OneOffColours(TExportKind AKind);
// The target a one-off export runs and keeps for the later runs (saves, "Riesporta tutto", the
// batch, the console), so that they all write the colours the one-off wrote: for a kind whose
// colours are the ones shown, a target of the base colours keeps the palette variant shown by
// name (ShownVariant; none for the base colours, or the index view, which is no colouring; with
// a palette shader, whose pictures hold indices, its base material shows that variant's row);
// otherwise the target as chosen.
TExportTarget OneOffTarget(const TSpriteDocument& ADocument, const TExportTarget& ATarget);

// Blanks and control characters trimmed at both ends; every character that is not a Unicode
// letter, a decimal digit, "-" or "_" becomes "_"; "_" for an empty result.
std::string SafeFileName(const std::string& AText);

} // namespace qm
