/*
 * Orders each window's Tab walk by position on screen. Controls that take focus are gathered
 * depth-first, with each parent's children sorted top to bottom and then left to right, and the
 * list is chained with setTabOrder. EnableDialogTabOrder installs one application-wide filter,
 * kept in GFilter, and DisableDialogTabOrder removes it. While installed, the filter arranges
 * every window except MainForm when it is shown, and focuses its first tab stop unless code
 * already focused a control.
 */
#include "shell/ui/UTabOrder.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qm {

namespace {

// Separate windows among the children are skipped; hidden children are dropped only when
// AVisibleOnly is set.
std::vector<QWidget*> DirectChildren(QWidget* AParent, bool AVisibleOnly)
{
    std::vector<QWidget*> children;
    for (QObject* object : AParent->children())
        if (auto* widget = qobject_cast<QWidget*>(object); widget && !widget->isWindow() && (!AVisibleOnly || !widget->isHidden()))
            children.push_back(widget);
    return children;
}

bool TakesFocus(const QWidget* AWidget) { return AWidget->focusPolicy() != Qt::NoFocus; }
bool IsTabStop(const QWidget* AWidget) { return (AWidget->focusPolicy() & Qt::TabFocus) != 0; }

class TTabOrderFilter : public QObject {
public:
    QPointer<QWidget> MainForm;

    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        // The filter only watches Show events and always returns false, so the window still
        // receives them.
        if (AEvent->type() != QEvent::Show) return false;
        auto* form = qobject_cast<QWidget*>(AObject);
        if (!form || !form->isWindow() || form == MainForm) return false;
        ArrangeTabOrder(form);
        // The window system gives the window itself the focus once it is shown: look after that.
        const bool codeFocused = form->focusWidget() && form->focusWidget() != form;
        // Deferred to the next event-loop turn because the window system focuses the window itself
        // after showing it; the lambda checks again, as focus may have moved by then.
        if (!codeFocused)
            QTimer::singleShot(0, form, [form] {
                if (form->focusWidget() && form->focusWidget() != form) return;
                if (QWidget* first = FirstTabStop(form)) first->setFocus(Qt::TabFocusReason);
            });
        return false;
    }
};

TTabOrderFilter* GFilter = nullptr;

} // namespace

int CompareByPosition(const QWidget* A, const QWidget* B)
{
    const QPoint a = A->pos(), b = B->pos();
    // Example: tops 10 and 14 are 4 apart, so the lefts decide; tops 10 and 20 are 10 apart, so
    // the higher one comes first.
    if (std::abs(a.y() - b.y()) > 6) return a.y() < b.y() ? -1 : 1;
    return a.x() < b.x() ? -1 : a.x() > b.x() ? 1 : 0;
}

namespace {

std::vector<QWidget*> SortedChildren(QWidget* AParent, bool AVisibleOnly)
{
    auto children = DirectChildren(AParent, AVisibleOnly);
    // stable_sort keeps creation order for controls at equal positions.
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget* A, const QWidget* B) { return CompareByPosition(A, B) < 0; });
    return children;
}

// Controls that take focus in reading order; containers are searched in place.
void CollectInOrder(QWidget* AParent, std::vector<QWidget*>& AOrder)
{
    // Hidden children are included, so controls that are shown later already sit in the chain.
    for (QWidget* child : SortedChildren(AParent, false)) {
        // A control that takes focus is not searched inside; only NoFocus containers are.
        if (TakesFocus(child)) AOrder.push_back(child);
        else CollectInOrder(child, AOrder);
    }
}

} // namespace

void ArrangeChildren(QWidget* AParent)
{
    // Qt keeps one focus chain per window: chaining the controls in reading order gives the walk
    // that numbered tab orders per parent give.
    std::vector<QWidget*> order;
    CollectInOrder(AParent, order);
    // Each neighbour pair is chained; with fewer than two controls nothing changes.
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void ArrangeTabOrder(QWidget* AForm)
{
    if (AForm) ArrangeChildren(AForm);
}

QWidget* FirstTabStop(QWidget* AParent)
{
    for (QWidget* child : SortedChildren(AParent, true)) {
        if (TakesFocus(child) && IsTabStop(child) && child->isEnabled()) return child;
        // A focusable control that is disabled or not a tab stop is skipped without searching its
        // children.
        if (!TakesFocus(child))
            if (QWidget* inner = FirstTabStop(child)) return inner;
    }
    return nullptr;
}

void EnableDialogTabOrder(QWidget* AMainForm)
{
    // Created once, owned by qApp; nothing is installed before an application exists.
    if (!GFilter && qApp) {
        GFilter = new TTabOrderFilter;
        GFilter->setParent(qApp);
        qApp->installEventFilter(GFilter);
    }
    // Later calls only replace MainForm.
    if (GFilter) GFilter->MainForm = AMainForm;
}

void DisableDialogTabOrder()
{
    if (!GFilter) return;
    qApp->removeEventFilter(GFilter);
    delete GFilter;
    GFilter = nullptr;
}

} // namespace qm
