/*
 * Builds shapes as document-sized selections and merges them into a clone of the document's
 * selection by the mode option. The merge goes either to the context's preview or, through
 * CommitShape, to a TSelectionCommand that the context executes.
 */
#include "tools/USelectToolBase.h"

#include "algorithms/URasterPolygon.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USelectionCommand.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

TSelectToolBase::TSelectToolBase(TToolContext& AContext, std::string AId, std::string AName)
    : TToolBase(AContext, std::move(AId), std::move(AName))
{
    // Mode() casts the chosen index straight to TSelectionMode, so these four choices must stay in
    // that enum's order.
    FMode = AddOption(TToolOption::CreateChoice(
        "mode", TrNoop("Modalità"),
        {TrNoop("Sostituisci"), TrNoop("Aggiungi"), TrNoop("Sottrai"), TrNoop("Interseca")}, 0));
}

std::unique_ptr<TSelection> TSelectToolBase::NewShape() const
{
    const TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return nullptr;
    return TSelection::Create(document->Width(), document->Height());
}

std::unique_ptr<TSelection> TSelectToolBase::PolygonShape(std::span<const TPoint> APoints) const
{
    std::unique_ptr<TSelection> shape = NewShape();
    if (!shape) return nullptr;
    TSelection& target = *shape;
    RasterPolygonFilled(APoints, [&target](int32_t X, int32_t Y) { target.SetPixel(X, Y, true); });
    return shape;
}

std::unique_ptr<TSelection> TSelectToolBase::CombineWithSelection(const TSelection& AShape) const
{
    const TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return nullptr;
    // The clone keeps the document's own selection untouched until a command replaces it.
    std::unique_ptr<TSelection> result = document->Selection().Clone();
    result->Combine(AShape, Mode());
    return result;
}

void TSelectToolBase::PreviewShape(const TSelection& AShape)
{
    if (std::unique_ptr<TSelection> merged = CombineWithSelection(AShape)) FContext.SetPreviewSelection(std::move(merged));
}

void TSelectToolBase::ClearPreview() { FContext.SetPreviewSelection(nullptr); }

void TSelectToolBase::CommitShape(std::unique_ptr<TSelection> AShape)
{
    std::unique_ptr<TSelection> result = AShape ? CombineWithSelection(*AShape) : nullptr;
    AShape.reset();
    // The preview is dropped even when nothing is committed, so a gesture never leaves it on
    // screen.
    ClearPreview();
    if (!result) return;
    // A non-null result means CombineWithSelection found a document, so the document is present
    // here.
    TSpriteDocument& document = *FContext.Document();
    if (result->SameAs(&document.Selection())) return;
    // The command takes a clone of the selection before the change and the merged one after it.
    FContext.ExecuteCommand(
        std::make_unique<TSelectionCommand>(document, document.Selection().Clone(), std::move(result), GetName()));
}

void TSelectToolBase::Cancel()
{
    ClearPreview();
    TToolBase::Cancel();
}

} // namespace qm
