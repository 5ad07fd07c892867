#pragma once
// The checklist of unsaved documents offered when the editor closes, and the same form as a
// general checklist dialog (the recovery offer uses it with its own texts).

#include "shell/UTheme.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QPushButton;

namespace qm {

struct TSaveChangesItem {
    std::string Title;   // the check box caption
    std::string Detail;  // the muted line under it
    static TSaveChangesItem Create(std::string ATitle, std::string ADetail) { return {std::move(ATitle), std::move(ADetail)}; }
};

class TFormSaveChanges : public QDialog {
    Q_OBJECT
public:
    // The modal results the buttons give (the window's close box gives Cancel).
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kResultNo = 7;

    // The unsaved-changes dialog with its own translated texts.
    static TFormSaveChanges* CreateDialog(QWidget* AOwner, const IThemePtr& ATheme,
                                          const std::vector<TSaveChangesItem>& AItems);
    // Texts are shown as given (the caller translates them); an empty ANo leaves out the second
    // button. ATheme must be given.
    static TFormSaveChanges* CreateChecklist(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                             const std::string& AMessage, const std::vector<TSaveChangesItem>& AItems,
                                             const std::string& AOk, const std::string& ANo,
                                             const std::string& ACancel);

    // The checked state of every item's box, in item order.
    std::vector<bool> Selected() const;

    const std::vector<QCheckBox*>& Checks() const { return FChecks; }
    QPushButton* MainButton() const { return FMain; }
    QPushButton* NoButton() const { return FNo; }
    QPushButton* CancelButton() const { return FCancel; }

    // Escape and the close box answer Cancel.
    void reject() override;

private:
    TFormSaveChanges(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& AMessage,
                     const std::vector<TSaveChangesItem>& AItems, const std::string& AOk, const std::string& ANo,
                     const std::string& ACancel);
    void UpdateMainButton();

    std::vector<QCheckBox*> FChecks;
    QPushButton* FMain = nullptr;
    QPushButton* FNo = nullptr;
    QPushButton* FCancel = nullptr;
};

// The common width of the three buttons: at least 152, else the widest caption plus 32.
int SaveChangesButtonWidth(const TThemeTokens& ATokens, const std::string& AOk, const std::string& ANo,
                           const std::string& ACancel);

} // namespace qm
