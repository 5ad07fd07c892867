#pragma once
// The onion-skin dialog: how many frames before and after the current one are traced, how
// strongly, whether only the active layer shows and whether the ends wrap around. Settings()
// answers the given record with those fields changed: whether the skin is shown and its two
// tints pass through untouched.

#include <QDialog>

#include <cstdint>

#include "shell/UTheme.h"
#include "views/core/UOnionSkin.h"

class QCheckBox;
class QSpinBox;

namespace qm {


class TFormOnionSettings : public QDialog {
public:
    TFormOnionSettings(QWidget* AOwner, const IThemePtr& ATheme, const TOnionSettings& ASettings);

    // The spins rounded, the opacity back in 0..255, the two check boxes.
    TOnionSettings Settings() const;

private:
    TOnionSettings FGiven;
    QSpinBox* FPrevious = nullptr;
    QSpinBox* FNext = nullptr;
    QSpinBox* FOpacity = nullptr;
    QCheckBox* FActiveOnly = nullptr;
    QCheckBox* FLoop = nullptr;
};

} // namespace qm
