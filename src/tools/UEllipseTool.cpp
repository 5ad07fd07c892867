/*
 * Constructs the ellipse tool; its drawing comes from the box-shape base.
 */
#include "tools/UEllipseTool.h"

#include "model/ULocalization.h"

namespace qm {

TEllipseTool::TEllipseTool(TToolContext& AContext) : TBoxShapeTool(AContext, "ellipse", TrNoop("Ellisse")) {}

} // namespace qm
