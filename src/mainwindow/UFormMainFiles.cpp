// The File menu's commands: new, open, save, save as, PNG import and export, and the files that
// arrive from the command line or from another launch of the editor.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UExportTargetsPart.h"

#include "mainwindow/parts/UPalettePart.h"
#include "export/UExportFiles.h"
#include "export/UExportRunner.h"
#include "export/UFrameImages.h"
#include "files/UAsepriteReader.h"
#include "files/UFileCommands.h"
#include "files/UImageImport.h"
#include "files/UProjectFile.h"
#include "files/URecoveryStore.h"
#include "model/UAtomicFile.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UNewDocument.h"
#include "operations/UPaletteLibrary.h"
#include "operations/ui/UFormNewDocument.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/UFormImportReport.h"
#include "tools/UToolContext.h"
#include "views/core/UDocumentSession.h"

#include <QLabel>
#include <QMessageBox>

#include <filesystem>

namespace qm {

namespace {

// Equal to the current project format. A loaded version above it means the file came from a newer
// version of the editor, which raises warnings when opening and when saving.
constexpr int32_t kNewerFormatVersion = kProjectFormatVersion;

// Each filter is a caption followed by its patterns, separated by '|'. TrNoop only marks the text,
// and Translate is applied where the filter is used.
const char* const kOpenFilter = TrNoop("Progetti e file Aseprite|*.quillmere;*.aseprite;*.ase|Progetto Quillmere (*.quillmere)|*.quillmere|Aseprite (*.aseprite, *.ase)|*.aseprite;*.ase");
const char* const kProjectFilter = TrNoop("Progetto Quillmere (*.quillmere)|*.quillmere");
const char* const kPngFilter = TrNoop("Immagine PNG (*.png)|*.png");

// Keeps the last path component only, so "art/hero.png" gives "hero.png".
std::string FileNameOnly(const std::string& APath)
{
    return std::filesystem::path(APath).filename().string();
}

} // namespace

// The dialog's choices are copied into the request inside a scope, so the dialog is gone before
// the document is built. A palette preset is used only for a valid library index; otherwise the
// preset stays null. The document opens without a file name.
void TFormMain::ActNew()
{
    TNewDocumentRequest request;
    const TPalettePreset* preset = nullptr;
    {
        TFormNewDocument dialog(this, FTheme, FLibrary.get());
        if (dialog.exec() != QDialog::Accepted) return;
        request.Kind = dialog.GetKind();
        request.Width = dialog.GetDocWidth();
        request.Height = dialog.GetDocHeight();
        request.IsSheet = dialog.GetIsSheet();
        request.IsTileset = dialog.GetIsTileset();
        request.IsFont = dialog.GetIsFont();
        request.Layout = dialog.GetLayout();
        request.CodePoints = dialog.GetFontCodePoints();
        request.Baseline = dialog.GetFontBaseline();
        request.Template = dialog.GetTileTemplate();
        const int index = dialog.GetPaletteIndex();
        if (FLibrary && index >= 0 && index < FLibrary->Count()) preset = &FLibrary->Presets(index);
    }
    OpenDocument(BuildNewDocument(request, preset), "");
}

void TFormMain::ActOpen()
{
    const std::string path = ChooseOpenFile(this, Translate(kOpenFilter), DefaultDialogFolder());
    if (!path.empty()) OpenFile(path);
}

void TFormMain::OpenFile(const std::string& APath)
{
    // Rejected paths stop here with a reason from OpenPathRefusal.
    const TOpenPathCheck check = CheckOpenPath(APath);
    if (check != TOpenPathCheck::Ok) {
        ShowError(OpenPathRefusal(check, APath));
        return;
    }
    // Kept absolute, so the session's file stays the same file whatever the current folder becomes.
    const std::string path = AbsolutePath(APath);
    // Aseprite files and PNG images become new unsaved documents. Only projects continue below.
    switch (ClassifyOpenFile(path)) {
    case TOpenFileKind::Aseprite: ImportAsepriteFile(path); return;
    case TOpenFileKind::Png: ImportPngAs(path, TImageImportMode::NewPalette); return;
    case TOpenFileKind::Project: break;
    }
    // A project that is already open is switched to instead of being loaded a second time. The
    // comparison uses the absolute path.
    if (TDocumentSession* open = FindSessionByFile(FSessions, path)) {
        SwitchToSession(open);
        AddRecentFile(path);
        return;
    }
    TProjectLoadReport report;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = LoadProjectFile(path, &report);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile aprire il file: ") + e.what());
        return;
    }
    OpenDocument(std::move(document), path);
    // HoldOutsideTargets receives the targets the loader found outside the project folder.
    // Re-exports skip them until the user confirms.
    FExportTargets->HoldOutsideTargets(report.OutsideExportTargets);
    AddRecentFile(path);
    // The newer-format warning takes precedence over the loader's notes.
    if (FDocument->LoadedFormatVersion() > kNewerFormatVersion)
        SetStatusMessage(Translate("File di una versione più recente di Quillmere: alcuni dati potrebbero non vedersi, e salvando si perdono"));
    else if (!report.Notes.empty())
        SetStatusMessage(LoadNotesText(report.Notes));
}

void TFormMain::ImportAsepriteFile(const std::string& AFileName)
{
    std::vector<TAsepriteNote> notes;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = LoadAsepriteFile(AFileName, notes);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile aprire il file: ") + e.what());
        return;
    }
    // With no file name, Save asks for a path and so creates a project.
    OpenDocument(std::move(document), "");
    MarkImported();
    AddRecentFile(AFileName);
    const std::string name = FileNameOnly(AFileName);
    SetStatusMessage(TranslateFmt("Importato da %s: Salva crea un progetto Quillmere", name));
    // The report of Aseprite features without an equivalent is skipped when there are no notes or
    // in capture mode.
    if (notes.empty() || FOptions.CaptureMode) return;
    ShowImportReport(this, FTheme, TranslateFmt("Importato da %s", name),
                     Translate("Alcune cose del file non hanno un equivalente in Quillmere:"), AsepriteNoteTexts(notes), false,
                     TrNoop("OK"));
}

// An imported document exists nowhere as a project yet: it counts as unsaved work, so closing
// asks about it and the next document opened does not take its place as if it were blank.
void TFormMain::MarkImported()
{
    FHistory->MarkUnsaved();
    // FActive is the session OpenDocument has just made for the imported document.
    FActive->AutosaveDirty = true;
    UpdateTitle();
}

void TFormMain::ActSave()
{
    // A document without a file name goes through Save as.
    if (!FFileName.empty()) SaveTo(FFileName);
    else SaveAs();
}

void TFormMain::ActSaveAs()
{
    SaveAs();
}

bool TFormMain::SaveAs()
{
    const std::string path = ChooseSaveFile(this, Translate(kProjectFilter), "quillmere", DefaultDialogFolder(), FFileName);
    // Returns false both when the save dialog is cancelled and when writing fails. ConfirmDiscard
    // relies on this.
    return !path.empty() && SaveTo(path);
}

bool TFormMain::SaveTo(const std::string& AFileName)
{
    CommitFloating();
    if (FContext) FContext->CancelEdit();
    // A negative ShowChoice result means the user declined, and the save stops before anything is
    // written.
    if (FDocument->LoadedFormatVersion() > kNewerFormatVersion &&
        ShowChoice(this, FTheme, Translate("Salva"),
                   Translate("Il file è stato salvato da una versione più recente di Quillmere: salvando qui si perdono i dati che questa versione non conosce."),
                   {Translate("Salva comunque")}, 0, Translate("Salva")) < 0)
        return false;
    // A linked palette file gets the document's colours first; the user may stop the save there.
    if (!FPalette->SaveLinkedPalette()) return false;
    // The whole project is built in memory and then replaces the file atomically: a failure at
    // any point leaves the old file whole and the document modified.
    try {
        SaveProjectFile(*FDocument, AFileName);
    } catch (const TFileWriteError& e) {
        ShowError(e.what());  // already names the file and says why
        return false;
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile salvare il file: ") + e.what());
        return false;
    }
    // These steps run only after a successful write. The format version is set to the current one
    // so the newer-version warning does not repeat, the recovery copy is discarded and the
    // autosave flag is cleared.
    FFileName = AFileName;
    FActive->SetFileName(AFileName);
    FDocument->SetLoadedFormatVersion(kProjectFormatVersion);
    FHistory->MarkSaved();
    if (FRecovery) FRecovery->Discard(FActive->Key());
    FActive->AutosaveDirty = false;
    AddRecentFile(AFileName);
    SetStatusMessage(Translate("Salvato in ") + AFileName);

    std::string held;
    // The "Salvato in" message was set just before this, so with no export summary the label's own
    // text is read back and kept.
    const std::string summary = FExportTargets->ConfirmAndReexportAll(held);
    std::string status = summary.empty() ? StatusMessage()->text().toStdString() : TranslateFmt("Salvato; %s", summary);
    // When the palette is linked, other sessions that use the same palette file are brought into
    // line, and what they report is appended.
    if (FDocument->Palette().Linked())
        if (const std::string synced = FPalette->SyncOtherLinkedSessions(FDocument->Palette().LinkPath()); !synced.empty())
            status += " · " + synced;
    if (!held.empty()) status += " · " + held;
    SetStatusMessage(status);
    FilesWritten();
    return true;
}

bool TFormMain::ConfirmDiscard()
{
    // A true result lets the caller go on. With no changes nothing is asked.
    if (!FHistory->Modified()) return true;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QString::fromStdString(Translate("Salvare le modifiche al documento?")),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    // Yes goes on only if the save succeeds. Cancel, or closing the box, stops the caller.
    case QMessageBox::Yes: return FFileName.empty() ? SaveAs() : SaveTo(FFileName);
    case QMessageBox::No: return true;
    default: return false;
    }
}

void TFormMain::FilesReceived(const std::vector<std::string>& APaths)
{
    // Every path is added to FReceivedFiles before the window comes forward and the files are
    // opened in order.
    FReceivedFiles.insert(FReceivedFiles.end(), APaths.begin(), APaths.end());
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    for (const std::string& path : APaths) OpenFile(path);
}

void TFormMain::ActImportPng()
{
    const std::string path = ChooseOpenFile(this, Translate(kPngFilter), DefaultDialogFolder());
    if (!path.empty()) ImportPngFile(path);
}

void TFormMain::ImportPngFile(const std::string& APath)
{
    // Choice 0 builds a new palette from the image, 1 maps pixels to the current palette, and a
    // negative result means cancel.
    const int choice = ShowChoice(this, FTheme, Translate("Importa immagine"),
                                  Translate("Il documento nuovo usa solo voci di palette. Da dove vengono i colori?"),
                                  {Translate("Una palette nuova con i colori dell'immagine"),
                                   Translate("La palette attuale: ogni pixel prende la voce più vicina")},
                                  0, Translate("Importa"));
    if (choice < 0) return;
    ImportPngAs(APath, choice == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette);
}

void TFormMain::ImportPngAs(const std::string& APath, TImageImportMode AMode)
{
    // With no document open, the import receives this empty palette.
    static const TPalette noPalette;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = ImportImage(APath, AMode, FDocument ? FDocument->Palette() : noPalette);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile importare l'immagine: ") + e.what());
        return;
    }
    // The colour count is read before the document is moved into OpenDocument.
    const int32_t colors = document->Palette().Count();
    OpenDocument(std::move(document), "");
    MarkImported();
    SetStatusMessage(TranslateFmt("Importata %s: %d colori in palette", FileNameOnly(APath), colors));
}

void TFormMain::ActExportPng()
{
    ExportFramePng(false);
}

void TFormMain::ActExportIndexedPng()
{
    ExportFramePng(true);
}

void TFormMain::ExportFramePng(bool AIndexed)
{
    if (FContext) FContext->CancelEdit();
    const std::string proposed =
        FFileName.empty() ? std::string() : std::filesystem::path(FFileName).replace_extension(".png").string();
    const std::string path = ChooseSaveFile(this, Translate(kPngFilter), "png", DefaultDialogFolder(), proposed);
    if (path.empty()) return;
    // The current frame is exported at scale 1. Frame 0 is used when there is no tool context.
    const int32_t frame = FContext ? FContext->FrameIndex() : 0;
    try {
        if (AIndexed) SaveFrameIndexedPng(*FDocument, frame, path, 1);
        else SaveFramePng(*FDocument, frame, path, 1);
        SetStatusMessage((AIndexed ? Translate("Esportato (indicizzato) in ") : Translate("Esportato in ")) + path);
    } catch (const std::exception& e) {
        ShowError(Translate("Impossibile esportare il PNG: ") + e.what());
    }
}

void TFormMain::ActExit()
{
    close();
}

std::string TFormMain::DefaultDialogFolder() const
{
    // The project's own folder comes first. Next comes the preferred project folder, but only
    // while it exists as a directory; the error_code keeps a failed check from throwing. Otherwise
    // the result is empty.
    if (!FFileName.empty()) return std::filesystem::path(FFileName).parent_path().string();
    std::error_code error;
    if (!FPreferences->ProjectFolder.empty() && std::filesystem::is_directory(FPreferences->ProjectFolder, error))
        return FPreferences->ProjectFolder;
    return {};
}

} // namespace qm
