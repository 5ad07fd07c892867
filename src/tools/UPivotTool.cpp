#include "tools/UPivotTool.h"

#include <memory>

#include "algorithms/USnap.h"
#include "model/UGridSettings.h"
#include "model/UGridsCommand.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

double SquaredDistance(const TPointF& A, double AX, double AY)
{
    const double dx = A.X - AX;
    const double dy = A.Y - AY;
    return dx * dx + dy * dy;
}

} // namespace

TPivotTool::TPivotTool(TToolContext& AContext) : TToolBase(AContext, "pivot", TrNoop("Pivot")) {}

std::vector<TToolKeyHint> TPivotTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("senza agganciare al reticolo isometrico"))};
}

void TPivotTool::SetPivot(bool AHasPivot, int32_t AX, int32_t AY)
{
    TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return;
    std::unique_ptr<TGridSettings> settings = document->Grids().Clone();
    settings->HasPivot = AHasPivot;
    settings->Pivot = {AX, AY};
    if (settings->SameAs(&document->Grids())) return;
    FContext.ExecuteCommand(std::make_unique<TGridsCommand>(*document, std::move(settings), TText::Translate("Pivot")));
    if (AHasPivot) FContext.ShowStatus(TranslateFmt("Pivot in %d, %d", AX, AY));
}

void TPivotTool::PointerDown(const TToolPointer& P)
{
    const TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return;
    const double cx = P.X + 0.5;
    const double cy = P.Y + 0.5;
    // Without snapping the pixel centre is rounded (halves to even) to one of its corners.
    TPointF candidate{static_cast<float>(cx), static_cast<float>(cy)};
    if (FContext.IsoActive() && !P.Modifiers.Contains(TToolModifier::Shift)) {
        const TGridSettings& settings = document->Grids();
        const TPointF corner = NearestIsoSnapPoint(settings, cx, cy, FContext.IsoLevel(), false);
        const TPointF centre = NearestIsoSnapPoint(settings, cx, cy, FContext.IsoLevel(), true);
        candidate = SquaredDistance(centre, cx, cy) < SquaredDistance(corner, cx, cy) ? centre : corner;
    }
    SetPivot(true, RoundHalfEven(candidate.X), RoundHalfEven(candidate.Y));
}

bool TPivotTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    const TSpriteDocument* document = FContext.Document();
    if (AKey != ToolKeys::Escape || document == nullptr || !document->Grids().HasPivot) return false;
    SetPivot(false, 0, 0);
    return true;
}

} // namespace qm
