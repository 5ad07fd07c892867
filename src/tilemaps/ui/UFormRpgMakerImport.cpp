/*
 * Runs the RPG Maker import dialog: it builds its controls at fixed positions, keeps the chosen
 * sheets in FItems and mirrors them line by line into the list widget, then hands a run to a
 * TRpgImportRun worker. Every worker callback that touches items or controls is passed to the
 * interface thread with a blocking queued call, so the worker waits while the window updates.
 * FUpdating stops the list and combo signals raised by the window's own refreshes from writing
 * back into the items. FRunning locks the editing controls and refuses closing. The destructor
 * stops a live run and pumps events until RunFinished arrives.
 */
#include "tilemaps/ui/UFormRpgMakerImport.h"

#include "export/UExportFolderLock.h"
#include "model/ULocalization.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFolderWaitLine.h"
#include "shell/ui/UFormImportReport.h"
#include "shell/ui/UPathLine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>

namespace qm {

namespace {

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The "Dal nome" entry plus the six sheet types put in the Type box; TypeChange clamps the box
// index to 0..6 before casting it.
constexpr int kTypeCount = 7;

} // namespace

std::unique_ptr<TFormImportReport> RpgImportReplaceQuestion(QWidget* AOwner, const IThemePtr& ATheme,
                                                            const std::vector<std::string>& AFiles)
{
    auto form = std::make_unique<TFormImportReport>(
        AOwner, ATheme, Translate("Sostituire i file esistenti?"),
        Translate("Questi file esistono già: non li ha scritti l'import, o sono cambiati da quando li ha scritti. Sostituirli?"),
        AFiles, true, TrNoop("Sostituisci"));
    // The user's files are kept unless the user chooses otherwise.
    KeepByDefault(form.get());
    // The caller shows the form; AskReplacing runs it modally and reads Accepted as "replace".
    return form;
}

TFormRpgMakerImport::TFormRpgMakerImport(QWidget* AOwner, const IThemePtr& ATheme,
                                         const std::string& AInitialDestination)
    : QDialog(AOwner), FTheme(ATheme), FTokens(DialogTokens(ATheme.get()))
{
    ApplyDialogLook(this, FTokens, Translate("Importa tileset RPG Maker"), 720);
    SetDialogClientSize(this, 720, 582);
    setObjectName("FormRpgMakerImport");

    AddLabel(Translate("Per ogni file si scrivono un TileSet per Godot e un documento Quillmere con terreni, acque animate e mappa di prova. I file non si aprono."),
             QRect(16, 16, 688, 36), true, true);
    FAddFiles = AddButton(Translate("Aggiungi file…"), QRect(16, 56, 150, 28), "AddFiles");
    FAddFolder = AddButton(Translate("Aggiungi cartella…"), QRect(174, 56, 150, 28), "AddFolder");
    FRecursive = AddCheck(Translate("Includi le sottocartelle"), QRect(336, 60, 220, 20), true, "Recursive");
    FClear = AddButton(Translate("Svuota"), QRect(604, 56, 100, 28), "Clear");
    // Each caption whole in every language.
    FitRowToTexts({FAddFiles, FAddFolder, FRecursive});
    FitRowToTexts({FClear}, true);
    FList = new QListWidget(this);
    FList->setGeometry(16, 92, 688, 220);
    FList->setObjectName("Files");

    AddLabel(Translate("File scelto:"), QRect(16, 324, 110, 20), false, false);
    AddLabel(Translate("Formato"), QRect(126, 324, 70, 20), false, false);
    FFormat = new QComboBox(this);
    FFormat->setGeometry(196, 320, 170, 26);
    FFormat->setObjectName("Format");
    // The box index is cast straight to TRpgFormat in FormatChange and set back from it in
    // UpdateSelection, so the entries must stay in the enum's order, with automatic recognition
    // first.
    for (const std::string& item : {Translate("Automatico"), std::string("MV/MZ 48 px"), std::string("VX/VX Ace 32 px"),
                                    std::string("16 px")})
        FFormat->addItem(Q(item));
    AddLabel(Translate("Tipo"), QRect(382, 324, 50, 20), false, false);
    FType = new QComboBox(this);
    FType->setGeometry(432, 320, 150, 26);
    FType->setObjectName("Type");
    // Index 0 recognises the type from the file name; the index is cast straight to TRpgTileType,
    // so this order must match the enum.
    FType->addItem(Q(Translate("Dal nome")));
    for (const TRpgTileType type : {TRpgTileType::A1, TRpgTileType::A2, TRpgTileType::A3, TRpgTileType::A4,
                                    TRpgTileType::A5, TRpgTileType::BE})
        FType->addItem(Q(RpgTileTypeName(type)));

    AddLabel(Translate("Destinazione"), QRect(16, 364, 110, 20), false, false);
    FDest = new QLineEdit(Q(AInitialDestination), this);
    FDest->setGeometry(126, 360, 538, 26);
    FDest->setObjectName("Destination");
    FBrowse = AddButton("…", QRect(672, 359, 32, 28), "Browse");
    FBrowse->setToolTip(Q(Translate("Scegli la cartella di destinazione")));
    // The theme's side padding would leave a 32-pixel button no room for its caption.
    FBrowse->setStyleSheet("QPushButton { padding-left: 0px; padding-right: 0px; }");

    AddLabel(Translate("Tile"), QRect(16, 400, 110, 20), false, false);
    FSize = new QComboBox(this);
    FSize->setGeometry(126, 396, 360, 26);
    FSize->setObjectName("Size");
    FSize->addItem(Q(Translate("Grandezza della grafica (senza l'ingrandimento)")));
    FSize->addItem(Q(Translate("Cella di RPG Maker")));
    // Index 0 becomes options.ArtSize = true when a run starts; index 1 uses the RPG Maker cell.
    FSize->setCurrentIndex(0);

    FGodot = AddCheck(Translate("TileSet per Godot"), QRect(16, 432, 170, 20), true, "Godot");
    FQuillmere = AddCheck(Translate("Documento Quillmere"), QRect(192, 432, 180, 20), true, "Quillmere");
    // Starts unchecked; UpdateScene enables it only while the Godot box is checked.
    FScene = AddCheck(Translate("Scena con la mappa di prova"), QRect(378, 432, 220, 20), false, "Scene");
    FSkipDuplicates = AddCheck(Translate("Salta i doppioni (stessa grafica in un altro formato)"),
                               QRect(16, 460, 688, 20), true, "SkipDuplicates");

    FProgress = new QProgressBar(this);
    FProgress->setGeometry(16, 496, 688, 8);
    FProgress->setTextVisible(false);
    // An empty bar until a run sets the range to the number of items.
    FProgress->setRange(0, 1);
    FProgress->setValue(0);
    FStatus = AddLabel("", QRect(16, 510, 688, 20), true, false);
    FStatus->setObjectName("Status");
    // During a run, folder-lock waits are written into the status label through this helper.
    FFolderWait = std::make_unique<TFolderWaitLine>(FStatus);
    FImport = AddButton(Translate("Importa"), QRect(376, 538, 120, 28), "Import");
    // AddButton clears auto-default on every other button, so Enter triggers only Import.
    FImport->setDefault(true);
    FImport->setAutoDefault(true);
    FStop = AddButton(Translate("Ferma"), QRect(504, 538, 96, 28), "Stop");
    FClose = AddButton(Translate("Chiudi"), QRect(608, 538, 96, 28), "Close");

    connect(FAddFiles, &QPushButton::clicked, this, [this] { AddFilesClick(); });
    connect(FAddFolder, &QPushButton::clicked, this, [this] { AddFolderClick(); });
    connect(FClear, &QPushButton::clicked, this, [this] {
        FItems.clear();
        Refresh();
    });
    connect(FBrowse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    // Refresh clears and refills the list, which fires this signal; those calls are skipped
    // through FUpdating, and Refresh calls UpdateSelection itself afterwards.
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        if (!FUpdating) UpdateSelection();
    });
    connect(FFormat, &QComboBox::currentIndexChanged, this, [this] { FormatChange(); });
    connect(FType, &QComboBox::currentIndexChanged, this, [this] { TypeChange(); });
    connect(FImport, &QPushButton::clicked, this, [this] { ImportClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(FClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(FGodot, &QCheckBox::toggled, this, [this] { UpdateScene(); });
    // Called once here because the toggled signal fires only on a change, and the scene box must
    // match the initial Godot state.
    UpdateScene();

    // Sets the button states for an idle window; its UpdateSelection disables both combos, since
    // no row is selected yet.
    SetRunning(false);
    UpdateSelection();
}

TFormRpgMakerImport::~TFormRpgMakerImport()
{
    // The worker hands its results to this window: it must end before the window does, and
    // until its last hand-over is taken it needs this thread's events.
    if (FRun) {
        // Set first, so a replace question the worker asks from now on is answered "keep" without
        // a dialog.
        FClosing = true;
        FRun->Stop();
        WaitForRun();
    }
    // Only after the wait, so the worker never hands results to a destroyed run.
    FRun.reset();
}

QLabel* TFormRpgMakerImport::AddLabel(const std::string& AText, const QRect& ABounds, bool AMuted, bool AWrap)
{
    auto* label = new QLabel(Q(AText), this);
    label->setGeometry(ABounds);
    label->setWordWrap(AWrap);
    // Wrapped labels sit at the top of their box; single-line ones are centred vertically.
    label->setAlignment(Qt::AlignLeft | (AWrap ? Qt::AlignTop : Qt::AlignVCenter));
    if (AMuted) SetTextColor(label, FTokens.Colors.TextMuted);
    return label;
}

QPushButton* TFormRpgMakerImport::AddButton(const std::string& AText, const QRect& ABounds, const char* AName)
{
    auto* button = new QPushButton(Q(AText), this);
    button->setGeometry(ABounds);
    button->setObjectName(AName);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* TFormRpgMakerImport::AddCheck(const std::string& AText, const QRect& ABounds, bool AChecked,
                                         const char* AName)
{
    auto* check = new QCheckBox(Q(AText), this);
    check->setGeometry(ABounds);
    check->setChecked(AChecked);
    check->setObjectName(AName);
    return check;
}

void TFormRpgMakerImport::Message(const std::string& AText)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), Q(AText), QMessageBox::Ok, this);
    box.exec();
}

// ---- The list --------------------------------------------------------------------------------

void TFormRpgMakerImport::AddPath(const std::string& APath, bool ASubfolders)
{
    // The destination is read before the call, which receives it, so a folder found while adding
    // can be shown in the field.
    std::string destination = Destination();
    try {
        AddRpgImportPath(FItems, APath, ASubfolders, destination);
    } catch (const std::exception& error) {
        Message(error.what());
    }
    // The field is filled only while it still reads empty, so a destination the user typed is
    // never overwritten.
    if (Destination().empty() && !destination.empty()) FDest->setText(Q(destination));
    Refresh();
}

std::string TFormRpgMakerImport::Destination() const { return RpgImportDestination(FDest->text().toStdString()); }

void TFormRpgMakerImport::AddFilesClick()
{
    const std::vector<std::string> files = ChooseOpenFiles(this, Translate("Immagine PNG (*.png)|*.png"), "");
    for (const std::string& file : files) AddRpgImportFile(FItems, file, "");
    // With an empty field, the destination is taken from the first chosen file; an empty choice
    // changes nothing but the refresh.
    if (Destination().empty() && !files.empty()) FDest->setText(Q(RpgFilesDestination(files.front())));
    Refresh();
}

void TFormRpgMakerImport::AddFolderClick()
{
    const std::string folder = ChooseFolder(this, Translate("Cartella con i tileset di RPG Maker"), "");
    if (!folder.empty()) AddPath(folder, FRecursive->isChecked());
}

void TFormRpgMakerImport::BrowseClick()
{
    const std::string folder = ChooseFolder(this, Translate("Cartella di destinazione"), Destination());
    if (!folder.empty()) FDest->setText(Q(folder));
}

void TFormRpgMakerImport::FormatChange()
{
    const int row = FList->currentRow();
    // Skips changes made by UpdateSelection while it shows a row's values, and changes with no
    // valid row.
    if (FUpdating || row < 0 || row >= static_cast<int>(FItems.size())) return;
    TRpgImportItem& item = FItems[static_cast<size_t>(row)];
    // A cleared box reports -1, which max turns into 0, automatic recognition.
    item.Format = static_cast<TRpgFormat>(std::max(0, FFormat->currentIndex()));
    // The item is recognised again under the new format, and Refresh redraws its line.
    RecogniseRpgImportItem(item);
    Refresh();
}

void TFormRpgMakerImport::TypeChange()
{
    const int row = FList->currentRow();
    if (FUpdating || row < 0 || row >= static_cast<int>(FItems.size())) return;
    TRpgImportItem& item = FItems[static_cast<size_t>(row)];
    item.Forced = static_cast<TRpgTileType>(std::clamp(FType->currentIndex(), 0, kTypeCount - 1));
    RecogniseRpgImportItem(item);
    Refresh();
}

void TFormRpgMakerImport::Refresh()
{
    {
        // The flag stays true through the whole rebuild and is restored when the block ends, even
        // on an exception.
        const QScopedValueRollback updating(FUpdating, true);
        const int selected = FList->currentRow();
        FList->clear();
        for (const TRpgImportItem& item : FItems) FList->addItem(Q(RpgImportLine(item)));
        // The old row is selected again only if it still exists: after Clear the list has no rows,
        // so nothing is selected.
        if (selected >= 0 && selected < FList->count()) FList->setCurrentRow(selected);
    }
    // While a run goes on, the status line keeps the run's progress instead of the file count.
    if (!FRunning) ShowStatus(Q(RpgImportCountText(FItems)));
    UpdateSelection();
}

void TFormRpgMakerImport::ShowStatus(const QString& AText)
{
    FStatus->setText(AText);
    FStatus->setToolTip({});
}

void TFormRpgMakerImport::UpdateSelection()
{
    const int row = FList->currentRow();
    const bool selected = row >= 0 && row < static_cast<int>(FItems.size());
    FFormat->setEnabled(selected && !FRunning);
    FType->setEnabled(selected && !FRunning);
    if (!selected) return;
    // Without the flag, setting the combos would fire FormatChange and TypeChange, which would
    // write the shown values back and re-recognise the item.
    const QScopedValueRollback updating(FUpdating, true);
    const TRpgImportItem& item = FItems[static_cast<size_t>(row)];
    FFormat->setCurrentIndex(static_cast<int>(item.Format));
    FType->setCurrentIndex(static_cast<int>(item.Forced));
}

void TFormRpgMakerImport::SetRunning(bool ARunning)
{
    FRunning = ARunning;
    FImport->setEnabled(!ARunning);
    FStop->setEnabled(ARunning);
    // The list itself stays usable, but UpdateSelection, called below, keeps both combos disabled
    // while running.
    for (QWidget* control : std::initializer_list<QWidget*>{FClose, FAddFiles, FAddFolder, FClear, FDest, FBrowse,
                                                            FSize, FGodot, FQuillmere, FSkipDuplicates})
        control->setEnabled(!ARunning);
    UpdateScene();
    UpdateSelection();
}

void TFormRpgMakerImport::UpdateScene()
{
    // The scene goes beside the Godot tileset only.
    SetEnabledBy(FScene, FGodot->isChecked() && !FRunning,
                 FRunning ? std::string() : TranslateFmt("Si attiva spuntando %s", FGodot->text().toStdString()));
}

// ---- The run ---------------------------------------------------------------------------------

void TFormRpgMakerImport::ImportClick()
{
    if (FRunning) return;
    // All checks run before any state changes, so a refused start leaves the window as it was.
    const std::string problem =
        RpgImportStartProblem(FItems, Destination(), FGodot->isChecked(), FQuillmere->isChecked());
    if (!problem.empty()) {
        Message(problem);
        return;
    }
    // Kept for the end message, which shows the folder the run used even if the field is edited
    // later.
    FRunDestination = RpgImportRunDestination(FDest->text().toStdString());

    TRpgImportOptions options = TRpgImportOptions::Default();
    options.ArtSize = FSize->currentIndex() == 0;
    options.WriteGodot = FGodot->isChecked();
    options.WriteQuillmere = FQuillmere->isChecked();
    options.WriteScene = FScene->isChecked();
    options.SkipDuplicates = FSkipDuplicates->isChecked();
    options.Names = TranslatedRpgNames();
    options.OpenFiles = FOpenFiles;
    // Asked here, on the interface thread, while the worker waits for the answer.
    options.ReplaceFiles = [this](const std::vector<std::string>& AFiles) {
        bool replace = false;
        // The blocking call holds the worker until the answer is set, which keeps the by-reference
        // capture of replace and AFiles valid.
        QMetaObject::invokeMethod(this, [&] { replace = !FClosing && AskReplacing(AFiles); }, Qt::BlockingQueuedConnection);
        return replace;
    };

    const int32_t count = static_cast<int32_t>(FItems.size());
    SetRunning(true);
    // At least 1, since a 0..0 range would make the bar show a busy indicator.
    FProgress->setRange(0, std::max(1, count));
    FProgress->setValue(0);

    // The worker waits for each hand-over, so the items and the controls are only ever touched
    // here, on the interface thread.
    TRpgImportRunEvents events;
    events.FileDone = [this, count](int32_t AIndex, const TRpgImportResult& AResult) {
        // AIndex and AResult are captured by reference; the blocking call keeps them alive until
        // FileDone returns.
        QMetaObject::invokeMethod(this, [&] { FileDone(AIndex, AResult, count); }, Qt::BlockingQueuedConnection);
    };
    events.Finished = [this](int32_t AWritten, int32_t ASkipped, bool AStopped) {
        QMetaObject::invokeMethod(
            this, [&] { RunFinished(AWritten, ASkipped, AStopped); }, Qt::BlockingQueuedConnection);
    };
    events.FolderWait = [this](const std::string& AFolder, std::chrono::milliseconds ALeft) {
        // The wait text is built from the folder as shown and the time left.
        FFolderWait->Waits(AFolder, [ALeft](const std::string& AShown) { return FolderLockWaitText(AShown, ALeft); });
    };
    events.FolderWaitOver = [this] { FFolderWait->Over(); };
    // The previous, finished run is destroyed before the new one takes the items and options.
    FRun.reset();
    FRun = std::make_unique<TRpgImportRun>(FItems, options, FRunDestination, std::move(events));
    FRun->Start();
}

void TFormRpgMakerImport::FileDone(int32_t AIndex, const TRpgImportResult& AResult, int32_t ACount)
{
    // While running the list cannot change, so item and line AIndex are the file of the run.
    if (AIndex < 0 || AIndex >= static_cast<int32_t>(FItems.size())) return;
    TRpgImportItem& item = FItems[static_cast<size_t>(AIndex)];
    item.Outcome = RpgImportSummary(AResult);
    item.Done = true;
    // Only this file's line is rewritten; for index 2 of 10 the bar shows 3 and the status "3 di
    // 10…".
    if (AIndex < FList->count()) FList->item(AIndex)->setText(Q(RpgImportLine(item)));
    FProgress->setValue(AIndex + 1);
    ShowStatus(Q(TranslateFmt("%d di %d…", AIndex + 1, ACount)));
}

void TFormRpgMakerImport::RunFinished(int32_t AWritten, int32_t ASkipped, bool AStopped)
{
    // The controls are unlocked first, so the status text is not replaced by the file count.
    SetRunning(false);
    // The destination may be long: the line shortens it, the tooltip says it whole.
    ShowPathLine(FStatus, FRunDestination, [&](const std::string& AFolder) {
        return RpgImportEndText(AWritten, ASkipped, AFolder, AStopped);
    });
    // Ends the event loop WaitForRun runs when the destructor waits for a run.
    if (FWaitLoop) FWaitLoop->quit();
}

bool TFormRpgMakerImport::AskReplacing(const std::vector<std::string>& AFiles)
{
    return RpgImportReplaceQuestion(this, FTheme, AFiles)->exec() == QDialog::Accepted;
}

void TFormRpgMakerImport::StopClick()
{
    // Ignored when no run is going, as the button is enabled only while running.
    if (!FRunning || !FRun) return;
    FRun->Stop();
    // The stop is heard at once: a wait for the destination folder ends and no later file is begun.
    ShowStatus(Q(Translate("Si ferma subito; i file che restano non si importano…")));
}

void TFormRpgMakerImport::WaitForRun()
{
    // The worker's hand-overs need this thread's events, so the wait runs an event loop.
    if (FRunning) {
        // User input is left out, so no click can reach the closing window; RunFinished quits the
        // loop.
        QEventLoop loop;
        FWaitLoop = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        FWaitLoop = nullptr;
    }
    // With no run in progress the loop is skipped, and only the worker is waited for.
    if (FRun) FRun->Wait();
}

void TFormRpgMakerImport::reject()
{
    // Escape and the Close button go through here, so neither dismisses the window mid-run.
    if (FRunning) return;
    QDialog::reject();
}

void TFormRpgMakerImport::closeEvent(QCloseEvent* AEvent)
{
    if (FRunning) {
        // Closing from the title bar is ignored during a run; the user must stop it and wait for
        // its end.
        AEvent->ignore();
        return;
    }
    QDialog::closeEvent(AEvent);
}

} // namespace qm
