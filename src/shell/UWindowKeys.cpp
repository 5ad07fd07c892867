/*
 * Turns a key press in the main window into a decision without acting on it. The rules are tried
 * in a fixed order and the first match wins. HandlesKey and HandlesChar tell whether the key event
 * or the typed-character event is consumed. Alongside this, it decides key releases, steps palette
 * indexes, and builds the pointer and zoom status texts.
 */
#include "shell/UWindowKeys.h"

#include <algorithm>

#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

bool IsArrow(uint16_t AKey)
{
    return AKey == WindowKeys::Left || AKey == WindowKeys::Up || AKey == WindowKeys::Right || AKey == WindowKeys::Down;
}

// The helper sets only the command and the two consume flags; every other field keeps its default.
TWindowKeyDecision Decision(TWindowKeyCommand ACommand, bool AKey, bool AChar)
{
    TWindowKeyDecision result;
    result.Command = ACommand;
    result.HandlesKey = AKey;
    result.HandlesChar = AChar;
    return result;
}

} // namespace

TWindowKeyDecision DecideWindowKeyDown(uint16_t AKey, char32_t AChar, TToolModifiers AShift,
                                       const TWindowKeyState& AState)
{
    using enum TWindowKeyCommand;
    const bool shift = AShift.Contains(TToolModifier::Shift);
    const bool ctrl = AShift.Contains(TToolModifier::Ctrl);
    const bool alt = AShift.Contains(TToolModifier::Alt);
    // This holds for Shift alone and also for no modifier at all.
    const bool onlyShift = !ctrl && !alt;
    const bool none = AShift.IsEmpty();

    // 1. Focus cycling works everywhere, text fields included.
    if (AKey == WindowKeys::F6 && onlyShift) {
        // F6 steps forward and Shift+F6 steps back.
        TWindowKeyDecision result = Decision(FocusArea, true, false);
        result.Step = shift ? -1 : 1;
        return result;
    }
    // 2. Text fields keep every other key; a number field leaves Alt with an arrow to the frames.
    if (AState.InTextField && !(AState.InNumberField && alt && IsArrow(AKey))) return {};
    // 3. Space panning.
    if (AKey == WindowKeys::Space || AChar == U' ') return Decision(SpacePan, true, true);
    // 4. Alt with an arrow: frame moves, or with Ctrl the frame's content by one pixel.
    if (alt && IsArrow(AKey)) {
        // With Ctrl as well, DX and DY are each -1, 0 or 1. For example, Ctrl+Alt+Up gives DX 0
        // and DY -1. Alt+Up or Alt+Down without Ctrl is consumed as Swallow.
        if (ctrl) {
            TWindowKeyDecision result = Decision(ShiftFrame, true, false);
            result.DX = AKey == WindowKeys::Left ? -1 : AKey == WindowKeys::Right ? 1 : 0;
            result.DY = AKey == WindowKeys::Up ? -1 : AKey == WindowKeys::Down ? 1 : 0;
            return result;
        }
        if (AKey == WindowKeys::Left) return Decision(PreviousFrame, true, false);
        if (AKey == WindowKeys::Right) return Decision(NextFrame, true, false);
        return Decision(Swallow, true, false);
    }
    // 5. Keys of the active tool.
    if ((AKey == WindowKeys::Enter || AKey == WindowKeys::Escape || IsArrow(AKey)) && onlyShift)
        return Decision(ToolKey, true, false);
    // 6. Delete clears the selection's content.
    if (AKey == WindowKeys::Delete && none) return Decision(ClearSelection, true, false);
    // 7. Colour steps, whatever the modifiers.
    {
        // This matches the typed character rather than the key, so it works on any layout that
        // produces these characters. ';', ':', '{' and '}' act on the secondary button. A Step
        // still at zero means no colour character matched, and the rules go on.
        TWindowKeyDecision result = Decision(StepColor, false, true);
        switch (AChar) {
        case U',': case U'[': result.Step = -1; break;
        case U'.': case U']': result.Step = 1; break;
        case U';': case U'{': result.Step = -1; result.Button = TPointerButton::Secondary; break;
        case U':': case U'}': result.Step = 1; result.Button = TPointerButton::Secondary; break;
        default: break;
        }
        if (result.Step != 0) return result;
    }
    // 8. Isometric level.
    if ((AKey == WindowKeys::PageUp || AKey == WindowKeys::PageDown) && none && AState.IsoGrid) {
        // PageUp raises the level by one and PageDown lowers it. This needs no modifiers and the
        // isometric grid turned on.
        TWindowKeyDecision result = Decision(IsoLevel, true, false);
        result.Step = AKey == WindowKeys::PageUp ? 1 : -1;
        return result;
    }
    // 9. The rest needs a typed character without Alt or Ctrl.
    if (AChar == 0 || ctrl || alt) return {};
    // 10. Holding S suspends snapping.
    if ((AChar == U'S' || AChar == U's') && none) return Decision(SuspendSnap, false, true);
    // 11. N cycles the drawing plane on the isometric grid.
    if ((AChar == U'N' || AChar == U'n') && none && AState.IsoGrid) return Decision(CyclePlane, false, true);
    // 12. Zoom and colour swap, Shift allowed.
    if (AChar == U'+' || AChar == U'=') return Decision(ZoomIn, false, true);
    if (AChar == U'-') return Decision(ZoomOut, false, true);
    if (AChar == U'X' || AChar == U'x') return Decision(SwapColors, false, true);
    // 13. A tool's shortcut letter.
    TWindowKeyDecision result = Decision(ToolShortcut, false, true);
    // Lower-case letters are folded to upper case. Any other character, digits and punctuation
    // included, passes unchanged, so every remaining character without Ctrl or Alt gives
    // ToolShortcut.
    result.Letter = (AChar >= U'a' && AChar <= U'z') ? AChar - U'a' + U'A' : AChar;
    return result;
}

TWindowKeyUp DecideWindowKeyUp(uint16_t AKey, char32_t AChar)
{
    TWindowKeyUp result;
    // Either the key code or the typed character is enough to end the action.
    result.EndSpacePan = AKey == WindowKeys::Space || AChar == U' ';
    result.EndSnapSuspension = AKey == WindowKeys::S || AChar == U'S' || AChar == U's';
    return result;
}

// The upper bound is APaletteCount capped at 255. With 16 colours, 15 + 1 gives 16 and 16 + 1
// stays 16, while 0 - 1 gives 0.
uint8_t SteppedColorIndex(int32_t ACurrent, int32_t AStep, int32_t APaletteCount)
{
    const int32_t top = std::clamp(APaletteCount, 0, 255);
    return static_cast<uint8_t>(std::clamp(ACurrent + AStep, 0, top));
}

// The status is empty when the pointer is outside or there is no document. A sheet cell comes
// first. A font glyph is shown only when the font has at least that many glyphs. Otherwise the
// isometric cell at AIsoLevel is shown, or else the bare coordinates.
TPointerStatus PointerStatusText(const TSpriteDocument* ADocument, int32_t X, int32_t Y, bool AInside,
                                 int32_t AIsoLevel)
{
    TPointerStatus status;
    if (!AInside || !ADocument) return status;
    const TSheetLayout& sheet = ADocument->Sheet();
    int32_t c = -1, r = -1;
    const bool overCell = sheet.CellAt(X, Y, c, r);
    if (overCell) {
        // Cells are numbered row by row: with 8 columns, column 3 of row 2 is cell 19.
        status.SheetCell = r * sheet.Columns + c;
        status.Column = c;
        status.Row = r;
    }
    if (overCell && ADocument->IsTileset()) {
        status.OverTilesetCell = true;
        status.Text = TranslateFmt("x %d · y %d   tile %d, %d", X, Y, c, r);
    } else if (overCell) {
        const TBitmapFont* font = ADocument->Font();
        if (font && font->Count() > status.SheetCell) {
            const int32_t code = font->GetGlyph(status.SheetCell).CodePoint;
            status.Text = TranslateFmt("x %d · y %d   carattere %s %s (cella %d)", X, Y, CodePointToString(code),
                                       CodePointLabel(code), status.SheetCell);
        } else {
            // Columns and rows are shown from 1 here, while tileset cells above are shown from 0.
            status.Text = TranslateFmt("x %d · y %d   cella %d (colonna %d, riga %d)", X, Y, status.SheetCell, c + 1,
                                       r + 1);
        }
    } else if (ADocument->Grids().IsoEnabled) {
        const TPoint cell = ADocument->Grids().Iso.PixelToCell(X, Y, AIsoLevel);
        status.Text = TranslateFmt("x %d · y %d   cella %d, %d · liv. %d", X, Y, cell.X, cell.Y, AIsoLevel);
    } else {
        status.Text = TranslateFmt("x %d · y %d", X, Y);
    }
    return status;
}

// For example, -4 shows "1/4×" and 3 shows "3×".
std::string ZoomStatusText(int32_t AZoom)
{
    // Reduced zooms are kept as -N for 1/N.
    if (AZoom <= -2) return TranslateFmt("1/%d×", -AZoom);
    return TranslateFmt("%d×", AZoom);
}

} // namespace qm
