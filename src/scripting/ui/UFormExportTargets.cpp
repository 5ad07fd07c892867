/*
 * Edits a working copy of the document's export targets and keeps a list, a detail label and a
 * warning label in step with it. RefreshList rebuilds every row from the copy, then UpdateDetail
 * shows the selected target and enables or disables the buttons for it. Add and Edit open a
 * TFormExportTarget, store what it returns and call DistinguishOutputs before the rebuild. Ticking
 * a row writes only that target's Enabled flag. The caller reads the copy through Targets() after
 * OK.
 */
#include "scripting/ui/UFormExportTargets.h"

#include "model/ULocalization.h"
#include "scripting/UExportTargetRules.h"
#include "scripting/ui/UFormExportTarget.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace qm {

TFormExportTargets::TFormExportTargets(QWidget* AOwner, const IThemePtr& ATheme, TSpriteDocument& ADocument,
                                       const TExportTargets& ATargets, const std::string& ABaseFolder, TExportRunFunc ARun,
                                       TExportRunFunc AOutcome)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument), FTargets(ATargets.Clone()), FBaseDir(ABaseFolder),
      FRun(std::move(ARun)), FOutcome(std::move(AOutcome))
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    ApplyDialogLook(this, tokens, Translate("Destinazioni d'export"), 600);
    // The widgets are placed at fixed positions. y is the top of the next row, and each step adds
    // the row's height plus a gap: the info label is 36 high with a 4-pixel gap, so y grows by 40.
    int y = 16;
    auto* info = new QLabel(QString::fromStdString(Translate(
                                "Le destinazioni spuntate si aggiornano a ogni salvataggio. Un errore non blocca il salvataggio.")),
                            this);
    info->setGeometry(16, y, 568, 36);
    info->setWordWrap(true);
    SetTextColor(info, tokens.Colors.TextMuted);
    y += 40;
    FList = new QListWidget(this);
    FList->setGeometry(16, y, 568, 180);
    y += 188;
    QPushButton* add = AddButton(Translate("Aggiungi…"), 16, y, 120, [this] { AddClick(); });
    FEdit = AddButton(Translate("Modifica…"), 144, y, 120, [this] { EditClick(); });
    FDelete = AddButton(Translate("Elimina"), 272, y, 120, [this] { DeleteClick(); });
    FRunNow = AddButton(Translate("Esporta ora"), 464, y, 120, [this] { RunNowClick(); });
    // Each caption whole in every language.
    FitRowToTexts({add, FEdit, FDelete});
    FitRowToTexts({FRunNow}, true);
    y += 40;
    FDetail = new QLabel(this);
    FDetail->setGeometry(16, y, 568, 92);
    FDetail->setWordWrap(true);
    FDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FDetail->setFont(ThemeFont(tokens.Fonts.MonoFamily, 11, 400));
    y += 96;
    FWarning = new QLabel(this);
    FWarning->setGeometry(16, y, 568, 36);
    FWarning->setWordWrap(true);
    SetTextColor(FWarning, tokens.Overlay.Warning);
    y += 44;
    // The client height is the bottom button row: its top y, plus 28 for the buttons, plus a
    // 16-pixel margin.
    SetDialogClientSize(this, 600, y + 28 + 16);
    AddDialogButton(this, Translate("Annulla"), QRect(384, y, 96, 28), false);
    AddDialogButton(this, "OK", QRect(488, y, 96, 28), true);
    // clear() and setCurrentRow in RefreshList fire this signal during a rebuild. FUpdating skips
    // those calls, and RefreshList calls UpdateDetail itself once the list is whole.
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        if (!FUpdating) UpdateDetail();
    });
    // setCheckState during a rebuild also fires itemChanged. ListChangeCheck returns early while
    // FUpdating is set, so a rebuild never writes back into the targets.
    connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem* AItem) { ListChangeCheck(AItem); });
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { EditClick(); });
    RefreshList();
}

QPushButton* TFormExportTargets::AddButton(const std::string& ACaption, int AX, int AY, int AWidth,
                                           const std::function<void()>& AClick)
{
    auto* button = new QPushButton(QString::fromStdString(ACaption), this);
    // Without autoDefault, a focused button here does not take Enter away from the default OK
    // button.
    button->setAutoDefault(false);
    button->setGeometry(AX, AY, AWidth, 28);
    connect(button, &QPushButton::clicked, this, AClick);
    return button;
}

void TFormExportTargets::RefreshList()
{
    // The row is captured before clear() resets it, then clamped into the new range. After
    // deleting row 2 of 3, clamp(2, 0, 1) selects row 1. With no selection, -1 clamps to 0 and the
    // first row is selected.
    const int remembered = FList->currentRow();
    FUpdating = true;
    try {
        FList->clear();
        for (int32_t i = 0; i < FTargets->Count(); ++i) {
            const TExportTarget target = FTargets->GetItem(i);
            auto* item = new QListWidgetItem(QString::fromStdString(ExportTargetListText(FDocument, target, FBaseDir)), FList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(target.Enabled ? Qt::Checked : Qt::Unchecked);
        }
        if (FTargets->Count() > 0) FList->setCurrentRow(std::clamp(remembered, 0, FTargets->Count() - 1));
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
    // The warning is computed over the whole set, so it is refreshed after every change.
    FWarning->setText(QString::fromStdString(ExportTargetsWarning(FDocument, *FTargets)));
    UpdateDetail();
}

void TFormExportTargets::UpdateDetail()
{
    const int row = FList->currentRow();
    const bool selected = row >= 0 && row < FTargets->Count();
    FEdit->setEnabled(selected);
    FDelete->setEnabled(selected);
    FRunNow->setEnabled(selected);
    std::string text;
    // The empty-list text appears only when there are no targets; with targets but no selection
    // the label is cleared.
    if (!selected) text = FTargets->Count() == 0 ? NoExportTargetsText() : std::string();
    else {
        const TExportTarget target = FTargets->GetItem(row);
        // Without an AOutcome callback, the detail is built with a default TExportOutcome.
        text = ExportTargetDetail(FDocument, target, FOutcome ? FOutcome(target) : TExportOutcome());
    }
    FDetail->setText(QString::fromStdString(text));
}

void TFormExportTargets::AddClick()
{
    TFormExportTarget form(this, FTheme, FDocument, Translate("Nuova destinazione"),
                           TExportTarget::Default(DefaultNewTargetKind(FDocument)), FBaseDir);
    if (form.exec() != QDialog::Accepted) return;
    const TExportTarget target = form.GetTarget();
    // A target confirmed with an empty path is dropped.
    if (target.Path.empty()) return;
    FTargets->Add(target);
    // A second target of one kind and file name is another output from the start.
    FTargets->DistinguishOutputs();
    FList->setCurrentRow(-1);
    RefreshList();
    // The new target is last. Selecting it outside the rebuild fires currentRowChanged with
    // FUpdating clear, so the detail shows it.
    FList->setCurrentRow(FTargets->Count() - 1);
}

void TFormExportTargets::EditClick()
{
    const int row = FList->currentRow();
    if (row < 0 || row >= FTargets->Count()) return;
    TFormExportTarget form(this, FTheme, FDocument, Translate("Modifica la destinazione"), FTargets->GetItem(row), FBaseDir);
    if (form.exec() != QDialog::Accepted) return;
    TExportTarget target = form.GetTarget();
    if (target.Path.empty()) return;
    // The same output whatever its settings become: the files it wrote stay its own.
    target.Output = FTargets->GetItem(row).Output;
    FTargets->SetItem(row, target);
    // The edited settings may now match another target's kind and file name.
    FTargets->DistinguishOutputs();
    RefreshList();
}

void TFormExportTargets::DeleteClick()
{
    const int row = FList->currentRow();
    if (row < 0 || row >= FTargets->Count()) return;
    FTargets->Delete(row);
    RefreshList();
}

void TFormExportTargets::RunNowClick()
{
    const int row = FList->currentRow();
    // With no run callback, Run now does nothing.
    if (row < 0 || row >= FTargets->Count() || !FRun) return;
    FRun(FTargets->GetItem(row));
    // The detail asks FOutcome again, so it shows whatever outcome is recorded after the run.
    UpdateDetail();
}

void TFormExportTargets::ListChangeCheck(QListWidgetItem* AItem)
{
    if (FUpdating) return;
    const int row = FList->row(AItem);
    if (row < 0 || row >= FTargets->Count()) return;
    TExportTarget target = FTargets->GetItem(row);
    target.Enabled = AItem->checkState() == Qt::Checked;
    // Only Enabled changes. The list is not rebuilt, and the detail and warning stay as they were.
    FTargets->SetItem(row, target);
}

} // namespace qm
