#pragma once
// The wheel over the value controls of every window of the program (spin boxes, combo boxes,
// sliders, in the main window, its dialogs and every other window it opens): it changes a value
// only in the control the user gave the keyboard focus (a click, Tab, a shortcut or a key typed
// into it; not the focus a window hands its first control as it opens); over any other it scrolls
// the nearest scroll area round that control, as over the rest of its window, and does nothing
// where there is none.
// A passing wheel never gives such a control the focus: Qt hands a spontaneous wheel's focus to a
// control before any filter sees the event, so the controls take it by click and Tab only.

#include <QObject>

class QWidget;

namespace qm {

class TValueWheel : public QObject {
public:
    // The rule for the whole application, from now on: installed once (later calls do nothing),
    // for the value controls there now and those to come, in any window.
    static void Install();
    // Whether the rule is installed.
    static bool Installed();
    // A control whose value a wheel changes: spin boxes, combo boxes, sliders (not scroll bars).
    static bool IsValueControl(const QWidget* AWidget);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    explicit TValueWheel(QObject* AParent);
};

} // namespace qm
