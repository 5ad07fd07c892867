#pragma once
// The script editor window: a toolbar, the Lua code editor, an output list and a status line.
// It makes new scripts from templates, opens, checks (in the background while typing), saves
// and hands run requests to its owner, whose report it shows.

#include "scripting/UScriptWindows.h"
#include "shell/UTheme.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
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
    void SetOnLibraryChanged(std::function<void()> AValue) { FOnLibraryChanged = std::move(AValue); }
    // The files the editor's open tabs stand for at the moment of a save, which no save of a
    // script replaces.
    void SetOpenFiles(std::function<std::vector<std::string>()> AValue) { FOpenFiles = std::move(AValue); }
    bool ReadOnly() const { return FReadOnly; }
    bool Running() const { return FRunning; }
    std::string DisplayName() const { return ScriptDisplayName(FFileName); }

    bool OpenFile(const std::string& AFileName);
    void NewFromTemplate(TScriptTemplate AKind);
    void CheckNow() { CheckScript(); }
    void RunNow() { RunScript(); }
    bool Save();
    bool SaveAs();
    bool SaveTo(const std::string& APath);
    // Changes of the text not saved yet, in an editable window: what ConfirmDiscard asks about.
    bool HasUnsavedText() const;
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
    void SetStatus(const std::string& AText, bool AError);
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
    void RunScript();
    void OpenButtonClick();
    void OpenOtherFile();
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
    bool FReadOnly = false;
    QTimer* FCheckTimer = nullptr;
    std::unique_ptr<TLuaRuntime> FChecker;
    bool FCheckerMissing = false;
    TRunEvent FOnRun;
    std::function<void()> FOnLibraryChanged;
    std::function<std::vector<std::string>()> FOpenFiles;
    bool FRunning = false;
    bool FStatusError = false;
    bool FPlaced = false;
};

} // namespace qm
