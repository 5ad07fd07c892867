#pragma once
// The rules of the window's view, guide, grid, symmetry and wrap commands, without any window:
// which check view a choice leads to, the isolated-pixel status text, when tools snap to guides,
// the wrap flags of a wrap mode, the symmetry axis answers, the toolbox column width and the
// occluder source a document shows. The window's handlers only carry these out.

#include <cstdint>
#include <string>

#include "model/UCoreTypes.h"
#include "views/core/UViewFilters.h"

namespace qm {

class TSpriteDocument;

// Choosing the check view that is already shown switches back to normal colours.
TCheckView ChosenCheckView(TCheckView ACurrent, TCheckView AChosen);

// The status field of isolated pixels: empty while they are not shown, "1 pixel isolato" for one,
// "%d pixel isolati" otherwise (0 included).
std::string IsolatedStatusText(bool AShown, int32_t ACount);

// Tools snap to guides only while snapping is asked for and the guides are shown.
inline bool GuideSnapActive(bool ASnap, bool AShowGuides) { return ASnap && AShowGuides; }

// The test light as the canvas keeps it: -1 (off) .. 7 (a light direction).
inline int32_t ClampTestLight(int32_t ALight) { return ALight < -1 ? -1 : (ALight > 7 ? 7 : ALight); }

// Wrapped drawing modes 0 off, 1 horizontal, 2 vertical, 3 both.
inline bool WrapModeX(int32_t AMode) { return AMode == 1 || AMode == 3; }
inline bool WrapModeY(int32_t AMode) { return AMode == 2 || AMode == 3; }

// A symmetry axis position as the axis dialog shows it: half the doubled position, "0.#" with a
// point (33 gives "16.5", 32 gives "16").
std::string FormatAxisPosition(int32_t AAxis2);
// An answer of the axis dialog: trimmed, commas read as points, a decimal number; AAxis2 becomes
// twice it, rounded halves to even. False (AAxis2 untouched) when it cannot be read.
bool ParseAxisPosition(const std::string& AText, int32_t& AAxis2);

// The toolbox column: wider while the isometric grid is on.
inline int32_t ToolColumnWidth(bool AIsoOn) { return AIsoOn ? 118 : 80; }

// The undo description of the snap toggle.
std::string SnapStepDescription(bool ASwitchedOn);

// The nine-slice overlay shows while its toggle is ticked or the nine-slice tool is current.
inline bool NineSliceOverlayShown(bool AToggle, const std::string& AToolId)
{
    return AToggle || AToolId == "nine-slice";
}

// Where the occluder overlay takes its outlines from: a tileset's own export settings, else the
// pixels' alpha with the tolerance last used for other documents.
struct TOccluderView {
    TOccluderSource Source = TOccluderSource::Alpha;
    int32_t Tolerance = 0;
};
TOccluderView OccluderViewFor(const TSpriteDocument* ADocument, int32_t ALastTolerance);

} // namespace qm
