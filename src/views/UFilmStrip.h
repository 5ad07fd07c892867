#pragma once
// The horizontal strip of frame thumbnails with tag bars, event diamonds, the current, playing
// and chosen frames; frames are picked, extended with Shift and dragged to move them.

#include <QBrush>
#include <QImage>
#include <QTimer>

#include <functional>
#include <unordered_map>
#include <vector>

#include "views/UBoundView.h"
#include "views/core/UViewFilters.h"

namespace qm {

// The thumbnail of one frame at ATarget device pixels: the frame (with the context's stroke in
// progress) through the check view, reduced or enlarged by whole numbers, premultiplied.
QImage BuildFrameThumbnail(const TSpriteDocument& ADocument, int32_t AFrame, const TToolContext* AContext,
                           TCheckView ACheck, TAlphaColor ASilhouette, int32_t ATarget);

class TFilmStrip : public TBoundView {
    Q_OBJECT
public:
    using TFrameSelectEvent = std::function<void(TFilmStrip& ASender, int32_t AFrame, bool AExtend)>;
    using TFramesMoveEvent = std::function<void(TFilmStrip& ASender, int32_t AFrom, int32_t ATo, int32_t ADest)>;
    using TFrameEvent2 = std::function<void(TFilmStrip& ASender, int32_t AFrame)>;

    explicit TFilmStrip(QWidget* AParent = nullptr);
    ~TFilmStrip() override;

    int32_t GetThumbSize() const { return FThumbSize; }
    void SetThumbSize(int32_t AValue);
    int32_t PreferredHeight() const { return FThumbSize + 38; }
    int32_t GetRangeFrom() const { return FRangeFrom; }
    int32_t GetRangeTo() const { return FRangeTo; }
    void SetRange(int32_t AFrom, int32_t ATo);
    int32_t GetPlayingFrame() const { return FPlayingFrame; }
    void SetPlayingFrame(int32_t AValue);
    TCheckView GetCheckView() const { return FCheckView; }
    void SetCheckView(TCheckView AValue);
    double GetScroll() const { return FScroll; }
    void ScrollToFrame(int32_t AFrame);

    TFrameSelectEvent OnSelectFrame;
    TFramesMoveEvent OnMoveFrames;
    TFrameEvent2 OnFrameDoubleClick;

    int32_t FrameAt(double X) const;
    // The cell of frame AFrame, over the full height.
    QRectF CellRect(int32_t AFrame) const;
    QRectF ThumbRect(int32_t AFrame) const;
    // The cached thumbnail of the frame with that identifier, or a null image.
    QImage CachedThumbnail(int32_t AFrameId) const;
    bool RefreshPending() const { return FTimer.isActive(); }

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
    void wheelEvent(QWheelEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    double Step() const { return FThumbSize + 8.0; }
    void ClampScroll();
    void ClearThumbs();
    void MarkStale(int32_t AFrame, bool ADeferred);
    void RefreshStale();
    const QImage& Thumbnail(int32_t AFrame);

    int32_t FThumbSize = 48;
    double FScroll = 0;
    int32_t FRangeFrom = 0;
    int32_t FRangeTo = 0;
    int32_t FPlayingFrame = -1;
    std::unordered_map<int32_t, QImage> FThumbs;
    TCheckView FCheckView = TCheckView::Normal;
    std::vector<int32_t> FDirty;
    QTimer FTimer;
    QBrush FChecker;
    int32_t FDragFrom = -1;
    int32_t FDragTo = -1;
    double FDownX = 0;
    int32_t FLastHit = -1;
};

} // namespace qm
