#pragma once
// Godot 4 parallax backgrounds: one PNG per visible colour layer (its frames side by side) and
// a scene whose root Node2D holds a Parallax2D node per layer with the layer's parallax
// settings and a Sprite2D child (an AnimatedSprite2D with its own SpriteFrames when the
// document has several frames), then a Camera2D centred on the picture. Also the per-layer
// pictures and seam checks the parallax preview shows.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"

namespace qm {

class TSpriteDocument;

// Visible colour layers, in layer order.
std::vector<int32_t> ParallaxLayers(const TSpriteDocument& ADocument);
// The layer's cel alone at the document's size: display colours with alpha times the layer's
// opacity / 255; blend modes and layer effects are not applied.
TRgbaImage ParallaxLayerImage(const TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame);
// Node names (GodotNodeName, made unique ignoring letter case with 2, 3...) and their
// SafeFileName file-name parts made distinct by UniqueFileNames ("Sky Far" and "Sky_Far" give
// Sky_Far and Sky_Far_2), in the order of ALayers.
void ParallaxLayerNames(const TSpriteDocument& ADocument, const std::vector<int32_t>& ALayers,
                        std::vector<std::string>& ANodeNames, std::vector<std::string>& AFileParts);
// AColumns: the columns x where exactly one of (x, 0) and (x, height - 1) is opaque;
// otherwise the rows y where exactly one of (0, y) and (width - 1, y) is. Empty when the
// layer's opposite edges match.
std::vector<int32_t> ParallaxSeamLines(const TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame,
                                       bool AColumns);
// The scene followed by one "<scene stem>_<layer>.png" per exported layer.
std::vector<std::string> GodotParallaxFiles(const TSpriteDocument& ADocument, const std::string& AScene);
std::string GodotParallaxSceneText(const TSpriteDocument& ADocument, int32_t AScale,
                                   const std::vector<std::string>& APngNames, const std::string& ARootName);
// Refuses a sheet document and a document without visible colour layers before writing;
// returns GodotParallaxFiles.
std::vector<std::string> ExportGodotParallax(const TSpriteDocument& ADocument, const std::string& AScene,
                                             int32_t AScale);

} // namespace qm
