// Export targets in the window: the targets dialog, re-exporting every target (after a save and
// on request), running and remembering single targets, the status line's click after a failed
// re-export, and the quick exports of the File menu.

#include "mainwindow/UFormMain.h"

#include "export/UExportDialogRules.h"
#include "export/UExportRunner.h"
#include "export/UGifWriter.h"
#include "export/UGodotSpriteFrames.h"
#include "export/USpriteSheet.h"
#include "export/ui/UFormSheetExport.h"
#include "files/UFileCommands.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "scripting/ui/UFormExportTargets.h"
#include "shell/ui/UFileDialogs.h"
#include "tools/UFrameDataOps.h"
#include "tools/UToolContext.h"
#include "views/core/UDocumentSession.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>

namespace qm {

namespace {

namespace fs = std::filesystem;

// Sends a left click on the status message to the window.
class TStatusClickWatch : public QObject {
public:
    // The filter has the status label as its parent, so it is destroyed together with that label.
    TStatusClickWatch(QObject* AParent, std::function<void()> AOnClick) : QObject(AParent), FOnClick(std::move(AOnClick)) {}

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // Only the release of the left button counts. The event is still passed on, so the label
        // handles it as usual.
        if (AEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton)
            FOnClick();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::function<void()> FOnClick;
};

// An empty name gives an empty proposal. Otherwise only the extension changes:
// "art/hero.quillmere" with ".png" becomes "art/hero.png".
std::string WithExtension(const std::string& AFileName, const std::string& AExtension)
{
    return AFileName.empty() ? std::string() : fs::path(AFileName).replace_extension(AExtension).string();
}

} // namespace

// Maps command names to handlers for the export commands. The map is built anew on each call, and
// every lambda captures the window.
std::unordered_map<std::string, std::function<void()>> TFormMain::ExportTargetMenuCommands()
{
    return {
        {"ActExportTargets", [this] { ActExportTargets(); }},
        {"ActReexportAll", [this] { ActReexportAll(); }},
        {"ActExportSpritesheet", [this] { ActExportSheet(); }},
        {"ActExportGodotFrames", [this] { ActExportGodotFrames(); }},
        {"ActExportGif", [this] { ActExportGif(); }},
        {"ActExportSequence", [this] { ActExportSequence(); }},
    };
}

void TFormMain::InitExportTargetCommands()
{
    // The click watch is installed only when the status label exists.
    if (FStatusMessage)
        FStatusMessage->installEventFilter(new TStatusClickWatch(FStatusMessage, [this] { StatusMessageClick(); }));
}

// Runs the target on the open document and stores the outcome in the active session under the
// target's key. LastExportOutcome reads it back from there. Without a session the outcome is only
// returned.
TExportOutcome TFormMain::RunAndRecordTarget(const TExportTarget& ATarget)
{
    const TExportOutcome outcome = RunExportTarget(*FDocument, ATarget);
    if (FActive) FActive->ExportOutcomes[ExportTargetKey(ATarget)] = outcome;
    return outcome;
}

// A default outcome stands for "never run", both when no session is active and when the key has no
// entry.
TExportOutcome TFormMain::LastExportOutcome(const TExportTarget& ATarget) const
{
    if (!FActive) return {};
    const auto found = FActive->ExportOutcomes.find(ExportTargetKey(ATarget));
    return found == FActive->ExportOutcomes.end() ? TExportOutcome() : found->second;
}

// Turns a failed outcome into an ESpriteError carrying its text, so the quick exports report it
// through their own catch blocks. The outcome is not recorded.
void TFormMain::ExportNow(const TExportTarget& ATarget)
{
    const TExportOutcome outcome = RunExportTarget(*FDocument, ATarget);
    if (!outcome.Ok()) throw ESpriteError(outcome.Error);
}

// A target of the same kind and path replaces the existing entry; any other target is appended.
// The whole list goes back through TFrameDataOps with the history.
void TFormMain::RememberExportTarget(const TExportTarget& ATarget)
{
    const auto targets = FDocument->ExportTargets().Clone();
    const int32_t index = targets->IndexOfSame(ATarget.Kind, ATarget.Path);
    if (index >= 0) targets->SetItem(index, ATarget);
    else targets->Add(ATarget);
    TFrameDataOps(*FDocument, *FHistory).SetExportTargets(*targets, Translate("Destinazione d'export"));
}

// Runs every enabled target that is not held, on a clone of the target list. FExportFailed
// reflects this run only, so a later run with no failures turns off the status line's click.
std::string TFormMain::ReexportAll()
{
    int32_t succeeded = 0;
    int32_t failed = 0;
    // operator[] adds an empty trust entry for the session when it has none yet.
    const TExportTargetTrust& trust = FExportTrust[FActive->Key()];
    const auto targets = FDocument->ExportTargets().Clone();
    for (int32_t i = 0; i < targets->Count(); ++i) {
        const TExportTarget target = targets->GetItem(i);
        // Targets pointing outside the project's folder wait for the user's word (ConfirmHeldExports).
        if (!target.Enabled || trust.IsHeld(*FDocument, i)) continue;
        // Failures are counted, not thrown. Each outcome is still recorded per target for the
        // targets dialog.
        if (RunAndRecordTarget(target).Ok()) ++succeeded;
        else ++failed;
    }
    FExportFailed = failed > 0;
    // ActReexportAll treats an empty summary as "no active targets".
    return ExportSummaryText(succeeded, failed);
}

// ConfirmHeldExports returns how many targets stay held after asking the user. One held target
// gives the singular note and three give the plural; zero leaves AHeldText empty.
std::string TFormMain::ConfirmAndReexportAll(std::string& AHeldText)
{
    const int32_t held = ConfirmHeldExports();
    AHeldText.clear();
    if (held > 0)
        AHeldText = held == 1 ? TranslateFmt("%d export fuori dalla cartella del progetto non eseguito", held)
                              : TranslateFmt("%d export fuori dalla cartella del progetto non eseguiti", held);
    return ReexportAll();
}

void TFormMain::ActReexportAll()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    std::string held;
    std::string text = ConfirmAndReexportAll(held);
    if (text.empty()) text = Translate("Nessuna destinazione d'export attiva (File → Destinazioni d'export)");
    // The note about held targets is appended after the summary.
    if (!held.empty()) text += " · " + held;
    SetStatusMessage(text);
    // FilesWritten runs after the re-export, whatever the outcome.
    FilesWritten();
}

void TFormMain::StatusMessageClick()
{
    // The click opens the targets dialog only after a re-export that had failures.
    if (FExportFailed) ActExportTargets();
}

void TFormMain::ActExportTargets()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    // Targets are shown relative to the project's folder. An unsaved project has no base folder.
    const std::string base = FFileName.empty() ? std::string() : fs::path(FFileName).parent_path().string();
    // The dialog receives two callbacks, one to run a target now while recording its outcome and
    // one to read the last outcome. Outcomes recorded while the dialog is open stay even if it is
    // cancelled.
    TFormExportTargets dialog(this, FTheme, *FDocument, FDocument->ExportTargets(), base,
                              [this](const TExportTarget& ATarget) { return RunAndRecordTarget(ATarget); },
                              [this](const TExportTarget& ATarget) { return LastExportOutcome(ATarget); });
    if (dialog.exec() != QDialog::Accepted) return;
    // Only an accepted dialog replaces the document's target list.
    RunDocumentCommand([&] {
        TFrameDataOps(*FDocument, *FHistory).SetExportTargets(dialog.Targets(), Translate("Destinazioni d'export"));
    });
}

// An open project is re-exported through its session, like the menu command. Any other project is
// loaded into a private document, each enabled target runs on it, and the document is released on
// return.
void TFormMain::ReexportProjectFile(const std::string& AFileName)
{
    if (TDocumentSession* session = FindSessionByFile(FSessions, AFileName)) {
        SwitchToSession(session);
        ActReexportAll();
        return;
    }
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = LoadProjectFile(AFileName);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile aprire il file: ") + e.what());
        return;
    }
    int32_t succeeded = 0, failed = 0;
    const auto targets = document->ExportTargets().Clone();
    for (int32_t i = 0; i < targets->Count(); ++i) {
        const TExportTarget target = targets->GetItem(i);
        if (!target.Enabled) continue;
        if (RunExportTarget(*document, target).Ok()) ++succeeded;
        else ++failed;
    }
    const std::string name = fs::path(AFileName).filename().string();
    // With 2 successes and 1 failure, the message gives the file name, 2 and 1. With no enabled
    // target, it says there is nothing to export.
    SetStatusMessage(succeeded + failed > 0 ? TranslateFmt("%s: %d export aggiornati, %d non riusciti", name, succeeded, failed)
                                            : TranslateFmt("%s: nessuna destinazione d'export attiva", name));
    FilesWritten();
}

void TFormMain::ActExportSheet()
{
    if (!FDocument) return;
    // A sheet document is exported by its own action instead of this dialog.
    if (FDocument->Sheet().IsSheet()) {
        if (FActExportSheetDocument) FActExportSheetDocument->trigger();
        return;
    }
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    TFormSheetExport dialog(this, FTheme, *FDocument, false);
    if (dialog.exec() != QDialog::Accepted) return;
    const TSheetExportOptions options = dialog.Options();
    const bool remember = dialog.GetUpdateOnSave();
    // The target is built with no path. The path is set only once a file has been chosen.
    TExportTarget target = ExportTargetFromSheetOptions(TExportKind::Sheet, "", dialog.GetTagName(), options);
    target.Variants = dialog.GetVariants();
    target.VariantName = dialog.GetVariantName();
    const std::string path = ChooseSaveFile(this, Translate("Immagine PNG (*.png)|*.png"), "png", DefaultDialogFolder(),
                                            WithExtension(FFileName, ".png"));
    if (path.empty()) return;
    try {
        target.Path = path;
        // Variants and directional animations need the full export runner. The plain base case
        // writes the sheet directly.
        if (target.Variants != TExportVariants::Base || HasDirectionalAnimations()) ExportNow(target);
        else ExportSheet(*FDocument, options, path);
        SetStatusMessage(Translate("Spritesheet e JSON esportati in ") + path);
        // The target is remembered only after the export succeeded, because an exception skips
        // this line.
        if (remember) RememberExportTarget(target);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare lo spritesheet: ") + e.what());
    }
}

void TFormMain::ActExportGodotFrames()
{
    if (!FDocument) return;
    if (FDocument->Kind() != TDocumentKind::Animation) {
        SetStatusMessage(Translate("Le SpriteFrames si esportano dai documenti di animazione"));
        return;
    }
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    TFormSheetExport dialog(this, FTheme, *FDocument, true);
    if (dialog.exec() != QDialog::Accepted) return;
    const TSheetExportOptions options = dialog.Options();
    const bool remember = dialog.GetUpdateOnSave();
    TExportTarget target = ExportTargetFromSheetOptions(TExportKind::GodotFrames, "", "", options);
    target.Variants = dialog.GetVariants();
    target.VariantName = dialog.GetVariantName();
    target.PaletteShader = dialog.GetPaletteShader();
    target.Cycles = dialog.Cycles();
    const std::string path = ChooseSaveFile(this, Translate("Risorsa di Godot (*.tres)|*.tres"), "tres",
                                            DefaultDialogFolder(), WithExtension(FFileName, ".tres"));
    if (path.empty()) return;
    try {
        target.Path = path;
        // The direct writer covers only the base variant, without directional animations and
        // without a palette shader. Anything else goes through the runner.
        if (target.Variants == TExportVariants::Base && !HasDirectionalAnimations() && !target.PaletteShader)
            ExportGodotSpriteFrames(*FDocument, options, path);
        else
            ExportNow(target);
        SetStatusMessage(Translate("SpriteFrames e PNG esportati in ") + path);
        if (remember) RememberExportTarget(target);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare per Godot: ") + e.what());
    }
}

// 0 stands for the whole animation, and k from 1 up stands for tag k-1.
int32_t TFormMain::GifRangeIndex() const
{
    return PlaybackRangeIndex();
}

void TFormMain::ActExportGif()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    int32_t first = 0;
    int32_t last = FDocument->FrameCount() - 1;
    const int32_t range = GifRangeIndex();
    // With range 2 and at least two tags, the GIF covers the second tag's frames. An index beyond
    // the tags falls back to every frame. The title shows frames 1-based, so frames 0 to 9 appear
    // as 1–10.
    if (range >= 1 && range - 1 < FDocument->TagCount()) {
        first = FDocument->GetTag(range - 1).FromFrame();
        last = FDocument->GetTag(range - 1).ToFrame();
    }
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QString::fromStdString(TranslateFmt("GIF animata: frame %d–%d", first + 1, last + 1)),
                                                 QString::fromStdString(Translate("Scala (1–16)")), QLineEdit::Normal, "1", &ok);
    if (!ok) return;
    // The text entered becomes the scale through GifScaleFromText. The field starts at "1".
    const int32_t scale = GifScaleFromText(answer.toStdString());
    const std::string path = ChooseSaveFile(this, Translate("GIF animata (*.gif)|*.gif"), "gif", DefaultDialogFolder(),
                                            WithExtension(FFileName, ".gif"));
    if (path.empty()) return;
    try {
        ExportGif(*FDocument, first, last, scale, path);
        SetStatusMessage(Translate("GIF esportata in ") + path);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare la GIF: ") + e.what());
    }
}

void TFormMain::ActExportSequence()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    const std::string path = ChooseSaveFile(this, Translate("Immagine PNG (*.png)|*.png"), "png", DefaultDialogFolder(),
                                            WithExtension(FFileName, ".png"));
    if (path.empty()) return;
    try {
        // Directional animations go through the runner with the default sheet options, and the
        // status names the folder. Otherwise every frame is written at scale 1 from the chosen
        // name, and the status gives the count and the first file.
        if (HasDirectionalAnimations()) {
            ExportNow(ExportTargetFromSheetOptions(TExportKind::Sequence, path, "", TSheetExportOptions::Default(*FDocument)));
            SetStatusMessage(Translate("Sequenza esportata in ") + fs::path(path).parent_path().string());
        } else {
            const std::vector<std::string> files =
                ExportPngSequence(*FDocument, 0, FDocument->FrameCount() - 1, 1, path, false, false);
            SetStatusMessage(TranslateFmt("%d PNG esportati, da %s", static_cast<int32_t>(files.size()),
                                          files.empty() ? std::string() : fs::path(files.front()).filename().string()));
        }
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare la sequenza: ") + e.what());
    }
}

} // namespace qm
