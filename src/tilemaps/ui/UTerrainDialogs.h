#pragma once
// The small option dialogs of the terrain and map commands. Each Show function shows its form
// modally and writes the chosen values back only when the user confirms; none changes the
// document. The Create functions build the same forms unshown (for the Show functions and for
// pictures of the interface); their controls carry the object names given.

#include <cstdint>
#include <string>

#include "model/UTileset.h"
#include "shell/UTheme.h"

class QDialog;
class QWidget;

namespace qm {

// "Nome" (edit "Name") and "Colore" (combo "Color", the slot clamped to 0..7).
QDialog* CreateTerrainForm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                           const std::string& AName, int32_t AColor);
// True when confirmed with a name that is not blank: AName becomes the trimmed name, AColor the
// chosen slot. A blank name answers false and changes nothing.
bool ShowTerrainDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle, std::string& AName,
                       int32_t& AColor);

// "Modalità" (combo "Mode").
QDialog* CreateTerrainSetModeForm(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                                  TTerrainMode AMode);
bool ShowTerrainSetModeDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ATitle,
                              TTerrainMode& AMode);

// "Colonne" and "Righe" (spins "Columns" and "Rows", 1..256).
QDialog* CreateMapSizeForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AColumns, int32_t ARows);
bool ShowMapSizeDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t& AColumns, int32_t& ARows);

// "Scala" (spin "Scale", 1..16) and "Aggiorna a ogni salvataggio" (check "Update", unticked).
QDialog* CreateMapPngForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AScale);
// AUpdate receives the check box's state whatever the answer; AScale changes only when confirmed.
bool ShowMapPngDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t& AScale, bool& AUpdate);

// "Profondità del bordo (px)" (spin "Depth", 1..16).
QDialog* CreateSeamCheckForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t ADepth);
bool ShowSeamCheckDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t& ADepth);

} // namespace qm
