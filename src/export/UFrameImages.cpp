#include "export/UFrameImages.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "algorithms/UCompositor.h"
#include "algorithms/UPngWriter.h"
#include "export/UExportFiles.h"
#include "export/UTileMapRender.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

void ForEachExportFrame(int32_t ACount, int64_t APixelsPerFrame, const std::function<void(int32_t)>& AWork)
{
    // Below a few million pixels in all, waking worker threads costs more than it saves.
    constexpr int64_t kPixelsPerTask = int64_t{1} << 18;
    constexpr int64_t kParallelFrom = int64_t{1} << 22;
    const int64_t pixels = std::max<int64_t>(APixelsPerFrame, 1);
    // Frames above 16 Mpx (64 MiB of RGBA each) are done one at a time, so memory stays bounded.
    constexpr int64_t kLargeFrame = int64_t{1} << 24;
    if (pixels * ACount < kParallelFrom || pixels > kLargeFrame) {
        for (int32_t i = 0; i < ACount; ++i) AWork(i);
        return;
    }
    const auto grain = static_cast<int32_t>(std::clamp<int64_t>(kPixelsPerTask / pixels, 1, 1024));
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, ACount, grain), [&](const tbb::blocked_range<int32_t>& ARange) {
        for (int32_t i = ARange.begin(); i < ARange.end(); ++i) AWork(i);
    });
}

TRgbaImage UpscaleImage(const TRgbaImage& ASource, int32_t AFactor, const TWorkCheck& ACheck)
{
    if (AFactor <= 1) return ASource;
    CheckExportImageSize(int64_t{ASource.Width} * AFactor, int64_t{ASource.Height} * AFactor);
    TRgbaImage result;
    if (ACheck) result.CreateChecked(ASource.Width * AFactor, ASource.Height * AFactor, ACheck);
    else result.Create(ASource.Width * AFactor, ASource.Height * AFactor);
    for (int32_t y = 0; y < ASource.Height; ++y) {
        if (ACheck && (y * AFactor) % kCheckedRows < AFactor) ACheck();
        const TAlphaColor* source = ASource.Row(y);
        TAlphaColor* first = result.Row(y * AFactor);
        for (int32_t x = 0; x < ASource.Width; ++x)
            std::fill_n(first + static_cast<size_t>(x) * AFactor, AFactor, source[x]);
        for (int32_t k = 1; k < AFactor; ++k) std::copy_n(first, result.Width, result.Row(y * AFactor + k));
    }
    return result;
}

void SaveFramePng(const TSpriteDocument& ADocument, int32_t AFrame, const std::string& AFileName, int32_t AScale)
{
    SaveRgbaPng(UpscaleImage(RenderFrame(ADocument, AFrame), AScale), AFileName);
}

void SaveFrameIndexedPng(const TSpriteDocument& ADocument, int32_t AFrame, const std::string& AFileName,
                         int32_t AScale)
{
    ADocument.CheckFrameIndex(AFrame);
    const int32_t s = EffectiveScale(AScale);
    const int32_t w = ADocument.Width();
    const int32_t h = ADocument.Height();
    CheckExportImageSize(int64_t{w} * s, int64_t{h} * s);
    const int32_t width = w * s;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(h) * s);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* first = indices.data() + static_cast<size_t>(y) * s * width;
        for (int32_t x = 0; x < w; ++x)
            std::fill_n(first + static_cast<size_t>(x) * s, s, SampleVisibleIndex(ADocument, AFrame, x, y));
        for (int32_t k = 1; k < s; ++k) std::copy_n(first, width, first + static_cast<size_t>(k) * width);
    }
    const TPalette& palette = ADocument.Palette();
    std::vector<TAlphaColor> colours(static_cast<size_t>(palette.Count()) + 1, 0);
    for (int32_t i = 1; i <= palette.Count(); ++i) colours[i] = palette.DisplayColor(static_cast<uint8_t>(i));
    std::ostringstream stream;
    WritePngIndexed(stream, width, h * s, indices, colours);
    WriteFileAtomic(AFileName, stream.view());
}

void ExportMapPng(const TSpriteDocument& ADocument, int32_t AScale, const std::string& AFileName)
{
    ExportMapPng(CaptureTileMap(ADocument), AScale, AFileName, {});
}

void ExportMapPng(const TTileMapSource& ASource, int32_t AScale, const std::string& AFileName,
                  const std::function<void(int32_t ADone, int32_t ATotal)>& AProgress)
{
    SaveRgbaPng(MapPngPicture(ASource, AScale, AProgress), AFileName);
}

TRgbaImage MapPngPicture(const TTileMapSource& ASource, int32_t AScale,
                         const std::function<void(int32_t ADone, int32_t ATotal)>& AProgress)
{
    RefuseHiddenFrameMapCells(ASource.HiddenFrameCells);
    return UpscaleImage(RenderTileMap(ASource, AProgress), AScale);
}

TRgbaImage PaletteSwapImage(const TPalette& APalette)
{
    TRgbaImage image(APalette.Count() + 1, APalette.VariantCount() + 1);
    for (int32_t i = 1; i <= APalette.Count(); ++i) {
        image.Row(0)[i] = APalette.GetColor(i);
        for (int32_t v = 0; v < APalette.VariantCount(); ++v) image.Row(v + 1)[i] = APalette.VariantColor(v, i);
    }
    return image;
}

void WritePaletteSwapPng(const TPalette& APalette, const std::string& AFileName)
{
    SaveRgbaPng(PaletteSwapImage(APalette), AFileName);
}

} // namespace qm
