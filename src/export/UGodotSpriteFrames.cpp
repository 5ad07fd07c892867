/*
 * Writes a Godot 4 SpriteFrames resource for animation documents. ExportGodotSpriteFrames packs
 * every frame into a PNG sheet, plus an optional normal-map sheet, and GodotSpriteFramesText then
 * emits one AtlasTexture per packed frame and one animation per entry of GodotAnimationsOf.
 * AtlasId links the two: an animation's frame entry names the AtlasTexture of the same frame
 * index, so every frame an animation plays has to be among the packed frames. Tags marked for
 * mirror export produce no animation and are listed in metadata/mirrors, each pointing at the
 * unmirrored tag over the same frames. Frame data and the pivot go into metadata, scaled by the
 * export scale.
 */
#include "export/UGodotSpriteFrames.h"

#include <numeric>

#include <fmt/printf.h>

#include "export/UExportFiles.h"
#include "export/UGodotText.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

std::string AtlasId(int32_t AFrame) { return fmt::sprintf("\"AtlasTexture_f%d\"", AFrame); }

// PingPong plays forward, then back without repeating either end: frames 2 to 5 give 2, 3, 4, 5,
// 4, 3, and a one-frame tag gives that frame alone. Reverse runs from the last frame to the first;
// every other direction runs forward.
std::vector<int32_t> TagFrames(const TAnimTag& ATag)
{
    std::vector<int32_t> frames;
    const int32_t from = ATag.FromFrame();
    const int32_t to = ATag.ToFrame();
    switch (ATag.Direction()) {
    case TAnimDirection::Reverse:
        for (int32_t f = to; f >= from; --f) frames.push_back(f);
        break;
    case TAnimDirection::PingPong:
        for (int32_t f = from; f <= to; ++f) frames.push_back(f);
        for (int32_t f = to - 1; f > from; --f) frames.push_back(f);
        break;
    default:
        for (int32_t f = from; f <= to; ++f) frames.push_back(f);
    }
    return frames;
}

// The comparison is exact and case-sensitive, unlike the node-name check in the parallax export.
bool NameTaken(const std::vector<TGodotAnimation>& AList, const std::string& AName)
{
    for (const TGodotAnimation& animation : AList)
        if (animation.Name == AName) return true;
    return false;
}

std::string AnimationDict(const TSpriteDocument& ADocument, const TGodotAnimation& AAnimation)
{
    // Durations are expressed in units of their greatest common divisor: 100, 100 and 200 give g =
    // 100, so the frames last 1, 1 and 2 at speed 1000 / 100 = 10.
    int32_t g = 0;
    for (const int32_t f : AAnimation.Frames) g = std::gcd(g, ADocument.GetFrame(f).Duration());
    if (g < 1) g = 1;
    std::vector<std::string> frames;
    frames.reserve(AAnimation.Frames.size());
    for (const int32_t f : AAnimation.Frames)
        frames.push_back(GodotDict({"duration", "texture"},
                                   {GodotFloatText(static_cast<double>(ADocument.GetFrame(f).Duration()) / g),
                                    "SubResource(" + AtlasId(f) + ")"}));
    return GodotDict({"frames", "loop", "name", "speed"},
                     {GodotArrayText(frames), "true", GodotStringNameText(AAnimation.Name),
                      GodotFloatText(1000.0 / g)});
}

} // namespace

// Returns -1 when the tag is not mirror-exported or when no unmirrored tag covers exactly the same
// frame range; otherwise the first such tag in tag order.
int32_t MirrorSourceTag(const TSpriteDocument& ADocument, int32_t ATag)
{
    const TAnimTag& mirrored = ADocument.GetTag(ATag);
    if (!mirrored.MirrorExport()) return -1;
    for (int32_t t = 0; t < ADocument.TagCount(); ++t) {
        const TAnimTag& source = ADocument.GetTag(t);
        if (!source.MirrorExport() && source.FromFrame() == mirrored.FromFrame() &&
            source.ToFrame() == mirrored.ToFrame())
            return t;
    }
    return -1;
}

std::vector<TGodotAnimation> GodotAnimationsOf(const TSpriteDocument& ADocument)
{
    std::vector<TGodotAnimation> list;
    // Without tags, one animation named default plays every frame in order.
    if (ADocument.TagCount() == 0) {
        TGodotAnimation all{"default", {}};
        for (int32_t f = 0; f < ADocument.FrameCount(); ++f) all.Frames.push_back(f);
        list.push_back(std::move(all));
        return list;
    }
    for (int32_t t = 0; t < ADocument.TagCount(); ++t) {
        const TAnimTag& tag = ADocument.GetTag(t);
        // Mirror-export tags get no animation of their own.
        if (tag.MirrorExport()) continue;
        std::string name = TrimBlanks(tag.Name());
        // A blank name becomes "tag N" with N counted from 1 over all tags, mirrored ones
        // included.
        if (name.empty()) name = fmt::sprintf("tag %d", t + 1);
        std::string unique = name;
        // Duplicate names get " 2", " 3" and so on: two tags named Walk give Walk and Walk 2.
        for (int32_t n = 2; NameTaken(list, unique); ++n) unique = fmt::sprintf("%s %d", name, n);
        list.push_back({unique, TagFrames(tag)});
    }
    return list;
}

// Items are collected in the order of the document's frame-data types, so the output follows the
// type list; a box, event or point whose type name is not in the list is left out. Coordinates are
// multiplied by AScale.
std::string GodotFrameDataText(const TSpriteDocument& ADocument, int32_t AFrame, int32_t AScale)
{
    const int64_t s = AScale;
    const TFrameData& data = ADocument.GetFrame(AFrame).Data();
    const TFrameDataTypes& types = ADocument.FrameDataTypes();
    std::vector<std::string> boxes;
    std::vector<std::string> events;
    std::vector<std::string> pointKeys;
    std::vector<std::string> pointValues;
    for (int32_t t = 0; t < types.Count(); ++t) {
        const std::string name = types.GetItem(t).Name;
        for (const TFrameBox& box : data.Boxes())
            if (box.TypeName == name)
                boxes.push_back(GodotDict({"rect", "type"},
                                          {fmt::sprintf("Rect2(%d, %d, %d, %d)", box.Rect.Left * s, box.Rect.Top * s,
                                                        box.Rect.Width() * s, box.Rect.Height() * s),
                                           GodotStringText(box.TypeName)}));
        for (const std::string& event : data.Events())
            if (event == name) events.push_back(GodotStringNameText(event));
        for (const TFramePoint& point : data.Points())
            if (point.TypeName == name) {
                pointKeys.push_back(point.TypeName);
                pointValues.push_back(fmt::sprintf("Vector2(%d, %d)", point.Pos.X * s, point.Pos.Y * s));
            }
    }
    return GodotDict({"boxes", "events", "points"},
                     {GodotArrayText(boxes), GodotArrayText(events), GodotDict(pointKeys, pointValues)});
}

std::string GodotSpriteFramesText(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                                  const std::vector<TPackedFrame>& APacked, const std::string& ASheetName)
{
    // A scale below 1 counts as 1.
    const int64_t s = AOptions.Scale < 1 ? 1 : AOptions.Scale;
    std::string text = "[gd_resource type=\"SpriteFrames\" format=3]\n\n";
    text += "[ext_resource type=\"Texture2D\" path=" + GodotStringText(ASheetName) + " id=\"1_sheet\"]\n";
    // With a normal map every atlas points at a CanvasTexture that pairs the sheet with <sheet
    // stem>_n.png.
    if (AOptions.NormalMap) {
        text += "[ext_resource type=\"Texture2D\" path=" +
                GodotStringText(PathWithoutExtension(ASheetName) + "_n.png") + " id=\"2_normal\"]\n";
        text += "\n[sub_resource type=\"CanvasTexture\" id=\"CanvasTexture_sheet\"]\n";
        text += "diffuse_texture = ExtResource(\"1_sheet\")\n";
        text += "normal_texture = ExtResource(\"2_normal\")\n";
    }
    for (const TPackedFrame& packed : APacked) {
        text += "\n[sub_resource type=\"AtlasTexture\" id=" + AtlasId(packed.Frame) + "]\n";
        text += AOptions.NormalMap ? "atlas = SubResource(\"CanvasTexture_sheet\")\n" : "atlas = ExtResource(\"1_sheet\")\n";
        const TRect& r = packed.Region;
        text += fmt::sprintf("region = Rect2(%d, %d, %d, %d)\n", r.Left, r.Top, r.Width(), r.Height());
        const TRect& c = packed.Crop;
        // A cropped frame gets a margin whose left and top are the crop offset and whose size is
        // the trimmed amount: a 32 x 32 source cropped to left 4, top 6, 20 x 22 gives Rect2(4, 6,
        // 12, 10).
        if (c.Left != 0 || c.Top != 0 || c.Width() != packed.SourceSize.X || c.Height() != packed.SourceSize.Y)
            text += fmt::sprintf("margin = Rect2(%d, %d, %d, %d)\n", c.Left, c.Top, packed.SourceSize.X - c.Width(),
                                 packed.SourceSize.Y - c.Height());
        text += "filter_clip = true\n";
    }
    text += "\n[resource]\n";

    const std::vector<TGodotAnimation> animations = GodotAnimationsOf(ADocument);
    std::vector<std::string> dicts;
    for (const TGodotAnimation& animation : animations) dicts.push_back(AnimationDict(ADocument, animation));
    text += "animations = " + GodotArrayText(dicts) + "\n";

    // Frame data is keyed by animation name, with one entry per played frame, so PingPong frames
    // repeat.
    if (ADocument.AllowsFrameData() && ADocument.FrameDataTypes().Count() > 0) {
        std::vector<std::string> keys;
        std::vector<std::string> values;
        for (const TGodotAnimation& animation : animations) {
            std::vector<std::string> frames;
            for (const int32_t f : animation.Frames)
                frames.push_back(GodotFrameDataText(ADocument, f, static_cast<int32_t>(s)));
            keys.push_back(animation.Name);
            values.push_back(GodotArrayText(frames));
        }
        text += "metadata/frame_data = " + GodotDict(keys, values) + "\n";
    }

    std::vector<std::string> mirrorKeys;
    std::vector<std::string> mirrorValues;
    for (int32_t m = 0; m < ADocument.TagCount(); ++m) {
        // Mirror metadata maps each mirrored tag's raw name to its source tag's raw name.
        const int32_t source = MirrorSourceTag(ADocument, m);
        if (source < 0) continue;
        mirrorKeys.push_back(ADocument.GetTag(m).Name());
        mirrorValues.push_back(GodotStringText(ADocument.GetTag(source).Name()));
    }
    if (!mirrorKeys.empty()) text += "metadata/mirrors = " + GodotDict(mirrorKeys, mirrorValues) + "\n";

    // The pivot is scaled like the regions, so it is in sheet pixels.
    const TPoint pivot = ADocument.Grids().EffectivePivot(ADocument.Width(), ADocument.Height());
    text += fmt::sprintf("metadata/pivot = Vector2(%d, %d)\n", pivot.X * s, pivot.Y * s);
    return text;
}

std::vector<std::string> ExportGodotSpriteFrames(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                                                 const std::string& AResource)
{
    // Only animation documents are accepted; the check comes before any file is written.
    if (ADocument.Kind() != TDocumentKind::Animation)
        throw ESpriteError(Translate("Le SpriteFrames si esportano dai documenti di animazione"));
    TSheetExportOptions options = AOptions;
    // The caller's frame range is replaced by all frames, so every AtlasId an animation refers to
    // exists.
    options.FromFrame = 0;
    options.ToFrame = ADocument.FrameCount() - 1;
    const std::string sheetPath = ChangePathExtension(AResource, ".png");
    // The resource refers to the sheet by its bare file name.
    options.ImageName = PathFileName(sheetPath);

    std::vector<TPackedFrame> packed;
    const TRgbaImage sheet = PackFrames(ADocument, options, packed);
    SaveRgbaPng(sheet, sheetPath);
    if (options.NormalMap)
        SaveRgbaPng(NormalMapSheet(ADocument, options, packed, sheet.Width, sheet.Height), NormalMapFileName(sheetPath));
    WriteUtf8Text(AResource, GodotSpriteFramesText(ADocument, options, packed, options.ImageName));
    // The list holds the sheet and the resource; the normal-map sheet written above is not in it.
    return {sheetPath, AResource};
}

} // namespace qm
