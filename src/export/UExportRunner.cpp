#include "export/UExportRunner.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

#include "algorithms/UCompositor.h"
#include "export/UExportFiles.h"
#include "export/UExportStaging.h"
#include "export/UExportWriters.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "model/UUtf8.h"

namespace qm {

TScriptExportProc ScriptExportHook;

namespace {

void SortByUtf16(std::vector<std::string>& APaths)
{
    std::sort(APaths.begin(), APaths.end(),
              [](const std::string& A, const std::string& B) { return Utf16Units(A) < Utf16Units(B); });
}

void ExportByKind(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    const TExportWriter* writer = ExportWriters().Find(ATarget.Kind);
    if (!writer)
        throw ESpriteError(
            TranslateFmt("L'esportazione «%s» non è ancora disponibile", ExportKindCaption(ATarget.Kind)));
    writer->Write(ADocument, ATarget, AOutput);
}

void RunTargetVariants(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    std::vector<TVariantRun> runs;
    std::string message;
    if (!VariantRuns(ADocument, ATarget, runs, message)) throw ESpriteError(message);
    TPalette& palette = ADocument.Palette();
    const int32_t remembered = palette.ActiveVariant();
    try {
        for (const TVariantRun& run : runs) {
            palette.SetActiveVariant(run.Variant);
            ExportByKind(ADocument, ATarget, VariantFileName(AOutput, run.Suffix));
        }
    } catch (...) {
        palette.SetActiveVariant(remembered);
        throw;
    }
    palette.SetActiveVariant(remembered);
    if (ATarget.Variants == TExportVariants::SwapTable)
        WritePaletteSwapPng(palette, VariantFileName(ChangePathExtension(AOutput, ".png"), "palette"));
}

bool IsDirectory(const std::string& APath)
{
    struct stat info {};
    return !APath.empty() && ::stat(APath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

TExportOutcome RunExportTarget(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                               int32_t AScaleOverride)
{
    TExportOutcome outcome;
    outcome.Ran = true;
    outcome.Time = std::chrono::system_clock::now();
    TExportTarget target = ATarget;
    if (AScaleOverride > 0) target.Scale = AScaleOverride;
    try {
        const std::string fileName = PathFileName(target.Path);
        if (target.Path.empty() || fileName.empty() || fileName == "." || fileName == "..")
            throw ESpriteError(Translate("La destinazione non ha un file d'uscita"));
        if (!ExportKindAllowed(ADocument, target.Kind))
            throw ESpriteError(TranslateFmt("«%s» non vale per questo documento", ExportKindCaption(target.Kind)));
        std::string destination = AFolder.empty() ? PathFolder(target.Path) : AFolder;
        if (!IsDirectory(destination)) throw ESpriteError(TranslateFmt("La cartella non esiste: %s", destination));
        // The outcome lists full paths, also for a relative path or folder.
        destination = std::filesystem::absolute(destination).lexically_normal().string();
        TStagingFolder staging(destination);
        RunTargetVariants(ADocument, target, JoinPath(staging.Path(), fileName));
        std::vector<std::string> files = staging.MoveIntoDestination();
        SortByUtf16(files);
        outcome.Files = std::move(files);
    } catch (const std::exception& error) {
        outcome.Error = error.what();
        outcome.Files.clear();
    }
    return outcome;
}

bool VariantRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, std::vector<TVariantRun>& ARuns,
                 std::string& AMessage)
{
    ARuns = {TVariantRun{}};
    if (ATarget.UsesPaletteShader()) return true;
    const TPalette& palette = ADocument.Palette();
    switch (ATarget.Variants) {
    case TExportVariants::All: {
        // Variants whose names clean to one suffix ("Fire!" and "Fire?") must not share outputs.
        std::vector<std::string> suffixes;
        for (int32_t v = 0; v < palette.VariantCount(); ++v) suffixes.push_back(SafeFileName(palette.GetVariantName(v)));
        suffixes = UniqueFileNames(suffixes);
        for (int32_t v = 0; v < palette.VariantCount(); ++v) ARuns.push_back({v, suffixes[static_cast<size_t>(v)]});
        return true;
    }
    case TExportVariants::SwapTable: ARuns.push_back({TPalette::kIndexView, "indices"}); return true;
    case TExportVariants::Single: {
        const int32_t v = palette.IndexOfVariant(ATarget.VariantName);
        if (v < 0) {
            AMessage = TranslateFmt("La variante «%s» non esiste più", ATarget.VariantName);
            return false;
        }
        ARuns = {TVariantRun{v, SafeFileName(palette.GetVariantName(v))}};
        return true;
    }
    default: return true;
    }
}

std::string VariantFileName(const std::string& APath, const std::string& ASuffix)
{
    if (ASuffix.empty()) return APath;
    return PathWithoutExtension(APath) + "_" + ASuffix + PathExtension(APath);
}

bool TargetSheetOptions(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                        TSheetExportOptions& AOptions, std::string& AMessage)
{
    AOptions = TSheetExportOptions::Default(ADocument);
    AOptions.Layout = ATarget.Layout;
    AOptions.Spacing = ATarget.Spacing;
    AOptions.Border = ATarget.Border;
    AOptions.Extrude = ATarget.Extrude;
    AOptions.Trim = ATarget.Trim;
    AOptions.Columns = ATarget.Columns > 0 ? ATarget.Columns : 1;
    AOptions.Scale = ATarget.Scale > 0 ? ATarget.Scale : 1;
    AOptions.NormalMap = TargetWantsNormalMap(ADocument, ATarget);
    AOptions.NormalYDown = ATarget.NormalYDown;
    if (ATarget.TagName.empty() || ATarget.Kind == TExportKind::GodotFrames ||
        ATarget.Kind == TExportKind::GodotAnimations)
        return true;
    // The exact tag name first; then the display name the dialogs store (the name with its
    // facing suffix), which is what a document with directions shows for its tags.
    int32_t found = -1;
    for (int32_t t = 0; t < ADocument.TagCount() && found < 0; ++t)
        if (ADocument.GetTag(t).Name() == ATarget.TagName) found = t;
    for (int32_t t = 0; t < ADocument.TagCount() && found < 0; ++t)
        if (ADocument.TagDisplayName(t) == ATarget.TagName) found = t;
    if (found < 0) {
        AMessage = TranslateFmt("Il tag «%s» non esiste più", ATarget.TagName);
        return false;
    }
    AOptions.FromFrame = ADocument.GetTag(found).FromFrame();
    AOptions.ToFrame = ADocument.GetTag(found).ToFrame();
    return true;
}

TGodotExportSettings TargetGodotSettings(const TExportTarget& ATarget, const std::string& APath)
{
    TGodotExportSettings settings = TGodotExportSettings::Default();
    settings.Folder = PathFolder(APath);
    settings.Name = PathBaseName(APath);
    settings.Scale = EffectiveScale(ATarget.Scale);
    settings.Scene = ATarget.Scene;
    settings.NormalMap = ATarget.NormalMap;
    settings.NormalYDown = ATarget.NormalYDown;
    settings.Occluders = ATarget.Occluders;
    settings.OccluderTolerance = ATarget.OccluderTolerance;
    return settings;
}

std::string UnstagedFolder(const std::string& APath)
{
    const std::string folder = PathFolder(APath);
    if (PathFileName(folder).starts_with(kStagingPrefix)) return PathFolder(folder);
    return folder;
}

bool TargetWantsNormalMap(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    return ATarget.NormalMap && HasNormalsLayer(ADocument);
}

std::vector<std::string> ExportTargetFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                           const std::string& AFolder)
{
    std::vector<std::string> files;
    if (ATarget.Path.empty()) return files;
    const std::string path = AFolder.empty() ? ATarget.Path : JoinPath(AFolder, PathFileName(ATarget.Path));
    std::vector<TVariantRun> runs;
    std::string message;
    if (!VariantRuns(ADocument, ATarget, runs, message)) return files;
    const TExportWriter* writer = ExportWriters().Find(ATarget.Kind);
    for (const TVariantRun& run : runs) {
        const std::string output = VariantFileName(path, run.Suffix);
        if (writer && writer->Files) {
            for (std::string& file : writer->Files(ADocument, ATarget, output)) files.push_back(std::move(file));
        } else {
            files.push_back(output);
        }
    }
    if (ATarget.Variants == TExportVariants::SwapTable)
        files.push_back(VariantFileName(ChangePathExtension(path, ".png"), "palette"));
    return files;
}

std::vector<std::string> ExportTargetCollisions(const TSpriteDocument& ADocument, const TExportTargets& ATargets)
{
    std::unordered_map<std::string, int32_t> firstTarget;
    std::unordered_set<std::string> reported;
    std::vector<std::string> result;
    for (int32_t t = 0; t < ATargets.Count(); ++t)
        for (const std::string& path : ExportTargetFiles(ADocument, ATargets.GetItem(t))) {
            const auto [it, added] = firstTarget.try_emplace(path, t);
            if (!added && it->second != t && reported.insert(path).second) result.push_back(path);
        }
    return result;
}

} // namespace qm
