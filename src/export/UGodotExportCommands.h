#pragma once
// The window's Godot export commands without their widgets: what each command asks and says,
// whether it runs for a document, the check of an animation scene the artist keeps, and the
// target that stays in the document to run again on every save.

#include <string>

#include "model/UExportTargets.h"

namespace qm {

class TSpriteDocument;

struct TGodotExportCommand {
    TExportKind Kind = TExportKind::GodotAnimations;
    const char* Filter = "";        // save dialog filter, Italian source text
    const char* Extension = "";     // default extension without the dot
    const char* StatusText = "";    // followed by the chosen file's folder
    const char* ErrorPrefix = "";   // followed by the failure's message
};

// The command of one of the kinds GodotAnimations, GodotStyleBox, GodotPalette, GodotParallax.
const TGodotExportCommand& GodotExportCommand(TExportKind AKind);

enum class TGodotCommandCheck {
    Run,
    Skip,          // the command does nothing for this document
    NoNineSlices,  // the StyleBox export explains that the document has no nine-slice
};
TGodotCommandCheck GodotExportCheck(const TSpriteDocument& ADocument, TExportKind AKind);

// After an animations export that left an existing scene alone: the warning naming the nodes
// the animations drive that the scene lacks; empty when none is missing, when the scene was
// rewritten or when there is no scene file yet.
std::string AnimationSceneWarning(const TSpriteDocument& ADocument, const TExportTarget& ATarget);

// The file the save dialog proposes: the document's file with the command's extension; nothing
// for an untitled document.
std::string GodotProposedFile(const std::string& ADocumentFile, const TGodotExportCommand& ACommand);

// The target to keep in the document: a kept animations target never rewrites the scene.
TExportTarget TargetToRemember(const TExportTarget& ATarget);

} // namespace qm
