#pragma once
// The RPG Maker import window: the user collects tileset sheets (files or whole folders), sees
// how each was recognised, corrects the cell format or the sheet type of single files, picks a
// destination and the outputs, and imports them all in one run on a worker thread, with a
// progress bar, one result per line and a stop button. Nothing is opened in the editor.

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "shell/UTheme.h"
#include "tilemaps/URpgImportList.h"

class QCheckBox;
class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace qm {

class TFolderWaitLine;
class TFormImportReport;

// The question a run asks before it replaces AFiles, existing files among a sheet's outputs that
// the import did not write or that changed since: Enter and Escape keep them.
std::unique_ptr<TFormImportReport> RpgImportReplaceQuestion(QWidget* AOwner, const IThemePtr& ATheme,
                                                            const std::vector<std::string>& AFiles);

class TFormRpgMakerImport : public QDialog {
public:
    TFormRpgMakerImport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& AInitialDestination);
    // A run still going is stopped after its file and waited for.
    ~TFormRpgMakerImport() override;

    // A folder's PNG files (with its subfolders when asked) or a single file.
    void AddPath(const std::string& APath, bool ASubfolders);
    // The destination as typed, without surrounding blanks.
    std::string Destination() const;
    // The files the editor's open tabs stand for, which no import replaces.
    void SetOpenFiles(std::vector<std::string> AFiles) { FOpenFiles = std::move(AFiles); }
    void ImportClick();

    const std::vector<TRpgImportItem>& Items() const { return FItems; }
    bool Running() const { return FRunning; }
    QListWidget* List() const { return FList; }
    QLabel* Status() const { return FStatus; }
    QProgressBar* Progress() const { return FProgress; }

    // Refused while a run goes on.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void AddFilesClick();
    void AddFolderClick();
    void BrowseClick();
    void StopClick();
    void FormatChange();
    void TypeChange();
    void Refresh();
    void UpdateSelection();
    // The test scene's box follows the Godot tileset's.
    void UpdateScene();
    void SetRunning(bool ARunning);
    void FileDone(int32_t AIndex, const TRpgImportResult& AResult, int32_t ACount);
    void RunFinished(int32_t AWritten, int32_t ASkipped, bool AStopped);
    void WaitForRun();
    // RpgImportReplaceQuestion, answered.
    bool AskReplacing(const std::vector<std::string>& AFiles);
    void Message(const std::string& AText);
    // The status line says AText, which names no path (no tooltip).
    void ShowStatus(const QString& AText);
    QLabel* AddLabel(const std::string& AText, const QRect& ABounds, bool AMuted, bool AWrap);
    QPushButton* AddButton(const std::string& AText, const QRect& ABounds, const char* AName);
    QCheckBox* AddCheck(const std::string& AText, const QRect& ABounds, bool AChecked, const char* AName);

    IThemePtr FTheme;
    TThemeTokens FTokens;
    std::vector<TRpgImportItem> FItems;
    QListWidget* FList = nullptr;
    QComboBox* FFormat = nullptr;
    QComboBox* FType = nullptr;
    QCheckBox* FRecursive = nullptr;
    QLineEdit* FDest = nullptr;
    QPushButton* FBrowse = nullptr;
    QComboBox* FSize = nullptr;
    QCheckBox *FGodot = nullptr, *FQuillmere = nullptr, *FScene = nullptr, *FSkipDuplicates = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton *FImport = nullptr, *FStop = nullptr, *FClose = nullptr;
    QPushButton *FAddFiles = nullptr, *FAddFolder = nullptr, *FClear = nullptr;
    bool FUpdating = false;
    bool FRunning = false;
    std::string FRunDestination;
    std::vector<std::string> FOpenFiles;
    std::unique_ptr<TFolderWaitLine> FFolderWait;  // the status line while the run waits for a folder
    std::unique_ptr<TRpgImportRun> FRun;
    QEventLoop* FWaitLoop = nullptr;
    // Set as the window goes: a run's last question is answered "keep" without showing.
    bool FClosing = false;
};

} // namespace qm
