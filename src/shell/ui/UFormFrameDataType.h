#pragma once
// Name, kind and colour of a frame-data type.

#include "model/UFrameData.h"
#include "shell/UTheme.h"

#include <string>

class QDialog;
class QWidget;

namespace qm {

// The dialog as shown; its controls are named "TypeName", "TypeKind" and "TypeColor".
QDialog* CreateFrameDataTypeForm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                 const TFrameDataType& AType);
// Reads a confirmed form into AType; false (AType untouched) when the name is blank.
bool ReadFrameDataTypeForm(QDialog* AForm, TFrameDataType& AType);
// True when the user confirmed with a name that is not blank, and AType was changed.
bool EditFrameDataType(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, TFrameDataType& AType);

} // namespace qm
