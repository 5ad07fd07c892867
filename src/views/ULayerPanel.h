#pragma once
// The list of the document's layers, the top-most first: visibility eye, lock, name, effect mark
// and a short note (reference, opacity, blend). The panel changes nothing itself; presses, keys
// and drags become events that the owner turns into layer commands.

#include <QImage>

#include <functional>
#include <map>
#include <utility>

#include "views/UBoundView.h"
#include "views/core/UIconSet.h"

namespace qm {

class TLayerPanel : public TBoundView {
    Q_OBJECT
public:
    using TLayerEvent = std::function<void(TLayerPanel& ASender, int32_t ALayerIndex)>;
    using TLayerMoveEvent = std::function<void(TLayerPanel& ASender, int32_t AFrom, int32_t ATo)>;

    explicit TLayerPanel(QWidget* AParent = nullptr);
    ~TLayerPanel() override;

    int32_t GetActiveLayer() const { return FActiveLayer; }
    void SetActiveLayer(int32_t AValue);

    TLayerEvent OnSelectLayer;
    TLayerEvent OnToggleVisible;
    TLayerEvent OnToggleLock;
    TLayerEvent OnRenameLayer;
    TLayerEvent OnEditEffect;
    TLayerMoveEvent OnMoveLayer;

    // The layer under a point of the panel, -1 for none.
    int32_t LayerAt(const QPointF& APoint) const;
    // The left of the effect mark's 18-wide slot in the layer's row: W - 82, further left when
    // the note needs the room.
    double EffectSlotLeft(int32_t ALayer) const { return RowLayout(ALayer).EffectLeft; }
    int32_t DragFrom() const { return FDragFrom; }
    int32_t DragTo() const { return FDragTo; }
    int32_t LastRow() const { return FLastRow; }
    // The number of glyph bitmaps cached for the current scale.
    int32_t CachedGlyphCount() const { return static_cast<int32_t>(FIcons.size()); }

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    // Where a row's name, note and effect mark go: the fixed areas, unless the note needs more
    // room than its own.
    struct TRowLayout {
        QRectF Name;
        QRectF Note;
        double EffectLeft;
    };
    TRowLayout RowLayout(int32_t ALayer) const;
    void UpdateHeight();
    const QImage& Glyph(TIconId AIcon, TAlphaColor AColor);
    void DrawGlyph(class QPainter& APainter, TIconId AIcon, TAlphaColor AColor, double ASlotLeft, double ARowTop);
    void FireLayer(const TLayerEvent& AEvent, int32_t ALayer);

    int32_t FActiveLayer = 0;
    double FRowHeight = 26;
    std::map<std::pair<TIconId, TAlphaColor>, QImage> FIcons;
    int32_t FIconScale = 0;
    int32_t FDragFrom = -1;
    int32_t FDragTo = -1;
    QPointF FDownPoint;
    int32_t FLastRow = -1;
    double FLastX = 0;
};

} // namespace qm
