#pragma once
// The script editor window: a toolbar, the Lua code editor, an output list and a status line.
// It makes new scripts from templates, opens, checks (in the background while typing), saves
// and hands run requests to its owner, whose report it shows.

#include "model/UText.h"
#include "scripting/UScriptWindows.h"
#include "shell/UTheme.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace qm {

class TCodeEditor;
class TLuaRuntime;

class TFormScriptEditor : public QWidget {
    Q_OBJECT
public:
    using TRunEvent = std::function<void(TFormScriptEditor& ASender, const TScriptInfo& AInfo, TScriptRunReport& AReport)>;
    // The script files changed (a save), or a run needs the library as the files now are: the
    // owner has the script folders read again off the window's thread. AThen, when given, is
    // called on the window's thread once the owner has taken that read in (true), or with false
    // when the owner drops the request (its window closes).
    using TLibraryEvent = std::function<void(std::function<void(bool AGoOn)> AThen)>;

    // Builds the window with the command template loaded.
    TFormScriptEditor(QWidget* AOwner, IThemePtr ATheme);
    ~TFormScriptEditor() override;
    static TFormScriptEditor* CreateEditor(QWidget* AOwner, IThemePtr ATheme)
    {
        return new TFormScriptEditor(AOwner, std::move(ATheme));
    }

    const std::string& FileName() const { return FFileName; }
    TCodeEditor* Editor() const { return FEditor; }
    void SetOnRun(TRunEvent AValue) { FOnRun = std::move(AValue); }
    void SetOnLibraryChanged(TLibraryEvent AValue) { FOnLibraryChanged = std::move(AValue); }
    // The files the editor's open tabs stand for at the moment of a save, which no save of a
    // script replaces.
    void SetOpenFiles(std::function<std::vector<std::string>()> AValue) { FOpenFiles = std::move(AValue); }
    bool ReadOnly() const { return FReadOnly; }
    // A run is going on, or waits for the library to read the script it saved.
    bool Running() const { return FRunning; }
    std::string DisplayName() const { return ScriptDisplayName(FFileName); }

    bool OpenFile(const std::string& AFileName);
    void NewFromTemplate(TScriptTemplate AKind);
    void CheckNow() { CheckScript(); }
    // A check reads the script's descriptor, off the window's thread.
    bool Checking() const { return FChecking; }
    void RunNow() { RunScript(); }
    bool Save();
    bool SaveAs();
    bool SaveTo(const std::string& APath);
    // Text of an editable window that no file holds: changes not saved yet, or a script whose
    // file has gone from the disk. What ConfirmDiscard asks about.
    bool HasUnsavedText() const;
    // Asks about that text (saying so when the file has gone): "Sì" saves it, "No" discards the
    // changes at once (DiscardChanges), so that nothing later can save what the user declined;
    // false for "Annulla" or a failed save.
    bool ConfirmDiscard();
    void FindNext();
    void ShowHelp();
    // The syntax check; AOutput also lists the error in the output.
    bool CheckSyntax(bool AOutput);
    // Every text of the window in the current language, whether it is shown or not.
    void Retranslate();

    QListWidget* Output() const { return FOutput; }
    QLabel* Status() const { return FStatus; }
    QLabel* PosLabel() const { return FPosLabel; }
    QLineEdit* FindField() const { return FFind; }
    QLineEdit* LineField() const { return FLineEdit; }
    QPushButton* SaveButton() const { return FSaveButton; }
    QPushButton* RunButton() const { return FRunButton; }
    QTimer* CheckTimer() const { return FCheckTimer; }
    bool StatusIsError() const { return FStatusError; }
    QMenu* OpenMenu() const { return FOpenMenu; }
    QMenu* NewMenu() const { return FNewMenu; }

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    bool KeyDown(QKeyEvent* AEvent);
    static bool IsWindowKey(const QKeyEvent* AEvent);
    void UpdateCaption();
    void SetStatus(const TText& AText, bool AError);
    // A status text made again in the new language after a language switch.
    void SetStatusText(std::function<std::string()> AText, bool AError);
    // Captions follow their text: at least AMinWidth wide, and never cut.
    static void FitButton(QAbstractButton* AButton, int AMinWidth);
    void FitLineField();
    void AddOutput(const std::string& AText, int32_t ALine, bool AError);
    void ShowError(const std::string& AMessage, const std::string& AScript, int32_t ALine);
    void EditorChanged();
    void CaretChanged();
    void CheckTimerFired();
    void CheckScript();
    // The check's end: the descriptor AInfo read from the text of the script ADisplayName.
    void ScriptChecked(const TScriptInfo& AInfo, const std::string& ADisplayName);
    void RunScript();
    // The run of the saved script AFileName once the library has read it (AGoOn false: the
    // request was dropped and nothing runs).
    void RunRead(const std::string& AFileName, bool AGoOn);
    // Has the script folders read again off the window's thread (by the owner, else by the
    // window itself), then AThen on the window's thread.
    void ReadLibrary(std::function<void(bool AGoOn)> AThen);
    void OpenButtonClick();
    void OpenOtherFile();
    // An untitled, editable script holding AText.
    void StartUntitled(std::string_view AText);
    // The text goes back to the script's file as it is on disk; a script never saved becomes an
    // empty one. When the file can no longer be read (the status line then says why), the text
    // goes back to what the file held when last read or written, kept unsaved under its name.
    void DiscardChanges();
    // The script has a file, which has gone from the disk (deleted, renamed, a branch switched
    // under it): the text exists only in the window.
    bool FileGone() const;
    void SetReadOnlyState(bool AValue);
    void RepaintEditor();
    // The panel fill and the muted texts in the theme's current colours.
    void ApplyThemeColors();

    IThemePtr FTheme;
    TCodeEditor* FEditor = nullptr;
    QListWidget* FOutput = nullptr;
    QLineEdit* FFind = nullptr;
    QLineEdit* FLineEdit = nullptr;
    QLabel* FPosLabel = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton* FSaveButton = nullptr;
    QPushButton* FRunButton = nullptr;
    QPushButton* FNewButton = nullptr;
    QPushButton* FOpenButton = nullptr;
    QPushButton* FHelpButton = nullptr;
    QLabel* FHeader = nullptr;
    QMenu* FOpenMenu = nullptr;
    QMenu* FNewMenu = nullptr;
    // The Italian source of each caption and hint, for a language switch.
    struct TCaption {
        QAbstractButton* Button;
        const char* Text;
        const char* Hint;
        int MinWidth;
    };
    std::vector<TCaption> FCaptions;
    std::vector<std::pair<QAction*, const char*>> FTemplateItems;
    std::function<std::string()> FStatusText;
    std::string FFileName;
    // The text of FFileName as last read or written.
    std::string FFileText;
    bool FReadOnly = false;
    QTimer* FCheckTimer = nullptr;
    std::unique_ptr<TLuaRuntime> FChecker;
    bool FCheckerMissing = false;
    TRunEvent FOnRun;
    TLibraryEvent FOnLibraryChanged;
    std::function<std::vector<std::string>()> FOpenFiles;
    bool FRunning = false;
    // A read the window asked for itself (without an owner) reports through it only while the
    // window lives; the window stops that read before it goes.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    bool FOwnRead = false;
    // The check reads the descriptor of the text (its top level runs, up to its limit) on a
    // thread of its own; the window stops and waits for it before it goes.
    std::thread FCheckThread;
    std::atomic<bool> FCheckStop{false};
    bool FChecking = false;
    bool FStatusError = false;
    bool FPlaced = false;
};

} // namespace qm
