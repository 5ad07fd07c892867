/*
 * Works out which files each export target writes: the target's path, inside a folder when one is
 * given, and its variant runs give the output paths, and the writer registered for the kind turns
 * each output path into its files, with a palette swap table added when the target's variants use
 * one. TargetRuns renames variant suffixes so that no two runs of one target write the same file.
 * ExportTargetCollisions and SharedOutputFiles compare those files across targets or outputs, and
 * ProtectedExportFile picks out a planned file that is a project file or an open document.
 */
#include "export/UExportOutputs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "export/UExportFiles.h"
#include "export/UExportRunCache.h"
#include "export/UExportWriters.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

// The files one run writes for AOutput, the run's own output path.
std::vector<std::string> RunFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    const TExportWriter* writer = ExportWriters().Find(ATarget.Kind);
    // A kind with no registered writer, or a writer with no Files function, writes the output path
    // alone.
    if (writer && writer->Files) return writer->Files(ADocument, ATarget, AOutput);
    return {AOutput};
}

std::string SwapTableFileName(const std::string& AOutput)
{
    // The swap table is named from the output path with its extension changed to ".png" and the
    // variant name "palette", whatever the target's own format.
    return VariantFileName(ChangePathExtension(AOutput, ".png"), "palette");
}

// The target's variant runs with suffixes that keep every file of the target apart: a run whose
// files meet a file an earlier run (or the swap table) writes, such as a variant "n" beside the
// base run's normal map, takes the first suffix of UniqueFileName whose files meet neither those
// nor the files the later runs write under their own names.
bool TargetRuns(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput,
                std::vector<TVariantRun>& ARuns, std::string& AMessage)
{
    // On failure VariantRuns leaves its reason in AMessage, and no suffix is checked.
    if (!VariantRuns(ADocument, ATarget, ARuns, AMessage)) return false;
    const auto filesOf = [&](const std::string& ASuffix) {
        return RunFiles(ADocument, ATarget, VariantFileName(AOutput, ASuffix));
    };
    // given holds the files already claimed by earlier runs and by the swap table; reserved holds
    // every run's files under its original suffix, so a new suffix cannot take a name a later run
    // still writes.
    std::unordered_set<std::string> given;
    std::unordered_set<std::string> reserved;
    if (ATarget.Variants == TExportVariants::SwapTable) given.insert(SwapTableFileName(AOutput));
    for (const TVariantRun& run : ARuns)
        for (std::string& file : filesOf(run.Suffix)) reserved.insert(std::move(file));
    const auto meets = [](const std::vector<std::string>& AFiles, const std::unordered_set<std::string>& ASet) {
        return std::any_of(AFiles.begin(), AFiles.end(), [&](const std::string& AFile) { return ASet.contains(AFile); });
    };
    for (TVariantRun& run : ARuns) {
        // A run with an empty suffix is never renamed, and a run whose files meet no earlier claim
        // keeps its suffix.
        if (!run.Suffix.empty() && meets(filesOf(run.Suffix), given))
            run.Suffix = UniqueFileName(run.Suffix, [&](const std::string& ASuffix) {
                const std::vector<std::string> files = filesOf(ASuffix);
                return meets(files, given) || meets(files, reserved);
            });
        // The run's files, under whatever suffix it ends with, join given so that the runs after
        // it avoid them.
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
    // A path such as "out/" or "out/.." has no file name of its own.
    if (ATarget.Path.empty() || fileName.empty() || fileName == "." || fileName == "..") return false;
    // With a folder, only the file name of the target's path is kept and its own directory is
    // dropped.
    APath = AFolder.empty() ? ATarget.Path : JoinPath(AFolder, PathFileName(ATarget.Path));
    std::string message;
    // The failure message is discarded, so callers only learn that nothing is planned.
    return TargetRuns(ADocument, ATarget, APath, ARuns, message);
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
    // The swap table comes after every run's files and is listed once per target.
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
            // firstTarget keeps the first target that plans each path, so a path is reported only
            // when another target plans it too, and only once; a target that lists the same path
            // twice is not a collision.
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

std::string ExportTargetOutputsText(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    const std::vector<std::string> outputs = ExportTargetOutputs(ADocument, ATarget);
    // Without planned runs the target's path is shown as it is; otherwise the first output appears
    // in full and each of the others by its file name alone.
    if (outputs.empty()) return ATarget.Path;
    std::string text = outputs.front();
    for (size_t i = 1; i < outputs.size(); ++i) text += ", " + PathFileName(outputs[i]);
    return text;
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
        for (const std::string& path : outputs) namedDestinations.insert(RunResolvedPath(path));
    for (size_t output = 0; output < AOutputFiles.size(); ++output)
        for (const std::string& path : AOutputFiles[output]) {
            const std::string destination = RunResolvedPath(path);
            // files keeps the first spelling seen for each destination, in the order destinations
            // first appear.
            const auto [it, added] = byDestination.try_emplace(destination, files.size());
            if (added) {
                files.push_back({path, {}});
                named.push_back(namedDestinations.contains(destination));
            }
            std::vector<int32_t>& outputs = files[it->second].Outputs;
            // Outputs are visited in ascending order, so checking the last entry keeps each list
            // ascending and free of repeats.
            if (outputs.empty() || outputs.back() != static_cast<int32_t>(output))
                outputs.push_back(static_cast<int32_t>(output));
        }
    std::vector<TSharedOutputFile> shared;
    const auto allAlike = [&](const std::vector<int32_t>& AOutputs, const std::string& APath) {
        if (!AAlike) return true;
        // This is only called for lists of two or more, so skipping the first entry is always
        // valid; each later output is compared with the first, and with no AAlike procedure every
        // output counts as alike.
        return std::all_of(AOutputs.begin() + 1, AOutputs.end(),
                           [&](int32_t AOutput) { return AAlike(AOutputs.front(), AOutput, APath); });
    };
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].Outputs.size() >= 2 && (named[i] || !allAlike(files[i].Outputs, files[i].Path)))
            shared.push_back(std::move(files[i]));
    return shared;
}

std::string ProtectedExportFile(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles,
                                const std::vector<std::string>& AOpenDocumentFiles)
{
    std::unordered_set<std::string> open;
    // The document's own file counts as open, like every non-empty entry of AOpenDocumentFiles,
    // all compared by ResolvedPath.
    if (!ADocument.FileName().empty()) open.insert(ResolvedPath(ADocument.FileName()));
    for (const std::string& file : AOpenDocumentFiles)
        if (!file.empty()) open.insert(ResolvedPath(file));
    for (const std::string& file : AFiles)
        if (HasExtension(file, ".quillmere") || open.contains(ResolvedPath(file)) || FileHoldsProject(file))
            return file;
    return {};
}

} // namespace qm
