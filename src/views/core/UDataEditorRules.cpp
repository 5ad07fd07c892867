#include "views/core/UDataEditorRules.h"

#include "model/UFrameData.h"
#include "model/ULocalization.h"

#include <algorithm>

namespace qm {

TDataEditorState DataEditorState(const TFrameData* AData, const TFrameDataRef& ASelection)
{
    TDataEditorState state;
    const auto index = static_cast<size_t>(ASelection.Index);
    const bool box = AData && !ASelection.IsNone() && ASelection.Kind == TFrameDataKind::Box &&
                     index < AData->Boxes().size();
    const bool point = AData && !ASelection.IsNone() && ASelection.Kind == TFrameDataKind::Point &&
                       index < AData->Points().size();
    if (!box && !point) {
        state.Caption = Translate("Scegli un rettangolo o un punto con lo strumento Dati di gioco");
        return state;
    }
    if (box) {
        const TFrameBox& element = AData->Boxes()[index];
        state.Caption = element.TypeName + " · " + Translate("posizione e dimensione");
        state.Rect = element.Rect;
    } else {
        const TFramePoint& element = AData->Points()[index];
        state.Caption = element.TypeName + " · " + Translate("posizione");
        state.Rect = TRect{element.Pos.X, element.Pos.Y, element.Pos.X + 1, element.Pos.Y + 1};
    }
    state.CaptionHeight = 22;
    state.ShowPosition = true;
    state.ShowSize = box;
    state.EditorHeight = box ? 78 : 50;
    return state;
}

void ApplyDataCoordinates(TFrameData& AData, const TFrameDataRef& ASelection, int32_t X, int32_t Y, int32_t W,
                          int32_t H, int32_t AWidth, int32_t AHeight)
{
    if (ASelection.IsNone()) return;
    const auto index = static_cast<size_t>(ASelection.Index);
    W = std::max(1, W);
    H = std::max(1, H);
    if (ASelection.Kind == TFrameDataKind::Box && index < AData.Boxes().size()) {
        TRect& rect = AData.Boxes()[index].Rect;
        rect.Left = std::clamp(X, 0, std::max(0, AWidth - 1));
        rect.Top = std::clamp(Y, 0, std::max(0, AHeight - 1));
        rect.Right = static_cast<int32_t>(std::min<int64_t>(int64_t{rect.Left} + W, AWidth));
        rect.Bottom = static_cast<int32_t>(std::min<int64_t>(int64_t{rect.Top} + H, AHeight));
    } else if (ASelection.Kind == TFrameDataKind::Point && index < AData.Points().size()) {
        AData.Points()[index].Pos = TPoint{std::clamp(X, 0, std::max(0, AWidth)), std::clamp(Y, 0, std::max(0, AHeight))};
    }
}

} // namespace qm
