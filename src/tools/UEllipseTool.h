#pragma once
// The ellipse tool: the ellipse inscribed in the dragged box; Shift makes it a circle, Ctrl
// draws it from the centre.

#include "tools/UShapeTool.h"

namespace qm {

class TEllipseTool final : public TBoxShapeTool {
public:
    explicit TEllipseTool(TToolContext& AContext);

protected:
    void RasterFilled(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot) const override
    {
        RasterEllipseFilled(X0, Y0, X1, Y1, APlot);
    }
    void RasterOutline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot) const override
    {
        RasterEllipseOutline(X0, Y0, X1, Y1, APlot);
    }
};

} // namespace qm
