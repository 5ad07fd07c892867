#pragma once
// The isometric solid tools: a block, a cylinder and one tool per architectural shape. The user
// drags the footprint on the ground plane at the context's level and sets the height with an
// option (or Up and Down during the drag); every visible pixel of the solid receives the face
// colour of the face seen there. The button of the drag plays no part in the colours.

#include <vector>

#include "algorithms/UIsoShapes.h"
#include "tools/UIsoDragTool.h"

namespace qm {

class TIsoBlockTool final : public TIsoDragTool {
public:
    explicit TIsoBlockTool(TToolContext& AContext);

protected:
    TIsoPlane DragPlane() const override { return TIsoPlane::Top; }
    void DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers) override;
    std::vector<TIsoSolid> BuildSolids(const TPoint& AStart, const TPoint& AEnd) const override;

private:
    TToolOption* FOutline;
};

// The drag starts at the centre cell; the radius reaches the outer edge of the end cell along
// the farther axis. With the Left face colour in a palette group the wall is shaded in bands of
// that group's colours, brightest at the left silhouette.
class TIsoCylinderTool final : public TIsoDragTool {
public:
    explicit TIsoCylinderTool(TToolContext& AContext);

protected:
    TIsoPlane DragPlane() const override { return TIsoPlane::Top; }
    void DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers) override;
    std::vector<TIsoSolid> BuildSolids(const TPoint& AStart, const TPoint& AEnd) const override;
};

// One instance per shape of the catalogue; its identifier and name are the shape's.
class TIsoShapeTool final : public TIsoDragTool {
public:
    TIsoShapeTool(TToolContext& AContext, TIsoShape AShape);

    TIsoShape Shape() const { return FShape; }

protected:
    TIsoPlane DragPlane() const override { return TIsoPlane::Top; }
    void DrawShape(const TPoint& AStart, const TPoint& AEnd, TToolModifiers AModifiers) override;
    std::vector<TIsoSolid> BuildSolids(const TPoint& AStart, const TPoint& AEnd) const override;

private:
    TIsoShape FShape;
    // Null when the shape has no such option: steps only for the stairs, the direction only
    // for oriented shapes.
    TToolOption* FSteps = nullptr;
    TToolOption* FDirection = nullptr;
    TToolOption* FOutline = nullptr;
};

} // namespace qm
