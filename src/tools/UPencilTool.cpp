#include "tools/UPencilTool.h"

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TPencilTool::TPencilTool(TToolContext& AContext) : TFreehandTool(AContext, "pencil", TrNoop("Matita"))
{
    FPixelPerfect = AddOption(TToolOption::CreateToggle("pixelPerfect", TrNoop("Pixel-perfect"), true));
    FWriteMode = AddOption(TToolOption::CreateChoice("writeMode", TrNoop("Scrittura"),
                                                     {TrNoop("Sovrascrivi"), TrNoop("Solo su pixel pieni")}, 0));
}

uint8_t TPencilTool::IndexFor(TPointerButton AButton) const { return FContext.ColorFor(AButton); }

} // namespace qm
