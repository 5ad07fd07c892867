#pragma once
// The strip of document tabs above the canvas: one tab per open document with a close box and
// an unsaved mark, and two scroll arrows when the tabs do not fit. The strip knows no sessions:
// the window hands it the tabs with SetTabs and decides what a click does.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "views/UBoundView.h"

namespace qm {

class TDocumentTabs;
class TPixelIcon;

struct TDocumentTabInfo {
    std::string Title;
    std::string Hint;
    bool Modified = false;
    static TDocumentTabInfo Create(std::string ATitle, std::string AHint, bool AModified)
    {
        return {std::move(ATitle), std::move(AHint), AModified};
    }
};

// One tab; AIndex is its index in the last list given to SetTabs.
class TDocumentTab : public QWidget {
    Q_OBJECT
public:
    TDocumentTab(TDocumentTabs* ATabs, QWidget* AParent);

    int32_t Index() const { return FIndex; }
    const TDocumentTabInfo& Info() const { return FInfo; }
    bool IsActive() const { return FActive; }
    bool CloseHover() const { return FCloseHover; }
    bool ClosePressed() const { return FClosePressed; }
    bool Hovered() const { return FHover; }
    // 18 x 18, its right edge 6 from the tab's, centred vertically.
    QRectF CloseBox() const;
    // Whether the close glyph is drawn: on the active tab and under the pointer.
    bool ShowsCloseGlyph() const { return FActive || FHover; }
    // The title as drawn (elided to the title area).
    QString ShownTitle() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;

private:
    friend class TDocumentTabs;
    bool InCloseBox(const QPointF& APoint) const;
    QRectF TitleArea() const;

    TDocumentTabs* FTabs;
    int32_t FIndex = 0;
    TDocumentTabInfo FInfo;
    bool FActive = false;
    bool FCloseHover = false;
    bool FClosePressed = false;
    bool FHover = false;
};

class TDocumentTabArrow : public QWidget {
    Q_OBJECT
public:
    TDocumentTabArrow(TDocumentTabs* ATabs, int32_t AStep, QWidget* AParent);
    TPixelIcon* Icon() const { return FIcon; }
    int32_t Step() const { return FStep; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TPixelIcon* FIcon;
    int32_t FStep;
    TDocumentTabs* FTabs;
    bool FHover = false;
};

class TDocumentTabs : public TBoundView {
    Q_OBJECT
public:
    using TTabEvent = std::function<void(TDocumentTabs& ASender, int32_t AIndex)>;

    static constexpr int kHeight = 30;
    static constexpr int kArrowWidth = 22;
    static constexpr int kArrowStep = 160;

    explicit TDocumentTabs(QWidget* AParent = nullptr);
    ~TDocumentTabs() override;

    // Shows the tabs with AActive (-1 for none) as the active one, then scrolls it into view.
    void SetTabs(const std::vector<TDocumentTabInfo>& AItems, int32_t AActive);

    int32_t Count() const { return FCount; }
    int32_t ActiveIndex() const { return FActiveIndex; }
    double Scroll() const { return FScroll; }
    // Adds ADelta to the scroll offset, which the layout then limits.
    void ScrollBy(double ADelta);
    void ScrollIntoView(int32_t AIndex);
    // The width a tab with this info takes: title width + 38 (+ 12 when modified), 72..220.
    int32_t TabWidth(const TDocumentTabInfo& AInfo) const;

    // Every tab control made so far (controls past Count are hidden and kept for reuse).
    const std::vector<TDocumentTab*>& Tabs() const { return FTabs; }
    TDocumentTabArrow* LeftArrow() const { return FLeft; }
    TDocumentTabArrow* RightArrow() const { return FRight; }
    QWidget* StripArea() const { return FStrip; }

    TTabEvent OnSelectTab;
    TTabEvent OnCloseTab;

protected:
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;

private:
    friend class TDocumentTab;
    void Relayout();
    double TabsWidth(int32_t ACount) const;
    QFont TitleFont() const;

    QWidget* FStrip;
    TDocumentTabArrow* FLeft;
    TDocumentTabArrow* FRight;
    std::vector<TDocumentTab*> FTabs;
    int32_t FCount = 0;
    int32_t FActiveIndex = -1;
    double FScroll = 0;
};

} // namespace qm
