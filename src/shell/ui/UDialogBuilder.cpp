/*
 * Builds fixed-size themed dialogs. Free functions set the look, add buttons and widen them to
 * their text, and move an overlong column into a scroll area. TDialogBuilder stacks caption and
 * value rows down a running y (FY), recording captions, value controls and edit-button pairs.
 * Finish then widens the caption column and the dialog to fit the texts, fixes the height from FY
 * and adds the OK/Cancel pair. All rows must be added before Finish, because the fitting passes
 * only see recorded controls, and the buttons are placed from the final size.
 */
#include "shell/ui/UDialogBuilder.h"

#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UScreenFit.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "shell/UThemeStyle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVariant>

#include <algorithm>

namespace qm {

namespace {

// Marks the button that closes its form rejected.
const char* const kRejects = "qmRejects";

int RoundToInt(double AValue)
{
    return static_cast<int>(RoundHalfEven(AValue));
}

// The panel fill; check and radio indicators come from the application's themed style.
std::string DialogStyleSheet(const TThemeColors& AColors)
{
    return "QDialog { background-color: " + StyleColorText(AColors.BgPanel) + "; }\n";
}

} // namespace

TThemeTokens DialogTokens(const ITheme* ATheme)
{
    // A null theme falls back to the default tokens.
    return ATheme ? ATheme->GetTokens() : DefaultThemeTokens();
}

namespace {

// What a window manager's title bar takes beside a dialog's title: its icon, the close button
// and the margins around them. The title itself is commonly set in bold.
constexpr int kTitleBarRoom = 96;

int WidthForTitle(const QWidget* AForm, const QString& ATitle)
{
    QFont bold = AForm->font();
    bold.setBold(true);
    return TextWidthCeil(QFontMetrics(bold), ATitle) + kTitleBarRoom;
}

} // namespace

void ApplyDialogLook(QDialog* AForm, const TThemeTokens& ATokens, const std::string& ATitle, int AClientWidth)
{
    AForm->setWindowTitle(QString::fromStdString(ATitle));
    // Only a title, a system menu and a close button: no minimize or maximize, and a fixed-size
    // frame.
    AForm->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    AForm->setSizeGripEnabled(false);
    AForm->setStyleSheet(QString::fromStdString(DialogStyleSheet(ATokens.Colors)));
    // Wide enough for its title bar to show the title whole.
    AForm->setFixedWidth(std::max(AClientWidth, WidthForTitle(AForm, AForm->windowTitle())));
}

void SetDialogClientSize(QDialog* AForm, int AWidth, int AHeight)
{
    // Fixes both minimum and maximum, so width() and height() stay what the later placement code
    // reads.
    AForm->setFixedSize(AWidth, AHeight);
}

QFont ThemeFont(const std::string& AFamily, double ASize, int AWeight)
{
    QFont font(QString::fromStdString(AFamily));
    // The theme size plus one, rounded, set in pixels rather than points.
    font.setPixelSize(RoundToInt(ASize + 1));
    font.setWeight(static_cast<QFont::Weight>(AWeight));
    return font;
}

void SetTextColor(QWidget* AWidget, TAlphaColor AColor)
{
    // Replaces the widget's whole style sheet rather than adding to it.
    AWidget->setStyleSheet(QString::fromStdString("color: " + StyleColorText(AColor) + ";"));
}

void SetEnabledBy(QWidget* AControl, bool AEnabled, const std::string& AEnabledBy)
{
    // The control's own hint waits in a property while the control is off.
    static const char* const kOwnHint = "qmOwnToolTip";
    const QVariant own = AControl->property(kOwnHint);
    if (AEnabled) {
        if (own.isValid()) {
            AControl->setToolTip(own.toString());
            AControl->setProperty(kOwnHint, QVariant());
        }
    } else {
        // The own hint is saved only on the first disable, so disabling again with another reason
        // shows the new reason in place of the old one instead of piling reasons up. For example,
        // hint "Size" with reason R shows "Size\nR"; an empty reason shows only the hint.
        const QString hint = own.isValid() ? own.toString() : AControl->toolTip();
        if (!own.isValid()) AControl->setProperty(kOwnHint, hint);
        const QString why = QString::fromStdString(AEnabledBy);
        AControl->setToolTip(why.isEmpty() ? hint : hint.isEmpty() ? why : hint + "\n" + why);
    }
    AControl->setEnabled(AEnabled);
}

std::string EnabledWith(const std::string& ACaption, const std::string& AItem)
{
    // The source-language text is the translation key.
    return TranslateFmt("Si attiva con %s: %s", ACaption, AItem);
}

std::string EnabledWithAny(const std::string& ACaption, const std::vector<std::string>& AItems)
{
    if (AItems.empty()) return {};
    if (AItems.size() == 1) return EnabledWith(ACaption, AItems.front());
    std::string first;
    // All items but the last, joined by ", ": for {A, B, C}, first is "A, B" and the last is "C".
    for (size_t i = 0; i + 1 < AItems.size(); ++i) first += (i > 0 ? ", " : "") + AItems[i];
    return TranslateFmt("Si attiva con %s: %s o %s", ACaption, first, AItems.back());
}

QPushButton* AddDialogButton(QDialog* AForm, const std::string& AText, const QRect& ABounds, bool AAccept)
{
    auto* button = new QPushButton(QString::fromStdString(AText), AForm);
    button->setGeometry(ABounds);
    // Widens before wiring. Cancel is added before OK, so OK's widening can still shift Cancel.
    WidenToText(button);
    if (AAccept) {
        button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, AForm, &QDialog::accept);
    } else {
        // Not auto-default, so focusing this button doesn't make Enter reject; the kRejects
        // property lets KeepByDefault find it.
        button->setAutoDefault(false);
        button->setProperty(kRejects, true);
        QObject::connect(button, &QPushButton::clicked, AForm, &QDialog::reject);
    }
    return button;
}

void WidenToText(QPushButton* AButton)
{
    AButton->ensurePolished();  // the style sheet's padding and font count
    // The button grows leftwards and its right edge stays: a 96-pixel button whose hint is 110
    // moves its left edge 14 to the left.
    const int grow = AButton->sizeHint().width() - AButton->width();
    if (grow <= 0) return;
    const QRect bounds = AButton->geometry();
    AButton->setGeometry(bounds.adjusted(-grow, 0, 0, 0));
    QWidget* parent = AButton->parentWidget();
    if (!parent) return;
    // The buttons that stand next to it in its row, each a button's gap from the next, move left by
    // as much, so the group keeps its gaps; a group further left stays where it is.
    constexpr int kGroupGap = 16;
    const QList<QPushButton*> buttons = parent->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    std::vector<QPushButton*> group;
    // Walks left from the original left edge, each step taking the nearest button on the same y
    // whose right edge lies within 16 pixels. With AddOkCancelButtons, Cancel ends 9 pixels left
    // of OK's left edge (including the edges), so widening OK moves Cancel too.
    for (int left = bounds.left();;) {
        QPushButton* next = nullptr;
        for (QPushButton* other : buttons)
            if (other != AButton && other->y() == bounds.y() && other->geometry().right() < left &&
                left - other->geometry().right() <= kGroupGap && (!next || other->x() > next->x()))
                next = other;
        if (!next) break;
        group.push_back(next);
        left = next->x();
    }
    for (QPushButton* other : group) other->move(other->x() - grow, other->y());
}

void PlaceBesideSpin(QSpinBox* ASpin, QPushButton* AButton, int AWidth, int ARight)
{
    AButton->ensurePolished();
    const int width = std::max(AWidth, AButton->sizeHint().width());
    const QRect spin = ASpin->geometry();
    // The spin gives up whatever would push the button past ARight. With the spin at 100..209, a
    // 60-pixel button and ARight 270, over is 8: the spin becomes 102 wide and the button spans
    // 210..269.
    const int over = std::max(0, spin.right() + 1 + 8 + width - ARight);
    ASpin->resize(spin.width() - over, spin.height());
    AButton->setGeometry(ASpin->geometry().right() + 1 + 8, spin.y(), width, spin.height());
}

void KeepByDefault(QDialog* AForm)
{
    for (QPushButton* button : AForm->findChildren<QPushButton*>()) {
        // Every rejecting button becomes default and takes the focus, and every other loses
        // default, so Enter rejects. With several rejecting buttons, the last one found keeps the
        // focus.
        const bool keep = button->property(kRejects).toBool();
        button->setAutoDefault(keep);
        button->setDefault(keep);
        if (keep) button->setFocus();
    }
}

void AddOkCancelButtons(QDialog* AForm, const std::string& AOkText, const std::string& ACancelText)
{
    const int cw = AForm->width(), ch = AForm->height();
    // Both buttons are 96 by 28, 16 pixels above the bottom edge. OK ends 16 from the right edge,
    // with an 8-pixel gap to Cancel.
    AddDialogButton(AForm, ACancelText, QRect(cw - 216, ch - 44, 96, 28), false);
    AddDialogButton(AForm, AOkText, QRect(cw - 112, ch - 44, 96, 28), true);
}

int DialogClientHeightLimit(const QWidget* AOwner)
{
    return WindowClientLimit(AOwner).height();
}

QScrollArea* ScrollDialogColumn(QDialog* AForm, int AColumnWidth, int ARowRight, int AMaxHeight, const char* AName,
                                const std::vector<QWidget*>& AKeep)
{
    // A form that fits gets no scroll area and a null result.
    if (AForm->height() <= AMaxHeight) return nullptr;
    // The bottom button row is found by this y. A column row must lie left of AColumnWidth, end at
    // least 4 above that row, and not be listed in AKeep.
    const int buttonsY = AForm->height() - 44;
    const auto inColumn = [&](const QWidget* AWidget) {
        const QRect bounds = AWidget->geometry();
        return bounds.x() < AColumnWidth && bounds.bottom() + 1 <= buttonsY - 4 &&
               std::find(AKeep.begin(), AKeep.end(), AWidget) == AKeep.end();
    };
    // A column as wide as the dialog grows by what the narrowest row would lack for its text,
    // rather than cutting it; the buttons on the right of the bottom row move along.
    if (AColumnWidth >= AForm->width()) {
        int lack = 0;
        for (QWidget* widget : AForm->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const auto* label = qobject_cast<const QLabel*>(widget);
            const bool text = (label && !label->wordWrap()) || qobject_cast<const QAbstractButton*>(widget);
            if (!text || !inColumn(widget) || widget->geometry().right() + 1 <= ARowRight) continue;
            // What a text control's hint needs beyond the room from its x to ARowRight.
            lack = std::max(lack, widget->sizeHint().width() - (ARowRight - widget->x()));
        }
        if (lack > 0) {
            for (auto* button : AForm->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
                if (button->y() == buttonsY && button->x() > AForm->width() / 2) button->move(button->x() + lack, button->y());
            AForm->setFixedWidth(AForm->width() + lack);
            AColumnWidth += lack;
            ARowRight += lack;
        }
    }
    auto* scroll = new QScrollArea(AForm);
    scroll->setObjectName(AName);
    // 52 pixels below the area: the 44-pixel button band plus 8.
    scroll->setGeometry(0, 0, AColumnWidth, AMaxHeight - 52);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);
    // Tab walks the rows themselves; the area scrolls to each one that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    // Made inside the dialog, so the rows moved into it keep their places in its tab order.
    auto* content = new QWidget(scroll->viewport());
    content->setObjectName(QString(AName) + "Content");
    content->setAttribute(Qt::WA_StyledBackground, false);
    int right = 0, bottom = 0;
    // A copy: moving a row takes it out of the form's own list.
    const QObjectList children = AForm->children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == scroll || !inColumn(widget)) continue;
        QRect bounds = widget->geometry();
        // Rows are clipped to end before ARowRight.
        if (bounds.right() + 1 > ARowRight) bounds.setRight(ARowRight - 1);
        // Reparenting hides a widget, so its visibility is read first and restored after the move.
        const bool shown = widget->isVisibleTo(AForm);
        widget->setParent(content);
        widget->setGeometry(bounds);
        widget->setVisible(shown);
        right = std::max(right, bounds.right() + 1);
        bottom = std::max(bottom, bounds.bottom() + 1);
    }
    // 8 pixels of air below the last row.
    content->resize(right, bottom + 8);
    scroll->setWidget(content);
    // The buttons are found by their old y, so they are moved only after the form shrinks to
    // AMaxHeight.
    SetDialogClientSize(AForm, AForm->width(), AMaxHeight);
    for (auto* button : AForm->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->y() == buttonsY) button->move(button->x(), AMaxHeight - 44);
    return scroll;
}

TDialogBuilder::TDialogBuilder(QDialog* AForm, IThemePtr ATheme, const std::string& ATitle, double AClientWidth,
                               double ALabelWidth)
    : FForm(AForm), FTheme(std::move(ATheme)), FTokens(DialogTokens(FTheme.get())), FLabelWidth(ALabelWidth)
{
    // The look is applied at once, so FForm->width() is set before ValueWidth reads it.
    ApplyDialogLook(FForm, FTokens, ATitle, RoundToInt(AClientWidth));
}

int TDialogBuilder::ValueLeft() const
{
    // Captions sit at x 16 and are FLabelWidth wide; values start where they end and stop 16
    // pixels from the right edge. With a form 400 wide and labels 120 wide, values start at 136
    // and are 248 wide.
    return RoundToInt(FLabelWidth + 16);
}

int TDialogBuilder::ValueWidth() const
{
    return RoundToInt(FForm->width() - 32 - FLabelWidth);
}

QLabel* TDialogBuilder::AddLabel(const std::string& AText, bool AMuted)
{
    auto* label = new QLabel(QString::fromStdString(AText), FForm);
    // Doesn't advance FY; the row adders do.
    label->setGeometry(16, RoundToInt(FY), RoundToInt(FLabelWidth), 24);
    if (AMuted) SetTextColor(label, FTokens.Colors.TextMuted);
    return label;
}

QLabel* TDialogBuilder::AddNote(const std::string& AText)
{
    QLabel* note = AddLabel(AText, true);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->ensurePolished();
    const int width = FForm->width() - 32;
    const int height = std::max(24, note->heightForWidth(width));
    note->setGeometry(16, RoundToInt(FY), width, height);
    // Only the height beyond one 24-pixel row is added, so FY ends where a one-line label would
    // leave it; the spacing after the note is the caller's.
    FY += height - 24;
    return note;
}

QSpinBox* TDialogBuilder::AddSpin(const std::string& ACaption, int AMin, int AMax, int AValue)
{
    // Captions go in FCaptions for FitCaptionColumn, and the control goes in FValueControls for
    // both fitting passes.
    FCaptions.push_back(AddLabel(ACaption, true));
    auto* spin = new QSpinBox(FForm);
    FValueControls.push_back(spin);
    spin->setGeometry(ValueLeft(), RoundToInt(FY), 110, 24);
    spin->setMinimum(AMin);
    spin->setMaximum(AMax);
    spin->setValue(AValue);
    // Each row is 24 tall with an 8-pixel gap.
    FY += 32;
    return spin;
}

QComboBox* TDialogBuilder::AddCombo(const std::string& ACaption, const std::vector<std::string>& AItems,
                                    int AItemIndex)
{
    FCaptions.push_back(AddLabel(ACaption, true));
    auto* combo = new QComboBox(FForm);
    FValueControls.push_back(combo);
    combo->setGeometry(ValueLeft(), RoundToInt(FY), ValueWidth(), 24);
    for (const std::string& item : AItems) combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(AItemIndex);
    FY += 32;
    return combo;
}

QCheckBox* TDialogBuilder::AddCheck(const std::string& ACaption, bool AChecked)
{
    // The caption is the check box's own text in the value column, not in FCaptions, so
    // FitCheckBoxes measures it instead.
    auto* check = new QCheckBox(QString::fromStdString(ACaption), FForm);
    FValueControls.push_back(check);
    check->setGeometry(ValueLeft(), RoundToInt(FY), ValueWidth(), 24);
    check->setChecked(AChecked);
    FY += 32;
    return check;
}

QLineEdit* TDialogBuilder::AddEdit(const std::string& ACaption, const std::string& AText)
{
    FCaptions.push_back(AddLabel(ACaption, true));
    auto* edit = new QLineEdit(QString::fromStdString(AText), FForm);
    FValueControls.push_back(edit);
    edit->setGeometry(ValueLeft(), RoundToInt(FY), ValueWidth(), 24);
    FY += 32;
    return edit;
}

QLineEdit* TDialogBuilder::AddEditWithButton(const std::string& ACaption, const std::string& AText,
                                             const std::string& AButtonCaption, QPushButton*& AButton)
{
    QLineEdit* edit = AddEdit(ACaption, AText);
    // Gives up 40 pixels, an 8-pixel gap and the 32-pixel button, so the button ends where the
    // edit did. FBeside lets the fitting passes move it after its edit.
    edit->resize(edit->width() - 40, edit->height());
    AButton = new QPushButton(QString::fromStdString(AButtonCaption), FForm);
    AButton->setAutoDefault(false);
    // The theme's side padding would leave a 32-pixel button no room for its caption.
    AButton->setStyleSheet("QPushButton { padding-left: 0px; padding-right: 0px; }");
    AButton->setGeometry(edit->geometry().right() + 1 + 8, edit->y(), 32, 24);
    FBeside.emplace_back(AButton, edit);
    return edit;
}

QRadioButton* TDialogBuilder::AddRadio(const std::string& ACaption, const std::string& AGroupName, bool AChecked)
{
    auto* radio = new QRadioButton(QString::fromStdString(ACaption), FForm);
    radio->setGeometry(16, RoundToInt(FY), FForm->width() - 32, 24);
    // One group per name, created on first use and owned by the form; operator[] inserts a null
    // entry first.
    QButtonGroup*& group = FGroups[AGroupName];
    if (!group) {
        group = new QButtonGroup(FForm);
        group->setObjectName(QString::fromStdString(AGroupName));
    }
    group->addButton(radio);
    radio->setChecked(AChecked);
    FY += 28;
    return radio;
}

void TDialogBuilder::Gap(double AHeight)
{
    FY += AHeight;
}

void TDialogBuilder::FitCaptionColumn()
{
    // Room the text needs beyond its advance: the label's margins and a little air.
    constexpr int Air = 4;
    constexpr int LeastValueWidth = 110;
    int needed = 0;
    for (QLabel* caption : FCaptions) {
        caption->ensurePolished();  // the style sheet may set the font
        needed = std::max(needed, TextWidthCeil(caption->fontMetrics(), caption->text()) + 2 * caption->margin() + Air);
    }
    // FLabelWidth isn't updated, so rows added after this would still use the old column; only
    // Finish calls it, after every row.
    const int extra = needed - RoundToInt(FLabelWidth);
    if (extra <= 0) return;
    // Where even the narrowest value column leaves too little room, the dialog grows.
    const int growth = std::max(0, extra - (ValueWidth() - LeastValueWidth));
    if (growth > 0) FForm->setFixedWidth(FForm->width() + growth);
    for (QLabel* caption : FCaptions) caption->resize(caption->width() + extra, caption->height());
    for (QWidget* control : FValueControls) {
        const QRect bounds = control->geometry();
        // Spin boxes keep their width; the others keep ending 16 pixels from the right edge.
        const int width = qobject_cast<QSpinBox*>(control) ? bounds.width() : bounds.width() - extra + growth;
        control->setGeometry(bounds.x() + extra, bounds.y(), width, bounds.height());
    }
    for (const auto& [button, edit] : FBeside) button->move(edit->geometry().right() + 1 + 8, button->y());
}

void TDialogBuilder::FitCheckBoxes()
{
    // A check box whose caption, or a list box whose longest item, runs past the right margin
    // widens the dialog; the value controls that end at the margin follow it.
    int growth = 0;
    for (QWidget* control : FValueControls)
        if (auto* check = qobject_cast<QCheckBox*>(control)) {
            check->ensurePolished();
            // Growth is what brings the control's end to 16 pixels from the right edge. Only
            // non-editable combos are measured, since an editable one shows typed text.
            growth = std::max(growth, check->x() + check->sizeHint().width() + 16 - FForm->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && !combo->isEditable()) {
            growth = std::max(growth, combo->x() + WidthForItems(combo) + 16 - FForm->width());
        }
    if (growth <= 0) return;
    FForm->setFixedWidth(FForm->width() + growth);
    for (QWidget* control : FValueControls)
        if (!qobject_cast<QSpinBox*>(control)) control->resize(control->width() + growth, control->height());
    for (const auto& [button, edit] : FBeside) button->move(edit->geometry().right() + 1 + 8, button->y());
}

void TDialogBuilder::Finish(const std::string& AOkCaption)
{
    FitCaptionColumn();
    FitCheckBoxes();
    // FY already holds the last row's 8-pixel gap. Another 8, the 28-pixel buttons and a 16-pixel
    // margin follow: with FY 200 the height is 252 and the buttons sit at 208.
    SetDialogClientSize(FForm, FForm->width(), RoundToInt(FY + 8 + 28 + 16));
    // Added after sizing, because AddOkCancelButtons places the buttons from the form's final
    // width and height.
    AddOkCancelButtons(FForm, Translate(AOkCaption), Translate("Annulla"));
}

} // namespace qm
