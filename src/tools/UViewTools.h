#pragma once
// The two view tools: they exist so that panning and zooming can be chosen like any other
// tool. The canvas asks for the view action and pans or zooms itself; these tools receive no
// pointer calls for those gestures and never touch the document.

#include "tools/UToolBase.h"

namespace qm {

class THandTool final : public TToolBase {
public:
    explicit THandTool(TToolContext& AContext);

    TToolViewAction GetViewAction() const override { return TToolViewAction::Pan; }
    bool GetWritesPixels() const override { return false; }
};

// A click zooms one step in at the pointer; Alt or the secondary button zooms out.
class TZoomTool final : public TToolBase {
public:
    explicit TZoomTool(TToolContext& AContext);

    TToolViewAction GetViewAction() const override { return TToolViewAction::Zoom; }
    bool GetWritesPixels() const override { return false; }
    std::vector<TToolKeyHint> GetKeyHints() const override;
};

} // namespace qm
