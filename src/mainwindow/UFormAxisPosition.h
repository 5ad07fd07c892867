#pragma once
// The question of the symmetry axes' positions: two lines ("AxisX", "AxisY") with the doubled
// positions shown in pixels, OK and Cancel.

#include "shell/UTheme.h"

#include <cstdint>

class QDialog;
class QWidget;

namespace qm {

QDialog* CreateAxisPositionForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AAxisX2, int32_t AAxisY2);

} // namespace qm
