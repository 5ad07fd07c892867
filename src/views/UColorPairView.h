#pragma once
// The primary and secondary colours as two overlapping swatches over a checkerboard, the
// primary in front at the top left. A click swaps them.

#include <QBrush>

#include "views/UBoundView.h"

namespace qm {

class TColorPairView : public TBoundView {
    Q_OBJECT
public:
    explicit TColorPairView(QWidget* AParent = nullptr);
    ~TColorPairView() override;

    // Exchanges the primary and secondary colour indices of the tool context.
    void Swap();
    const QBrush& CheckerBrush() const { return FChecker; }

protected:
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    QBrush FChecker;
};

} // namespace qm
