#pragma once
// The grid of cels under the canvas: one row per layer (the top layer first), one column per
// frame, filled and linked cels marked; cels are picked, ranges chosen with Shift, and a menu
// links, unlinks or duplicates linked. Frames scroll sideways with the wheel; rows that do not
// fit scroll with the wheel over the layer names or Shift+wheel, and follow the current layer.

#include <QMenu>

#include <functional>
#include <unordered_map>
#include <vector>

#include "views/UBoundView.h"

namespace qm {

enum class TCelAction { Link, Unlink, DuplicateLinked };

class TTimelineView : public TBoundView {
    Q_OBJECT
public:
    using TCelSelectEvent = std::function<void(TTimelineView& ASender, int32_t ALayer, int32_t AFrame)>;
    using TCelActionEvent = std::function<void(TTimelineView& ASender, TCelAction AAction, int32_t ALayer, int32_t AFrame,
                                               const std::vector<int32_t>& AFrames)>;

    static constexpr int32_t kCell = 18;
    static constexpr int32_t kNameWidth = 108;
    static constexpr int32_t kFramesLeft = 110;

    explicit TTimelineView(QWidget* AParent = nullptr);

    int32_t PreferredHeight() const;
    double GetScroll() const { return FScroll; }
    void ScrollToFrame(int32_t AFrame);
    // The rows scroll when the layers do not fit: the wheel over the names, or Shift+wheel.
    double GetRowScroll() const { return FRowScroll; }
    void ScrollToLayer(int32_t ALayer);
    QRectF CelRect(int32_t ALayer, int32_t AFrame) const;
    // Whether the cel holds any non-zero pixel (cached under its layer and frame identities).
    bool IsCelFilled(int32_t ALayer, int32_t AFrame);
    bool IsCached(int32_t ALayer, int32_t AFrame) const;
    int32_t RangeLayer() const { return FRangeLayer; }
    int32_t RangeFrom() const { return FRangeFrom; }
    int32_t RangeTo() const { return FRangeTo; }
    // The cel menu as it was last filled.
    QMenu& CelMenu() { return *FMenu; }
    // Fills the cel menu for the cel (ALayer, AFrame) without showing it.
    void PrepareCelMenu(int32_t ALayer, int32_t AFrame);

    TCelSelectEvent OnSelectCel;
    TCelActionEvent OnCelAction;

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;

private:
    uint64_t CelKey(int32_t ALayer, int32_t AFrame) const;
    void ClampScroll();
    // The top of layer ALayer's row in the control.
    double RowTop(int32_t ALayer) const;

    double FScroll = 0;
    double FRowScroll = 0;
    int32_t FRowWheel = 0;  // wheel steps over the rows not yet turned into a row
    std::unordered_map<uint64_t, bool> FFilled;
    int32_t FRangeLayer = -1;
    int32_t FRangeFrom = 0;
    int32_t FRangeTo = 0;
    QMenu* FMenu = nullptr;
    int32_t FMenuLayer = -1;
    int32_t FMenuFrame = -1;
    std::vector<int32_t> FMenuFrames;
};

} // namespace qm
