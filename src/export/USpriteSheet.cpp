/*
 * Exports a range of frames as one packed sprite-sheet PNG with a JSON in the "frames" and "meta"
 * layout, optionally with a normal-map sheet laid out the same way, or as a numbered PNG sequence.
 * PackFrames draws and scales each frame, trims it to its opaque bounds when asked, packs the
 * pieces with PackRects and copies them onto the sheet with edge extrusion. For each frame it
 * records a TPackedFrame, which SheetJson turns into text and NormalMapSheet reuses so the normal
 * map lines up. Given a TWorkCheck, the work runs in order on the caller's thread and is checked
 * between rows and bands; without one, frames are drawn in parallel.
 */
#include "export/USpriteSheet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <utility>

#include <fmt/printf.h>
#include <nlohmann/json.hpp>

#include "algorithms/UCompositor.h"
#include "export/UExportFiles.h"
#include "export/UExportJson.h"
#include "export/UFrameImages.h"
#include "export/USheetPacker.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

using TJson = nlohmann::ordered_json;

TSheetExportOptions TSheetExportOptions::Default(const TSpriteDocument& ADocument)
{
    TSheetExportOptions options;
    // In a document with no frames, ToFrame becomes -1, which CheckFrameRange refuses.
    options.ToFrame = ADocument.FrameCount() - 1;
    return options;
}

void CheckFrameRange(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast)
{
    // Refuses a negative start, an end past the last frame, and a reversed range.
    if (AFirst < 0 || ALast >= ADocument.FrameCount() || ALast < AFirst)
        throw ESpriteError(Translate("Intervallo di frame non valido"));
}

namespace {

void CheckRow(const TWorkCheck& ACheck, int32_t ARow)
{
    // Checks once every kCheckedRows rows, starting with row 0.
    if (ACheck && ARow % kCheckedRows == 0) ACheck();
}

TRect OpaqueBounds(const TRgbaImage& AImage, const TWorkCheck& ACheck)
{
    int32_t left = AImage.Width, top = AImage.Height, right = 0, bottom = 0;
    for (int32_t y = 0; y < AImage.Height; ++y) {
        CheckRow(ACheck, y);
        const TAlphaColor* row = AImage.Row(y);
        for (int32_t x = 0; x < AImage.Width; ++x)
            if (AlphaOf(row[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    }
    // right stays 0 only when no pixel is opaque. Such a frame keeps a 1 x 1 crop so it still gets
    // a region. Bounds are exclusive: opaque pixels at x 3..5 of row 2 give {3, 2, 6, 3}.
    return right == 0 ? TRect{0, 0, 1, 1} : TRect{left, top, right, bottom};
}

// The part of AImage inside ARect (which lies inside the image); the image itself when ARect
// covers it whole.
TRgbaImage CropImage(TRgbaImage&& AImage, const TRect& ARect, const TWorkCheck& ACheck)
{
    // A crop covering the whole image moves it without copying.
    if (ARect == TRect{0, 0, AImage.Width, AImage.Height}) return std::move(AImage);
    TRgbaImage result(ARect.Width(), ARect.Height());
    for (int32_t y = 0; y < result.Height; ++y) {
        CheckRow(ACheck, y);
        std::copy_n(AImage.Row(ARect.Top + y) + ARect.Left, result.Width, result.Row(y));
    }
    return result;
}

// Copies the crop of AImage to the sheet with its top-left kept pixel at ATarget, repeating
// the nearest edge pixel AExtrude pixels outward; pixels outside the sheet are skipped.
void PlaceFrame(const TRgbaImage& AImage, const TRect& ACrop, TPoint ATarget, int32_t AExtrude, TRgbaImage& ASheet,
                const TWorkCheck& ACheck)
{
    const int32_t w = ACrop.Width();
    const int32_t h = ACrop.Height();
    // Covers the crop plus an AExtrude ring. The clamp maps offsets outside the crop to its
    // nearest edge row or column: with extrude 1 and width 4, dx -1 copies column 0 and dx 4
    // copies column 3.
    for (int32_t dy = -AExtrude; dy < h + AExtrude; ++dy) {
        CheckRow(ACheck, dy + AExtrude);
        const int32_t ty = ATarget.Y + dy;
        if (ty < 0 || ty >= ASheet.Height) continue;
        const int32_t sy = ACrop.Top + std::clamp(dy, 0, h - 1);
        if (sy < 0 || sy >= AImage.Height) continue;
        const TAlphaColor* source = AImage.Row(sy);
        TAlphaColor* target = ASheet.Row(ty);
        for (int32_t dx = -AExtrude; dx < w + AExtrude; ++dx) {
            const int32_t tx = ATarget.X + dx;
            const int32_t sx = ACrop.Left + std::clamp(dx, 0, w - 1);
            if (tx < 0 || tx >= ASheet.Width || sx < 0 || sx >= AImage.Width) continue;
            target[tx] = source[sx];
        }
    }
}

// The frame's composite; with ACheck drawn in bands of rows with ACheck between them.
TRgbaImage DrawFrame(const TSpriteDocument& ADocument, int32_t AFrame, const TWorkCheck& ACheck)
{
    // Without a check the whole frame is rendered in one call.
    if (!ACheck) return RenderFrame(ADocument, AFrame);
    TRgbaImage drawn;
    drawn.CreateChecked(ADocument.Width(), ADocument.Height(), ACheck);
    // Composites bands of kCheckedRows rows into the same image, checking before each band.
    for (int32_t top = 0; top < ADocument.Height(); top += kCheckedRows) {
        ACheck();
        CompositeFrameArea(ADocument, AFrame, TRect{0, top, ADocument.Width(), std::min(top + kCheckedRows, ADocument.Height())},
                           drawn, -1, nullptr, false);
    }
    return drawn;
}

// Frames in parallel without a check; with one, one after the other on the caller's thread.
void ForEachSheetFrame(int32_t ACount, int64_t APixelsPerFrame, const TWorkCheck& ACheck,
                       const std::function<void(int32_t)>& AWork)
{
    if (!ACheck) {
        ForEachExportFrame(ACount, APixelsPerFrame, AWork);
        return;
    }
    for (int32_t i = 0; i < ACount; ++i) {
        ACheck();
        AWork(i);
    }
}

int64_t FramePixels(const TSpriteDocument& ADocument, int32_t AScale)
{
    // 64-bit product, so large documents at large scales do not overflow.
    return int64_t{ADocument.Width()} * ADocument.Height() * AScale * AScale;
}

TJson RectJson(const TRect& ARect)
{
    return TJson{{"x", ARect.Left}, {"y", ARect.Top}, {"w", ARect.Width()}, {"h", ARect.Height()}};
}

std::string DirectionText(TAnimDirection ADirection)
{
    switch (ADirection) {
    case TAnimDirection::Reverse: return "reverse";
    case TAnimDirection::PingPong: return "pingpong";
    default: return "forward";
    }
}

// Boxes, points and events ordered by the document's types, then those of no known type.
TJson FrameDataJson(const TSpriteDocument& ADocument, const TFrameData& AData, int64_t s)
{
    const TFrameDataTypes& types = ADocument.FrameDataTypes();
    TJson boxes = TJson::array();
    TJson points = TJson::array();
    TJson events = TJson::array();
    auto addBox = [&](const TFrameBox& box) {
        boxes.push_back(TJson{{"x", box.Rect.Left * s}, {"y", box.Rect.Top * s}, {"w", box.Rect.Width() * s},
                              {"h", box.Rect.Height() * s}, {"type", box.TypeName}});
    };
    auto addPoint = [&](const TFramePoint& point) {
        points.push_back(TJson{{"type", point.TypeName}, {"x", point.Pos.X * s}, {"y", point.Pos.Y * s}});
    };
    // For each type in the document's order, the items of that type are added; items naming no
    // known type follow. Coordinates are multiplied by s.
    for (int32_t t = 0; t < types.Count(); ++t) {
        const std::string name = types.GetItem(t).Name;
        for (const TFrameBox& box : AData.Boxes())
            if (box.TypeName == name) addBox(box);
        for (const TFramePoint& point : AData.Points())
            if (point.TypeName == name) addPoint(point);
        for (const std::string& event : AData.Events())
            if (event == name) events.push_back(event);
    }
    for (const TFrameBox& box : AData.Boxes())
        if (types.IndexOf(box.TypeName) < 0) addBox(box);
    for (const TFramePoint& point : AData.Points())
        if (types.IndexOf(point.TypeName) < 0) addPoint(point);
    for (const std::string& event : AData.Events())
        if (types.IndexOf(event) < 0) events.push_back(event);
    return TJson{{"boxes", boxes}, {"points", points}, {"events", events}};
}

std::string SlotColorText(int32_t ASlot)
{
    // The slot is clamped to 0..7 before indexing SlotColors; the output is upper-case "#RRGGBB".
    const TAlphaColor color = SlotColors[static_cast<size_t>(std::clamp(ASlot, 0, 7))];
    return fmt::sprintf("#%.2X%.2X%.2X", RedOf(color), GreenOf(color), BlueOf(color));
}

TJson MetaJson(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions, int32_t s,
               const TRgbaImage& ASheet, const std::string& AStem)
{
    TJson meta{{"app", "Quillmere"},
               {"version", "1.0"},
               {"image", AOptions.ImageName},
               {"format", "RGBA8888"},
               {"size", TJson{{"w", ASheet.Width}, {"h", ASheet.Height}}},
               {"scale", std::to_string(s)}};
    TJson tags = TJson::array();
    for (int32_t t = 0; t < ADocument.TagCount(); ++t) {
        const TAnimTag& tag = ADocument.GetTag(t);
        // Tags that overlap the range are kept, clipped to it and renumbered from its start: range
        // 4..9 and tag 2..6 give from 0, to 2.
        if (tag.ToFrame() < AOptions.FromFrame || tag.FromFrame() > AOptions.ToFrame) continue;
        TJson item{{"name", tag.Name()},
                   {"from", std::max(tag.FromFrame(), AOptions.FromFrame) - AOptions.FromFrame},
                   {"to", std::min(tag.ToFrame(), AOptions.ToFrame) - AOptions.FromFrame},
                   {"direction", DirectionText(tag.Direction())}};
        if (tag.MirrorExport()) item["flipH"] = true;
        tags.push_back(std::move(item));
    }
    meta["frameTags"] = std::move(tags);
    // The name is built from the image's stem plus "_n.png".
    if (AOptions.NormalMap) meta["normalMap"] = AStem + "_n.png";
    const TDirectionSettings& directions = ADocument.Directions();
    if (directions.Enabled())
        meta["directions"] = TJson{{"count", directions.Count == TDirectionCount::Eight ? 8 : 4},
                                   {"drawn", std::string(DrawnSideText(directions.DrawnSide))},
                                   {"mirrors", std::string(MirrorModeText(directions.Mirrors))},
                                   {"names", std::string(DirectionNamingText(directions.Naming))}};
    const TFrameDataTypes& types = ADocument.FrameDataTypes();
    if (ADocument.AllowsFrameData() && types.Count() > 0) {
        TJson list = TJson::array();
        for (int32_t t = 0; t < types.Count(); ++t) {
            const TFrameDataType type = types.GetItem(t);
            list.push_back(TJson{{"name", type.Name},
                                 {"kind", FrameDataKindName(type.Kind)},
                                 {"color", SlotColorText(type.Color)}});
        }
        meta["dataTypes"] = std::move(list);
    }
    const TPalette& palette = ADocument.Palette();
    if (palette.VariantCount() > 0) {
        TJson names = TJson::array();
        for (int32_t v = 0; v < palette.VariantCount(); ++v) names.push_back(palette.GetVariantName(v));
        meta["paletteVariants"] = std::move(names);
    }
    if (ADocument.Grids().IsoEnabled) {
        const TIsoGrid& iso = ADocument.Grids().Iso;
        // Widened so tile sizes times the scale are computed in 64 bits.
        const int64_t scale = s;
        meta["isometric"] = TJson{{"projection", iso.Projection == TIsoProjection::OneToOne ? "1:1" : "2:1"},
                                  {"tileWidth", iso.TileWidth * scale},
                                  {"tileHeight", iso.TileHeight() * scale},
                                  {"levelHeight", iso.LevelHeight * scale}};
    }
    return meta;
}

std::string SheetJson(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                      const std::vector<TPackedFrame>& APacked, const TRgbaImage& ASheet)
{
    const int32_t s = EffectiveScale(AOptions.Scale);
    const int64_t scale = s;
    const std::string stem = PathBaseName(AOptions.ImageName);
    const TPoint pivot = ADocument.Grids().EffectivePivot(ADocument.Width(), ADocument.Height());
    // One nine-slice, found with index -1, is attached to every frame.
    const int32_t wholeSlice = IndexOfNineSlice(ADocument.NineSlices(), -1);
    TJson frames = TJson::array();
    for (size_t k = 0; k < APacked.size(); ++k) {
        const TPackedFrame& packed = APacked[k];
        const TSpriteFrame& frame = ADocument.GetFrame(packed.Frame);
        // A mirrored frame mirrors the pivot's x: width 32 and pivot 10 give 22.
        const int64_t pivotX = frame.Mirrored() ? ADocument.Width() - pivot.X : pivot.X;
        // The filename counts exported frames from 0, not document frame numbers.
        TJson item{{"filename", fmt::sprintf("%s %d", stem, k)},
                   {"frame", RectJson(packed.Region)},
                   {"rotated", false},
                   {"trimmed", AOptions.Trim},
                   {"spriteSourceSize", RectJson(packed.Crop)},
                   {"sourceSize", TJson{{"w", packed.SourceSize.X}, {"h", packed.SourceSize.Y}}},
                   {"duration", frame.Duration()},
                   {"pivot", TJson{{"x", pivotX * scale}, {"y", pivot.Y * scale}}}};
        if (ADocument.AllowsFrameData() && !frame.Data().IsEmpty())
            item["data"] = FrameDataJson(ADocument, frame.Data(), scale);
        if (ADocument.AllowsNineSlice() && wholeSlice >= 0)
            item["nineSlice"] = NineSliceJson(ADocument.NineSlices()[wholeSlice], scale, frame.Mirrored());
        frames.push_back(std::move(item));
    }
    TJson root{{"frames", std::move(frames)}, {"meta", MetaJson(ADocument, AOptions, s, ASheet, stem)}};
    return ExportJsonText(root);
}

} // namespace

TJson NineSliceJson(const TNineSlice& ASlice, int64_t s, bool AMirrored)
{
    // Mirroring swaps the left and right insets; top and bottom stay.
    const int64_t left = AMirrored ? ASlice.Right : ASlice.Left;
    const int64_t right = AMirrored ? ASlice.Left : ASlice.Right;
    return TJson{{"left", left * s},
                 {"top", ASlice.Top * s},
                 {"right", right * s},
                 {"bottom", ASlice.Bottom * s},
                 {"h", NineSliceModeName(ASlice.Horizontal)},
                 {"v", NineSliceModeName(ASlice.Vertical)}};
}

TRgbaImage PackFrames(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                      std::vector<TPackedFrame>& APacked, const TWorkCheck& ACheck)
{
    // The range is checked before any drawing.
    CheckFrameRange(ADocument, AOptions.FromFrame, AOptions.ToFrame);
    const int32_t scale = EffectiveScale(AOptions.Scale);
    const int32_t e = std::max(AOptions.Extrude, 0);
    const int32_t n = AOptions.ToFrame - AOptions.FromFrame + 1;
    // One scaled, untrimmed frame plus its extrusion must fit the limits on its own.
    CheckExportImageSize(int64_t{ADocument.Width()} * scale + 2 * int64_t{e},
                         int64_t{ADocument.Height()} * scale + 2 * int64_t{e});
    // Without trimming every size is known: the sheet is checked before any frame is drawn.
    TPackSettings settings{AOptions.Layout, AOptions.Columns, AOptions.Spacing, AOptions.Border};
    TPoint sheetSize;
    if (!AOptions.Trim) {
        const TPoint frameSize{ADocument.Width() * scale + 2 * e, ADocument.Height() * scale + 2 * e};
        // Untrimmed sizes are known in advance, so packing them here only raises early for a sheet
        // that is too large; the positions are discarded and sheetSize is recomputed below.
        PackRects(std::vector<TPoint>(static_cast<size_t>(n), frameSize), settings, sheetSize);
    }
    // Only the kept part of each frame stays in memory; their total can only grow towards the
    // sheet's area, so passing the pixel limit refuses the sheet early.
    std::vector<TRgbaImage> images(static_cast<size_t>(n));
    std::vector<TRect> crops(static_cast<size_t>(n));
    std::vector<TPoint> sourceSizes(static_cast<size_t>(n));
    std::atomic<int64_t> kept{0};
    // Each frame writes only its own slot k of images, crops and sourceSizes; only the kept total
    // is shared, hence the atomic.
    ForEachSheetFrame(n, FramePixels(ADocument, scale), ACheck, [&](int32_t k) {
        TRgbaImage full = DrawFrame(ADocument, AOptions.FromFrame + k, ACheck);
        if (scale > 1) full = UpscaleImage(full, scale, ACheck);
        crops[k] = AOptions.Trim ? OpaqueBounds(full, ACheck) : TRect{0, 0, full.Width, full.Height};
        sourceSizes[k] = {full.Width, full.Height};
        // Running total of kept pixels over the frames drawn so far. Checking the side of a square
        // of that area raises once it passes the limit: a total of 10,000 gives side 100.
        const int64_t total = kept += int64_t{crops[k].Width()} * crops[k].Height();
        const int64_t side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(total))));
        CheckExportImageSize(side, side);
        images[k] = CropImage(std::move(full), crops[k], ACheck);
    });
    std::vector<TPoint> sizes;
    sizes.reserve(static_cast<size_t>(n));
    // Each packed size includes the extrusion on both sides.
    for (const TRect& crop : crops) sizes.push_back({crop.Width() + 2 * e, crop.Height() + 2 * e});
    const std::vector<TPoint> positions = PackRects(sizes, settings, sheetSize);
    if (ACheck) ACheck();
    TRgbaImage sheet;
    // The sheet is at least 1 x 1 even when the packed size is 0.
    if (ACheck) sheet.CreateChecked(std::max(sheetSize.X, 1), std::max(sheetSize.Y, 1), ACheck);
    else sheet.Create(std::max(sheetSize.X, 1), std::max(sheetSize.Y, 1));
    APacked.clear();
    for (int32_t k = 0; k < n; ++k) {
        // The kept pixels start inside the extrusion margin: a position of (0, 0) with e 2 puts
        // the frame at (2, 2).
        const TPoint at{positions[k].X + e, positions[k].Y + e};
        // images[k] is already cropped, so the whole image is placed.
        PlaceFrame(images[k], {0, 0, images[k].Width, images[k].Height}, at, e, sheet, ACheck);
        // Each frame's pixels go as soon as they are on the sheet.
        images[k] = TRgbaImage();
        // Region is where the kept pixels lie on the sheet, Crop is their rectangle in the scaled
        // frame, and SourceSize is that frame's full size.
        APacked.push_back({AOptions.FromFrame + k, TRect::FromSize(at.X, at.Y, crops[k].Width(), crops[k].Height()),
                           crops[k], sourceSizes[k]});
    }
    return sheet;
}

TRgbaImage NormalMapSheet(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                          const std::vector<TPackedFrame>& APacked, int32_t AWidth, int32_t AHeight,
                          const TWorkCheck& ACheck)
{
    const int32_t scale = EffectiveScale(AOptions.Scale);
    const int32_t e = std::max(AOptions.Extrude, 0);
    CheckExportImageSize(AWidth, AHeight);
    // The size comes from the caller, who passes the colour sheet's size, and the regions come
    // from APacked, so each normal map lands under its frame.
    TRgbaImage sheet(AWidth, AHeight);
    std::vector<TRgbaImage> maps(APacked.size());
    ForEachSheetFrame(static_cast<int32_t>(APacked.size()), FramePixels(ADocument, scale), ACheck, [&](int32_t k) {
        TRgbaImage full = RenderNormalMap(ADocument, APacked[k].Frame, AOptions.NormalYDown);
        if (scale > 1) full = UpscaleImage(full, scale, ACheck);
        // The colour frame's crop is reused, so trimming cuts the normal map exactly as it cut the
        // colours.
        maps[k] = CropImage(std::move(full), APacked[k].Crop, ACheck);
    });
    for (size_t k = 0; k < APacked.size(); ++k) {
        PlaceFrame(maps[k], {0, 0, maps[k].Width, maps[k].Height}, {APacked[k].Region.Left, APacked[k].Region.Top}, e,
                   sheet, ACheck);
        // Each map is released as soon as it is on the sheet.
        maps[k] = TRgbaImage();
    }
    return sheet;
}

// Builds the sheet and its JSON without writing a file, using AOptions.ImageName as given.
TRgbaImage BuildSheet(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions, std::string& AJson)
{
    std::vector<TPackedFrame> packed;
    TRgbaImage sheet = PackFrames(ADocument, AOptions, packed);
    AJson = SheetJson(ADocument, AOptions, packed, sheet);
    return sheet;
}

void ExportSheet(const TSpriteDocument& ADocument, TSheetExportOptions AOptions, const std::string& APath)
{
    // The image name is taken from the path, so the JSON names the PNG that is actually written.
    AOptions.ImageName = PathFileName(APath);
    std::vector<TPackedFrame> packed;
    const TRgbaImage sheet = PackFrames(ADocument, AOptions, packed);
    const std::string json = SheetJson(ADocument, AOptions, packed, sheet);
    // The sheet and the JSON are both complete before the first file is written; the normal map is
    // rendered and written last.
    SaveRgbaPng(sheet, APath);
    WriteUtf8Text(ChangePathExtension(APath, ".json"), json);
    if (AOptions.NormalMap)
        SaveRgbaPng(NormalMapSheet(ADocument, AOptions, packed, sheet.Width, sheet.Height), NormalMapFileName(APath));
}

std::vector<std::string> ExportPngSequence(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast,
                                           int32_t AScale, const std::string& APath, bool ANormalMap, bool AYDown)
{
    CheckFrameRange(ADocument, AFirst, ALast);
    const std::string stem = PathWithoutExtension(APath);
    std::vector<std::string> written;
    for (int32_t i = AFirst; i <= ALast; ++i) {
        // Files are numbered from 0 within the range: frames 5..7 become stem_000.png to
        // stem_002.png.
        const std::string name = fmt::sprintf("%s_%.3d.png", stem, i - AFirst);
        SaveFramePng(ADocument, i, name, AScale);
        written.push_back(name);
        if (ANormalMap) {
            // The normal map is scaled by the same effective scale as the frame it belongs to.
            SaveRgbaPng(UpscaleImage(RenderNormalMap(ADocument, i, AYDown), EffectiveScale(AScale)),
                        NormalMapFileName(name));
            written.push_back(NormalMapFileName(name));
        }
    }
    return written;
}

} // namespace qm
