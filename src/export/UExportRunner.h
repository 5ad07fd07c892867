#pragma once
// The one road from an export to files (WriteExport): checks the target and what it may
// replace, stages the writer's output in a hidden folder inside the destination, marks the
// files the program built, moves them into place and reports an outcome; export targets run
// through it once per palette-variant run. Also the predicted files of a target; the kind
// table and the variant choices of the export dialogs come with it from UExportKinds.h, and
// what a target asks of its writers from UExportTargetOptions.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/UExportKinds.h"
#include "export/UExportTargetOptions.h"
#include "model/UExportTargets.h"
#include "model/UTileset.h"

namespace qm {

class TExportTargetTrust;
class TSpriteDocument;
struct TTargetRunReport;

// An output that runs with another in one run (the console's plan): its target as it runs (the
// run's scale and palette variants applied) and the folder it writes into ("" for its own).
struct TPlannedOutput {
    TExportTarget Target;
    std::string Folder;
};

// What one export may write over beside its own files (those carrying its mark, or the mark of
// another output of the same document that writes them alike, and those that its runs in its
// own folder wrote without a mark, or that the destination folder's record lists as its own,
// while they hold the bytes written), and what it takes on of an export target's rules.
struct TExportWriteRules {
    // The files the window's open tabs stand for (their project files, and the pictures and
    // Aseprite files the unsaved ones were imported from): like every project file, no export
    // replaces them (compared where the writes land, links followed).
    std::vector<std::string> OpenDocumentFiles;
    // Existing files that may be replaced all the same: those the user named in a save dialog
    // or was asked about and agreed to.
    std::vector<std::string> Agreed;
    // Files that another output of the document writes otherwise (TOutputClash) and that the
    // user, told which output that is, agreed to have written all the same. Agreed alone never
    // lets a run write such a file.
    std::vector<std::string> SharedAgreed;
    // Any existing file but a project file may be replaced, and a file another output writes
    // otherwise may be written (the console's --overwrite).
    bool ReplaceAny = false;
    // A window command's one-off export, which writes what the command chose for the document:
    // no check that the kind suits the document (the command decided that). Its colours are the
    // target's, as for every run (OneOffTarget). Protected files, the replace rules, marks and
    // records hold as for every run.
    bool OneOff = false;
    // A one-off that the window keeps among the document's targets in place of the target of its
    // kind and path (its settings become that target's). Without it, a one-off (OneOff) that writes the files of an enabled target of its own output otherwise finds
    // that target as another output: the target writes them back on its next run (TOutputClash).
    bool KeepsTarget = false;
    // The outputs of the document that run with this one, as they run: they stand for the
    // document's targets of the same outputs where the run looks for a file that another output
    // of the document writes too (otherwise, or named for it), which it never writes. Every
    // other enabled target of the document counts as it runs into its own folder, and every
    // other output of the document that the destination folder's record lists (a one-off
    // export's, another console run's) as it wrote its files there.
    std::vector<TPlannedOutput> Alongside;
};

// Writes an output's files, given the path its named file takes in the staging folder, and
// returns what the written pictures lost.
using TStagedWriteProc = std::function<TPictureLoss(const std::string& AStagedOutput)>;

// The one road of every export's writes, whoever writes the files (a target's writers, a
// window command's own writer): checks the target, refuses to write over a project file or an
// open document's file (ProtectedExportFile, "%s è un file di progetto: nessun export lo
// sostituisce"), holds the run when it would replace existing files that are not its own and
// ARules does not allow (the outcome's Kept and Clashing), has AWrite write into a hidden
// staging folder inside the destination, checks what was really staged the same way (a script
// may write files nobody predicted), marks the files the program itself built (the target's
// predicted files of every kind but Script) with the output and the document's project file
// (UExportMarks.h), moves them into place, lists the files it could not mark in the destination
// folder's record (UExportRecord.h) and, for a run into the target's own folder, records them in
// the document (RecordExportWrites). The last look at what it replaces, the moves and the record
// happen under the destination folder's lock (TExportFolderLock), as does the first look, so
// that runs into one folder at the same moment, of any process, judge each other's files by
// what they hold once in place. AFolder empty means the folder of the target's Path. Every
// failure comes back in Error (Files then empty); Ran is always true. Rethrows only what AWrite
// throws that is no std::exception (a cancelled progress).
TExportOutcome WriteExport(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AFolder,
                           const TExportWriteRules& ARules, const TStagedWriteProc& AWrite);

// Runs one export target through WriteExport with the writers of its kind, once per
// palette-variant run, each in the colours of its run (VariantRuns), whichever colours the
// palette shows. AScaleOverride above 0 replaces the target's Scale.
TExportOutcome RunExportTarget(TSpriteDocument& ADocument, const TExportTarget& ATarget,
                               const std::string& AFolder = "", int32_t AScaleOverride = 0,
                               const TExportWriteRules& ARules = {});

// Has AWrite, a window command's own writer of a target of one run (Variants Base), write the
// colours of that run, as a run of the target would: the base colours, or those of the variant
// the target keeps by name (ShownVariant). The colours shown come back afterwards.
TPictureLoss WriteInTargetColours(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AStagedOutput,
                                  const TStagedWriteProc& AWrite);

// The paths the target would write, in the order of the variant runs; empty for an empty
// Path or variants that cannot run.
std::vector<std::string> ExportTargetFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                           const std::string& AFolder = "");
// Paths predicted by more than one target of the list (compared exactly), each once, spelt as
// the later target spells it.
std::vector<std::string> ExportTargetCollisions(const TSpriteDocument& ADocument, const TExportTargets& ATargets);

// One file that several outputs of a run would write, with those outputs (indices into the
// list given to SharedOutputFiles, ascending).
struct TSharedOutputFile {
    std::string Path;
    std::vector<int32_t> Outputs;
};
// The file each variant run of the target is named for (its Path, with the run's suffix); the
// other files it writes beside them are its companions.
std::vector<std::string> ExportTargetOutputs(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                             const std::string& AFolder = "");
// The outputs a run of ATarget writes as a status line names them: the first one's path, then the
// file names of the others beside it (one per palette variant), separated by ", "; the target's
// Path when it plans none.
std::string ExportTargetOutputsText(const TSpriteDocument& ADocument, const TExportTarget& ATarget);
// Whether two outputs write the file AFile, which both write, alike.
using TOutputsAlikeProc = std::function<bool(int32_t AOutput, int32_t AOther, const std::string& AFile)>;
// The files predicted for more than one of the outputs where at least one of them is named for
// that file, or where they do not all write it alike (AAlike, when given: a companion that
// several outputs write alike, such as the atlas picture of the tileset exports at one scale,
// is not a clash), compared where the writes would really land (ResolvedDestination), in the
// order first met. AOutputFiles lists each output's files, ANamedFiles the files it is named for.
std::vector<TSharedOutputFile> SharedOutputFiles(const std::vector<std::vector<std::string>>& AOutputFiles,
                                                 const std::vector<std::vector<std::string>>& ANamedFiles,
                                                 const TOutputsAlikeProc& AAlike = {});
// Whether two targets write AFile, a companion of both, alike: the palette shader always; any
// other file when the settings that shape their files are the same (ExportWriteShape).
bool ExportTargetsWriteAlike(const TExportTarget& A, const TExportTarget& B, const std::string& AFile);

// The first of AFiles that is the document's own project file, any project file (".quillmere",
// letter case ignored, or a file that holds a project whatever its name) or one of
// AOpenDocumentFiles, which no export ever replaces; "" when none is.
std::string ProtectedExportFile(const TSpriteDocument& ADocument, const std::vector<std::string>& AFiles,
                                const std::vector<std::string>& AOpenDocumentFiles = {});

// Whether a run of ATarget into its own folder is refused before it asks anything: its Path is
// relative (typed before the document had a project file, so the folder it means is not known
// yet: "Il percorso «%s» è relativo alla cartella del progetto: salva prima il documento"), or a
// predicted file is protected (ProtectedExportFile) or cannot be replaced (UnreplaceableExportFile).
bool ExportRunRefused(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                      const std::vector<std::string>& AOpenDocumentFiles);

// Records in the document that the target has just written AFiles in its own folder without a
// mark, with the digests of the bytes written: they, and what it wrote so before that still
// holds those bytes (a frame of a longer animation), are its own while they hold them.
void RecordExportWrites(TSpriteDocument& ADocument, const TExportTarget& ATarget, const TWrittenFiles& AFiles);
// A file that a run would write and that another output of the document writes otherwise, or
// is named for: that output's kind (ExportKindName; for a script's output "script:" and its
// script, ExportOutputKindName) and the file it is named for (a full path; for an output known
// by what it wrote, only while that file is there as it wrote it, "" otherwise).
// One other output that uses the file of a clash.
struct TClashingOutput {
    std::string Kind;
    std::string Named;
    // Whether the output is planned (an enabled target of the document, or an output that runs
    // with this one), which writes the file again on its next run whatever this run does;
    // otherwise it is known by what it wrote (the folder's record, a mark), and a run written on
    // the user's word, or the other output's files moved away, ends the clash.
    bool Planned = false;
};
struct TOutputClash {
    std::string File;
    // The first of Others.
    std::string OtherKind;
    std::string OtherNamed;
    bool OtherPlanned = false;
    // For outputs known by what they wrote: their files there that are still as they wrote them
    // (full paths), which the user moves or deletes to end the clash; empty for planned ones.
    std::vector<std::string> OtherFiles;
    // Every other output that uses the file, in the order met (planned ones first, then those the
    // folder's record lists; the one a mark names); never empty.
    std::vector<TClashingOutput> Others;
};
// The files a run of the target (into AFolder, or its own folder when empty) would write that
// another output of the document writes otherwise or is named for, whether or not they exist
// yet, and the existing ones whose mark (or the folder's record) says another output of the
// document wrote them otherwise; the other outputs are the enabled targets of the document, the
// outputs of ARules.Alongside and those the destination folder's record lists (TExportWriteRules).
// Files ARules lets it write (SharedAgreed, ReplaceAny) and protected files (refused anyway) are
// left out. In the order of the target's files.
std::vector<TOutputClash> ExportTargetClashes(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                              const std::string& AFolder = "", const TExportWriteRules& ARules = {});
// The clashes of a run held for them (AOutcome.Clashing: the files it would write, or those a
// script really wrote), as ExportTargetClashes names them, in the order of those files.
std::vector<TOutputClash> ExportOutcomeClashes(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                               const std::string& AFolder, const TExportWriteRules& ARules,
                                               const TExportOutcome& AOutcome);
// The other output of a clash as the window names it: "«Godot TileSet» /out/t.tres", or with
// the name of its file alone; "«Godot TileSet»" when no file it is named for is there.
std::string ClashingOutputText(const TOutputClash& AClash, bool AFileNameOnly = false);
std::string ClashingOutputText(const TClashingOutput& AOutput, bool AFileNameOnly = false);
// AClashes grouped by the other output, in the order first met.
std::vector<std::vector<TOutputClash>> ClashesByOutput(const std::vector<TOutputClash>& AClashes);
// What a run held for AClashes says: for each other output, the files it writes otherwise and
// which output that is ("… lo scrive in un altro modo anche l'uscita «…» … di questo
// documento", "li scrive" for several), and for an output known by what it wrote the files of
// it to move or delete, joined by "; ".
std::string OutputClashesText(const std::vector<TOutputClash>& AClashes);

// The existing files that a run of the target (into AFolder, or its own folder when empty)
// would replace, that are not its own and that ARules does not let it replace, the files it is
// named for included, but for those of ExportTargetClashes. Its own are the files carrying its mark (the same output of the same
// project file, whatever its settings were: its kind, named file and output number, or a mark of
// the previous release with that kind and named file), a companion carrying the mark of another
// output of the same project file that writes it alike (the atlas picture of the tileset
// exports, whichever run wrote it), and, without a mark, the files its runs wrote so (ExportWrites
// of the document) or that the destination folder's record lists as its own, while they hold
// the bytes written. A file that another output of the document writes too, otherwise or named
// for it (as ARules.Alongside has it), is never its own, whichever wrote it last. Protected files
// are left out: the run refuses them.
std::vector<std::string> ExportTargetForeignFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                  const std::string& AFolder = "", const TExportWriteRules& ARules = {});

// Runs one target for RunDocumentTargets under the rules given (the window records outcomes on
// the way).
using TTargetRunProc = std::function<TExportOutcome(const TExportTarget& ATarget, const TExportWriteRules& ARules)>;
// Asks whether these existing files, which targets about to run did not write, may be replaced.
using TReplaceFilesProc = std::function<bool(const std::vector<std::string>& AFiles)>;
// Asks whether files that other outputs of the document write otherwise may be written all the
// same.
using TWriteSharedFilesProc = std::function<bool(const std::vector<TOutputClash>& AClashes)>;

// The one road of every run of a document's export targets (the save, "Riesporta tutto", the
// project panel's re-export of a file, open or not, and the batch): each enabled target that
// ATrust holds outside the project's folder is left out; the files of the others are predicted
// before anything is written, and targets that would write the same file (named by one of
// them, or written differently) are left out, all of them, so no output of the run replaces
// another; targets that would write files another output of the document writes otherwise
// (ExportTargetClashes: a one-off's that the folder's record lists, a held target's) run only
// when AWriteShared, asked once with all those files, says yes, and are left out among the
// colliding ones otherwise (always without AWriteShared); targets that would replace existing
// files they did not write (ExportTargetForeignFiles under ARules) run only when AReplace, asked
// once with all those files, says yes, and never without AReplace (nobody to ask); the rest run
// in list order through ARun (RunExportTarget with the target's own folder and scale when
// empty) under ARules, with the files agreed to.
TTargetRunReport RunDocumentTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
                                    const TTargetRunProc& ARun = {}, const TReplaceFilesProc& AReplace = {},
                                    const TExportWriteRules& ARules = {}, const TWriteSharedFilesProc& AWriteShared = {});

} // namespace qm
