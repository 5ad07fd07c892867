/*
 * Lets the user search, assign, clear and restore keyboard shortcuts, using fixed widget geometry
 * in a 560×560 client area. Each list item holds the index of its entry in FEntries and its keys'
 * text, so rows still map to entries after filtering. The capture field's event filter turns key
 * presses into FPending without typing anything. Assign hands that key to the shared UShortcuts
 * rules, which may take it away from other entries and report which ones changed; only those rows
 * are refreshed. Every outcome goes to the status line, followed by a warning for any key a menu
 * title takes.
 */
#include "shell/ui/UFormShortcuts.h"

#include "model/ULocalization.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UThemeRemap.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace qm {

namespace {

constexpr int ClientWidth = 560;
constexpr int ClientHeight = 560;
// Each item's display text is the name. These two roles hold the entry's index in FEntries and the
// keys' text drawn by the delegate.
constexpr int EntryRole = Qt::UserRole;
constexpr int ShortcutRole = Qt::UserRole + 1;

// Draws each row's shortcuts right-aligned in a column 8 pixels from the row's right edge, in the
// monospaced family at size 11 and the muted colour: 150 pixels wide, wider where a command's two
// keys need it, the name then cut before them.
class TShortcutDelegate : public QStyledItemDelegate {
public:
    TShortcutDelegate(QObject* AParent, const TThemeTokens& ATokens)
        : QStyledItemDelegate(AParent), FFont(ThemeFont(ATokens.Fonts.MonoFamily, 11, QFont::Normal)),
          FColor(ToQColor(ATokens.Colors.TextMuted))
    {
    }
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        const QString text = AIndex.data(ShortcutRole).toString();
        // The key column is at least 150 pixels wide, or wider for longer text: keys measuring 180
        // pixels give a 180-pixel column.
        const int width = std::max(150, TextWidthCeil(QFontMetrics(FFont), text));
        QStyleOptionViewItem option(AOption);
        // The name ends where the keys begin.
        if (!text.isEmpty() && width > 150) option.rect.setRight(option.rect.right() - 8 - width);
        // The base class paints the background, selection and name first; the keys are drawn on
        // top of it.
        QStyledItemDelegate::paint(APainter, option, AIndex);
        if (text.isEmpty()) return;
        // save and restore keep the mono font and muted pen from leaking into later painting with
        // the same painter.
        APainter->save();
        APainter->setFont(FFont);
        APainter->setPen(FColor);
        // right() + 1 is the row's end. With right 527 and width 150, the column spans x 370 to
        // 519, ending 8 pixels before that end.
        const QRect column(AOption.rect.right() + 1 - 8 - width, AOption.rect.top(), width, AOption.rect.height());
        APainter->drawText(column, Qt::AlignRight | Qt::AlignVCenter, text);
        APainter->restore();
    }

private:
    QFont FFont;
    QColor FColor;
};

QPushButton* AddButton(QDialog* AForm, const std::string& AText, int AX, int AWidth)
{
    auto* button = new QPushButton(QString::fromStdString(AText), AForm);
    button->setGeometry(AX, 432, AWidth, 28);
    // Without auto-default, Enter in a line edit does not press the button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TFormShortcuts::TFormShortcuts(QWidget* AOwner, const IThemePtr& ATheme, std::vector<TShortcutEntry> AEntries,
                               std::map<TShortCut, std::string> AMenuKeys)
    : QDialog(AOwner), FEntries(std::move(AEntries)), FMenuKeys(std::move(AMenuKeys))
{
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    ApplyDialogLook(this, tokens, Translate("Scorciatoie da tastiera"), ClientWidth);
    SetDialogClientSize(this, ClientWidth, ClientHeight);

    FFilter = new QLineEdit(this);
    FFilter->setGeometry(16, 16, 528, 26);
    FFilter->setPlaceholderText(QString::fromStdString(Translate("Cerca un'azione o uno strumento")));
    FList = new QListWidget(this);
    FList->setGeometry(16, 50, 528, 330);
    FList->setItemDelegate(new TShortcutDelegate(FList, tokens));
    // Every row is 22 pixels high, so uniform sizes let the list skip measuring each item.
    FList->setUniformItemSizes(true);
    auto* caption = new QLabel(QString::fromStdString(Translate("Nuova combinazione")), this);
    caption->setGeometry(16, 394, 150, 24);
    SetTextColor(caption, tokens.Colors.TextMuted);
    FKeyEdit = new QLineEdit(this);
    FKeyEdit->setGeometry(170, 394, 374, 24);
    FKeyEdit->setPlaceholderText(QString::fromStdString(Translate("Fai clic qui e premi i tasti")));
    // Turning off input methods and the context menu keeps the capture field from receiving
    // composed text or offering paste.
    FKeyEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    FKeyEdit->setContextMenuPolicy(Qt::NoContextMenu);
    FKeyEdit->installEventFilter(this);

    QPushButton* assign = AddButton(this, Translate("Assegna"), 16, 96);
    QPushButton* none = AddButton(this, Translate("Nessuna"), 120, 96);
    QPushButton* predefined = AddButton(this, Translate("Predefinita"), 224, 104);
    QPushButton* all = AddButton(this, Translate("Tutte predefinite"), 336, 140);
    FitRowToTexts({assign, none, predefined, all});
    FStatus = new QLabel(this);
    // Two lines, down to the bottom buttons: a change may take several keys away and says each.
    FStatus->setGeometry(16, 470, 528, 40);
    FStatus->setWordWrap(true);
    FStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(FStatus, tokens.Colors.TextMuted);
    AddOkCancelButtons(this, Translate("OK"), Translate("Annulla"));
    // Enter belongs to the capture field and the filter: OK is not the default button.
    for (auto* button : findChildren<QPushButton*>()) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }

    connect(FFilter, &QLineEdit::textChanged, this, [this] { FillList(); });
    connect(FList, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(assign, &QPushButton::clicked, this, [this] { AssignPressed(); });
    connect(none, &QPushButton::clicked, this, [this] {
        // A shortcut of 0 stands for no key, so "Nessuna" clears the entry through the same rules
        // as Assign.
        if (SelectedEntry() >= 0) AssignShortcut(SelectedEntry(), 0);
    });
    connect(predefined, &QPushButton::clicked, this, [this] {
        if (SelectedEntry() >= 0) RestoreDefault(SelectedEntry());
    });
    connect(all, &QPushButton::clicked, this, [this] {
        // Every entry may change here, so the whole list is rebuilt rather than refreshed row by
        // row.
        ResetAllShortcuts(FEntries);
        FillList();
        FStatus->setText(QString::fromStdString(Translate("Tutte le scorciatoie sono tornate alle predefinite.")));
    });
    FillList();
}

int TFormShortcuts::EntryOfRow(const QListWidget* AList, int ARow)
{
    const QListWidgetItem* item = AList->item(ARow);
    // Returns -1 for a row with no item, for example row -1 when nothing is current.
    return item ? item->data(EntryRole).toInt() : -1;
}

QString TFormShortcuts::ShortcutOfRow(const QListWidget* AList, int ARow)
{
    const QListWidgetItem* item = AList->item(ARow);
    return item ? item->data(ShortcutRole).toString() : QString();
}

void TFormShortcuts::FillList()
{
    // The filter is trimmed and lower-cased once; the names are lower-cased per entry. An empty
    // filter shows every entry.
    const QString filter = FFilter->text().trimmed().toLower();
    // Turning updates off while the list is refilled lets it repaint once at the end.
    FList->setUpdatesEnabled(false);
    FList->clear();
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const QString name = QString::fromStdString(FEntries[i].Name);
        if (!filter.isEmpty() && !name.toLower().contains(filter)) continue;
        auto* item = new QListWidgetItem(name, FList);
        // Store the entry index because row numbers stop matching entries once the list is
        // filtered.
        item->setData(EntryRole, static_cast<int>(i));
        item->setSizeHint(QSize(0, 22));
        item->setData(ShortcutRole, QString::fromStdString(EntryShortcutsText(FEntries[i], ShortcutText)));
    }
    FList->setUpdatesEnabled(true);
}

void TFormShortcuts::RefreshRow(size_t AIndex)
{
    // An entry hidden by the filter has no row, and nothing is refreshed for it.
    for (int row = 0; row < FList->count(); ++row)
        if (EntryOfRow(FList, row) == static_cast<int>(AIndex))
            FList->item(row)->setData(ShortcutRole, QString::fromStdString(EntryShortcutsText(FEntries[AIndex], ShortcutText)));
}

int TFormShortcuts::SelectedEntry() const
{
    // A row counts only if it is both current and selected. A current row deselected with
    // Ctrl-click gives -1.
    return FList->currentItem() && FList->currentItem()->isSelected() ? EntryOfRow(FList, FList->currentRow()) : -1;
}

std::string TFormShortcuts::MenuKeyWarnings(std::initializer_list<TShortCut> AKeys) const
{
    std::string warnings;
    for (const TShortCut key : AKeys) {
        // Key 0 means no shortcut and is never looked up among the menu keys.
        const auto found = key == 0 ? FMenuKeys.end() : FMenuKeys.find(key);
        if (found == FMenuKeys.end()) continue;
        if (!warnings.empty()) warnings += ' ';
        warnings += TranslateFmt("%s apre il menu «%s» in questa lingua: il comando non la riceve.", ShortcutText(key),
                                 found->second);
    }
    return warnings;
}

void TFormShortcuts::ShowStatus(const std::string& AText, std::initializer_list<TShortCut> AKeys)
{
    std::string status = AText;
    if (const std::string warnings = MenuKeyWarnings(AKeys); !warnings.empty())
        status += (status.empty() ? "" : " ") + warnings;
    FStatus->setText(QString::fromStdString(status));
}

void TFormShortcuts::SelectionChanged()
{
    // A key captured for the previous row is dropped, so Assign needs a new key press for this
    // one.
    FPending = 0;
    FKeyEdit->clear();
    // The row that became current: a click selects it only after this.
    const int entry = EntryOfRow(FList, FList->currentRow());
    if (entry < 0) FStatus->clear();
    else ShowStatus("", {FEntries[static_cast<size_t>(entry)].Current, FEntries[static_cast<size_t>(entry)].Second});
}

void TFormShortcuts::AssignShortcut(size_t AIndex, TShortCut AShortcut)
{
    FStatus->clear();
    std::vector<size_t> changed;
    // The qm:: qualifier calls the shared free function, not this member of the same name. It
    // fills changed with every entry whose keys moved, including those that lost the key.
    const std::string status = qm::AssignShortcut(FEntries, AIndex, AShortcut, ShortcutText, changed);
    for (size_t index : changed) RefreshRow(index);
    ShowStatus(status, {FEntries[AIndex].Current, FEntries[AIndex].Second});
}

void TFormShortcuts::RestoreDefault(size_t AIndex)
{
    FStatus->clear();
    std::vector<size_t> changed;
    const std::string status = RestoreDefaultShortcut(FEntries, AIndex, ShortcutText, changed);
    for (size_t index : changed) RefreshRow(index);
    ShowStatus(status, {FEntries[AIndex].Current, FEntries[AIndex].Second});
}

void TFormShortcuts::AssignPressed()
{
    // Assigning needs both a selected entry and a captured key; each missing one gets its own
    // hint.
    if (SelectedEntry() < 0)
        FStatus->setText(QString::fromStdString(Translate("Scegli prima una voce dell'elenco.")));
    else if (FPending == 0)
        FStatus->setText(QString::fromStdString(Translate("Premi la combinazione nel campo \"Nuova combinazione\".")));
    else
        AssignShortcut(SelectedEntry(), FPending);
}

bool TFormShortcuts::CaptureKey(QKeyEvent* AEvent)
{
    const int key = AEvent->key();
    // Returning false lets Tab and Backtab reach the field and move focus out of it.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;  // focus moves on
    const uint16_t code = KeyCodeFromQt(key, AEvent->modifiers());
    const TShortCut shortcut = CaptureShortcut(code, ShortcutModifiersFromQt(AEvent->modifiers()));
    // When no shortcut is formed (0), the earlier captured key and the field's text stay as they
    // were.
    if (shortcut != 0) {
        FPending = shortcut;
        FKeyEdit->setText(QString::fromStdString(ShortcutText(shortcut)));
        ShowStatus("", {shortcut});
    }
    return true;  // swallowed: nothing is typed, Enter and Esc are captured, not acted upon
}

bool TFormShortcuts::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FKeyEdit) {
        if (AEvent->type() == QEvent::ShortcutOverride) {
            // Every key reaches the field as a key press, before any shortcut of the program.
            const int key = static_cast<QKeyEvent*>(AEvent)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;
            AEvent->accept();
            return true;
        }
        if (AEvent->type() == QEvent::KeyPress) return CaptureKey(static_cast<QKeyEvent*>(AEvent));
        // Key releases and input-method events are swallowed too, so no text ever reaches the
        // field.
        if (AEvent->type() == QEvent::KeyRelease || AEvent->type() == QEvent::InputMethod) return true;
    }
    // Events for any other watched object, and other event types on the field, take the base
    // class's path.
    return QDialog::eventFilter(AWatched, AEvent);
}

} // namespace qm
