/*
 * Turns an export target into what the target dialogs show, and the dialog's values back into a
 * target. ExportKindEntries builds the kind list from the built-in kinds and the exporter scripts.
 * ExportTargetRowStates decides from a kind which option rows apply. ExportTargetFromValues reads
 * the confirmed rows back into a TExportTarget. Paths go through PathWithExtension, HomePrefix and
 * ExpandHomeFolder, so a path typed from a home folder keeps that prefix in Home while Path holds
 * the expanded form. The summary, detail, list and warning texts format a target for the targets
 * dialog. No state is shared: every function works only from its arguments.
 */
#include "scripting/UExportTargetRules.h"

#include "export/UExportRunner.h"
#include "export/UTargetFolder.h"
#include "files/UFileCommands.h"
#include "files/UProjectCodecs.h"
#include "model/UHomeFolder.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptExporter.h"

#include <algorithm>
#include <filesystem>

namespace qm {

namespace fs = std::filesystem;

namespace {

// Linear search through a short brace list; no set below has more than six kinds.
bool InSet(TExportKind AKind, std::initializer_list<TExportKind> ASet)
{
    return std::find(ASet.begin(), ASet.end(), AKind) != ASet.end();
}

using enum TExportKind;

// Kind sets used only by ExportTargetRowStates, one per dialog row; a kind may sit in several,
// GodotPalette in four.
bool TagKind(TExportKind K) { return InSet(K, {Sheet, Gif, Sequence, GodotPalette}); }
bool LayoutKind(TExportKind K) { return InSet(K, {Sheet, GodotFrames, GodotPalette, GodotAnimations}); }
bool SceneKind(TExportKind K) { return InSet(K, {GodotTileset, Tiled, GodotStyleBox, GodotPalette}); }
bool ShaderKind(TExportKind K) { return InSet(K, {GodotFrames, GodotTileset, GodotAnimations}); }
bool OccluderKind(TExportKind K) { return InSet(K, {GodotTileset, GodotAnimations}); }
bool NormalMapKind(TExportKind K) { return InSet(K, {Png, Sheet, Sequence, GodotFrames, GodotTileset, GodotAnimations}); }

// Local hour, minute and second, the time shown in the outcome line of ExportTargetDetail.
std::string ClockText(std::chrono::system_clock::time_point ATime) { return LocalTimeText(ATime, "%H:%M:%S"); }

// Last path component only: "/out/hero.png" gives "hero.png".
std::string NameOnly(const std::string& APath) { return fs::path(APath).filename().string(); }

} // namespace

std::vector<TExportKindEntry> ExportKindEntries(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                const std::vector<TScriptInfoPtr>& AExporters, int32_t& ASelected)
{
    std::vector<TExportKindEntry> entries;
    ASelected = -1;
    // Walks the enum values from 0 through GodotParallax, so a value after GodotParallax in the
    // enum is never offered here.
    for (int kind = 0; kind <= static_cast<int>(GodotParallax); ++kind) {
        const auto k = static_cast<TExportKind>(kind);
        // Script entries come from the exporter list below, not from here. A kind the document
        // disallows is still listed when it is the target's own, so the dialog can show the
        // current choice.
        if (k == Script || (!ExportKindAllowed(ADocument, k) && k != ATarget.Kind)) continue;
        // Taken before push_back, so entries.size() is the index the new entry gets.
        if (k == ATarget.Kind) ASelected = static_cast<int32_t>(entries.size());
        entries.push_back({k, "", ExportKindCaption(k)});
    }
    const std::string documentKind = ScriptDocumentKind(ADocument);
    const bool scriptTarget = ATarget.Kind == Script;
    for (const TScriptInfoPtr& info : AExporters) {
        // Ids compare case-insensitively in ASCII. A script that does not allow the document is
        // still listed when it is the target's own.
        const bool own = scriptTarget && SameTextAscii(info->Id, ATarget.Script);
        if (!info->AllowsDocument(documentKind) && !own) continue;
        // With duplicate ids, only the first matching script becomes the selection.
        if (own && ASelected < 0) ASelected = static_cast<int32_t>(entries.size());
        entries.push_back({Script, info->Id, Translate("Script: ") + info->Name});
    }
    // The target's script is not among the exporters, so it is appended with its id as the caption
    // and stays selectable.
    if (scriptTarget && ASelected < 0) {
        ASelected = static_cast<int32_t>(entries.size());
        entries.push_back({Script, ATarget.Script, Translate("Script: ") + ATarget.Script});
    }
    // Nothing matched (-1): the first entry is selected.
    ASelected = std::max(0, ASelected);
    return entries;
}

TExportTargetRows ExportTargetRowStates(TExportKind AKind, bool AShaderTicked, bool AHasNormals, bool AScriptFound)
{
    TExportTargetRows rows;
    // Frame and Indexed apply only to a single PNG.
    rows.Frame = rows.Indexed = AKind == Png;
    rows.Tag = TagKind(AKind);
    rows.Layout = LayoutKind(AKind);
    rows.Scene = SceneKind(AKind);
    rows.Shader = ShaderKind(AKind);
    rows.AnimData = AKind == GodotAnimations;
    rows.Occluders = OccluderKind(AKind);
    // Palette always shows cycles; the shader kinds show them only while the shader box is ticked.
    // GodotFrames with it unticked gives false.
    rows.Cycles = AKind == GodotPalette || (rows.Shader && AShaderTicked);
    // Both are needed: a kind that can write normal maps, and a document that has normals.
    rows.NormalMap = NormalMapKind(AKind) && AHasNormals;
    rows.Scale = AKind != Aseprite;
    rows.Params = AKind == Script && AScriptFound;
    // SceneCaption is set for every kind, even one whose Scene row is hidden; the default is the
    // tileset's caption.
    switch (AKind) {
    case Tiled: rows.SceneCaption = Translate("Mappa di prova (.tmx)"); break;
    case GodotStyleBox: rows.SceneCaption = Translate("Scena di prova con tre pannelli (.tscn)"); break;
    case GodotPalette: rows.SceneCaption = Translate("Scena dimostrativa (.tscn)"); break;
    default: rows.SceneCaption = Translate("Scena con la mappa di prova (.tscn)"); break;
    }
    return rows;
}

std::string ExportEntryExtension(const TExportKindEntry& AEntry, const TScriptInfo* AScript)
{
    // A script's own extension wins only when it declares a non-empty one; otherwise this falls
    // back to ExportKindExtension(Script).
    if (AEntry.Kind == Script && AScript && !AScript->Extension.empty()) return AScript->Extension;
    return ExportKindExtension(AEntry.Kind);
}

namespace {

// A path that names a folder and no file in it: "~" or "~name" alone, a path ending in "/", ".", "..".
bool NamesNoFile(const std::string& APath)
{
    // The filename of "out/" is empty, and that of "a/.." is "..".
    const std::string name = fs::path(APath).filename().string();
    // HomePrefix equal to the whole path means "~" or "~name" with nothing after it.
    return HomePrefix(APath) == APath || name.empty() || name == "." || name == "..";
}

} // namespace

std::string PathWithExtension(const std::string& APath, const std::string& AExtension)
{
    const std::string path = TrimBlanks(APath);
    // Folder paths are returned as they are, because replace_extension would turn "out/" into
    // "out/.png" and "~" into "~.png".
    if (path.empty() || NamesNoFile(path)) return path;
    // Swaps the last extension: "hero.gif" with ".png" gives "hero.png", and "hero" gains ".png".
    return fs::path(path).replace_extension(AExtension).string();
}

std::string TypedTargetPathRefusal(const std::string& APath)
{
    const std::string path = TrimBlanks(APath);
    // An empty path is not refused here; the caller handles it.
    if (path.empty()) return {};
    if (NamesNoFile(path)) {
        // "~name" alone is the home folder of the account "name", kept so as typed; with no such
        // account here it names nothing at all, and a file of the project's folder with that
        // name is "./~name", as the project file stores one.
        if (const std::string prefix = HomePrefix(path); prefix == path && prefix.size() > 1 && HomeFolderOf(prefix.substr(1)).empty())
            return TranslateFmt("«%s» non è un file: «~» all'inizio indica la cartella home dell'utente %s, che su questo computer non c'è; per un file con questo nome nella cartella del progetto scrivi «./%s»",
                                path, prefix.substr(1), path);
        // Covers a path ending in "/", "." or "..", and "~name" alone for an account this computer
        // knows.
        return TranslateFmt("«%s» è una cartella, non un file: scrivi anche il nome del file d'uscita", path);
    }
    // Any other path can be refused only for a home-folder prefix this computer does not know.
    return UnknownHomeText(path);
}

std::string TypedTargetPath(const TExportTarget& ATarget)
{
    // No recorded home, or a path already in "~" form: shown as stored.
    if (ATarget.Home.empty() || ATarget.Path.starts_with('~')) return ATarget.Path;
    // Rewrites the absolute path back into its from-home form; an empty answer falls back to Path.
    const std::string written = HomeRelativePath(ATarget.Path, ATarget.Home);
    return written.empty() ? ATarget.Path : written;
}

std::vector<std::string> TargetTagItems(const TSpriteDocument& ADocument, const std::string& ATagName, int32_t& AIndex)
{
    // Item 0 is always "Tutti i frame", so tag i sits at item i + 1.
    std::vector<std::string> items{Translate("Tutti i frame")};
    AIndex = 0;
    for (int32_t i = 0; i < ADocument.TagCount(); ++i) {
        items.push_back(ADocument.TagDisplayName(i));
        // With duplicate display names, the last match wins. With tags "walk", "run" and ATagName
        // "run", AIndex becomes 2.
        if (items.back() == ATagName) AIndex = i + 1;
    }
    // A name that matches no tag is kept as one more item and selected, so confirming the dialog
    // does not lose it. An empty name selects item 0.
    if (AIndex == 0 && !ATagName.empty()) {
        items.push_back(ATagName);
        AIndex = static_cast<int32_t>(items.size()) - 1;
    }
    return items;
}

std::vector<std::string> TargetVariantItems(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                            int32_t& AIndex, int32_t& AShownItem)
{
    std::vector<std::string> items = VariantChoices(ADocument, ATarget.Variants, ATarget.VariantName, AIndex);
    AShownItem = -1;
    // Only Base targets with a ShownVariant get the extra item; its index overrides the selection
    // VariantChoices made.
    if (ATarget.Variants == TExportVariants::Base && !ATarget.ShownVariant.empty()) {
        items.push_back(TranslateFmt("Colori della variante «%s» nei file della base", ATarget.ShownVariant));
        AShownItem = AIndex = static_cast<int32_t>(items.size()) - 1;
    }
    return items;
}

TExportTarget ExportTargetFromValues(const TSpriteDocument& ADocument, const TExportTargetValues& AValues)
{
    // Starts from the kind's defaults, so any field the code below skips keeps its default:
    // Occluders while that row is off, Cycles, Script.
    TExportTarget target = TExportTarget::Default(AValues.Entry.Kind);
    const std::string typed = PathWithExtension(AValues.Path, AValues.Extension);
    // Written from a home folder: kept so in the project file, the full path to run.
    target.Home = HomePrefix(typed);
    // Home keeps the typed prefix for the project file, and Path the expanded one for running.
    target.Path = ExpandHomeFolder(typed);
    // A home folder not known here is refused when typed (TypedTargetPathRefusal), and never
    // becomes a folder of the project.
    if (!target.Path.empty() && !target.Path.starts_with('~')) {
        // A relative path is the project folder's; before the document has one it stays
        // relative, and the document places it in its folder once it is saved.
        const fs::path placed = TargetPathInProject(target.Path, AValues.ProjectFolder);
        // With no project folder, a relative "out/a.png" stays as it is. Otherwise the placed path
        // is made absolute when still relative, then lexically normalised, so "a/../b.png" reads
        // "b.png".
        target.Path = (placed.is_relative() && AValues.ProjectFolder.empty() ? placed : fs::absolute(placed)).lexically_normal().string();
    }
    target.Enabled = AValues.Enabled;
    target.Scale = AValues.Scale;
    // The dialog counts frames from 1 and the target from 0; ExportTargetSummary adds the 1 back.
    target.Frame = AValues.Frame - 1;
    target.Indexed = AValues.Indexed;
    // TagIndex 0 is "Tutti i frame", which leaves TagName at its default.
    if (AValues.TagIndex > 0) target.TagName = AValues.TagText;
    // Clamped to 0..3, the four layouts that ExportTargetSummary names.
    target.Layout = static_cast<TExportSheetLayout>(std::clamp(AValues.Layout, 0, 3));
    target.Columns = AValues.Columns;
    target.Spacing = AValues.Spacing;
    target.Border = AValues.Border;
    target.Extrude = AValues.Extrude;
    target.Trim = AValues.Trim;
    target.Scene = AValues.Scene;
    // Normal 0 writes no normal map. Both 1 and 2 write one, and only 2 marks it Y-down.
    target.NormalMap = AValues.NormalEnabled && AValues.Normal > 0;
    target.NormalYDown = AValues.Normal == 2;
    // Choosing the extra shown-variant item keeps ShownVariant and leaves Variants at its default;
    // any other item is decoded by VariantFromChoice.
    if (AValues.ShownItem >= 0 && AValues.Variant == AValues.ShownItem) target.ShownVariant = AValues.ShownVariant;
    else VariantFromChoice(ADocument, AValues.VariantItems, AValues.Variant, target.Variants, target.VariantName);
    target.PaletteShader = AValues.ShaderEnabled && AValues.Shader;
    target.AnimBoxes = AValues.AnimDataEnabled && AValues.AnimBoxes;
    target.AnimPoints = AValues.AnimDataEnabled && AValues.AnimPoints;
    target.AnimEvents = AValues.AnimDataEnabled && AValues.AnimEvents;
    if (AValues.OccludersEnabled) {
        int32_t occluders = std::clamp(AValues.Occluders, 0, 2);
        // A GodotAnimations target never keeps source 1; it is raised to 2.
        if (target.Kind == GodotAnimations && occluders == 1) occluders = 2;
        target.Occluders = static_cast<TOccluderSource>(occluders);
        target.OccluderTolerance = AValues.Tolerance;
    }
    // Cycles are copied only when the finished target uses the palette shader.
    if (target.UsesPaletteShader()) target.Cycles = AValues.Cycles;
    // The script id and its parameters are kept only for a Script target.
    if (target.Kind == Script) {
        target.Script = AValues.Entry.Script;
        target.ScriptParams = AValues.ScriptParams;
    }
    return target;
}

std::string ExportTargetSummary(const TExportTarget& ATarget)
{
    std::vector<std::string> parts;
    const TExportKind kind = ATarget.Kind;
    // A scale of 0 or below is shown as 1.
    if (kind != Aseprite) parts.push_back(TranslateFmt("scala %d", ATarget.Scale > 0 ? ATarget.Scale : 1));
    if (kind == Png) {
        parts.push_back(TranslateFmt("frame %d", ATarget.Frame + 1));
        if (ATarget.Indexed) parts.push_back(Translate("indicizzato"));
    }
    if (kind == Sheet || kind == GodotFrames) {
        // TrNoop only marks the words for translation; Translate runs on the chosen word below.
        static const char* const words[] = {TrNoop("riga"), TrNoop("colonna"), TrNoop("griglia"), TrNoop("impacchettato")};
        parts.push_back(Translate(words[std::clamp(static_cast<int>(ATarget.Layout), 0, 3)]));
        if (ATarget.Trim) parts.push_back(Translate("ritagliato"));
    }
    if (kind == GodotTileset && ATarget.Scene) parts.push_back(Translate("con la scena"));
    if (kind == Tiled && ATarget.Scene) parts.push_back(Translate("con la mappa"));
    if ((kind == Sheet || kind == Gif || kind == Sequence) && !ATarget.TagName.empty())
        parts.push_back(TranslateFmt("tag «%s»", ATarget.TagName));
    // Base without a ShownVariant adds nothing.
    switch (ATarget.Variants) {
    case TExportVariants::All: parts.push_back(Translate("tutte le varianti")); break;
    case TExportVariants::SwapTable: parts.push_back(Translate("tabella per il palette swap")); break;
    case TExportVariants::Single: parts.push_back(TranslateFmt("variante «%s»", ATarget.VariantName)); break;
    case TExportVariants::Base:
        if (!ATarget.ShownVariant.empty()) parts.push_back(TranslateFmt("colori della variante «%s»", ATarget.ShownVariant));
        break;
    }
    std::string text;
    // Parts are joined with " · ". No parts gives "": for example an Aseprite target with Base
    // variants.
    for (const std::string& part : parts) text += (text.empty() ? "" : " · ") + part;
    return text;
}

std::string ExportTargetDisplayPath(const std::string& APath, const std::string& ABaseFolder)
{
    // As the project file stores it: relative to the project's folder, and a folder of the
    // project named "~…" after "./", so that it never reads as a home folder. Linux paths share
    // one root; a relative path has none and is shown as it stands.
    const std::string shown = MakeRelativePath(APath, ABaseFolder);
    // An empty result is shown as a translated placeholder, never as a blank cell.
    return shown.empty() ? Translate("(nessun file)") : shown;
}

std::string ExportTargetListText(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                 const std::string& ABaseFolder)
{
    // A path written from a home folder is shown as written.
    const std::string shown = ATarget.Home.empty() ? ExportTargetDisplayPath(ATarget.Path, ABaseFolder) : TypedTargetPath(ATarget);
    // Kind caption and path are separated by three spaces.
    std::string text = ExportTargetKindCaption(ATarget) + "   " + shown;
    // A target whose kind the document no longer allows stays in the list, marked.
    if (!ExportKindAllowed(ADocument, ATarget.Kind)) text += "   " + Translate("(non vale per questo documento)");
    return text;
}

std::string ExportTargetsWarning(const TSpriteDocument& ADocument, const TExportTargets& ATargets)
{
    const std::vector<std::string> collisions = ExportTargetCollisions(ADocument, ATargets);
    if (collisions.empty()) return {};
    std::string text = Translate("Più destinazioni scrivono lo stesso file:");
    // File names only, without their folders.
    for (const std::string& file : collisions) text += " " + NameOnly(file);
    return text;
}

std::string ExportTargetDetail(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                               const TExportOutcome& AOutcome)
{
    std::string files;
    // The file names are separated by two spaces.
    for (const std::string& file : ExportTargetFiles(ADocument, ATarget)) files += (files.empty() ? "" : "  ") + NameOnly(file);
    std::string outcome;
    // Not run with Kept files means the user declined to replace files that were already there;
    // this text takes precedence over "not yet exported".
    if (!AOutcome.Ran && !AOutcome.Kept.empty()) {
        std::string kept;
        for (const std::string& file : AOutcome.Kept) kept += (kept.empty() ? "" : ", ") + NameOnly(file);
        outcome = TranslateFmt("Non esportata: si è scelto di tenere i file che c'erano già (%s). «Esporta ora» chiede di nuovo se sostituirli; lo chiede anche il progetto riaperto.",
                               kept);
    } else if (!AOutcome.Ran)
        outcome = Translate("Non ancora esportata in questa sessione.");
    else if (AOutcome.Ok())
        outcome = TranslatePlural("Esportata alle %s: %d file.", "Esportata alle %s: %d file.",
                                  static_cast<int64_t>(AOutcome.Files.size()), ClockText(AOutcome.Time),
                                  static_cast<int64_t>(AOutcome.Files.size()));
    else
        outcome = TranslateFmt("Non riuscita alle %s: %s", ClockText(AOutcome.Time), AOutcome.Error);
    return Translate("File:") + " " + files + "\r\n" + ExportTargetSummary(ATarget) + "\r\n" + outcome;
}

std::string NoExportTargetsText()
{
    return Translate("Nessuna destinazione. Si aggiungono qui o con la casella \"Aggiorna a ogni salvataggio\" delle finestre d'export.");
}

TExportKind DefaultNewTargetKind(const TSpriteDocument& ADocument)
{
    // The checks run in this order, so when several hold, the earlier one decides.
    if (ADocument.Kind() == TDocumentKind::Animation) return Sheet;
    if (ADocument.IsTileset()) return GodotTileset;
    if (ADocument.Sheet().IsSheet()) return SheetDocument;
    return Png;
}

} // namespace qm
