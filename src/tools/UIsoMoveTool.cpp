/*
 * Moves floating content by whole grid steps. A press lifts the selection or cel unless content is
 * already floating. Each move sets the float's position from its position at the press plus the
 * screen offset of the rounded ground-cell delta, and the release commits. Arrow keys between
 * drags lift, move by FStep cells, or by levels with Shift, and commit at once. GridOffset turns
 * each grid displacement into screen pixels.
 */
#include "tools/UIsoMoveTool.h"

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TIsoMoveTool::TIsoMoveTool(TToolContext& AContext) : TIsoToolBase(AContext, "iso-move", TrNoop("Sposta isometrico"))
{
    FStep = AddOption(TToolOption::CreateNumber("step", TrNoop("Passo (celle)"), 1, 16, 1));
}

std::vector<TToolKeyHint> TIsoMoveTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc+frecce"), TrNoop("su e giù di livello"))};
}

TPoint TIsoMoveTool::GridOffset(double AGX, double AGY, double AZ) const
{
    const TIsoGrid grid = IsoGrid();
    // Taking the difference from the origin's screen point keeps only the displacement, so the
    // result does not depend on where the grid starts.
    const TPointF origin = grid.CellToScreen(0, 0, 0);
    const TPointF moved = grid.CellToScreen(AGX, AGY, AZ);
    // Ties round to even: 2.5 becomes 2 and 3.5 becomes 4.
    return {RoundHalfEven(static_cast<double>(moved.X) - origin.X), RoundHalfEven(static_cast<double>(moved.Y) - origin.Y)};
}

void TIsoMoveTool::PointerDown(const TToolPointer& P)
{
    if (!RequireIso()) return;
    // Content that is already floating is reused. If the lift is refused, the press is ignored.
    if (!FContext.IsFloating() && !FContext.BeginLift(false, GetName())) return;
    // Adding 0.5 samples the pixel centre, on the current isometric level.
    FStartCell = IsoGrid().ScreenToCellF(P.X + 0.5, P.Y + 0.5, FContext.IsoLevel());
    FFloatStart = FContext.FloatingPos();
    FDown = true;
}

void TIsoMoveTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    const TPointF cell = IsoGrid().ScreenToCellF(P.X + 0.5, P.Y + 0.5, FContext.IsoLevel());
    // The content jumps by whole cells along the ground axes only.
    const TPoint offset = GridOffset(RoundHalfEven(static_cast<double>(cell.X) - FStartCell.X),
                                     RoundHalfEven(static_cast<double>(cell.Y) - FStartCell.Y), 0);
    FContext.MoveFloatingTo({FFloatStart.X + offset.X, FFloatStart.Y + offset.Y});
}

void TIsoMoveTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    // The release applies the final position before committing.
    PointerMove(P);
    FDown = false;
    FContext.CommitFloating("");
}

bool TIsoMoveTool::KeyDown(uint16_t AKey, TToolModifiers AModifiers)
{
    if (AKey == ToolKeys::Escape) {
        // Escape is consumed only when there was a float or a drag to cancel.
        const bool used = FContext.IsFloating() || FDown;
        Cancel();
        return used;
    }
    // Keys are ignored during a drag, because moving the float would put FFloatStart out of step
    // with it.
    if (FDown || !FContext.IsoActive()) return false;
    const double step = FStep->Value();
    const bool shift = AModifiers.Contains(TToolModifier::Shift);
    double gx = 0;
    double gy = 0;
    double z = 0;
    switch (AKey) {
    case ToolKeys::Left: gx = -step; break;
    case ToolKeys::Right: gx = step; break;
    case ToolKeys::Up:
        // Shift turns Up into one step up in level.
        if (shift)
            z = step;
        else
            gy = -step;
        break;
    case ToolKeys::Down:
        if (shift)
            z = -step;
        else
            gy = step;
        break;
    default: return false;
    }
    // A refused lift still uses the key.
    if (!FContext.IsFloating() && !FContext.BeginLift(false, GetName())) return true;
    const TPoint offset = GridOffset(gx, gy, z);
    const TPoint position = FContext.FloatingPos();
    FContext.MoveFloatingTo({position.X + offset.X, position.Y + offset.Y});
    // Each key press is committed on its own.
    FContext.CommitFloating("");
    return true;
}

void TIsoMoveTool::Cancel()
{
    FDown = false;
    FContext.CancelEdit();
    TIsoToolBase::Cancel();
}

} // namespace qm
