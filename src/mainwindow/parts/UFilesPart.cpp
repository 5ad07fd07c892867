// The File menu's commands: new, open, save, save as, PNG import and export, exit, and the files
// that arrive from another launch of the editor (the recent files: UFilesPartRecent.cpp).

#include "mainwindow/parts/UFilesPart.h"
#include "mainwindow/UWindowStatusBar.h"

#include "export/UExportFiles.h"
#include "export/UExportProposal.h"
#include "files/UAsepriteReader.h"
#include "files/UFileCommands.h"
#include "files/UImageImport.h"
#include "files/UProjectFile.h"
#include "model/UAtomicFile.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/UNewDocument.h"
#include "operations/UPaletteLibrary.h"
#include "operations/ui/UFormNewDocument.h"
#include "shell/UOpenPaths.h"
#include "shell/UPreferences.h"
#include "shell/UTheme.h"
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

constexpr int32_t kNewerFormatVersion = kProjectFormatVersion;

const char* const kOpenFilter = TrNoop("Progetti e file Aseprite|*.quillmere;*.aseprite;*.ase|Progetto Quillmere (*.quillmere)|*.quillmere|Aseprite (*.aseprite, *.ase)|*.aseprite;*.ase");
const char* const kProjectFilter = TrNoop("Progetto Quillmere (*.quillmere)|*.quillmere");
const char* const kPngFilter = TrNoop("Immagine PNG (*.png)|*.png");

std::string FileNameOnly(const std::string& APath)
{
    return std::filesystem::path(APath).filename().string();
}

} // namespace

// Each entry pairs a command name with a lambda that calls back into this part, so the part must
// outlive the command table that holds these lambdas.
void TFilesPart::AddMenuCommands(TMenuCommands& ACommands)
{
    ACommands.emplace("ActNew", [this] { ActNew(); });
    ACommands.emplace("ActOpen", [this] { ActOpen(); });
    ACommands.emplace("ActImportPng", [this] { ActImportPng(); });
    ACommands.emplace("ActSave", [this] { ActSave(); });
    ACommands.emplace("ActSaveAs", [this] { ActSaveAs(); });
    ACommands.emplace("ActExportPng", [this] { ActExportPng(); });
    ACommands.emplace("ActExportIndexedPng", [this] { ActExportIndexedPng(); });
    ACommands.emplace("ActExit", [this] { ActExit(); });
}

// The dialog sits in its own block, so it is gone before the new document opens. The palette
// preset is used only when a library exists and the chosen index is within its Count; otherwise
// preset stays null and BuildNewDocument gets no preset.
void TFilesPart::ActNew()
{
    TNewDocumentRequest request;
    const TPalettePreset* preset = nullptr;
    {
        TPaletteLibrary* library = FHost.Library();
        TFormNewDocument dialog(FHost.DialogOwner(), FHost.Theme(), library);
        // A cancelled dialog opens nothing.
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
        if (library && index >= 0 && index < library->Count()) preset = &library->Presets(index);
    }
    // The empty file name leaves the new tab without a file, so its first Save goes through
    // SaveAs.
    FHost.OpenDocument(BuildNewDocument(request, preset), "");
}

void TFilesPart::ActOpen()
{
    // An empty path means the dialog was cancelled.
    const std::string path = ChooseOpenFile(FHost.DialogOwner(), Translate(kOpenFilter), DefaultDialogFolder());
    if (!path.empty()) OpenFile(path);
}

void TFilesPart::OpenFile(const std::string& APath)
{
    // The path check runs before anything else, so a refused path is never classified or loaded.
    const TOpenPathCheck check = CheckOpenPath(APath);
    if (check != TOpenPathCheck::Ok) {
        FHost.ShowError(OpenPathRefusal(check, APath));
        return;
    }
    // Kept absolute, so the session's file stays the same file whatever the current folder becomes.
    const std::string path = AbsolutePath(APath);
    switch (ClassifyOpenFile(path)) {
    // Aseprite files and PNGs become imported tabs with no project file. Only project files go on
    // to the already-open check and the full load.
    case TOpenFileKind::Aseprite: ImportAsepriteFile(path); return;
    case TOpenFileKind::Png: ImportPngAs(path, TImageImportMode::NewPalette); return;
    case TOpenFileKind::Project: break;
    }
    // A project that a tab already shows is not loaded twice: that tab becomes active and the file
    // still goes to the recent list.
    if (TDocumentSession* open = FindSessionByFile(FHost.Sessions(), path)) {
        FHost.SwitchToSession(open);
        AddRecentFile(path);
        return;
    }
    TProjectLoadReport report;
    std::unique_ptr<TSpriteDocument> document;
    try {
        // The load report collects the notes to show and the indices of export targets that point
        // outside the project's folder. A throw leaves nothing opened.
        document = LoadProjectFile(path, &report);
    } catch (const std::exception& e) {
        FHost.ShowError(OpenFailureText(Translate("Impossibile aprire il file: "), path, e.what()));
        return;
    }
    FHost.OpenDocument(std::move(document), path);
    // This runs after OpenDocument because the indices refer to the active document's list, which
    // is the new document only from that point.
    FHost.Exports().HoldOutsideTargets(report.OutsideExportTargets);
    AddRecentFile(path);
    // Only one status message is shown. The newer-format warning wins over the load notes, so a
    // newer file's notes are not shown.
    if (FHost.Document()->LoadedFormatVersion() > kNewerFormatVersion)
        FHost.SetStatusMessage(Translate("File di una versione più recente di Quillmere: alcuni dati potrebbero non vedersi, e salvando si perdono"));
    else if (!report.Notes.empty())
        FHost.SetStatusMessage(LoadNotesText(report.Notes));
}

void TFilesPart::ImportAsepriteFile(const std::string& AFileName)
{
    std::vector<TAsepriteNote> notes;
    std::unique_ptr<TSpriteDocument> document;
    try {
        document = LoadAsepriteFile(AFileName, notes);
    } catch (const std::exception& e) {
        FHost.ShowError(OpenFailureText(Translate("Impossibile aprire il file: "), AFileName, e.what()));
        return;
    }
    FHost.OpenImportedDocument(std::move(document), AFileName);
    AddRecentFile(AFileName);
    const std::string name = FileNameOnly(AFileName);
    FHost.SetStatusMessage(TranslateFmt("Importato da %s: Salva crea un progetto Quillmere", name));
    // The report dialog is skipped when there are no notes or when capture mode is on. The status
    // message above is set either way.
    if (notes.empty() || FHost.StartOptions().CaptureMode) return;
    ShowImportReport(FHost.DialogOwner(), FHost.Theme(), TranslateFmt("Importato da %s", name),
                     Translate("Alcune cose del file non hanno un equivalente in Quillmere:"), AsepriteNoteTexts(notes), false,
                     TrNoop("OK"));
}

void TFilesPart::ActSave()
{
    Save();
}

void TFilesPart::ActSaveAs()
{
    SaveAs();
}

bool TFilesPart::Save()
{
    const std::string& fileName = FHost.FileName();
    // A document without a file goes to SaveAs, which asks for a path.
    return fileName.empty() ? SaveAs() : SaveTo(fileName);
}

bool TFilesPart::SaveAs()
{
    // The identity is taken before the file dialog. If another tab becomes active while the dialog
    // is open, StillActive fails and nothing is saved.
    const uint64_t identity = ActiveIdentity();
    const std::string path =
        ChooseSaveFile(FHost.DialogOwner(), Translate(kProjectFilter), "quillmere", DefaultDialogFolder(), FHost.FileName());
    return !path.empty() && StillActive(identity) && SaveTo(path);
}

bool TFilesPart::SaveTo(const std::string& AFileName)
{
    FHost.PrepareCommand();
    // No other tab's file is replaced, nor the picture this tab was imported from: only the
    // tab's own project file.
    std::vector<std::string> others;
    // These are the source files of every session except the active tab's own project file. If the
    // target path is among them, the save is refused. For example, saving this tab over a file
    // another tab has open, or over the picture this tab was imported from, stops here.
    for (const auto& session : FHost.Sessions())
        for (const std::string& file : session->SourceFiles())
            if (session.get() != FHost.ActiveSession() || file != session->FileName()) others.push_back(file);
    if (const std::string open = OpenTabFileAmong({AFileName}, others); !open.empty()) {
        FHost.ShowError(Translate("Impossibile salvare il file: ") + OpenTabRefusalText(open));
        return false;
    }
    // The questions below are about this document: another one active after them is not saved
    // under its name.
    const uint64_t identity = ActiveIdentity();
    // The questions and the re-export's waits let the window's events in: the targets that run
    // are the saved document's.
    const TDocumentHold hold = HoldActive();
    // ShowChoice returns a negative value when the question is dismissed. That cancels the save
    // before anything is written.
    if (FHost.Document()->LoadedFormatVersion() > kNewerFormatVersion &&
        ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Salva"),
                   Translate("Il file è stato salvato da una versione più recente di Quillmere: salvando qui si perdono i dati che questa versione non conosce."),
                   {Translate("Salva comunque")}, 0, Translate("Salva")) < 0)
        return false;
    // A linked palette file gets the document's colours first; the user may stop the save there.
    if (!StillActive(identity) || !FHost.PaletteFiles().SaveLinkedPalette() || !StillActive(identity)) return false;
    // The whole project is built in memory and then replaces the file atomically: a failure at
    // any point leaves the old file whole and the document modified.
    try {
        SaveProjectFile(*FHost.Document(), AFileName);
    } catch (const TFileWriteError& e) {
        FHost.ShowError(e.what());  // already names the file and says why
        return false;
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile salvare il file: ") + e.what());
        return false;
    }
    // The document is marked saved only after the write succeeded, so a failure above leaves it
    // modified.
    FHost.MarkSaved(AFileName);
    AddRecentFile(AFileName);
    FHost.SetStatusMessage(Translate("Salvato in ") + AFileName);

    std::string held;
    // This snapshot of the export writes is compared after the re-export to decide whether the
    // project file needs a second write.
    const TExportWrites writtenBefore = FHost.Document()->ExportWrites();
    // This confirms any held outside targets and runs the targets of the saved document, through
    // hold, even if focus moves. held receives the text about targets not run.
    const std::string summary = FHost.Exports().ConfirmAndReexportAll(hold, held);
    // The file is saved; what follows is about the document saved, gone from view during the question.
    if (!StillActive(identity)) {
        FHost.FilesWritten();
        return true;
    }
    // What the targets wrote is kept in the project file, so that their next run, in this
    // session or a later one, knows its own files: when it changed, the file is written again.
    // Should that fail, the saved file stays whole and the next run merely asks once more.
    if (FHost.Document()->ExportWrites() != writtenBefore) {
        try {
            // A failure here is ignored on purpose: the first write already holds the document.
            SaveProjectFile(*FHost.Document(), AFileName);
        } catch (const std::exception&) {
        }
    }
    // With no re-export summary, the status keeps whatever text the bar now shows, such as the
    // "Salvato in" message set above.
    std::string status =
        summary.empty() ? FHost.StatusBar().Message()->text().toStdString() : TranslateFmt("Salvato; %s", summary);
    // Only a linked palette triggers the sync of other sessions that link the same palette file.
    // Its text is appended after the summary, and the held-targets text is appended after that.
    if (const TPalette& palette = FHost.Document()->Palette(); palette.Linked())
        if (const std::string synced = FHost.PaletteFiles().SyncOtherLinkedSessions(palette.LinkPath()); !synced.empty())
            status += " · " + synced;
    if (!held.empty()) status += " · " + held;
    FHost.SetStatusMessage(status);
    // FilesWritten is called on both successful paths, whether or not the tab is still active.
    FHost.FilesWritten();
    return true;
}

// Gives the path itself when it still passes the open check. Otherwise the path comes with a note
// that the file no longer exists.
std::string FileLocation(const std::string& AFileName)
{
    if (CheckOpenPath(AFileName) == TOpenPathCheck::Ok) return AFileName;
    return TranslateFmt("%s (il file non esiste più)", AFileName);
}

bool NeedsSaveQuestion(const TDocumentSession& ASession)
{
    // A question is needed for a modified document, and also for an unmodified one whose project
    // file no longer passes the open check, such as one deleted while the tab was open. A new,
    // unchanged document with no file needs none.
    return ASession.Modified() || (!ASession.FileName().empty() && CheckOpenPath(ASession.FileName()) != TOpenPathCheck::Ok);
}

std::string SaveChangesLocation(const TDocumentSession& ASession)
{
    // The file name wins over the import source, so an imported picture already saved as a project
    // shows its project file.
    if (!ASession.FileName().empty()) return FileLocation(ASession.FileName());
    if (!ASession.ImportedFrom.empty())
        return TranslateFmt("importato da %s: chiederà dove salvarlo",
                            std::filesystem::path(ASession.ImportedFrom).filename().string());
    return Translate("mai salvato: chiederà dove salvarlo");
}

bool TFilesPart::ConfirmDiscard()
{
    const TDocumentSession* session = FHost.ActiveSession();
    // Without an active session, the history's Modified flag alone decides whether to ask.
    if (session ? !NeedsSaveQuestion(*session) : !FHost.History()->Modified()) return true;
    QWidget* owner = FHost.DialogOwner();
    QMessageBox box(QMessageBox::Question, owner->windowTitle(),
                    QString::fromStdString(Translate("Salvare le modifiche al documento?")),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner);
    // The question names the document as its tab does, and where it would go: an imported
    // picture, say, is a tab with no file yet.
    if (session)
        box.setInformativeText(QString::fromStdString(session->Title() + " \u00b7 " + SaveChangesLocation(*session)));
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    // Yes returns Save's result. A cancelled save dialog or a failed write therefore keeps the
    // document, just as Cancel does. No discards the changes, and any other close of the box
    // counts as Cancel.
    case QMessageBox::Yes: return Save();
    case QMessageBox::No: return true;
    default: return false;
    }
}

void TFilesPart::FilesReceived(const std::vector<std::string>& APaths)
{
    // Received paths are appended in their order, and the window is restored and raised before any
    // of them opens.
    FReceivedFiles.insert(FReceivedFiles.end(), APaths.begin(), APaths.end());
    QWidget* window = FHost.DialogOwner()->window();
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
    // Each path goes through OpenFile, so every received file gets the same checks and import
    // choices as one picked from the dialog.
    for (const std::string& path : APaths) OpenFile(path);
}

void TFilesPart::ActImportPng()
{
    const std::string path = ChooseOpenFile(FHost.DialogOwner(), Translate(kPngFilter), DefaultDialogFolder());
    if (!path.empty()) ImportPngFile(path);
}

void TFilesPart::ImportPngFile(const std::string& APath)
{
    // Choice 0 imports with a new palette and choice 1 maps pixels to the current palette. A
    // negative result, from a dismissed question, imports nothing.
    const int choice = ShowChoice(FHost.DialogOwner(), FHost.Theme(), Translate("Importa immagine"),
                                  Translate("Il documento nuovo usa solo voci di palette. Da dove vengono i colori?"),
                                  {Translate("Una palette nuova con i colori dell'immagine"),
                                   Translate("La palette attuale: ogni pixel prende la voce più vicina")},
                                  0, Translate("Importa"));
    if (choice < 0) return;
    ImportPngAs(APath, choice == 1 ? TImageImportMode::MapToPalette : TImageImportMode::NewPalette);
}

void TFilesPart::ImportPngAs(const std::string& APath, TImageImportMode AMode)
{
    // Used when no document is active, so ImportImage still gets a palette to map to.
    static const TPalette noPalette;
    std::unique_ptr<TSpriteDocument> document;
    try {
        const TSpriteDocument* active = FHost.Document();
        document = ImportImage(APath, AMode, active ? active->Palette() : noPalette);
    } catch (const std::exception& e) {
        FHost.ShowError(OpenFailureText(Translate("Impossibile importare l'immagine: "), APath, e.what()));
        return;
    }
    // The colour count is read before the document is moved into the host, because afterwards this
    // pointer is empty.
    const int32_t colors = document->Palette().Count();
    FHost.OpenImportedDocument(std::move(document), APath);
    FHost.SetStatusMessage(TranslatePlural("Importata %s: %d colore in palette", "Importata %s: %d colori in palette", colors, FileNameOnly(APath), colors));
}

void TFilesPart::ActExportPng()
{
    ExportFramePng(false);
}

void TFilesPart::ActExportIndexedPng()
{
    ExportFramePng(true);
}

void TFilesPart::ExportFramePng(bool AIndexed)
{
    TToolContext* context = FHost.Context();
    // Any edit in progress is cancelled before the file dialog opens.
    if (context) context->CancelEdit();
    // The file dialog and the run's wait let the window's events in: the PNG is the document's
    // the command began with.
    const TDocumentHold hold = HoldActive();
    // An identity of 0 means there is no active document to export.
    if (hold.Identity() == 0) return;
    const std::string& fileName = FHost.FileName();
    // The proposal is the project path with a .png extension; for example, "/art/hero.quillmere"
    // becomes "/art/hero.png". DistinctExportPath then adjusts it against the held document's PNG
    // targets. A document with no file proposes nothing.
    const std::string proposed =
        fileName.empty() ? std::string() : std::filesystem::path(fileName).replace_extension(".png").string();
    const std::string path =
        ChooseExportFile(FHost.DialogOwner(), Translate(kPngFilter), "png", DefaultDialogFolder(),
                         DistinctExportPath(HeldSession(hold)->Document(), TExportTarget::Default(TExportKind::Png), proposed));
    // A cancelled dialog, or a change of active tab during it, stops the export.
    if (path.empty() || !StillActive(hold.Identity())) return;
    // As a PNG target of that frame writes it.
    TExportTarget target = TExportTarget::Default(TExportKind::Png);
    target.Path = path;
    // The frame is the tool context's current frame, or 0 when there is no context.
    target.Frame = context ? context->FrameIndex() : 0;
    target.Indexed = AIndexed;
    try {
        // When ExportNow returns false, no status message is set. Exceptions from the run are
        // shown as an error instead.
        if (!FHost.Exports().ExportNow(hold, target)) return;
        FHost.SetStatusMessage((AIndexed ? Translate("Esportato (indicizzato) in ") : Translate("Esportato in ")) + path);
    } catch (const std::exception& e) {
        FHost.ShowError(Translate("Impossibile esportare il PNG: ") + e.what());
    }
}

void TFilesPart::ActExit()
{
    // The main window is closed rather than the application quit directly, so the window's own
    // close path decides what happens.
    FHost.DialogOwner()->window()->close();
}

std::string TFilesPart::DefaultDialogFolder() const
{
    const std::string& fileName = FHost.FileName();
    // The folder of the document's file comes first.
    if (!fileName.empty()) return std::filesystem::path(fileName).parent_path().string();
    const std::string& projectFolder = FHost.Preferences().ProjectFolder;
    std::error_code error;
    // The preferred project folder is used only if it exists as a directory. The error_code
    // overload keeps a failing check from throwing, and an empty string is returned in that case.
    if (!projectFolder.empty() && std::filesystem::is_directory(projectFolder, error)) return projectFolder;
    return {};
}

} // namespace qm
