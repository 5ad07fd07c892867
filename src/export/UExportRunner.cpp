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
#include "export/UExportRecord.h"
#include "export/UExportStaging.h"
#include "export/UTargetFolder.h"
#include "export/UExportWriters.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/UHomeFolder.h"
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

bool ContainsDestination(const std::vector<std::string>& AFiles, const std::string& ADestination)
{
    return std::any_of(AFiles.begin(), AFiles.end(),
                       [&](const std::string& AFile) { return ResolvedDestination(AFile) == ADestination; });
}

// Marks the staged files that the program itself built (among APredicted, final paths; never a
// script's) with the output and the project file, as each file will stand in ADestination.
// Answers the staged files (relative paths) that took the mark.
std::unordered_set<std::string> MarkStagedFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                const TStagingFolder& AStaging, const std::vector<std::string>& AStaged,
                                                const std::string& ADestination, const std::vector<std::string>& APredicted)
{
    std::unordered_set<std::string> marked;
    if (ADocument.FileName().empty() || ATarget.Kind == TExportKind::Script) return marked;
    std::unordered_set<std::string> built;
    for (const std::string& file : APredicted) built.insert(ResolvedDestination(file));
    for (const std::string& relative : AStaged) {
        const std::string final = JoinPath(ADestination, relative);
        if (ExportFileTakesMark(relative) && built.contains(ResolvedDestination(final)) &&
            AddExportMark(JoinPath(AStaging.Path(), relative),
                          ExportMarkText(ADocument.FileName(), ATarget, PathFolder(final))))
            marked.insert(relative);
    }
    return marked;
}

enum class TMarkOwner { Unmarked, Own, Foreign, OtherOutput };

// Whether the output a mark names, another output of the document, writes AFile alike with the
// output whose own mark is AOwn, as far as the marks tell: by their shapes
// (ExportTargetsWriteAlike), never for a script on either side (a mark does not say which
// script); a mark of the previous release says nothing of the shape: its output wrote the file
// as that release judged alike.
bool MarkWritesAlike(const TExportMark& AMark, const TExportMark& AOwn, const std::string& AFile)
{
    if (HasExtension(AFile, ".gdshader")) return true;
    const std::string script = ExportKindName(TExportKind::Script);
    if (AMark.Kind == script || AOwn.Kind == script) return false;
    return AMark.Shape.empty() || AMark.Shape == AOwn.Shape;
}

// Whether the output a mark names (of the document's project file, the mark written for
// AMarkFolder) is one of the document's other outputs that, as they run now, write the file in
// question alike with the output about to write it.
using TMarkWritesAlikeProc = std::function<bool(const TExportMark& AMark, const std::string& AMarkFolder)>;

// How the existing file AFile, which the target is about to write into AFolder, stands to it by
// AMark, written for AMarkFolder (the file's own folder for a mark in the file, the folder of
// the record that lists it): its own when the mark names this output of this project file,
// whatever its settings were, or, the file being a companion of this output and of the output
// the mark names, that output's of the same project file written alike (the atlas picture of
// the tileset exports); written otherwise by another output of the same project file; foreign
// when it names another project file.
TMarkOwner OwnerByMark(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                       const std::string& AFile, const TExportMark& AMark, const std::string& AMarkFolder,
                       const TMarkWritesAlikeProc& AWritesAlikeNow)
{
    const std::optional<TExportMark> own = ParseExportMark(ExportMarkText(ADocument.FileName(), ATarget, AMarkFolder));
    if (!own || AMark.Document != own->Document) return TMarkOwner::Foreign;
    if (SameExportOutput(AMark, *own)) return TMarkOwner::Own;
    // The output that wrote it writes it alike with this one as it runs now: its earlier bytes
    // are what this run writes for it too.
    if (AWritesAlikeNow && AWritesAlikeNow(AMark, AMarkFolder)) return TMarkOwner::Own;
    const bool companion = !ContainsDestination(ExportTargetOutputs(ADocument, ATarget, AFolder), ResolvedDestination(AFile)) &&
                           !ExportMarkNamesFile(AMark, AFile);
    if (companion && MarkWritesAlike(AMark, *own, AFile)) return TMarkOwner::Own;
    // An output is never its own other output. A mark of this output's kind and named file,
    // written where this output writes that file, is its own as the release that numbered no
    // output marked it; in another shape it may be the first output's from when that wrote
    // here, or this one's under other settings: a file it cannot tell it wrote, held as such.
    // (Another output that writes that file now is a clash before any mark is read.)
    const std::string folder = AFolder.empty() ? PathFolder(ATarget.Path) : AFolder;
    if (AMark.Kind == own->Kind && AMark.Named == own->Named &&
        ResolvedDestination(AbsolutePath(AMarkFolder)) == ResolvedDestination(AbsolutePath(folder)))
        return MarkBeforeNumberingOf(AMark, ATarget) ? TMarkOwner::Own : TMarkOwner::Unmarked;
    return TMarkOwner::OtherOutput;
}

// The path of AFile relative to AFolder (both full paths), "" when it does not lie inside.
std::string RelativeInside(const std::string& AFile, const std::string& AFolder)
{
    const std::string relative =
        std::filesystem::path(AFile).lexically_normal().lexically_relative(std::filesystem::path(AFolder).lexically_normal()).generic_string();
    return relative.empty() || relative == "." || relative.starts_with("../") || relative == ".." ? std::string() : relative;
}

// The mark that tells of another output, and the folder it was written for; the entry of the
// destination folder's record, when that is where it was found.
struct TOtherMark {
    TExportMark Mark;
    std::string Folder;
    std::string RecordEntry;
};

// How the existing file AFile stands to the target about to write it into AFolder: by the mark
// in the file; without one, its own when its runs in its own folder wrote it without a mark and
// it still holds the bytes they put there (AWritten: where the file lands -> their digest), or
// by the marks of the outputs that the folder's record lists it for, while it holds the bytes
// they wrote (its own among them first). A path alone vouches for nothing. For another output's
// file, AOther gets the mark that says so.
TMarkOwner OwnerOf(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                   const std::string& AFile, const std::unordered_map<std::string, std::string>& AWritten,
                   const TExportFolderRecord& ARecord, const TMarkWritesAlikeProc& AWritesAlikeNow, TOtherMark& AOther)
{
    const std::string file = AbsolutePath(AFile);
    if (const std::optional<TExportMark> found = ParseExportMark(ReadExportMark(file))) {
        const TExportMark mark = InCurrentSpelling(*found, ADocument.FileName(), PathFolder(file));
        AOther = {mark, PathFolder(file), std::string()};
        return OwnerByMark(ADocument, ATarget, AFolder, file, mark, PathFolder(file), AWritesAlikeNow);
    }
    if (const auto written = AWritten.find(ResolvedDestination(file));
        written != AWritten.end() && FileDigest(file) == written->second)
        return TMarkOwner::Own;
    const std::string folder = AbsolutePath(AFolder.empty() ? PathFolder(ATarget.Path) : AFolder);
    const std::string relative = RelativeInside(file, folder);
    if (relative.empty()) return TMarkOwner::Unmarked;
    TMarkOwner owner = TMarkOwner::Unmarked;
    for (const std::string& text : ARecord.MarksOf(relative)) {
        const std::optional<TExportMark> found = ParseExportMark(text);
        if (!found) continue;
        const TExportMark mark = InCurrentSpelling(*found, ADocument.FileName(), folder);
        const TMarkOwner byMark = OwnerByMark(ADocument, ATarget, AFolder, file, mark, folder, AWritesAlikeNow);
        if (byMark == TMarkOwner::Own) return byMark;
        if (byMark == TMarkOwner::OtherOutput && owner != TMarkOwner::OtherOutput) AOther = {mark, folder, text};
        if (byMark == TMarkOwner::OtherOutput || owner == TMarkOwner::Unmarked) owner = byMark;
    }
    return owner;
}

// Another output of the document as a run of the target sees it: a planned one (an enabled
// target of the document, or one of ARules.Alongside) by its target as it runs; a recorded one
// (an output the destination folder's record lists, that is neither) by what it wrote there.
struct TOtherOutput {
    std::string Kind;   // ExportKindName, or the kind a mark gives
    std::string Named;  // the file it is named for
    std::vector<std::string> Files;
    std::vector<std::string> NamedFiles;
    std::optional<TPlannedOutput> Planned;
    TExportMark Mark;         // a recorded one's
    std::string RecordEntry;  // a recorded one's mark as its entry has it
};

// Whether the file at ARelative inside AFolder (a full path) is still as the output that AMark
// names, known by what it wrote there, wrote it: it holds ADigest, the bytes that the output's
// entry of the folder's record gives (none when empty), or it carries that output's mark.
bool StillWrittenBy(const TSpriteDocument& ADocument, const TExportFolderRecord& ARecord, const std::string& AFolder,
                    const std::string& ARelative, const std::string& ADigest, const TExportMark& AMark)
{
    if (!ADigest.empty() && ARecord.Holds(ARelative, ADigest)) return true;
    const std::string file = JoinPath(AFolder, ARelative);
    const std::optional<TExportMark> in = ParseExportMark(ReadExportMark(file));
    return in && SameExportOutput(InCurrentSpelling(*in, ADocument.FileName(), PathFolder(file)), AMark);
}

// What stands in the destination folder AFolder (a full path) of an output known by what it
// wrote there (AMark, in the spelling of now): its files that are still as it wrote them, those
// its entry of the folder's record lists in the record's order, then those of AAlso (files found
// with its mark) that it does not list; and the one of them it is named for, "" when that is
// not there. What a user moves or deletes to end a clash with it.
struct TFilesThere {
    std::vector<std::string> Files;
    std::string Named;
};
TFilesThere OutputFilesThere(const TSpriteDocument& ADocument, const TExportFolderRecord& ARecord, const std::string& AFolder,
                             const TExportMark& AMark, const std::vector<std::string>& AAlso)
{
    TFilesThere there;
    std::unordered_set<std::string> listed;
    const auto add = [&](const std::string& AFile) {
        if (listed.insert(ResolvedDestination(AFile)).second) there.Files.push_back(AFile);
    };
    for (const TExportFolderRecord::TOutput& entry : ARecord.Outputs()) {
        const std::optional<TExportMark> mark = ParseExportMark(entry.Mark);
        if (!mark || InCurrentSpelling(*mark, ADocument.FileName(), AFolder) != AMark) continue;
        for (const auto& [relative, digest] : entry.Files)
            if (StillWrittenBy(ADocument, ARecord, AFolder, relative, digest, AMark)) add(JoinPath(AFolder, relative));
    }
    for (const std::string& file : AAlso) {
        const std::string relative = RelativeInside(AbsolutePath(file), AFolder);
        if (!relative.empty() && StillWrittenBy(ADocument, ARecord, AFolder, relative, "", AMark)) add(file);
    }
    if (StillWrittenBy(ADocument, ARecord, AFolder, AMark.Named, "", AMark)) add(JoinPath(AFolder, AMark.Named));
    for (const std::string& file : there.Files)
        if (PathFolder(RelativeInside(AbsolutePath(file), AFolder)).empty() && ExportMarkNamesFile(AMark, file)) {
            there.Named = file;
            break;
        }
    return there;
}

// What the document's other outputs write of the files a run of the target writes.
struct TOtherOutputWrites {
    std::vector<TOtherOutput> Outputs;
    // Where the writes land -> the outputs (indices into Outputs) that write the file too, where
    // one of the two is named for the file or they do not write it alike.
    std::unordered_map<std::string, std::vector<size_t>> Clashing;
    // Where the writes land -> the outputs (indices into Outputs) that write the file alike.
    std::unordered_map<std::string, std::vector<size_t>> Alike;
};

// The marks (written for AFolder, a full path) of the outputs that a run of the target into
// AFolder knows by their plan there: its own, and those of APlanned that write into AFolder. A
// planned output that writes elsewhere stands for nothing the folder's record lists: an output
// of the same kind and file name there (a one-off's, another console run's) is another one.
std::vector<TExportMark> PlannedHere(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                     const std::string& AFolder, const std::vector<TOtherOutput>& APlanned)
{
    std::vector<TExportMark> known;
    const std::optional<TExportMark> own = ParseExportMark(ExportMarkText(ADocument.FileName(), ATarget, AFolder));
    if (!own) return known;
    known.push_back(*own);
    const std::string here = ResolvedDestination(AFolder);
    for (const TOtherOutput& other : APlanned) {
        if (!other.Planned) continue;
        const std::string folder =
            other.Planned->Folder.empty() ? PathFolder(other.Planned->Target.Path) : other.Planned->Folder;
        if (ResolvedDestination(AbsolutePath(folder)) != here) continue;
        if (const std::optional<TExportMark> mark =
                ParseExportMark(ExportMarkText(ADocument.FileName(), other.Planned->Target, AFolder)))
            known.push_back(*mark);
    }
    return known;
}

// The document's other outputs that ARecord (of the destination folder AFolder, a full path)
// lists, that the run of the target does not know otherwise (PlannedHere): each while one of its
// files is still there as it wrote it (StillWrittenBy); once none is, nothing of it is left to
// keep. Their Named is left to the clashes, which name the file only while it is there.
void AddRecordedOutputs(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                        const TExportFolderRecord& ARecord, std::vector<TOtherOutput>& AOutputs)
{
    std::vector<TExportMark> known = PlannedHere(ADocument, ATarget, AFolder, AOutputs);
    if (known.empty()) return;
    const TExportMark own = known.front();
    for (const TExportFolderRecord::TOutput& entry : ARecord.Outputs()) {
        const std::optional<TExportMark> found = ParseExportMark(entry.Mark);
        if (!found) continue;
        const TExportMark mark = InCurrentSpelling(*found, ADocument.FileName(), AFolder);
        if (mark.Document != own.Document) continue;
        if (std::any_of(known.begin(), known.end(), [&](const TExportMark& AKnown) { return SameExportOutput(mark, AKnown); }))
            continue;
        TOtherOutput other;
        other.Kind = ExportMarkOutputKind(mark);
        other.Mark = mark;
        other.RecordEntry = entry.Mark;
        bool stands = false;
        for (const auto& [relative, digest] : entry.Files) {
            const std::string file = JoinPath(AFolder, relative);
            other.Files.push_back(file);
            if (ExportMarkNamesFile(mark, relative) && PathFolder(relative).empty()) other.NamedFiles.push_back(file);
            stands = stands || StillWrittenBy(ADocument, ARecord, AFolder, relative, digest, mark);
        }
        if (!stands) continue;
        known.push_back(mark);
        AOutputs.push_back(std::move(other));
    }
}

// Whether AStored, the document's target of the output a run of ATarget is (its kind and path),
// writes that output's files otherwise than the run: only for a one-off that does not become that
// target, with other settings than it.
bool OneOffOverStoredTarget(const TExportTarget& AStored, const TExportTarget& ATarget, const TExportWriteRules& ARules)
{
    if (!ARules.OneOff || ARules.KeepsTarget) return false;
    TExportTarget stored = AStored;
    stored.Enabled = ATarget.Enabled;
    return !stored.SameAs(ATarget);
}

// The other outputs are the document's enabled targets as they run into their own folders, but
// for those of ARules.Alongside, which stand for them as they run with this one, and the other
// outputs that the destination folder's record lists; the target's own output is none of them,
// whatever its settings.
TOtherOutputWrites OtherOutputWrites(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                     const std::string& AFolder, const std::vector<std::string>& AFiles,
                                     const TExportWriteRules& ARules, const TExportFolderRecord& ARecord)
{
    TOtherOutputWrites writes;
    const std::string own = ExportOutputKey(ATarget);
    std::unordered_set<std::string> alongside;
    const auto addPlanned = [&](const TPlannedOutput& AOther) {
        TOtherOutput other;
        other.Kind = ExportOutputKindName(AOther.Target);
        other.Files = ExportTargetFiles(ADocument, AOther.Target, AOther.Folder);
        other.NamedFiles = ExportTargetOutputs(ADocument, AOther.Target, AOther.Folder);
        other.Named = AOther.Folder.empty() ? AOther.Target.Path : JoinPath(AOther.Folder, PathFileName(AOther.Target.Path));
        other.Planned = AOther;
        writes.Outputs.push_back(std::move(other));
    };
    for (const TPlannedOutput& other : ARules.Alongside)
        if (const std::string key = ExportOutputKey(other.Target); key != own && alongside.insert(key).second) addPlanned(other);
    const TExportTargets& targets = ADocument.ExportTargets();
    for (int32_t i = 0; i < targets.Count(); ++i) {
        const TExportTarget other = targets.GetItem(i);
        const std::string key = ExportOutputKey(other);
        if (!other.Enabled || alongside.contains(key)) continue;
        // A one-off is the output of the target of its kind and path, whose files stay its own;
        // with other settings it writes them otherwise, and that target writes them back on its
        // next run, unless the one-off becomes that target.
        if (key == own && !OneOffOverStoredTarget(other, ATarget, ARules)) continue;
        addPlanned({other, std::string()});
    }
    const std::string folder = AbsolutePath(AFolder.empty() ? PathFolder(ATarget.Path) : AFolder);
    AddRecordedOutputs(ADocument, ATarget, folder, ARecord, writes.Outputs);
    // Recorded outputs are there only for a document with a project file, whose mark this is.
    const TExportMark ownMark = ParseExportMark(ExportMarkText(ADocument.FileName(), ATarget, folder)).value_or(TExportMark());
    if (writes.Outputs.empty()) return writes;
    std::unordered_set<std::string> files;
    for (const std::string& file : AFiles) files.insert(ResolvedDestination(file));
    const std::vector<std::string> named = ExportTargetOutputs(ADocument, ATarget, AFolder);
    for (size_t i = 0; i < writes.Outputs.size(); ++i) {
        const TOtherOutput& other = writes.Outputs[i];
        const auto alike = [&](int32_t, int32_t, const std::string& AFile) {
            return other.Planned ? ExportTargetsWriteAlike(ATarget, other.Planned->Target, AFile)
                                 : MarkWritesAlike(other.Mark, ownMark, AFile);
        };
        std::unordered_set<std::string> clashing;
        for (const TSharedOutputFile& file : SharedOutputFiles({AFiles, other.Files}, {named, other.NamedFiles}, alike))
            clashing.insert(ResolvedDestination(file.Path));
        for (const std::string& file : other.Files) {
            const std::string destination = ResolvedDestination(file);
            if (!files.contains(destination)) continue;
            if (clashing.contains(destination)) {
                std::vector<size_t>& users = writes.Clashing[destination];
                if (users.empty() || users.back() != i) users.push_back(i);
            }
            else writes.Alike[destination].push_back(i);
        }
    }
    return writes;
}

// The clash of AFile with AOthers (at least one), the first of them also as the clash's other output.
TOutputClash ClashOf(std::string AFile, std::vector<TClashingOutput> AOthers)
{
    TOutputClash clash;
    clash.File = std::move(AFile);
    clash.OtherKind = AOthers.front().Kind;
    clash.OtherNamed = AOthers.front().Named;
    clash.OtherPlanned = AOthers.front().Planned;
    clash.Others = std::move(AOthers);
    return clash;
}

// The files among AFiles, which a run of the target into AFolder writes, that it may not write
// under ARules: into AClashes those another output of the document writes too, otherwise or
// named for them (OtherOutputWrites), whether they exist or not, and the existing ones written
// otherwise by another output of the document; into AKept the other existing files that are not
// its own. A marked file is judged by its mark; the files its runs wrote without one
// (ExportWrites of the document) and the folder's record stand for those without one while they
// hold the bytes written. Protected files are left out: the run refuses them. AOverruled, when
// given, gets the entries of the destination folder's record that name the other outputs of
// AClashes known by that record alone (not by their plan there). AStaged, once the run has
// staged its files, gives their digests by path relative to the destination: a file that holds
// those bytes already is no clash with an output known only by what it wrote (writing it changes
// nothing of what that output left). The clashes with an output known so name its files there
// (OutputFilesThere), and the file it is named for only while that is one of them.
void HeldFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
               const std::vector<std::string>& AFiles, const TExportWriteRules& ARules, std::vector<std::string>& AKept,
               std::vector<TOutputClash>& AClashes, std::vector<std::string>* AOverruled = nullptr,
               const TRecordedFiles* AStaged = nullptr)
{
    if (ARules.ReplaceAny) return;
    const std::string folder = AFolder.empty() ? PathFolder(ATarget.Path) : AFolder;
    const std::string fullFolder = AbsolutePath(folder);
    const TExportFolderRecord record = TExportFolderRecord::Read(fullFolder);
    const auto unchanged = [&](const std::string& AFile) {
        if (!AStaged) return false;
        const auto staged = AStaged->find(RelativeInside(AbsolutePath(AFile), fullFolder));
        return staged != AStaged->end() && FileDigest(AFile) == staged->second;
    };
    // The other outputs known only by what they wrote, by the clashes with them this call adds.
    struct TRecordedClash {
        size_t Clash;  // index in AClashes
        size_t Other;  // index in that clash's Others
        TExportMark Mark;
    };
    std::vector<TRecordedClash> recorded;
    // Files of such outputs that hold what the run staged for them already.
    std::unordered_set<std::string> unchangedTheirs;
    const TOtherOutputWrites others = OtherOutputWrites(ADocument, ATarget, AFolder, AFiles, ARules, record);
    const auto plannedHere = [&](const TExportMark& AMark) {
        const std::vector<TExportMark> known = PlannedHere(ADocument, ATarget, AbsolutePath(folder), others.Outputs);
        return std::any_of(known.begin(), known.end(), [&](const TExportMark& AKnown) { return SameExportOutput(AMark, AKnown); });
    };
    const auto resolved = [](const std::vector<std::string>& AList) {
        std::unordered_set<std::string> set;
        for (const std::string& file : AList) set.insert(ResolvedDestination(file));
        return set;
    };
    const std::unordered_set<std::string> sharedAgreed = resolved(ARules.SharedAgreed);
    const std::unordered_set<std::string> agreed = resolved(ARules.Agreed);
    const auto refused = [&](const std::string& AFile) {
        return !ProtectedExportFile(ADocument, {AFile}, ARules.OpenDocumentFiles).empty() ||
               !UnreplaceableExportFile(folder, {AFile}).empty();
    };
    std::unordered_set<std::string> clashed;
    for (const std::string& file : AFiles) {
        const std::string destination = ResolvedDestination(file);
        const auto clash = others.Clashing.find(destination);
        if (clash == others.Clashing.end() || sharedAgreed.contains(destination) || refused(file) ||
            !clashed.insert(destination).second)
            continue;
        // An output known only by what it wrote is no party to the clash once the file holds
        // what the run staged for it.
        const bool same = unchanged(file);
        std::vector<TClashingOutput> users;
        std::vector<const TOtherOutput*> kept;
        for (const size_t index : clash->second) {
            const TOtherOutput& other = others.Outputs[index];
            if (!other.Planned && same) continue;
            users.push_back({other.Kind, other.Named, other.Planned.has_value()});
            kept.push_back(&other);
        }
        if (users.empty()) {
            clashed.erase(destination);
            unchangedTheirs.insert(destination);
            continue;
        }
        for (size_t k = 0; k < kept.size(); ++k) {
            if (kept[k]->Planned) continue;
            recorded.push_back({AClashes.size(), k, kept[k]->Mark});
            if (AOverruled) AOverruled->push_back(kept[k]->RecordEntry);
        }
        AClashes.push_back(ClashOf(file, std::move(users)));
    }
    std::unordered_map<std::string, std::string> written;
    for (const auto& [file, digest] : ADocument.ExportWritesOf(ATarget)) written.emplace(ResolvedDestination(file), digest);
    for (std::string& file : ForeignFilesToReplace(AFiles, {}, {})) {
        const std::string destination = ResolvedDestination(file);
        if (clashed.contains(destination) || unchangedTheirs.contains(destination) || sharedAgreed.contains(destination) ||
            refused(file))
            continue;
        const auto writesAlikeNow = [&](const TExportMark& AMark, const std::string& AMarkFolder) {
            const auto alike = others.Alike.find(destination);
            if (alike == others.Alike.end()) return false;
            return std::any_of(alike->second.begin(), alike->second.end(), [&](size_t AOther) {
                const TOtherOutput& other = others.Outputs[AOther];
                if (!other.Planned) {
                    // Recorded for the destination folder: the same project file was checked there.
                    TExportMark mark = other.Mark;
                    mark.Document = AMark.Document;
                    return SameExportOutput(AMark, mark);
                }
                const std::optional<TExportMark> mark =
                    ParseExportMark(ExportMarkText(ADocument.FileName(), other.Planned->Target, AMarkFolder));
                return mark && SameExportOutput(AMark, *mark);
            });
        };
        TOtherMark by;
        switch (OwnerOf(ADocument, ATarget, AFolder, file, written, record, writesAlikeNow, by)) {
        case TMarkOwner::Own: break;
        case TMarkOwner::Unmarked:
        case TMarkOwner::Foreign:
            if (!agreed.contains(destination)) AKept.push_back(std::move(file));
            break;
        case TMarkOwner::OtherOutput:
            if (!plannedHere(by.Mark) && unchanged(file)) break;
            clashed.insert(destination);
            recorded.push_back({AClashes.size(), 0, by.Mark});
            AClashes.push_back(ClashOf(std::move(file), {{ExportMarkOutputKind(by.Mark), JoinPath(by.Folder, by.Mark.Named), false}}));
            if (AOverruled && !by.RecordEntry.empty() && !plannedHere(by.Mark)) AOverruled->push_back(by.RecordEntry);
            break;
        }
    }
    for (size_t i = 0; i < recorded.size(); ++i) {
        const TExportMark& mark = recorded[i].Mark;
        if (std::any_of(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(i),
                        [&](const TRecordedClash& AEarlier) { return AEarlier.Mark == mark; }))
            continue;
        std::vector<std::string> found;
        for (const TRecordedClash& entry : recorded)
            if (entry.Mark == mark) found.push_back(AClashes[entry.Clash].File);
        const TFilesThere there = OutputFilesThere(ADocument, record, fullFolder, mark, found);
        for (const TRecordedClash& entry : recorded)
            if (entry.Mark == mark) {
                TOutputClash& clash = AClashes[entry.Clash];
                clash.Others[entry.Other].Named = there.Named;
                if (entry.Other == 0) clash.OtherNamed = there.Named;
                for (const std::string& file : there.Files)
                    if (std::find(clash.OtherFiles.begin(), clash.OtherFiles.end(), file) == clash.OtherFiles.end())
                        clash.OtherFiles.push_back(file);
            }
    }
}

// The entries of the destination folder's record (AFolder, a full path) that name other outputs
// whose files the run writes on the user's word (ARules: files agreed to that another output
// writes otherwise, or --overwrite): the user chose this output's files over theirs, so they
// leave the record, and the next run, of this output or another, finds the files this one wrote.
std::vector<std::string> OverruledOutputs(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                          const std::string& AFolder, const std::vector<std::string>& AFiles,
                                          const TExportWriteRules& ARules)
{
    std::vector<std::string> overruled;
    if (!ARules.ReplaceAny && ARules.SharedAgreed.empty()) return overruled;
    TExportWriteRules unasked = ARules;
    unasked.ReplaceAny = false;
    unasked.SharedAgreed.clear();
    std::vector<std::string> kept;
    std::vector<TOutputClash> clashes;
    HeldFiles(ADocument, ATarget, AFolder, AFiles, unasked, kept, clashes, &overruled);
    return overruled;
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
        destination = std::filesystem::absolute(destination).lexically_normal().string();
        const std::vector<std::string> predicted = ExportTargetFiles(ADocument, ATarget, destination);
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
        if (HoldRun(outcome, kept, clashing)) return outcome;
        TStagingFolder staging(destination);
        stagingPath = staging.Path();
        stagingDestination = destination;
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
            MarkStagedFiles(ADocument, ATarget, staging, staged, destination, predicted);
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
            RecordWrittenFiles(lock, ExportMarkText(ADocument.FileName(), ATarget, destination), digests, overruled);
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

std::string ExportTargetOutputsText(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    const std::vector<std::string> outputs = ExportTargetOutputs(ADocument, ATarget);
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

bool ExportTargetsWriteAlike(const TExportTarget& A, const TExportTarget& B, const std::string& AFile)
{
    // The palette shader's text is the same for every target that writes it.
    if (HasExtension(AFile, ".gdshader")) return true;
    // A script writes what it likes: only the same script with the same parameters writes alike.
    if ((A.Kind == TExportKind::Script || B.Kind == TExportKind::Script) &&
        (A.Kind != B.Kind || A.Script != B.Script || A.ScriptParams != B.ScriptParams))
        return false;
    return ExportWriteShape(A) == ExportWriteShape(B);
}

std::string ProtectedExportFile(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles,
                                const std::vector<std::string>& AOpenDocumentFiles)
{
    std::unordered_set<std::string> open;
    if (!ADocument.FileName().empty()) open.insert(ResolvedDestination(ADocument.FileName()));
    for (const std::string& file : AOpenDocumentFiles)
        if (!file.empty()) open.insert(ResolvedDestination(file));
    for (const std::string& file : AFiles)
        if (HasExtension(file, ".quillmere") || open.contains(ResolvedDestination(file)) || FileHoldsProject(file))
            return file;
    return {};
}

std::vector<std::string> ExportTargetForeignFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                  const std::string& AFolder, const TExportWriteRules& ARules)
{
    std::vector<std::string> foreign;
    std::vector<TOutputClash> clashing;
    HeldFiles(ADocument, ATarget, AFolder, ExportTargetFiles(ADocument, ATarget, AFolder), ARules, foreign, clashing);
    return foreign;
}

std::vector<TOutputClash> ExportTargetClashes(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                              const std::string& AFolder, const TExportWriteRules& ARules)
{
    std::vector<std::string> foreign;
    std::vector<TOutputClash> clashing;
    HeldFiles(ADocument, ATarget, AFolder, ExportTargetFiles(ADocument, ATarget, AFolder), ARules, foreign, clashing);
    return clashing;
}

std::vector<TOutputClash> ExportOutcomeClashes(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                               const std::string& AFolder, const TExportWriteRules& ARules,
                                               const TExportOutcome& AOutcome)
{
    std::vector<std::string> foreign;
    std::vector<TOutputClash> clashing;
    HeldFiles(ADocument, ATarget, AFolder, AOutcome.Clashing, ARules, foreign, clashing);
    return clashing;
}

std::string ClashingOutputText(const TOutputClash& AClash, bool AFileNameOnly)
{
    return ClashingOutputText(TClashingOutput{AClash.OtherKind, AClash.OtherNamed, AClash.OtherPlanned}, AFileNameOnly);
}

std::string ClashingOutputText(const TClashingOutput& AOutput, bool AFileNameOnly)
{
    TExportKind kind = TExportKind::Png;
    // A script's output: the caption of its kind and its script.
    const size_t script = AOutput.Kind.find(':');
    const std::string name = AOutput.Kind.substr(0, script);
    std::string caption = TryParseExportKind(name, kind) ? ExportKindCaption(kind) : name;
    if (script != std::string::npos) caption += " " + AOutput.Kind.substr(script + 1);
    if (AOutput.Named.empty()) return "«" + caption + "»";
    return "«" + caption + "» " + (AFileNameOnly ? PathFileName(AOutput.Named) : AOutput.Named);
}

std::vector<std::vector<TOutputClash>> ClashesByOutput(const std::vector<TOutputClash>& AClashes)
{
    std::vector<std::vector<TOutputClash>> groups;
    for (const TOutputClash& clash : AClashes) {
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const std::vector<TOutputClash>& AGroup) {
            return AGroup.front().OtherKind == clash.OtherKind && AGroup.front().OtherNamed == clash.OtherNamed &&
                   AGroup.front().OtherFiles == clash.OtherFiles;
        });
        if (group == groups.end()) groups.push_back({clash});
        else group->push_back(clash);
    }
    return groups;
}

std::string OutputClashesText(const std::vector<TOutputClash>& AClashes)
{
    std::string text;
    for (const std::vector<TOutputClash>& group : ClashesByOutput(AClashes)) {
        std::vector<std::string> files;
        for (const TOutputClash& clash : group) files.push_back(clash.File);
        const std::string other = ClashingOutputText(group.front());
        text += (text.empty() ? "" : "; ") +
                (files.size() == 1
                     ? TranslateFmt("%s lo scrive in un altro modo anche l'uscita %s di questo documento", PathList(files), other)
                     : TranslateFmt("%s li scrive in un altro modo anche l'uscita %s di questo documento", PathList(files), other));
        if (!group.front().OtherPlanned && !group.front().OtherFiles.empty())
            text += " " + TranslateFmt("(per chiudere il conflitto si spostano o si eliminano i file di quell'uscita: %s)",
                                       PathList(group.front().OtherFiles));
    }
    return text;
}

TTargetRunReport RunDocumentTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
                                    const TTargetRunProc& ARun, const TReplaceFilesProc& AReplace,
                                    const TExportWriteRules& ARules, const TWriteSharedFilesProc& AWriteShared)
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
    // A run that will be refused asks nothing.
    const auto refused = [&](const TExportTarget& ATarget) { return ExportRunRefused(ADocument, ATarget, ARules.OpenDocumentFiles); };
    TExportWriteRules rules = ARules;
    // Files that other outputs of the document write otherwise: written only on a word for them.
    std::vector<int32_t> sharing;
    std::vector<TOutputClash> clashes;
    for (const int32_t index : candidates) {
        const TExportTarget target = ADocument.ExportTargets().GetItem(index);
        if (colliding.contains(index) || refused(target)) continue;
        const std::vector<TOutputClash> found = ExportTargetClashes(ADocument, target, "", ARules);
        if (found.empty()) continue;
        sharing.push_back(index);
        clashes.insert(clashes.end(), found.begin(), found.end());
    }
    if (!clashes.empty() && AWriteShared && AWriteShared(clashes)) {
        for (const TOutputClash& clash : clashes) rules.SharedAgreed.push_back(clash.File);
    } else {
        for (const TOutputClash& clash : clashes) report.CollidingFiles.push_back(clash.File);
        report.CollidingFiles = UniquePaths(report.CollidingFiles);
        colliding.insert(sharing.begin(), sharing.end());
    }
    std::vector<int32_t> replacing;
    for (const int32_t index : candidates) {
        const TExportTarget target = ADocument.ExportTargets().GetItem(index);
        if (colliding.contains(index) || refused(target)) continue;
        const std::vector<std::string> foreign = ExportTargetForeignFiles(ADocument, target, "", rules);
        if (foreign.empty()) continue;
        replacing.push_back(index);
        report.KeptFiles.insert(report.KeptFiles.end(), foreign.begin(), foreign.end());
    }
    report.KeptFiles = UniquePaths(report.KeptFiles);
    if (!replacing.empty() && AReplace && AReplace(report.KeptFiles)) {
        replacing.clear();
        rules.Agreed.insert(rules.Agreed.end(), report.KeptFiles.begin(), report.KeptFiles.end());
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
