#pragma once
// The grid of the document's palette: index 0 first, usage marks, the primary and secondary
// colours; clicks pick colours, dragging asks the owner to move an entry.

#include <QBrush>
#include <QTimer>

#include <functional>
#include <vector>

#include "model/UCoreTypes.h"
#include "views/UBoundView.h"
#include "views/core/UViewFilters.h"

namespace qm {

// A brush tiling a 2n x 2n picture: cells of n pixels, the first colour top-left.
QBrush MakeCheckerBrush(TAlphaColor AFirst, TAlphaColor ASecond, int32_t ACellSize);
// Fills ARect with a textured brush in bands of 64 rows on whole-pixel boundaries. Qt hands a
// textured fill of more than about a hundred rows to its thread pool in pieces; under a large
// picture, queueing and waiting on them costs more than the fill, which the bands keep on the
// painting thread.
void FillTexturedBands(class QPainter& APainter, const QRectF& ARect, const QBrush& ABrush);
// The marks of the primary (solid, Text) and secondary (dashed, TextMuted) colour, two device
// pixels thick, on AMark when AIndex is one of them; the primary's is drawn last.
void PaintColorPickMarks(class QPainter& APainter, const QRectF& AMark, const TToolContext& AContext, int32_t AIndex,
                         const TThemeColors& AColors, double ADevicePixel);

class TPaletteView : public TBoundView {
    Q_OBJECT
public:
    using TPaletteMoveEvent = std::function<void(TPaletteView& ASender, int32_t AFrom, int32_t ATo)>;
    using TPaletteEntryEvent = std::function<void(TPaletteView& ASender, int32_t AIndex)>;

    explicit TPaletteView(QWidget* AParent = nullptr);
    ~TPaletteView() override;

    double GetCellSize() const { return FCellSize; }
    void SetCellSize(double AValue);
    bool GetAutoHeight() const { return FAutoHeight; }
    void SetAutoHeight(bool AValue);
    bool GetShowUsage() const { return FShowUsage; }
    void SetShowUsage(bool AValue);
    TCheckView GetCheckView() const { return FCheckView; }
    void SetCheckView(TCheckView AValue);

    TPaletteMoveEvent OnMoveEntry;
    TPaletteEntryEvent OnEntryDoubleClick;

    int32_t CellCount() const;
    int32_t Columns() const;
    QRectF CellRect(int32_t AIndex) const;
    int32_t IndexAt(const QPointF& APoint) const;
    // The height that shows every row.
    int32_t AutoHeightValue() const;
    bool IsUsed(int32_t AIndex) const;
    bool UsageScanPending() const { return FUsageTimer.isActive(); }
    int32_t DragTarget() const { return FDragTo; }

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void ScanUsage();
    void UpdateAutoHeight();
    void PickAt(QMouseEvent* AEvent, bool AMayDrag);

    double FCellSize = 22;
    double FGap = 3;
    bool FAutoHeight = true;
    bool FRealignQueued = false;
    TCheckView FCheckView = TCheckView::Normal;
    QBrush FChecker;
    bool FShowUsage = true;
    std::vector<bool> FUsed;
    QTimer FUsageTimer;
    int32_t FDragFrom = -1;
    int32_t FDragTo = -1;
    QPointF FDownPoint;
};

} // namespace qm
