#pragma once
// The disc of the 49 normal directions; the left button picks the primary normal, the right
// button the secondary one.

#include "views/UBoundView.h"

namespace qm {

class TNormalPicker : public TBoundView {
    Q_OBJECT
public:
    explicit TNormalPicker(QWidget* AParent = nullptr);

    double DotRadius() const;
    double RingRadius() const;
    // Where normal index AIndex (1..49) sits.
    QPointF IndexCentre(int32_t AIndex) const;
    // The index nearest to APoint among those closer than 1.6 dot radii; 0 when none.
    int32_t IndexAt(const QPointF& APoint) const;

protected:
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
};

} // namespace qm
