#pragma once
// Rows of the export dialogs that one choice of the same dialog makes unused: each is switched
// off while its choice ignores it, and says which choice turns it on.

#include <string>

class QPushButton;
class QSpinBox;

namespace qm {

// "Colonne (griglia)": read only by the grid layout (ALayoutIndex, in SheetLayoutItems order).
void FollowSheetLayout(QSpinBox* AColumns, int ALayoutIndex);
// "Cicli di colore…": the cycles go only into the palette shader's files.
void FollowPaletteShader(QPushButton* ACyclesButton, bool AShaderTicked);
// "Semplifica (px)" under a choice of occluder source (OccluderSourceItems order): no outline
// to simplify without occluders.
void FollowOccluderSource(QSpinBox* ATolerance, int ASourceIndex);
// The same under a box that turns the occluders on (its caption as shown).
void FollowOccluderBox(QSpinBox* ATolerance, bool AOccludersTicked, const std::string& ABoxCaption);

} // namespace qm
