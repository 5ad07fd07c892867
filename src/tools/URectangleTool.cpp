#include "tools/URectangleTool.h"

#include "model/ULocalization.h"

namespace qm {

TRectangleTool::TRectangleTool(TToolContext& AContext) : TBoxShapeTool(AContext, "rectangle", TrNoop("Rettangolo")) {}

} // namespace qm
