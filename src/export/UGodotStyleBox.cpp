/*
 * Builds Godot StyleBoxTexture resources from a document's nine-slices. StyleBoxItems turns each
 * slice into a resource name, a texture region and scaled margins. StyleBoxTextureImage draws the
 * texture, laying an animation's frames side by side at the x offsets the items' regions use.
 * GodotStyleBoxText and GodotStyleBoxTestSceneText write one item's text. GodotStyleBoxFiles lists
 * paths by calling StyleBoxItems the same way, and ExportGodotStyleBox refuses an empty result and
 * checks the texture size before writing anything.
 */
#include "export/UGodotStyleBox.h"

#include <algorithm>

#include <fmt/printf.h>

#include "algorithms/UCompositor.h"
#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/UGodotText.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Clamping against the unscaled region comes first, so the borders fit before they are multiplied;
// the 64-bit products keep the multiplication from overflowing before the cast, e.g. Left 4 at
// scale 3 gives 12.
TNineSlice ScaledSlice(const TNineSlice& ASlice, int32_t AWidth, int32_t AHeight, int32_t s)
{
    TNineSlice slice = ASlice.Clamped(AWidth, AHeight);
    // Clamped borders lie inside the region, whose scaled size the export has checked.
    slice.Left = static_cast<int32_t>(int64_t{slice.Left} * s);
    slice.Top = static_cast<int32_t>(int64_t{slice.Top} * s);
    slice.Right = static_cast<int32_t>(int64_t{slice.Right} * s);
    slice.Bottom = static_cast<int32_t>(int64_t{slice.Bottom} * s);
    return slice;
}

std::string TestScenePath(const std::string& AOutput) { return PathWithoutExtension(AOutput) + "-test.tscn"; }

// Both the style box resource and the test scene refer to the texture through this id, as
// ExtResource("1_texture").
std::string TextureHeader(const std::string& ATextureName)
{
    return "[ext_resource type=\"Texture2D\" path=" + GodotStringText(ATextureName) + " id=\"1_texture\"]\n";
}

// Godot's Rect2 takes a position and a size, so the right and bottom edges become width and
// height.
std::string RectText(const TRect& R) { return fmt::sprintf("Rect2(%d, %d, %d, %d)", R.Left, R.Top, R.Width(), R.Height()); }

} // namespace

// Any mode other than Tile and TileFit gives 0.
int32_t GodotAxisStretch(TNineSliceMode AMode)
{
    switch (AMode) {
    case TNineSliceMode::Tile: return 1;
    case TNineSliceMode::TileFit: return 2;
    default: return 0;
    }
}

std::vector<TStyleBoxItem> StyleBoxItems(const TSpriteDocument& ADocument, const std::string& AOutput, int32_t AScale)
{
    const int32_t s = EffectiveScale(AScale);
    const int32_t w = ADocument.Width();
    const int32_t h = ADocument.Height();
    // Worked out in 64 bits; the export checks the texture's size before it uses a region.
    const auto sc = [s](int64_t AValue) { return static_cast<int32_t>(AValue * s); };
    const std::string base = PathWithoutExtension(AOutput);
    const TSheetLayout& sheet = ADocument.Sheet();
    std::vector<TStyleBoxItem> items;
    for (const TNineSlice& slice : ADocument.NineSlices()) {
        // A negative cell means the slice covers the whole canvas. For an animation each frame
        // gets its own resource over that frame's strip: with a 16x16 canvas at scale 2, frame 3
        // starts at x = 16 * 3 * 2 = 96 and is 32 pixels wide.
        if (slice.Cell < 0) {
            if (ADocument.Kind() == TDocumentKind::Animation) {
                for (int32_t i = 0; i < ADocument.FrameCount(); ++i)
                    items.push_back({fmt::sprintf("%s_%d.tres", base, i), TRect::FromSize(sc(int64_t{w} * i), 0, sc(w), sc(h)),
                                     ScaledSlice(slice, w, h, s)});
            } else {
                items.push_back({base + ".tres", TRect::FromSize(0, 0, sc(w), sc(h)), ScaledSlice(slice, w, h, s)});
            }
        } else if (sheet.IsSheet()) {
            const TRect r = sheet.CellRect(slice.Cell);
            items.push_back({fmt::sprintf("%s_%d_%d.tres", base, slice.Cell % sheet.Columns, slice.Cell / sheet.Columns),
                             TRect{sc(r.Left), sc(r.Top), sc(r.Right), sc(r.Bottom)},
                             ScaledSlice(slice, r.Width(), r.Height(), s)});
        }
    }
    // Two slices of one place (two whole-canvas slices, two slices of one cell) would write
    // one resource twice: the later ones get distinct names.
    const std::string extension = ".tres";
    // ".tres" is cut off before UniqueFileNames and put back after, so names are compared and
    // numbered without the extension.
    std::vector<std::string> stems;
    for (const TStyleBoxItem& item : items) stems.push_back(item.FileName.substr(0, item.FileName.size() - extension.size()));
    stems = UniqueFileNames(stems);
    for (size_t i = 0; i < items.size(); ++i) items[i].FileName = stems[i] + extension;
    return items;
}

TRgbaImage StyleBoxTextureImage(const TSpriteDocument& ADocument, int32_t AScale)
{
    const int32_t s = EffectiveScale(AScale);
    const int64_t w = int64_t{ADocument.Width()} * s;
    const int64_t h = int64_t{ADocument.Height()} * s;
    if (ADocument.Kind() != TDocumentKind::Animation) return UpscaleImage(RenderFrame(ADocument, 0), s);
    const int32_t frames = ADocument.FrameCount();
    // The check comes before the texture is allocated; w and h are already scaled and 64-bit, so
    // the product cannot overflow before it.
    CheckExportImageSize(w * frames, h);
    TRgbaImage texture(static_cast<int32_t>(w * frames), static_cast<int32_t>(h));
    ForEachExportFrame(frames, w * h, [&](int32_t i) {
        const TRgbaImage frame = UpscaleImage(RenderFrame(ADocument, i), s);
        // Each row lands at column w * i, the x offset StyleBoxItems gives frame i's region.
        for (int32_t y = 0; y < frame.Height; ++y)
            std::copy(frame.Row(y), frame.Row(y) + frame.Width, texture.Row(y) + w * i);
    });
    return texture;
}

std::string GodotStyleBoxText(const TStyleBoxItem& AItem, const std::string& ATextureName)
{
    const TNineSlice& slice = AItem.Slice;
    std::string text = "[gd_resource type=\"StyleBoxTexture\" load_steps=2 format=3]\n\n";
    text += TextureHeader(ATextureName) + "\n";
    text += "[resource]\n";
    text += "texture = ExtResource(\"1_texture\")\n";
    text += "texture_margin_left = " + GodotFloatText(slice.Left) + "\n";
    text += "texture_margin_top = " + GodotFloatText(slice.Top) + "\n";
    text += "texture_margin_right = " + GodotFloatText(slice.Right) + "\n";
    text += "texture_margin_bottom = " + GodotFloatText(slice.Bottom) + "\n";
    text += fmt::sprintf("axis_stretch_horizontal = %d\n", GodotAxisStretch(slice.Horizontal));
    text += fmt::sprintf("axis_stretch_vertical = %d\n", GodotAxisStretch(slice.Vertical));
    text += "region_rect = " + RectText(AItem.Region) + "\n";
    return text;
}

std::vector<TPoint> StyleBoxTestSizes(const TNineSlice& ASlice, int32_t AWidth, int32_t AHeight)
{
    const int32_t w = AWidth;
    const int32_t h = AHeight;
    // The smallest size the borders fit with one middle pixel to spare; no test size goes below
    // it. A 32x32 region with borders 8 gives mw 17 and sizes 67x37, 96x65 and 39x94.
    const int32_t mw = ASlice.Left + ASlice.Right + 1;
    const int32_t mh = ASlice.Top + ASlice.Bottom + 1;
    return {{std::max(2 * w + 3, mw), std::max(h + 5, mh)},
            {std::max(3 * w, mw), std::max(2 * h + 1, mh)},
            {std::max(w + 7, mw), std::max(3 * h - 2, mh)}};
}

std::string GodotStyleBoxTestSceneText(const TStyleBoxItem& AItem, const std::string& ATextureName)
{
    const TNineSlice& slice = AItem.Slice;
    std::string text = "[gd_scene load_steps=2 format=3]\n\n" + TextureHeader(ATextureName) + "\n";
    text += "[node name=\"Test\" type=\"Control\"]\nlayout_mode = 3\ntexture_filter = 1\n";
    // Patches stand in a row 16 pixels from the top, each 16 pixels past the previous one: after a
    // 67-wide patch at x 16 the next starts at 99.
    int64_t x = 16;
    const std::vector<TPoint> sizes = StyleBoxTestSizes(slice, AItem.Region.Width(), AItem.Region.Height());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const TPoint size = sizes[i];
        text += fmt::sprintf("\n[node name=\"Patch%d\" type=\"NinePatchRect\" parent=\".\"]\n", i + 1);
        text += "offset_left = " + GodotFloatText(static_cast<double>(x)) + "\n";
        text += "offset_top = " + GodotFloatText(16) + "\n";
        text += "offset_right = " + GodotFloatText(static_cast<double>(x + size.X)) + "\n";
        text += "offset_bottom = " + GodotFloatText(16.0 + size.Y) + "\n";
        text += "texture = ExtResource(\"1_texture\")\n";
        text += "region_rect = " + RectText(AItem.Region) + "\n";
        text += fmt::sprintf("patch_margin_left = %d\npatch_margin_top = %d\npatch_margin_right = %d\n"
                             "patch_margin_bottom = %d\n",
                             slice.Left, slice.Top, slice.Right, slice.Bottom);
        text += fmt::sprintf("axis_stretch_horizontal = %d\n", GodotAxisStretch(slice.Horizontal));
        text += fmt::sprintf("axis_stretch_vertical = %d\n", GodotAxisStretch(slice.Vertical));
        x += size.X + 16;
    }
    return text;
}

std::vector<std::string> GodotStyleBoxFiles(const TSpriteDocument& ADocument, const std::string& AOutput,
                                            int32_t AScale, bool AScene)
{
    // Only paths are built here; StyleBoxItems runs with the same arguments as the export, so the
    // distinct resource names match the files the export writes.
    std::vector<std::string> files = {ChangePathExtension(AOutput, ".png")};
    for (const TStyleBoxItem& item : StyleBoxItems(ADocument, AOutput, AScale)) files.push_back(item.FileName);
    if (AScene && !ADocument.NineSlices().empty()) files.push_back(TestScenePath(AOutput));
    return files;
}

void ExportGodotStyleBox(const TSpriteDocument& ADocument, const std::string& AOutput, int32_t AScale, bool AScene)
{
    const std::vector<TStyleBoxItem> items = StyleBoxItems(ADocument, AOutput, AScale);
    // No items means no nine-slice, or only cell slices on a document that is not a sheet; the
    // error comes before any file is written.
    if (items.empty())
        throw ESpriteError(Translate("Il documento non ha nine-slice: segna i margini con lo strumento Nine-slice"));
    const int64_t s = EffectiveScale(AScale);
    const int64_t frames = ADocument.Kind() == TDocumentKind::Animation ? ADocument.FrameCount() : 1;
    // This check also covers a static document, whose texture StyleBoxTextureImage draws without
    // one.
    CheckExportImageSize(ADocument.Width() * s * frames, ADocument.Height() * s);
    // The resources refer to the texture by this name alone, not by the full output path.
    const std::string textureName = PathBaseName(AOutput) + ".png";
    SaveRgbaPng(StyleBoxTextureImage(ADocument, AScale), ChangePathExtension(AOutput, ".png"));
    for (const TStyleBoxItem& item : items) WriteUtf8Text(item.FileName, GodotStyleBoxText(item, textureName));
    if (AScene) WriteUtf8Text(TestScenePath(AOutput), GodotStyleBoxTestSceneText(items.front(), textureName));
}

} // namespace qm
