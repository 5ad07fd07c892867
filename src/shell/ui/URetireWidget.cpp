#include "shell/ui/URetireWidget.h"

#include <QApplication>
#include <QWidget>

namespace qm {

namespace {

bool Inside(const QWidget* AWidget, const QWidget* AControl)
{
    return AControl && (AControl == AWidget || AWidget->isAncestorOf(AControl));
}

} // namespace

void ReleaseFocusWithin(QWidget* AWidget)
{
    if (!AWidget) return;
    // The window's own record first: it is the one a closing menu or dialog gives the focus
    // back to, and it differs from the application's focus while one of them is open.
    if (QWidget* remembered = AWidget->window()->focusWidget(); Inside(AWidget, remembered)) remembered->clearFocus();
    if (QWidget* focused = QApplication::focusWidget(); Inside(AWidget, focused)) focused->clearFocus();
}

void RetireWidget(QWidget* AWidget)
{
    if (!AWidget) return;
    ReleaseFocusWithin(AWidget);
    AWidget->hide();
    // QWidget::setParent, never QObject's: the widget's window records follow the move.
    AWidget->setParent(nullptr);
    AWidget->deleteLater();
}

} // namespace qm
