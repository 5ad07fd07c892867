#pragma once
// The option dialogs of the tileset commands: tiles from pieces, the transformed copy,
// collisions from transparency, a new physics layer, a new data layer and the import of a level
// picture. Each Show function shows its form modally and, when the user confirms, writes the
// choices back and answers true; otherwise it answers false and changes nothing. The Create
// functions build the same forms unshown; their controls carry the object names given.

#include <cstdint>
#include <string>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/UTileset.h"
#include "shell/UTheme.h"
#include "tilemaps/ULevelImport.h"

class QDialog;
class QWidget;

namespace qm {

// A muted note and the check "Replace".
QDialog* CreateGenerateTilesForm(QWidget* AOwner, const IThemePtr& ATheme, bool AReplace);
bool ShowGenerateTilesDialog(QWidget* AOwner, const IThemePtr& ATheme, bool& AReplace);

// Spins "FromColumn", "FromRow", "ToColumn", "ToRow" and the combo "Transform" (the five
// transforms in the order of TTileTransform). ASquare does not change the form.
QDialog* CreateTransformedCopyForm(QWidget* AOwner, const IThemePtr& ATheme, int32_t AColumns, int32_t ARows,
                                   TPoint ASource, TPoint ATarget, int32_t ATransform);
bool ShowTransformedCopyDialog(QWidget* AOwner, const IThemePtr& ATheme, int32_t AColumns, int32_t ARows,
                               bool ASquare, TPoint& ASource, TPoint& ATarget, int32_t& ATransform);

// Combos "Layer" (the names) and "Tiles" ("La tile corrente", "Tutte le tile disegnate").
QDialog* CreateCollisionsForm(QWidget* AOwner, const IThemePtr& ATheme, const std::vector<std::string>& ANames,
                              int32_t ALayer, bool AAllTiles);
bool ShowCollisionsDialog(QWidget* AOwner, const IThemePtr& ATheme, const std::vector<std::string>& ANames,
                          int32_t& ALayer, bool& AAllTiles);

// Edit "Name", spins "Layer" and "Mask" (bit numbers 1..32). Confirmed with a name that is not
// blank, the layer gets the trimmed name and a single bit for each of Layer and Mask.
QDialog* CreatePhysicsLayerForm(QWidget* AOwner, const IThemePtr& ATheme, const TPhysicsLayer& ALayer);
bool ShowPhysicsLayerDialog(QWidget* AOwner, const IThemePtr& ATheme, TPhysicsLayer& ALayer);

// Edit "Name", combo "Kind" (the TDataKind order).
QDialog* CreateDataLayerForm(QWidget* AOwner, const IThemePtr& ATheme, const TDataLayer& ALayer);
bool ShowDataLayerDialog(QWidget* AOwner, const IThemePtr& ATheme, TDataLayer& ALayer);

// Spins "TileWidth", "TileHeight" (1..256), "OffsetX", "OffsetY" (0..255), check "Transforms",
// combo "Colors".
QDialog* CreateLevelImportForm(QWidget* AOwner, const IThemePtr& ATheme, const TLevelImportOptions& AOptions);
bool ShowLevelImportDialog(QWidget* AOwner, const IThemePtr& ATheme, TLevelImportOptions& AOptions);

} // namespace qm
