/*
 * Configures the magic wand with contiguous on and layer sampling, then removes those two options
 * from the shown list. Presses only reach the wand while isometric mode is active.
 */
#include "tools/UFaceSelectTool.h"

#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TFaceSelectTool::TFaceSelectTool(TToolContext& AContext)
    : TMagicWandTool(AContext, "face-select", TrNoop("Selezione di faccia"))
{
    // The values are set before TakeOption so that the removed options still hold them when the
    // wand reads them.
    FContiguous->SetAsBoolean(true);
    FSample->SetValue(0);
    FFixedContiguous = TakeOption(FContiguous);
    FFixedSample = TakeOption(FSample);
}

TFaceSelectTool::~TFaceSelectTool() = default;

void TFaceSelectTool::PointerDown(const TToolPointer& P)
{
    if (FContext.IsoActive())
        TMagicWandTool::PointerDown(P);
    else
        FContext.ShowRefusal(Translate("La selezione di faccia funziona con la modalità isometrica attiva (menu Vista)"),
                             [](const TToolContext& AContext) { return !AContext.IsoActive(); });
}

} // namespace qm
