#include "tools/UReplaceColorTool.h"

#include "algorithms/UIndexScan.h"
#include "model/UCelPatchCommand.h"
#include "model/UCompositeCommand.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

constexpr int32_t kScopeLayer = 0;
constexpr int32_t kScopeAllFrames = 2;

} // namespace

std::unique_ptr<ICommand> ReplaceInCel(TToolContext& AContext, int32_t ALayerIndex, int32_t AFrameIndex,
                                       uint8_t AFrom, uint8_t ATo, const std::string& ADescription)
{
    TSpriteDocument& document = *AContext.Document();
    const TPixelBuffer& cel = document.Cel(ALayerIndex, AFrameIndex);
    const TRect bounds = IndexBounds(cel, AFrom);
    if (bounds.IsEmpty()) return nullptr;
    auto before = cel.CopyRect(bounds);
    auto after = before->Clone();
    TIndexMap map = IdentityIndexMap();
    map[AFrom] = ATo;
    after->Remap(map);
    return TCelPatchCommand::Create(document, ALayerIndex, AFrameIndex, {bounds.Left, bounds.Top}, std::move(before),
                                    std::move(after), ADescription);
}

TReplaceColorTool::TReplaceColorTool(TToolContext& AContext)
    : TToolBase(AContext, "replace", TrNoop("Sostituisci colore"))
{
    FScope = AddOption(TToolOption::CreateChoice("scope", TrNoop("Ambito"),
                                                 {TrNoop("Livello"), TrNoop("Frame"), TrNoop("Tutti i frame")}, 0));
}

void TReplaceColorTool::PointerDown(const TToolPointer& P)
{
    TSpriteDocument* document = FContext.Document();
    if (document == nullptr || !FContext.ActiveCel().InBounds(P.X, P.Y) || !FContext.RequireColorLayer()) return;
    const int32_t scope = FScope->Value();
    const int32_t activeLayer = FContext.LayerIndex();
    if (scope == kScopeLayer && !FContext.CanEditLayer(activeLayer)) {
        FContext.ShowRefusal(Translate("Il livello attivo è nascosto o bloccato"));
        return;
    }
    const uint8_t from = FContext.ActiveCel().GetPixel(P.X, P.Y);
    const uint8_t to = FContext.ColorFor(P.Button);
    if (from == to) return;

    // Every patch is built before any runs, so linked cels patched once per frame all see
    // the same before pixels.
    const std::string description = GetName();
    auto composite = std::make_unique<TCompositeCommand>(description);
    const auto add = [&](int32_t ALayer, int32_t AFrame) {
        if (auto patch = ReplaceInCel(FContext, ALayer, AFrame, from, to, description)) composite->Add(std::move(patch));
    };
    const int32_t firstFrame = scope == kScopeAllFrames ? 0 : FContext.FrameIndex();
    const int32_t lastFrame = scope == kScopeAllFrames ? document->FrameCount() - 1 : FContext.FrameIndex();
    for (int32_t frame = firstFrame; frame <= lastFrame; ++frame) {
        if (scope == kScopeLayer) {
            add(activeLayer, frame);
            continue;
        }
        for (int32_t layer = 0; layer < document->LayerCount(); ++layer)
            if (FContext.CanEditLayer(layer) && document->GetLayer(layer).IsColor()) add(layer, frame);
    }
    if (composite->Count() > 0) FContext.ExecuteCommand(std::move(composite));
}

} // namespace qm
