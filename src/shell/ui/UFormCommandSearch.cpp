/*
 * Keeps the full command list in FItems. Each keystroke rebuilds the visible list from the indices
 * FilterCommandItems returns, kept in FShown so that a row maps back to its command. Focus stays
 * in the line edit, where an event filter turns Enter, Escape and the arrow and page keys into
 * choosing, cancelling and moving the current row. A custom delegate paints each row's name and
 * its shortcut.
 */
#include "shell/ui/UFormCommandSearch.h"

#include "model/ULocalization.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UThemeRemap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace qm {

namespace {

constexpr int ClientWidth = 560;
constexpr int ClientHeight = 420;
constexpr int RowHeight = 24;
constexpr int KeysWidth = 130;
constexpr int KeysMargin = 8;
// Item data role that holds the shortcut text, set by Filter and read by the delegate.
constexpr int KeysRole = Qt::UserRole + 1;

// A row: the command's name in its own colour, the shortcut right-aligned at the row's right edge.
class TCommandRowDelegate : public QStyledItemDelegate {
public:
    TCommandRowDelegate(const TThemeTokens& ATokens, QObject* AParent)
        : QStyledItemDelegate(AParent),
          FMono(ThemeFont(ATokens.Fonts.MonoFamily, ATokens.Fonts.SizeMono, QFont::Normal)),
          FMuted(ToQColor(ATokens.Colors.TextMuted))
    {
    }

    // The style first draws the row background and selection with the text blanked. The name is
    // then drawn elided on the left, and the shortcut in a 130-pixel box 8 pixels from the right
    // edge. The name leaves room for the shortcut only when there is one: in a 536-pixel row with
    // keys, the name gets 536-8-146=382 pixels.
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        QStyleOptionViewItem option = AOption;
        initStyleOption(&option, AIndex);
        const QString text = option.text;
        const QString keys = AIndex.data(KeysRole).toString();
        option.text.clear();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, option.widget);
        APainter->save();
        const QRect row = option.rect;
        const QRect textRect = row.adjusted(8, 0, keys.isEmpty() ? -8 : -(KeysWidth + KeysMargin + 8), 0);
        APainter->setFont(option.font);
        // The pen comes from the foreground that Filter set, so disabled commands are painted
        // muted here too.
        APainter->setPen(AIndex.data(Qt::ForegroundRole).value<QColor>());
        APainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                           option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        if (!keys.isEmpty()) {
            APainter->setFont(FMono);
            APainter->setPen(FMuted);
            APainter->drawText(QRect(row.right() + 1 - KeysMargin - KeysWidth, row.top(), KeysWidth, row.height()),
                               Qt::AlignRight | Qt::AlignVCenter, keys);
        }
        APainter->restore();
    }

    // Every row is RowHeight high; the width of 0 leaves the width to the view.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(0, RowHeight); }

private:
    QFont FMono;
    QColor FMuted;
};

} // namespace

TFormCommandSearch::TFormCommandSearch(QWidget* AOwner, const IThemePtr& ATheme, std::vector<TCommandItem> AItems)
    : QDialog(AOwner), FTheme(ATheme), FTokens(DialogTokens(ATheme.get())), FItems(std::move(AItems))
{
    ApplyDialogLook(this, FTokens, Translate("Cerca un comando"), ClientWidth);
    SetDialogClientSize(this, ClientWidth, ClientHeight);
    const int editHeight = std::max(24, static_cast<int>(FTokens.Metrics.ControlHeight));
    FEdit = new QLineEdit(this);
    FEdit->setGeometry(12, 12, ClientWidth - 24, editHeight);
    FEdit->setPlaceholderText(QString::fromStdString(Translate("Scrivi una parte del nome del comando")));
    FEdit->installEventFilter(this);
    connect(FEdit, &QLineEdit::textChanged, this, [this] { Filter(); });
    const int listTop = 12 + editHeight + 8;
    FList = new QListWidget(this);
    FList->setGeometry(12, listTop, ClientWidth - 24, ClientHeight - listTop - 12);
    // The list never takes focus, so keys keep reaching the edit and its filter.
    FList->setFocusPolicy(Qt::NoFocus);
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FList->setItemDelegate(new TCommandRowDelegate(FTokens, FList));
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
    // Fills the list once before any typing, from the edit's still-empty text.
    Filter();
}

void TFormCommandSearch::Filter()
{
    FShown = FilterCommandItems(FEdit->text().toStdString(), FItems);
    // Updates are off while the list is cleared and refilled, so it repaints once at the end.
    FList->setUpdatesEnabled(false);
    FList->clear();
    const QColor text = ToQColor(FTokens.Colors.Text), muted = ToQColor(FTokens.Colors.TextMuted);
    for (int index : FShown) {
        const TCommandItem& command = FItems[static_cast<size_t>(index)];
        auto* item = new QListWidgetItem(QString::fromStdString(command.Text), FList);
        item->setForeground(command.Enabled ? text : muted);
        item->setData(KeysRole, QString::fromStdString(command.Keys));
        item->setSizeHint(QSize(0, RowHeight));
    }
    // The first match becomes current, so Enter chooses it without any arrow key.
    if (FList->count() > 0) FList->setCurrentRow(0);
    FList->setUpdatesEnabled(true);
}

void TFormCommandSearch::Choose()
{
    const int row = FList->currentRow();
    if (row < 0 || row >= static_cast<int>(FShown.size())) return;
    const TCommandItem& command = FItems[static_cast<size_t>(FShown[static_cast<size_t>(row)])];
    // A disabled command stays listed, but choosing it does nothing and the dialog stays open.
    if (!command.Enabled) return;
    FChosen = command.Tag;
    accept();
}

bool TFormCommandSearch::EditKeyDown(int AKey)
{
    switch (AKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); return true;
    case Qt::Key_Escape: reject(); return true;
    default: break;
    }
    int step = 0;
    if (AKey == Qt::Key_Up) step = -1;
    if (AKey == Qt::Key_Down) step = 1;
    if (AKey == Qt::Key_PageUp) step = -10;
    if (AKey == Qt::Key_PageDown) step = 10;
    // Any other key returns false, so the edit handles it as typing.
    if (step == 0 || FList->count() == 0) return false;
    // Moves clamp rather than wrap: PageDown from row 5 of 8 rows lands on row 7.
    const int row = std::clamp(FList->currentRow() + step, 0, FList->count() - 1);
    FList->setCurrentRow(row);
    FList->scrollToItem(FList->item(row));
    return true;
}

bool TFormCommandSearch::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FEdit && AEvent->type() == QEvent::KeyPress &&
        EditKeyDown(static_cast<QKeyEvent*>(AEvent)->key()))
        return true;
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFormCommandSearch::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // Puts focus in the edit each time the dialog is shown.
    FEdit->setFocus();
}

} // namespace qm
