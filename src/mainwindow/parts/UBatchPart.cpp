// Batch and import commands: batches over project files (open ones through their own history),
// the undo of the last batch, the PNG sequence import and the Aseprite export.

#include "mainwindow/parts/UBatchPart.h"

#include "algorithms/UPaletteMapping.h"
#include "export/UExportFolderLock.h"
#include "export/UExportProposal.h"
#include "export/UExportRunner.h"
#include "files/UAsepriteFormat.h"
#include "files/UBatchRunner.h"
#include "files/UFileCommands.h"
#include "files/UImageImport.h"
#include "files/ui/UFormBatch.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"
#include "operations/UFrameOps.h"
#include "operations/UOutline.h"
#include "operations/UPaletteLink.h"
#include "operations/UPaletteOps.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptExporter.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormImportReport.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <QAction>
#include <QCloseEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

namespace qm {

namespace {

// Returns only the last component of the path, for the per-file lines of the undo report; for
// example "/work/a/walk.png" gives "walk.png".
std::string NameOnly(const std::string& APath)
{
    return std::filesystem::path(APath).filename().string();
}

} // namespace

// Each action name maps to a handler. ActBatch opens the batch window with no preselected files.
void TBatchPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActBatch", [this] { OpenBatch({}); });
    ACommands.emplace("ActUndoBatch", [this] { ActUndoBatch(); });
    ACommands.emplace("ActImportPngSequence", [this] { ActImportPngSequence(); });
    ACommands.emplace("ActExportAseprite", [this] { ActExportAseprite(); });
}

// OpenBatch and ActUndoBatch both get the folder from here, so the undo looks for backups under
// the same root the batch window was given.
std::string TBatchPart::BatchFolder() const
{
    return BatchRootFolder(TPreferences::DefaultFolder());
}

void TBatchPart::OpenBatch(const std::vector<std::string>& APaths)
{
    // Readies the host for a command before the active document and tool context are read for the
    // outline colour below.
    FHost.PrepareCommand();
    const TToolContext* context = FHost.Context();
    const TSpriteDocument* active = FHost.Document();
    const uint8_t primary = context ? context->PrimaryIndex() : 0;
    // The outline colour starts as the primary colour's display colour. It is opaque black when no
    // document is open or the primary index is 0.
    const TAlphaColor color = primary == 0 || !active ? 0xFF000000u : active->Palette().DisplayColor(primary);
    // The run's Stop, set on its worker thread for the pass over the files.
    const std::atomic<bool>* runStop = nullptr;
    // The form gets three callbacks. The first says whether a file is open in a session, the
    // second applies the operation to an open session, and the third re-exports a closed file's
    // targets.
    TFormBatch form(
        FHost.DialogOwner(), FHost.Theme(), FHost.Library(), BatchFolder(), color, Translate("Contorno"),
        [this](const std::string& APath) { return FindSessionByFile(FHost.Sessions(), APath) != nullptr; },
        [this](const std::string& APath, const TBatchOptions& AOptions, const TPalette* ANew) {
            return ApplyBatchToSession(APath, AOptions, ANew);
        },
        [rules = FHost.Exports().WriteRules(), &runStop](TSpriteDocument& ADocument, const TExportTargetTrust& ATrust) {
            // Once stopped, the file's targets still to run do not start.
            return RunDocumentTargets(
                ADocument, ATrust,
                [&](const TExportTarget& ATarget, const TExportWriteRules& ARules) {
                    // Each target checks the Stop flag before it starts. Once the flag is set, the
                    // target does not run and instead reports an outcome marked as ran, stamped
                    // with the current time and carrying an error text.
                    if (!runStop || !runStop->load()) return RunExportTarget(ADocument, ATarget, "", 0, ARules);
                    TExportOutcome stopped;
                    stopped.Ran = true;
                    stopped.Time = std::chrono::system_clock::now();
                    stopped.Error = Translate("Export non eseguito: l'operazione in blocco è stata fermata");
                    return stopped;
                },
                {}, rules);
        });
    // The closed files' re-exports wait for folders other runs hold one limit a run, as a console
    // command's outputs do: a folder given up is given up at once by the run's later files. While
    // a wait lasts the window says which folder it waits for. The run's Stop ends that wait and
    // the exporter scripts of the file in progress at once; the scripts keep the limit of runs
    // nobody watches.
    form.SetWorkerScope([&form, &runStop](const std::atomic<bool>& AStop, const std::function<void()>& APass) {
        // While a folder lock is awaited, the form's folder-wait display shows the folder and the
        // time left. The scope's last callback clears that display through Over.
        const TCommandFolderLockScope folderWait(
            [&form](const std::string& AFolder, std::chrono::milliseconds ALeft) {
                form.FolderWait().Waits(AFolder, [ALeft](const std::string& AShown) { return FolderLockWaitText(AShown, ALeft); });
            },
            kFolderLockWaitLimit, &AStop, [&form](const std::string&) { form.FolderWait().Over(); });
        // For the duration of the pass, exporter scripts take the run's Stop flag and the default
        // script timeout.
        const TScriptExportScope scripts(TScriptRunControl{{}, &AStop, DefaultScriptExportTimeoutMs()});
        // runStop points at AStop only while APass runs, and it is cleared on the exception path
        // before rethrowing. The export callback therefore never reads a flag that has outlived
        // its pass.
        runStop = &AStop;
        try {
            APass();
        } catch (...) {
            runStop = nullptr;
            throw;
        }
        runStop = nullptr;
    });
    // When the user stops the run, the flag is raised through the Lua runtime.
    form.SetStopRaise([](std::atomic<bool>& AStop) { TLuaRuntime::RaiseStopFlag(AStop); });
    form.AddPaths(APaths);
    // FBatchForm is set only while the modal loop runs, so CloseRequested and BatchForm can reach
    // the form. It is cleared once exec returns, because the form is a local.
    FBatchForm = &form;
    form.exec();
    FBatchForm = nullptr;
    // The host is told that files were written every time the window closes, whether or not
    // anything ran.
    FHost.FilesWritten();
}

// Runs on the open session's document, so each change goes through that session's history and can
// be undone there.
std::optional<TBatchResult> TBatchPart::ApplyBatchToSession(const std::string& APath, const TBatchOptions& AOptions,
                                                           const TPalette* ANew)
{
    TBatchResult result;
    result.Path = APath;
    TDocumentSession* session = FindSessionByFile(FHost.Sessions(), APath);
    // Closed since the run started: the run takes it as a closed file.
    if (!session) return std::nullopt;
    const bool active = session == FHost.ActiveSession();
    // Only the active session needs the host prepared for a command. A background session is
    // changed without touching the window's tool state.
    if (active) FHost.PrepareCommand();
    const TToolContext* context = FHost.Context();
    TSpriteDocument& document = session->Document();
    THistory& history = session->History();
    bool changed = false;
    try {
        switch (AOptions.Operation) {
        case TBatchOperation::Outline: {
            TOutlineOptions options = AOptions.Outline;
            options.Color = NearestPaletteIndex(document.Palette(), AOptions.OutlineColor);
            // The active session uses the tool context's layer, and other sessions use their
            // stored view layer. The index is clamped into range: layer 5 in a 3-layer document
            // gives 2, and a document with no layers gives 0.
            int32_t layer = active && context ? context->LayerIndex() : session->View.LayerIndex;
            layer = std::clamp(layer, 0, std::max(0, document.LayerCount() - 1));
            // Only the ActiveLayer target needs that single layer to be editable.
            if (options.Target == TOutlineTarget::ActiveLayer && !document.GetLayer(layer).IsEditable())
                throw ESpriteError(Translate("Il livello attivo è bloccato o nascosto"));
            // The outline covers every frame, 0 through FrameCount-1.
            std::vector<int32_t> frames;
            for (int32_t f = 0; f < document.FrameCount(); ++f) frames.push_back(f);
            // The outline is wrapped in a structure command so it becomes one undo step. The
            // lambda copies layer, frames and options, and it holds the document by reference.
            history.Execute(std::make_unique<TStructureCommand>(document, Translate("Contorno"), [&document, layer, frames, options] {
                ApplyOutline(document, layer, frames, options, nullptr);
            }));
            // The file counts as modified once the command has run, even if the outline changed no
            // pixel.
            changed = true;
            break;
        }
        case TBatchOperation::ChangePalette:
            // Without a new palette nothing is applied, and the result stays Unchanged.
            if (!ANew) break;
            TPaletteOps(document, history)
                .ApplyPalette(*ANew,
                              AOptions.PaletteMode == TBatchPaletteMode::NearestColor ? TPaletteApplyMode::NearestColor
                                                                                      : TPaletteApplyMode::KeepIndices,
                              Translate("Cambia palette"));
            // When the palette is linked to a file, the session records that file's current stamp
            // after the change.
            if (!document.Palette().LinkPath().empty())
                session->PaletteStamp = ReadFileStamp(document.Palette().LinkPath());
            changed = true;
            break;
        case TBatchOperation::CanvasSize:
            // Sheets and tilesets are not resized. They are reported as SkippedSheet, and no
            // re-export follows for them.
            if (document.Sheet().IsSheet() || document.IsTileset()) {
                result.Status = TBatchStatus::SkippedSheet;
                break;
            }
            // A resize happens only when the size differs. A document already at the requested
            // size stays Unchanged.
            if (AOptions.Width != document.Width() || AOptions.Height != document.Height()) {
                TFrameOps(document, history).ResizeCanvas(AOptions.Width, AOptions.Height, AOptions.Anchor);
                changed = true;
            }
            break;
        case TBatchOperation::Reexport: break;
        }
        // Re-export runs for the Reexport operation or when ReexportAfter is set, using the
        // session's own export trust.
        if (result.Status != TBatchStatus::SkippedSheet) {
            result.Status = changed ? TBatchStatus::OpenModified : TBatchStatus::Unchanged;
            if (AOptions.Operation == TBatchOperation::Reexport || AOptions.ReexportAfter)
                ReexportBatchTargets(document, FHost.Exports().ExportTrust(*session), result,
                                     [rules = FHost.Exports().WriteRules()](TSpriteDocument& ADocument,
                                                                            const TExportTargetTrust& ATrust) {
                                         return RunDocumentTargets(ADocument, ATrust, {}, {}, rules);
                                     });
        }
    } catch (const std::exception& e) {
        result.Status = TBatchStatus::Failed;
        result.Detail = e.what();
    }
    // Only the active session's canvas is repainted.
    if (TPixelCanvasView* canvas = FHost.CanvasView(); active && canvas) canvas->update();
    return result;
}

void TBatchPart::ActUndoBatch()
{
    const std::string root = BatchFolder();
    if (!HasBatchBackups(root)) {
        FHost.SetStatusMessage(Translate("Nessuna operazione in blocco da annullare"));
        return;
    }
    // A negative choice means the dialog was cancelled, so nothing is restored.
    if (ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Annulla l'ultima operazione in blocco"),
                   Translate("I file modificati dall'ultima operazione in blocco tornano com'erano, se nel frattempo non sono cambiati."),
                   {Translate("Rimetti gli originali")}, 0, Translate("Rimetti"), true) < 0)
        return;
    // A file any open tab stands for stays as it is.
    const std::vector<TBatchResult> results = UndoLastBatch(root, [open = OpenTabFiles(FHost.Sessions())](const std::string& APath) {
        // The predicate is true when the backup's path matches a file open in a tab, and such
        // files are left untouched by the undo.
        return !OpenTabFileAmong({APath}, open).empty();
    });
    std::vector<std::string> lines;
    // Each report line reads "name: status", one per file the undo handled.
    for (const TBatchResult& result : results) lines.push_back(NameOnly(result.Path) + ": " + BatchStatusText(result));
    ShowImportReport(FHost.DialogOwner(), FHost.Theme(), Translate("Annulla l'ultima operazione in blocco"), Translate("Esito per ogni file:"),
                     lines, false, TrNoop("OK"));
    FHost.FilesWritten();
}

void TBatchPart::ActImportPngSequence()
{
    std::vector<std::string> paths =
        ChooseOpenFiles(FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), FHost.DefaultDialogFolder());
    if (paths.empty()) return;
    // The sorted order becomes the frame order, so "frame10.png" comes before "frame2.png".
    std::sort(paths.begin(), paths.end());  // by character code, capitals first
    const int choice = ShowChoice(
        FHost.DialogOwner(), FHost.Theme(), Translate("Importa sequenza di PNG"),
        TranslatePlural("%d immagine per un frame. Da dove vengono i colori?",
                        "%d immagini, una per frame, in ordine di nome. Da dove vengono i colori?",
                        static_cast<int64_t>(paths.size())),
        {Translate("Una palette nuova con i colori delle immagini"), Translate("La palette attuale (colore più vicino)")}, 0,
        Translate("Importa"));
    // Choice 0 builds a new palette from the images, and choice 1 maps them to the current
    // palette. A negative value cancels.
    if (choice < 0) return;
    // The static empty palette gives MapToPalette a valid reference when no document is open.
    static const TPalette noPalette;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = ImportFrameFiles(paths, choice == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette,
                                    FHost.Document() ? FHost.Document()->Palette() : noPalette);
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile importare la sequenza: ") + e.what());
        return;
    }
    // Frame count and size are read here because the document is moved into the host on the next
    // line.
    const int32_t frames = document->FrameCount(), width = document->Width(), height = document->Height();
    FHost.OpenImportedDocument(std::move(document), paths.front());
    // The source file list is stored on whichever session is active after the imported document
    // opens.
    if (TDocumentSession* session = FHost.ActiveSession()) session->ImportedFiles = paths;
    FHost.SetStatusMessage(TranslatePlural("Importato %d frame di %d × %d pixel", "Importati %d frame di %d × %d pixel",
                                           frames, frames, width, height));
}

void TBatchPart::ActExportAseprite()
{
    if (!FHost.Document()) return;
    FHost.PrepareCommand();
    // The command's questions and the run's wait let the window's events in: it exports the
    // document it began with.
    const TDocumentHold hold = HoldActive();
    // The identity is rechecked after each dialog. If another document became active meanwhile,
    // the command stops without exporting.
    const uint64_t identity = hold.Identity();
    const std::vector<TAsepriteNote> notes = AsepriteExportNotes(*FHost.Document());
    // Notes about what the Aseprite file loses are shown only when there are some and the app is
    // not in capture mode. Declining them ends the command.
    if (!notes.empty() && !FHost.StartOptions().CaptureMode &&
        !ShowImportReport(FHost.DialogOwner(), FHost.Theme(), Translate("Esporta in Aseprite"), Translate("Il file Aseprite non conserva:"),
                          AsepriteNoteTexts(notes), true, TrNoop("Esporta")))
        return;
    if (!StillActive(identity)) return;
    const std::string& fileName = FHost.FileName();
    // The proposal swaps the document's extension, so "art/walk.png" becomes "art/walk.aseprite".
    // A document with no file name gets an empty proposal.
    const std::string proposed =
        fileName.empty() ? std::string() : std::filesystem::path(fileName).replace_extension(".aseprite").string();
    const std::string path =
        ChooseExportFile(FHost.DialogOwner(), Translate("Aseprite (*.aseprite)|*.aseprite"), "aseprite", FHost.DefaultDialogFolder(),
                         DistinctExportPath(*FHost.Document(), TExportTarget::Default(TExportKind::Aseprite), proposed));
    if (path.empty() || !StillActive(identity)) return;
    TExportTarget target = TExportTarget::Default(TExportKind::Aseprite);
    target.Path = path;
    try {
        // The status message appears only when ExportNow reports success, and a thrown error is
        // shown as a message instead.
        if (FHost.Exports().ExportNow(hold, target)) FHost.SetStatusMessage(Translate("Esportato in ") + path);
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare in Aseprite: ") + e.what());
    }
}

// With no batch window, the main window may close. Otherwise the form is asked to reject, and
// closing is allowed only if that actually hid it; a form still visible means the user let the run
// go on.
bool TBatchPart::CloseRequested()
{
    if (!FBatchForm) return true;
    FBatchForm->reject();
    return !FBatchForm->isVisible();
}

} // namespace qm
