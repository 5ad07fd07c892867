// Export targets in the window: the targets dialog, re-exporting every target (after a save and
// on request), running and remembering single targets, the targets held outside the project's
// folder, the status line's click after a failed re-export, and the quick exports of the File menu.

#include "mainwindow/parts/UExportTargetsPart.h"
#include "mainwindow/UWindowStatusBar.h"

#include "export/UExportDialogRules.h"
#include "export/UExportFiles.h"
#include "export/UExportProposal.h"
#include "export/UExportRunner.h"
#include "export/UGifWriter.h"
#include "export/UGodotSpriteFrames.h"
#include "export/USpriteSheet.h"
#include "export/ui/UGifScaleQuestion.h"
#include "export/ui/UFormSheetExport.h"
#include "files/UExportCounts.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "scripting/ui/UFormExportTargets.h"
#include "shell/UOpenPaths.h"
#include "shell/UTheme.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormImportReport.h"
#include "tools/UFrameDataOps.h"
#include "tools/UToolContext.h"
#include "views/core/UDocumentSession.h"

#include <QAction>
#include <QEvent>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace qm {

namespace {

namespace fs = std::filesystem;

// Sends a left click on the status message to the window.
class TStatusClickWatch : public QObject {
public:
    TStatusClickWatch(QObject* AParent, std::function<void()> AOnClick) : QObject(AParent), FOnClick(std::move(AOnClick)) {}

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton)
            FOnClick();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::function<void()> FOnClick;
};

std::string WithExtension(const std::string& AFileName, const std::string& AExtension)
{
    return AFileName.empty() ? std::string() : fs::path(AFileName).replace_extension(AExtension).string();
}

} // namespace

void TExportTargetsPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActExportTargets", [this] { ActExportTargets(); });
    ACommands.emplace("ActReexportAll", [this] { ActReexportAll(); });
    ACommands.emplace("ActExportSpritesheet", [this] { ActExportSheet(); });
    ACommands.emplace("ActExportGodotFrames", [this] { ActExportGodotFrames(); });
    ACommands.emplace("ActExportGif", [this] { ActExportGif(); });
    ACommands.emplace("ActExportSequence", [this] { ActExportSequence(); });
}

void TExportTargetsPart::MenusBuilt()
{
    if (QLabel* message = FHost.StatusBar().Message())
        message->installEventFilter(new TStatusClickWatch(message, [this] { StatusMessageClick(); }));
}

TDocumentSession& TExportTargetsPart::Held(const TDocumentHold& AHold) const
{
    TDocumentSession* session = HeldSession(AHold);
    if (!session) throw std::logic_error("an export without a hold on its document");
    return *session;
}

TExportOutcome TExportTargetsPart::RunAndRecordTarget(TDocumentSession& ASession, const TExportTarget& ATarget,
                                                     const TExportWriteRules& ARules,
                                                     const std::function<TPictureLoss(const std::string& AStagedOutput)>& AWrite)
{
    // The session is held through the run: the outcome stays with the exported document,
    // whichever is active once the run has ended.
    TSpriteDocument& document = ASession.Document();
    const TExportOutcome outcome =
        AWrite ? WriteExport(document, ATarget, "", ARules, AWrite) : RunExportTarget(document, ATarget, "", 0, ARules);
    ASession.ExportOutcomes[ExportTargetKey(ATarget)] = outcome;
    return outcome;
}

TExportWriteRules TExportTargetsPart::WriteRules() const
{
    TExportWriteRules rules;
    rules.OpenDocumentFiles = OpenTabFiles(FHost.Sessions());
    return rules;
}

TExportOutcome TExportTargetsPart::LastExportOutcome(const TExportTarget& ATarget) const
{
    const TDocumentSession* session = FHost.ActiveSession();
    if (!session) return {};
    const auto found = session->ExportOutcomes.find(ExportTargetKey(ATarget));
    TExportOutcome outcome = found == session->ExportOutcomes.end() ? TExportOutcome() : found->second;
    // The files of the target that the user's no keeps as they are: the target does not run
    // until the user says otherwise, whatever it did before.
    const auto trust = FExportTrust.find(session->Key());
    std::vector<std::string> kept;
    if (trust != FExportTrust.end())
        for (const std::string& file : ExportTargetFiles(session->Document(), ATarget))
            if (trust->second.KeepsExisting(file)) kept.push_back(file);
    if (!kept.empty()) {
        outcome = TExportOutcome();
        outcome.Kept = std::move(kept);
    }
    return outcome;
}

bool TExportTargetsPart::ExportNow(const TDocumentHold& AHold, const TExportTarget& ATarget, bool AKeepsTarget)
{
    return ExportWith(AHold, ATarget, {}, AKeepsTarget);
}

bool TExportTargetsPart::ExportWith(const TDocumentHold& AHold, const TExportTarget& ATarget, const THeldWriteProc& AWrite,
                                    bool AKeepsTarget)
{
    TDocumentSession& session = Held(AHold);
    TSpriteDocument& document = session.Document();
    // The colours it writes are those of the target it leaves; the output it would be once kept
    // as a target, so that its files stay its own then.
    TExportTarget target = OneOffTarget(document, ATarget);
    target.Output = OneOffOutput(document.ExportTargets(), target);
    TExportWriteRules rules = WriteRules();
    rules.KeepsTarget = AKeepsTarget;
    if (!ConfirmExport(AHold, target, rules)) return false;
    const TExportOutcome outcome =
        AWrite ? RunAndRecordTarget(session, target, rules,
                                    [&](const std::string& AStagedOutput) {
                                        return WriteInTargetColours(document, target, AStagedOutput,
                                                                    [&](const std::string& AStaged) {
                                                                        AWrite(document, AStaged);
                                                                        return TPictureLoss();
                                                                    });
                                    })
               : RunExport(AHold, target, rules);
    if (!outcome.Ok()) throw ESpriteError(outcome.Error);
    return true;
}

TExportOutcome TExportTargetsPart::RunExport(const TDocumentHold& AHold, const TExportTarget& ATarget,
                                             const TExportWriteRules& ARules)
{
    TDocumentSession& session = Held(AHold);
    TExportWriteRules rules = ARules;
    rules.OneOff = true;
    return RunAndRecordTarget(session, OneOffTarget(session.Document(), ATarget), rules);
}

bool TExportTargetsPart::AskReplacing(const std::vector<std::string>& AFiles, const std::string& APrompt)
{
    // The files stay as they are on Enter, as on Escape: replacing them takes the user's click.
    return ShowImportReport(FHost.DialogOwner(), FHost.Theme(), Translate("Sostituire i file esistenti?"), APrompt, AFiles,
                            true, TrNoop("Sostituisci"), true);
}

bool TExportTargetsPart::AskWritingShared(const std::vector<TOutputClash>& AClashes)
{
    // Each file with every output that uses it; the targets among them once each.
    std::vector<std::string> lines, tips, targets;
    bool recorded = false;
    const auto usedBy = [](const std::string& AFile, const std::vector<std::string>& AOutputs) {
        return AOutputs.size() == 1 ? TranslateFmt("%s: lo usa anche %s", AFile, AOutputs.front())
                                    : TranslateFmt("%s: lo usano anche %s", AFile, PathList(AOutputs));
    };
    for (const TOutputClash& clash : AClashes) {
        std::vector<std::string> names, paths;
        for (const TClashingOutput& other : clash.Others) {
            names.push_back(ClashingOutputText(other, true));
            paths.push_back(ClashingOutputText(other));
            if (!other.Planned) recorded = true;
            else if (std::find(targets.begin(), targets.end(), names.back()) == targets.end()) targets.push_back(names.back());
        }
        lines.push_back(usedBy(PathFileName(clash.File), names));
        tips.push_back(usedBy(clash.File, paths));
    }
    // A target writes its files again on every run: the question says so.
    std::string prompt =
        targets.empty()
            ? Translate("Un'altra uscita del documento usa questi file come li scrive lei: scriverli in un altro modo la rompe. Scriverli lo stesso?")
            : TranslatePlural("La destinazione d'export %s scrive questi file in un altro modo e alla sua prossima esecuzione (un salvataggio, «Riesporta tutto») li scrive di nuovo come li scrive lei.",
                              "Le destinazioni d'export %s scrivono questi file in un altro modo e alla loro prossima esecuzione (un salvataggio, «Riesporta tutto») li scrivono di nuovo come li scrivono loro.",
                              static_cast<int64_t>(targets.size()), PathList(targets)) +
                  (recorded ? " " + Translate("Le altre uscite elencate li usano come li scrivono loro: scriverli in un altro modo le rompe.")
                            : std::string()) +
                  " " + Translate("Scriverli lo stesso?");
    TFormImportReport form(FHost.DialogOwner(), FHost.Theme(), Translate("File usati da un'altra uscita"), prompt, lines, true,
                           TrNoop("Scrivi"));
    for (int row = 0; row < form.List()->count() && row < static_cast<int>(tips.size()); ++row)
        form.List()->item(row)->setToolTip(QString::fromStdString(tips[static_cast<size_t>(row)]));
    // Enter keeps the files, as Escape does: writing them is never the default answer.
    KeepByDefault(&form);
    return form.exec() == QDialog::Accepted;
}

std::function<bool(const std::vector<TOutputClash>& AClashes)> TExportTargetsPart::WriteSharedQuestion()
{
    return [this](const std::vector<TOutputClash>& AClashes) { return AskWritingShared(AClashes); };
}

std::function<bool(const std::vector<std::string>& AFiles)> TExportTargetsPart::ReplaceQuestion(const TDocumentSession* ASession)
{
    if (!ASession)
        return [this](const std::vector<std::string>& AFiles) {
            return AskReplacing(AFiles, Translate("Gli export di questo documento scrivono anche questi file, che esistono già e non li hanno scritti loro. Sostituirli?"));
        };
    return [this, key = ASession->Key()](const std::vector<std::string>& AFiles) {
        if (AskReplacing(AFiles, Translate("Gli export di questo documento scrivono anche questi file, che esistono già e non li hanno scritti loro. Sostituirli? La risposta vale finché il documento resta aperto.")))
            return true;
        FExportTrust[key].KeepExisting(AFiles);
        return false;
    };
}

bool TExportTargetsPart::ConfirmExport(const TDocumentHold& AHold, const TExportTarget& ATarget, TExportWriteRules& ARules)
{
    // A one-off, in the colours it writes: what a stored target of its output writes otherwise
    // counts as another output's.
    ARules.OneOff = true;
    return ConfirmRun(AHold, OneOffTarget(Held(AHold).Document(), ATarget), ARules);
}

bool TExportTargetsPart::ConfirmRun(const TDocumentHold& AHold, const TExportTarget& ATarget, TExportWriteRules& ARules)
{
    // A run that would write over a project file, a file an open tab stands for, or a folder or
    // a link bearing an output's name, or into the folder of a project not saved yet, asks
    // nothing: the runner refuses it.
    const TSpriteDocument& document = Held(AHold).Document();
    if (ExportRunRefused(document, ATarget, ARules.OpenDocumentFiles)) return true;
    // The save dialog asked nothing about the file the user named: this is the one question
    // about what the run would replace, that file included, unless it is this export's own. A
    // file another output of the document writes otherwise, there already or not, the named one
    // too: asked about on its own, and kept unless the user says otherwise.
    const uint64_t identity = AHold.Identity();
    if (const std::vector<TOutputClash> clashes = ExportTargetClashes(document, ATarget, "", ARules); !clashes.empty()) {
        if (!AskWritingShared(clashes)) {
            // An output known only by what it wrote leaves the clash once the user writes over
            // it or moves its files; a target of the document writes its files again on every run.
            const bool endable = std::none_of(clashes.begin(), clashes.end(), [](const TOutputClash& AClash) {
                return std::any_of(AClash.Others.begin(), AClash.Others.end(), [](const TClashingOutput& AOther) { return AOther.Planned; });
            });
            // What the user would move or delete: the files of those outputs that are there.
            std::vector<std::string> theirs;
            for (const TOutputClash& clash : clashes) theirs.insert(theirs.end(), clash.OtherFiles.begin(), clash.OtherFiles.end());
            if (StillActive(identity))
                FHost.SetStatusMessage(
                    endable ? TranslateFmt("Export annullato: i file delle altre uscite restano come sono. Per chiudere il conflitto: «Scrivi» li sostituisce una volta e restano a questa uscita; oppure sposta o elimina i file di quell'uscita: %s",
                                           PathList(UniquePaths(theirs)))
                            : Translate("Export annullato: i file delle altre uscite restano come sono"));
            return false;
        }
        for (const TOutputClash& clash : clashes) ARules.SharedAgreed.push_back(clash.File);
    }
    // Every other existing file that is not this export's own, a palette variant's included.
    const std::vector<std::string> foreign = ExportTargetForeignFiles(document, ATarget, "", ARules);
    if (foreign.empty()) return true;
    if (AskReplacing(foreign, Translate("Questo export scrive questi file, che esistono già e non li ha scritti questo export. Sostituirli?"))) {
        ARules.Agreed.insert(ARules.Agreed.end(), foreign.begin(), foreign.end());
        // The user's latest word on these files: a no the document's runs held for them is lifted.
        TrustOf(Held(AHold)).AgreeReplacing(foreign);
        return true;
    }
    FHost.SetStatusMessage(Translate("Export annullato: i file esistenti restano come sono"));
    return false;
}

void TExportTargetsPart::RememberExportTarget(const TExportTarget& ATarget, TDocumentSession* ASession)
{
    TDocumentSession& session = ASession ? *ASession : *FHost.ActiveSession();
    TSpriteDocument& document = session.Document();
    const auto targets = document.ExportTargets().Clone();
    // The colours the one-off wrote; the output the export was: the target it replaces keeps
    // its number.
    TExportTarget target = OneOffTarget(document, ATarget);
    target.Output = OneOffOutput(*targets, ATarget);
    const int32_t index = StoredTargetOf(*targets, target);
    if (index >= 0) {
        // Reached through another path to its folder (a link), the target keeps the path it had.
        const TExportTarget stored = targets->GetItem(index);
        if (stored.Path != target.Path) {
            target.Path = stored.Path;
            target.Home = stored.Home;
        }
        targets->SetItem(index, target);
    } else {
        targets->Add(target);
    }
    TFrameDataOps(document, session.History()).SetExportTargets(*targets, Translate("Destinazione d'export"));
}

void TExportTargetsPart::HoldOutsideTargets(const std::vector<int32_t>& AIndices)
{
    if (TDocumentSession* session = FHost.ActiveSession())
        FExportTrust[session->Key()].MarkOutside(*FHost.Document(), AIndices);
}

TExportTargetTrust& TExportTargetsPart::TrustOf(const TDocumentSession& ASession)
{
    TExportTargetTrust& trust = FExportTrust[ASession.Key()];
    trust.MarkOutsideFolder(ASession.Document());
    return trust;
}

TExportTargetTrust TExportTargetsPart::ExportTrust(const TDocumentSession& ASession) const
{
    const auto found = FExportTrust.find(ASession.Key());
    TExportTargetTrust trust = found == FExportTrust.end() ? TExportTargetTrust() : found->second;
    trust.MarkOutsideFolder(ASession.Document());
    return trust;
}

TTargetRunReport TExportTargetsPart::ReexportAll(TDocumentSession& ASession)
{
    const TTargetRunReport report = RunDocumentTargets(
        ASession.Document(), TrustOf(ASession),
        [this, &ASession](const TExportTarget& ATarget, const TExportWriteRules& ARules) {
            return RunAndRecordTarget(ASession, ATarget, ARules);
        },
        ReplaceQuestion(&ASession), WriteRules(), WriteSharedQuestion());
    FExportFailed = report.Failed > 0 || !report.Colliding.empty();
    return report;
}

void TExportTargetsPart::ConfirmHeldExports(const TSpriteDocument& ADocument, TExportTargetTrust& ATrust,
                                            const std::string& APrompt)
{
    if (ATrust.UnansweredTargets(ADocument).empty()) return;
    // Capture mode asks nothing, so what was never confirmed does not run.
    if (FHost.StartOptions().CaptureMode) return;
    // Every file the held targets write is listed; Enter keeps them from running, as Escape
    // does, and either answer holds for these targets while the document stays open.
    if (ShowImportReport(FHost.DialogOwner(), FHost.Theme(), Translate("Destinazioni d'export"), APrompt,
                         ATrust.HeldPaths(ADocument, [](const TSpriteDocument& AHeldDocument, const TExportTarget& ATarget) {
                             return ExportTargetFiles(AHeldDocument, ATarget);
                         }),
                         true, TrNoop("Esporta"), true))
        ATrust.Confirm();
    else
        ATrust.Refuse();
}

std::string TExportTargetsPart::ConfirmAndReexportAll(const TDocumentHold& AHold, std::string& AHeldText)
{
    TDocumentSession& session = Held(AHold);
    ConfirmHeldExports(session.Document(), TrustOf(session),
                       Translate("Questo progetto esporta anche fuori dalla sua cartella, in questi file. Eseguire questi export? La risposta vale finché il documento resta aperto."));
    if (!StillActive(AHold.Identity())) return {};
    const TTargetRunReport report = ReexportAll(session);
    AHeldText = HeldTargetsText(static_cast<int32_t>(report.Held.size()));
    return TargetRunSummary(report);
}

void TExportTargetsPart::ActReexportAll()
{
    if (!FHost.Document()) return;
    FHost.PrepareCommand();
    const TDocumentHold hold = HoldActive();
    std::string held;
    std::string text = ConfirmAndReexportAll(hold, held);
    if (!StillActive(hold.Identity())) return;
    // "Nothing to export" only when no target is enabled at all, held ones included.
    if (text.empty() && held.empty()) text = Translate("Nessuna destinazione d'export attiva (File → Destinazioni d'export)");
    if (!held.empty()) text += (text.empty() ? "" : " · ") + held;
    FHost.SetStatusMessage(text);
    FHost.FilesWritten();
}

void TExportTargetsPart::StatusMessageClick()
{
    if (FExportFailed) ActExportTargets();
}

void TExportTargetsPart::ActExportTargets()
{
    TSpriteDocument* document = FHost.Document();
    if (!document) return;
    FHost.PrepareCommand();
    const uint64_t identity = ActiveIdentity();
    // The dialog's runs export the document it is about.
    const TDocumentHold hold = HoldActive();
    const std::string& fileName = FHost.FileName();
    const std::string base = fileName.empty() ? std::string() : fs::path(fileName).parent_path().string();
    int32_t written = 0;
    TFormExportTargets dialog(FHost.DialogOwner(), FHost.Theme(), *document, document->ExportTargets(), base,
                              [this, &hold, &written](const TExportTarget& ATarget) {
                                  TExportWriteRules rules = WriteRules();
                                  if (ConfirmRun(hold, ATarget, rules)) {
                                      const TExportOutcome outcome = RunAndRecordTarget(Held(hold), ATarget, rules);
                                      // What the status said of earlier runs (a target kept from
                                      // running, say) gives way to what these runs wrote.
                                      if (outcome.Ok() && StillActive(hold.Identity()))
                                          FHost.SetStatusMessage(ExportSummaryText(++written, 0));
                                      return outcome;
                                  }
                                  TExportOutcome kept;
                                  kept.Ran = true;
                                  kept.Time = std::chrono::system_clock::now();
                                  kept.Error = Translate("Export annullato: i file esistenti restano come sono");
                                  return kept;
                              },
                              [this](const TExportTarget& ATarget) { return LastExportOutcome(ATarget); });
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    FHost.RunDocumentCommand([&] {
        TFrameDataOps(*FHost.Document(), *FHost.History()).SetExportTargets(dialog.Targets(), Translate("Destinazioni d'export"));
    });
}

void TExportTargetsPart::ReexportClosedFile(const std::string& AFileName)
{
    std::unique_ptr<TSpriteDocument> document;
    TProjectLoadReport loaded;
    try {
        document = LoadProjectFile(AFileName, &loaded);
    } catch (const std::exception& e) {
        FHost.ShowError(OpenFailureText(Translate("Impossibile aprire il file: "), AFileName, e.what()));
        return;
    }
    // The same word as for an open document, asked for this run only.
    TExportTargetTrust trust;
    trust.MarkOutside(*document, loaded.OutsideExportTargets);
    ConfirmHeldExports(*document, trust,
                       Translate("Questo progetto esporta anche fuori dalla sua cartella, in questi file. Eseguire questi export?"));
    const TTargetRunReport report = RunDocumentTargets(*document, trust, {}, ReplaceQuestion(nullptr), WriteRules(), WriteSharedQuestion());
    const std::string name = fs::path(AFileName).filename().string();
    std::string text = report.Succeeded + report.Failed > 0
                           ? TranslateFmt("%s: %s", name, ExportCountsText(report.Succeeded, report.Failed))
                           : name + ":";
    for (const std::string& more : {CollidingTargetsText(report), KeptTargetsText(static_cast<int32_t>(report.Kept.size())),
                                    HeldTargetsText(static_cast<int32_t>(report.Held.size()))})
        if (!more.empty()) text += (text.back() == ':' ? " " : " · ") + more;
    if (text.back() == ':') text = TranslateFmt("%s: nessuna destinazione d'export attiva", name);
    FHost.SetStatusMessage(text);
    FHost.FilesWritten();
}

void TExportTargetsPart::ActExportSheet()
{
    TSpriteDocument* document = FHost.Document();
    if (!document) return;
    if (document->Sheet().IsSheet()) {
        if (QAction* sheetDocument = FHost.CommandAction("ActExportSheetDocument")) sheetDocument->trigger();
        return;
    }
    FHost.PrepareCommand();
    // The command's questions and the run's wait let the window's events in: it exports the
    // document it began with.
    const TDocumentHold hold = HoldActive();
    const uint64_t identity = hold.Identity();
    TFormSheetExport dialog(FHost.DialogOwner(), FHost.Theme(), *document, false);
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TSheetExportOptions options = dialog.Options();
    const bool remember = dialog.GetUpdateOnSave();
    TExportTarget target = ExportTargetFromSheetOptions(TExportKind::Sheet, "", dialog.GetTagName(), options);
    target.Variants = dialog.GetVariants();
    target.VariantName = dialog.GetVariantName();
    const std::string path = ChooseExportFile(FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), "png",
                                              FHost.DefaultDialogFolder(),
                                              DistinctExportPath(*document, target, WithExtension(FHost.FileName(), ".png")));
    if (path.empty() || !StillActive(identity)) return;
    try {
        target.Path = path;
        if (target.Variants != TExportVariants::Base || HasDirectionalAnimations(*document)) {
            if (!ExportNow(hold, target, remember)) return;
        } else if (!ExportWith(
                       hold, target,
                       [&](TSpriteDocument& ADocument, const std::string& AStaged) { ExportSheet(ADocument, options, AStaged); },
                       remember)) {
            return;
        }
        // A palette variant's suffix names the files: the line names those written.
        FHost.SetStatusMessage(Translate("Spritesheet e JSON esportati in ") +
                               ExportTargetOutputsText(*document, OneOffTarget(*document, target)));
        if (remember) RememberExportTarget(target, HeldSession(hold));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare lo spritesheet: ") + e.what());
    }
}

void TExportTargetsPart::ActExportGodotFrames()
{
    TSpriteDocument* document = FHost.Document();
    if (!document) return;
    if (document->Kind() != TDocumentKind::Animation) {
        FHost.Context()->ShowRefusal(Translate("Le SpriteFrames si esportano dai documenti di animazione"),
                                     TToolContext::DocumentKindIsNot(TDocumentKind::Animation));
        return;
    }
    FHost.PrepareCommand();
    const TDocumentHold hold = HoldActive();
    const uint64_t identity = hold.Identity();
    TFormSheetExport dialog(FHost.DialogOwner(), FHost.Theme(), *document, true);
    if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
    const TSheetExportOptions options = dialog.Options();
    const bool remember = dialog.GetUpdateOnSave();
    TExportTarget target = ExportTargetFromSheetOptions(TExportKind::GodotFrames, "", "", options);
    target.Variants = dialog.GetVariants();
    target.VariantName = dialog.GetVariantName();
    target.PaletteShader = dialog.GetPaletteShader();
    target.Cycles = dialog.Cycles();
    const std::string path = ChooseExportFile(FHost.DialogOwner(), Translate("Risorsa di Godot (*.tres)|*.tres"), "tres",
                                              FHost.DefaultDialogFolder(),
                                              DistinctExportPath(*document, target, WithExtension(FHost.FileName(), ".tres")));
    if (path.empty() || !StillActive(identity)) return;
    try {
        target.Path = path;
        const bool written =
            target.Variants == TExportVariants::Base && !HasDirectionalAnimations(*document) && !target.PaletteShader
                ? ExportWith(hold, target,
                             [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                                 ExportGodotSpriteFrames(ADocument, options, AStaged);
                             },
                             remember)
                : ExportNow(hold, target, remember);
        if (!written) return;
        FHost.SetStatusMessage(Translate("SpriteFrames e PNG esportati in ") +
                               ExportTargetOutputsText(*document, OneOffTarget(*document, target)));
        if (remember) RememberExportTarget(target, HeldSession(hold));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare per Godot: ") + e.what());
    }
}

void TExportTargetsPart::ActExportGif()
{
    TSpriteDocument* document = FHost.Document();
    if (!document) return;
    FHost.PrepareCommand();
    const TDocumentHold hold = HoldActive();
    const uint64_t identity = hold.Identity();
    int32_t first = 0;
    int32_t last = document->FrameCount() - 1;
    std::string tagName;
    const int32_t range = FHost.Frames().PlaybackRangeIndex();
    if (range >= 1 && range - 1 < document->TagCount()) {
        first = document->GetTag(range - 1).FromFrame();
        last = document->GetTag(range - 1).ToFrame();
        tagName = document->GetTag(range - 1).Name();
    }
    const std::unique_ptr<QDialog> question = CreateGifScaleQuestion(FHost.DialogOwner(), FHost.Theme(), first + 1, last + 1);
    if (question->exec() != QDialog::Accepted || !StillActive(identity)) return;
    const auto* answer = question->findChild<QLineEdit*>("Answer0");
    const int32_t scale = GifScaleFromText(answer ? answer->text().toStdString() : std::string());
    const std::string path =
        ChooseExportFile(FHost.DialogOwner(), Translate("GIF animata (*.gif)|*.gif"), "gif", FHost.DefaultDialogFolder(),
                         DistinctExportPath(*document, TExportTarget::Default(TExportKind::Gif), WithExtension(FHost.FileName(), ".gif")));
    if (path.empty() || !StillActive(identity)) return;
    try {
        // As a GIF target of that scale and frames writes it.
        TExportTarget target = TExportTarget::Default(TExportKind::Gif);
        target.Path = path;
        target.Scale = scale;
        target.TagName = tagName;
        TGifExportResult result;
        if (!ExportWith(hold, target, [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                result = ExportGif(ADocument, first, last, scale, AStaged);
            }))
            return;
        std::string message = Translate("GIF esportata in ") + path;
        if (result.Any()) message += "; " + PictureLossText(result);
        FHost.SetStatusMessage(message);
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare la GIF: ") + e.what());
    }
}

void TExportTargetsPart::ActExportSequence()
{
    if (!FHost.Document()) return;
    FHost.PrepareCommand();
    const TDocumentHold hold = HoldActive();
    const std::string path = ChooseExportFile(
        FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), "png", FHost.DefaultDialogFolder(),
        DistinctExportPath(*FHost.Document(), TExportTarget::Default(TExportKind::Sequence), WithExtension(FHost.FileName(), ".png")));
    if (path.empty() || !StillActive(hold.Identity())) return;
    const TSpriteDocument& document = Held(hold).Document();
    try {
        const TExportTarget target =
            ExportTargetFromSheetOptions(TExportKind::Sequence, path, "", TSheetExportOptions::Default(document));
        if (HasDirectionalAnimations(document)) {
            if (!ExportNow(hold, target)) return;
            FHost.SetStatusMessage(Translate("Sequenza esportata in ") + fs::path(path).parent_path().string());
        } else {
            std::vector<std::string> files;
            if (!ExportWith(hold, target, [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                    files = ExportPngSequence(ADocument, 0, ADocument.FrameCount() - 1, 1, AStaged, false, false);
                }))
                return;
            const std::string first = files.empty() ? std::string() : fs::path(files.front()).filename().string();
            FHost.SetStatusMessage(TranslatePlural("%d PNG esportato, da %s", "%d PNG esportati, da %s",
                                                   static_cast<int64_t>(files.size()), static_cast<int64_t>(files.size()), first));
        }
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare la sequenza: ") + e.what());
    }
}

} // namespace qm
