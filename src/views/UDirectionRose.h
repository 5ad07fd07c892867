#pragma once
// The rose of facings of a directional animation: which facings have a tag of their own, which
// come from mirroring, and which are missing; a click picks a facing.

#include <functional>
#include <string>

#include "model/UAnimTags.h"
#include "views/UBoundView.h"

namespace qm {

class TDirectionRose : public TBoundView {
    Q_OBJECT
public:
    using TFacingEvent = std::function<void(TDirectionRose& ASender, TFacing AFacing)>;

    explicit TDirectionRose(QWidget* AParent = nullptr);

    const std::string& GetAnimation() const { return FAnimation; }
    void SetAnimation(const std::string& AValue);
    TFacingEvent OnPick;

    // The cell of row ARow and column AColumn (0..2), inset by 2 on every side.
    QRectF CellRect(int32_t ARow, int32_t AColumn) const;
    static TFacing FacingOfCell(int32_t ARow, int32_t AColumn);

protected:
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;

private:
    bool IsActive(TFacing AFacing) const;
    std::string FAnimation;
};

} // namespace qm
