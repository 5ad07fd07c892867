#pragma once
// Godot 4 animations of an animation document: the options and file names of the export, the
// node names of frame-data types, the library's animation list (mirrored tags included), the
// occluder polygons of every frame and the AnimationLibrary text with its sprite, box, point,
// occluder and event tracks. Every pixel quantity is multiplied by the scale and written
// relative to the document's pivot.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/UContours.h"
#include "model/UFrameData.h"

namespace qm {

class TSpriteDocument;

struct TGodotAnimOptions {
    bool Boxes = false;
    bool Points = false;
    bool Events = false;
    std::string Material;  // material resource of the sprite, written unchanged; empty for none
    bool Occluders = false;
    int32_t OccluderTolerance = 0;  // pixels

    static TGodotAnimOptions Default() { return {}; }
};

struct TGodotAnimationFiles {
    std::string Png;
    std::string Frames;
    std::string Anims;
    std::string Scene;
    std::string Script;
};

struct TLibAnimation {
    std::string Name;    // in the library and as resource_name; unique in the list
    std::string Source;  // the SpriteFrames animation the sprite plays
    std::vector<int32_t> Frames;
    bool Flip = false;   // frames shown mirrored horizontally
};

struct TTypeNodes {
    std::string Name;   // the type's name as stored
    std::string Node;   // node name, unique among the types of its kind
    int32_t Count = 0;  // box types: most boxes of the type in one frame; point types: 0
};

struct TFrameOccluderList {
    std::vector<std::vector<TPolygon>> Frames;  // per document frame
    int32_t Max = 0;                            // most polygons of one frame
};

// base = folder + name without extension: base.png, base.tres, base-anims.tres, base.tscn, base.gd.
TGodotAnimationFiles GodotAnimationFiles(const std::string& ATarget);
// The pivot's x for the frame: Px when its Mirrored flag equals AFlip, else width - Px.
int32_t FramePivotX(const TSpriteDocument& ADocument, int32_t AFrame, bool AFlip);
// GodotAnimationsOf, then one flipped copy per tag marked for mirrored export whose partner
// tag (same frames) gave an animation. A name already in the list gets " 2", " 3"... so no two
// animations share a name.
std::vector<TLibAnimation> LibraryAnimations(const TSpriteDocument& ADocument);
// Empty when the document allows no frame data.
std::vector<TTypeNodes> FrameDataTypeNodes(const TSpriteDocument& ADocument, TFrameDataKind AKind);
// The opaque pixels' outlines of every frame over the whole canvas.
TFrameOccluderList FrameOccluders(const TSpriteDocument& ADocument, int32_t ATolerance);
std::string GodotAnimationLibraryText(const TSpriteDocument& ADocument, int32_t AScale,
                                      const TGodotAnimOptions& AOptions);

} // namespace qm
