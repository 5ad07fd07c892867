#pragma once
// The position of a guide, on the borders between pixels.

#include "shell/UTheme.h"

class QDialog;
class QWidget;

namespace qm {

// The dialog as shown; its spin box is named "Position".
QDialog* CreateGuidePositionForm(QWidget* AOwner, const IThemePtr& ATheme, bool AVertical, int AMaxPosition,
                                 int APosition);
// True when confirmed, with APosition the new position; otherwise APosition is unchanged.
bool EditGuidePosition(QWidget* AOwner, const IThemePtr& ATheme, bool AVertical, int AMaxPosition, int& APosition);

} // namespace qm
