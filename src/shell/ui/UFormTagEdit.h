#pragma once
// The animation tag dialog: name, frame range, playback direction and facing.

#include "model/UAnimTags.h"
#include "shell/UTheme.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace qm {

class TFormTagEdit : public QDialog {
public:
    // Frames are 0-based; AFrameCount is the largest 1-based frame number.
    TFormTagEdit(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, const std::string& ATagName,
                 int AFromFrame, int AToFrame, int AFrameCount, TAnimDirection ADirection, TFacing AFacing);

    // Blanks trimmed.
    std::string TagName() const;
    // The smaller and larger of the two frames, 0-based, so they may be entered in either order.
    int FromFrame() const;
    int ToFrame() const;
    TAnimDirection Direction() const;
    TFacing Facing() const;

    QLineEdit* NameEdit() const { return FName; }
    QSpinBox* FromSpin() const { return FFrom; }
    QSpinBox* ToSpin() const { return FTo; }
    QComboBox* DirectionCombo() const { return FDirection; }
    QComboBox* FacingCombo() const { return FFacing; }

private:
    QLineEdit* FName;
    QSpinBox* FFrom;
    QSpinBox* FTo;
    QComboBox* FDirection;
    QComboBox* FFacing;
};

} // namespace qm
