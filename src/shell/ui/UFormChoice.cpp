/*
 * Builds a dialog with a wrapped prompt and one radio button per option in a single exclusive
 * group. The widgets are polished first so that their size hints can size the dialog by hand.
 * ShowChoice and ShowConfirm run it modally; ShowConfirm passes no options, leaving just the
 * prompt and the two buttons.
 */
#include "shell/ui/UFormChoice.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

#include <algorithm>

namespace qm {

TFormChoice::TFormChoice(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                         const std::string& APrompt, const std::vector<std::string>& AOptions, int ADefaultIndex,
                         const std::string& AOkCaption, const std::string& ACancelCaption)
    : QDialog(AOwner)
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    auto* prompt = new QLabel(QString::fromStdString(APrompt), this);
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* group = new QButtonGroup(this);
    group->setObjectName("choice");
    for (size_t i = 0; i < AOptions.size(); ++i) {
        auto* radio = new QRadioButton(QString::fromStdString(AOptions[i]), this);
        group->addButton(radio);
        // Only the option at ADefaultIndex is checked; an index out of range leaves none checked,
        // and Choice then reports 0.
        radio->setChecked(static_cast<int>(i) == ADefaultIndex);
        FOptions.push_back(radio);
    }
    ApplyDialogLook(this, tokens, ATitle, 420);
    // The dialog widens for a long option (up to a limit) and the prompt takes the lines it needs.
    int cw = 420;
    prompt->ensurePolished();
    for (QRadioButton* radio : FOptions) {
        radio->ensurePolished();
        // The extra 48 covers the radio's 24-pixel inset on each side; a 500-pixel hint gives 548,
        // and the total is capped at 640.
        cw = std::max(cw, radio->sizeHint().width() + 48);
    }
    cw = std::min(cw, 640);
    setFixedWidth(cw);
    // A bare confirmation gets at least 60 pixels of prompt, a list at least 40; a longer prompt
    // takes its wrapped height at cw-32.
    const int promptHeight = std::max(AOptions.empty() ? 60 : 40, prompt->heightForWidth(cw - 32));
    prompt->setGeometry(16, 16, cw - 32, promptHeight);
    int y = 16 + promptHeight + (AOptions.empty() ? 0 : 8);
    for (QRadioButton* radio : FOptions) {
        radio->setGeometry(24, y, cw - 48, 24);
        y += 28;
    }
    // A 16-pixel gap, a 28-pixel button row and a 16-pixel margin follow the last row. Two options
    // under a 40-pixel prompt give y=16+40+8+56=120 and a client area 180 high.
    SetDialogClientSize(this, cw, y + 16 + 28 + 16);
    AddOkCancelButtons(this, Translate(AOkCaption), Translate(ACancelCaption));
}

int TFormChoice::Choice() const
{
    for (size_t i = 0; i < FOptions.size(); ++i)
        if (FOptions[i]->isChecked()) return static_cast<int>(i);
    return 0;
}

int ShowChoice(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& APrompt,
               const std::vector<std::string>& AOptions, int ADefaultIndex, const std::string& AOkCaption,
               bool AKeepsByDefault)
{
    TFormChoice form(AOwner, ATheme, ATitle, APrompt, AOptions, ADefaultIndex, AOkCaption, "Annulla");
    if (AKeepsByDefault) KeepByDefault(&form);
    return form.exec() == QDialog::Accepted ? form.Choice() : -1;
}

bool ShowConfirm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& APrompt,
                 const std::string& AOkCaption, const std::string& ACancelCaption, bool AKeepsByDefault)
{
    TFormChoice form(AOwner, ATheme, ATitle, APrompt, {}, 0, AOkCaption, ACancelCaption);
    if (AKeepsByDefault) KeepByDefault(&form);
    return form.exec() == QDialog::Accepted;
}

} // namespace qm
