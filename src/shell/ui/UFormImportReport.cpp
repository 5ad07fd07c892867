/*
 * Shows a list of import findings under an introduction, either as a notice with one button or,
 * when asking, with "Annulla" as well. The window grows downward by as much as the introduction
 * exceeds two lines. ShowImportReport runs it modally and returns whether it was accepted.
 */
#include "shell/ui/UFormImportReport.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"

#include <QLabel>
#include <QListWidget>
#include <QStyle>

#include <algorithm>

namespace qm {

TFormImportReport::TFormImportReport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                     const std::string& AIntroduction, const std::vector<std::string>& ALines,
                                     bool AAsk, const std::string& AOkCaption)
    : QDialog(AOwner), FAsk(AAsk)
{
    // The client width; every position below is measured from it.
    const int cw = 520;
    ApplyDialogLook(this, DialogTokens(ATheme.get()), ATitle, cw);
    auto* intro = new QLabel(QString::fromStdString(AIntroduction), this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    intro->ensurePolished();
    // Two lines at least; a longer introduction is read whole, the rest of the window below it.
    const int introHeight =
        std::max(40, intro->heightForWidth(cw - 32) > 0 ? intro->heightForWidth(cw - 32) : intro->sizeHint().height());
    // below shifts everything under the introduction: an introduction 70 high gives below 30, a
    // client 374 high, the list at y 94 and the buttons at y 330.
    const int below = introHeight - 40;
    SetDialogClientSize(this, cw, 344 + below);
    intro->setGeometry(16, 16, cw - 32, introHeight);
    FList = new QListWidget(this);
    FList->setGeometry(16, 64 + below, cw - 32, 220);
    FList->setSelectionMode(QAbstractItemView::NoSelection);
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long line wraps in a row as high as its lines: every finding is read whole.
    FList->setWordWrap(true);
    FList->setTextElideMode(Qt::ElideNone);
    FList->ensurePolished();
    // The text width leaves out the frame on both sides, a scroll bar's width whether or not one
    // shows, and 12 pixels of item padding.
    const int textWidth = FList->width() - 2 * FList->frameWidth() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 12;
    for (const std::string& line : ALines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line), FList);
        item->setToolTip(item->text());
        item->setFlags(Qt::ItemIsEnabled);
        const QRect text = FList->fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, item->text());
        // Each row is as high as its wrapped text plus 8, at least 24; measuring within 100000
        // pixels of height leaves the text uncut.
        item->setSizeHint(QSize(0, std::max(24, text.height() + 8)));
    }
    if (AAsk) AddDialogButton(this, Translate("Annulla"), QRect(cw - 216, 300 + below, 96, 28), false);
    AddDialogButton(this, Translate(AOkCaption), QRect(cw - 112, 300 + below, 96, 28), true);
}

void TFormImportReport::reject()
{
    // Without a question there is only the one button, so Esc or closing the window counts as
    // accepting.
    if (FAsk)
        QDialog::reject();
    else
        accept();
}

bool ShowImportReport(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                      const std::string& AIntroduction, const std::vector<std::string>& ALines, bool AAsk,
                      const std::string& AOkCaption, bool AKeepsByDefault)
{
    TFormImportReport form(AOwner, ATheme, ATitle, AIntroduction, ALines, AAsk, AOkCaption);
    if (AAsk && AKeepsByDefault) KeepByDefault(&form);
    return form.exec() == QDialog::Accepted;
}

} // namespace qm
