#pragma once
// The onion-skin dialog: how many frames before and after the current one are traced, how
// strongly, whether only the active layer shows and whether the ends wrap around. The values
// are those of the onion settings record; the caller keeps the fields the dialog does not show
// (shown or not, the two tints) and copies these back into it after OK.

#include <QDialog>

#include <cstdint>

#include "shell/UTheme.h"

class QCheckBox;
class QSpinBox;

namespace qm {

struct TOnionDialogValues {
    int32_t Previous = 1;
    int32_t Next = 0;
    uint8_t Opacity = 96;  // 0..255
    bool ActiveLayerOnly = false;
    bool Loop = false;
};

class TFormOnionSettings : public QDialog {
public:
    TFormOnionSettings(QWidget* AOwner, const IThemePtr& ATheme, const TOnionDialogValues& AValues);

    // The spins rounded, the opacity back in 0..255, the two check boxes.
    TOnionDialogValues Values() const;

private:
    QSpinBox* FPrevious = nullptr;
    QSpinBox* FNext = nullptr;
    QSpinBox* FOpacity = nullptr;
    QCheckBox* FActiveOnly = nullptr;
    QCheckBox* FLoop = nullptr;
};

} // namespace qm
