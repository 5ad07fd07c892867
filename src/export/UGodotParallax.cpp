/*
 * Builds the Godot 4 parallax export. ParallaxLayers picks the visible colour layers,
 * ParallaxLayerNames gives each a unique node name and a distinct file part, and
 * GodotParallaxFiles turns those parts into PNG paths beside the scene. ExportGodotParallax
 * renders each layer's frames with ParallaxLayerImage, upscales them and places them side by side
 * in one strip per layer, saves the strips, then writes the scene from GodotParallaxSceneText. The
 * file list and the scene text each recompute the layers and names from the document, so they line
 * up only while the document is unchanged between the calls. ParallaxSeamLines reuses
 * ParallaxLayerImage to compare a layer's opposite edges for the preview.
 */
#include "export/UGodotParallax.h"

#include <algorithm>
#include <numeric>

#include <fmt/printf.h>

#include "export/UExportFiles.h"
#include "export/UExportKinds.h"
#include "export/UFrameImages.h"
#include "export/UGodotText.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// Multiplies in 64 bits before converting, so document-pixel offsets and speeds become pixels of
// the scaled picture; for example offset (3, -2) at scale 4 gives 12 and -8.
std::string ScaledVector(int64_t AX, int64_t AY, int64_t AScale)
{
    return GodotVector2Text(static_cast<double>(AX * AScale), static_cast<double>(AY * AScale));
}

} // namespace

std::vector<int32_t> ParallaxLayers(const TSpriteDocument& ADocument)
{
    std::vector<int32_t> layers;
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
        const TSpriteLayer& layer = ADocument.GetLayer(l);
        // Hidden layers and layers that are not colour layers are skipped; the indices kept here
        // decide both how many PNGs are written and how many Parallax2D nodes appear.
        if (layer.IsColor() && layer.Visible()) layers.push_back(l);
    }
    return layers;
}

// The result has the document's size whatever the cel holds, so every frame of a layer fills the
// same slot in the exported strip.
TRgbaImage ParallaxLayerImage(const TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame)
{
    const TPixelBuffer& cel = ADocument.Cel(ALayer, AFrame);
    const uint32_t opacity = ADocument.GetLayer(ALayer).Opacity();
    const TPalette& palette = ADocument.Palette();
    TRgbaImage image(ADocument.Width(), ADocument.Height());
    for (int32_t y = 0; y < image.Height; ++y) {
        TAlphaColor* row = image.Row(y);
        for (int32_t x = 0; x < image.Width; ++x) {
            const uint8_t index = cel.GetPixel(x, y);
            // Index 0 counts as empty, so that pixel keeps whatever the new image holds.
            if (index == 0) continue;
            const TAlphaColor color = palette.DisplayColor(index);
            // The colour's own alpha is scaled by the layer opacity with integer division: alpha
            // 200 at opacity 128 gives 200 * 128 / 255 = 100.
            const uint32_t alpha = AlphaOf(color) * opacity / 255;
            // Keeps the colour's low 24 bits and replaces the top byte with the scaled alpha.
            row[x] = (color & 0x00FFFFFFu) | (alpha << 24);
        }
    }
    return image;
}

void ParallaxLayerNames(const TSpriteDocument& ADocument, const std::vector<int32_t>& ALayers,
                        std::vector<std::string>& ANodeNames, std::vector<std::string>& AFileParts)
{
    ANodeNames.clear();
    AFileParts.clear();
    // Compares ignoring ASCII case against the names already chosen, so Sky and sky cannot both
    // become node names.
    const auto taken = [&ANodeNames](const std::string& AName) {
        return std::any_of(ANodeNames.begin(), ANodeNames.end(),
                           [&AName](const std::string& AGiven) { return SameTextAscii(AGiven, AName); });
    };
    for (const int32_t layer : ALayers) {
        const std::string base = GodotNodeName(ADocument.GetLayer(layer).Name());
        std::string name = base;
        // On a clash the counter is appended with no separator: if two layers clean to the node
        // name Sky, the second becomes Sky2, and a third Sky3.
        for (int32_t n = 2; taken(name); ++n) name = base + std::to_string(n);
        ANodeNames.push_back(name);
        AFileParts.push_back(SafeFileName(name));
    }
    // "Sky Far" and "Sky_Far" are distinct nodes but clean to one file name.
    AFileParts = UniqueFileNames(AFileParts);
}

// Only opacity is compared, not colour; a layer one pixel tall (or wide) compares each pixel with
// itself and so gives no lines.
std::vector<int32_t> ParallaxSeamLines(const TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame,
                                       bool AColumns)
{
    const TRgbaImage image = ParallaxLayerImage(ADocument, ALayer, AFrame);
    const auto opaque = [&image](int32_t X, int32_t Y) { return AlphaOf(image.GetPixel(X, Y)) != 0; };
    std::vector<int32_t> lines;
    if (AColumns) {
        for (int32_t x = 0; x < image.Width; ++x)
            if (opaque(x, 0) != opaque(x, image.Height - 1)) lines.push_back(x);
    } else {
        for (int32_t y = 0; y < image.Height; ++y)
            if (opaque(0, y) != opaque(image.Width - 1, y)) lines.push_back(y);
    }
    return lines;
}

std::vector<std::string> GodotParallaxFiles(const TSpriteDocument& ADocument, const std::string& AScene)
{
    std::vector<std::string> nodes;
    std::vector<std::string> parts;
    ParallaxLayerNames(ADocument, ParallaxLayers(ADocument), nodes, parts);
    // The scene comes first and then one PNG per layer in layer order; ExportGodotParallax relies
    // on files[p + 1] belonging to layers[p].
    std::vector<std::string> files = {AScene};
    const std::string stem = PathWithoutExtension(AScene);
    for (const std::string& part : parts) files.push_back(stem + "_" + part + ".png");
    return files;
}

std::string GodotParallaxSceneText(const TSpriteDocument& ADocument, int32_t AScale,
                                   const std::vector<std::string>& APngNames, const std::string& ARootName)
{
    const int64_t s = EffectiveScale(AScale);
    const int64_t w = ADocument.Width();
    const int64_t h = ADocument.Height();
    const std::vector<int32_t> layers = ParallaxLayers(ADocument);
    std::vector<std::string> nodes;
    std::vector<std::string> parts;
    ParallaxLayerNames(ADocument, layers, nodes, parts);
    const int32_t frames = ADocument.FrameCount();
    const bool animated = frames > 1;
    int32_t g = 0;
    // The greatest common divisor of the frame durations becomes the time unit: durations 100, 150
    // and 50 give g = 50, so the frames last 2, 3 and 1 units at speed 1000 / 50 = 20.
    for (int32_t i = 0; i < frames; ++i) g = std::gcd(g, ADocument.GetFrame(i).Duration());
    // All durations zero (or no frames) leave g at 0, which would divide by zero below.
    if (g < 1) g = 1;
    // Layers beyond the supplied PNG names get no texture and no node.
    const size_t count = std::min(layers.size(), APngNames.size());

    std::string text = "[gd_scene format=3]\n\n";
    for (size_t p = 0; p < count; ++p)
        text += fmt::sprintf("[ext_resource type=\"Texture2D\" path=%s id=\"%d_tex\"]\n", GodotStringText(APngNames[p]),
                             p + 1);
    // With several frames each layer gets an AtlasTexture per frame that cuts frame i out of its
    // strip at x = i * w * s; with w = 32 and s = 2, frame 3 is Rect2(192, 0, 64, h * 2).
    if (animated)
        for (size_t p = 0; p < count; ++p) {
            std::vector<std::string> frameDicts;
            for (int32_t i = 0; i < frames; ++i) {
                text += fmt::sprintf("\n[sub_resource type=\"AtlasTexture\" id=\"AtlasTexture_%d_%d\"]\n"
                                     "atlas = ExtResource(\"%d_tex\")\nregion = Rect2(%d, 0, %d, %d)\n",
                                     p, i, p + 1, i * w * s, w * s, h * s);
                frameDicts.push_back(GodotDict(
                    {"duration", "texture"},
                    {GodotFloatText(static_cast<double>(ADocument.GetFrame(i).Duration()) / g),
                     fmt::sprintf("SubResource(\"AtlasTexture_%d_%d\")", p, i)}));
            }
            text += fmt::sprintf("\n[sub_resource type=\"SpriteFrames\" id=\"SpriteFrames_%d\"]\n", p);
            text += "animations = [" +
                    GodotDict({"frames", "loop", "name", "speed"},
                              {GodotArrayText(frameDicts), "true", GodotStringNameText("default"),
                               GodotFloatText(1000.0 / g)}) +
                    "]\n";
        }
    text += "\n[node name=" + GodotStringText(GodotNodeName(ARootName)) + " type=\"Node2D\"]\ntexture_filter = 1\n";
    for (size_t p = 0; p < count; ++p) {
        const TLayerParallax& parallax = ADocument.GetLayer(layers[p]).Parallax();
        const std::string& node = nodes[p];
        text += "\n[node name=" + GodotStringText(node) + " type=\"Parallax2D\" parent=\".\"]\n";
        // The layer's factors are percentages: 50 becomes a scroll scale of 0.5.
        text += "scroll_scale = " + GodotVector2Text(parallax.FactorX / 100.0, parallax.FactorY / 100.0) + "\n";
        text += "scroll_offset = " + ScaledVector(parallax.OffsetX, parallax.OffsetY, s) + "\n";
        // Each repeating axis repeats every scaled document width or height; a non-repeating axis
        // gets 0.
        if (parallax.RepeatX || parallax.RepeatY)
            text += "repeat_size = " + ScaledVector(parallax.RepeatX ? w : 0, parallax.RepeatY ? h : 0, s) +
                    "\nrepeat_times = 3\n";
        // Autoscroll is written only when some axis moves.
        if (parallax.AutoX != 0 || parallax.AutoY != 0)
            text += "autoscroll = " + ScaledVector(parallax.AutoX, parallax.AutoY, s) + "\n";
        text += "\n";
        if (animated)
            text += "[node name=\"Sprite\" type=\"AnimatedSprite2D\" parent=" + GodotStringText(node) + "]\n" +
                    fmt::sprintf("sprite_frames = SubResource(\"SpriteFrames_%d\")\n", p) +
                    "autoplay = " + GodotStringNameText("default") + "\n";
        else
            text += "[node name=\"Sprite\" type=\"Sprite2D\" parent=" + GodotStringText(node) + "]\n" +
                    fmt::sprintf("texture = ExtResource(\"%d_tex\")\n", p + 1);
        // With the sprite's top-left at the node origin, the picture spans 0 to w * s, which the
        // camera below centres on.
        text += "centered = false\n";
    }
    text += "\n[node name=\"Camera\" type=\"Camera2D\" parent=\".\"]\n";
    text += "position = " + GodotVector2Text(static_cast<double>(w * s) / 2, static_cast<double>(h * s) / 2) + "\n";
    return text;
}

std::vector<std::string> ExportGodotParallax(const TSpriteDocument& ADocument, const std::string& AScene,
                                             int32_t AScale)
{
    // Sheet documents are refused before any size check or write.
    if (ADocument.Sheet().IsSheet())
        throw ESpriteError(Translate("Lo sfondo con parallasse si esporta dagli sprite e dalle animazioni"));
    const std::vector<int32_t> layers = ParallaxLayers(ADocument);
    if (layers.empty()) throw ESpriteError(Translate("Non ci sono livelli di colore visibili da esportare"));
    const int32_t s = EffectiveScale(AScale);
    const int64_t w = int64_t{ADocument.Width()} * s;
    const int64_t h = int64_t{ADocument.Height()} * s;
    const int32_t frames = ADocument.FrameCount();
    // The widest image, all frames side by side, is checked once before any file is written.
    CheckExportImageSize(w * frames, h);
    const std::vector<std::string> files = GodotParallaxFiles(ADocument, AScene);
    std::vector<std::string> pngNames;
    for (size_t p = 0; p < layers.size(); ++p) {
        TRgbaImage picture(static_cast<int32_t>(w * frames), static_cast<int32_t>(h));
        // Each call fills only its own frame's band starting at x = w * i, so the frames never
        // overlap in the strip.
        ForEachExportFrame(frames, w * h, [&](int32_t i) {
            const TRgbaImage frame = UpscaleImage(ParallaxLayerImage(ADocument, layers[p], i), s);
            for (int32_t y = 0; y < frame.Height; ++y)
                std::copy(frame.Row(y), frame.Row(y) + frame.Width, picture.Row(y) + w * i);
        });
        SaveRgbaPng(picture, files[p + 1]);
        // The scene refers to each PNG by its bare file name.
        pngNames.push_back(PathFileName(files[p + 1]));
    }
    // The root node is named after the scene's file name; GodotParallaxSceneText cleans it with
    // GodotNodeName.
    WriteUtf8Text(AScene, GodotParallaxSceneText(ADocument, s, pngNames, PathBaseName(AScene)));
    return files;
}

} // namespace qm
