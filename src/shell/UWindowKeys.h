#pragma once
// The main window's own keys, decided without a window: what a key press or release asks of the
// window (pan, suspend snapping, step a colour, zoom, swap, frame moves, tool keys, tool
// letters), and the status bar texts of the pointer position and the zoom.

#include <cstdint>
#include <string>

#include "tools/UToolTypes.h"

namespace qm {

class TSpriteDocument;

// Virtual-key codes the window looks at (the platform's values).
namespace WindowKeys {
constexpr uint16_t Tab = 9;
constexpr uint16_t Enter = ToolKeys::Enter;
constexpr uint16_t Escape = ToolKeys::Escape;
constexpr uint16_t Space = 32;
constexpr uint16_t PageUp = 33;
constexpr uint16_t PageDown = 34;
constexpr uint16_t Left = ToolKeys::Left;
constexpr uint16_t Up = ToolKeys::Up;
constexpr uint16_t Right = ToolKeys::Right;
constexpr uint16_t Down = ToolKeys::Down;
constexpr uint16_t Delete = 46;
constexpr uint16_t S = 83;
constexpr uint16_t F6 = 117;
} // namespace WindowKeys

enum class TWindowKeyCommand {
    None,          // the window does nothing; the key goes on to other handlers
    FocusArea,     // Step +1 next area, -1 previous
    SpacePan,      // space panning on
    ShiftFrame,    // the current frame's content by DX, DY
    PreviousFrame,
    NextFrame,
    Swallow,       // handled, nothing happens (Alt+Up, Alt+Down)
    ToolKey,       // to the active tool; handled only when the tool handles it
    ClearSelection,
    StepColor,     // Button's colour index by Step
    IsoLevel,      // the iso level by Step
    SuspendSnap,
    CyclePlane,
    ZoomIn,
    ZoomOut,
    SwapColors,
    ToolShortcut,  // the tool whose letter is Letter (upper case)
};

struct TWindowKeyState {
    bool InTextField = false; // the focused control edits text
    // The focused text field edits a number (a spin box): it keeps the keys that type and step
    // it, but Alt with an arrow, which it has no use for, stays the window's frame key.
    bool InNumberField = false;
    bool IsoGrid = false;     // the document's isometric grid is on
};

struct TWindowKeyDecision {
    TWindowKeyCommand Command = TWindowKeyCommand::None;
    int32_t DX = 0;
    int32_t DY = 0;
    int32_t Step = 0;
    TPointerButton Button = TPointerButton::Primary;
    char32_t Letter = 0;
    // What the command clears when it is carried out: the key, the character, or both.
    bool HandlesKey = false;
    bool HandlesChar = false;
};

// The window's key table for a key (virtual-key code, 0 for none) with its typed character
// (0 for none) and modifiers, tried in order; the first rule that applies decides.
TWindowKeyDecision DecideWindowKeyDown(uint16_t AKey, char32_t AChar, TToolModifiers AShift,
                                       const TWindowKeyState& AState);

// What a key release ends.
struct TWindowKeyUp {
    bool EndSpacePan = false;
    bool EndSnapSuspension = false;
};
TWindowKeyUp DecideWindowKeyUp(uint16_t AKey, char32_t AChar);

// The colour index a step leads to, clamped to 0..the palette's colour count.
uint8_t SteppedColorIndex(int32_t ACurrent, int32_t AStep, int32_t APaletteCount);

// The status bar's pointer text and the sheet cell under the pointer (-1 for none) for
// document pixel X, Y (AInside false when the pointer left the document); AIsoLevel is the tool
// context's level.
struct TPointerStatus {
    std::string Text;
    int32_t SheetCell = -1;
    bool OverTilesetCell = false; // a tileset's cell: the tile preview may follow it
    int32_t Column = -1;
    int32_t Row = -1;
};
TPointerStatus PointerStatusText(const TSpriteDocument* ADocument, int32_t X, int32_t Y, bool AInside,
                                 int32_t AIsoLevel);

// "%d×" with the zoom.
std::string ZoomStatusText(int32_t AZoom);

} // namespace qm
