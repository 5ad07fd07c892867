/*
 * Constructs the pan and zoom view tools with their ids and translatable names, and gives the zoom
 * tool its single key hint, Alt to zoom out.
 */
#include "tools/UViewTools.h"

#include "model/ULocalization.h"

namespace qm {

THandTool::THandTool(TToolContext& AContext) : TToolBase(AContext, "hand", TrNoop("Mano")) {}

TZoomTool::TZoomTool(TToolContext& AContext) : TToolBase(AContext, "zoom", TrNoop("Zoom")) {}

std::vector<TToolKeyHint> TZoomTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Alt"), TrNoop("riduci"))};
}

} // namespace qm
