/*
 * Builds a selection shape from the press pixel to the pointer and shows its merge as a preview on
 * the press and on each move. On release it hands the shape to CommitShape. FDown gates the moves
 * and the release, and FMoved tells a click from a drag.
 */
#include "tools/USelectBoxTool.h"

#include <algorithm>

#include "algorithms/URaster.h"
#include "model/ULocalization.h"
#include "model/USelection.h"

namespace qm {

TSelectBoxTool::TSelectBoxTool(TToolContext& AContext, bool AEllipse)
    : TSelectToolBase(AContext, AEllipse ? "select-ellipse" : "select-rect",
                      AEllipse ? TrNoop("Selezione ellittica") : TrNoop("Selezione rettangolare")),
      FEllipse(AEllipse)
{
}

std::vector<TToolKeyHint> TSelectBoxTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("quadrato o cerchio")),
            TToolKeyHint::Create(TrNoop("Ctrl"), TrNoop("dal centro"))};
}

std::unique_ptr<TSelection> TSelectBoxTool::Shape(const TToolPointer& P) const
{
    std::unique_ptr<TSelection> shape = NewShape();
    if (!shape) return nullptr;
    int32_t endX = P.X;
    int32_t endY = P.Y;
    // Shift squares the end corner first, then Ctrl mirrors the start around the press. A press at
    // (10,10) with the pointer at (13,12) gives a box from (7,8) to (13,12), centred on the press.
    if (P.Modifiers.Contains(TToolModifier::Shift)) ConstrainSquare(FStart.X, FStart.Y, endX, endY);
    int32_t startX = FStart.X;
    int32_t startY = FStart.Y;
    if (P.Modifiers.Contains(TToolModifier::Ctrl)) {
        startX = 2 * FStart.X - endX;
        startY = 2 * FStart.Y - endY;
    }
    if (FEllipse) {
        TSelection& target = *shape;
        RasterEllipseFilled(startX, startY, endX, endY,
                            [&target](int32_t X, int32_t Y) { target.SetPixel(X, Y, true); });
    } else {
        // The filled rectangle covers both corners; selecting it as one block gives the same
        // pixels without a call per pixel.
        shape->SelectRect({std::min(startX, endX), std::min(startY, endY), std::max(startX, endX) + 1,
                           std::max(startY, endY) + 1});
    }
    return shape;
}

void TSelectBoxTool::Preview(const TToolPointer& P)
{
    if (std::unique_ptr<TSelection> shape = Shape(P)) PreviewShape(*shape);
}

void TSelectBoxTool::PointerDown(const TToolPointer& P)
{
    FDown = true;
    FMoved = false;
    FStart = P.Point();
    Preview(P);
}

void TSelectBoxTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    if (P.Point() != FStart) FMoved = true;
    Preview(P);
}

void TSelectBoxTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    FDown = false;
    // A click in Replace mode commits an empty shape, so the selection becomes empty. In the other
    // modes, or after a drag that came back to the press pixel, the one-pixel box is merged.
    if (!FMoved && P.Point() == FStart && Mode() == TSelectionMode::Replace)
        CommitShape(NewShape());
    else
        CommitShape(Shape(P));
}

bool TSelectBoxTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    // Escape is left to others unless a drag is in progress.
    if (AKey != ToolKeys::Escape || !FDown) return false;
    Cancel();
    return true;
}

void TSelectBoxTool::Cancel()
{
    FDown = false;
    TSelectToolBase::Cancel();
}

} // namespace qm
