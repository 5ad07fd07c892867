#pragma once
// The document's frame-data types, one row each: the marker in the type's colour (square box,
// round point, diamond event), the name, and the current frame's value (how many boxes, where
// the point is, or a check box for the event). A press selects the type for the frame-data
// tool and, on an event's check box, asks the owner to toggle the event; a double click asks
// the owner to edit the type. The panel never edits the document.

#include <QRectF>

#include <functional>

#include "views/UBoundView.h"

namespace qm {

class TFrameDataPanel : public TBoundView {
    Q_OBJECT
public:
    using TFrameDataTypeEvent = std::function<void(TFrameDataPanel& ASender, int32_t AType)>;

    explicit TFrameDataPanel(QWidget* AParent = nullptr);

    static constexpr double kRowHeight = 26;
    // The rows shown: 0 without a document that carries frame data.
    int32_t TypeCount() const;
    int32_t RowAt(double Y) const;
    // The event check box of a row, 14 x 14 at the right edge.
    QRectF ToggleRect(int32_t ARow) const;

    TFrameDataTypeEvent OnEditType;
    TFrameDataTypeEvent OnToggleEvent;

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    void UpdateHeight();
};

} // namespace qm
