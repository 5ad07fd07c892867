#pragma once
// The single-image exports: one frame as an RGBA or an indexed PNG, a tileset's map as an RGBA
// PNG, the palette swap table, and the whole-factor enlargement every exporter applies its
// scale with. Every image built here is checked against the limits of UExportImageLimits.h
// before it is allocated.

#include <cstdint>
#include <functional>
#include <string>

#include "algorithms/URgbaImage.h"
#include "export/UExportImageLimits.h"

namespace qm {

class TPalette;
class TSpriteDocument;
struct TTileMapSource;

// The scale an exporter applies: AScale, or 1 when below 1.
inline int32_t EffectiveScale(int32_t AScale) { return AScale < 1 ? 1 : AScale; }

// Called between bands of rows and between frames by long image work on the caller's thread;
// it may throw to end the work (a script's stop or time limit). Empty: nothing is called.
using TWorkCheck = std::function<void()>;
// Rows of a 4096-pixel-wide RGBA image copied between two calls of a TWorkCheck: about 1 MiB.
inline constexpr int32_t kCheckedRows = 64;

// Runs AWork for frames 0..ACount - 1, on several threads when the frames hold enough pixels
// to pay for it (small frames in batches), else on the caller's thread. Each call must write
// only its own frame's slot, so results never depend on the thread count.
void ForEachExportFrame(int32_t ACount, int64_t APixelsPerFrame, const std::function<void(int32_t)>& AWork);

// Every source pixel becomes an AFactor x AFactor block; a plain copy for a factor of 1 or
// less. The scaled size is checked first. ACheck, when given, runs between bands of rows.
TRgbaImage UpscaleImage(const TRgbaImage& ASource, int32_t AFactor, const TWorkCheck& ACheck = {});

// The composite of the frame in the palette's display colours, enlarged by AScale.
void SaveFramePng(const TSpriteDocument& ADocument, int32_t AFrame, const std::string& AFileName, int32_t AScale);
// The visible palette index of every pixel (opacity and blend modes ignored) with a palette of
// Count + 1 entries: entry 0 transparent, entry i the display colour of index i.
void SaveFrameIndexedPng(const TSpriteDocument& ADocument, int32_t AFrame, const std::string& AFileName,
                         int32_t AScale);
// Raises "Il documento non è un tileset" for a document without a tileset.
void ExportMapPng(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AFileName);
// The same from a copy taken with CaptureTileMap, on any thread; AProgress hears of the map's
// rows as they are drawn (the file is written after the last). Both refuse, before anything is
// drawn, a map whose cells show a later frame of an animated tile (RefuseHiddenFrameMapCells).
void ExportMapPng(const TTileMapSource& ASource, int32_t AScale, const std::string& AFileName,
                  const std::function<void(int32_t ADone, int32_t ATotal)>& AProgress);
// The picture ExportMapPng writes, with the same refusal and reports; touches no file.
TRgbaImage MapPngPicture(const TTileMapSource& ASource, int32_t AScale,
                         const std::function<void(int32_t ADone, int32_t ATotal)>& AProgress);

// (Count + 1) x (VariantCount + 1): row 0 the base colours, row v + 1 variant v, column 0
// transparent; independent of the active variant.
TRgbaImage PaletteSwapImage(const TPalette& APalette);
void WritePaletteSwapPng(const TPalette& APalette, const std::string& AFileName);

} // namespace qm
