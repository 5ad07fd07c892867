#include "export/UFileOwnership.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "export/UExportFiles.h"
#include "export/UExportDialogRules.h"
#include "export/UExportMarks.h"
#include "export/UExportOutputs.h"
#include "export/UExportKinds.h"
#include "export/UExportRecord.h"
#include "export/UExportRunCache.h"
#include "export/UExportStaging.h"
#include "export/UExportTargetOptions.h"
#include "files/UFileCommands.h"
#include "model/ULocalization.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// Whether two target paths name one file where the writes land: the same file name in the same
// folder, links followed (a link where a file goes is refused by every run); relative paths, whose
// folder is not known yet, only as written.
bool SameNamedFile(const std::string& A, const std::string& B)
{
    if (A == B) return true;
    if (PathFileName(A) != PathFileName(B) || std::filesystem::path(A).is_relative() || std::filesystem::path(B).is_relative())
        return false;
    return RunSameFolder(PathFolder(A), PathFolder(B));
}

bool ContainsDestination(const std::vector<std::string>& AFiles, const std::string& ADestination)
{
    return std::any_of(AFiles.begin(), AFiles.end(),
                       [&](const std::string& AFile) { return RunResolvedPath(AFile) == ADestination; });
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
    const std::optional<TExportMark> own = ComparedExportMark(ADocument.FileName(), ATarget, AMarkFolder);
    if (!own || AMark.Document != own->Document) return TMarkOwner::Foreign;
    if (SameExportOutput(AMark, *own)) return TMarkOwner::Own;
    // The output that wrote it writes it alike with this one as it runs now: its earlier bytes
    // are what this run writes for it too.
    if (AWritesAlikeNow && AWritesAlikeNow(AMark, AMarkFolder)) return TMarkOwner::Own;
    const bool companion = !ContainsDestination(ExportTargetOutputs(ADocument, ATarget, AFolder), RunResolvedPath(AFile)) &&
                           !ExportMarkNamesFile(AMark, AFile);
    if (companion && MarkWritesAlike(AMark, *own, AFile)) return TMarkOwner::Own;
    // An output is never its own other output. A mark of this output's kind and named file,
    // written where this output writes that file, is its own as the release that numbered no
    // output marked it; in another shape it may be the first output's from when that wrote
    // here, or this one's under other settings: a file it cannot tell it wrote, held as such.
    // (Another output that writes that file now is a clash before any mark is read.)
    const std::string folder = AFolder.empty() ? PathFolder(ATarget.Path) : AFolder;
    if (AMark.Kind == own->Kind && AMark.Named == own->Named && RunSameFolder(AMarkFolder, folder))
        return MarkBeforeNumberingOf(AMark, ATarget) ? TMarkOwner::Own : TMarkOwner::Unmarked;
    return TMarkOwner::OtherOutput;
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
    const std::string inFile = ReadExportMark(file);
    if (const std::optional<TExportMark> found = ParseExportMark(inFile)) {
        const TExportMark mark = InCurrentSpelling(*found, ADocument.FileName(), PathFolder(file), ARecord.RecordedDocument(inFile));
        AOther = {mark, PathFolder(file), std::string()};
        return OwnerByMark(ADocument, ATarget, AFolder, file, mark, PathFolder(file), AWritesAlikeNow);
    }
    if (const auto written = AWritten.find(RunResolvedPath(file));
        written != AWritten.end() && FileDigest(file) == written->second)
        return TMarkOwner::Own;
    const std::string folder = AbsolutePath(AFolder.empty() ? PathFolder(ATarget.Path) : AFolder);
    const std::string relative = PathBelowFolder(file, folder);
    if (relative.empty()) return TMarkOwner::Unmarked;
    TMarkOwner owner = TMarkOwner::Unmarked;
    for (const std::string& text : ARecord.MarksOf(relative)) {
        const std::optional<TExportMark> found = ParseExportMark(text);
        if (!found) continue;
        const TExportMark mark = InCurrentSpelling(*found, ADocument.FileName(), folder, ARecord.RecordedDocument(text));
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
    const std::string text = ReadExportMark(file);
    const std::optional<TExportMark> in = ParseExportMark(text);
    return in && SameExportOutput(InCurrentSpelling(*in, ADocument.FileName(), PathFolder(file), ARecord.RecordedDocument(text)), AMark);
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
        if (listed.insert(RunResolvedPath(AFile)).second) there.Files.push_back(AFile);
    };
    for (const TExportFolderRecord::TOutput& entry : ARecord.Outputs()) {
        const std::optional<TExportMark> mark = ParseExportMark(entry.Mark);
        if (!mark || InCurrentSpelling(*mark, ADocument.FileName(), AFolder, entry.Document) != AMark) continue;
        for (const auto& [relative, digest] : entry.Files)
            if (StillWrittenBy(ADocument, ARecord, AFolder, relative, digest, AMark)) add(JoinPath(AFolder, relative));
    }
    for (const std::string& file : AAlso) {
        const std::string relative = PathBelowFolder(file, AFolder);
        if (!relative.empty() && StillWrittenBy(ADocument, ARecord, AFolder, relative, "", AMark)) add(file);
    }
    if (StillWrittenBy(ADocument, ARecord, AFolder, AMark.Named, "", AMark)) add(JoinPath(AFolder, AMark.Named));
    for (const std::string& file : there.Files)
        if (PathFolder(PathBelowFolder(file, AFolder)).empty() && ExportMarkNamesFile(AMark, file)) {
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
    const std::optional<TExportMark> own = ComparedExportMark(ADocument.FileName(), ATarget, AFolder);
    if (!own) return known;
    known.push_back(*own);
    for (const TOtherOutput& other : APlanned) {
        if (!other.Planned) continue;
        const std::string folder =
            other.Planned->Folder.empty() ? PathFolder(other.Planned->Target.Path) : other.Planned->Folder;
        if (!RunSameFolder(folder, AFolder)) continue;
        if (const std::optional<TExportMark> mark =
                ComparedExportMark(ADocument.FileName(), other.Planned->Target, AFolder))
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
    // The entries of other project files are no output of this document: only its own are read.
    for (const TExportFolderRecord::TOutput* output : ARecord.OutputsOf(ADocument.FileName(), AFolder)) {
        const TExportFolderRecord::TOutput& entry = *output;
        const std::optional<TExportMark> found = ParseExportMark(entry.Mark);
        if (!found) continue;
        const TExportMark mark = InCurrentSpelling(*found, ADocument.FileName(), AFolder, entry.Document);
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

// Whether AStored, a target of the document, is the output a run of ATarget is: the same kind,
// script (letter case ignored) and output number, named for the same file where the writes land
// (SameNamedFile).
bool SameOutputWhereWritten(const TExportTarget& AStored, const TExportTarget& ATarget)
{
    return AStored.Kind == ATarget.Kind && AStored.Output == ATarget.Output &&
           (AStored.Kind != TExportKind::Script || SameTextAscii(AStored.Script, ATarget.Script)) &&
           SameNamedFile(AStored.Path, ATarget.Path);
}

// Whether AStored, the document's target of the output a run of ATarget is (SameOutputWhereWritten),
// writes that output's files otherwise than the run: only for a one-off that does not become that
// target, with other settings than it of those its kind writes, at their effective values
// (WrittenSettings); its path is the run's, wherever the run spelt it from.
bool OneOffOverStoredTarget(const TExportTarget& AStored, const TExportTarget& ATarget, const TExportWriteRules& ARules)
{
    if ((!ARules.OneOff && !ARules.ConsoleOneOff) || ARules.KeepsTarget) return false;
    TExportTarget stored = WrittenSettings(AStored);
    stored.Enabled = ATarget.Enabled;
    stored.Path = ATarget.Path;
    return !stored.SameAs(WrittenSettings(ATarget));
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
        // A one-off is the output of the target of its kind and path (where the writes land), whose
        // files stay its own; with other settings it writes them otherwise, and that target writes
        // them back on its next run, unless the one-off becomes that target.
        if (SameOutputWhereWritten(other, ATarget) && !OneOffOverStoredTarget(other, ATarget, ARules)) continue;
        addPlanned({other, std::string()});
    }
    const std::string folder = AbsolutePath(AFolder.empty() ? PathFolder(ATarget.Path) : AFolder);
    AddRecordedOutputs(ADocument, ATarget, folder, ARecord, writes.Outputs);
    // Recorded outputs are there only for a document with a project file, whose mark this is.
    const TExportMark ownMark = ComparedExportMark(ADocument.FileName(), ATarget, folder).value_or(TExportMark());
    if (writes.Outputs.empty()) return writes;
    std::unordered_set<std::string> files;
    for (const std::string& file : AFiles) files.insert(RunResolvedPath(file));
    const std::vector<std::string> named = ExportTargetOutputs(ADocument, ATarget, AFolder);
    for (size_t i = 0; i < writes.Outputs.size(); ++i) {
        const TOtherOutput& other = writes.Outputs[i];
        const auto alike = [&](int32_t, int32_t, const std::string& AFile) {
            return other.Planned ? ExportTargetsWriteAlike(ATarget, other.Planned->Target, AFile)
                                 : MarkWritesAlike(other.Mark, ownMark, AFile);
        };
        std::unordered_set<std::string> clashing;
        for (const TSharedOutputFile& file : SharedOutputFiles({AFiles, other.Files}, {named, other.NamedFiles}, alike))
            clashing.insert(RunResolvedPath(file.Path));
        for (const std::string& file : other.Files) {
            const std::string destination = RunResolvedPath(file);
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

} // namespace

void HeldFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
               const std::vector<std::string>& AFiles, const TExportWriteRules& ARules, std::vector<std::string>& AKept,
               std::vector<TOutputClash>& AClashes, std::vector<std::string>* AOverruled,
               const TRecordedFiles* AStaged)
{
    if (ARules.ReplaceAny) return;
    const std::string folder = AFolder.empty() ? PathFolder(ATarget.Path) : AFolder;
    const std::string fullFolder = AbsolutePath(folder);
    const TExportFolderRecord record = TExportFolderRecord::Read(fullFolder);
    const auto unchanged = [&](const std::string& AFile) {
        if (!AStaged) return false;
        const auto staged = AStaged->find(PathBelowFolder(AFile, fullFolder));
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
        for (const std::string& file : AList) set.insert(RunResolvedPath(file));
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
        const std::string destination = RunResolvedPath(file);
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
    for (const auto& [file, digest] : ADocument.ExportWritesOf(ATarget)) written.emplace(RunResolvedPath(file), digest);
    for (std::string& file : ForeignFilesToReplace(AFiles, {}, {})) {
        const std::string destination = RunResolvedPath(file);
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
                    ComparedExportMark(ADocument.FileName(), other.Planned->Target, AMarkFolder);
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

bool ExportTargetsWriteAlike(const TExportTarget& A, const TExportTarget& B, const std::string& AFile)
{
    // The palette shader's text is the same for every target that writes it.
    if (HasExtension(AFile, ".gdshader")) return true;
    // A script writes what it likes: only the same script given the same parameter values (its
    // defaults filled in) writes alike.
    if ((A.Kind == TExportKind::Script || B.Kind == TExportKind::Script) &&
        (A.Kind != B.Kind || !SameTextAscii(A.Script, B.Script) || EffectiveScriptParams(A) != EffectiveScriptParams(B)))
        return false;
    return ExportWriteShape(A) == ExportWriteShape(B);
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

std::vector<TOutputClash> ClashesBeforeStaging(std::vector<TOutputClash> AClashes)
{
    std::erase_if(AClashes, [](const TOutputClash& AClash) {
        return std::none_of(AClash.Others.begin(), AClash.Others.end(), [](const TClashingOutput& AOther) { return AOther.Planned; });
    });
    return AClashes;
}

int32_t StoredTargetOf(const TExportTargets& ATargets, const TExportTarget& AOneOff)
{
    for (int32_t i = 0; i < ATargets.Count(); ++i) {
        const TExportTarget stored = ATargets.GetItem(i);
        if (stored.Kind == AOneOff.Kind && SameNamedFile(stored.Path, AOneOff.Path)) return i;
    }
    return -1;
}

int32_t OneOffOutput(const TExportTargets& ATargets, const TExportTarget& AOneOff)
{
    const int32_t stored = StoredTargetOf(ATargets, AOneOff);
    return stored >= 0 ? ATargets.GetItem(stored).Output : ATargets.OutputFor(AOneOff);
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

} // namespace qm
