/*
 * Constructs the eraser, the freehand tool that always paints index 0.
 */
#include "tools/UEraserTool.h"

#include "model/ULocalization.h"

namespace qm {

TEraserTool::TEraserTool(TToolContext& AContext) : TFreehandTool(AContext, "eraser", TrNoop("Gomma")) {}

} // namespace qm
