/*
 * A dialog that collects project files and runs one batch operation over them on a worker,
 * reporting on each file as it finishes. The constructor lays out a file list, an operation combo
 * with one panel per operation (panel i matching item i) and the run controls. AddPath expands
 * folders into sorted project files and skips duplicates. RunClick gathers the options, loads a
 * palette when the operation needs one, creates a batch folder and starts a TBatchRun. The run's
 * events block the worker while FileDone, RunFinished and the open-document hook run on the
 * interface thread. Stopping, closing and destruction all stop the run and wait for it through
 * WaitForRun.
 */
#include "files/ui/UFormBatch.h"

#include "model/ULocalization.h"
#include "model/UPlural.h"
#include "model/UPalette.h"
#include "model/UResolvedPath.h"
#include "operations/UOutline.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPalettePreset.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"
#include "shell/ui/UFormChoice.h"

#include <fmt/printf.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <filesystem>

namespace qm {

namespace fs = std::filesystem;

namespace {

// Only marked here; the filter is translated where it is used, so it follows the current language.
constexpr const char* kProjectFilter = TrNoop("Progetto Quillmere (*.quillmere)|*.quillmere");
constexpr const char* kPaletteFilter = TrNoop("Palette (*.gpl, *.hex, *.png)|*.gpl;*.hex;*.png");

std::vector<std::string> Translated(std::initializer_list<const char*> ATexts)
{
    std::vector<std::string> result;
    for (const char* text : ATexts) result.push_back(Translate(text));
    return result;
}

// A combo with no selection reports -1; clamping it to 0 keeps the enum casts and vector indexes
// below in range.
int IndexOf(const QComboBox* ACombo)
{
    return std::max(0, ACombo->currentIndex());
}

// The extension is lowercased before the comparison, so upper- and mixed-case extensions count
// too.
bool IsProjectFile(const fs::path& APath)
{
    std::string extension = APath.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return extension == ".quillmere";
}

} // namespace

TFormBatch::TFormBatch(QWidget* AOwner, const IThemePtr& ATheme, const TPaletteLibrary* ALibrary, std::string ABatchRoot,
                       TAlphaColor AOutlineColor, std::string ALayerName, TBatchOpenCheck AIsOpen,
                       TBatchOpenApply AApplyOpen, TBatchExportRun ARunExport)
    : QDialog(AOwner), FTheme(ATheme), FTokens(DialogTokens(ATheme.get())), FBatchRoot(std::move(ABatchRoot)),
      FIsOpen(std::move(AIsOpen)), FApplyOpen(std::move(AApplyOpen)), FRunExport(std::move(ARunExport)),
      FOutlineColor(AOutlineColor), FLayerName(std::move(ALayerName))
{
    ApplyDialogLook(this, FTokens, Translate("Operazioni in blocco"), 640);
    SetDialogClientSize(this, 640, 614);
    setObjectName("FormBatch");

    AddLabel(this,
             Translate("I file chiusi si modificano e si riscrivono; prima si copia l'originale, e File → Operazioni in blocco → Annulla l'ultima lo rimette."),
             QRect(16, 12, 608, 36), true, true);
    const auto button = [this](const std::string& AText, const QRect& ABounds, const char* AName) {
        auto* result = new QPushButton(QString::fromStdString(AText), this);
        result->setGeometry(ABounds);
        result->setObjectName(AName);
        result->setAutoDefault(false);
        return result;
    };
    FAddFiles = button(Translate("Aggiungi file…"), QRect(16, 56, 150, 30), "AddFiles");
    FAddFolder = button(Translate("Aggiungi cartella…"), QRect(174, 56, 150, 30), "AddFolder");
    FRecursive = new QCheckBox(QString::fromStdString(Translate("Includi le sottocartelle")), this);
    FRecursive->setGeometry(336, 60, 180, 24);
    FRecursive->setChecked(true);
    FClear = button(Translate("Svuota"), QRect(524, 56, 100, 30), "Clear");
    // Each caption whole in every language.
    FitRowToTexts({FAddFiles, FAddFolder, FRecursive});
    FitRowToTexts({FClear}, true);
    FList = new QListWidget(this);
    FList->setGeometry(16, 92, 608, 180);
    FList->setObjectName("Files");

    AddLabel(this, Translate("Operazione"), QRect(16, 282, 150, 24), false, false);
    FOperation = new QComboBox(this);
    FOperation->setGeometry(166, 282, 458, 26);
    FOperation->setObjectName("Operation");
    // The item order must match TBatchOperation, because GatherOptions casts the index. It must
    // also match the order of the AddPanel calls below, because OperationChange shows panel i for
    // item i.
    for (const std::string& item : Translated({TrNoop("Contorno"), TrNoop("Cambia palette"),
                                               TrNoop("Dimensione della tela"),
                                               TrNoop("Riesporta le destinazioni attive")}))
        FOperation->addItem(QString::fromStdString(item));

    // Outline
    QWidget* outline = AddPanel();
    // Each of these combo indexes is cast straight to its outline enum in GatherOptions, so the
    // item order must follow the enum.
    FPlacement = AddRow(outline, 0, Translate("Posizione"), OutlinePlacementNames(), 0);
    FNeighbours = AddRow(outline, 1, Translate("Vicini"), OutlineNeighbourNames(), 0);
    FSource = AddRow(outline, 2, Translate("Contenuto"), OutlineSourceNames(), 0);
    FTarget = AddRow(outline, 3, Translate("Scrivi in"), OutlineTargetNames(), 0);
    // Red, green and blue come from bits 16–23, 8–15 and 0–7, written as two-digit uppercase hex:
    // 0x3366CC gives #3366CC.
    const std::string color =
        fmt::sprintf("#%.2X%.2X%.2X", (FOutlineColor >> 16) & 0xFF, (FOutlineColor >> 8) & 0xFF, FOutlineColor & 0xFF);
    AddLabel(outline,
             TranslateFmt("Colore: il colore primario (%s), la voce più vicina in ogni documento; nei file chiusi il livello attivo è quello più in alto.",
                          color),
             QRect(0, 128, 608, 40), true, true);

    // Palette change
    QWidget* palette = AddPanel();
    std::vector<std::string> names;
    // Templates and presets without a file are left out, so that FPresetFiles stays index-aligned
    // with the combo items. The last item, added after the loop, stands for choosing a file.
    if (ALibrary)
        for (int32_t i = 0; i < ALibrary->Count(); ++i) {
            const TPalettePreset& preset = ALibrary->Presets(i);
            if (preset.IsTemplate() || preset.FileName().empty()) continue;
            names.push_back(preset.DisplayName());
            FPresetFiles.push_back(preset.FileName());
        }
    names.push_back(Translate("Un file…"));
    FPalettes = AddRow(palette, 0, Translate("Palette"), names, 0);
    FPaletteLabel = AddLabel(palette, "", QRect(150, 30, 458, 24), true, false);
    FPaletteMode = AddRow(palette, 2, Translate("Pixel"), Translated({TrNoop("Colore più vicino"), TrNoop("Stessi indici")}), 0);
    FLink = new QCheckBox(QString::fromStdString(Translate("Collega i documenti al file (solo .gpl)")), palette);
    FLink->setGeometry(150, 96, 458, 24);

    // Canvas size
    QWidget* canvas = AddPanel();
    // Each box accepts 1 to 4096 and starts at 32. Rows are 32 pixels apart, like those made by
    // AddRow.
    const auto spin = [&](int ARow, const std::string& ACaption, const char* AName) {
        AddLabel(canvas, ACaption, QRect(0, 32 * ARow, 150, 24), false, false);
        auto* box = new QSpinBox(canvas);
        box->setGeometry(150, 32 * ARow, 110, 26);
        box->setRange(1, 4096);
        box->setValue(32);
        box->setObjectName(AName);
        return box;
    };
    FWidth = spin(0, Translate("Larghezza"), "Width");
    FHeight = spin(1, Translate("Altezza"), "Height");
    // The nine anchors are listed in reading order and cast to TCanvasAnchor by index; index 4
    // selects the centre.
    FAnchor = AddRow(canvas, 2, Translate("Ancoraggio"),
                     Translated({TrNoop("In alto a sinistra"), TrNoop("In alto"), TrNoop("In alto a destra"),
                                 TrNoop("A sinistra"), TrNoop("Al centro"), TrNoop("A destra"),
                                 TrNoop("In basso a sinistra"), TrNoop("In basso"), TrNoop("In basso a destra")}),
                     4);
    AddLabel(canvas, Translate("I fogli e i tileset si saltano: la loro tela segue la disposizione."),
             QRect(0, 96, 608, 24), true, false);

    // Re-export
    QWidget* reexport = AddPanel();
    AddLabel(reexport, Translate("Ogni documento riesporta le sue destinazioni d'export attive, senza cambiare."),
             QRect(0, 0, 608, 24), false, false);

    FReexportAfter = new QCheckBox(QString::fromStdString(Translate("Riesporta dopo l'operazione")), this);
    FReexportAfter->setGeometry(16, 494, 608, 24);
    FProgress = new QProgressBar(this);
    FProgress->setGeometry(16, 528, 608, 8);
    FProgress->setTextVisible(false);
    FProgress->setRange(0, 1);
    FProgress->setValue(0);
    FStatus = AddLabel(this, "", QRect(16, 538, 608, 24), true, false);
    FStatus->setObjectName("Status");
    FFolderWait = std::make_unique<TFolderWaitLine>(FStatus);
    FRun = button(Translate("Esegui"), QRect(296, 570, 120, 30), "Run");
    // A batch rewrites files: Enter starts it only while "Esegui" itself has the keys, never from
    // another control (the button just used to add a folder, the list). No button is the
    // dialog's default, which the toolkit would press from anywhere (keyPressEvent).
    FRun->setDefault(false);
    FStop = button(Translate("Ferma"), QRect(424, 570, 96, 30), "Stop");
    FClose = button(Translate("Chiudi"), QRect(528, 570, 96, 30), "Close");

    // Chosen files go through AddPaths, so they are filtered and deduplicated the same way as
    // folder contents.
    connect(FAddFiles, &QPushButton::clicked, this, [this] {
        AddPaths(ChooseOpenFiles(this, Translate(kProjectFilter), ""));
    });
    connect(FAddFolder, &QPushButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, Translate("Cartella con i progetti"), "");
        if (!folder.empty()) AddPaths({folder});
    });
    // Outcomes are cleared as well, because they are keyed by path and would reappear if the same
    // file were added again.
    connect(FClear, &QPushButton::clicked, this, [this] {
        FFiles.clear();
        FOutcomes.clear();
        RefreshList();
    });
    connect(FOperation, &QComboBox::currentIndexChanged, this, [this] { OperationChange(); });
    // activated fires only on a user choice, so the file chooser opens only then. Picking the file
    // item again reopens the chooser.
    connect(FPalettes, &QComboBox::activated, this, [this] { PaletteChange(true); });
    connect(FRun, &QPushButton::clicked, this, [this] { RunClick(); });
    connect(FStop, &QPushButton::clicked, this, [this] { StopClick(); });
    connect(FClose, &QPushButton::clicked, this, [this] { reject(); });

    // Called once here so that the panel, the palette label and the button states match the
    // initial selections.
    OperationChange();
    PaletteChange(false);
    SetRunning(false);
    RefreshList();
}

void TFormBatch::keyPressEvent(QKeyEvent* AEvent)
{
    const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
    // Only plain Enter, from the main keys or the keypad, is handled here; every other key,
    // including Enter with a modifier, goes through the normal dialog handling.
    if (!enter || (AEvent->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QDialog::keyPressEvent(AEvent);
        return;
    }
    if (FRun->hasFocus() && FRun->isEnabled()) FRun->click();
    // The event is accepted even when Run lacks focus, so Enter never falls through to QDialog's
    // own Enter handling.
    AEvent->accept();
}

TFormBatch::~TFormBatch()
{
    // The worker hands results to this window; it must be gone before the window is.
    if (FBatch && !FBatch->Finished()) {
        FBatch->Stop();
        WaitForRun();
    }
    FBatch.reset();
}

QWidget* TFormBatch::AddPanel()
{
    auto* panel = new QWidget(this);
    // Every panel occupies the same rectangle; OperationChange keeps only one of them visible.
    panel->setGeometry(16, 318, 608, 170);
    FPanels.push_back(panel);
    return panel;
}

QComboBox* TFormBatch::AddRow(QWidget* APanel, int ARow, const std::string& ACaption,
                              const std::vector<std::string>& AItems, int AIndex)
{
    AddLabel(APanel, ACaption, QRect(0, 32 * ARow, 150, 24), false, false);
    auto* combo = new QComboBox(APanel);
    combo->setGeometry(150, 32 * ARow, 458, 26);
    for (const std::string& item : AItems) combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(AIndex);
    return combo;
}

QLabel* TFormBatch::AddLabel(QWidget* AParent, const std::string& AText, const QRect& ABounds, bool AMuted, bool AWrap)
{
    auto* label = new QLabel(QString::fromStdString(AText), AParent);
    label->setGeometry(ABounds);
    label->setWordWrap(AWrap);
    // Wrapping labels align to the top so extra lines grow downward; single-line labels are
    // centred vertically.
    label->setAlignment(Qt::AlignLeft | (AWrap ? Qt::AlignTop : Qt::AlignVCenter));
    if (AMuted) SetTextColor(label, FTokens.Colors.TextMuted);
    return label;
}

void TFormBatch::AddPaths(const std::vector<std::string>& APaths)
{
    for (const std::string& path : APaths) AddPath(path);
    RefreshList();
}

void TFormBatch::AddPath(const std::string& APath)
{
    std::error_code error;
    const fs::path path(APath);
    // An error from a check or from the iteration ends the walk quietly and keeps what was found
    // so far. The recursive walk also skips subfolders it is not permitted to read.
    if (fs::is_directory(path, error)) {
        std::vector<std::string> found;
        if (FRecursive->isChecked()) {
            for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error), end;
                 !error && it != end; it.increment(error))
                if (it->is_regular_file(error) && IsProjectFile(it->path())) found.push_back(it->path().string());
        } else {
            for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
                if (it->is_regular_file(error) && IsProjectFile(it->path())) found.push_back(it->path().string());
        }
        // Directory order is arbitrary: a sorted list reads and runs the same every time.
        std::sort(found.begin(), found.end());
        // Each file found goes through the single-file branch below, so it gets the same checks.
        for (const std::string& file : found) AddPath(file);
        return;
    }
    if (!IsProjectFile(path) || !fs::is_regular_file(path, error)) return;
    // One project however its path is spelt.
    const std::string full = FullPath(path);
    // A file already listed is skipped, and the earlier entry keeps its place in the list.
    if (std::any_of(FFiles.begin(), FFiles.end(), [&](const std::string& AFile) { return SameFolder(AFile, full); })) return;
    FFiles.push_back(full);
}

std::string TFormBatch::LineOf(const std::string& APath) const
{
    const fs::path path(APath);
    // An outcome from the last run takes precedence over the open-in-a-tab note. FOutcomes is
    // keyed by the full path stored in FFiles.
    std::string line = path.filename().string() + "   " + path.parent_path().string();
    if (const auto outcome = FOutcomes.find(APath); outcome != FOutcomes.end())
        line += "   → " + outcome->second;
    else if (FIsOpen && FIsOpen(APath))
        line += "   · " + Translate("aperto in una scheda");
    return line;
}

void TFormBatch::RefreshList()
{
    FList->clear();
    for (const std::string& file : FFiles) FList->addItem(QString::fromStdString(LineOf(file)));
    // The status line is overwritten with the file count on every refresh, replacing any run
    // summary.
    FStatus->setText(QString::fromStdString(TranslatePlural("%d file", "%d file", static_cast<int64_t>(FFiles.size()))));
}

void TFormBatch::OperationChange()
{
    const int chosen = IndexOf(FOperation);
    // Shows panel i for operation index i and hides all the others.
    for (size_t i = 0; i < FPanels.size(); ++i) FPanels[i]->setVisible(static_cast<int>(i) == chosen);
    // Re-exporting is that operation's whole work.
    const int reexport = static_cast<int>(TBatchOperation::Reexport);
    // The re-export box is disabled for the Reexport operation, with a hint that names the combo
    // and that item's caption.
    SetEnabledBy(FReexportAfter, chosen != reexport,
                 TranslateFmt("Si attiva con %s diverso da %s", Translate("Operazione"),
                              FOperation->itemText(reexport).toStdString()));
}

void TFormBatch::PaletteChange(bool AByUser)
{
    const int chosen = IndexOf(FPalettes);
    // The last item is the file choice; every other index maps one-to-one onto FPresetFiles.
    const bool fileItem = chosen == FPalettes->count() - 1;
    if (fileItem && AByUser) {
        const std::string file = ChooseOpenFile(this, Translate(kPaletteFilter), "");
        // A cancelled chooser keeps the file chosen earlier.
        if (!file.empty()) FPaletteFile = file;
    }
    if (fileItem)
        FPaletteLabel->setText(
            QString::fromStdString(FPaletteFile.empty() ? Translate("Nessun file scelto") : FPaletteFile));
    else
        FPaletteLabel->setText(
            QString::fromStdString(fs::path(FPresetFiles[static_cast<size_t>(chosen)]).filename().string()));
}

TBatchOptions TFormBatch::GatherOptions() const
{
    TBatchOptions options = TBatchOptions::Default();
    options.Operation = static_cast<TBatchOperation>(IndexOf(FOperation));
    options.Outline.Placement = static_cast<TOutlinePlacement>(IndexOf(FPlacement));
    // Index 1 of the neighbours combo turns diagonals on; any other index leaves them off.
    options.Outline.Diagonals = IndexOf(FNeighbours) == 1;
    options.Outline.Source = static_cast<TOutlineSource>(IndexOf(FSource));
    options.Outline.Target = static_cast<TOutlineTarget>(IndexOf(FTarget));
    options.Outline.LayerName = FLayerName;
    options.OutlineColor = FOutlineColor;
    const int palette = IndexOf(FPalettes);
    options.PaletteFile =
        palette == FPalettes->count() - 1 ? FPaletteFile : FPresetFiles[static_cast<size_t>(palette)];
    options.PaletteMode = static_cast<TBatchPaletteMode>(IndexOf(FPaletteMode));
    options.LinkPalette = FLink->isChecked();
    options.Width = FWidth->value();
    options.Height = FHeight->value();
    options.Anchor = static_cast<TCanvasAnchor>(IndexOf(FAnchor));
    // Forced off for the Reexport operation, even if the box is still checked.
    options.ReexportAfter = options.Operation != TBatchOperation::Reexport && FReexportAfter->isChecked();
    return options;
}

void TFormBatch::SetRunning(bool ARunning)
{
    FRunning = ARunning;
    // These controls are locked while running, so the operation and the file list stay as they
    // were when the run started; Stop is enabled only then.
    for (QWidget* control : std::initializer_list<QWidget*>{FRun, FClose, FAddFiles, FAddFolder, FClear, FOperation})
        control->setEnabled(!ARunning);
    FStop->setEnabled(ARunning);
}

void TFormBatch::RunClick()
{
    if (FRunning) return;
    const auto message = [this](const std::string& AText) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), QString::fromStdString(AText), QMessageBox::Ok, this);
        box.exec();
    };
    if (FFiles.empty()) {
        message(Translate("Aggiungi i file da modificare"));
        return;
    }
    const TBatchOptions options = GatherOptions();
    std::unique_ptr<TPalette> palette;
    if (options.Operation == TBatchOperation::ChangePalette) {
        if (options.PaletteFile.empty()) {
            message(Translate("Scegli la palette"));
            return;
        }
        try {
            // The palette is loaded on this thread before anything starts, so an unreadable
            // palette ends with a message and no batch folder is created.
            palette = LoadBatchPalette(options.PaletteFile, options.LinkPalette);
        } catch (const std::exception& e) {
            message(Translate("Impossibile leggere la palette: ") + e.what());
            return;
        }
    }
    // The run works on a copy of the list; FileDone indexes this copy with the worker's index.
    FRunFiles = FFiles;
    std::vector<bool> open;
    // Whether each file is open is sampled once, here, in the same order as FRunFiles.
    for (const std::string& file : FRunFiles) open.push_back(FIsOpen && FIsOpen(file));
    std::string runFolder;
    try {
        runFolder = CreateBatchFolder(FBatchRoot);
    } catch (const std::exception& e) {
        message(e.what());
        return;
    }
    FOutcomes.clear();
    SetRunning(true);
    // The max keeps the progress range at least 0..1.
    FProgress->setRange(0, std::max<int>(1, static_cast<int>(FRunFiles.size())));
    FProgress->setValue(0);

    // The worker waits for each hand-over, so the list, the outcomes and open documents are
    // only ever touched here, on the interface thread.
    TBatchRunEvents events;
    events.RunExport = FRunExport;
    events.WorkerScope = FWorkerScope;
    events.RaiseStop = FRaiseStop;
    if (FApplyOpen)
        events.ApplyOpen = [this](const std::string& APath, const TBatchOptions& AOptions, const TPalette* APalette) {
            std::optional<TBatchResult> result;
            // BlockingQueuedConnection runs the lambda on this dialog's thread and holds the
            // worker until it returns. That is why capturing result and the arguments by reference
            // is valid.
            QMetaObject::invokeMethod(
                this, [&] { result = FApplyOpen(APath, AOptions, APalette); }, Qt::BlockingQueuedConnection);
            return result;
        };
    events.FileDone = [this](int32_t AIndex, const TBatchResult& AResult) {
        QMetaObject::invokeMethod(this, [&] { FileDone(AIndex, AResult); }, Qt::BlockingQueuedConnection);
    };
    events.Finished = [this](int32_t AChanged, bool AStopped) {
        QMetaObject::invokeMethod(this, [&] { RunFinished(AChanged, AStopped); }, Qt::BlockingQueuedConnection);
    };
    // Any previous run is destroyed before the new one is built.
    FBatch.reset();
    FBatch = std::make_unique<TBatchRun>(FRunFiles, open, options, std::move(palette), FBatchRoot, runFolder,
                                         std::move(events));
    FBatch->Start();
}

void TFormBatch::FileDone(int32_t AIndex, const TBatchResult& AResult)
{
    // AIndex refers to the run's frozen list, not to FFiles.
    const std::string& file = FRunFiles[static_cast<size_t>(AIndex)];
    FOutcomes[file] = BatchStatusText(AResult);
    // The list may have been emptied or grown since the start only in its idle state, so line K
    // is still file K.
    if (AIndex < FList->count()) FList->item(AIndex)->setText(QString::fromStdString(LineOf(file)));
    // With a range of 0 to n, finishing file index k sets k + 1: after index 2 of five files, the
    // bar and the status both show 3 of 5.
    FProgress->setValue(AIndex + 1);
    FStatus->setText(
        QString::fromStdString(TranslateFmt("%d di %d…", AIndex + 1, static_cast<int>(FRunFiles.size()))));
}

void TFormBatch::RunFinished(int32_t AChanged, bool AStopped)
{
    SetRunning(false);
    const std::string text = AStopped ? TranslatePlural("Fermato: %d documento modificato", "Fermato: %d documenti modificati", AChanged)
                                      : TranslatePlural("Fatto: %d documento modificato", "Fatto: %d documenti modificati", AChanged);
    FStatus->setText(QString::fromStdString(text));
    // Ends the nested loop in WaitForRun when a close or the destructor is waiting on this run.
    if (FWaitLoop) FWaitLoop->quit();
}

void TFormBatch::StopClick()
{
    // Ignored when idle. The message set below is later replaced by RunFinished's summary.
    if (!FRunning || !FBatch) return;
    FBatch->Stop();
    // The stop is heard at once: a folder's wait ends, a running script stops, the file's exports
    // not yet begun are skipped, and no later file is begun.
    FStatus->setText(QString::fromStdString(Translate("Si ferma subito; i file che restano non si toccano…")));
}

void TFormBatch::WaitForRun()
{
    // The worker's hand-overs need this thread's events, so the wait runs an event loop.
    if (FRunning) {
        QEventLoop loop;
        FWaitLoop = &loop;
        // User input is excluded so that no click can start another run or close the dialog during
        // the wait; RunFinished ends the loop.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        FWaitLoop = nullptr;
    }
    // After the loop, the batch's own Wait is called as well.
    if (FBatch) FBatch->Wait();
}

bool TFormBatch::StopBeforeClosing()
{
    // Idle, so there is nothing to stop and closing proceeds.
    if (!FRunning) return true;
    if (!ShowConfirm(this, FTheme, Translate("Operazioni in blocco"),
                     Translate("Un'operazione in blocco è in corso. Fermarla subito e chiudere? I file che restano non si toccano."),
                     Translate("Ferma e chiudi"), Translate("Continua")))
        return false;
    // The dialog closes only after the stop and the wait have both returned.
    StopClick();
    WaitForRun();
    return true;
}

void TFormBatch::reject()
{
    // Escape and the Close button both come here; declining the confirmation keeps the dialog open
    // and the run going.
    if (!StopBeforeClosing()) return;
    QDialog::reject();
}

} // namespace qm
