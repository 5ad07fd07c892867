/*
 * Runs one shape per drag: the press opens an edit on the context, and each event restores the
 * previous preview, applies the modifier constraint, draws again and flushes. The release commits
 * the edit under the tool's name. TBoxShapeTool draws through a byte mask over the reachable part
 * of the box: RasterFilled and RasterOutline mark cells, the thickness splits them into outline
 * and interior, and the mode picks what is plotted in which colour.
 */
#include "tools/UShapeTool.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm {

namespace {

// Cell states of the box mask.
constexpr uint8_t kUntouched = 0;
// kMarked is a passing state that tells the inset fill apart from the outline before it becomes
// kInterior.
constexpr uint8_t kOutline = 1;
constexpr uint8_t kInterior = 2;
constexpr uint8_t kMarked = 3;

} // namespace

// ---- TShapeTool -------------------------------------------------------------------------

void TShapeTool::PointerDown(const TToolPointer& P)
{
    // A refused edit starts no drag, so the moves and the release of this press are ignored.
    if (!FContext.BeginEdit(P.Point())) return;
    FDown = true;
    FStart = P.Point();
    // The button is kept for the whole drag, so the colours follow the press and not later events.
    FButton = P.Button;
    Redraw(P);
}

void TShapeTool::PointerMove(const TToolPointer& P)
{
    if (FDown) Redraw(P);
}

void TShapeTool::PointerUp(const TToolPointer& P)
{
    if (!FDown) return;
    // The release point is drawn once more before the commit, so the committed shape is the last
    // preview.
    Redraw(P);
    FDown = false;
    FContext.CommitEdit(GetName());
}

bool TShapeTool::KeyDown(uint16_t AKey, TToolModifiers)
{
    if (!FDown || AKey != ToolKeys::Escape) return false;
    Cancel();
    return true;
}

void TShapeTool::Cancel()
{
    FDown = false;
    TToolBase::Cancel();
}

void TShapeTool::Constrain(int32_t&, int32_t&, int32_t&, int32_t&, TToolModifiers) const {}

void TShapeTool::PlotShapePixel(int32_t X, int32_t Y, uint8_t AIndex) { FContext.Plot(X, Y, AIndex, false); }

void TShapeTool::Redraw(const TToolPointer& P)
{
    // Restoring first removes the previous preview's pixels, so shrinking the box leaves no trace.
    FContext.RestoreDirty();
    int32_t x0 = FStart.X, y0 = FStart.Y, x1 = P.X, y1 = P.Y;
    // The modifiers of this very event: pressing Shift or Ctrl mid-drag shows at the next move.
    Constrain(x0, y0, x1, y1, P.Modifiers);
    DrawShape(x0, y0, x1, y1, FButton);
    FContext.FlushPreview();
}

// ---- TBoxShapeTool ----------------------------------------------------------------------

TBoxShapeTool::TBoxShapeTool(TToolContext& AContext, std::string AId, std::string AName)
    : TShapeTool(AContext, std::move(AId), std::move(AName))
{
    FMode = AddOption(TToolOption::CreateChoice(
        "mode", TrNoop("Modalità"), {TrNoop("Contorno"), TrNoop("Pieno"), TrNoop("Contorno e riempimento")}, 0));
    FThickness = AddOption(TToolOption::CreateNumber("thickness", TrNoop("Spessore"), 1, 64, 1));
}

std::vector<TToolKeyHint> TBoxShapeTool::GetKeyHints() const
{
    return {TToolKeyHint::Create(TrNoop("Maiusc"), TrNoop("quadrato o cerchio")),
            TToolKeyHint::Create(TrNoop("Ctrl"), TrNoop("dal centro"))};
}

void TBoxShapeTool::Constrain(int32_t& X0, int32_t& Y0, int32_t& X1, int32_t& Y1, TToolModifiers AModifiers) const
{
    if (AModifiers.Contains(TToolModifier::Shift)) ConstrainSquare(X0, Y0, X1, Y1);
    if (AModifiers.Contains(TToolModifier::Ctrl)) {
        // Press (10,10), pointer (14,12): Ctrl makes the start (6,8), giving a box from 6 to 14
        // and from 8 to 12 around the press.
        X0 = 2 * X0 - X1;
        Y0 = 2 * Y0 - Y1;
    }
}

TRect TBoxShapeTool::ReachableArea() const
{
    constexpr int32_t low = std::numeric_limits<int32_t>::min();
    constexpr int32_t high = std::numeric_limits<int32_t>::max();
    const TPixelBuffer* working = FContext.Working();
    const TSpriteDocument* document = FContext.Document();
    // An empty area makes DrawShape plot nothing.
    if (working == nullptr || document == nullptr) return {};
    const bool sheet = document->Sheet().IsSheet();
    if ((sheet && FContext.WrapTiles()) || (!sheet && (FContext.WrapCanvasX() || FContext.WrapCanvasY())))
        return {low, low, high, high};
    const int32_t width = working->Width();
    const int32_t height = working->Height();
    TRect area{0, 0, width, height};
    const TSymmetryMode symmetry = FContext.Symmetry();
    // A mirrored pixel x lands on AxisX2 - x - 1, inside the canvas for x in
    // [AxisX2 - width, AxisX2); likewise for rows.
    if (symmetry == TSymmetryMode::Vertical || symmetry == TSymmetryMode::Both) {
        // Width 32 with AxisX2 40 keeps 0..40, as x 39 mirrors to 0. AxisX2 20 widens it to
        // -12..32, as -12 mirrors to 31.
        area.Left = std::min(area.Left, FContext.AxisX2() - width);
        area.Right = std::max(area.Right, FContext.AxisX2());
    }
    if (symmetry == TSymmetryMode::Horizontal || symmetry == TSymmetryMode::Both) {
        area.Top = std::min(area.Top, FContext.AxisY2() - height);
        area.Bottom = std::max(area.Bottom, FContext.AxisY2());
    }
    return area;
}

void TBoxShapeTool::DrawShape(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TPointerButton AButton)
{
    const int64_t left = std::min(X0, X1);
    const int64_t top = std::min(Y0, Y1);
    // The extents are 64-bit because corners at both ends of the int32 range would overflow a
    // 32-bit width.
    const int64_t boxWidth = std::llabs(static_cast<int64_t>(X1) - X0) + 1;
    const int64_t boxHeight = std::llabs(static_cast<int64_t>(Y1) - Y0) + 1;
    const int64_t thickness = FThickness->Value();

    // The mask covers only the part of the box whose pixels can reach the working copy: the
    // cells are independent of each other, so a box dragged far beyond the canvas costs no
    // more memory than the canvas, and what is plotted stays the same.
    const TRect reach = ReachableArea();
    const int64_t clipLeft = std::max<int64_t>(left, reach.Left);
    const int64_t clipTop = std::max<int64_t>(top, reach.Top);
    const int64_t clipRight = std::min<int64_t>(left + boxWidth, reach.Right);
    const int64_t clipBottom = std::min<int64_t>(top + boxHeight, reach.Bottom);
    // A box wholly outside the reachable area draws nothing.
    if (clipRight <= clipLeft || clipBottom <= clipTop) return;
    const int64_t cols = clipRight - clipLeft;
    const int64_t rows = clipBottom - clipTop;
    std::vector<uint8_t> mask(static_cast<size_t>(cols * rows), kUntouched);
    // Cells outside the clipped box have no storage, so the raster callbacks drop them.
    const auto cell = [&](int32_t X, int32_t Y) -> uint8_t* {
        if (X < clipLeft || X >= clipRight || Y < clipTop || Y >= clipBottom) return nullptr;
        return &mask[static_cast<size_t>((Y - clipTop) * cols + (X - clipLeft))];
    };
    const auto replaceAll = [&mask](uint8_t AFrom, uint8_t ATo) { std::replace(mask.begin(), mask.end(), AFrom, ATo); };

    // First pass: every cell of the filled shape starts as outline.
    RasterFilled(X0, Y0, X1, Y1, [&](int32_t X, int32_t Y) {
        if (uint8_t* c = cell(X, Y)) *c = kOutline;
    });
    if (thickness == 1) {
        // With thickness 1 the whole fill becomes interior, and the one-pixel outline is then
        // marked over it.
        replaceAll(kOutline, kInterior);
        RasterOutline(X0, Y0, X1, Y1, [&](int32_t X, int32_t Y) {
            if (uint8_t* c = cell(X, Y)) *c = kOutline;
        });
    } else if (boxWidth > 2 * thickness && boxHeight > 2 * thickness) {
        // The inset box lies inside the dragged one, so its corners fit 32 bits.
        const auto narrow = [](int64_t AValue) { return static_cast<int32_t>(AValue); };
        // Filling the box inset by the thickness turns those outline cells into interior, leaving
        // a ring. A 10 by 10 box with thickness 3 keeps a 3-pixel ring around a 4 by 4 inset. A
        // box too small for an inset stays outline throughout.
        RasterFilled(narrow(left + thickness), narrow(top + thickness), narrow(left + boxWidth - thickness - 1),
                     narrow(top + boxHeight - thickness - 1), [&](int32_t X, int32_t Y) {
                         uint8_t* c = cell(X, Y);
                         if (c != nullptr && *c == kOutline) *c = kMarked;
                     });
        replaceAll(kMarked, kInterior);
    }

    // The outline takes the pressed button's colour and the fill the other button's.
    const uint8_t outlineIndex = FContext.ColorFor(AButton);
    const uint8_t fillIndex = FContext.ColorFor(OtherButton(AButton));
    const int32_t mode = FMode->Value();
    for (int64_t row = 0; row < rows; ++row) {
        const uint8_t* line = &mask[static_cast<size_t>(row * cols)];
        const int32_t y = static_cast<int32_t>(clipTop + row);
        for (int64_t col = 0; col < cols; ++col) {
            const int32_t x = static_cast<int32_t>(clipLeft + col);
            // Mode 0 plots outline cells only, mode 1 paints interior cells in the outline colour
            // and mode 2 in the fill colour. Untouched cells are never plotted.
            if (line[col] == kOutline)
                PlotShapePixel(x, y, outlineIndex);
            else if (line[col] == kInterior && mode == 1)
                PlotShapePixel(x, y, outlineIndex);
            else if (line[col] == kInterior && mode == 2)
                PlotShapePixel(x, y, fillIndex);
        }
    }
}

} // namespace qm
