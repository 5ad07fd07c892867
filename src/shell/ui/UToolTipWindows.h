#pragma once
// Tooltips that never take a click. The toolkit places a tooltip just below and to the right of
// the pointer, often over the control the user moves to next (a dialog's button below its status
// line); the window system hands a press to the window under the pointer, so the tooltip got it
// and hid, and the click was lost. A click on any tooltip window of the application goes on to
// the window under it.

namespace qm {

// From now on, for the application's life (once is enough; later calls do nothing).
void LetClicksThroughToolTips();

} // namespace qm
