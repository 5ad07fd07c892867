#pragma once
// The options of a sheet document's export: the scale of the PNG and whether every save writes
// it again. A JSON with one entry per cell goes beside the PNG.

#include "shell/UTheme.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace qm {

class TFormSheetDocumentExport : public QDialog {
public:
    TFormSheetDocumentExport(QWidget* AOwner, const IThemePtr& ATheme);

    int32_t Scale() const;
    bool UpdateOnSave() const;

    QSpinBox* ScaleSpin() const { return FScale; }
    QCheckBox* UpdateCheck() const { return FUpdate; }
    QLabel* Note() const { return FNote; }

private:
    QSpinBox* FScale;
    QCheckBox* FUpdate;
    QLabel* FNote;
};

} // namespace qm
