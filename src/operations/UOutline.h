#pragma once
// The outline operation: a one-pixel contour in one palette index around the content of a
// layer (on the empty pixels next to it) or along its edge (on its own border pixels), with 4
// or 8 neighbours, for a list of frames, limited to a selection when one is given.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class TPixelBuffer;
class TSelection;
class TSpriteDocument;

enum class TOutlinePlacement { Outside, Inside };
enum class TOutlineSource { ActiveLayer, VisibleLayers };
enum class TOutlineTarget { ActiveLayer, NewLayer };
// The frames the caller turns into a frame list: the active one, the chosen range, all.
enum class TOutlineFrames { Current, Selected, All };

struct TOutlineOptions {
    TOutlinePlacement Placement = TOutlinePlacement::Outside;
    bool Diagonals = false;  // 8 neighbours instead of 4
    TOutlineSource Source = TOutlineSource::ActiveLayer;
    TOutlineTarget Target = TOutlineTarget::ActiveLayer;
    uint8_t Color = 1;  // the palette index written
    std::string LayerName = "Outline";  // name of the new layer, a stored text

    static TOutlineOptions Default() { return {}; }
};

// A buffer of the content's size holding 1 where the contour goes and 0 elsewhere. A pixel is
// filled when its index is not 0; everything outside the buffer counts as empty.
std::unique_ptr<TPixelBuffer> OutlineMask(const TPixelBuffer& AContent, TOutlinePlacement APlacement, bool ADiagonals);

// Draws the contour into the document and answers how many pixels changed. Frames outside the
// document are skipped, and so is a frame whose target cel was already outlined (linked
// frames). ASelection is used when given and not empty. Changes the document directly: the
// caller makes it one undoable step. A bad layer, or a target layer that cannot be drawn on,
// raises ESpriteError before anything changes.
int32_t ApplyOutline(TSpriteDocument& ADocument, int32_t ALayerIndex, const std::vector<int32_t>& AFrames,
                     const TOutlineOptions& AOptions, const TSelection* ASelection);

// Translated captions in the order of their enumerations.
std::vector<std::string> OutlinePlacementNames();
std::vector<std::string> OutlineNeighbourNames();
std::vector<std::string> OutlineSourceNames();
std::vector<std::string> OutlineTargetNames();

} // namespace qm
