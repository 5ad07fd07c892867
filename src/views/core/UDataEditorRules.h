#pragma once
// The coordinate editor under the game-data panel, without its widgets: what it shows for the
// selected box or point, and how typed coordinates land in a frame's data.

#include <cstdint>
#include <string>

#include "model/UCoreTypes.h"
#include "tools/UToolContext.h"

namespace qm {

class TFrameData;

struct TDataEditorState {
    std::string Caption;     // translated
    int32_t CaptionHeight = 34;
    bool ShowPosition = false;
    bool ShowSize = false;
    int32_t EditorHeight = 34;
    TRect Rect;              // the box, or the 1 x 1 square at the point
};

// AData may be null (no frame data); a selection that names no existing element shows the hint.
TDataEditorState DataEditorState(const TFrameData* AData, const TFrameDataRef& ASelection);

// Moves the selected element of AData to typed coordinates on a document of AWidth x AHeight:
// a box starts inside the canvas and is cut at its edges (width and height at least 1), a point
// may lie on the far edges. Other kinds and indices out of range change nothing.
void ApplyDataCoordinates(TFrameData& AData, const TFrameDataRef& ASelection, int32_t X, int32_t Y, int32_t W,
                          int32_t H, int32_t AWidth, int32_t AHeight);

} // namespace qm
