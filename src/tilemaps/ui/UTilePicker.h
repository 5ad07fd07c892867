#pragma once
// The atlas of a tileset document in the side panel of map mode: frame 0 of the sheet, scaled
// to the panel's width, without the cells that are later frames of animated tiles (each row is
// packed to the left). A left-button drag selects a tile or a rectangle of tiles, reported
// through OnPick when the drag ends.

#include <functional>
#include <vector>

#include <QBrush>
#include <QImage>

#include "model/UCoreTypes.h"
#include "views/UBoundView.h"

namespace qm {

class TTilePicker : public TBoundView {
    Q_OBJECT
public:
    // ATiles holds AWidth x AHeight atlas cells row by row; (-1, -1) where the rectangle has no tile.
    using TPickEvent =
        std::function<void(TTilePicker& ASender, const std::vector<TPoint>& ATiles, int32_t AWidth, int32_t AHeight)>;

    explicit TTilePicker(QWidget* AParent = nullptr);

    // In picker cells, right and bottom exclusive.
    const TRect& Selection() const { return FSelection; }
    // The sheet cell shown at a picker column and row; (-1, -1) where there is none.
    TPoint AtlasCell(int32_t AColumn, int32_t ARow) const;
    // Device pixels per atlas pixel.
    double Zoom() const;
    // The picker cell under a point of the control (clamped to the atlas).
    TPoint CellAt(const QPointF& APoint) const;
    // Whether the cell grid is drawn at the current size.
    bool GridShown() const;
    int32_t ShownColumns() const { return FShownColumns; }

    TPickEvent OnPick;

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    void BuildLayout();
    void UpdateHeight();
    void RebuildBitmap();
    int32_t AtlasWidth() const;
    int32_t AtlasHeight() const;
    double Scale() const;

    QImage FBitmap;
    bool FStale = true;
    QBrush FChecker;
    TRect FSelection{0, 0, 1, 1};
    TPoint FDragStart;
    bool FDragging = false;
    std::vector<std::vector<int32_t>> FColumns;
    int32_t FShownColumns = 0;
};

} // namespace qm
