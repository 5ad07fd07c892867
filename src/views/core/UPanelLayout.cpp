#include "views/core/UPanelLayout.h"

#include <algorithm>

#include "model/ULocalization.h"

namespace qm {

TPanelOrder DefaultPanelOrder()
{
    return {"preview", "colors", "map-tiles", "terrains", "tile", "font",
            "directions", "frame-data", "layers", "palette", "groups"};
}

TPanelDrop FindPanelDrop(const std::vector<TPanelSlot>& ASlots, double APointY)
{
    TPanelDrop drop;
    const TPanelSlot* last = nullptr;
    for (const TPanelSlot& slot : ASlots) {
        if (!slot.Candidate) continue;
        last = &slot;
        if (slot.Y + slot.Height / 2 > APointY) {
            drop.Neighbor = slot.Id;
            drop.After = false;
            drop.LineY = slot.Y - slot.MarginTop - 5;
            return drop;
        }
    }
    if (last) {
        drop.Neighbor = last->Id;
        drop.After = true;
        drop.LineY = last->Y + last->Height + 3;
    }
    return drop;
}

std::optional<TPanelOrder> MovePanelByStep(const TPanelOrder& AOrder, const std::vector<std::string>& ASiblings,
                                           const std::string& AId, int ADelta)
{
    const auto it = std::find(ASiblings.begin(), ASiblings.end(), AId);
    if (it == ASiblings.end()) return std::nullopt;
    const auto target = static_cast<long>(it - ASiblings.begin()) + ADelta;
    if (target < 0 || target >= static_cast<long>(ASiblings.size())) return std::nullopt;
    return MovePanelInOrder(AOrder, AId, ASiblings[static_cast<size_t>(target)], ADelta > 0);
}

std::vector<TToolKeyHint> StatusKeyHints(const ITool* ATool, bool AMapMode, bool AHasAltTool, bool ASnapOn)
{
    if (!ATool) return {};
    std::vector<TToolKeyHint> hints = ATool->GetKeyHints();
    if (!AMapMode && ATool->GetWritesPixels() && AHasAltTool)
        hints.push_back(TToolKeyHint::Create(TrNoop("Alt"), TrNoop("contagocce")));
    if (!AMapMode && ASnapOn && ATool->GetViewAction() == TToolViewAction::None)
        hints.push_back(TToolKeyHint::Create(TrNoop("S"), TrNoop("senza aggancio")));
    return hints;
}

std::string KeyHintsText(const std::vector<TToolKeyHint>& AHints)
{
    std::string text;
    for (const TToolKeyHint& hint : AHints) {
        if (!text.empty()) text += "  \u00B7  ";
        text += Translate(hint.Keys) + ": " + Translate(hint.Action);
    }
    return text;
}

} // namespace qm
