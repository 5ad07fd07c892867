#pragma once
// The dialog "Destinazioni d'export": the document's export targets on a working copy, with
// add, edit, delete and run-now, the selected target's files, options and last outcome, and a
// warning when two targets write one file.

#include "model/UExportTargets.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qm {

class TSpriteDocument;

using TExportRunFunc = std::function<TExportOutcome(const TExportTarget&)>;

class TFormExportTargets : public QDialog {
public:
    // ATargets is copied; ARun runs a target now, AOutcome answers its last recorded outcome.
    TFormExportTargets(QWidget* AOwner, const IThemePtr& ATheme, TSpriteDocument& ADocument,
                       const TExportTargets& ATargets, const std::string& ABaseFolder, TExportRunFunc ARun,
                       TExportRunFunc AOutcome);

    // The working copy, read by the caller after OK.
    const TExportTargets& Targets() const { return *FTargets; }

    QListWidget* List() const { return FList; }
    QLabel* Detail() const { return FDetail; }
    QLabel* Warning() const { return FWarning; }

private:
    void RefreshList();
    void UpdateDetail();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void RunNowClick();
    void ListChangeCheck(QListWidgetItem* AItem);
    QPushButton* AddButton(const std::string& ACaption, int AX, int AY, int AWidth, const std::function<void()>& AClick);

    IThemePtr FTheme;
    TSpriteDocument& FDocument;
    std::unique_ptr<TExportTargets> FTargets;
    std::string FBaseDir;
    TExportRunFunc FRun;
    TExportRunFunc FOutcome;
    QListWidget* FList;
    QLabel* FDetail;
    QLabel* FWarning;
    QPushButton *FEdit, *FDelete, *FRunNow;
    bool FUpdating = false;
};

} // namespace qm
