/*
 * Paints a cast shadow in one click. It first checks iso mode, a non-empty selection and an
 * editable active layer. It then copies the active cel and, for each step from 1 to the length
 * option, shifts every selected pixel by the light's offset for that step onto the copy. The
 * difference between the cel and the copy becomes a single cel patch command run through the
 * context, so the whole shadow is one undo step.
 */
#include "tools/UIsoShadowTool.h"

#include <memory>

#include "model/UCelPatchCommand.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

TIsoShadowTool::TIsoShadowTool(TToolContext& AContext)
    : TIsoToolBase(AContext, "iso-shadow", TrNoop("Ombra proiettata"))
{
    FLength = AddOption(TToolOption::CreateNumber("length", TrNoop("Lunghezza"), 1, 32, 2));
}

void TIsoShadowTool::PointerDown(const TToolPointer& P)
{
    if (!RequireIso()) return;
    TSpriteDocument& document = *FContext.Document();
    const TSelection& selection = document.Selection();
    if (selection.IsEmpty()) {
        FContext.ShowRefusal(Translate("Seleziona prima la sagoma che fa ombra (per esempio con la bacchetta magica)"),
                             [](const TToolContext& AContext) {
                                 return AContext.Document() && AContext.Document()->Selection().IsEmpty();
                             });
        return;
    }
    const int32_t layer = FContext.LayerIndex();
    if (!FContext.CanEditLayer(layer)) {
        FContext.ShowRefusal(Translate("Il livello attivo è nascosto o bloccato"));
        return;
    }
    // The shadow colour follows the pressed button.
    const uint8_t index = FContext.ColorFor(P.Button);
    const TPixelBuffer& cel = FContext.ActiveCel();
    std::unique_ptr<TPixelBuffer> shadowed = cel.Clone();
    const TIsoGrid grid = IsoGrid();
    const TRect bounds = selection.Bounds();
    const TPixelBuffer& mask = selection.Mask();
    // Each step stamps the whole mask again at a farther offset; a length of 3 paints the union of
    // the copies at steps 1, 2 and 3.
    for (int32_t step = 1; step <= FLength->Value(); ++step) {
        const TPoint offset = ShadowOffset(grid, document.Grids().Light, step);
        // Sources and the shape test both read the selection mask, never the copy, so pixels
        // painted in one step never cast again in a later one.
        for (int32_t y = bounds.Top; y < bounds.Bottom; ++y) {
            const uint8_t* row = mask.RowData(y);
            const int32_t ty = y + offset.Y;
            // Rows shifted off the cel are skipped whole; columns are checked per pixel below.
            if (ty < 0 || ty >= cel.Height()) continue;
            const uint8_t* targetMask = mask.RowData(ty);
            uint8_t* target = shadowed->RowData(ty);
            for (int32_t x = bounds.Left; x < bounds.Right; ++x) {
                const int32_t tx = x + offset.X;
                // The shadow never falls on the selected shape itself.
                if (row[x] != 0 && tx >= 0 && tx < cel.Width() && targetMask[tx] == 0) target[tx] = index;
            }
        }
    }
    std::unique_ptr<ICommand> command =
        TCelPatchCommand::FromDiff(document, layer, FContext.FrameIndex(), cel, *shadowed, GetName());
    // When FromDiff returns no command, nothing is executed and no undo step is added.
    if (command) FContext.ExecuteCommand(std::move(command));
}

} // namespace qm
