#pragma once
// The titled, collapsible box around each panel of the editor's side column: a header with a
// chevron, an icon, a title and small tool buttons; a click (or Space / Enter) collapses or
// expands it, a header drag lets the window move it, Ctrl+Up / Ctrl+Down ask for a move by one
// place. The box sizes its height to the content docked to its top.

#include <QPointF>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "views/UBoundView.h"
#include "views/UDockLayout.h"
#include "views/core/UIconSet.h"

namespace qm {

class TPixelIcon;
class TSidePanelHeader;
class TTrimmedLabel;

class TSidePanel : public TBoundView {
    Q_OBJECT
public:
    explicit TSidePanel(QWidget* AParent = nullptr);
    ~TSidePanel() override;

    TIconId GetIcon() const;
    void SetIcon(TIconId AValue);
    std::string GetTitle() const;
    void SetTitle(const std::string& AValue);
    bool GetCollapsed() const { return FCollapsed; }
    // From code: fires no OnToggle.
    void SetCollapsed(bool AValue);
    bool GetDragging() const { return FDragging; }
    bool GetHeaderHover() const { return FHeaderHover; }
    double Opacity() const { return FOpacity; }

    // Docks a content control at the top of the box, under what is there already.
    void AddContent(QWidget* AControl, const QMargins& AMargins = {});
    // Moves AControl into the header's tools area, right of the tools added before it.
    void AddTool(QWidget* AControl);
    QWidget* Tools() const { return FTools; }
    QWidget* Header() const;
    TPixelIcon* Chevron() const { return FChevron; }
    // Ends a header drag under way as cancelled; nothing without a drag.
    void CancelDrag();
    // Recomputes the tools area's width and the box's height from the content.
    void Realign();

    // The header's height (32) and where its bottom lies inside the box.
    static constexpr int kHeaderHeight = 32;
    double HeaderBottom() const;

    std::function<void(TSidePanel&)> OnToggle;
    std::function<void(TSidePanel&)> OnDragStart;
    std::function<void(TSidePanel&, QPointF AScreenPoint)> OnDragMove;
    std::function<void(TSidePanel&, bool ACancelled)> OnDragEnd;
    std::function<void(TSidePanel&, int ADelta)> OnMoveRequest;
    // Called once, just before the box first shows: a box hidden at start builds its content
    // there, so nothing of it is made or styled while nobody sees it.
    std::function<void(TSidePanel&)> OnFirstShow;

    void setVisible(bool AVisible) override;

protected:
    void ThemeChanged() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    QSize sizeHint() const override { return size(); }

private:
    friend class TSidePanelHeader;
    void ApplyTitleFont();
    void UserToggle();
    void HeaderPress(const QPointF& AScreen);
    void HeaderMove(const QPointF& AScreen);
    void HeaderRelease();
    void HeaderHover(bool AValue);
    void SetOpacity(double AValue);

    TSidePanelHeader* FHeader = nullptr;
    TPixelIcon* FChevron = nullptr;
    TPixelIcon* FIcon = nullptr;
    TTrimmedLabel* FTitle = nullptr;
    QWidget* FTools = nullptr;
    int32_t FToolCount = 0;
    bool FCollapsed = false;
    std::vector<QPointer<QWidget>> FHidden;
    bool FAdjusting = false;
    bool FHeaderHover = false;
    bool FPressed = false;
    bool FDragging = false;
    QPointF FPressPoint;
    double FOpacity = 1.0;
};

} // namespace qm
