#pragma once
// The rectangle tool: the dragged box itself, outline or filled; Shift makes it a square,
// Ctrl draws it from the centre.

#include "tools/UShapeTool.h"

namespace qm {

class TRectangleTool final : public TBoxShapeTool {
public:
    explicit TRectangleTool(TToolContext& AContext);

protected:
    void RasterFilled(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot) const override
    {
        RasterRectFilled(X0, Y0, X1, Y1, APlot);
    }
    void RasterOutline(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TPlotProc& APlot) const override
    {
        RasterRectOutline(X0, Y0, X1, Y1, APlot);
    }
};

} // namespace qm
