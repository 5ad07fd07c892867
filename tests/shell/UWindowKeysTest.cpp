/*
 * Tests the window-level key logic. DecideWindowKeyDown takes a key code, the typed character, the
 * modifiers and a state (iso grid, text field, number field) and returns a command, with a step,
 * an offset, a pointer button or a letter, and flags saying whether the key or the character is
 * consumed. DecideWindowKeyUp ends space panning and snap suspension. The rest covers colour-index
 * stepping and the localised status texts for the pointer and zoom.
 */
#include <gtest/gtest.h>

#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UWindowKeys.h"

using namespace qm;

namespace {

using enum TWindowKeyCommand;
constexpr TToolModifiers kNone{};
constexpr TToolModifiers kShift{TToolModifier::Shift};
constexpr TToolModifiers kCtrl{TToolModifier::Ctrl};
constexpr TToolModifiers kAlt{TToolModifier::Alt};
constexpr TToolModifiers kCtrlAlt{TToolModifier::Ctrl, TToolModifier::Alt};
constexpr TToolModifiers kCtrlShift{TToolModifier::Ctrl, TToolModifier::Shift};

// The state carries only the iso-grid and text-field flags; number fields are tested through their
// own lambda.
TWindowKeyDecision Down(uint16_t AKey, char32_t AChar, TToolModifiers AShift, bool AIso = false, bool AText = false)
{
    TWindowKeyState state;
    state.IsoGrid = AIso;
    state.InTextField = AText;
    return DecideWindowKeyDown(AKey, AChar, AShift, state);
}

} // namespace

// Each row's key code, character, modifiers and iso flag give the expected command and step. A
// code of 0 means only the character is known: space, comma and the brackets are recognised by
// character alone. F6 steps +1 and Shift+F6 steps -1, while comma and '[' step -1 and ']' and '}'
// step +1 under any modifier. PageUp and PageDown act only with the iso grid on and no modifier.
// Unshifted S suspends snapping, but Shift+S is a tool shortcut. N cycles the plane only on an iso
// grid, and a letter key with no character decides nothing.
TEST(WindowKeysTest, KeyTableInOrder)
{
    struct TCase {
        uint16_t Key;
        char32_t Char;
        TToolModifiers Shift;
        bool Iso;
        TWindowKeyCommand Command;
        int32_t Step;
    };
    const TCase cases[] = {
        {WindowKeys::F6, 0, kNone, false, FocusArea, 1},
        {WindowKeys::F6, 0, kShift, false, FocusArea, -1},
        {WindowKeys::F6, 0, kCtrl, false, None, 0},
        {WindowKeys::Space, U' ', kNone, false, SpacePan, 0},
        {0, U' ', kShift, false, SpacePan, 0},
        {WindowKeys::Left, 0, kAlt, false, PreviousFrame, 0},
        {WindowKeys::Right, 0, kAlt, false, NextFrame, 0},
        {WindowKeys::Up, 0, kAlt, false, Swallow, 0},
        {WindowKeys::Enter, 0, kShift, false, ToolKey, 0},
        {WindowKeys::Escape, 0, kNone, false, ToolKey, 0},
        {WindowKeys::Down, 0, kNone, false, ToolKey, 0},
        {WindowKeys::Left, 0, kCtrl, false, None, 0},
        {WindowKeys::Delete, 0, kNone, false, ClearSelection, 0},
        {WindowKeys::Delete, 0, kShift, false, None, 0},
        {0, U',', kNone, false, StepColor, -1},
        {0, U'[', kCtrl, false, StepColor, -1},
        {0, U']', kAlt, false, StepColor, 1},
        {0, U'}', kShift, false, StepColor, 1},
        {WindowKeys::PageUp, 0, kNone, true, IsoLevel, 1},
        {WindowKeys::PageDown, 0, kNone, true, IsoLevel, -1},
        {WindowKeys::PageUp, 0, kNone, false, None, 0},
        {WindowKeys::PageUp, 0, kShift, true, None, 0},
        {WindowKeys::S, U's', kNone, false, SuspendSnap, 0},
        {WindowKeys::S, U'S', kNone, false, SuspendSnap, 0},
        {WindowKeys::S, U'S', kShift, false, ToolShortcut, 0},
        {78, U'n', kNone, true, CyclePlane, 0},
        {78, U'N', kShift, true, ToolShortcut, 0},
        {78, U'n', kNone, false, ToolShortcut, 0},
        {0, U'+', kShift, false, ZoomIn, 0},
        {0, U'=', kNone, false, ZoomIn, 0},
        {0, U'-', kNone, false, ZoomOut, 0},
        {88, U'x', kNone, false, SwapColors, 0},
        {88, U'X', kShift, false, SwapColors, 0},
        {88, U'x', kAlt, false, None, 0},
        {0, U'+', kCtrl, false, None, 0},
        {66, U'b', kNone, false, ToolShortcut, 0},
        {66, 0, kNone, false, None, 0},
    };
    for (const TCase& c : cases) {
        const TWindowKeyDecision d = Down(c.Key, c.Char, c.Shift, c.Iso);
        EXPECT_EQ(d.Command, c.Command) << c.Key << " " << static_cast<uint32_t>(c.Char) << " " << int(c.Shift.Bits());
        EXPECT_EQ(d.Step, c.Step) << c.Key << " " << static_cast<uint32_t>(c.Char);
    }
}

TEST(WindowKeysTest, DetailsOfTheDecisions)
{
    // Ctrl+Alt with an arrow shifts the frame by one pixel along that arrow: Left gives DX -1, and
    // Down gives DY +1.
    const TWindowKeyDecision shift = Down(WindowKeys::Left, 0, kCtrlAlt);
    EXPECT_EQ(shift.Command, ShiftFrame);
    EXPECT_EQ(shift.DX, -1);
    EXPECT_EQ(shift.DY, 0);
    EXPECT_TRUE(shift.HandlesKey);
    const TWindowKeyDecision down = Down(WindowKeys::Down, 0, kCtrlAlt);
    EXPECT_EQ(down.DX, 0);
    EXPECT_EQ(down.DY, 1);
    EXPECT_EQ(Down(0, U';', kNone).Button, TPointerButton::Secondary);
    EXPECT_EQ(Down(0, U'.', kNone).Button, TPointerButton::Primary);
    // A letter is upper-cased, 'e' to 'E', and is consumed through its character, not its key
    // code, so the key event still passes on.
    const TWindowKeyDecision letter = Down(69, U'e', kNone);
    EXPECT_EQ(letter.Letter, U'E');
    EXPECT_TRUE(letter.HandlesChar);
    EXPECT_FALSE(letter.HandlesKey);
    const TWindowKeyDecision space = Down(WindowKeys::Space, U' ', kNone);
    EXPECT_TRUE(space.HandlesKey && space.HandlesChar);
}

// In a text field every key goes to the field except F6 with no modifier; even Ctrl+Alt+Down stays
// with the field.
TEST(WindowKeysTest, TextFieldsKeepTheirKeysButF6)
{
    EXPECT_EQ(Down(WindowKeys::S, U's', kNone, false, true).Command, None);
    EXPECT_EQ(Down(WindowKeys::Space, U' ', kNone, false, true).Command, None);
    EXPECT_EQ(Down(0, U',', kNone, false, true).Command, None);
    EXPECT_EQ(Down(WindowKeys::F6, 0, kNone, false, true).Command, FocusArea);
    EXPECT_EQ(Down(WindowKeys::F6, 0, kCtrlShift, false, true).Command, None);
    EXPECT_EQ(Down(WindowKeys::Down, 0, kCtrlAlt, false, true).Command, None);
}

// A spin box keeps what types and steps its number; Alt with an arrow stays the frames' key.
TEST(WindowKeysTest, NumberFieldsLeaveTheFrameKeysToTheWindow)
{
    // A number field is also a text field, so both flags are set. The frame keys (Alt and Ctrl+Alt
    // with arrows) still reach the window, while plain and Ctrl arrows stay with the spin box.
    const auto inNumber = [](uint16_t AKey, char32_t AChar, TToolModifiers AShift) {
        TWindowKeyState state;
        state.InTextField = true;
        state.InNumberField = true;
        return DecideWindowKeyDown(AKey, AChar, AShift, state);
    };
    const TWindowKeyDecision shift = inNumber(WindowKeys::Down, 0, kCtrlAlt);
    EXPECT_EQ(shift.Command, ShiftFrame);
    EXPECT_EQ(shift.DY, 1);
    EXPECT_EQ(inNumber(WindowKeys::Left, 0, kAlt).Command, PreviousFrame);
    EXPECT_EQ(inNumber(WindowKeys::Up, 0, kAlt).Command, Swallow);
    EXPECT_EQ(inNumber(WindowKeys::Up, 0, kNone).Command, None) << "the arrows step the number";
    EXPECT_EQ(inNumber(WindowKeys::Down, 0, kCtrl).Command, None) << "ten steps at once";
    EXPECT_EQ(inNumber(WindowKeys::Space, U' ', kNone).Command, None);
    EXPECT_EQ(inNumber(0, U',', kNone).Command, None);
    EXPECT_EQ(inNumber(WindowKeys::F6, 0, kNone).Command, FocusArea);
}

TEST(WindowKeysTest, KeyUpEndsPanningAndSuspension)
{
    // Key-up is matched by key code or by character alone, as key-down is.
    EXPECT_TRUE(DecideWindowKeyUp(WindowKeys::Space, 0).EndSpacePan);
    EXPECT_TRUE(DecideWindowKeyUp(0, U' ').EndSpacePan);
    EXPECT_TRUE(DecideWindowKeyUp(WindowKeys::S, 0).EndSnapSuspension);
    EXPECT_TRUE(DecideWindowKeyUp(0, U's').EndSnapSuspension);
    const TWindowKeyUp other = DecideWindowKeyUp(66, U'b');
    EXPECT_FALSE(other.EndSpacePan || other.EndSnapSuspension);
}

TEST(WindowKeysTest, ColourStepsStayInThePalette)
{
    // The step is clamped: it never goes below 0 or past the third argument, and a size of 0 gives
    // 0.
    EXPECT_EQ(SteppedColorIndex(0, -1, 16), 0);
    EXPECT_EQ(SteppedColorIndex(3, 1, 16), 4);
    EXPECT_EQ(SteppedColorIndex(16, 1, 16), 16);
    EXPECT_EQ(SteppedColorIndex(5, 1, 0), 0);
    EXPECT_EQ(SteppedColorIndex(255, 1, 255), 255);
}

TEST(WindowKeysTest, PointerTexts)
{
    SetLanguage("it");
    TSpriteDocument plain(TDocumentKind::Static, 32, 32);
    // Coordinates show only while the pointer is inside (the fourth argument), and a null document
    // gives empty text; a plain document has no sheet cell (-1).
    EXPECT_EQ(PointerStatusText(&plain, 3, 4, true, 0).Text, "x 3 · y 4");
    EXPECT_EQ(PointerStatusText(&plain, 3, 4, false, 0).Text, "");
    EXPECT_EQ(PointerStatusText(nullptr, 3, 4, true, 0).Text, "");
    EXPECT_EQ(PointerStatusText(&plain, 3, 4, true, 0).SheetCell, -1);

    TSpriteDocument sheet(TDocumentKind::Static, 32, 16);
    sheet.SetSheet(TSheetLayout::Create(8, 8, 4, 2, 0, 0));
    // Cells are 8×8 in four columns, so pixel (17, 9) falls in column 17/8 = 2 and row 9/8 = 1.
    // That is cell 1·4 + 2 = 6, shown as column 3, row 2.
    const TPointerStatus cell = PointerStatusText(&sheet, 17, 9, true, 0);
    EXPECT_EQ(cell.SheetCell, 6);
    EXPECT_EQ(cell.Text, "x 17 · y 9   cella 6 (colonna 3, riga 2)");
    EXPECT_FALSE(cell.OverTilesetCell);

    SetLanguage("en");
    EXPECT_EQ(PointerStatusText(&plain, 0, 31, true, 0).Text, "x 0 · y 31");
    EXPECT_EQ(ZoomStatusText(8), "8×");
    SetLanguage("it");
}

TEST(WindowKeysTest, FontSheetShowsTheGlyphUntilTheLastOne)
{
    SetLanguage("it");
    TSpriteDocument font(TDocumentKind::Static, 32, 16);
    font.SetSheet(TSheetLayout::Create(8, 8, 4, 2, 0, 0));
    TBitmapFont glyphs(8, 8);
    glyphs.AddGlyph(TFontGlyph::Create(U'A', 8));
    glyphs.AddGlyph(TFontGlyph::Create(0xE9, 8));
    font.SetFont(&glyphs);
    // The two glyphs fill cells 0 and 1 in the order they were added. Pixel (9, 1) is in cell 1
    // and names é, while (17, 1) is in cell 2, which has no glyph and so falls back to the cell
    // text.
    EXPECT_EQ(PointerStatusText(&font, 9, 1, true, 0).Text, "x 9 · y 1   carattere é U+00E9 (cella 1)");
    EXPECT_EQ(PointerStatusText(&font, 17, 1, true, 0).Text, "x 17 · y 1   cella 2 (colonna 3, riga 1)");
}

TEST(WindowKeysTest, IsometricCellAndLevel)
{
    SetLanguage("it");
    TSpriteDocument iso(TDocumentKind::Static, 64, 64);
    TGridSettings grids = iso.Grids();
    grids.IsoEnabled = true;
    iso.SetGrids(grids);
    // The last argument is the level. The expected cell comes from the same PixelToCell call at
    // level 2, so the test checks the text format, not the iso arithmetic.
    const TPoint cell = iso.Grids().Iso.PixelToCell(20, 30, 2);
    EXPECT_EQ(PointerStatusText(&iso, 20, 30, true, 2).Text,
              "x 20 · y 30   cella " + std::to_string(cell.X) + ", " + std::to_string(cell.Y) + " · liv. 2");
}
