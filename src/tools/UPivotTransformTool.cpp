#include "tools/UPivotTransformTool.h"

#include <array>
#include <cstdlib>

#include "model/ULocalization.h"
#include "tools/UConfirmKeys.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Column and row of each anchor in the lifted box: 0 left/top edge, 1 centre, 2 right/bottom.
struct TAnchorCell {
    int32_t Column;
    int32_t Row;
};

constexpr std::array<TAnchorCell, 9> kAnchorCells{
    {{1, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}};

} // namespace

TPivotTransformTool::TPivotTransformTool(TToolContext& AContext, std::string AId, std::string AName)
    : TToolBase(AContext, std::move(AId), std::move(AName))
{
    FAnchor = AddOption(TToolOption::CreateChoice(
        "pivot", TrNoop("Fulcro"),
        {TrNoop("Centro"), TrNoop("In alto a sinistra"), TrNoop("In alto"), TrNoop("In alto a destra"),
         TrNoop("A sinistra"), TrNoop("A destra"), TrNoop("In basso a sinistra"), TrNoop("In basso"),
         TrNoop("In basso a destra")},
        0));
    FAnchor->SetOnChange([this](TToolOption&) { AnchorChanged(); });
}

TPivotTransformTool::~TPivotTransformTool() = default;

void TPivotTransformTool::FreeSource()
{
    FSourceContent.reset();
    FSourceMask.reset();
}

TPoint TPivotTransformTool::AnchorPoint(int32_t AAnchor) const
{
    const TAnchorCell cell = kAnchorCells[static_cast<size_t>(AAnchor >= 0 && AAnchor < 9 ? AAnchor : 0)];
    return {2 * FSourcePos.X + cell.Column * FSourceContent->Width(),
            2 * FSourcePos.Y + cell.Row * FSourceContent->Height()};
}

void TPivotTransformTool::MovePivot(const TPoint& APivot2)
{
    const TPoint old{FContext.PivotX2(), FContext.PivotY2()};
    if (APivot2 == old) return;
    FContext.SetPivot(APivot2.X, APivot2.Y);
    PivotMoved(old.X, old.Y);
}

bool TPivotTransformTool::HitsPivot(const TToolPointer& P) const
{
    return FContext.PivotShown() && std::abs(2 * P.X + 1 - FContext.PivotX2()) <= 2 &&
           std::abs(2 * P.Y + 1 - FContext.PivotY2()) <= 2;
}

TPoint TPivotTransformTool::PivotUnderPointer(const TToolPointer& P) const
{
    return {FContext.SnapHalfToGuides(2 * P.X + 1, true), FContext.SnapHalfToGuides(2 * P.Y + 1, false)};
}

void TPivotTransformTool::AnchorChanged()
{
    FContext.SetPivotAnchor(FAnchor->Value());
    if (!FContext.IsFloating()) FreeSource();
    // The anchor refers to the lifted box, not to the transformed content.
    if (FSourceContent) MovePivot(AnchorPoint(FAnchor->Value()));
}

void TPivotTransformTool::ShowAnchor(int32_t AAnchor)
{
    TToolOption::TChangeEvent handler = FAnchor->OnChange();
    FAnchor->SetOnChange(nullptr);
    FAnchor->SetValue(AAnchor);
    FAnchor->SetOnChange(std::move(handler));
}

void TPivotTransformTool::SyncOptions() { ShowAnchor(FContext.PivotAnchor()); }

void TPivotTransformTool::PointerDown(const TToolPointer& P)
{
    // Floating content committed or dropped elsewhere (undo, another tool) ends the transform.
    if (!FContext.IsFloating()) FreeSource();
    if (!FSourceContent) {
        // Something else floats (a paste): it is placed first, then the selection is lifted.
        if (FContext.IsFloating()) FContext.CommitFloating("");
        if (!FContext.BeginLift(false, LiftDescription())) return;
        FSourceContent = FContext.FloatingContent()->Clone();
        FSourceMask = FContext.FloatingMask()->Clone();
        FSourcePos = FContext.FloatingPos();
        ShowAnchor(FContext.PivotAnchor());
        const TPoint pivot = AnchorPoint(FAnchor->Value());
        FContext.SetPivot(pivot.X, pivot.Y);
        BeginTransform();
    }
    FDown = true;
    const bool ctrl = P.Modifiers.Contains(TToolModifier::Ctrl);
    FDraggingPivot = ctrl || HitsPivot(P);
    if (ctrl) MovePivot(PivotUnderPointer(P));
    if (!FDraggingPivot) DragStart(P);
}

void TPivotTransformTool::PointerMove(const TToolPointer& P)
{
    if (!FDown || !FSourceContent) return;
    if (FDraggingPivot)
        MovePivot(PivotUnderPointer(P));
    else
        DragMove(P);
}

void TPivotTransformTool::PointerUp(const TToolPointer& P)
{
    PointerMove(P);
    FDown = false;
    FDraggingPivot = false;
}

bool TPivotTransformTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (!FContext.IsFloating()) FreeSource();
    if (!FSourceContent) return false;
    return ConfirmOrAbandon(
        AKey,
        [this] {
            FContext.CommitFloating(CommitDescription());
            FreeSource();
            FDown = false;
        },
        [this] { Cancel(); });
}

void TPivotTransformTool::Cancel()
{
    FDown = false;
    FDraggingPivot = false;
    if (FSourceContent) FContext.CancelEdit();
    FreeSource();
    TToolBase::Cancel();
}

void TPivotTransformTool::RenderOrRollBack(double& ATransform, double AGood)
{
    try {
        Render();
    } catch (...) {
        ATransform = AGood;
        throw;
    }
}

} // namespace qm
