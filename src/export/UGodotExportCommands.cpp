/*
 * Describes each Godot export command and decides whether it runs for a document. After an
 * animations export that kept the existing scene, it builds the warning about nodes the scene
 * lacks. It also proposes a file name for the save dialog and clears the scene rewrite from the
 * target kept in the document.
 */
#include "export/UGodotExportCommands.h"

#include "export/UGodotAnimationScene.h"
#include "export/UGodotAnimations.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

#include <filesystem>

namespace qm {

const TGodotExportCommand& GodotExportCommand(TExportKind AKind)
{
    // Function-local statics are built once on the first call, so the returned references stay
    // valid for the rest of the program.
    static const TGodotExportCommand animations{TExportKind::GodotAnimations, TrNoop("Risorsa di Godot (*.tres)|*.tres"),
                                                "tres", TrNoop("Animazioni per Godot esportate in "),
                                                TrNoop("Impossibile esportare per Godot: ")};
    static const TGodotExportCommand styleBox{TExportKind::GodotStyleBox, TrNoop("Risorsa di Godot (*.tres)|*.tres"), "tres",
                                              TrNoop("StyleBox esportate in "),
                                              TrNoop("Impossibile esportare le StyleBox: ")};
    static const TGodotExportCommand palette{TExportKind::GodotPalette, TrNoop("Risorsa di Godot (*.tres)|*.tres"), "tres",
                                             TrNoop("Palette con shader esportata in "),
                                             TrNoop("Impossibile esportare per Godot: ")};
    static const TGodotExportCommand parallax{TExportKind::GodotParallax, TrNoop("Scena di Godot (*.tscn)|*.tscn"), "tscn",
                                              TrNoop("Sfondo con parallasse esportato in "),
                                              TrNoop("Impossibile esportare per Godot: ")};
    switch (AKind) {
    case TExportKind::GodotStyleBox: return styleBox;
    case TExportKind::GodotPalette: return palette;
    case TExportKind::GodotParallax: return parallax;
    // Any kind not listed, GodotAnimations included, gets the animations command.
    default: return animations;
    }
}

TGodotCommandCheck GodotExportCheck(const TSpriteDocument& ADocument, TExportKind AKind)
{
    switch (AKind) {
    case TExportKind::GodotAnimations:
        // Animations run only for documents of kind Animation; every other document skips the
        // command.
        return ADocument.Kind() == TDocumentKind::Animation ? TGodotCommandCheck::Run : TGodotCommandCheck::Skip;
    case TExportKind::GodotStyleBox:
        // A document that allows no nine-slice skips the command; one that allows them but has
        // none gets NoNineSlices.
        if (!ADocument.AllowsNineSlice()) return TGodotCommandCheck::Skip;
        return ADocument.NineSlices().empty() ? TGodotCommandCheck::NoNineSlices : TGodotCommandCheck::Run;
    case TExportKind::GodotParallax:
        // Parallax backgrounds are skipped for sprite sheets.
        return ADocument.Sheet().IsSheet() ? TGodotCommandCheck::Skip : TGodotCommandCheck::Run;
    // The palette export and any other kind always run.
    default: return TGodotCommandCheck::Run;
    }
}

std::string AnimationSceneWarning(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    // Only the three track flags are copied into the options, and MissingSceneNodes gets no other
    // option.
    if (ATarget.Kind != TExportKind::GodotAnimations || ATarget.RewriteScene) return {};
    TGodotAnimOptions options = TGodotAnimOptions::Default();
    options.Boxes = ATarget.AnimBoxes;
    options.Points = ATarget.AnimPoints;
    options.Events = ATarget.AnimEvents;
    // The scene sits beside the export target, e.g. "art/hero.tres" gives "art/hero.tscn".
    const std::string scene = GodotAnimationFiles(ATarget.Path).Scene;
    const std::vector<std::string> missing = MissingSceneNodes(ADocument, scene, options);
    return missing.empty() ? std::string() : MissingSceneNodesMessage(scene, missing);
}

std::string GodotProposedFile(const std::string& ADocumentFile, const TGodotExportCommand& ACommand)
{
    if (ADocumentFile.empty()) return {};
    // replace_extension swaps or adds the extension, e.g. "art/hero.qm" gives "art/hero.tres" and
    // "art/hero" also gives "art/hero.tres".
    return std::filesystem::path(ADocumentFile).replace_extension(std::string(".") + ACommand.Extension).string();
}

TExportTarget TargetToRemember(const TExportTarget& ATarget)
{
    TExportTarget target = ATarget;
    // Without this, every save that re-runs the kept target would overwrite the artist's scene.
    target.RewriteScene = false;
    return target;
}

} // namespace qm
