#include "export/UExportRunner.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

#include "algorithms/UCompositor.h"
#include "export/UExportDialogRules.h"
#include "export/UExportFiles.h"
#include "export/UExportMarks.h"
#include "export/UExportStaging.h"
#include "export/UExportWriters.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "files/UFileCommands.h"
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

// Returns what the written picture lost.
TPictureLoss ExportByKind(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    const TExportWriter* writer = ExportWriters().Find(ATarget.Kind);
    if (!writer)
        throw ESpriteError(
            TranslateFmt("L'esportazione «%s» non è ancora disponibile", ExportKindCaption(ATarget.Kind)));
    if (writer->WriteCounted) return writer->WriteCounted(ADocument, ATarget, AOutput);
    writer->Write(ADocument, ATarget, AOutput);
    return {};
}

// The files one run writes for AOutput, the run's own output path.
std::vector<std::string> RunFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    const TExportWriter* writer = ExportWriters().Find(ATarget.Kind);
    if (writer && writer->Files) return writer->Files(ADocument, ATarget, AOutput);
    return {AOutput};
}

std::string SwapTableFileName(const std::string& AOutput)
{
    return VariantFileName(ChangePathExtension(AOutput, ".png"), "palette");
}

// The target's variant runs with suffixes that keep every file of the target apart: a run whose
// files meet a file an earlier run (or the swap table) writes, such as a variant "n" beside the
// base run's normal map, takes the first suffix of UniqueFileName whose files meet neither those
// nor the files the later runs write under their own names.
bool TargetRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput,
                std::vector<TVariantRun>& ARuns, std::string& AMessage)
{
    if (!VariantRuns(ADocument, ATarget, ARuns, AMessage)) return false;
    const auto filesOf = [&](const std::string& ASuffix) {
        return RunFiles(ADocument, ATarget, VariantFileName(AOutput, ASuffix));
    };
    std::unordered_set<std::string> given;
    std::unordered_set<std::string> reserved;
    if (ATarget.Variants == TExportVariants::SwapTable) given.insert(SwapTableFileName(AOutput));
    for (const TVariantRun& run : ARuns)
        for (std::string& file : filesOf(run.Suffix)) reserved.insert(std::move(file));
    const auto meets = [](const std::vector<std::string>& AFiles, const std::unordered_set<std::string>& ASet) {
        return std::any_of(AFiles.begin(), AFiles.end(), [&](const std::string& AFile) { return ASet.contains(AFile); });
    };
    for (TVariantRun& run : ARuns) {
        if (!run.Suffix.empty() && meets(filesOf(run.Suffix), given))
            run.Suffix = UniqueFileName(run.Suffix, [&](const std::string& ASuffix) {
                const std::vector<std::string> files = filesOf(ASuffix);
                return meets(files, given) || meets(files, reserved);
            });
        for (std::string& file : filesOf(run.Suffix)) given.insert(std::move(file));
    }
    return true;
}

// The target's output path (inside AFolder when one is given) and its variant runs; false when the
// target has no path or its variants cannot run.
bool PlannedRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                 std::string& APath, std::vector<TVariantRun>& ARuns)
{
    // A path without a file name of its own writes nothing: the run refuses it.
    const std::string fileName = PathFileName(ATarget.Path);
    if (ATarget.Path.empty() || fileName.empty() || fileName == "." || fileName == "..") return false;
    APath = AFolder.empty() ? ATarget.Path : JoinPath(AFolder, PathFileName(ATarget.Path));
    std::string message;
    return TargetRuns(ADocument, ATarget, APath, ARuns, message);
}

// Returns what the written pictures lost, over every run.
TPictureLoss RunTargetVariants(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    std::vector<TVariantRun> runs;
    std::string message;
    if (!TargetRuns(ADocument, ATarget, AOutput, runs, message)) throw ESpriteError(message);
    TPalette& palette = ADocument.Palette();
    const int32_t remembered = palette.ActiveVariant();
    TPictureLoss loss;
    try {
        for (const TVariantRun& run : runs) {
            palette.SetActiveVariant(run.Variant);
            loss += ExportByKind(ADocument, ATarget, VariantFileName(AOutput, run.Suffix));
        }
    } catch (...) {
        palette.SetActiveVariant(remembered);
        throw;
    }
    palette.SetActiveVariant(remembered);
    if (ATarget.Variants == TExportVariants::SwapTable) WritePaletteSwapPng(palette, SwapTableFileName(AOutput));
    return loss;
}

// Raises the refusal when one of AFiles is a project file.
void RefuseProjectFiles(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles)
{
    const std::string file = ProtectedExportFile(ADocument, AFiles);
    if (!file.empty()) throw ESpriteError(TranslateFmt("%s è un file di progetto: nessun export lo sostituisce", file));
}

// Marks every staged file whose format has room with the output and the project file, as the
// file will stand in ADestination.
void MarkStagedFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const TStagingFolder& AStaging,
                     const std::vector<std::string>& AStaged, const std::string& ADestination)
{
    if (ADocument.FileName().empty()) return;
    for (const std::string& relative : AStaged)
        if (ExportFileTakesMark(relative))
            AddExportMark(JoinPath(AStaging.Path(), relative),
                          ExportMarkText(ADocument.FileName(), ATarget.Kind, ATarget.Path,
                                         PathFolder(JoinPath(ADestination, relative))));
}

bool ContainsDestination(const std::vector<std::string>& AFiles, const std::string& ADestination)
{
    return std::any_of(AFiles.begin(), AFiles.end(),
                       [&](const std::string& AFile) { return ResolvedDestination(AFile) == ADestination; });
}

// Whether the existing file AFile, which the target is about to write, carries the mark of this
// output of this document, or, being a companion, the mark of another of the document's
// targets that writes it alike beside its own file (the atlas picture of the tileset exports).
bool MarkedAsOwn(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                 const std::string& AFile)
{
    if (ADocument.FileName().empty()) return false;
    const std::string mark = ReadExportMark(AFile);
    if (mark.empty()) return false;
    const std::string folder = PathFolder(AbsolutePath(AFile));
    if (mark == ExportMarkText(ADocument.FileName(), ATarget.Kind, ATarget.Path, folder)) return true;
    const std::string destination = ResolvedDestination(AFile);
    if (ContainsDestination(ExportTargetOutputs(ADocument, ATarget, AFolder), destination)) return false;
    const TExportTargets& targets = ADocument.ExportTargets();
    for (int32_t i = 0; i < targets.Count(); ++i) {
        const TExportTarget other = targets.GetItem(i);
        if (mark != ExportMarkText(ADocument.FileName(), other.Kind, other.Path, folder)) continue;
        if (ExportTargetsWriteAlike(ATarget, other, AFile) &&
            ContainsDestination(ExportTargetFiles(ADocument, other, AFolder), destination) &&
            !ContainsDestination(ExportTargetOutputs(ADocument, other, AFolder), destination))
            return true;
    }
    return false;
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
        RefuseProjectFiles(ADocument, ExportTargetFiles(ADocument, target, destination));
        TStagingFolder staging(destination);
        const TPictureLoss loss = RunTargetVariants(ADocument, target, JoinPath(staging.Path(), fileName));
        // A script may write files nobody predicted: what it really wrote is checked too.
        const std::vector<std::string> staged = staging.StagedFiles();
        std::vector<std::string> finals;
        for (const std::string& relative : staged) finals.push_back(JoinPath(destination, relative));
        RefuseProjectFiles(ADocument, finals);
        MarkStagedFiles(ADocument, target, staging, staged, destination);
        std::vector<std::string> files = staging.MoveIntoDestination();
        outcome.Loss = loss;
        SortByUtf16(files);
        outcome.Files = std::move(files);
        if (AFolder.empty()) RecordExportWrites(ADocument, ATarget, outcome.Files);
    } catch (const std::exception& error) {
        outcome.Error = error.what();
        outcome.Files.clear();
        outcome.Loss = {};
    }
    return outcome;
}

std::vector<std::string> ExportTargetFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                           const std::string& AFolder)
{
    std::vector<std::string> files;
    std::string path;
    std::vector<TVariantRun> runs;
    if (!PlannedRuns(ADocument, ATarget, AFolder, path, runs)) return files;
    for (const TVariantRun& run : runs)
        for (std::string& file : RunFiles(ADocument, ATarget, VariantFileName(path, run.Suffix))) files.push_back(std::move(file));
    if (ATarget.Variants == TExportVariants::SwapTable) files.push_back(SwapTableFileName(path));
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

std::vector<std::string> ExportTargetOutputs(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                             const std::string& AFolder)
{
    std::vector<std::string> outputs;
    std::string path;
    std::vector<TVariantRun> runs;
    if (!PlannedRuns(ADocument, ATarget, AFolder, path, runs)) return outputs;
    for (const TVariantRun& run : runs) outputs.push_back(VariantFileName(path, run.Suffix));
    return outputs;
}

std::vector<TSharedOutputFile> SharedOutputFiles(const std::vector<std::vector<std::string>>& AOutputFiles,
                                                 const std::vector<std::vector<std::string>>& ANamedFiles,
                                                 const TOutputsAlikeProc& AAlike)
{
    std::vector<TSharedOutputFile> files;
    std::vector<bool> named;
    std::unordered_map<std::string, size_t> byDestination;
    std::unordered_set<std::string> namedDestinations;
    for (const std::vector<std::string>& outputs : ANamedFiles)
        for (const std::string& path : outputs) namedDestinations.insert(ResolvedDestination(path));
    for (size_t output = 0; output < AOutputFiles.size(); ++output)
        for (const std::string& path : AOutputFiles[output]) {
            const std::string destination = ResolvedDestination(path);
            const auto [it, added] = byDestination.try_emplace(destination, files.size());
            if (added) {
                files.push_back({path, {}});
                named.push_back(namedDestinations.contains(destination));
            }
            std::vector<int32_t>& outputs = files[it->second].Outputs;
            if (outputs.empty() || outputs.back() != static_cast<int32_t>(output))
                outputs.push_back(static_cast<int32_t>(output));
        }
    std::vector<TSharedOutputFile> shared;
    const auto allAlike = [&](const std::vector<int32_t>& AOutputs, const std::string& APath) {
        if (!AAlike) return true;
        return std::all_of(AOutputs.begin() + 1, AOutputs.end(),
                           [&](int32_t AOutput) { return AAlike(AOutputs.front(), AOutput, APath); });
    };
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].Outputs.size() >= 2 && (named[i] || !allAlike(files[i].Outputs, files[i].Path)))
            shared.push_back(std::move(files[i]));
    return shared;
}

void RecordExportWrites(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::vector<std::string>& AFiles)
{
    std::vector<std::string> own = AFiles;
    for (const std::string& file : ADocument.ExportWritesOf(ATarget)) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) own.push_back(file);
    }
    ADocument.SetExportWritesOf(ATarget, UniquePaths(own));
}

bool ExportTargetsWriteAlike(const TExportTarget& A, const TExportTarget& B, const std::string& AFile)
{
    // The palette shader's text is the same for every target that writes it.
    if (HasExtension(AFile, ".gdshader")) return true;
    return EffectiveScale(A.Scale) == EffectiveScale(B.Scale) && A.UsesPaletteShader() == B.UsesPaletteShader() &&
           A.NormalMap == B.NormalMap && A.NormalYDown == B.NormalYDown && A.Variants == B.Variants &&
           A.VariantName == B.VariantName && A.Indexed == B.Indexed && A.Frame == B.Frame;
}

std::string ProtectedExportFile(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles)
{
    const std::string own = ADocument.FileName().empty() ? std::string() : ResolvedDestination(ADocument.FileName());
    for (const std::string& file : AFiles)
        if (HasExtension(file, ".quillmere") || (!own.empty() && ResolvedDestination(file) == own)) return file;
    return {};
}

std::vector<std::string> ExportTargetForeignFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                  const std::string& AFolder)
{
    std::vector<std::string> foreign;
    for (std::string& file :
         ForeignFilesToReplace(ExportTargetFiles(ADocument, ATarget, AFolder), {}, ADocument.ExportWritesOf(ATarget)))
        // A project file is never replaced: the run refuses it with its own message.
        if (ProtectedExportFile(ADocument, {file}).empty() && !MarkedAsOwn(ADocument, ATarget, AFolder, file))
            foreign.push_back(std::move(file));
    return foreign;
}

TTargetRunReport RunDocumentTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
                                    const TTargetRunProc& ARun, const TReplaceFilesProc& AReplace)
{
    TTargetRunReport report;
    std::vector<int32_t> candidates;
    std::vector<std::vector<std::string>> files;
    std::vector<std::vector<std::string>> named;
    const int32_t count = ADocument.ExportTargets().Count();
    for (int32_t i = 0; i < count; ++i) {
        const TExportTarget target = ADocument.ExportTargets().GetItem(i);
        if (!target.Enabled) continue;
        if (ATrust.IsHeld(ADocument, i)) {
            report.Held.push_back(i);
            continue;
        }
        candidates.push_back(i);
        files.push_back(ExportTargetFiles(ADocument, target));
        named.push_back(ExportTargetOutputs(ADocument, target));
    }
    std::unordered_set<int32_t> colliding;
    const auto alike = [&](int32_t A, int32_t B, const std::string& AFile) {
        return ExportTargetsWriteAlike(ADocument.ExportTargets().GetItem(candidates[static_cast<size_t>(A)]),
                                       ADocument.ExportTargets().GetItem(candidates[static_cast<size_t>(B)]), AFile);
    };
    for (const TSharedOutputFile& shared : SharedOutputFiles(files, named, alike)) {
        report.CollidingFiles.push_back(shared.Path);
        for (const int32_t output : shared.Outputs) colliding.insert(candidates[static_cast<size_t>(output)]);
    }
    std::vector<int32_t> replacing;
    for (const int32_t index : candidates) {
        if (colliding.contains(index)) continue;
        const std::vector<std::string> foreign = ExportTargetForeignFiles(ADocument, ADocument.ExportTargets().GetItem(index));
        if (foreign.empty()) continue;
        replacing.push_back(index);
        report.KeptFiles.insert(report.KeptFiles.end(), foreign.begin(), foreign.end());
    }
    report.KeptFiles = UniquePaths(report.KeptFiles);
    if (!replacing.empty() && AReplace && AReplace(report.KeptFiles)) {
        replacing.clear();
        report.KeptFiles.clear();
    }
    const std::unordered_set<int32_t> kept(replacing.begin(), replacing.end());
    for (const int32_t index : candidates) {
        if (colliding.contains(index)) {
            report.Colliding.push_back(index);
            continue;
        }
        if (kept.contains(index)) {
            report.Kept.push_back(index);
            continue;
        }
        const TExportTarget target = ADocument.ExportTargets().GetItem(index);
        const TExportOutcome outcome = ARun ? ARun(target) : RunExportTarget(ADocument, target);
        if (outcome.Ok()) {
            ++report.Succeeded;
            report.Loss += outcome.Loss;
        } else {
            ++report.Failed;
            report.LastError = outcome.Error;
        }
    }
    return report;
}

} // namespace qm
