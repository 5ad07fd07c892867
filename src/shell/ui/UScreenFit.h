#pragma once
// Windows that open inside their screen's available area: a dialog larger than the screen
// scrolls its content with its buttons kept in view, and a first window without a saved place
// is shrunk into the screen.

#include "shell/UWindowBounds.h"

#include <QSize>

class QDialog;
class QWidget;

namespace qm {

// What a window's frame adds on each side of its client area: measured on AWindow (or, before
// it is shown, on its owner's window or another shown window), else room for a title bar and a
// border.
TFrameMargins WindowFrameMargins(const QWidget* AWindow);
// The same measured on AWindow alone: false while the window manager has not framed it yet.
bool MeasuredFrameMargins(const QWidget* AWindow, TFrameMargins& AMargins);
// What a window's frame adds to its client area, in all (WindowFrameMargins).
QSize WindowFrameRoom(const QWidget* AWindow);
// The largest client area a window over AOwner (or, without one, on the primary screen) may
// have so that its frame stays inside the screen's available area.
QSize WindowClientLimit(const QWidget* AOwner);

// Makes ADialog's client area fit ALimit, if it does not: a dialog of its own size shrinks; a
// dialog of fixed size keeps its bottom row (its buttons at the bottom right) and moves every
// other control into a scroll area the size of the rest, named "ScreenFitRows". A dialog that
// fits is left as it is. Repeated calls change nothing more.
void FitDialogIntoSize(QDialog* ADialog, QSize ALimit);
// The same with the client area its screen's available area holds, frame included.
void FitDialogToScreen(QDialog* ADialog);
// Every dialog of the application is fitted as it is shown (installed once; later calls do
// nothing).
void FitDialogsToScreen();

// A window about to open at its default size with no saved place: when its frame would pass
// the screen's available area, shrunk to what the area holds and centred in it.
void FitNewWindowToScreen(QWidget* AWindow);

} // namespace qm
