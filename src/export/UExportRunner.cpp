#include "export/UExportRunner.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>

#include "algorithms/UCompositor.h"
#include "export/UExportDialogRules.h"
#include "export/UExportFiles.h"
#include "export/UExportMarks.h"
#include "export/UExportOutputs.h"
#include "export/UExportRecord.h"
#include "export/UExportRunCache.h"
#include "export/UExportStaging.h"
#include "export/UTargetFolder.h"
#include "export/UExportWriters.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/UHomeFolder.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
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

// Shows the colours of a run in the document's palette while it lives, and the colours shown
// before it afterwards, also when a writer raises.
class TRunColours {
public:
    explicit TRunColours(TPalette& APalette) : FPalette(APalette), FRemembered(APalette.ActiveVariant()) {}
    ~TRunColours() { FPalette.SetActiveVariant(FRemembered); }
    TRunColours(const TRunColours&) = delete;
    TRunColours& operator=(const TRunColours&) = delete;
    void Show(const TVariantRun& ARun) { FPalette.SetActiveVariant(ARun.Variant); }

private:
    TPalette& FPalette;
    const int32_t FRemembered;
};

// Returns what the written pictures lost, over every run: each run writes its own colours,
// whichever the palette shows.
TPictureLoss RunTargetVariants(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)
{
    std::vector<TVariantRun> runs;
    std::string message;
    if (!TargetRuns(ADocument, ATarget, AOutput, runs, message)) throw ESpriteError(message);
    TPalette& palette = ADocument.Palette();
    TPictureLoss loss;
    {
        TRunColours colours(palette);
        for (const TVariantRun& run : runs) {
            colours.Show(run);
            loss += ExportByKind(ADocument, ATarget, VariantFileName(AOutput, run.Suffix));
        }
    }
    if (ATarget.Variants == TExportVariants::SwapTable) WritePaletteSwapPng(palette, SwapTableFileName(AOutput));
    return loss;
}

// Raises the refusal when one of AFiles is protected.
void RefuseProtectedFiles(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles,
                          const TExportWriteRules& ARules)
{
    const std::string file = ProtectedExportFile(ADocument, AFiles, ARules.OpenDocumentFiles);
    if (!file.empty()) throw ESpriteError(ExportRefusalText(file));
}

// The folder from which the marks of a run into ADestination spell the project file: the folder
// of the stored target the run writes as (ATarget itself, or the target whose output a one-off
// is) when ADestination really is that folder, however the run reached it (a link on the way,
// --out spelt otherwise), so that the runs through every path write the bytes the run in place
// writes; any other folder (a one-off of a kind no target has, a subfolder given by --out) as it
// really is, for the same reason.
std::string MarkFolder(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& ADestination)
{
    const int32_t stored = StoredTargetOf(ADocument.ExportTargets(), ATarget);
    if (stored < 0) return RunResolvedPath(ADestination);
    const std::filesystem::path own(PathFolder(ADocument.ExportTargets().GetItem(stored).Path));
    if (!own.is_absolute() || !RunSameFolder(own.string(), ADestination)) return RunResolvedPath(ADestination);
    return own.lexically_normal().string();
}

// Marks the staged files that the program itself built (among APredicted, final paths; never a
// script's) with the output and the project file, as each file will stand in ADestination, which
// is AMarkFolder (MarkFolder): a file spells the project file from its own folder there, that of a
// subfolder from the subfolder of AMarkFolder. Answers the staged files (relative paths) that
// took the mark.
std::unordered_set<std::string> MarkStagedFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                const TStagingFolder& AStaging, const std::vector<std::string>& AStaged,
                                                const std::string& ADestination, const std::string& AMarkFolder,
                                                const std::vector<std::string>& APredicted)
{
    std::unordered_set<std::string> marked;
    if (ADocument.FileName().empty() || ATarget.Kind == TExportKind::Script) return marked;
    std::unordered_set<std::string> built;
    for (const std::string& file : APredicted) built.insert(RunResolvedPath(file));
    for (const std::string& relative : AStaged) {
        const std::string final = JoinPath(ADestination, relative);
        const std::string folder = PathFolder(relative);
        if (ExportFileTakesMark(relative) && built.contains(RunResolvedPath(final)) &&
            AddExportMark(JoinPath(AStaging.Path(), relative),
                          ExportMarkText(ADocument.FileName(), ATarget, folder.empty() ? AMarkFolder : JoinPath(AMarkFolder, folder))))
            marked.insert(relative);
    }
    return marked;
}

// Fills the outcome of a run held for AKept and AClashes; false when there is nothing to hold.
bool HoldRun(TExportOutcome& AOutcome, std::vector<std::string>& AKept, std::vector<TOutputClash>& AClashes)
{
    if (AKept.empty() && AClashes.empty()) return false;
    AOutcome.Error = !AClashes.empty() ? OutputClashesText(AClashes)
                                       : TranslateFmt("Sostituirebbe file che non ha scritto: %s", PathList(AKept));
    AOutcome.Kept = std::move(AKept);
    AOutcome.Clashing.clear();
    for (TOutputClash& clash : AClashes) AOutcome.Clashing.push_back(std::move(clash.File));
    return true;
}

bool IsDirectory(const std::string& APath)
{
    struct stat info {};
    return !APath.empty() && ::stat(APath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A relative target path is the project folder's: a document with no project file has none to
// write into, and never the folder the program started in.
bool RelativeTargetPath(const TExportTarget& ATarget)
{
    return !ATarget.Path.empty() && std::filesystem::path(ATarget.Path).is_relative();
}

void RefuseRelativeTargetPath(const TExportTarget& ATarget)
{
    // A home folder this computer does not know ("~name/…" read from a project file).
    if (const std::string unknown = UnknownHomeText(ATarget.Path); !unknown.empty()) throw ESpriteError(unknown);
    if (RelativeTargetPath(ATarget))
        throw ESpriteError(TranslateFmt("Il percorso «%s» è relativo alla cartella del progetto: salva prima il documento", ATarget.Path));
}

} // namespace

TExportOutcome WriteExport(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                           const TExportWriteRules& ARules, const TStagedWriteProc& AWrite)
{
    // The paths the run's looks ask about are resolved once (within the run that holds this one).
    const TExportRunScope scope;
    TExportOutcome outcome;
    outcome.Ran = true;
    outcome.Time = std::chrono::system_clock::now();
    // Once the staging folder is made: its path and the destination's, for the failures' texts.
    std::string stagingPath, stagingDestination;
    try {
        const std::string fileName = PathFileName(ATarget.Path);
        if (ATarget.Path.empty() || fileName.empty() || fileName == "." || fileName == "..")
            throw ESpriteError(Translate("La destinazione non ha un file d'uscita"));
        if (!ARules.OneOff && !ExportKindAllowed(ADocument, ATarget.Kind))
            throw ESpriteError(TranslateFmt("«%s» non vale per questo documento", ExportKindCaption(ATarget.Kind)));
        if (AFolder.empty()) RefuseRelativeTargetPath(ATarget);
        std::string destination = AFolder.empty() ? PathFolder(ATarget.Path) : AFolder;
        // A target's own folder missing inside the project's folder is made, as --out's is.
        if (AFolder.empty()) MakeTargetFolderInProject(ADocument.FileName(), destination);
        if (!IsDirectory(destination)) throw ESpriteError(TranslateFmt("La cartella non esiste: %s", destination));
        // The outcome lists full paths, also for a relative path or folder.
        destination = FullPath(destination);
        const std::vector<std::string> predicted = ExportTargetFiles(ADocument, ATarget, destination);
        const std::string markFolder = MarkFolder(ADocument, ATarget, destination);
        RefuseProtectedFiles(ADocument, predicted, ARules);
        RefuseUnreplaceableExportFiles(destination, predicted);
        std::vector<std::string> kept;
        std::vector<TOutputClash> clashing;
        {
            // Another run into the folder is never seen half way: its files are in place and
            // recorded, or not there yet.
            const TExportFolderLock lock(destination);
            HeldFiles(ADocument, ATarget, destination, predicted, ARules, kept, clashing);
        }
        // A clash with outputs known only by what they wrote waits for the bytes the run stages:
        // a file that holds them already is no clash with those outputs.
        clashing = ClashesBeforeStaging(std::move(clashing));
        if (HoldRun(outcome, kept, clashing)) return outcome;
        TStagingFolder staging(destination);
        stagingPath = staging.Path();
        stagingDestination = destination;
        // A script may never come back (the console then ends at once): what the run's earlier
        // outputs left for its end is recorded before it starts.
        if (ATarget.Kind == TExportKind::Script) FlushRunRecords();
        TPictureLoss loss;
        try {
            loss = AWrite(JoinPath(staging.Path(), fileName));
        } catch (const std::exception&) {
            // A writer that failed because the folder went is told as that.
            staging.CheckInPlace();
            throw;
        }
        // Only what reaches the destination is reported: nothing when its folder went meanwhile.
        staging.CheckInPlace();
        // A script may write files nobody predicted: what it really wrote is checked too.
        const std::vector<std::string> staged = staging.StagedFiles();
        // A writer of the program that wrote none of its files is a fault, never a success (a
        // script decides what it writes, nothing included).
        if (staged.empty() && ATarget.Kind != TExportKind::Script)
            throw ESpriteError(TranslateFmt("L'export non ha scritto nessun file in %s", destination));
        std::vector<std::string> finals;
        for (const std::string& relative : staged) finals.push_back(JoinPath(destination, relative));
        // In the order the outcome lists files: what holds the run names them so.
        SortByUtf16(finals);
        RefuseProtectedFiles(ADocument, finals, ARules);
        const std::unordered_set<std::string> marked =
            MarkStagedFiles(ADocument, ATarget, staging, staged, destination, markFolder, predicted);
        // The bytes written: what the folder's record keeps of every file, and what stands for
        // the files that took no mark.
        TRecordedFiles digests, unmarked;
        for (const std::string& relative : staged)
            if (std::string digest = FileDigest(JoinPath(staging.Path(), relative)); !digest.empty()) {
                if (!marked.contains(relative)) unmarked.emplace(relative, digest);
                digests.emplace(relative, std::move(digest));
            }
        std::vector<std::string> files;
        {
            // From the look at what the run replaces until its files are in place and recorded,
            // no other run into the folder looks or writes: a run started beside this one finds
            // these files as their record says, and this run finds another's the same way.
            const TExportFolderLock lock(destination);
            HeldFiles(ADocument, ATarget, destination, finals, ARules, kept, clashing, nullptr, &digests);
            if (HoldRun(outcome, kept, clashing)) return outcome;
            const std::vector<std::string> overruled = OverruledOutputs(ADocument, ATarget, destination, finals, ARules);
            files = staging.MoveIntoDestination();
            RecordWrittenFiles(lock, ExportMarkText(ADocument.FileName(), ATarget, markFolder), digests, overruled,
                               {ADocument.FileName(), destination}, unmarked.empty());
        }
        outcome.Loss = loss;
        SortByUtf16(files);
        outcome.Files = std::move(files);
        if (AFolder.empty()) {
            TWrittenFiles written;
            for (const auto& [relative, digest] : unmarked) written.emplace(JoinPath(destination, relative), digest);
            RecordExportWrites(ADocument, ATarget, written);
        }
    } catch (const std::exception& error) {
        outcome.Error = ShownAtDestination(error.what(), stagingPath, stagingDestination);
        outcome.Files.clear();
        outcome.Loss = {};
    }
    return outcome;
}

TExportOutcome RunExportTarget(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                               int32_t AScaleOverride, const TExportWriteRules& ARules)
{
    TExportTarget target = ATarget;
    if (AScaleOverride > 0) target.Scale = AScaleOverride;
    return WriteExport(ADocument, target, AFolder, ARules, [&](const std::string& AStagedOutput) {
        return RunTargetVariants(ADocument, target, AStagedOutput);
    });
}

TPictureLoss WriteInTargetColours(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AStagedOutput,
                                  const TStagedWriteProc& AWrite)
{
    std::vector<TVariantRun> runs;
    std::string message;
    if (!VariantRuns(ADocument, ATarget, runs, message)) throw ESpriteError(message);
    TRunColours colours(ADocument.Palette());
    colours.Show(runs.front());
    return AWrite(AStagedOutput);
}

bool ExportRunRefused(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                      const std::vector<std::string>& AOpenDocumentFiles)
{
    if (RelativeTargetPath(ATarget)) return true;
    const std::vector<std::string> predicted = ExportTargetFiles(ADocument, ATarget);
    return !ProtectedExportFile(ADocument, predicted, AOpenDocumentFiles).empty() ||
           !UnreplaceableExportFile(PathFolder(ATarget.Path), predicted).empty();
}

void RecordExportWrites(TSpriteDocument& ADocument, const TExportTarget& ATarget, const TWrittenFiles& AFiles)
{
    TWrittenFiles own = AFiles;
    for (const auto& [file, digest] : ADocument.ExportWritesOf(ATarget))
        if (!own.contains(file) && FileDigest(file) == digest) own.emplace(file, digest);
    ADocument.SetExportWritesOf(ATarget, std::move(own));
}

TTargetRunReport RunDocumentTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
                                    const TTargetRunProc& ARun, const TReplaceFilesProc& AReplace,
                                    const TExportWriteRules& ARules, const TWriteSharedFilesProc& AWriteShared)
{
    // One run of the document's targets: the paths their looks and runs ask about are resolved
    // once, but for the answers of before a question to the user, who may move folders meanwhile.
    std::optional<TExportRunScope> scope(std::in_place);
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
    // A run that will be refused asks nothing.
    const auto refused = [&](const TExportTarget& ATarget) { return ExportRunRefused(ADocument, ATarget, ARules.OpenDocumentFiles); };
    TExportWriteRules rules = ARules;
    // Files that other outputs of the document write otherwise: written only on a word for them.
    std::vector<int32_t> sharing;
    std::vector<TOutputClash> clashes;
    for (const int32_t index : candidates) {
        const TExportTarget target = ADocument.ExportTargets().GetItem(index);
        if (colliding.contains(index) || refused(target)) continue;
        std::vector<TOutputClash> found = ExportTargetClashes(ADocument, target, "", ARules);
        // With nobody to ask, a clash with outputs known only by what they wrote is left to the
        // run, which writes when the files hold its bytes already and is held otherwise.
        if (!AWriteShared) found = ClashesBeforeStaging(std::move(found));
        if (found.empty()) continue;
        sharing.push_back(index);
        clashes.insert(clashes.end(), found.begin(), found.end());
    }
    scope.reset();
    const bool writeShared = !clashes.empty() && AWriteShared && AWriteShared(clashes);
    scope.emplace();
    if (writeShared) {
        for (const TOutputClash& clash : clashes) rules.SharedAgreed.push_back(clash.File);
    } else {
        for (const TOutputClash& clash : clashes) report.CollidingFiles.push_back(clash.File);
        report.CollidingFiles = UniquePaths(report.CollidingFiles);
        colliding.insert(sharing.begin(), sharing.end());
    }
    // Existing files the targets did not write: a target that would replace one the user has
    // said no to already is kept without asking again; the files of the others are asked about
    // once, all together.
    std::unordered_set<int32_t> kept, asking;
    std::vector<std::pair<int32_t, std::vector<std::string>>> replacing;
    std::vector<std::string> asked;
    for (const int32_t index : candidates) {
        const TExportTarget target = ADocument.ExportTargets().GetItem(index);
        if (colliding.contains(index) || refused(target)) continue;
        std::vector<std::string> foreign = ExportTargetForeignFiles(ADocument, target, "", rules);
        if (foreign.empty()) continue;
        if (std::none_of(foreign.begin(), foreign.end(), [&](const std::string& AFile) { return ATrust.KeepsExisting(AFile); })) {
            asking.insert(index);
            asked.insert(asked.end(), foreign.begin(), foreign.end());
        }
        replacing.emplace_back(index, std::move(foreign));
    }
    asked = UniquePaths(asked);
    scope.reset();
    const bool agreed = !asked.empty() && AReplace && AReplace(asked);
    scope.emplace();
    if (agreed) rules.Agreed.insert(rules.Agreed.end(), asked.begin(), asked.end());
    for (const auto& [index, foreign] : replacing) {
        if (agreed && asking.contains(index)) continue;
        kept.insert(index);
        report.KeptFiles.insert(report.KeptFiles.end(), foreign.begin(), foreign.end());
    }
    report.KeptFiles = UniquePaths(report.KeptFiles);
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
        const TExportOutcome outcome = ARun ? ARun(target, rules) : RunExportTarget(ADocument, target, "", 0, rules);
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
