/*
 * Shows normal indices 1 to kLastNormal as coloured dots on a disc. Each dot is placed by its
 * normal's X and Y. A click sets the context's primary normal with the left button or its
 * secondary normal with the right button. Dot size and ring radius are derived from the widget's
 * current size on every call, so hit tests match the drawn dots after a resize. The picker
 * repaints when the context reports a colour change.
 */
#include "views/UNormalPicker.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "algorithms/UNormalMap.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {
constexpr int32_t kLastNormal = 49;
}

TNormalPicker::TNormalPicker(QWidget* AParent) : TBoundView(AParent) { resize(width(), 168); }

// The dot radius is 8.5% of half the shorter side; at 168 square that is 84 × 0.085 = 7.14.
double TNormalPicker::DotRadius() const { return std::min(width(), height()) / 2.0 * 0.085; }

// The ring keeps a whole dot plus 2 inside half the side: 84 - 7.14 - 2 = 74.86 at 168 square.
double TNormalPicker::RingRadius() const { return std::min(width(), height()) / 2.0 - DotRadius() - 2; }

QPointF TNormalPicker::IndexCentre(int32_t AIndex) const
{
    const TNormalVector n = NormalOfIndex(static_cast<uint8_t>(AIndex));
    const double ring = RingRadius();
    // Y is subtracted because screen y grows downward, while the normal's Y points up.
    return {width() / 2.0 + n.X * ring, height() / 2.0 - n.Y * ring};
}

int32_t TNormalPicker::IndexAt(const QPointF& APoint) const
{
    // A point counts within 1.6 dot radii of a centre, and the nearest such dot wins. 0 means a
    // miss; index 0 is never drawn.
    const double limit = 1.6 * DotRadius();
    int32_t best = 0;
    double bestDistance = 0;
    for (int32_t i = 1; i <= kLastNormal; ++i) {
        const QPointF d = IndexCentre(i) - APoint;
        const double distance = std::hypot(d.x(), d.y());
        if (distance < limit && (best == 0 || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void TNormalPicker::ContextChanged(const TToolContextEvent& AEvent)
{
    if (AEvent.Kind == TToolContextEventKind::Colors) update();
}

void TNormalPicker::paintEvent(QPaintEvent*)
{
    const TThemeTokens tokens = Tokens();
    const double px = DevicePixel();
    const double m = std::min(width(), height());
    const double r = DotRadius();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToQColor(tokens.Colors.Line), px));
    painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), m / 2 - 1, m / 2 - 1);
    const TToolContext* context = GetContext();
    for (int32_t i = 1; i <= kLastNormal; ++i) {
        const QPointF c = IndexCentre(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ToQColor(NormalToColor(static_cast<uint8_t>(i), false)));
        painter.drawEllipse(c, r, r);
        if (!context) continue;
        painter.setBrush(Qt::NoBrush);
        // The secondary normal gets a dotted ring. The primary's solid ring is drawn after it, so
        // it shows on top when both are the same index.
        if (context->NormalSecondary() == i) {
            painter.setPen(QPen(ToQColor(tokens.Colors.Text), 2 * px, Qt::DotLine));
            painter.drawEllipse(c, r + 2, r + 2);
        }
        if (context->NormalPrimary() == i) {
            painter.setPen(QPen(ToQColor(tokens.Colors.Accent), 2 * px, Qt::SolidLine));
            painter.drawEllipse(c, r + 2, r + 2);
        }
    }
}

void TNormalPicker::mousePressEvent(QMouseEvent* AEvent)
{
    QWidget::mousePressEvent(AEvent);
    TToolContext* context = GetContext();
    if (!context) return;
    const int32_t index = IndexAt(AEvent->position());
    // A press between the dots changes nothing.
    if (index == 0) return;
    // Buttons other than left and right are ignored.
    if (AEvent->button() == Qt::RightButton)
        context->SetNormalSecondary(index);
    else if (AEvent->button() == Qt::LeftButton)
        context->SetNormalPrimary(index);
}

} // namespace qm
