#pragma once
// A list of findings under an introduction, possibly asking whether to go on.

#include "shell/UTheme.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace qm {

class TFormImportReport : public QDialog {
public:
    // Title, introduction and lines arrive translated; the OK caption is translated here.
    TFormImportReport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                      const std::string& AIntroduction, const std::vector<std::string>& ALines, bool AAsk,
                      const std::string& AOkCaption);

    QListWidget* List() const { return FList; }
    // Without a question the OK button is also the cancel button: Esc closes with OK.
    void reject() override;

private:
    QListWidget* FList;
    bool FAsk;
};

// True when the window was closed with OK. AKeepsByDefault for a question whose OK replaces,
// deletes or takes over files: Enter keeps them as Escape does (KeepByDefault).
bool ShowImportReport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                      const std::string& AIntroduction, const std::vector<std::string>& ALines, bool AAsk,
                      const std::string& AOkCaption, bool AKeepsByDefault = false);

} // namespace qm
