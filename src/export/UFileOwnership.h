#pragma once
// Whose file is this: the rule every export run follows before it writes over an existing file,
// and before it writes a file that another output of the document writes too. An output is one
// target's files (its kind, the file it is named for and its output number) of one project file,
// whatever its settings; the run is about to write AFile for its own output O.
//
//   what stands at the file          known by                                  the run
//   -------------------------------  ----------------------------------------  -------------------------
//   O's own file                     its mark names O (UExportMarks.h); with   writes it
//                                    no mark, the bytes O's runs wrote there
//                                    (ExportWrites of the document, the
//                                    folder's record, UExportRecord.h) while
//                                    the file still holds them
//   another output of this document  planned: an enabled target, or an output  held as a clash
//                                    that runs with this one (Alongside),      (TOutputClash): written
//                                    writing the file otherwise or named for   only on the user's word
//                                    it; recorded: the folder's record or a    (SharedAgreed,
//                                    mark naming another output of the same    --overwrite); a companion
//                                    project file                              written alike is no clash
//   another document's file          a mark naming another project file        kept: replaced only on
//                                                                              the user's word (Agreed,
//                                                                              --overwrite)
//   a user's file                    no mark, nothing recorded that it holds   kept, as above
//   an earlier release's mark        the forms it wrote (no shape, no number,  read as the output it
//                                    the project spelt from the path given)    names, as it judged
//   a file gone or changed since     the record's bytes no longer there        an output known only by
//   written                                                                    what it wrote counts
//                                                                              while a file of it still
//                                                                              holds its bytes; a
//                                                                              changed file is a user's
//
// A project file or an open document's file is never replaced, whatever it holds or says
// (ProtectedExportFile, in UExportOutputs.h). A path alone vouches for nothing: every file is
// judged by what it holds, compared where the writes land (links followed).

#include <map>
#include <string>
#include <vector>

#include "model/UExportTargets.h"

namespace qm {

class TSpriteDocument;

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
    // The console's one-off (--format): the kind is checked as for every run, and otherwise it
    // stands to the document's targets as a window command's one-off does (KeepsTarget unset).
    bool ConsoleOneOff = false;
    // A one-off that the window keeps among the document's targets in place of the target of its
    // kind and path (its settings become that target's). Without it, a one-off (OneOff,
    // ConsoleOneOff) that writes the files of an enabled target of its own output otherwise (what
    // the kind writes differs: WrittenSettings) finds that target as another output: the target
    // writes them back on its next run (TOutputClash).
    bool KeepsTarget = false;
    // The outputs of the document that run with this one, as they run: they stand for the
    // document's targets of the same outputs where the run looks for a file that another output
    // of the document writes too (otherwise, or named for it), which it never writes. Every
    // other enabled target of the document counts as it runs into its own folder, and every
    // other output of the document that the destination folder's record lists (a one-off
    // export's, another console run's) as it wrote its files there.
    std::vector<TPlannedOutput> Alongside;
};

// The document's target whose output a one-off run of AOneOff is: the first of its kind whose
// named file is where the one-off's lands (the same file name in the same folder, compared where
// the writes land, links followed); -1 when none.
int32_t StoredTargetOf(const TExportTargets& ATargets, const TExportTarget& AOneOff);
// The output number a one-off run of AOneOff is: that of the target whose output it is
// (StoredTargetOf), else the one it would take kept as a target (TExportTargets::OutputFor).
int32_t OneOffOutput(const TExportTargets& ATargets, const TExportTarget& AOneOff);

// Whether two targets write AFile, a companion of both, alike: the palette shader always; any
// other file when the settings that shape their files are the same (ExportWriteShape).
bool ExportTargetsWriteAlike(const TExportTarget& A, const TExportTarget& B, const std::string& AFile);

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
// The clashes of AClashes that hold a run before it has staged its files: those with a planned
// output. A clash whose other outputs are all known only by what they wrote waits for the bytes
// the run stages (HeldFiles with AStaged): a file that holds them already changes nothing of what
// those outputs left.
std::vector<TOutputClash> ClashesBeforeStaging(std::vector<TOutputClash> AClashes);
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
               const std::map<std::string, std::string>* AStaged = nullptr);

// The entries of the destination folder's record (AFolder, a full path) that name other outputs
// whose files the run writes on the user's word (ARules: files agreed to that another output
// writes otherwise, or --overwrite): the user chose this output's files over theirs, so they
// leave the record, and the next run, of this output or another, finds the files this one wrote.
std::vector<std::string> OverruledOutputs(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                          const std::string& AFolder, const std::vector<std::string>& AFiles,
                                          const TExportWriteRules& ARules);

} // namespace qm
