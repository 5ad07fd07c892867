// Sheet commands and spritesheet import: the layout of a sheet or tileset atlas, the cell under
// the pointer as the selection, sheet to animation and back, the sheet export with its JSON,
// and the imports that make new documents from PNG pictures (a sheet, an animation cut from a
// sheet, a level as a tileset).

#include "mainwindow/parts/USheetPart.h"

#include "algorithms/UPngReader.h"
#include "export/UExportFiles.h"
#include "export/UExportProposal.h"
#include "export/USheetDocumentExport.h"
#include "export/ui/UFormSheetDocumentExport.h"
#include "files/UImageImport.h"
#include "files/USheetImport.h"
#include "files/ui/UFormSheetImport.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UEditOps.h"
#include "operations/USheetOps.h"
#include "shell/UTheme.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormSheetLayout.h"
#include "tilegen/UTileOps.h"
#include "tilemaps/ULevelImport.h"
#include "tilemaps/ui/UTileDialogs.h"
#include "tools/UToolContext.h"

#include <QAction>
#include <QDialog>

#include <filesystem>

namespace qm {

namespace {

const TPalette& NoPalette()
{
    static const TPalette palette;
    return palette;
}

// Asks for a PNG, reads it only to learn its size, and asks how to cut it. Null when cancelled
// or when the picture cannot be read (the error is shown).
std::unique_ptr<TFormSheetImport> AskSheetCut(IWindowHost& AHost, bool AAsSheet, std::string& APath)
{
    APath = ChooseOpenFile(AHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), AHost.DefaultDialogFolder());
    if (APath.empty()) return nullptr;
    int32_t width = 0, height = 0;
    try {
        const TRgbaImage picture = LoadPngFile(APath);
        width = picture.Width;
        height = picture.Height;
    } catch (const std::exception& e) {
        AHost.ShowError(Translate("Impossibile leggere l'immagine: ") + e.what());
        return nullptr;
    }
    auto dialog = std::make_unique<TFormSheetImport>(AHost.DialogOwner(), AHost.Theme(), width, height, AAsSheet);
    if (dialog->exec() != QDialog::Accepted) return nullptr;
    return dialog;
}

// The palette an import maps its colours to: the active document's, or an empty one.
const TPalette& ImportPalette(const IWindowHost& AHost)
{
    return AHost.Document() ? AHost.Document()->Palette() : NoPalette();
}

} // namespace

void TSheetPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActSheetLayout", [this] { ActSheetLayout(); });
    ACommands.emplace("ActSelectCell", [this] { ActSelectCell(); });
    ACommands.emplace("ActSheetToAnimation", [this] { ActSheetToAnimation(); });
    ACommands.emplace("ActFramesToSheet", [this] { ActFramesToSheet(); });
    ACommands.emplace("ActExportSheetDocument", [this] { ActExportSheetDocument(); });
    ACommands.emplace("ActImportSheetPng", [this] { ActImportSheetPng(); });
    ACommands.emplace("ActImportSpritesheet", [this] { ActImportSpritesheet(); });
    ACommands.emplace("ActImportLevelTileset", [this] { ActImportLevel(); });
}

void TSheetPart::ActSheetLayout()
{
    // Without a document there is nothing to lay out. An animation is refused instead, and the
    // refusal names the frames-to-sheet command; DocumentKindIs keeps that refusal standing while
    // the active document is still an animation.
    if (!FHost.Document()) return;
    if (FHost.Document()->Kind() == TDocumentKind::Animation) {
        FHost.Context()->ShowRefusal(Translate("Un'animazione si dispone in un foglio con ") + "\"" +
                                         Translate("Disponi i frame in un foglio") + "\"",
                                     TToolContext::DocumentKindIs(TDocumentKind::Animation));
        return;
    }
    FHost.PrepareCommand();
    // The current layout seeds the dialog, so accepting it without changes applies the same layout
    // again.
    TSheetLayout layout = TSheetOps(*FHost.Document(), *FHost.History()).CurrentLayout();
    {
        // The 0 is the frame count; ActFramesToSheet passes the real number here. The last
        // argument tells the dialog whether it is laying out a tileset atlas.
        TFormSheetLayout dialog(FHost.DialogOwner(), FHost.Theme(), layout, 0, FHost.Document()->IsTileset());
        // The identity is taken before exec because the modal loop lets window events run; a
        // different document may be active when the dialog closes, and the layout must not land on
        // it.
        const uint64_t identity = ActiveIdentity();
        if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
        layout = dialog.Layout();
    }
    // The layout is captured by value, and the lambda reads FHost.Document() only when it runs.
    // The canvas is refitted only when RunDocumentCommand reports that the command ran.
    if (FHost.RunDocumentCommand([this, layout] { TSheetOps(*FHost.Document(), *FHost.History()).ApplyLayout(layout); }))
        FHost.FitCanvasToView();
}

void TSheetPart::ActSelectCell()
{
    // Only a document with a sheet layout has cells to select.
    if (!FHost.Document() || !FHost.Document()->Sheet().IsSheet()) return;
    const int32_t cell = FHost.SheetCell();
    // SheetCell is negative while the pointer is over no cell. The upper bound stops an index past
    // the last cell, e.g. cell 12 in a sheet of 12 cells (indices 0 to 11).
    if (cell < 0 || cell >= FHost.Document()->Sheet().Count()) {
        // The pointer's moves over the canvas check it again.
        FHost.Context()->ShowRefusal(Translate("Porta il cursore su una cella del foglio"), [this](const TToolContext& AContext) {
            const TSpriteDocument* document = AContext.Document();
            const int32_t under = FHost.SheetCell();
            // This predicate mirrors the check above, so the refusal holds while a sheet is shown
            // and the pointer is still outside every cell.
            return document && document->Sheet().IsSheet() && (under < 0 || under >= document->Sheet().Count());
        });
        return;
    }
    // The cell index is captured at the time of the command, not re-read from the pointer. The
    // history description carries it, e.g. cell 5 gives "Seleziona la cella 5".
    FHost.RunDocumentCommand([this, cell] {
        TEditOps(*FHost.Document(), *FHost.History())
            .SelectRect(FHost.Document()->Sheet().CellRect(cell), TText::TranslateFmt("Seleziona la cella %d", cell));
    });
}

void TSheetPart::ActSheetToAnimation()
{
    if (!FHost.Document()) return;
    FHost.PrepareCommand();
    if (!FHost.RunDocumentCommand([this] { TSheetOps(*FHost.Document(), *FHost.History()).SheetToAnimation(); })) return;
    FHost.FitCanvasToView();
    // The frame count is read after the conversion, so the plural form and the number describe the
    // new animation.
    FHost.SetStatusMessage(TranslatePlural("Il foglio è diventato un'animazione di %d frame",
                                           "Il foglio è diventato un'animazione di %d frame", FHost.Document()->FrameCount()));
}

void TSheetPart::ActFramesToSheet()
{
    if (!FHost.Document() || FHost.Document()->Kind() != TDocumentKind::Animation) return;
    // Playback is stopped before the frames are turned into a sheet, so it does not keep stepping
    // through frames that are about to change.
    FHost.Frames().StopPlayback();
    FHost.PrepareCommand();
    const int32_t frames = FHost.Document()->FrameCount();
    // The proposed layout is built from the frame count and the frame size. The dialog also gets
    // the frame count, unlike ActSheetLayout, which passes 0.
    TSheetLayout layout = ProposedFramesSheet(frames, FHost.Document()->Width(), FHost.Document()->Height());
    {
        TFormSheetLayout dialog(FHost.DialogOwner(), FHost.Theme(), layout, frames);
        const uint64_t identity = ActiveIdentity();
        if (dialog.exec() != QDialog::Accepted || !StillActive(identity)) return;
        layout = dialog.Layout();
    }
    if (!FHost.RunDocumentCommand([this, layout] {
            // Only the columns, spacing and margin of the accepted layout reach AnimationToSheet;
            // its other fields are not passed.
            TSheetOps(*FHost.Document(), *FHost.History()).AnimationToSheet(layout.Columns, layout.Spacing, layout.Margin);
        }))
        return;
    // After the conversion the view returns to frame 0 before the canvas is refitted to the new
    // size.
    FHost.Frames().GoToFrame(0);
    FHost.FitCanvasToView();
}

void TSheetPart::ActExportSheetDocument()
{
    if (!FHost.Document() || !FHost.Document()->Sheet().IsSheet()) return;
    FHost.PrepareCommand();
    // The command's questions and the run's wait let the window's events in: it exports the
    // document it began with.
    const TDocumentHold hold = HoldActive();
    // These defaults are overwritten from the dialog; its early return leaves them unused.
    int32_t scale = 1;
    bool remember = false;
    {
        TFormSheetDocumentExport dialog(FHost.DialogOwner(), FHost.Theme());
        if (dialog.exec() != QDialog::Accepted || !StillActive(hold.Identity())) return;
        scale = dialog.Scale();
        // The same flag is passed to ExportWith and decides whether the target is remembered after
        // a successful export.
        remember = dialog.UpdateOnSave();
    }
    // The document's own name, bare: the dialog starts in its usual folder.
    const std::string& fileName = FHost.FileName();
    // Scale is set before DistinctExportPath is called, because that call takes the target too.
    TExportTarget target = TExportTarget::Default(TExportKind::SheetDocument);
    target.Scale = scale;
    // A document that has no file name proposes nothing. Otherwise the stem gets ".png" in the
    // default folder and DistinctExportPath may change it; only the file name part is kept.
    // Example: "hero.abc" proposes "hero.png" unless DistinctExportPath changes it.
    const std::string proposed =
        fileName.empty() ? std::string()
                         : PathFileName(DistinctExportPath(*FHost.Document(), target,
                                                           JoinPath(FHost.DefaultDialogFolder(),
                                                                    std::filesystem::path(fileName).stem().string() + ".png")));
    const std::string path = ChooseExportFile(FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), "png",
                                              FHost.DefaultDialogFolder(), proposed);
    // Identity is checked again, because the file dialog also ran its own event loop.
    if (path.empty() || !StillActive(hold.Identity())) return;
    target.Path = path;
    try {
        // The JSON beside the picture is asked about like every other file the user did not name.
        if (!FHost.Exports().ExportWith(hold, target, [&](TSpriteDocument& ADocument, const std::string& AStaged) {
                ExportSheetDocument(ADocument, AStaged, scale);
            }, remember))
            return;
        FHost.SetStatusMessage(Translate("Spritesheet e JSON esportati in ") + path);
        // The target is remembered only after ExportWith succeeded and the user asked for updates
        // on save.
        if (remember) FHost.Exports().RememberExportTarget(target, HeldSession(hold));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare lo spritesheet: ") + e.what());
    }
}

void TSheetPart::ActImportSheetPng()
{
    std::string path;
    // true asks the dialog for a plain sheet import; ActImportSpritesheet passes false.
    const std::unique_ptr<TFormSheetImport> dialog = AskSheetCut(FHost, true, path);
    if (!dialog) return;
    std::unique_ptr<TSpriteDocument> document;
    try {
        // Mode 1 maps the colours to the active document's palette; any other mode makes a new
        // palette.
        document = ImportImage(path, dialog->Mode() == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette,
                               ImportPalette(FHost));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile importare l'immagine: ") + e.what());
        return;
    }
    TSheetLayout layout;
    try {
        // The slice from the dialog is applied to the new document. If this throws, the document
        // is destroyed with its unique_ptr and nothing is opened.
        layout = LayOutImportedSheet(*document, dialog->Slice());
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile aprire lo spritesheet: ") + e.what());
        return;
    }
    // The host takes ownership here; path goes along with the document.
    FHost.OpenImportedDocument(std::move(document), path);
    FHost.FitCanvasToView();
    // Example: a sheet cut into 4 columns and 3 rows of 16 × 16 cells reports "Foglio di 4 × 3
    // celle di 16 × 16 pixel".
    FHost.SetStatusMessage(TranslateFmt("Foglio di %d × %d celle di %d × %d pixel", layout.Columns, layout.Rows,
                                        layout.CellWidth, layout.CellHeight));
}

void TSheetPart::ActImportSpritesheet()
{
    std::string path;
    const std::unique_ptr<TFormSheetImport> dialog = AskSheetCut(FHost, false, path);
    if (!dialog) return;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = ImportSheetFrames(path, dialog->Slice(),
                                     dialog->Mode() == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette,
                                     ImportPalette(FHost));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile importare lo spritesheet: ") + e.what());
        return;
    }
    // These values are read before the move, because afterwards document no longer holds the
    // imported object.
    const int32_t frames = document->FrameCount(), frameWidth = document->Width(), frameHeight = document->Height();
    FHost.OpenImportedDocument(std::move(document), path);
    FHost.SetStatusMessage(TranslatePlural("Importato %d frame di %d × %d pixel", "Importati %d frame di %d × %d pixel",
                                           frames, frames, frameWidth, frameHeight));
}

void TSheetPart::ActImportLevel()
{
    // A level import asks for no cut, so it opens the file dialog itself instead of calling
    // AskSheetCut.
    const std::string path =
        ChooseOpenFile(FHost.DialogOwner(), Translate("Immagine PNG (*.png)|*.png"), FHost.DefaultDialogFolder());
    if (path.empty()) return;
    TLevelImportOptions options;  // every run starts from the defaults
    if (!ShowLevelImportDialog(FHost.DialogOwner(), FHost.Theme(), options)) return;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = ImportLevel(path, options, ImportPalette(FHost));
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile importare il livello: ") + e.what());
        return;
    }
    FHost.OpenImportedDocument(std::move(document), path);
    // After OpenImportedDocument, FHost.Document() is read for the tile count; the count is the
    // size of DrawnTiles.
    const auto tiles = static_cast<int32_t>(TTileOps(*FHost.Document(), *FHost.History()).DrawnTiles().size());
    // The test map first: switching to it clears the status line.
    FHost.SetMapMode(true);
    FHost.SetStatusMessage(TranslatePlural("Livello importato: %d tile", "Livello importato: %d tile diverse", tiles));
}

} // namespace qm
