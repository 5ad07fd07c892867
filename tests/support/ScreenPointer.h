#pragma once
// The pointer as the window system moves it and clicks with it, at a point of the screen: the
// window under the point gets the input, whichever of the program's windows lies on top there
// (a tooltip over a dialog's button included). On an X display the real pointer is moved and its
// button pressed by the X server itself (the XTEST extension, the library loaded when first
// needed); on a platform without a pointer of its own (offscreen) the input goes to the window
// the window system would give it to: a shown tooltip that covers the point, else the window
// given.

#include "support/RealInput.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace qm::test {

inline bool OnXDisplay() { return QGuiApplication::platformName() == "xcb"; }

// The X server's own pointer, through the XTEST extension (libXtst, libX11).
class TXPointer {
public:
    static TXPointer& Get()
    {
        static TXPointer pointer;
        return pointer;
    }
    bool Ready() const { return FDisplay && FMotion && FButton && FSync; }
    // Moves the pointer to AGlobal (screen pixels), then optionally clicks the left button; returns
    // once the X server has taken the input.
    void At(QPoint AGlobal, bool AClick)
    {
        FMotion(FDisplay, -1, AGlobal.x(), AGlobal.y(), 0);
        if (AClick) {
            FButton(FDisplay, 1, 1, 0);
            FButton(FDisplay, 1, 0, 0);
        }
        FSync(FDisplay, 0);
    }

private:
    using TOpen = void* (*)(const char*);
    using TMotion = int (*)(void*, int, int, int, unsigned long);
    using TButton = int (*)(void*, unsigned int, int, unsigned long);
    using TSync = int (*)(void*, int);
    TXPointer()
    {
        void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return;
        const auto open = reinterpret_cast<TOpen>(::dlsym(x11, "XOpenDisplay"));
        FSync = reinterpret_cast<TSync>(::dlsym(x11, "XSync"));
        FMotion = reinterpret_cast<TMotion>(::dlsym(xtst, "XTestFakeMotionEvent"));
        FButton = reinterpret_cast<TButton>(::dlsym(xtst, "XTestFakeButtonEvent"));
        if (open) FDisplay = open(nullptr);
    }
    void* FDisplay = nullptr;
    TMotion FMotion = nullptr;
    TButton FButton = nullptr;
    TSync FSync = nullptr;
};

// The X server's pointer at AGlobal, clicked when AClick; the test fails when XTEST is missing.
inline void XPointerAt(QPoint AGlobal, bool AClick)
{
    TXPointer& pointer = TXPointer::Get();
    ASSERT_TRUE(pointer.Ready()) << "no XTEST pointer: libXtst and libX11 are needed";
    pointer.At(AGlobal, AClick);
    QCoreApplication::processEvents();
}

// The shown tooltip window that lies over AGlobal, or null.
inline QWindow* ToolTipAt(QPoint AGlobal)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowType() == Qt::ToolTip && widget->isVisible() && widget->frameGeometry().contains(AGlobal) &&
            widget->windowHandle())
            return widget->windowHandle();
    return nullptr;
}

// The pointer moves to AAt of AOver (in its coordinates), no button held.
inline void ScreenMove(QWidget* AOver, QPoint AAt)
{
    const QPoint global = AOver->mapToGlobal(AAt);
    if (OnXDisplay()) {
        XPointerAt(global, false);
        return;
    }
    RealMove(AOver, AAt);
}

// The pointer moves to AAt of AOver and the left button is pressed and released there.
inline void ScreenClick(QWidget* AOver, QPoint AAt)
{
    const QPoint global = AOver->mapToGlobal(AAt);
    if (OnXDisplay()) {
        XPointerAt(global, true);
        return;
    }
    // Each of the two goes to the window under the point when it happens: a tooltip that the
    // press hid no longer takes the release, as on X, where its pointer grab ends with it.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QWindow* window = ToolTipAt(global);
        if (!window) window = AOver->window()->windowHandle();
        const QPointF local = window->mapFromGlobal(QPointF(global));
        QWindowSystemInterface::handleMouseEvent(window, local, QPointF(global),
                                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                 Qt::LeftButton, type);
        QCoreApplication::processEvents();
    }
}

} // namespace qm::test
