#pragma once
// The flat isometric drag tools: a rectangle, an ellipse and a base tile drawn on the current
// isometric plane over the dragged cells (both corner cells included).

#include "tools/UIsoDragTool.h"

namespace qm {

// Mode 0 outline, 1 filled, 2 filled in the other colour with the outline in the button's.
class TIsoRectTool final : public TIsoDragTool {
public:
    explicit TIsoRectTool(TToolContext& AContext);

protected:
    void DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers) override;

private:
    TToolOption* FMode;
};

// Mode 0 outline, 1 filled; Shift makes a circle with the larger radius.
class TIsoEllipseTool final : public TIsoDragTool {
public:
    explicit TIsoEllipseTool(TToolContext& AContext);
    std::vector<TToolKeyHint> GetKeyHints() const override;

protected:
    void DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers) override;

private:
    TToolOption* FMode;
};

// Filled in the button's colour, with the border in the other colour when "outline" is on.
class TIsoTileTool final : public TIsoDragTool {
public:
    explicit TIsoTileTool(TToolContext& AContext);

protected:
    void DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers) override;

private:
    TToolOption* FOutline;
};

} // namespace qm
