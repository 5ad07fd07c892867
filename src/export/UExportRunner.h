#pragma once
// The one road from an export to files (WriteExport): checks the target and what it may
// replace, stages the writer's output in a hidden folder inside the destination, marks the
// files the program built, moves them into place and reports an outcome; export targets run
// through it once per palette-variant run. Also the predicted files of a target; the kind
// table and the variant choices of the export dialogs come with it from UExportKinds.h, and
// what a target asks of its writers from UExportTargetOptions.h. Whose file is an existing one,
// and what a run may write over, is the rule of UFileOwnership.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/UExportKinds.h"
#include "export/UExportOutputs.h"
#include "export/UExportTargetOptions.h"
#include "export/UFileOwnership.h"
#include "model/UExportTargets.h"
#include "model/UTileset.h"

namespace qm {

class TExportTargetTrust;
class TSpriteDocument;
struct TTargetRunReport;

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
// files they did not write (ExportTargetForeignFiles under ARules) are kept when one of those
// files is one the user said no to already (ATrust's KeepExisting), and otherwise run only when
// AReplace, asked once with all their files, says yes, and never without AReplace (nobody to
// ask); the rest run in list order through ARun (RunExportTarget with the target's own folder
// and scale when empty) under ARules, with the files agreed to.
TTargetRunReport RunDocumentTargets(TSpriteDocument& ADocument, const TExportTargetTrust& ATrust,
                                    const TTargetRunProc& ARun = {}, const TReplaceFilesProc& AReplace = {},
                                    const TExportWriteRules& ARules = {}, const TWriteSharedFilesProc& AWriteShared = {});

} // namespace qm
