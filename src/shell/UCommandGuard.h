#pragma once
// How the main window runs a command's edit: an expected refusal (an ESpriteError) becomes a
// message shown in the status bar or in a dialog; any other exception passes on unchanged to
// the application's exception handler.

#include <functional>
#include <string>

namespace qm {

enum class TRefusalDisplay { None, StatusBar, Dialog };

struct TGuardOutcome {
    bool Succeeded = true;
    TRefusalDisplay Display = TRefusalDisplay::None;
    std::string Message;  // translated; empty when the edit succeeded
};

// Document commands: every ESpriteError goes to the status bar with its own message.
TGuardOutcome GuardDocumentEdit(const std::function<void()>& AEdit);
// Palette commands: a locked palette shows its own fixed text and a linked one the error's
// message in the status bar; any other ESpriteError asks for a dialog.
TGuardOutcome GuardPaletteEdit(const std::function<void()>& AEdit);
// An error text put on the one-line status bar: every line break (CR LF, LF or CR) becomes one
// space.
std::string StatusLineText(const std::string& AText);

} // namespace qm
