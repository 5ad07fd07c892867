#pragma once
// Godot 4 StyleBoxTexture resources from a document's nine-slices: one texture PNG with the
// document's picture (every frame side by side for an animation), one ".tres" per nine-slice
// (per frame for a whole-canvas slice of an animation) and an optional "-test.tscn" scene
// showing the first style box as three NinePatchRect nodes.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/UNineSlice.h"

namespace qm {

class TSpriteDocument;

struct TStyleBoxItem {
    std::string FileName;  // full path of the ".tres"
    TRect Region;          // in texture pixels, scaled
    TNineSlice Slice;      // clamped to the region's unscaled size, then borders times the scale
};

// Stretch 0, Tile 1, TileFit 2.
int32_t GodotAxisStretch(TNineSliceMode AMode);
// Item names: base.tres (whole canvas, static), base_<frame>.tres (whole canvas, animation),
// base_<column>_<row>.tres (sheet cell); a name met again is made distinct by UniqueFileNames
// (a second whole-canvas slice of a static document writes base_2.tres).
std::vector<TStyleBoxItem> StyleBoxItems(const TSpriteDocument& ADocument, const std::string& AOutput, int32_t AScale);
// The size is checked against the export limits before the picture is allocated.
TRgbaImage StyleBoxTextureImage(const TSpriteDocument& ADocument, int32_t AScale);
std::string GodotStyleBoxText(const TStyleBoxItem& AItem, const std::string& ATextureName);
std::string GodotStyleBoxTestSceneText(const TStyleBoxItem& AItem, const std::string& ATextureName);
// The three patch sizes of the test scene, as (width, height).
std::vector<TPoint> StyleBoxTestSizes(const TNineSlice& ASlice, int32_t AWidth, int32_t AHeight);
// The texture (output with ".png"), every item's resource, then the "-test.tscn" scene when
// AScene and the document has a nine-slice.
std::vector<std::string> GodotStyleBoxFiles(const TSpriteDocument& ADocument, const std::string& AOutput,
                                            int32_t AScale, bool AScene);
// Refuses a document that yields no item before writing anything.
void ExportGodotStyleBox(const TSpriteDocument& ADocument, const std::string& AOutput, int32_t AScale, bool AScene);

} // namespace qm
