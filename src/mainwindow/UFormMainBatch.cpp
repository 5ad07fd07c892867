// Batch and import commands: batches over project files (open ones through their own history),
// the undo of the last batch, the PNG sequence import and the Aseprite export.

#include "mainwindow/UFormMain.h"

#include "algorithms/UPaletteMapping.h"
#include "export/UExportRunner.h"
#include "files/UAsepriteFormat.h"
#include "files/UBatchRunner.h"
#include "files/UImageImport.h"
#include "files/ui/UFormBatch.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"
#include "operations/UFrameOps.h"
#include "operations/UOutline.h"
#include "operations/UPaletteLink.h"
#include "operations/UPaletteOps.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormImportReport.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <QAction>
#include <QCloseEvent>

#include <algorithm>
#include <filesystem>

namespace qm {

namespace {

std::string NameOnly(const std::string& APath)
{
    // Only the file name is kept, so a report line reads like "walk.png: …".
    return std::filesystem::path(APath).filename().string();
}

} // namespace

std::unordered_map<std::string, std::function<void()>> TFormMain::BatchMenuCommands()
{
    // Maps each menu command name to its handler; ActBatch opens the batch window with no files
    // preselected.
    return {
        {"ActBatch", [this] { OpenBatch({}); }},
        {"ActUndoBatch", [this] { ActUndoBatch(); }},
        {"ActImportPngSequence", [this] { ActImportPngSequence(); }},
        {"ActExportAseprite", [this] { ActExportAseprite(); }},
    };
}

std::string TFormMain::BatchFolder() const
{
    // Batch run folders and backups live under a root derived from the default folder.
    return BatchRootFolder(TPreferences::DefaultFolder());
}

void TFormMain::OpenBatch(const std::vector<std::string>& APaths)
{
    // Floating pixels and any unfinished edit are settled first, so the batch sees the document as
    // the user left it.
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    const uint8_t primary = FContext ? FContext->PrimaryIndex() : 0;
    // The outline colour defaults to opaque black when there is no document or the primary index
    // is 0; otherwise it is the palette's display colour for that index.
    const TAlphaColor color =
        primary == 0 || !FDocument ? 0xFF000000u : FDocument->Palette().DisplayColor(primary);
    // The form receives three callbacks: one tells whether a file is open, one runs the batch on
    // an open session, and one runs an export target.
    TFormBatch form(
        this, FTheme, FLibrary.get(), BatchFolder(), color, Translate("Contorno"),
        [this](const std::string& APath) { return FindSessionByFile(FSessions, APath) != nullptr; },
        [this](const std::string& APath, const TBatchOptions& AOptions, const TPalette* ANew) {
            return ApplyBatchToSession(APath, AOptions, ANew);
        },
        [](TSpriteDocument& ADocument, const TExportTarget& ATarget) { return RunExportTarget(ADocument, ATarget); });
    form.AddPaths(APaths);
    // FBatchForm points to the form on the stack only while exec runs, which lets
    // StopBatchBeforeClosing reach it.
    FBatchForm = &form;
    form.exec();
    FBatchForm = nullptr;
    // The title, undo actions and file list are refreshed afterwards, since the batch may have
    // changed open documents through their histories.
    UpdateTitle();
    UpdateUndoActions();
    FilesWritten();
}

TBatchResult TFormMain::ApplyBatchToSession(const std::string& APath, const TBatchOptions& AOptions,
                                            const TPalette* ANew)
{
    TBatchResult result;
    result.Path = APath;
    TDocumentSession* session = FindSessionByFile(FSessions, APath);
    // A file with no open session is handled as a closed file, in a run folder of its own.
    if (!session) {
        // Closed since the run started: a closed file, with a run folder of its own.
        const std::string folder = CreateBatchFolder(BatchFolder());
        result = ProcessBatchFile(APath, AOptions, ANew, folder,
                                  [](TSpriteDocument& ADocument, const TExportTarget& ATarget) {
                                      return RunExportTarget(ADocument, ATarget);
                                  });
        std::error_code error;
        // The run folder is removed when it holds neither a journal nor files, so a run that wrote
        // nothing leaves nothing behind.
        if (!std::filesystem::exists(std::filesystem::path(folder) / kBatchJournalName, error) &&
            !RunFolderHoldsFiles(folder))
            std::filesystem::remove_all(folder, error);
        return result;
    }
    // Only the active session's floating pixels and edit need settling; other sessions are changed
    // through their own histories.
    const bool active = session == FActive;
    if (active) {
        CommitFloating();
        if (FContext) FContext->CancelEdit();
    }
    TSpriteDocument& document = session->Document();
    THistory& history = session->History();
    bool changed = false;
    try {
        switch (AOptions.Operation) {
        case TBatchOperation::Outline: {
            TOutlineOptions options = AOptions.Outline;
            // The chosen colour is mapped to the nearest index in this document's own palette, so
            // each file gets its own closest match.
            options.Color = NearestPaletteIndex(document.Palette(), AOptions.OutlineColor);
            // The active session uses the context's layer, any other session its saved view layer.
            int32_t layer = active && FContext ? FContext->LayerIndex() : session->View.LayerIndex;
            // Clamping keeps the layer valid: with 3 layers, 5 becomes 2, and a document without
            // layers gives 0.
            layer = std::clamp(layer, 0, std::max(0, document.LayerCount() - 1));
            // The throw is caught below and marks this file as Failed, with the message as detail.
            if (options.Target == TOutlineTarget::ActiveLayer && !document.GetLayer(layer).IsEditable())
                throw ESpriteError(Translate("Il livello attivo è bloccato o nascosto"));
            std::vector<int32_t> frames;
            for (int32_t f = 0; f < document.FrameCount(); ++f) frames.push_back(f);
            // The outline over every frame runs as one structure command, so a single undo reverts
            // it.
            history.Execute(std::make_unique<TStructureCommand>(document, Translate("Contorno"), [&document, layer, frames, options] {
                ApplyOutline(document, layer, frames, options, nullptr);
            }));
            changed = true;
            break;
        }
        case TBatchOperation::ChangePalette:
            // Without a new palette nothing changes, and the file is reported as Unchanged.
            if (!ANew) break;
            TPaletteOps(document, history)
                .ApplyPalette(*ANew,
                              AOptions.PaletteMode == TBatchPaletteMode::NearestColor ? TPaletteApplyMode::NearestColor
                                                                                      : TPaletteApplyMode::KeepIndices,
                              Translate("Cambia palette"));
            // A linked palette's file stamp is read again after the change is applied.
            if (!document.Palette().LinkPath().empty())
                session->PaletteStamp = ReadFileStamp(document.Palette().LinkPath());
            changed = true;
            break;
        case TBatchOperation::CanvasSize:
            // Sheets and tilesets are skipped and keep the SkippedSheet status, which also
            // prevents re-export.
            if (document.Sheet().IsSheet() || document.IsTileset()) {
                result.Status = TBatchStatus::SkippedSheet;
                break;
            }
            // The canvas is resized only when the size differs, so a file already at the target
            // size counts as Unchanged.
            if (AOptions.Width != document.Width() || AOptions.Height != document.Height()) {
                TFrameOps(document, history).ResizeCanvas(AOptions.Width, AOptions.Height, AOptions.Anchor);
                changed = true;
            }
            break;
        case TBatchOperation::Reexport: break;
        }
        if (result.Status != TBatchStatus::SkippedSheet) {
            result.Status = changed ? TBatchStatus::OpenModified : TBatchStatus::Unchanged;
            // Re-export runs for the Reexport operation itself or when ReexportAfter is set.
            if (AOptions.Operation == TBatchOperation::Reexport || AOptions.ReexportAfter)
                ReexportBatchTargets(document, result, [](TSpriteDocument& ADocument, const TExportTarget& ATarget) {
                    return RunExportTarget(ADocument, ATarget);
                });
        }
    } catch (const std::exception& e) {
        result.Status = TBatchStatus::Failed;
        result.Detail = e.what();
    }
    // The canvas is repainted only when the changed document is the one on screen.
    if (active && FCanvasView) FCanvasView->update();
    return result;
}

void TFormMain::ActUndoBatch()
{
    const std::string root = BatchFolder();
    // Without backups the user gets a status message and no dialog.
    if (!HasBatchBackups(root)) {
        SetStatusMessage(Translate("Nessuna operazione in blocco da annullare"));
        return;
    }
    // A negative choice means the dialog was cancelled.
    if (ShowChoice(this, FTheme, Translate("Annulla l'ultima operazione in blocco"),
                   Translate("I file modificati dall'ultima operazione in blocco tornano com'erano, se nel frattempo non sono cambiati."),
                   {Translate("Rimetti gli originali")}, 0, Translate("Rimetti")) < 0)
        return;
    const std::vector<TBatchResult> results =
        UndoLastBatch(root, [this](const std::string& APath) { return FindSessionByFile(FSessions, APath) != nullptr; });
    std::vector<std::string> lines;
    // Each report line is the file name followed by the status text for that file.
    for (const TBatchResult& result : results) lines.push_back(NameOnly(result.Path) + ": " + BatchStatusText(result));
    ShowImportReport(this, FTheme, Translate("Annulla l'ultima operazione in blocco"), Translate("Esito per ogni file:"),
                     lines, false, TrNoop("OK"));
    FilesWritten();
}

void TFormMain::ActImportPngSequence()
{
    std::vector<std::string> paths =
        ChooseOpenFiles(this, Translate("Immagine PNG (*.png)|*.png"), DefaultDialogFolder());
    if (paths.empty()) return;
    std::sort(paths.begin(), paths.end());  // by character code, capitals first
    const int choice = ShowChoice(
        this, FTheme, Translate("Importa sequenza di PNG"),
        TranslateFmt("%d immagini, una per frame, in ordine di nome. Da dove vengono i colori?", static_cast<int>(paths.size())),
        {Translate("Una palette nuova con i colori delle immagini"), Translate("La palette attuale (colore più vicino)")}, 0,
        Translate("Importa"));
    if (choice < 0) return;
    // A static empty palette is passed when no document is open.
    static const TPalette noPalette;
    std::unique_ptr<TSpriteDocument> document;
    try {
        // Choice 1 maps the images onto the current palette; choice 0 builds a new palette from
        // their colours.
        document = ImportFrameFiles(paths, choice == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette,
                                    FDocument ? FDocument->Palette() : noPalette);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile importare la sequenza: ") + e.what());
        return;
    }
    // The imported document opens with no file name, so it has not been saved anywhere yet.
    OpenDocument(std::move(document), "");
    MarkImported();
}

void TFormMain::ActExportAseprite()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    const std::vector<TAsepriteNote> notes = AsepriteExportNotes(*FDocument);
    // The list of lost features is shown and can cancel the export, except in capture mode, where
    // it is skipped.
    if (!notes.empty() && !FOptions.CaptureMode &&
        !ShowImportReport(this, FTheme, Translate("Esporta in Aseprite"), Translate("Il file Aseprite non conserva:"),
                          AsepriteNoteTexts(notes), true, TrNoop("Esporta")))
        return;
    // The proposed name keeps the document's path and swaps its extension: "/art/walk.sprite"
    // becomes "/art/walk.aseprite".
    const std::string proposed =
        FFileName.empty() ? std::string()
                          : std::filesystem::path(FFileName).replace_extension(".aseprite").string();
    const std::string path =
        ChooseSaveFile(this, Translate("Aseprite (*.aseprite)|*.aseprite"), "aseprite", DefaultDialogFolder(), proposed);
    if (path.empty()) return;
    TExportTarget target = TExportTarget::Default(TExportKind::Aseprite);
    target.Path = path;
    const TExportOutcome outcome = RunExportTarget(*FDocument, target);
    if (outcome.Ok()) SetStatusMessage(Translate("Esportato in ") + path);
    else ShowError(Translate("Impossibile esportare in Aseprite: ") + outcome.Error);
}

bool TFormMain::StopBatchBeforeClosing()
{
    if (!FBatchForm) return true;
    // The batch window asks, stops its run and closes; it stays when the user lets it go on.
    FBatchForm->reject();
    // The result is true only when the form actually closed; if it is still visible, the window
    // stays open.
    return !FBatchForm->isVisible();
}

} // namespace qm
