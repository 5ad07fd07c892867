#include "tools/UMoveTool.h"

#include <memory>

#include "algorithms/UPixelTransforms.h"
#include "model/ULayerPropsCommand.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "model/USpriteLayer.h"
#include "tools/UToolContext.h"

namespace qm {

TMoveTool::TMoveTool(TToolContext& AContext) : TToolBase(AContext, "move", TrNoop("Sposta"))
{
    FWrap = AddOption(TToolOption::CreateChoice(
        "wrap", TrNoop("Avvolgi"), {TrNoop("No"), TrNoop("Orizzontale"), TrNoop("Verticale"), TrNoop("Entrambi")}, 0));
    FKeep = AddOption(TToolOption::CreateToggle("keep", TrNoop("Conserva fuori dalla tela"), false));
}

std::vector<TToolKeyHint> TMoveTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Ctrl"), TrNoop("copia invece di spostare")),
            TToolKeyHint::Create(TrNoop("Maiusc+frecce"), TrNoop("10 pixel"))};
}

bool TMoveTool::WrapsX() const { return FWrap->Value() == 1 || FWrap->Value() == 3; }
bool TMoveTool::WrapsY() const { return FWrap->Value() == 2 || FWrap->Value() == 3; }
bool TMoveTool::KeepsOutside() const { return FKeep->AsBoolean() && !WrapsX() && !WrapsY(); }

bool TMoveTool::OnReferenceLayer() const
{
    const TSpriteDocument* document = FContext.Document();
    const int32_t index = FContext.LayerIndex();
    return document != nullptr && !FContext.IsFloating() && index >= 0 && index < document->LayerCount() &&
           document->GetLayer(index).IsReference();
}

bool TMoveTool::SelectionEmpty() const
{
    return FContext.Document() == nullptr || FContext.Document()->Selection().IsEmpty();
}

TSpriteLayer* TMoveTool::ReferenceLayer() const
{
    TSpriteDocument* document = FContext.Document();
    if (document == nullptr) return nullptr;
    const int32_t index = document->IndexOfLayerId(FRefLayerId);
    return index < 0 ? nullptr : &document->GetLayer(index);
}

bool TMoveTool::Lift(bool ACopy)
{
    if (!FContext.BeginLift(ACopy, ACopy ? Translate("Copia e sposta") : Translate("Sposta"))) return false;
    FContext.SetFloatingWrap(WrapsX(), WrapsY());
    return true;
}

void TMoveTool::ScrollBy(int32_t DX, int32_t DY)
{
    // Measured from the document's cel, which stays untouched during the gesture.
    const std::unique_ptr<TPixelBuffer> scrolled =
        WrapOffsetBuffer(FContext.ActiveCel(), WrapsX() ? DX : 0, WrapsY() ? DY : 0);
    FContext.ReplaceWorking(*scrolled);
    FContext.FlushPreview();
}

void TMoveTool::OffsetReference(int32_t DX, int32_t DY)
{
    TSpriteLayer* layer = ReferenceLayer();
    if (layer == nullptr) return;
    TReferenceImage moved = FRefStart;
    moved.X += DX;
    moved.Y += DY;
    layer->SetReference(moved);
}

void TMoveTool::CommitReference()
{
    TSpriteLayer* layer = ReferenceLayer();
    if (layer == nullptr) return;
    std::unique_ptr<TSpriteLayer> after = layer->Clone();
    if (after->Reference().SameAs(FRefStart)) return;
    // The command copies the layer's properties as they are now, so the live move is taken
    // back first and the command applies it again as one undo step.
    layer->SetReference(FRefStart);
    TSpriteDocument& document = *FContext.Document();
    FContext.ExecuteCommand(std::make_unique<TLayerPropsCommand>(document, document.IndexOfLayer(layer),
                                                                 std::move(after), Translate("Sposta il riferimento")));
}

void TMoveTool::MoveFloatSnapped(TPoint APos)
{
    const TPixelBuffer* content = FContext.FloatingContent();
    if (content == nullptr) return;
    APos.X += FContext.GuideSnapDelta(APos.X, APos.X + content->Width(), true);
    APos.Y += FContext.GuideSnapDelta(APos.Y, APos.Y + content->Height(), false);
    FContext.MoveFloatingTo(APos);
}

void TMoveTool::PointerDown(const TToolPointer& P)
{
    FStart = P.Point();
    FScrolling = false;
    FReference = false;
    if (OnReferenceLayer()) {
        const TSpriteLayer& layer = FContext.Document()->GetLayer(FContext.LayerIndex());
        if (layer.Locked()) {
            FContext.ShowRefusal(Translate("Il livello di riferimento è bloccato"));
            return;
        }
        FReference = true;
        FRefStart = layer.Reference();
        FRefLayerId = layer.Id();
        FDown = true;
        return;
    }
    if (FContext.IsFloating()) {
        FCommitOnUp = false;
    } else if ((WrapsX() || WrapsY()) && SelectionEmpty()) {
        if (FContext.BeginEdit()) {
            FScrolling = true;
            FDown = true;
        }
        return;
    } else {
        if (!Lift(P.Modifiers.Contains(TToolModifier::Ctrl))) return;
        FCommitOnUp = !KeepsOutside();
    }
    FFloatStart = FContext.FloatingPos();
    FDown = true;
}

void TMoveTool::PointerMove(const TToolPointer& P)
{
    if (!FDown) return;
    const int32_t dx = P.X - FStart.X;
    const int32_t dy = P.Y - FStart.Y;
    if (FReference)
        OffsetReference(dx, dy);
    else if (FScrolling)
        ScrollBy(dx, dy);
    else
        MoveFloatSnapped({FFloatStart.X + dx, FFloatStart.Y + dy});
}

void TMoveTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    PointerMove(P);
    FDown = false;
    if (FReference) {
        FReference = false;
        CommitReference();
    } else if (FScrolling) {
        FScrolling = false;
        FContext.CommitEdit(Translate("Scorri"));
    } else if (FCommitOnUp) {
        FContext.CommitFloating("");
    }
}

void TMoveTool::Nudge(int32_t DX, int32_t DY)
{
    if (OnReferenceLayer()) {
        const TSpriteLayer& layer = FContext.Document()->GetLayer(FContext.LayerIndex());
        if (layer.Locked()) return;
        FRefStart = layer.Reference();
        FRefLayerId = layer.Id();
        OffsetReference(DX, DY);
        CommitReference();
        return;
    }
    if (!FContext.IsFloating() && (WrapsX() || WrapsY()) && SelectionEmpty()) {
        if (!FContext.BeginEdit()) return;
        ScrollBy(DX, DY);
        FContext.CommitEdit(Translate("Scorri"));
        return;
    }
    const bool floated = FContext.IsFloating();
    if (!floated && !Lift(false)) return;
    const TPoint pos = FContext.FloatingPos();
    FContext.MoveFloatingTo({pos.X + DX, pos.Y + DY});
    if (!floated && !KeepsOutside()) FContext.CommitFloating("");
}

bool TMoveTool::KeyDown(uint16_t AKey, TToolModifiers AModifiers)
{
    if (AKey == ToolKeys::Enter) {
        const bool floating = FContext.IsFloating();
        FContext.CommitFloating("");
        return floating;
    }
    if (AKey == ToolKeys::Escape) {
        const bool used = FContext.IsFloating() || FDown;
        Cancel();
        return used;
    }
    if (FDown || FContext.Document() == nullptr) return false;
    const int32_t step = AModifiers.Contains(TToolModifier::Shift) ? 10 : 1;
    switch (AKey) {
    case ToolKeys::Left: Nudge(-step, 0); break;
    case ToolKeys::Up: Nudge(0, -step); break;
    case ToolKeys::Right: Nudge(step, 0); break;
    case ToolKeys::Down: Nudge(0, step); break;
    default: return false;
    }
    return true;
}

void TMoveTool::Cancel()
{
    if (FDown && FReference) {
        if (TSpriteLayer* layer = ReferenceLayer()) layer->SetReference(FRefStart);
    }
    FReference = false;
    FDown = false;
    FScrolling = false;
    FContext.CancelEdit();
    TToolBase::Cancel();
}

} // namespace qm
