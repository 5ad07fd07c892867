#pragma once
// The batch window: the user lists project files, chooses one operation with its options and
// runs it over all of them. Closed files are processed on a worker thread while the window
// shows each outcome, a progress bar and a counter; files open in a tab are handed to the main
// window on the interface thread. A run stops between two files when asked; Stop also ends at
// once the file in progress's wait for a busy export folder and its exporter scripts, and while
// the run waits for such a folder the status line says which.

#include <QDialog>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/UBatchRunner.h"
#include "shell/UTheme.h"
#include "shell/ui/UFolderWaitLine.h"

class QCheckBox;
class QComboBox;
class QEventLoop;
class QKeyEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace qm {

class TPaletteLibrary;

class TFormBatch : public QDialog {
public:
    // ARunExport serves the re-export of closed files (empty: re-exports fail).
    TFormBatch(QWidget* AOwner, const IThemePtr& ATheme, const TPaletteLibrary* ALibrary, std::string ABatchRoot,
               TAlphaColor AOutlineColor, std::string ALayerName, TBatchOpenCheck AIsOpen, TBatchOpenApply AApplyOpen,
               TBatchExportRun ARunExport);
    ~TFormBatch() override;

    using TWorkerScope = std::function<void(const std::atomic<bool>& AStop, const std::function<void()>& APass)>;
    // Wraps each run's pass on its worker thread (TBatchRunEvents::WorkerScope).
    void SetWorkerScope(TWorkerScope AScope) { FWorkerScope = std::move(AScope); }
    // How "Ferma" sets the run's Stop flag (TBatchRunEvents::RaiseStop).
    void SetStopRaise(std::function<void(std::atomic<bool>& AStop)> ARaise) { FRaiseStop = std::move(ARaise); }
    // The status line, which the run's waits for busy folders tell from the worker's thread.
    TFolderWaitLine& FolderWait() { return *FFolderWait; }
    void AddPaths(const std::vector<std::string>& APaths);
    void AddPath(const std::string& APath);
    void RefreshList();
    TBatchOptions GatherOptions() const;

    const std::vector<std::string>& Files() const { return FFiles; }
    bool Running() const { return FRunning; }
    QListWidget* List() const { return FList; }
    QProgressBar* Progress() const { return FProgress; }
    QLabel* Status() const { return FStatus; }

    // Closing while a run goes on asks first; yes stops the run after the file in progress,
    // waits for its end and then closes.
    void reject() override;

protected:
    // Enter runs the batch only from "Esegui" itself; elsewhere it does nothing.
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void RunClick();
    void StopClick();
    void OperationChange();
    void PaletteChange(bool AByUser);
    void SetRunning(bool ARunning);
    void FileDone(int32_t AIndex, const TBatchResult& AResult);
    void RunFinished(int32_t AChanged, bool AStopped);
    // Asks, stops and waits for the run's end; false when the user lets it go on.
    bool StopBeforeClosing();
    void WaitForRun();
    std::string LineOf(const std::string& APath) const;
    QWidget* AddPanel();
    QComboBox* AddRow(QWidget* APanel, int ARow, const std::string& ACaption, const std::vector<std::string>& AItems,
                      int AIndex);
    QLabel* AddLabel(QWidget* AParent, const std::string& AText, const QRect& ABounds, bool AMuted, bool AWrap);

    IThemePtr FTheme;
    TThemeTokens FTokens;
    std::vector<std::string> FFiles;
    std::map<std::string, std::string> FOutcomes;
    std::string FBatchRoot;
    TBatchOpenCheck FIsOpen;
    TBatchOpenApply FApplyOpen;
    TBatchExportRun FRunExport;
    TWorkerScope FWorkerScope;
    std::function<void(std::atomic<bool>& AStop)> FRaiseStop;
    std::unique_ptr<TFolderWaitLine> FFolderWait;
    std::vector<std::string> FPresetFiles;
    std::string FPaletteFile;
    TAlphaColor FOutlineColor;
    std::string FLayerName;

    QListWidget* FList = nullptr;
    QCheckBox* FRecursive = nullptr;
    QComboBox* FOperation = nullptr;
    std::vector<QWidget*> FPanels;
    QComboBox *FPlacement = nullptr, *FNeighbours = nullptr, *FSource = nullptr, *FTarget = nullptr;
    QComboBox *FPalettes = nullptr, *FPaletteMode = nullptr, *FAnchor = nullptr;
    QLabel* FPaletteLabel = nullptr;
    QCheckBox* FLink = nullptr;
    QSpinBox *FWidth = nullptr, *FHeight = nullptr;
    QCheckBox* FReexportAfter = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton *FRun = nullptr, *FStop = nullptr, *FClose = nullptr;
    QPushButton *FAddFiles = nullptr, *FAddFolder = nullptr, *FClear = nullptr;

    bool FRunning = false;
    int FPaletteIndex = 0;  // the palette item chosen before the current one
    std::unique_ptr<TBatchRun> FBatch;
    std::vector<std::string> FRunFiles;
    QEventLoop* FWaitLoop = nullptr;
};

} // namespace qm
