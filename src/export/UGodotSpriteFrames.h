#pragma once
// Godot 4 SpriteFrames: every frame of an animation document packed into one sheet PNG (with
// an optional normal-map sheet) and a text resource with one AtlasTexture per frame, one
// animation per tag and metadata holding the frames' game data, the mirrored tags and the
// pivot. Also the list of Godot animations of a document, which the other Godot writers share.

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

class TSpriteDocument;
struct TSheetExportOptions;
struct TPackedFrame;

struct TGodotAnimation {
    std::string Name;
    std::vector<int32_t> Frames;  // frame indices in playing order
};

// One animation per tag not marked for mirrored export, named by the trimmed tag name made
// unique ("%s %d"), or "default" with every frame when the document has no tags.
std::vector<TGodotAnimation> GodotAnimationsOf(const TSpriteDocument& ADocument);

// For a tag marked for mirrored export, the first tag not so marked over the same frames;
// -1 when there is none or the tag is not mirrored.
int32_t MirrorSourceTag(const TSpriteDocument& ADocument, int32_t ATag);

// The dictionary literal of one frame's boxes, events and points, positions times AScale.
std::string GodotFrameDataText(const TSpriteDocument& ADocument, int32_t AFrame, int32_t AScale);

// The resource text for the packed frames of the sheet ASheetName.
std::string GodotSpriteFramesText(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                                  const std::vector<TPackedFrame>& APacked, const std::string& ASheetName);

// Writes the sheet (the resource path with ".png"), its "_n.png" normal map when asked, and
// the resource at AResource; returns the sheet and resource paths. Refuses a document that is
// not an animation before writing anything.
std::vector<std::string> ExportGodotSpriteFrames(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                                                 const std::string& AResource);

} // namespace qm
