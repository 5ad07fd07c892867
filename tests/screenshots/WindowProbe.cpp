#include "tests/screenshots/WindowProbe.h"

#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UElidedComboBox.h"
#include "views/UDocumentTabs.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>

#include <sstream>

namespace qm {
namespace {

// What a window manager's title bar takes beside the title: the window's icon, the close button
// (a dialog has no other) and the margins around them. Openbox, the desktop tests' manager, takes
// about 70 pixels at scale 1; the title itself is set in bold there.
constexpr int kTitleBarRoom = 96;

std::string Text(const QString& AText) { return AText.toStdString(); }

std::string RectText(const QRect& ARect)
{
    return std::to_string(ARect.x()) + "," + std::to_string(ARect.y()) + " " + std::to_string(ARect.width()) + "x" +
           std::to_string(ARect.height());
}

// A widget that is a control whole, whatever it holds: its children are its own parts (a spin
// box's field, a list's viewport and scroll bars, a combo box's arrow), never controls of their
// own. A scroll area that only scrolls other controls is no control: it holds them.
bool IsWholeControl(const QWidget* AWidget)
{
    if (qobject_cast<const QScrollArea*>(AWidget)) return false;
    return qobject_cast<const QAbstractButton*>(AWidget) || qobject_cast<const QLabel*>(AWidget) ||
           qobject_cast<const QLineEdit*>(AWidget) || qobject_cast<const QAbstractSpinBox*>(AWidget) ||
           qobject_cast<const QComboBox*>(AWidget) || qobject_cast<const QAbstractSlider*>(AWidget) ||
           qobject_cast<const QProgressBar*>(AWidget) || qobject_cast<const QAbstractScrollArea*>(AWidget) ||
           qobject_cast<const QTabBar*>(AWidget) || qobject_cast<const QMenuBar*>(AWidget);
}

bool HoldsWidgets(const QWidget* AWidget)
{
    for (const QObject* child : AWidget->children())
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isWindow()) return true;
    return false;
}

// The part of AWidget that AWindow shows: its bounds clipped by each widget that holds it.
QRect ShownRect(const QWidget* AWindow, const QWidget* AWidget)
{
    QRect shown(AWidget->mapTo(AWindow, QPoint(0, 0)), AWidget->size());
    for (const QWidget* up = AWidget->parentWidget(); up && up != AWindow; up = up->parentWidget())
        shown &= QRect(up->mapTo(AWindow, QPoint(0, 0)), up->size());
    return shown & AWindow->rect();
}

// The scroll area whose viewport AWidget is, or null.
const QAbstractScrollArea* ScrollAreaOfViewport(const QWidget* AWidget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(AWidget ? AWidget->parentWidget() : nullptr);
    return area && area->viewport() == AWidget ? area : nullptr;
}

} // namespace

std::string WidgetPath(const QWidget* AWindow, const QWidget* AWidget)
{
    std::string path;
    for (const QWidget* at = AWidget; at && at != AWindow; at = at->parentWidget()) {
        const std::string name = at->objectName().isEmpty() ? at->metaObject()->className() : Text(at->objectName());
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

std::vector<const QWidget*> VisibleControls(const QWidget* AWindow)
{
    std::vector<const QWidget*> controls;
    for (const QWidget* widget : AWindow->findChildren<QWidget*>()) {
        if (widget->window() != AWindow || !widget->isVisibleTo(AWindow) || widget->width() <= 0 || widget->height() <= 0 ||
            widget->property(kPopupPictureProperty).toBool())
            continue;
        // A widget that holds others only places them (a row, a page, a group, a scroll area's
        // content); one that holds none paints itself, and is a control whatever its class.
        if (!IsWholeControl(widget) && HoldsWidgets(widget)) continue;
        bool part = false;
        for (const QWidget* up = widget->parentWidget(); up && up != AWindow && !part; up = up->parentWidget())
            part = IsWholeControl(up);
        if (!part) controls.push_back(widget);
    }
    return controls;
}

std::vector<std::string> CutTexts(const QWidget* AWindow)
{
    std::vector<std::string> cut;
    const auto add = [&](const QWidget* AWidget, const QString& AText, const std::string& AFault) {
        cut.push_back(WidgetPath(AWindow, AWidget) + " \"" + Text(AText) + "\": " + AFault);
    };
    const auto wide = [](int AHas, int ANeeds) {
        return std::to_string(AHas) + " px wide, needs " + std::to_string(ANeeds);
    };
    if (AWindow->isWindow() && !AWindow->windowTitle().isEmpty()) {
        QFont bold = AWindow->font();
        bold.setBold(true);
        const int needs = TextWidthCeil(QFontMetrics(bold), AWindow->windowTitle()) + kTitleBarRoom;
        if (AWindow->width() < needs) add(AWindow, AWindow->windowTitle(), "window " + wide(AWindow->width(), needs));
    }
    for (const QWidget* widget : AWindow->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(AWindow) || widget->width() <= 0 || widget->height() <= 0) continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                add(label, label->text(),
                    std::to_string(label->height()) + " px high, needs " + std::to_string(label->heightForWidth(label->width())));
            else if (!label->wordWrap() && label->width() < label->sizeHint().width())
                add(label, label->text(), wide(label->width(), label->sizeHint().width()));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            if (button->width() < button->sizeHint().width()) add(button, button->text(), wide(button->width(), button->sizeHint().width()));
        } else if (const auto* elided = dynamic_cast<const TElidedComboBox*>(widget)) {
            // It ends a text it cannot hold with "…" by design: a face that does so is cut.
            const QStringList lines = elided->FaceLines();
            const QString text = elided->currentText();
            if (!lines.isEmpty() && lines.last().endsWith(QChar(0x2026)) && !text.endsWith(QChar(0x2026)))
                add(elided, text, "the face shows \"" + Text(lines.join(' ')) + "\"");
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo && !combo->isEditable()) {
            // The closed face draws the current text in its field, a pixel in from each side.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            option.frame = combo->hasFrame();
            option.currentText = combo->currentText();
            option.currentIcon = combo->itemIcon(combo->currentIndex());
            option.iconSize = combo->iconSize();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
            const int needs = TextWidthCeil(combo->fontMetrics(), option.currentText) + icon + 2;
            if (!option.currentText.isEmpty() && field.width() < needs)
                add(combo, option.currentText, "the face's field " + wide(field.width(), needs));
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget); box && !box->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.textAlignment = box->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
            if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
            const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            if (label.right() >= box->width() || label.width() < TextWidthCeil(box->fontMetrics(), box->title()))
                add(box, box->title(), "the title ends at " + std::to_string(label.right() + 1) + " of a box " +
                                           std::to_string(box->width()) + " px wide");
        }
    }
    return cut;
}

std::vector<std::string> CoveredControls(const QWidget* AWindow)
{
    std::vector<std::string> covered;
    const std::vector<const QWidget*> controls = VisibleControls(AWindow);
    std::vector<QRect> shown;
    for (const QWidget* control : controls) shown.push_back(ShownRect(AWindow, control));
    const auto describe = [&](size_t AIndex) {
        const QWidget* control = controls[AIndex];
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) text = button->text();
        return WidgetPath(AWindow, control) + (text.isEmpty() ? "" : " \"" + Text(text) + "\"") + " " + RectText(shown[AIndex]);
    };
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QRect common = shown[i] & shown[j];
            if (common.isEmpty()) continue;
            covered.push_back(describe(i) + " and " + describe(j) + " share " + RectText(common));
        }
    return covered;
}

std::vector<std::string> UnreachableControls(const QWidget* AWindow)
{
    std::vector<std::string> unreachable;
    for (const QWidget* control : VisibleControls(AWindow)) {
        // Up the holders: at each one the control's bounds, in its coordinates, must lie inside
        // it; a scroll area's content may pass the viewport as far as the area scrolls.
        QRect bounds = control->rect();
        for (const QWidget* at = control; at != AWindow; at = at->parentWidget()) {
            const QWidget* holder = at->parentWidget();
            if (const QAbstractScrollArea* area = ScrollAreaOfViewport(holder)) {
                // Bounds in the content's coordinates; the content reaches as far as each of the
                // area's scroll bars that can show lets it.
                const QSize view = holder->size();
                const QSize reach(area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? view.width() : at->width(),
                                  area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? view.height() : at->height());
                if (!QRect(QPoint(0, 0), reach).contains(bounds)) {
                    unreachable.push_back(WidgetPath(AWindow, control) + " " + RectText(bounds) + " beyond what " +
                                          WidgetPath(AWindow, area) + " scrolls to (" + RectText(QRect(QPoint(0, 0), reach)) + ")");
                    break;
                }
                // Scrolled into view, it shows where the viewport is.
                bounds = holder->rect();
                continue;
            }
            bounds.translate(at->pos());
            // The document tabs' strip scrolls its tabs itself: one past an end is reached by the
            // arrow at that end, which shows while a tab lies there.
            if (const auto* tabs = qobject_cast<const TDocumentTabs*>(holder->parentWidget()); tabs && tabs->StripArea() == holder) {
                const bool left = bounds.left() < 0, right = bounds.right() >= holder->width();
                if ((!left || tabs->LeftArrow()->isVisibleTo(AWindow)) && (!right || tabs->RightArrow()->isVisibleTo(AWindow))) {
                    bounds = holder->rect();
                    continue;
                }
            }
            if (!holder->rect().contains(bounds)) {
                unreachable.push_back(WidgetPath(AWindow, control) + " " + RectText(bounds) + " outside " +
                                      (holder == AWindow ? std::string("the window") : WidgetPath(AWindow, holder)) + " " +
                                      RectText(holder->rect()));
                break;
            }
        }
    }
    return unreachable;
}

} // namespace qm
