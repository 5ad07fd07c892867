#pragma once
// Decisions of the editor's file commands that need no window: which paths may be opened and
// as what, which export targets a save may run without asking, the status texts of the
// re-export that follows a save, and the words of the crash-recovery offer.

#include "model/UExportTargets.h"
#include "shell/UOpenPaths.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qm {

class TSpriteDocument;


enum class TOpenFileKind { Project, Aseprite, Png };

// Aseprite files by their extension, PNG pictures by their signature, anything else is read as
// a project file (whose reader names what is wrong with it).
TOpenFileKind ClassifyOpenFile(const std::string& APath);

// The paths of a hand-over in their order, each once (paths compare exactly).
std::vector<std::string> UniquePaths(const std::vector<std::string>& APaths);

// The status text of a re-export: empty when nothing ran; with failures only the failures
// (and the invitation to click for the details); otherwise the number of updated exports.
std::string ExportSummaryText(int32_t ASucceeded, int32_t AFailed);

// Export targets that point outside the project's folder: those a project file pointed there
// when it was read, and (MarkOutsideFolder) those that write there once the document is saved
// into another folder or a path outside it is typed. They do not run on their own after a save
// until the user has seen and accepted their destinations once; the user's answer, a yes or a
// no, lasts as long as the document stays open, for the targets it was asked about: a target
// marked later is asked about in its turn. Targets are known by their identity key (kind and
// output path). The user's no to replacing existing files that the targets did not write lasts
// as long too, for the files it was asked about (KeepExisting).
class TExportTargetTrust {
public:
    // Remembers the targets at these indices of the document's list (as the load report gives them).
    void MarkOutside(const TSpriteDocument& ADocument, const std::vector<int32_t>& AIndices);
    // Marks the targets of the document whose path lies outside its project file's folder now
    // (as IsPathOutsideFolder judges it), in place of those this marked before: a target that
    // writes inside again after another Save As is not held for it. None while the document
    // has no file.
    void MarkOutsideFolder(const TSpriteDocument& ADocument);
    bool HasMarked() const { return !FMarked.empty() || !FOutside.empty(); }
    bool Confirmed() const { return FConfirmed; }
    // The user's yes to the marked targets not answered yet: they run from now on.
    void Confirm();
    // The user's no to the marked targets not answered yet: they stay held, and are not asked
    // about again.
    void Refuse();

    // The enabled targets that do not run: marked ones the user did not accept.
    std::vector<int32_t> HeldTargets(const TSpriteDocument& ADocument) const;
    // Those of them the user has not answered about yet.
    std::vector<int32_t> UnansweredTargets(const TSpriteDocument& ADocument) const;
    // The files the unanswered targets would write (their output path when nothing can be
    // predicted), with ".." folded and existing symbolic links followed,
    // each once, in target order. AFiles predicts a target's files: the exporters'
    // ExportTargetFiles, handed down by the caller since the exporters stand above this floor.
    using TTargetFilesProc =
        std::function<std::vector<std::string>(const TSpriteDocument& ADocument, const TExportTarget& ATarget)>;
    std::vector<std::string> HeldPaths(const TSpriteDocument& ADocument, const TTargetFilesProc& AFiles) const;
    bool IsHeld(const TSpriteDocument& ADocument, int32_t AIndex) const;
    // The same rule for a copy of a target, enabled or not (the console exporter runs what it is
    // told to run, disabled targets included).
    bool IsHeldTarget(const TExportTarget& ATarget) const;

    // The user's no to replacing these existing files, which the document's targets did not
    // write: a run of the targets keeps each target that would replace one of them without
    // asking again, and asks about a file not answered yet in its turn. A later yes to a file
    // (AgreeReplacing, a run the user started on its own) lifts the no for it. Files compare
    // where the writes land (ResolvedPath).
    void KeepExisting(const std::vector<std::string>& AFiles);
    void AgreeReplacing(const std::vector<std::string>& AFiles);
    bool KeepsExisting(const std::string& AFile) const;

private:
    bool Marked(const std::string& AKey) const { return FMarked.contains(AKey) || FOutside.contains(AKey); }

    std::set<std::string> FMarked;
    std::set<std::string> FOutside;
    std::set<std::string> FAccepted;
    std::set<std::string> FRefused;
    std::set<std::string> FKeptFiles;
    bool FConfirmed = false;
};

// The first of AFiles that is one of AOpenFiles (the files the open tabs stand for, OpenTabFiles
// of the sessions), compared where the writes would land; "" when none is. No write of the
// editor replaces such a file but the tab's own save.
std::string OpenTabFileAmong(const std::vector<std::string>& AFiles, const std::vector<std::string>& AOpenFiles);
// Why an export does not write AFile, a project file or a file an open tab came from:
// "%s è un file di progetto: nessun export lo sostituisce" for a project file (".quillmere", or
// a file that is neither a PNG picture nor an Aseprite file), "%s è aperto in una scheda:
// nessun export lo sostituisce" for a picture an open tab was imported from.
std::string ExportRefusalText(const std::string& AFile);
// Why another write (a save, a stamp, an import's outputs ...) does not replace AFile, which an
// open tab stands for: "%s è aperto in una scheda: non si sostituisce".
std::string OpenTabRefusalText(const std::string& AFile);

// How one run of a document's enabled export targets went (RunDocumentTargets of the export
// runner): the targets that wrote or failed, those held outside the project's folder, those
// left out because another target of the run writes one of their files, and those kept from
// replacing existing files they did not write. Indices are positions in the document's list.
struct TTargetRunReport {
    int32_t Succeeded = 0;
    int32_t Failed = 0;
    std::string LastError;
    std::vector<int32_t> Held;
    std::vector<int32_t> Colliding;
    std::vector<std::string> CollidingFiles;  // each once, as the first target predicts it
    std::vector<int32_t> Kept;
    std::vector<std::string> KeptFiles;  // the existing files they would have replaced
    TPictureLoss Loss;                   // of the targets that wrote (TExportOutcome)
};

// "1 export fuori dalla cartella del progetto non eseguito" and its plural; empty for 0.
std::string HeldTargetsText(int32_t AHeld);
// "1 export non eseguito per non sostituire file che non ha scritto" and its plural; empty for 0.
std::string KeptTargetsText(int32_t AKept);
// What written pictures lost, each part said only when it happened, joined by "; ": "oltre 255
// colori: N pixel …" (a GIF beyond 255 colours) and "N pixel semitrasparenti …" (a GIF's
// half-transparent pixels); empty when nothing was lost.
std::string PictureLossText(const TPictureLoss& ALoss);
// The colliding targets by their numbers in the list (from 1) and the files' names; empty when
// none collide.
std::string CollidingTargetsText(const TTargetRunReport& AReport);
// ExportSummaryText of the counts (with what a GIF lost, PictureLossText, as the GIF command
// says it), then the collisions and the kept targets, joined by " · ";
// empty when nothing ran and nothing was left out but held targets, which are told apart
// (HeldTargetsText).
std::string TargetRunSummary(const TTargetRunReport& AReport);

} // namespace qm

namespace qm {

struct TRecoveryEntry;

// The recovery offer's words for one snapshot: the row title (the original file's name without
// extension, else the stored title, else "Senza titolo"), the row detail (the snapshot's local
// time as dd/mm/yyyy hh:nn, " · ", then the original file's path or "mai salvato"), and the name
// a single question uses ("«name.ext»" or "un documento mai salvato"). Translated.
std::string RecoveryEntryTitle(const TRecoveryEntry& AEntry);
std::string RecoveryEntryDetail(const TRecoveryEntry& AEntry);
std::string RecoveryEntryName(const TRecoveryEntry& AEntry);
std::string RecoveryTimeText(std::chrono::system_clock::time_point ATime);
// The local time in a strftime format.
std::string LocalTimeText(std::chrono::system_clock::time_point ATime, const char* AFormat);

} // namespace qm
