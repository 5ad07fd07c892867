/*
 * Translates between the toolkit's key codes with modifiers and the numeric key codes packed into
 * a TShortCut, in both directions, using the two tables below and a few arithmetic ranges.
 * KeyCodeFromQt and ShortcutModifiersFromQt build a shortcut from a key press,
 * ShortcutToKeySequence rebuilds a key sequence from a stored shortcut, and ShortcutText and
 * HintWithKey turn that sequence into display text. The tables are searched front to back, so for
 * codes listed more than once the order of entries decides which key wins.
 */
#include "shell/ui/UShortcutKeys.h"

#include "model/ULocalization.h"

#include <QAction>

#include <array>
#include <utility>

namespace qm {

namespace {

// Key code and toolkit key, for the keys that are the same on and off the keypad.
constexpr std::pair<uint16_t, int> MainKeys[] = {
    {8, Qt::Key_Backspace}, {9, Qt::Key_Tab},         {13, Qt::Key_Return},     {13, Qt::Key_Enter},
    {16, Qt::Key_Shift},    {17, Qt::Key_Control},    {18, Qt::Key_Alt},        {19, Qt::Key_Pause},
    {20, Qt::Key_CapsLock}, {27, Qt::Key_Escape},     {32, Qt::Key_Space},      {33, Qt::Key_PageUp},
    {34, Qt::Key_PageDown}, {35, Qt::Key_End},        {36, Qt::Key_Home},       {37, Qt::Key_Left},
    {38, Qt::Key_Up},       {39, Qt::Key_Right},      {40, Qt::Key_Down},       {45, Qt::Key_Insert},
    {46, Qt::Key_Delete},   {91, Qt::Key_Meta},       {91, Qt::Key_Super_L},    {92, Qt::Key_Super_R},
    {93, Qt::Key_Menu},     {186, Qt::Key_Semicolon}, {187, Qt::Key_Equal},     {188, Qt::Key_Comma},
    {189, Qt::Key_Minus},   {190, Qt::Key_Period},    {191, Qt::Key_Slash},     {192, Qt::Key_QuoteLeft},
    {219, Qt::Key_BracketLeft}, {220, Qt::Key_Backslash}, {221, Qt::Key_BracketRight}, {222, Qt::Key_Apostrophe},
    // Shifted symbols of a US layout: the key that bears them.
    {49, Qt::Key_Exclam},   {50, Qt::Key_At},         {51, Qt::Key_NumberSign}, {52, Qt::Key_Dollar},
    {53, Qt::Key_Percent},  {54, Qt::Key_AsciiCircum}, {55, Qt::Key_Ampersand}, {56, Qt::Key_Asterisk},
    {57, Qt::Key_ParenLeft}, {48, Qt::Key_ParenRight}, {186, Qt::Key_Colon},    {187, Qt::Key_Plus},
    {188, Qt::Key_Less},    {189, Qt::Key_Underscore}, {190, Qt::Key_Greater},  {191, Qt::Key_Question},
    {192, Qt::Key_AsciiTilde}, {219, Qt::Key_BraceLeft}, {220, Qt::Key_Bar},   {221, Qt::Key_BraceRight},
    {222, Qt::Key_QuoteDbl}};

// Checked before MainKeys whenever the keypad modifier is set, so a keypad key gets its own code:
// keypad Plus gives 107, while Plus off the keypad falls through to MainKeys and gives 187.
constexpr std::pair<uint16_t, int> KeypadKeys[] = {
    {106, Qt::Key_Asterisk}, {107, Qt::Key_Plus}, {109, Qt::Key_Minus}, {110, Qt::Key_Period}, {111, Qt::Key_Slash}};

} // namespace

// Digits, letters and function keys are computed rather than looked up; every other key is
// searched for in the tables.
uint16_t KeyCodeFromQt(int AQtKey, Qt::KeyboardModifiers AModifiers)
{
    // The keypad branch comes first so that keypad digits never reach the plain digit rule below:
    // keypad 7 gives 96 + 7 = 103, while 7 off the keypad gives the key value itself.
    if (AModifiers & Qt::KeypadModifier) {
        if (AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9) return static_cast<uint16_t>(96 + AQtKey - Qt::Key_0);
        for (const auto& [code, key] : KeypadKeys)
            if (key == AQtKey) return code;
    }
    // The toolkit's values for 0 to 9 and A to Z are their ASCII codes, so they pass through
    // unchanged: Key_A gives 65.
    if ((AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9) || (AQtKey >= Qt::Key_A && AQtKey <= Qt::Key_Z))
        return static_cast<uint16_t>(AQtKey);
    // Key_F1 to Key_F24 map to 112 to 135: Key_F3 gives 112 + 2 = 114.
    if (AQtKey >= Qt::Key_F1 && AQtKey <= Qt::Key_F24) return static_cast<uint16_t>(112 + AQtKey - Qt::Key_F1);
    for (const auto& [code, key] : MainKeys)
        if (key == AQtKey) return code;
    // 0 means no code, for any key that neither a range nor a table covers.
    return 0;
}

// Only these four modifiers are kept; the keypad modifier is dropped, because the keypad's own
// codes already carry that difference.
TShortCut ShortcutModifiersFromQt(Qt::KeyboardModifiers AModifiers)
{
    TShortCut bits = 0;
    if (AModifiers & Qt::ShiftModifier) bits |= ShortcutBits::Shift;
    if (AModifiers & Qt::ControlModifier) bits |= ShortcutBits::Ctrl;
    if (AModifiers & Qt::AltModifier) bits |= ShortcutBits::Alt;
    // Meta is stored in the Command bit, and ShortcutToKeySequence maps Command back to Meta.
    if (AModifiers & Qt::MetaModifier) bits |= ShortcutBits::Command;
    return bits;
}

// Reverses KeyCodeFromQt. Where two keys share a code, the one rebuilt is the code's first table
// entry, so Shift with the Plus key comes back as Shift with Key_Equal.
QKeySequence ShortcutToKeySequence(TShortCut AShortcut)
{
    // The key code is the shortcut's low byte; the modifiers are read from their own bits further
    // down.
    const uint16_t code = AShortcut & 0xFF;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    // The ranges here mirror those in KeyCodeFromQt: 103 gives keypad 7 and 114 gives F3.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        key = code;
    else if (code >= 96 && code <= 105) {
        key = Qt::Key_0 + code - 96;
        modifiers |= Qt::KeypadModifier;
    } else if (code >= 112 && code <= 135)
        key = Qt::Key_F1 + code - 112;
    else {
        // KeypadKeys is searched first and sets the keypad modifier; once key is non-zero, the
        // MainKeys search below makes no change.
        for (const auto& [value, qtKey] : KeypadKeys)
            if (value == code) {
                key = qtKey;
                modifiers |= Qt::KeypadModifier;
            }
        // The first entry of a code is its unshifted key.
        for (const auto& [value, qtKey] : MainKeys)
            if (value == code && key == 0) key = qtKey;
    }
    // A code found in no range and no table gives an empty sequence, and the modifier bits are
    // ignored.
    if (key == 0) return {};
    if (AShortcut & ShortcutBits::Shift) modifiers |= Qt::ShiftModifier;
    if (AShortcut & ShortcutBits::Ctrl) modifiers |= Qt::ControlModifier;
    if (AShortcut & ShortcutBits::Alt) modifiers |= Qt::AltModifier;
    if (AShortcut & ShortcutBits::Command) modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// Only the first combination of the sequence is read; any further combinations are ignored.
TShortCut ShortcutFromKeySequence(const QKeySequence& ASequence)
{
    if (ASequence.isEmpty()) return 0;
    const QKeyCombination combination = ASequence[0];
    return CaptureShortcut(KeyCodeFromQt(combination.key(), combination.keyboardModifiers()),
                           ShortcutModifiersFromQt(combination.keyboardModifiers()));
}

// A shortcut whose key code has no toolkit key is shown as the whole shortcut value in decimal,
// modifier bits included.
std::string ShortcutText(TShortCut AShortcut)
{
    if (AShortcut == 0) return "";
    const QKeySequence sequence = ShortcutToKeySequence(AShortcut);
    if (sequence.isEmpty()) return std::to_string(AShortcut);
    return TidyShortcutText(sequence.toString(QKeySequence::NativeText).toStdString());
}

// Uses only the first of the action's shortcuts; a null action or one without shortcuts yields the
// caption unchanged.
std::string HintWithKey(const std::string& ACaption, const QAction* AAction)
{
    const QList<QKeySequence> keys = AAction ? AAction->shortcuts() : QList<QKeySequence>();
    const TShortCut key = keys.isEmpty() ? TShortCut(0) : ShortcutFromKeySequence(keys.front());
    return key == 0 ? ACaption : TranslateFmt("%s (%s)", ACaption, ShortcutText(key));
}

} // namespace qm
