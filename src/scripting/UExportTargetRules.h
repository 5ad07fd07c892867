#pragma once
// What the export target dialogs show and decide, without their widgets: the kind list of a
// target (built-in kinds and exporter scripts), which option rows apply to a kind, the target
// read back from the rows, and the list, detail and warning texts of the targets dialog.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UExportTargets.h"
#include "scripting/UScriptLibrary.h"

namespace qm {

class TSpriteDocument;

struct TExportKindEntry {
    TExportKind Kind = TExportKind::Png;
    std::string Script;  // the script id of a Script entry
    std::string Caption;
};

// The built-in kinds the document allows (and the target's own), then the exporter scripts that
// allow the document (and the target's own script); ASelected is the target's entry, else 0.
std::vector<TExportKindEntry> ExportKindEntries(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                const std::vector<TScriptInfoPtr>& AExporters, int32_t& ASelected);

// Which option rows of the export target dialog apply to a kind.
struct TExportTargetRows {
    bool Scale = false, Frame = false, Indexed = false, Tag = false, Layout = false, Scene = false;
    bool Shader = false, AnimData = false, Occluders = false, Cycles = false, NormalMap = false, Params = false;
    std::string SceneCaption;  // translated
};
TExportTargetRows ExportTargetRowStates(TExportKind AKind, bool AShaderTicked, bool AHasNormals, bool AScriptFound);

// The kind's extension, or for a script its own when it declares one.
std::string ExportEntryExtension(const TExportKindEntry& AEntry, const TScriptInfo* AScript);
// The trimmed path with its extension replaced; an empty path, and one that names a folder and
// no file ("~/", "out/", "~"), stays as it is.
std::string PathWithExtension(const std::string& APath, const std::string& AExtension);
// Why the path typed for a target is refused: it names a folder and no file ("«%s» è una
// cartella, non un file: …"), it is a single name "~name" whose account this computer does not
// know ("«%s» non è un file: …", which says to type "./~name" for the project folder's file), or
// it starts with a home folder this computer does not know (UnknownHomeText); "" for any other
// path, the empty one included.
std::string TypedTargetPathRefusal(const std::string& APath);
// The target's path as the user wrote it: from its home folder ("~/…") when it was written so,
// else Path.
std::string TypedTargetPath(const TExportTarget& ATarget);

// "Tutti i frame" and the tags' display names; a tag name that matches none is appended and chosen.
std::vector<std::string> TargetTagItems(const TSpriteDocument& ADocument, const std::string& ATagName, int32_t& AIndex);

// The items of the dialog's palette-variant combo for the target and the selected one: those of
// VariantChoices, and for a target that writes the colours of the variant shown when a one-off
// left it (ShownVariant) one more item for that, selected; AShownItem is its index (-1 without).
std::vector<std::string> TargetVariantItems(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                            int32_t& AIndex, int32_t& AShownItem);

// What the rows of the export target dialog hold when it is confirmed.
struct TExportTargetValues {
    TExportKindEntry Entry;
    std::string Extension;  // ExportEntryExtension of the entry
    std::string Path;
    std::string ProjectFolder;  // the folder a relative Path is in: the project's ("" when unsaved)
    bool Enabled = true;
    int32_t Scale = 1, Frame = 1;
    bool Indexed = false;
    int32_t TagIndex = 0;
    std::string TagText;
    int32_t Layout = 0, Columns = 1, Spacing = 0, Border = 0, Extrude = 0;
    bool Trim = false, Scene = false;
    bool NormalEnabled = false;
    int32_t Normal = 0;
    std::vector<std::string> VariantItems;
    int32_t Variant = 0;
    // The item of the colours of a variant shown (TargetVariantItems), and that variant.
    int32_t ShownItem = -1;
    std::string ShownVariant;
    bool ShaderEnabled = false, Shader = false;
    bool AnimDataEnabled = false, AnimBoxes = false, AnimPoints = false, AnimEvents = false;
    bool OccludersEnabled = false;
    int32_t Occluders = 0, Tolerance = 0;
    std::vector<TPaletteCycle> Cycles;
    std::string ScriptParams;
};
// Path, trimmed, with the extension of the entry and a leading "~/" or "~name/" read as that
// home folder (ExpandHomeFolder, the prefix kept in Home): an absolute path as it is; a relative one in ProjectFolder, or relative
// as typed while the document has no project folder (the document places it once it has one).
TExportTarget ExportTargetFromValues(const TSpriteDocument& ADocument, const TExportTargetValues& AValues);

// The targets dialog.
std::string ExportTargetSummary(const TExportTarget& ATarget);
// As the project file stores it (MakeRelativePath): relative to ABaseFolder when both are
// absolute, "./" before a relative path that would start with "~"; "(nessun file)" when empty.
std::string ExportTargetDisplayPath(const std::string& APath, const std::string& ABaseFolder);
std::string ExportTargetListText(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                 const std::string& ABaseFolder);
// "Più destinazioni scrivono lo stesso file:" and the files' names; empty without collisions.
std::string ExportTargetsWarning(const TSpriteDocument& ADocument, const TExportTargets& ATargets);
// The three lines (CR LF) of the selected target: its files, its summary and its last outcome;
// an outcome that did not run and keeps files (Kept) is a target the user's no to replacing them
// holds back.
std::string ExportTargetDetail(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                               const TExportOutcome& AOutcome);
std::string NoExportTargetsText();
// The kind a new target starts with: Sheet for an animation, GodotTileset for a tileset,
// SheetDocument for a sheet, else Png.
TExportKind DefaultNewTargetKind(const TSpriteDocument& ADocument);

} // namespace qm
