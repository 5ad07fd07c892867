#pragma once
// The scripts window: every script of the built-in and personal folders with its kind, origin
// and load error; and the small window shown while a script runs for a long time.

#include "scripting/UScriptLibrary.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace qm {

class TFormScripts : public QDialog {
public:
    // Builds the window and fills the list from the process-wide library.
    TFormScripts(QWidget* AOwner, IThemePtr ATheme);
    static TFormScripts* CreateDialog(QWidget* AOwner, IThemePtr ATheme) { return new TFormScripts(AOwner, ATheme); }

    // The file chosen with "Modifica nell'editor"; empty otherwise.
    const std::string& EditFile() const { return FEditFile; }
    QListWidget* List() const { return FList; }
    QLabel* Info() const { return FInfo; }
    QLabel* PathLabel() const { return FPath; }
    QPushButton* OpenButton() const { return FOpen; }
    QPushButton* EditButton() const { return FEdit; }
    QPushButton* FolderButton() const { return FFolder; }
    QPushButton* ReloadButton() const { return FReload; }
    // What "Ricarica" did, or that the folders are still being read.
    QLabel* ReloadLabel() const { return FReloadLabel; }
    // The info label shows a load error.
    bool InfoIsError() const { return FInfoIsError; }

    void FillList();
    void ListChange();

protected:
    // Escape closes the window like "Chiudi", with the OK result.
    void reject() override { accept(); }

private:
    QPushButton* AddButton(const std::string& ACaption, int AWidth, std::function<void()> AOnClick);
    const TScriptInfo* Selected() const;
    // "Ricarica" and the window's start: while the library is read in the background, the list
    // shows what has been read so far and "Ricarica" waits, disabled, for the read to end.
    void Reload();
    void WaitForRead();
    void ShowReading();

    IThemePtr FTheme;
    QListWidget* FList = nullptr;
    QLabel* FInfo = nullptr;
    QLabel* FPath = nullptr;
    QPushButton* FOpen = nullptr;
    std::vector<TScriptInfoPtr> FScripts;
    std::string FEditFile;
    QPushButton* FEdit = nullptr;
    QPushButton* FFolder = nullptr;
    QPushButton* FReload = nullptr;
    QLabel* FReloadLabel = nullptr;
    QTimer* FReadWatch = nullptr;
    int FNextButtonX = 16;
    bool FInfoIsError = false;
};

// The window "Script in esecuzione" with its "Interrompi" button, not yet shown; it has no close
// box and Escape does not close it.
QDialog* CreateScriptRunningWindow(QWidget* AOwner, const IThemePtr& ATheme, const std::string& AScriptName,
                                   std::function<void()> AOnStop);

} // namespace qm
