#pragma once
// The small dialog that edits one layer's parallax settings. The settings never change the
// drawing: the Godot parallax export and the parallax preview read them.

#include "shell/UTheme.h"

#include <string>

class QDialog;
class QWidget;

namespace qm {

struct TLayerParallax;

// The form, owned by the caller; each control is named after the field it edits.
QDialog* CreateParallaxDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ALayerName,
                              const TLayerParallax& AParallax);
// Reads the eight values of a confirmed form back into AParallax.
void ReadParallaxDialog(const QDialog& AForm, TLayerParallax& AParallax);
// Shows the form modally: true after OK, with every value copied into AParallax; false and
// AParallax untouched otherwise.
bool ShowParallaxDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ALayerName,
                        TLayerParallax& AParallax);

} // namespace qm
