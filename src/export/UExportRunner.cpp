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
