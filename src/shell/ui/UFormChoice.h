#pragma once
// A question with a list of options, or a bare confirmation.

#include "shell/UTheme.h"

#include <QDialog>

#include <string>
#include <vector>

class QRadioButton;

namespace qm {

class TFormChoice : public QDialog {
public:
    // Title, prompt and options arrive translated; the button captions are translated here.
    TFormChoice(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& APrompt,
                const std::vector<std::string>& AOptions, int ADefaultIndex, const std::string& AOkCaption,
                const std::string& ACancelCaption);

    // The first checked option, or 0 when none is.
    int Choice() const;
    const std::vector<QRadioButton*>& Options() const { return FOptions; }

private:
    std::vector<QRadioButton*> FOptions;
};

// The chosen index, or -1 when cancelled. AKeepsByDefault for a question whose OK replaces,
// deletes or takes over files: Enter keeps them as Escape does (KeepByDefault).
int ShowChoice(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& APrompt,
               const std::vector<std::string>& AOptions, int ADefaultIndex, const std::string& AOkCaption,
               bool AKeepsByDefault = false);
bool ShowConfirm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& APrompt,
                 const std::string& AOkCaption, const std::string& ACancelCaption, bool AKeepsByDefault = false);

} // namespace qm
