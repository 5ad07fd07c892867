/*
 * Writes the Godot palette-shader export. Its files are an indices image whose red channel holds
 * each pixel's palette index, a palette texture with one row per variant and an optional
 * colour-cycles texture. It also writes a canvas_item shader that looks the colours up at runtime,
 * one ShaderMaterial per palette row and an optional demo scene. GodotPaletteFiles settles the
 * file names and rows, and both the listing functions and the writers call it, so listed and
 * written files agree. ValidCycles filters the requested cycles the same way for the file names,
 * the cycles texture and the material speeds.
 */
#include "export/UGodotPalette.h"

#include <algorithm>
#include <array>

#include <fmt/printf.h>

#include "export/UExportFiles.h"
#include "export/UExportKinds.h"
#include "export/UGodotText.h"
#include "export/USpriteSheet.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// One texel per byte-sized index, 0 to 255; column 0 stands for the transparent index.
constexpr int32_t kTextureWidth = 256;

// Speeds keep the order of the valid cycles, so cycle number c in the cycles texture uses
// cycle_ms[c - 1].
std::vector<int32_t> CycleSpeeds(const std::vector<TPaletteCycle>& AValidCycles)
{
    std::vector<int32_t> speeds;
    for (const TPaletteCycle& cycle : AValidCycles) speeds.push_back(cycle.Ms);
    return speeds;
}

std::string ExtTexture(const std::string& AName, const char* AId)
{
    return "[ext_resource type=\"Texture2D\" path=" + GodotStringText(AName) + " id=\"" + AId + "\"]\n";
}

std::string ExtShader(const char* AId)
{
    return "[ext_resource type=\"Shader\" path=" + GodotStringText(kPaletteShaderName) + " id=\"" + AId + "\"]\n";
}

// The sprite shows one region of the indices sheet; with centered off, the position is the
// region's top-left corner.
std::string DemoSprite(const std::string& AName, const std::string& AMaterial, int64_t X, int64_t Y,
                       const TRect& ARegion)
{
    return "\n[node name=" + GodotStringText(AName) + " type=\"Sprite2D\" parent=\".\"]\n" +
           "material = " + AMaterial + "\n" + fmt::sprintf("position = Vector2(%d, %d)\n", X, Y) +
           "texture = ExtResource(\"1_indices\")\ncentered = false\nregion_enabled = true\n" +
           fmt::sprintf("region_rect = Rect2(%d, %d, %d, %d)\n", ARegion.Left, ARegion.Top, ARegion.Width(),
                        ARegion.Height());
}

} // namespace

// The clone's palette entry i becomes opaque red i with green and blue 0, e.g. index 5 becomes (5,
// 0, 0, 255), so rendering the copy stores indices in red. The palette is unlinked, unlocked, set
// to 8 channel bits and taken off any variant before recolouring. All layers get full opacity and
// normal blending so composition never mixes two indices.
std::unique_ptr<TSpriteDocument> IndicesDocument(const TSpriteDocument& ADocument)
{
    std::unique_ptr<TSpriteDocument> copy = CloneDocument(ADocument);
    TPalette& palette = copy->Palette();
    palette.SetLinkPath("");
    palette.SetLocked(false);
    palette.SetChannelBits(8);
    palette.SetActiveVariant(-1);
    for (int32_t i = 1; i <= palette.Count(); ++i)
        palette.SetColor(i, MakeAlphaColor(static_cast<uint8_t>(i), 0, 0, 255));
    for (int32_t l = 0; l < copy->LayerCount(); ++l) {
        copy->GetLayer(l).SetOpacity(255);
        copy->GetLayer(l).SetBlendMode(TBlendMode::Normal);
    }
    return copy;
}

// Only visible colour layers whose opacity or blend mode IndicesDocument would reset are reported,
// one message per layer.
std::vector<std::string> IndicesWarnings(const TSpriteDocument& ADocument)
{
    std::vector<std::string> warnings;
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
        const TSpriteLayer& layer = ADocument.GetLayer(l);
        if (layer.Visible() && layer.IsColor() && (layer.Opacity() < 255 || layer.BlendMode() != TBlendMode::Normal))
            warnings.push_back(TranslateFmt(
                "Il livello «%s» ha opacità o fusione: nell'immagine degli indici vale al 100%% e in modalità normale.",
                layer.Name()));
    }
    return warnings;
}

TRgbaImage PaletteTexture(const TPalette& APalette)
{
    // Row 0 is the base palette and row v + 1 is variant v, matching the shader's palette_row.
    // Column 0 is never written, and at most 255 colours fit, e.g. a 300-colour palette keeps
    // indices 1 to 255.
    TRgbaImage image(kTextureWidth, APalette.VariantCount() + 1);
    const int32_t count = std::min(APalette.Count(), kTextureWidth - 1);
    for (int32_t i = 1; i <= count; ++i) {
        image.Row(0)[i] = APalette.GetColor(i);
        for (int32_t v = 0; v < APalette.VariantCount(); ++v) image.Row(v + 1)[i] = APalette.VariantColor(v, i);
    }
    return image;
}

int32_t FindPaletteGroup(const TPalette& APalette, const std::string& AName)
{
    // Matches group names ignoring ASCII case; the first match wins, and -1 means no such group.
    for (int32_t g = 0; g < APalette.GroupCount(); ++g)
        if (SameTextAscii(APalette.GetGroup(g).Name, AName)) return g;
    return -1;
}

std::vector<TPaletteCycle> ValidCycles(const TPalette& APalette, const std::vector<TPaletteCycle>& ACycles)
{
    std::vector<TPaletteCycle> valid;
    for (const TPaletteCycle& cycle : ACycles) {
        // At most kMaxPaletteCycles are kept, the count of cycle_ms values PaletteMaterialText
        // writes. Cycles naming a missing group or one with fewer than two indices are dropped.
        if (valid.size() == kMaxPaletteCycles) break;
        const int32_t group = FindPaletteGroup(APalette, cycle.Group);
        if (group >= 0 && APalette.GetGroup(group).Indices.size() >= 2) valid.push_back(cycle);
    }
    return valid;
}

TRgbaImage CyclesTexture(const TPalette& APalette, const std::vector<TPaletteCycle>& AValidCycles)
{
    // Row 0 maps each index to its cycle; row c lists the indices of cycle c's group in order.
    const auto cycles = static_cast<int32_t>(AValidCycles.size());
    TRgbaImage image(kTextureWidth, cycles + 1);
    // Opaque black everywhere means red 0 in row 0, which the shader reads as an index that
    // belongs to no cycle.
    std::fill(image.Pixels.begin(), image.Pixels.end(), MakeAlphaColor(0, 0, 0, 255));
    // An index in several groups, or repeated in one, is claimed by its first cycle and position
    // only; later rows still list it.
    std::array<bool, 256> claimed{};
    for (int32_t c = 1; c <= cycles; ++c) {
        const int32_t group = FindPaletteGroup(APalette, AValidCycles[static_cast<size_t>(c - 1)].Group);
        if (group < 0) continue;
        const std::vector<uint8_t> indices = APalette.GetGroup(group).Indices;
        // The length is stored in blue as a byte, so a group of exactly 256 indices stores 0,
        // which the shader's count > 1 test leaves still.
        const auto length = static_cast<uint8_t>(indices.size() % 256);
        // A group longer than the texture is wide keeps the positions that fit.
        const size_t positions = std::min(indices.size(), static_cast<size_t>(kTextureWidth));
        for (size_t k = 0; k < positions; ++k) {
            const uint8_t index = indices[k];
            image.Row(c)[k] = MakeAlphaColor(index, 0, 0, 255);
            if (claimed[index]) continue;
            claimed[index] = true;
            // Group {10, 11, 12} as cycle 1 gives row 1 = 10, 11, 12 and row 0 at column 11 = (1,
            // 1, 3). With shift 1 the shader takes position (1 + 1) % 3 = 2 and shows index 12.
            image.Row(0)[index] = MakeAlphaColor(static_cast<uint8_t>(c), static_cast<uint8_t>(k), length, 255);
        }
    }
    return image;
}

// The shader reads the layouts the functions above write. With cycle_ms 100 at TIME 0.35 the shift
// is floor(350 / 100) = 3, and the double modulo keeps negative shifts in range.
std::string PaletteShaderText()
{
    return "shader_type canvas_item;\n"
           "\n"
           "// Quillmere: indexed sprite coloured at runtime by a palette texture.\n"
           "// TEXTURE holds palette indices in the red channel (0 = transparent).\n"
           "// Row palette_row of the palette texture holds the colours: row 0 is the base palette, then the "
           "variants.\n"
           "// flash_color / flash_amount tint the sprite (hit flash); colour cycles rotate palette groups over "
           "time.\n"
           "uniform sampler2D palette : filter_nearest, repeat_disable;\n"
           "uniform int palette_row = 0;\n"
           "uniform sampler2D cycles : filter_nearest, repeat_disable;\n"
           "uniform int cycle_count = 0;\n"
           "// Milliseconds per step for each cycle (negative = backwards, 0 = still).\n"
           "uniform float cycle_ms[8];\n"
           "uniform vec4 flash_color : source_color = vec4(1.0, 1.0, 1.0, 1.0);\n"
           "uniform float flash_amount : hint_range(0.0, 1.0) = 0.0;\n"
           "uniform float alpha : hint_range(0.0, 1.0) = 1.0;\n"
           "\n"
           "void fragment() {\n"
           "\tvec4 src = texelFetch(TEXTURE, ivec2(UV * vec2(textureSize(TEXTURE, 0))), 0);\n"
           "\tint index = int(round(src.r * 255.0));\n"
           "\tif (src.a < 0.5 || index == 0) {\n"
           "\t\tdiscard;\n"
           "\t}\n"
           "\tif (cycle_count > 0) {\n"
           "\t\tvec4 info = texelFetch(cycles, ivec2(index, 0), 0);\n"
           "\t\tint cycle = int(round(info.r * 255.0));\n"
           "\t\tif (cycle > 0 && cycle <= cycle_count) {\n"
           "\t\t\tfloat ms = cycle_ms[cycle - 1];\n"
           "\t\t\tint count = int(round(info.b * 255.0));\n"
           "\t\t\tif (ms != 0.0 && count > 1) {\n"
           "\t\t\t\tint shift = int(floor(TIME * 1000.0 / abs(ms)));\n"
           "\t\t\t\tif (ms < 0.0) {\n"
           "\t\t\t\t\tshift = -shift;\n"
           "\t\t\t\t}\n"
           "\t\t\t\tint pos = int(round(info.g * 255.0));\n"
           "\t\t\t\tpos = ((pos + shift) % count + count) % count;\n"
           "\t\t\t\tindex = int(round(texelFetch(cycles, ivec2(pos, cycle), 0).r * 255.0));\n"
           "\t\t\t}\n"
           "\t\t}\n"
           "\t}\n"
           "\tvec4 c = texelFetch(palette, ivec2(index, palette_row), 0);\n"
           "\tCOLOR = vec4(mix(c.rgb, flash_color.rgb, flash_amount), c.a * alpha);\n"
           "}\n";
}

std::string PaletteMaterialText(const std::string& APaletteName, const std::string& ACyclesName, int32_t ARow,
                                const std::vector<int32_t>& ASpeeds)
{
    // With no cycles file the cycle uniforms are left out, so the shader keeps cycle_count 0 and
    // never cycles.
    const bool cycles = !ACyclesName.empty();
    std::string text = "[gd_resource type=\"ShaderMaterial\" format=3]\n\n";
    text += ExtShader("1_shader");
    text += ExtTexture(APaletteName, "2_palette");
    if (cycles) text += ExtTexture(ACyclesName, "3_cycles");
    text += "\n[resource]\n";
    text += "shader = ExtResource(\"1_shader\")\n";
    text += "shader_parameter/palette = ExtResource(\"2_palette\")\n";
    text += fmt::sprintf("shader_parameter/palette_row = %d\n", ARow);
    if (cycles) {
        // cycle_ms always gets kMaxPaletteCycles values, padded with 0, e.g. speeds 120 and -80
        // give "120, -80, 0, ...", while cycle_count is the real count.
        const size_t count = std::min(ASpeeds.size(), kMaxPaletteCycles);
        text += "shader_parameter/cycles = ExtResource(\"3_cycles\")\n";
        text += fmt::sprintf("shader_parameter/cycle_count = %d\n", count);
        text += "shader_parameter/cycle_ms = PackedFloat32Array(";
        for (size_t i = 0; i < kMaxPaletteCycles; ++i) {
            if (i > 0) text += ", ";
            text += std::to_string(i < count ? ASpeeds[i] : 0);
        }
        text += ")\n";
    }
    return text;
}

TGodotPaletteFiles GodotPaletteFiles(const TSpriteDocument& ADocument, const std::string& ABase,
                                     const std::string& AMaterialBase, TExportVariants AVariants,
                                     const std::string& AVariantName, const std::vector<TPaletteCycle>& ACycles,
                                     int32_t ABaseRow)
{
    const TPalette& palette = ADocument.Palette();
    TGodotPaletteFiles files;
    files.Palette = ABase + "_palette.png";
    // The cycles file exists only when at least one cycle survives ValidCycles.
    if (!ValidCycles(palette, ACycles).empty()) files.Cycles = ABase + "_cycles.png";
    // The shader keeps a fixed name in the base's folder, so every export to that folder shares
    // one shader file.
    files.Shader = JoinPath(PathFolder(ABase), kPaletteShaderName);
    // The first material always uses row ABaseRow; each variant material that follows uses row
    // variant + 1, since row 0 is the base palette.
    files.Materials.push_back(AMaterialBase + ".tres");
    files.MaterialRows.push_back(ABaseRow);
    std::vector<int32_t> variants;
    // All and SwapTable get every variant, Single gets the named one if it exists, and any other
    // mode gets no variant materials.
    if (AVariants == TExportVariants::All || AVariants == TExportVariants::SwapTable) {
        for (int32_t v = 0; v < palette.VariantCount(); ++v) variants.push_back(v);
    } else if (AVariants == TExportVariants::Single) {
        const int32_t v = palette.IndexOfVariant(AVariantName);
        if (v >= 0) variants.push_back(v);
    }
    // Variants whose names clean to one file name ("Fire!" and "Fire?") get distinct materials.
    std::vector<std::string> parts;
    for (const int32_t v : variants) parts.push_back(SafeFileName(palette.GetVariantName(v)));
    parts = UniqueFileNames(parts);
    for (size_t i = 0; i < variants.size(); ++i) {
        files.Materials.push_back(AMaterialBase + "_" + parts[i] + ".tres");
        files.MaterialRows.push_back(variants[i] + 1);
    }
    return files;
}

std::vector<std::string> WriteGodotPaletteFiles(const TSpriteDocument& ADocument, const std::string& ABase,
                                                const std::string& AMaterialBase, TExportVariants AVariants,
                                                const std::string& AVariantName,
                                                const std::vector<TPaletteCycle>& ACycles, int32_t ABaseRow)
{
    const TPalette& palette = ADocument.Palette();
    // The names come from GodotPaletteFiles, so what is written matches what the listing functions
    // report.
    const TGodotPaletteFiles files =
        GodotPaletteFiles(ADocument, ABase, AMaterialBase, AVariants, AVariantName, ACycles, ABaseRow);
    const std::vector<TPaletteCycle> valid = ValidCycles(palette, ACycles);
    std::vector<std::string> written;
    SaveRgbaPng(PaletteTexture(palette), files.Palette);
    written.push_back(files.Palette);
    if (!files.Cycles.empty()) {
        SaveRgbaPng(CyclesTexture(palette, valid), files.Cycles);
        written.push_back(files.Cycles);
    }
    WriteUtf8Text(files.Shader, PaletteShaderText());
    written.push_back(files.Shader);
    // The materials refer to both textures by file name without folder.
    const std::string paletteName = PathFileName(files.Palette);
    const std::string cyclesName = files.Cycles.empty() ? std::string() : PathFileName(files.Cycles);
    const std::vector<int32_t> speeds = CycleSpeeds(valid);
    for (size_t m = 0; m < files.Materials.size(); ++m) {
        WriteUtf8Text(files.Materials[m], PaletteMaterialText(paletteName, cyclesName, files.MaterialRows[m], speeds));
        written.push_back(files.Materials[m]);
    }
    return written;
}

std::string PaletteDemoSceneText(const std::string& AIndicesName, const TRect& ARegion,
                                 const TGodotPaletteFiles& AFiles)
{
    // 64-bit sizes keep the demo positions, such as (w + 16) * i, from overflowing.
    const int64_t w = ARegion.Width();
    const int64_t h = ARegion.Height();
    std::string text = "[gd_scene format=3]\n\n";
    text += ExtTexture(AIndicesName, "1_indices");
    text += ExtShader("2_shader");
    text += ExtTexture(PathFileName(AFiles.Palette), "3_palette");
    // Material ids start at 10 ("10_material", "11_material", ...) and so never clash with ids 1
    // to 3.
    for (size_t i = 0; i < AFiles.Materials.size(); ++i)
        text += "[ext_resource type=\"Material\" path=" + GodotStringText(PathFileName(AFiles.Materials[i])) +
                fmt::sprintf(" id=\"%d_material\"]\n", i + 10);
    // The flash sprite gets its own local-to-scene material on base row 0 without cycles, and a
    // looping one-second animation drives its flash_amount 0, 1, 0 at times 0, 0.5 and 1.
    text += "\n[sub_resource type=\"ShaderMaterial\" id=\"ShaderMaterial_flash\"]\n"
            "resource_local_to_scene = true\n"
            "shader = ExtResource(\"2_shader\")\n"
            "shader_parameter/palette = ExtResource(\"3_palette\")\n"
            "shader_parameter/palette_row = 0\n"
            "\n[sub_resource type=\"Animation\" id=\"Animation_flash\"]\n"
            "resource_name = \"flash\"\n"
            "loop_mode = 1\n"
            "tracks/0/type = \"value\"\n"
            "tracks/0/imported = false\n"
            "tracks/0/enabled = true\n"
            "tracks/0/path = NodePath(\"Flash:material:shader_parameter/flash_amount\")\n"
            "tracks/0/interp = 1\n"
            "tracks/0/loop_wrap = true\n"
            "tracks/0/keys = {\n"
            "\"times\": PackedFloat32Array(0, 0.5, 1),\n"
            "\"transitions\": PackedFloat32Array(1, 1, 1),\n"
            "\"update\": 0,\n"
            "\"values\": [0.0, 1.0, 0.0]\n"
            "}\n"
            "\n[sub_resource type=\"AnimationLibrary\" id=\"AnimationLibrary_demo\"]\n"
            "_data = {\n"
            "&\"flash\": SubResource(\"Animation_flash\")\n"
            "}\n"
            "\n[node name=\"PaletteDemo\" type=\"Node2D\"]\n"
            "texture_filter = 1\n";
    for (size_t i = 0; i < AFiles.Materials.size(); ++i)
        text += DemoSprite(i == 0 ? std::string("Base") : fmt::sprintf("Variant%d", i),
                           fmt::sprintf("ExtResource(\"%d_material\")", i + 10),
                           (w + 16) * static_cast<int64_t>(i) + 16, 16, ARegion);
    text += DemoSprite("Flash", "SubResource(\"ShaderMaterial_flash\")", 16, h + 32, ARegion);
    // The player puts the demo library under the empty name and autoplays "flash", whose track
    // targets the Flash node by path.
    text += "\n[node name=\"Player\" type=\"AnimationPlayer\" parent=\".\"]\n"
            "libraries = {\n"
            "&\"\": SubResource(\"AnimationLibrary_demo\")\n"
            "}\n"
            "autoplay = &\"flash\"\n";
    return text;
}

std::vector<std::string> GodotPaletteExportFiles(const TSpriteDocument& ADocument, const std::string& ATarget,
                                                 TExportVariants AVariants, const std::string& AVariantName,
                                                 const std::vector<TPaletteCycle>& ACycles, bool AScene)
{
    // Lists the export's files in write order without writing them, e.g. target "out/hero.tres"
    // starts with "out/hero_indices.png" and "out/hero_palette.png".
    const std::string base = PathWithoutExtension(ATarget);
    const TGodotPaletteFiles files = GodotPaletteFiles(ADocument, base, base, AVariants, AVariantName, ACycles);
    std::vector<std::string> list = {base + "_indices.png", files.Palette};
    if (!files.Cycles.empty()) list.push_back(files.Cycles);
    list.push_back(files.Shader);
    list.insert(list.end(), files.Materials.begin(), files.Materials.end());
    if (AScene) list.push_back(base + "-palette-demo.tscn");
    return list;
}

std::vector<std::string> ExportGodotPalette(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                                            const std::string& ATarget, TExportVariants AVariants,
                                            const std::string& AVariantName,
                                            const std::vector<TPaletteCycle>& ACycles, bool AScene)
{
    const std::string base = PathWithoutExtension(ATarget);
    const std::string indicesPath = base + "_indices.png";
    TSheetExportOptions options = AOptions;
    // The indices sheet takes no normal map and is named after the indices file.
    options.NormalMap = false;
    options.ImageName = PathFileName(indicesPath);
    std::vector<TPackedFrame> packed;
    {
        const std::unique_ptr<TSpriteDocument> indices = IndicesDocument(ADocument);
        const TRgbaImage sheet = PackFrames(*indices, options, packed);
        SaveRgbaPng(sheet, indicesPath);
    }
    std::vector<std::string> written = {indicesPath};
    for (std::string& file : WriteGodotPaletteFiles(ADocument, base, base, AVariants, AVariantName, ACycles))
        written.push_back(std::move(file));
    // The demo is written only when at least one frame was packed, and it shows the first packed
    // region.
    if (AScene && !packed.empty()) {
        const std::string scene = base + "-palette-demo.tscn";
        WriteUtf8Text(scene, PaletteDemoSceneText(options.ImageName, packed.front().Region,
                                                  GodotPaletteFiles(ADocument, base, base, AVariants, AVariantName,
                                                                    ACycles)));
        written.push_back(scene);
    }
    return written;
}

int32_t TargetBaseRow(const TSpriteDocument& ADocument, const TExportTarget& ATarget)
{
    // Only Base exports with a shown variant move the base row; an unknown name gives
    // IndexOfVariant -1 and row 0, and variant 2 gives row 3.
    if (ATarget.Variants != TExportVariants::Base || ATarget.ShownVariant.empty()) return 0;
    return std::max(0, ADocument.Palette().IndexOfVariant(ATarget.ShownVariant) + 1);
}

std::vector<std::string> TargetPaletteFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                            const std::string& APath)
{
    // Materials here use base + "_material", e.g. "art/hero.png" gives "art/hero_material.tres"
    // and then one "_material_" file per variant.
    const std::string base = PathWithoutExtension(APath);
    const TGodotPaletteFiles files = GodotPaletteFiles(ADocument, base, base + "_material", ATarget.Variants,
                                                       ATarget.VariantName, ATarget.Cycles, TargetBaseRow(ADocument, ATarget));
    std::vector<std::string> list = {files.Palette};
    if (!files.Cycles.empty()) list.push_back(files.Cycles);
    list.push_back(files.Shader);
    list.insert(list.end(), files.Materials.begin(), files.Materials.end());
    return list;
}

std::vector<std::string> WriteTargetPaletteFiles(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                                 const std::string& APath)
{
    const std::string base = PathWithoutExtension(APath);
    // The arguments are the same as in TargetPaletteFiles, so the written files match that list.
    return WriteGodotPaletteFiles(ADocument, base, base + "_material", ATarget.Variants, ATarget.VariantName,
                                  ATarget.Cycles, TargetBaseRow(ADocument, ATarget));
}

// The file name without folder of the first material that TargetPaletteFiles lists for the same
// path.
std::string TargetMaterialName(const std::string& APath) { return PathBaseName(APath) + "_material.tres"; }

} // namespace qm
