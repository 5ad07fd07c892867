#pragma once
// The outline dialog: where the contour goes, the neighbours, the content, the layer written and
// the frames; colour and layer name pass through from the options it was opened with.

#include <QDialog>

#include "operations/UOutline.h"
#include "shell/UTheme.h"

class QComboBox;

namespace qm {

class TFormOutline : public QDialog {
public:
    TFormOutline(QWidget* AOwner, const IThemePtr& ATheme, const TOutlineOptions& AOptions, TOutlineFrames AFrames,
                 bool AIsAnimation);

    TOutlineOptions GetOptions() const;
    TOutlineFrames GetFrames() const;

private:
    QComboBox* FPlacement = nullptr;
    QComboBox* FNeighbours = nullptr;
    QComboBox* FSource = nullptr;
    QComboBox* FTarget = nullptr;
    QComboBox* FFrames = nullptr;
    TOutlineOptions FGiven;
};

} // namespace qm
