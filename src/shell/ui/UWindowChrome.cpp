/*
 * Marks every top-level window with the qmDarkChrome property from the theme tokens, now and
 * whenever a window is shown later. This is done through one application-wide filter that holds a
 * copy of the latest tokens. Also draws the focus ring of custom-drawn controls.
 */
#include "shell/ui/UWindowChrome.h"

#include "shell/ui/UThemeRemap.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <memory>

namespace qm {

namespace {

class TChromeFilter : public QObject {
public:
    TThemeTokens Tokens;

    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        // Applied again on each Show; returning false lets the window handle the event.
        if (AEvent->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(AObject); widget && widget->isWindow())
                ApplyWindowChrome(widget, Tokens);
        return false;
    }
};

TChromeFilter* GFilter = nullptr;

} // namespace

void ApplyWindowChrome(QWidget* AForm, const TThemeTokens& ATokens)
{
    if (!AForm || !AForm->isWindow()) return;
    // Linux window managers draw the title bar themselves; the frame's own background is what a
    // program can set, so it matches the caption colour of the theme.
    AForm->setProperty("qmDarkChrome", IsDarkTheme(ATokens));
}

void EnableWindowChrome(const TThemeTokens& ATokens)
{
    // The filter is made once and owned by qApp.
    if (!GFilter && qApp) {
        GFilter = new TChromeFilter;
        GFilter->setParent(qApp);
        qApp->installEventFilter(GFilter);
    }
    // The tokens are replaced on every call, so windows shown later use the newest theme.
    if (GFilter) GFilter->Tokens = ATokens;
    for (QWidget* widget : QApplication::topLevelWidgets()) ApplyWindowChrome(widget, ATokens);
}

void DrawFocusRing(QPainter& APainter, const QRectF& ARect, const QColor& AColor, double AOpacity)
{
    // Example: with a device pixel ratio of 2 the pen is 1 logical unit, which is 2 device pixels,
    // and the inset is 0.5. Without a device the scale is 1.
    const double scale = APainter.device() ? APainter.device()->devicePixelRatioF() : 1.0;
    // save and restore keep the opacity, pen and brush changes from reaching the caller.
    APainter.save();
    APainter.setOpacity(AOpacity);
    APainter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(AColor, 2.0 / scale, Qt::SolidLine);
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    // The inset of half the pen width keeps the stroke inside ARect.
    const double inset = 1.0 / scale;
    APainter.drawRoundedRect(ARect.adjusted(inset, inset, -inset, -inset), 3, 3);
    APainter.restore();
}

} // namespace qm
