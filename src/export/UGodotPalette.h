#pragma once
// Godot palette shader: an indexed sprite keeps its palette indices in Godot. The export writes
// an image whose red channel holds each pixel's index, a palette texture (row 0 the base
// colours, then one row per variant), a cycles texture for colour cycles, the shared shader
// "quillmere_palette.gdshader" that looks colours up at run time, one ShaderMaterial per
// palette row, and an optional demo scene.
//
// The textures' layout is the shader's contract: palette pixel (i, row) is the colour of index
// i; cycles row 0 maps an index to (cycle, position, length) and row c lists cycle c's indices.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"
#include "model/UExportTargets.h"

namespace qm {

class TPalette;
class TSpriteDocument;
struct TSheetExportOptions;

inline constexpr const char* kPaletteShaderName = "quillmere_palette.gdshader";
// The shader has room for this many cycle speeds.
inline constexpr size_t kMaxPaletteCycles = 8;

struct TGodotPaletteFiles {
    std::string Palette;
    std::string Cycles;  // empty without a valid cycle
    std::string Shader;
    std::vector<std::string> Materials;  // the base material first
    std::vector<int32_t> MaterialRows;   // palette-texture row of each material
};

// A copy of the document whose frames render palette indices: index i is the opaque colour
// with red i, every layer at full opacity in Normal mode; the palette unlocked, unlinked, at
// 8 bits per channel and showing its base colours.
std::unique_ptr<TSpriteDocument> IndicesDocument(const TSpriteDocument& ADocument);
// One translated warning per visible colour layer whose opacity or blending the indices image
// cannot keep.
std::vector<std::string> IndicesWarnings(const TSpriteDocument& ADocument);

// 256 x (variants + 1); column 0 and the columns past the palette stay transparent.
TRgbaImage PaletteTexture(const TPalette& APalette);
// The first group whose name matches ignoring ASCII letter case; -1 when none.
int32_t FindPaletteGroup(const TPalette& APalette, const std::string& AName);
// The cycles whose group exists and holds two indices or more, in order, at most eight.
std::vector<TPaletteCycle> ValidCycles(const TPalette& APalette, const std::vector<TPaletteCycle>& ACycles);
// 256 x (cycles + 1), opaque black at first. AValidCycles must come from ValidCycles.
TRgbaImage CyclesTexture(const TPalette& APalette, const std::vector<TPaletteCycle>& AValidCycles);
std::string PaletteShaderText();
// One ShaderMaterial; ACyclesName empty means no cycles texture (and no cycle lines).
std::string PaletteMaterialText(const std::string& APaletteName, const std::string& ACyclesName, int32_t ARow,
                                const std::vector<int32_t>& ASpeeds);

// base_palette.png, base_cycles.png (with a valid cycle), the shader beside them, and
// AMaterialBase.tres followed by AMaterialBase_<variant>.tres for the variants AVariants asks
// for (All and SwapTable: every variant; Single: the named one when it exists). Variant
// parts that clean to one file name are made distinct by UniqueFileNames. The base material
// shows palette row ABaseRow (0, the base colours, unless the target shows a variant there).
TGodotPaletteFiles GodotPaletteFiles(const TSpriteDocument& ADocument, const std::string& ABase,
                                     const std::string& AMaterialBase, TExportVariants AVariants,
                                     const std::string& AVariantName, const std::vector<TPaletteCycle>& ACycles,
                                     int32_t ABaseRow = 0);
// Writes the files of GodotPaletteFiles from the document's own palette; returns them in
// writing order.
std::vector<std::string> WriteGodotPaletteFiles(const TSpriteDocument& ADocument, const std::string& ABase,
                                                const std::string& AMaterialBase, TExportVariants AVariants,
                                                const std::string& AVariantName,
                                                const std::vector<TPaletteCycle>& ACycles, int32_t ABaseRow = 0);

// The demo scene: the first frame (ARegion of the indices image) once per material side by
// side, and below a copy whose flash pulses every second.
std::string PaletteDemoSceneText(const std::string& AIndicesName, const TRect& ARegion,
                                 const TGodotPaletteFiles& AFiles);

// What a Godot palette target writes: base_indices.png, the palette files with the target as
// the base material, and base-palette-demo.tscn with AScene.
std::vector<std::string> GodotPaletteExportFiles(const TSpriteDocument& ADocument, const std::string& ATarget,
                                                 TExportVariants AVariants, const std::string& AVariantName,
                                                 const std::vector<TPaletteCycle>& ACycles, bool AScene);
// Writes those files; returns them in writing order.
std::vector<std::string> ExportGodotPalette(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                                            const std::string& ATarget, TExportVariants AVariants,
                                            const std::string& AVariantName,
                                            const std::vector<TPaletteCycle>& ACycles, bool AScene);

// The palette row a target's base material shows: that of the variant whose colours a target
// of the base colours keeps (ShownVariant), else 0, the base colours.
int32_t TargetBaseRow(const TSpriteDocument& ADocument, const TExportTarget& ATarget);
// The palette files of a SpriteFrames, tileset or animations target that uses the palette
// shader, for the output path APath: base = APath without extension, materials base_material*,
// the base material showing TargetBaseRow.
// Prediction in the order Palette, Cycles, Shader, Materials; the writer returns what it wrote.
std::vector<std::string> TargetPaletteFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                            const std::string& APath);
std::vector<std::string> WriteTargetPaletteFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                 const std::string& APath);
// The material such a target's scene refers to: APath's file name without extension +
// "_material.tres".
std::string TargetMaterialName(const std::string& APath);

} // namespace qm
