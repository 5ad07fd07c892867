#pragma once
// Export targets: the targets dialog, re-exporting every target (after a save and on request),
// running and remembering single targets (the host's export entry), the targets held outside
// the project's folder until the user confirms them, the status line's click after a failed
// re-export, and the quick exports of the File menu (sheet, Godot frames, GIF, PNG sequence).

#include "mainwindow/UWindowPart.h"

#include "export/ui/UFolderLockNotice.h"
#include "files/UFileCommands.h"
#include "model/UExportTargets.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qm {

struct TOutputClash;

class TExportTargetsPart final : public TWindowPart, public IExportEntry {
public:
    explicit TExportTargetsPart(IWindowHost& AHost)
        : TWindowPart(AHost), FFolderWait([this] { return FHost.DialogOwner(); })
    {
    }

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void MenusBuilt() override;

    TExportOutcome LastExportOutcome(const TExportTarget& ATarget) const;
    bool ExportNow(const TDocumentHold& AHold, const TExportTarget& ATarget, bool AKeepsTarget = false) override;
    bool ExportWith(const TDocumentHold& AHold, const TExportTarget& ATarget, const THeldWriteProc& AWrite,
                    bool AKeepsTarget = false) override;
    bool ConfirmExport(const TDocumentHold& AHold, const TExportTarget& ATarget, TExportWriteRules& ARules) override;
    TExportOutcome RunExport(const TDocumentHold& AHold, const TExportTarget& ATarget, const TExportWriteRules& ARules) override;
    TExportWriteRules WriteRules() const override;
    // Adds the target to the document, or replaces the one of the same kind and path.
    void RememberExportTarget(const TExportTarget& ATarget, TDocumentSession* ASession = nullptr) override;
    // The targets at these indices of the active document's list (as a project file's load report
    // gives them) point outside its folder: they wait for the user's word before they run.
    void HoldOutsideTargets(const std::vector<int32_t>& AIndices) override;
    // Asks about targets held outside the project's folder, then re-exports; AHeldText tells
    // how many were not run. Returns the summary for the status line.
    std::string ConfirmAndReexportAll(const TDocumentHold& AHold, std::string& AHeldText) override;
    TExportTargetTrust ExportTrust(const TDocumentSession& ASession) const override;
    void ActReexportAll();
    // Runs the enabled targets of a project file that no open document shows, as the file is on disk.
    void ReexportClosedFile(const std::string& AFileName);
    void StatusMessageClick();
    bool ExportFailed() const { return FExportFailed; }

private:
    // Runs the enabled export targets of the held session's document (not those waiting for the
    // user's word on their destinations, nor those whose files collide) and records their outcomes.
    TTargetRunReport ReexportAll(TDocumentSession& ASession);
    // The session of the document a command holds; a run without one is a fault.
    TDocumentSession& Held(const TDocumentHold& AHold) const;
    // The session's trust, with the targets that write outside its document's folder now held
    // (a Save As into another folder, a path typed outside it), as those a project file read
    // pointed there.
    TExportTargetTrust& TrustOf(const TDocumentSession& ASession);
    // Asks with APrompt (outside capture mode) whether the targets ATrust holds for the document,
    // and that it was not asked about yet, may run: a yes confirms them in ATrust, a no keeps
    // them held without asking again. Enter and Escape keep them held.
    void ConfirmHeldExports(const TSpriteDocument& ADocument, TExportTargetTrust& ATrust, const std::string& APrompt);
    // Runs the target of ASession's document, which the command holds, through the export
    // runner's one road under ARules, with AWrite as its writer when given, and records the
    // outcome with that session.
    TExportOutcome RunAndRecordTarget(TDocumentSession& ASession, const TExportTarget& ATarget, const TExportWriteRules& ARules,
                                      const std::function<TPictureLoss(const std::string& AStagedOutput)>& AWrite = {});
    // The questions before a run of ATarget (ConfirmExport's, for a one-off or a target alike)
    // under ARules, which gets the files agreed to.
    bool ConfirmRun(const TDocumentHold& AHold, const TExportTarget& ATarget, TExportWriteRules& ARules);
    // The one question before existing files that a run did not write are replaced.
    bool AskReplacing(const std::vector<std::string>& AFiles, const std::string& APrompt);
    // The question of a run of a document's targets (the save, "Riesporta tutto", the project
    // panel). For an open document's session the user's no holds for the files asked about while
    // the document stays open (its trust keeps them, and the question says so); without one (a
    // file no tab shows) it is asked for that run only.
    std::function<bool(const std::vector<std::string>& AFiles)> ReplaceQuestion(const TDocumentSession* ASession);
    // The one question before files that other outputs of the document write otherwise are
    // written: it names each file and every output that uses it, says which of those are targets
    // that write them back on their next run, and its default answer keeps them.
    bool AskWritingShared(const std::vector<TOutputClash>& AClashes);
    std::function<bool(const std::vector<TOutputClash>& AClashes)> WriteSharedQuestion();
    void ActExportTargets();
    void ActExportSheet();
    void ActExportGodotFrames();
    void ActExportGif();
    void ActExportSequence();

    // The export targets each session (by key) holds as writing outside its project's folder.
    std::map<int32_t, TExportTargetTrust> FExportTrust;
    bool FExportFailed = false;
    // Every export of the window's thread that finds its folder taken by another run waits here,
    // with a word and "Annulla", never blocking the thread.
    TWindowFolderLockWait FFolderWait;
};

} // namespace qm
