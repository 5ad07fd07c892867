#pragma once
// The Godot animations export: sheet, SpriteFrames and AnimationLibrary on every run, and the
// artist's two files, the scene (written the first time and on request) and the GDScript stub
// (written the first time only). Also the check of an existing scene for the nodes the
// animations drive.

#include <cstdint>
#include <string>
#include <vector>

#include "export/UGodotAnimations.h"

namespace qm {

class TSpriteDocument;
struct TSheetExportOptions;

// Writes every file of the export and returns them in writing order. The SpriteFrames resource
// goes to the target's stem + ".tres", the name the scene refers to, whatever the target's
// extension. The scene and the script are tested for in AFinalFolder, where the files finally
// stand (the runner's destination, not its staging folder).
std::vector<std::string> ExportGodotAnimations(const TSpriteDocument& ADocument, const TSheetExportOptions& ASheet,
                                               const std::string& ATarget, const TGodotAnimOptions& AOptions,
                                               const std::string& AFinalFolder, bool ARewriteScene);
std::string GodotAnimationSceneText(const TSpriteDocument& ADocument, int32_t AScale,
                                    const TGodotAnimationFiles& AFiles, const std::string& ARootName,
                                    const TGodotAnimOptions& AOptions);
std::string GodotAnimationScriptStub();
// The node paths of the scene's "[node " headers, in file order ("." for the root).
std::vector<std::string> SceneNodePaths(const std::string& AText);
// The paths the animations drive that the scene lacks; empty when the file does not exist.
std::vector<std::string> MissingSceneNodes(const TSpriteDocument& ADocument, const std::string& AScene,
                                           const TGodotAnimOptions& AOptions);
// Whether a file (or anything else) stands at AFolder/AName; a link counts, dangling or not.
bool GodotFileExists(const std::string& AFolder, const std::string& AName);

} // namespace qm

namespace qm {

// "La scena %s non ha questi nodi, che le animazioni muovono: %s. ..." (translated) with the
// scene's file name and the paths joined by ", ".
std::string MissingSceneNodesMessage(const std::string& AScene, const std::vector<std::string>& AMissing);

} // namespace qm
