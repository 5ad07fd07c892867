/*
 * Fills the working copy with a dithered gradient from the pressing button's colour to the other
 * button's. The start is fixed at the press and the end follows the pointer. The whole image is
 * rendered again from scratch on the press, on every move and on the release. One edit is opened
 * at the press and either committed at the release or cancelled by Escape or Cancel. Each row is
 * computed into a buffer by DitherGradientRow and then written as runs of equal index.
 */
#include "tools/UGradientTool.h"

#include <vector>

#include "algorithms/UDitherGradient.h"
#include "model/ULocalization.h"
#include "tools/UToolContext.h"

namespace qm {

TGradientTool::TGradientTool(TToolContext& AContext) : TToolBase(AContext, "gradient", TrNoop("Gradiente a dithering"))
{
    FShape = AddOption(TToolOption::CreateChoice("shape", TrNoop("Forma"), {TrNoop("Lineare"), TrNoop("Radiale")}, 0));
    FMatrix = AddOption(TToolOption::CreateChoice(
        "matrix", TrNoop("Matrice"), {TrNoop("Bayer 2×2"), TrNoop("Bayer 4×4"), TrNoop("Bayer 8×8")}, 1));
}

void TGradientTool::PointerDown(const TToolPointer& P)
{
    // Both checks must pass. Otherwise FDown stays false and every later event is ignored.
    if (!FContext.RequireColorLayer() || !FContext.BeginEdit(P.Point(), true)) return;
    FDown = true;
    FStart = P.Point();
    FButton = P.Button;
    Render(P.Point());
}

void TGradientTool::PointerMove(const TToolPointer& P)
{
    if (FDown) Render(P.Point());
}

void TGradientTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    Render(P.Point());
    FDown = false;
    FContext.CommitEdit(GetName());
}

bool TGradientTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (!FDown || AKey != ToolKeys::Escape) return false;
    Cancel();
    return true;
}

void TGradientTool::Cancel()
{
    FDown = false;
    FContext.CancelEdit();
    TToolBase::Cancel();
}

void TGradientTool::Render(const TPoint& AEnd)
{
    const TPixelBuffer* working = FContext.Working();
    if (working == nullptr) return;
    // The colours are read again on every render, so the blend always uses the buttons' current
    // colours.
    const uint8_t from = FContext.ColorFor(FButton);
    const uint8_t to = FContext.ColorFor(OtherButton(FButton));
    const TGradientShape shape = FShape->Value() == 1 ? TGradientShape::Radial : TGradientShape::Linear;
    const int32_t width = working->Width();
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < working->Height(); ++y) {
        DitherGradientRow(shape, FStart, AEnd, FMatrix->Value() + 1, y, from, to, row.data(), width);
        // Runs of one colour go through PlotSpan, which writes exactly as Plot would pixel by
        // pixel, left to right, and fills a row directly when no per-pixel mapping is active.
        for (int32_t x = 0; x < width;) {
            int32_t end = x;
            while (end + 1 < width && row[static_cast<size_t>(end + 1)] == row[static_cast<size_t>(x)]) ++end;
            FContext.PlotSpan(y, x, end, row[static_cast<size_t>(x)]);
            // Continues right after the run, so each pixel of the row is written exactly once.
            x = end + 1;
        }
    }
    FContext.FlushPreview();
}

} // namespace qm
