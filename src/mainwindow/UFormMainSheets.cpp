// Sheet commands and spritesheet import: the layout of a sheet or tileset atlas, the cell under
// the pointer as the selection, sheet to animation and back, the sheet export with its JSON,
// and the imports that make new documents from PNG pictures (a sheet, an animation cut from a
// sheet, a level as a tileset).

#include "mainwindow/UFormMain.h"

#include "algorithms/UPngReader.h"
#include "export/USheetDocumentExport.h"
#include "export/ui/UFormSheetDocumentExport.h"
#include "files/UImageImport.h"
#include "files/USheetImport.h"
#include "files/ui/UFormSheetImport.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UEditOps.h"
#include "operations/USheetOps.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormSheetLayout.h"
#include "tilegen/UTileOps.h"
#include "tilemaps/ULevelImport.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UToolContext.h"
#include "views/UPixelCanvasView.h"

#include <QAction>
#include <QDialog>

#include <filesystem>

namespace qm {

namespace {

// Gives a palette to the imports when no document is open: a function-local static, built on first
// use, so the reference stays valid after the call returns.
const TPalette& NoPalette()
{
    static const TPalette palette;
    return palette;
}

// Asks for a PNG, reads it only to learn its size, and asks how to cut it. Null when cancelled
// or when the picture cannot be read (the error is shown).
std::unique_ptr<TFormSheetImport> AskSheetCut(TFormMain& AForm, bool AAsSheet, std::string& APath)
{
    // An empty path means the file dialog was cancelled. APath is written first, so the caller
    // keeps the chosen path and imports from it.
    APath = ChooseOpenFile(&AForm, Translate("Immagine PNG (*.png)|*.png"), AForm.DefaultDialogFolder());
    if (APath.empty()) return nullptr;
    int32_t width = 0, height = 0;
    // The whole picture is decoded here only to learn its size. The caller's import reads the file
    // again from APath, and a read failure is reported here so the cut dialog never opens.
    try {
        const TRgbaImage picture = LoadPngFile(APath);
        width = picture.Width;
        height = picture.Height;
    } catch (const std::exception& e) {
        AForm.ShowError(Translate("Impossibile leggere l'immagine: ") + e.what());
        return nullptr;
    }
    // The picture's size and AAsSheet go to the cut dialog, so the cut is chosen against this
    // picture.
    auto dialog = std::make_unique<TFormSheetImport>(&AForm, AForm.Theme(), width, height, AAsSheet);
    // The dialog is returned only when accepted. The caller reads Mode() and Slice() from it after
    // exec(), so ownership passes out through the unique_ptr.
    if (dialog->exec() != QDialog::Accepted) return nullptr;
    return dialog;
}

} // namespace

// Maps menu command names to handlers. "ActImportLevelTileset" runs ActImportLevel. Every lambda
// captures this, so the map must not outlive the form.
std::unordered_map<std::string, std::function<void()>> TFormMain::SheetMenuCommands()
{
    return {
        {"ActSheetLayout", [this] { ActSheetLayout(); }},
        {"ActSelectCell", [this] { ActSelectCell(); }},
        {"ActSheetToAnimation", [this] { ActSheetToAnimation(); }},
        {"ActFramesToSheet", [this] { ActFramesToSheet(); }},
        {"ActExportSheetDocument", [this] { ActExportSheetDocument(); }},
        {"ActImportSheetPng", [this] { ActImportSheetPng(); }},
        {"ActImportSpritesheet", [this] { ActImportSpritesheet(); }},
        {"ActImportLevelTileset", [this] { ActImportLevel(); }},
    };
}

void TFormMain::ActSheetLayout()
{
    if (!FDocument) return;
    // Animations are refused here. The status points to the frames-to-sheet command, which has its
    // own layout dialog.
    if (FDocument->Kind() == TDocumentKind::Animation) {
        SetStatusMessage(Translate("Un'animazione si dispone in un foglio con ") + "\"" +
                         Translate("Disponi i frame in un foglio") + "\"");
        return;
    }
    // A floating selection is committed and any edit cancelled before the layout is read, so the
    // command works on settled pixels.
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    TSheetLayout layout = TSheetOps(*FDocument, *FHistory).CurrentLayout();
    {
        // The last argument is 0 here, while ActFramesToSheet passes the frame count. The inner
        // scope destroys the dialog before the command runs.
        TFormSheetLayout dialog(this, FTheme, layout, 0);
        if (dialog.exec() != QDialog::Accepted) return;
        layout = dialog.Layout();
    }
    // The layout is captured by value. The view is refitted only when RunDocumentCommand reports
    // success.
    if (RunDocumentCommand([this, layout] { TSheetOps(*FDocument, *FHistory).ApplyLayout(layout); }) && FCanvasView)
        FCanvasView->FitToView();
}

void TFormMain::ActSelectCell()
{
    // FSheetCell is the cell under the pointer. On a sheet with Count() of 12, any value below 0
    // or from 12 upward gets the hint instead of a selection.
    if (!FDocument || !FDocument->Sheet().IsSheet()) return;
    const int32_t cell = FSheetCell;
    if (cell < 0 || cell >= FDocument->Sheet().Count()) {
        SetStatusMessage(Translate("Porta il cursore su una cella del foglio"));
        return;
    }
    // The cell index is captured by value, so the command selects the rectangle CellRect gives for
    // the cell checked above, even if FSheetCell changes.
    RunDocumentCommand([this, cell] {
        TEditOps(*FDocument, *FHistory).SelectRect(FDocument->Sheet().CellRect(cell), TranslateFmt("Seleziona la cella %d", cell));
    });
}

void TFormMain::ActSheetToAnimation()
{
    if (!FDocument) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    // On failure nothing is refitted and no status is shown. On success the status reads the frame
    // count of the converted document.
    if (!RunDocumentCommand([this] { TSheetOps(*FDocument, *FHistory).SheetToAnimation(); })) return;
    if (FCanvasView) FCanvasView->FitToView();
    SetStatusMessage(TranslateFmt("Il foglio è diventato un'animazione di %d frame", FDocument->FrameCount()));
}

void TFormMain::ActFramesToSheet()
{
    // Playback is stopped, the floating selection committed and the edit cancelled before the
    // frame count is read for the proposal.
    if (!FDocument || FDocument->Kind() != TDocumentKind::Animation) return;
    StopPlayback();
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    const int32_t frames = FDocument->FrameCount();
    // ProposedFramesSheet builds the dialog's starting layout from the frame count and the frame
    // size. The dialog also receives the frame count.
    TSheetLayout layout = ProposedFramesSheet(frames, FDocument->Width(), FDocument->Height());
    {
        TFormSheetLayout dialog(this, FTheme, layout, frames);
        if (dialog.exec() != QDialog::Accepted) return;
        layout = dialog.Layout();
    }
    if (!RunDocumentCommand([this, layout] {
            // Only Columns, Spacing and Margin of the chosen layout reach AnimationToSheet; the
            // other fields are not used.
            TSheetOps(*FDocument, *FHistory).AnimationToSheet(layout.Columns, layout.Spacing, layout.Margin);
        }))
        return;
    // The view goes back to frame 0 after a successful conversion, then refits to the new canvas.
    GoToFrame(0);
    if (FCanvasView) FCanvasView->FitToView();
}

void TFormMain::ActExportSheetDocument()
{
    if (!FDocument || !FDocument->Sheet().IsSheet()) return;
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    // Defaults are scale 1 and no remembered target. Both are read from the dialog inside the
    // scope, before it is destroyed.
    int32_t scale = 1;
    bool remember = false;
    {
        TFormSheetDocumentExport dialog(this, FTheme);
        if (dialog.exec() != QDialog::Accepted) return;
        scale = dialog.Scale();
        remember = dialog.UpdateOnSave();
    }
    // The document's own name, bare: the dialog starts in its usual folder.
    const std::string proposed =
        FFileName.empty() ? std::string() : std::filesystem::path(FFileName).stem().string() + ".png";
    // The proposal built above turns a document file named hero.sprite into hero.png. An unsaved
    // document proposes no name.
    const std::string path =
        ChooseSaveFile(this, Translate("Immagine PNG (*.png)|*.png"), "png", DefaultDialogFolder(), proposed);
    if (path.empty()) return;
    try {
        // If the export throws, the status and the remembered target are both skipped, so a target
        // is stored only after a successful export.
        ExportSheetDocument(*FDocument, path, scale);
        SetStatusMessage(Translate("Spritesheet e JSON esportati in ") + path);
        if (remember) {
            // Starts from the default target of the sheet-document kind, then overrides its path
            // and scale with this run's choices.
            TExportTarget target = TExportTarget::Default(TExportKind::SheetDocument);
            target.Path = path;
            target.Scale = scale;
            RememberExportTarget(target);
        }
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare lo spritesheet: ") + e.what());
    }
}

void TFormMain::ActImportSheetPng()
{
    std::string path;
    // true asks the dialog for a whole sheet; ActImportSpritesheet passes false to cut frames.
    const std::unique_ptr<TFormSheetImport> dialog = AskSheetCut(*this, true, path);
    if (!dialog) return;
    std::unique_ptr<TSpriteDocument> document;
    try {
        // Mode 1 maps the colours onto the open document's palette, or onto NoPalette() when none
        // is open; any other mode builds a new palette.
        document = ImportImage(path, dialog->Mode() == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette,
                               FDocument ? FDocument->Palette() : NoPalette());
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile importare l'immagine: ") + e.what());
        return;
    }
    TSheetLayout layout;
    try {
        // If the layout fails, the imported document is dropped with its unique_ptr and nothing is
        // opened.
        layout = LayOutImportedSheet(*document, dialog->Slice());
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile aprire lo spritesheet: ") + e.what());
        return;
    }
    // The document opens with an empty file name. MarkImported follows OpenDocument, then the view
    // is refitted.
    OpenDocument(std::move(document), "");
    MarkImported();
    if (FCanvasView) FCanvasView->FitToView();
    // Reports the layout found. For example, 4 columns by 2 rows of 16 × 16 cells reads "Foglio di
    // 4 × 2 celle di 16 × 16 pixel".
    SetStatusMessage(TranslateFmt("Foglio di %d × %d celle di %d × %d pixel", layout.Columns, layout.Rows,
                                  layout.CellWidth, layout.CellHeight));
}

void TFormMain::ActImportSpritesheet()
{
    std::string path;
    const std::unique_ptr<TFormSheetImport> dialog = AskSheetCut(*this, false, path);
    if (!dialog) return;
    std::unique_ptr<TSpriteDocument> document;
    try {
        // The slice cuts the picture into frames. The mode and palette choice follow the same rule
        // as ActImportSheetPng.
        document = ImportSheetFrames(path, dialog->Slice(),
                                     dialog->Mode() == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette,
                                     FDocument ? FDocument->Palette() : NoPalette());
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile importare lo spritesheet: ") + e.what());
        return;
    }
    // The counts are read before the pointer is moved into OpenDocument.
    const int32_t frames = document->FrameCount(), frameWidth = document->Width(), frameHeight = document->Height();
    OpenDocument(std::move(document), "");
    MarkImported();
    SetStatusMessage(TranslateFmt("Importati %d frame di %d × %d pixel", frames, frameWidth, frameHeight));
}

void TFormMain::ActImportLevel()
{
    const std::string path = ChooseOpenFile(this, Translate("Immagine PNG (*.png)|*.png"), DefaultDialogFolder());
    if (path.empty()) return;
    TLevelImportOptions options;  // every run starts from the defaults
    // The dialog edits the fresh options in place; a false return means it was cancelled.
    if (!ShowLevelImportDialog(this, FTheme, options)) return;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = ImportLevel(path, options, FDocument ? FDocument->Palette() : NoPalette());
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile importare il livello: ") + e.what());
        return;
    }
    OpenDocument(std::move(document), "");
    MarkImported();
    // After OpenDocument, FDocument is the imported level's tileset. The status counts the tiles
    // DrawnTiles returns.
    const auto tiles = static_cast<int32_t>(TTileOps(*FDocument, *FHistory).DrawnTiles().size());
    // The test map first: switching to it clears the status line.
    SetMapMode(true);
    SetStatusMessage(TranslateFmt("Livello importato: %d tile diverse", tiles));
}

} // namespace qm
