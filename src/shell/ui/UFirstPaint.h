#pragma once
// Runs a call once a window has been painted for the first time: what "the window is up" means
// to a user, and to the start-up figure of the performance capture.

#include <functional>

class QWidget;

namespace qm {

// ACall runs from the event loop once AWindow's first paint is through, or after ATimeoutMs when
// the window is never painted (hidden, or a platform that never shows it). It runs once, and
// not at all when AWindow is destroyed first.
void RunAfterFirstPaint(QWidget* AWindow, std::function<void()> ACall, int ATimeoutMs = 10000);

} // namespace qm
