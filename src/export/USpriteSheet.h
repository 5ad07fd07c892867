#pragma once
// Spritesheets: a range of frames packed into one image, described by a JSON file of
// "frames" and "meta" (pivots, frame data, nine-slices, tags, directions, data types, palette
// variants, isometric settings), its normal-map twin, and numbered PNG sequences.
//
// Every coordinate in the sheet, the packed frames and the JSON is in scaled pixels.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "algorithms/URgbaImage.h"
#include "export/UFrameImages.h"
#include "model/UCoreTypes.h"
#include "model/UExportTargets.h"

namespace qm {

class TSpriteDocument;
struct TNineSlice;

struct TSheetExportOptions {
    TExportSheetLayout Layout = TExportSheetLayout::Horizontal;
    int32_t Columns = 4;
    int32_t Spacing = 0;
    int32_t Border = 0;
    int32_t Extrude = 0;  // pixels by which each frame's edge pixels are repeated outward
    bool Trim = false;    // crop each frame to its non-transparent pixels
    int32_t Scale = 1;
    int32_t FromFrame = 0;
    int32_t ToFrame = 0;  // inclusive
    std::string ImageName = "sheet.png";
    bool NormalMap = false;
    bool NormalYDown = false;

    // ToFrame is the document's last frame.
    static TSheetExportOptions Default(const TSpriteDocument& ADocument);
};

struct TPackedFrame {
    int32_t Frame = 0;    // document frame index
    TRect Region;         // the kept pixels on the sheet, without the extrusion margin
    TRect Crop;           // the kept part of the scaled frame image
    TPoint SourceSize;    // size of the scaled frame image
};

// "Intervallo di frame non valido" for an empty or out-of-range frame range. Frames are
// rendered in parallel; the result does not depend on it. With ACheck the frames are drawn one
// at a time on the caller's thread, in bands of rows, and ACheck runs between the bands of
// every step, so a caller can end a large sheet within a few milliseconds.
TRgbaImage PackFrames(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                      std::vector<TPackedFrame>& APacked, const TWorkCheck& ACheck = {});
// The frames' normal maps cut and placed exactly like the colour sheet; ACheck as above,
// between frames and bands of rows.
TRgbaImage NormalMapSheet(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions,
                          const std::vector<TPackedFrame>& APacked, int32_t AWidth, int32_t AHeight,
                          const TWorkCheck& ACheck = {});
// The sheet image and, in AJson, its JSON text.
TRgbaImage BuildSheet(const TSpriteDocument& ADocument, const TSheetExportOptions& AOptions, std::string& AJson);
// The PNG at APath, the JSON beside it (".json") and, with NormalMap, the "_n.png" sheet.
void ExportSheet(const TSpriteDocument& ADocument, TSheetExportOptions AOptions, const std::string& APath);
// "<path stem>_000.png" onward (numbered from 0 at AFirst), each followed by its "_n.png"
// normal map when asked; returns the paths in writing order.
std::vector<std::string> ExportPngSequence(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast,
                                           int32_t AScale, const std::string& APath, bool ANormalMap,
                                           bool AYDown);

// Raises "Intervallo di frame non valido" unless 0 <= AFirst <= ALast < frame count.
void CheckFrameRange(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast);

// The nine-slice object of the sheet JSON: borders times AScale, modes "stretch", "tile",
// "fit"; left and right exchanged for a mirrored frame.
nlohmann::ordered_json NineSliceJson(const TNineSlice& ASlice, int64_t AScale, bool AMirrored);

} // namespace qm
