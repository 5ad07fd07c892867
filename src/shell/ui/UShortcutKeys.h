#pragma once
// The one table between the toolkit's keys and the key codes that stored shortcuts and tools use,
// and the display text of a shortcut.

#include "shell/UShortcuts.h"

#include <QKeySequence>

#include <string>

class QAction;

namespace qm {

// The key code of a toolkit key (the keypad modifier picks the keypad's codes); 0 for a key the
// table does not know.
uint16_t KeyCodeFromQt(int AQtKey, Qt::KeyboardModifiers AModifiers);
// Shift, Ctrl, Alt and Meta (the Command bit) as shortcut bits.
TShortCut ShortcutModifiersFromQt(Qt::KeyboardModifiers AModifiers);
// The key sequence of a shortcut; empty for 0 and for a key code the table does not know.
QKeySequence ShortcutToKeySequence(TShortCut AShortcut);
// The shortcut of a key sequence's first combination; 0 when its key has no code.
TShortCut ShortcutFromKeySequence(const QKeySequence& ASequence);
// "" for 0; the toolkit's native text of the combination, or the value in decimal when the key
// has no name; a quoted last character loses its quotes.
std::string ShortcutText(TShortCut AShortcut);

// The hint of a control that runs AAction's command: ACaption (translated), then the first key the
// action answers to now in parentheses, as ShortcutText names it; ACaption alone when the action
// answers to no key (a menu title takes its Alt letter in this language, the user cleared it) or
// is null.
std::string HintWithKey(const std::string& ACaption, const QAction* AAction);

} // namespace qm
