#pragma once
// The terrains of the current terrain set, one row each with the terrain's colour and name; the
// terrain the terrain tools paint with is highlighted. A press makes a terrain current in the
// tool context; a double click asks the owner to edit it. The panel never edits the document.

#include <functional>

#include "views/UBoundView.h"

namespace qm {

class TTerrainPanel : public TBoundView {
    Q_OBJECT
public:
    using TTerrainEvent = std::function<void(TTerrainPanel& ASender, int32_t ATerrain)>;

    explicit TTerrainPanel(QWidget* AParent = nullptr);

    static constexpr double kRowHeight = 26;
    // The rows shown: 0 without a tileset, a context or a valid current set.
    int32_t TerrainCount() const;
    // The terrain row under Y, -1 for none.
    int32_t RowAt(double Y) const;

    TTerrainEvent OnEditTerrain;

protected:
    void DocumentBound() override;
    void ContextBound() override;
    void DocumentChanged(const TDocumentChange& AChange) override;
    void ContextChanged(const TToolContextEvent& AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    void UpdateHeight();
};

} // namespace qm
