#pragma once
// The palette's named colour groups: a title line per group and its colours as small swatches.
// Clicking a swatch picks the primary (left) or secondary (right) colour; clicking a group
// selects it for the group commands, and a double click asks the owner to edit it.

#include <functional>

#include "views/UBoundView.h"
#include "views/core/UPanelGeometry.h"
#include "views/core/UViewFilters.h"

namespace qm {

class TPaletteGroupsView : public TBoundView {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TPaletteGroupsView& ASender)>;
    using TPaletteGroupEvent = std::function<void(TPaletteGroupsView& ASender, int32_t AGroup)>;

    explicit TPaletteGroupsView(QWidget* AParent = nullptr);
    ~TPaletteGroupsView() override;

    int32_t GetSelectedGroup() const { return FSelected; }
    // Out-of-range values (and any value without a document) become -1; a change fires
    // OnSelectGroup.
    void SetSelectedGroup(int32_t AValue);
    TCheckView GetCheckView() const { return FCheckView; }
    void SetCheckView(TCheckView AValue);

    TNotifyEvent OnSelectGroup;
    TPaletteGroupEvent OnGroupDoubleClick;

    // The layout of the groups at the current width (no groups without a document).
    TPaletteGroupsLayout Layout() const;
    int32_t LastHit() const { return FLastHit; }

protected:
    void DocumentBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    void UpdateHeight();
    void PressAt(QMouseEvent* AEvent);

    int32_t FSelected = -1;
    double FCellSize = kGroupCellSize;
    double FGap = kGroupGap;
    TCheckView FCheckView = TCheckView::Normal;
    double FNameHeight = kGroupNameHeight;
    int32_t FLastHit = -1;
};

} // namespace qm
