/*
 * Converts a document's export targets to and from the "exports" array. Writing, each target
 * becomes an object holding the keys every kind has, then only the keys its kind reads back, with
 * its path stored from its home folder or relative to the project's folder, and the files its last
 * run wrote are appended as "written". Reading starts each element from its kind's defaults and
 * clamps numbers into range. It collects each element's written files alongside, and attaches them
 * only after DistinguishOutputs has renumbered the outputs, because the write map is keyed by
 * ExportOutputKey of the final targets.
 */
#include "files/UProjectExports.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "algorithms/UOccluders.h"
#include "model/UExportTargets.h"
#include "model/UHomeFolder.h"
#include "model/UStoredPath.h"

namespace qm {

namespace {

// The kinds whose elements carry the sheet group of keys in TargetToJson: tag, layout, columns,
// spacing, border, extrude, trim and, when set, normalMap.
bool HasSheetKeys(TExportKind AKind)
{
    return AKind == TExportKind::Sheet || AKind == TExportKind::GodotFrames || AKind == TExportKind::GodotPalette ||
           AKind == TExportKind::GodotAnimations;
}

// A path written from a home folder stays so ("~/…", "~name/…"), whoever reads it and
// wherever the project goes; any other relative to the project's folder.
std::string StoredTargetPath(const TExportTarget& ATarget, const std::string& ABaseFolder)
{
    // Home is the prefix the path was read with. A path still spelt with "~" goes back unchanged.
    // Otherwise HomeRelativePath tries to express it below that home folder, and an empty result
    // falls through to the project-relative form.
    if (!ATarget.Home.empty()) {
        if (ATarget.Path.starts_with('~')) return ATarget.Path;
        if (std::string homeForm = HomeRelativePath(ATarget.Path, ATarget.Home); !homeForm.empty()) return homeForm;
    }
    return MakeRelativePath(ATarget.Path, ABaseFolder);
}

// TJson is ordered, so the order of assignments here is the order in the file. Kind, enabled, path
// and scale are written for every target, and each later group only for the kinds listed in its
// test: a Gif target, for example, gets "tag" but none of the sheet keys.
TJson TargetToJson(const TExportTarget& ATarget, const std::string& ABaseFolder)
{
    TJson item = TJson::object();
    const TExportKind kind = ATarget.Kind;
    item["kind"] = ExportKindName(kind);
    item["enabled"] = ATarget.Enabled;
    item["path"] = PathToStoredText(StoredTargetPath(ATarget, ABaseFolder));
    item["scale"] = ATarget.Scale;
    if (kind == TExportKind::Png) {
        item["frame"] = ATarget.Frame;
        item["indexed"] = ATarget.Indexed;
    }
    if (HasSheetKeys(kind)) {
        item["tag"] = ATarget.TagName;
        item["layout"] = ExportSheetLayoutName(ATarget.Layout);
        item["columns"] = ATarget.Columns;
        item["spacing"] = ATarget.Spacing;
        item["border"] = ATarget.Border;
        item["extrude"] = ATarget.Extrude;
        item["trim"] = ATarget.Trim;
        // An absent key means no normal map. The reader treats any non-empty text as on and only
        // "down" as Y-down, so these two texts round-trip both flags.
        if (ATarget.NormalMap) item["normalMap"] = ATarget.NormalYDown ? "down" : "up";
    }
    if (kind == TExportKind::Gif || kind == TExportKind::Sequence) item["tag"] = ATarget.TagName;
    if (kind == TExportKind::GodotTileset || kind == TExportKind::Tiled) item["scene"] = ATarget.Scene;
    if (kind == TExportKind::Script) {
        item["script"] = ATarget.Script;
        // Parsing with exceptions off yields a discarded value for bad text, which is not an
        // object, so malformed or non-object ScriptParams are left out of the file instead of
        // failing the save.
        const TJson params = TJson::parse(ATarget.ScriptParams, nullptr, false);
        if (params.is_object()) item["scriptParams"] = params;
    }
    if (kind == TExportKind::GodotPalette) item["scene"] = ATarget.Scene;
    if ((kind == TExportKind::GodotTileset || kind == TExportKind::GodotAnimations) &&
        ATarget.Occluders != TOccluderSource::None) {
        item["occluders"] = OccluderSourceText(ATarget.Occluders);
        // A zero tolerance is omitted; the reader defaults it to 0 and clamps to 0..16.
        if (ATarget.OccluderTolerance > 0) item["occluderTolerance"] = ATarget.OccluderTolerance;
    }
    if (kind == TExportKind::GodotAnimations) {
        if (ATarget.AnimBoxes) item["boxes"] = true;
        if (ATarget.AnimPoints) item["points"] = true;
        if (ATarget.AnimEvents) item["events"] = true;
    }
    // GodotPalette targets never store "paletteShader"; for the other kinds it is written as true.
    // Cycles are written for any kind that uses the shader and has them.
    if (ATarget.UsesPaletteShader()) {
        if (kind != TExportKind::GodotPalette) item["paletteShader"] = true;
        if (!ATarget.Cycles.empty()) {
            TJson cycles = TJson::array();
            for (const TPaletteCycle& cycle : ATarget.Cycles) cycles.push_back(TJson{{"group", cycle.Group}, {"ms", cycle.Ms}});
            item["cycles"] = std::move(cycles);
        }
    }
    // Base is the default and writes no key. The variant name is stored only for Single, and
    // shownVariant only with Base, matching the reader, which reads it only in that case.
    if (ATarget.Variants != TExportVariants::Base) {
        item["variants"] = ExportVariantsName(ATarget.Variants);
        if (ATarget.Variants == TExportVariants::Single) item["variant"] = ATarget.VariantName;
    } else if (!ATarget.ShownVariant.empty()) {
        item["shownVariant"] = ATarget.ShownVariant;
    }
    // Which of the targets of one kind and file name this one is, when it is not the first.
    if (ATarget.Output > 1) item["output"] = ATarget.Output;
    return item;
}

// Starts from the kind's defaults and reads every key whatever the kind, each missing or mistyped
// key keeping the default the Read call names. Scale is clamped to 1..64, so a stored 100 reads as
// 64 and a 0 as 1. Frame, columns, spacing, border and extrude below 0 become 0.
TExportTarget TargetFromJson(TExportKind AKind, const TJson& AItem, const std::string& ABaseFolder)
{
    TExportTarget target = TExportTarget::Default(AKind);
    target.Enabled = ReadBool(AItem, "enabled", true);
    const std::string path = PathFromStoredText(ReadString(AItem, "path"));
    target.Path = ResolvePath(path, ABaseFolder);
    // The home folder it was written from, known here or not; "~.png" alone placed in the
    // project's folder is a file's name.
    if (const std::string prefix = HomePrefix(path);
        !prefix.empty() && (path.find('/') != std::string::npos || !HomeFolderOf(prefix.substr(1)).empty()))
        target.Home = prefix;
    target.Scale = std::clamp(ReadInt(AItem, "scale", 1), 1, 64);
    target.Frame = std::max(ReadInt(AItem, "frame", 0), 0);
    target.Indexed = ReadBool(AItem, "indexed", false);
    target.TagName = ReadString(AItem, "tag");
    // TryParse... leaves the default from TExportTarget::Default when the text is missing or
    // unknown; the same holds for occluders and variants below.
    TryParseExportSheetLayout(ReadString(AItem, "layout"), target.Layout);
    target.Columns = std::max(ReadInt(AItem, "columns", 0), 0);
    target.Spacing = std::max(ReadInt(AItem, "spacing", 0), 0);
    target.Border = std::max(ReadInt(AItem, "border", 0), 0);
    target.Extrude = std::max(ReadInt(AItem, "extrude", 0), 0);
    target.Trim = ReadBool(AItem, "trim", false);
    const std::string normalMap = ReadString(AItem, "normalMap");
    target.NormalMap = !normalMap.empty();
    target.NormalYDown = normalMap == "down";
    // A missing "scene" reads as true.
    target.Scene = ReadBool(AItem, "scene", true);
    target.Script = ReadString(AItem, "script");
    if (const TJson* params = FindObject(AItem, "scriptParams")) target.ScriptParams = CompactJson(*params);
    TryOccluderSourceFromText(ReadString(AItem, "occluders"), target.Occluders);
    target.OccluderTolerance = std::clamp(ReadInt(AItem, "occluderTolerance", 0), 0, 16);
    target.AnimBoxes = ReadBool(AItem, "boxes", false);
    target.AnimPoints = ReadBool(AItem, "points", false);
    target.AnimEvents = ReadBool(AItem, "events", false);
    target.PaletteShader = ReadBool(AItem, "paletteShader", false);
    // Elements that are not objects and cycles with an empty group are skipped. The "ms" value is
    // read with default 0 and not clamped.
    if (const TJson* cycles = FindArray(AItem, "cycles")) {
        for (const TJson& element : *cycles) {
            if (!element.is_object()) continue;
            TPaletteCycle cycle{ReadString(element, "group"), ReadInt(element, "ms", 0)};
            if (!cycle.Group.empty()) target.Cycles.push_back(std::move(cycle));
        }
    }
    TryParseExportVariants(ReadString(AItem, "variants"), target.Variants);
    target.VariantName = ReadString(AItem, "variant");
    if (target.Variants == TExportVariants::Base) target.ShownVariant = ReadString(AItem, "shownVariant");
    // Numbers that repeat or are below 1 are made distinct when the list is complete.
    target.Output = ReadInt(AItem, "output", 1);
    return target;
}

} // namespace

// Each target is looked up in AWrites by its ExportOutputKey. A missing or empty list writes no
// "written" key. Each file is stored relative to ABaseFolder beside its digest.
TJson ExportTargetsToJson(const TExportTargets& ATargets, const std::string& ABaseFolder, const TExportWrites* AWrites)
{
    TJson result = TJson::array();
    for (int32_t i = 0; i < ATargets.Count(); ++i) {
        const TExportTarget target = ATargets.GetItem(i);
        TJson item = TargetToJson(target, ABaseFolder);
        if (AWrites)
            if (const auto found = AWrites->find(ExportOutputKey(target)); found != AWrites->end() && !found->second.empty()) {
                TJson written = TJson::array();
                for (const auto& [file, digest] : found->second)
                    written.push_back(TJson{{"path", PathToStoredText(MakeRelativePath(file, ABaseFolder))}, {"sha256", digest}});
                item["written"] = std::move(written);
            }
        result.push_back(std::move(item));
    }
    return result;
}

// The "written" lists are gathered in a vector that gets one entry, possibly empty, per target
// added, so entry i still belongs to target i after skipped elements. A non-object element throws
// from AsObject after ATargets has already been cleared and partly filled.
void ExportTargetsFromJson(const TJson& AArray, TExportTargets& ATargets, const std::string& ABaseFolder,
                           TExportWrites* AWrites)
{
    ATargets.Clear();
    std::vector<TWrittenFiles> written;
    for (const TJson& element : AArray) {
        const TJson& item = AsObject(element);
        TExportKind kind = TExportKind::Png;
        // An unknown kind is skipped before Add and before its written entry is made, which keeps
        // both sequences aligned.
        if (!TryParseExportKind(ReadString(item, "kind"), kind)) continue;
        ATargets.Add(TargetFromJson(kind, item, ABaseFolder));
        TWrittenFiles& files = written.emplace_back();
        // Only a path with the digest of its bytes vouches for a file: a bare path (an earlier
        // release's list) says nothing of what the file holds now.
        if (const TJson* list = AWrites ? FindArray(item, "written") : nullptr)
            for (const TJson& file : *list) {
                if (!file.is_object()) continue;
                const auto path = file.find("path");
                const auto digest = file.find("sha256");
                // A file counts only with a non-empty string path and a string digest that
                // IsFileDigestText accepts; any other entry, including a bare path string, is
                // passed by.
                if (path == file.end() || !path->is_string() || path->get<std::string>().empty() || digest == file.end() ||
                    !digest->is_string() || !IsFileDigestText(digest->get<std::string>()))
                    continue;
                files.emplace(ResolvePath(PathFromStoredText(path->get<std::string>()), ABaseFolder), digest->get<std::string>());
            }
    }
    // The written lists belong to the outputs as they stand once told apart.
    ATargets.DistinguishOutputs();
    // Only targets with files set their key in AWrites, replacing any list already there. Entries
    // of AWrites under other keys are left as they were.
    for (int32_t i = 0; i < ATargets.Count(); ++i)
        if (AWrites && !written[static_cast<size_t>(i)].empty())
            (*AWrites)[ExportOutputKey(ATargets.GetItem(i))] = std::move(written[static_cast<size_t>(i)]);
}

} // namespace qm
