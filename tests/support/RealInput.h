#pragma once
// Input as a real mouse, keyboard and window manager give it: through the window system, so that
// Qt's own handling runs before the widgets see the event (the focus a click or a wheel gives, the
// widget under the pointer that receives it, the shortcuts and modal windows that keys meet).
// Sending an event straight to a widget skips all of that.
// Needs Qt's private Gui headers (Qt6::GuiPrivate).

#include <QApplication>
#include <QPointF>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace qm::test {

// AAt (in AOver's coordinates, its middle by default) in the coordinates of AOver's window.
inline QPointF WindowPoint(const QWidget* AOver, QPoint AAt)
{
    return QPointF(AOver->mapTo(AOver->window(), AAt));
}

// One notch of the wheel over AOver, down (towards the user) for a negative ANotches.
inline void RealWheel(QWidget* AOver, int ANotches = -1, QPoint AAt = QPoint(-1, -1))
{
    if (AAt == QPoint(-1, -1)) AAt = AOver->rect().center();
    QWindow* window = AOver->window()->windowHandle();
    QWindowSystemInterface::handleWheelEvent(window, WindowPoint(AOver, AAt), QPointF(AOver->mapToGlobal(AAt)), QPoint(),
                                             QPoint(0, 120 * ANotches));
    QCoreApplication::processEvents();
}

// The pointer moved, no button held, to AAt (in AOver's coordinates).
inline void RealMove(QWidget* AOver, QPoint AAt)
{
    QWindow* window = AOver->window()->windowHandle();
    QWindowSystemInterface::handleMouseEvent(window, WindowPoint(AOver, AAt), QPointF(AOver->mapToGlobal(AAt)), Qt::NoButton,
                                             Qt::NoButton, QEvent::MouseMove);
    QCoreApplication::processEvents();
}

// A press and release of AButton over AOver at AAt (in its coordinates).
inline void RealClick(QWidget* AOver, QPoint AAt, Qt::MouseButton AButton = Qt::LeftButton)
{
    QWindow* window = AOver->window()->windowHandle();
    const QPointF local = WindowPoint(AOver, AAt);
    const QPointF global(AOver->mapToGlobal(AAt));
    QWindowSystemInterface::handleMouseEvent(window, local, global, AButton, AButton, QEvent::MouseButtonPress);
    QCoreApplication::processEvents();
    QWindowSystemInterface::handleMouseEvent(window, local, global, Qt::NoButton, AButton, QEvent::MouseButtonRelease);
    QCoreApplication::processEvents();
}

// The window manager's request to close AWindow's window (its close box, Alt+F4).
inline void RealCloseRequest(QWidget* AWindow)
{
    QWindowSystemInterface::handleCloseEvent(AWindow->window()->windowHandle());
    QCoreApplication::processEvents();
}

// A key pressed and released as a keyboard gives it: through the window system to AWindow's window,
// whose control with the keys (or open popup) receives it after Qt's own handling (shortcuts).
inline void RealKey(QWidget* AWindow, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = {}, const QString& AText = {})
{
    QWindow* window = AWindow->window()->windowHandle();
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyPress, AKey, AModifiers, AText);
    QCoreApplication::processEvents();
    QWindowSystemInterface::handleKeyEvent(window, QEvent::KeyRelease, AKey, AModifiers, AText);
    QCoreApplication::processEvents();
}

} // namespace qm::test
