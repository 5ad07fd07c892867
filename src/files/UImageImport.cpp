/*
 * Turns PNG pictures into new sprite documents. ImportImage and ImportFrameFiles load each file
 * with LoadPngFile and check its size. FillPalette then either copies the given palette or adds
 * colours quantised from the picture, and MapInto writes each picture into a cel through
 * MapImageToPalette. Both animation paths end in DocumentFromFrames, which, when it builds a new
 * palette, stacks all frames into one tall picture so that a single quantisation covers every
 * frame. Each refusal is thrown as an ESpriteError with a translated text.
 */
#include "files/UImageImport.h"

#include <algorithm>

#include "algorithms/UColorQuantize.h"
#include "algorithms/UPaletteMapping.h"
#include "algorithms/UPngReader.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// The same alpha threshold is used for quantising, for mapping and by IsImageEmpty: alpha 127
// counts as not drawn and 128 as drawn.
constexpr uint8_t kDrawnAlpha = 128;
// The largest width or height accepted, checked after decoding.
constexpr int32_t kMaxSide = 4096;

// MapToPalette copies the given palette whole; NewPalette adds the quantised colours of
// APicture and names the palette.
void FillPalette(TSpriteDocument& ADocument, TImageImportMode AMode, const TPalette& ASource,
                 const TRgbaImage& APicture, const std::string& AName)
{
    TPalette& palette = ADocument.Palette();
    // In this mode APicture is not read at all.
    if (AMode == TImageImportMode::MapToPalette) {
        palette.Assign(ASource);
        return;
    }
    // Each quantised colour, at most 255, is added with an empty name, and the palette takes the
    // import's name.
    for (TAlphaColor color : QuantizeImageColors(APicture, 255, kDrawnAlpha)) palette.Add(color, std::string());
    palette.SetPaletteName(AName);
}

// Pasted, not assigned: a picture of another size than the canvas is clipped to the cel.
void MapInto(TPixelBuffer& ACel, const TRgbaImage& APicture, const TPalette& APalette)
{
    // The mapped buffer has the picture's own size, so the Paste at the origin is what fits it to
    // the cel.
    const std::unique_ptr<TPixelBuffer> mapped = MapImageToPalette(APicture, APalette, kDrawnAlpha);
    ACel.Paste(*mapped, 0, 0, false);
}

} // namespace

std::string BaseFileName(const std::string& AFileName)
{
    std::string name = AFileName;
    const size_t slash = name.find_last_of('/');
    // Only '/' counts as a separator.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    // dot > 0 keeps names that start with a dot: ".hidden" stays whole, while "art/run.v2.png"
    // gives "run.v2".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

TRgbaImage CropImage(const TRgbaImage& ASource, int32_t AX, int32_t AY, int32_t AWidth, int32_t AHeight)
{
    TRgbaImage result(AWidth, AHeight);
    for (int32_t y = 0; y < AHeight; ++y) {
        // The row pointer is offset by AX without any bounds check, relying on the caller's rule
        // that the rectangle lies inside the picture.
        const TAlphaColor* row = ASource.Row(AY + y) + AX;
        std::copy(row, row + AWidth, result.Row(y));
    }
    return result;
}

bool IsImageEmpty(const TRgbaImage& AImage)
{
    // A picture with no pixels at all also counts as empty.
    return std::none_of(AImage.Pixels.begin(), AImage.Pixels.end(),
                        [](TAlphaColor c) { return AlphaOf(c) >= kDrawnAlpha; });
}

std::unique_ptr<TSpriteDocument> ImportImage(const std::string& AFileName, TImageImportMode AMode,
                                             const TPalette& ASource)
{
    const TRgbaImage picture = LoadPngFile(AFileName);
    // The size limit is checked after the whole file has been decoded.
    if (picture.Width > kMaxSide || picture.Height > kMaxSide)
        throw ESpriteError(TranslateFmt("L'immagine è più grande di %d × %d pixel", kMaxSide, kMaxSide));
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, picture.Width, picture.Height);
    FillPalette(*document, AMode, ASource, picture, BaseFileName(AFileName));
    MapInto(document->Cel(0, 0), picture, document->Palette());
    return document;
}

std::unique_ptr<TSpriteDocument> ImportFrameFiles(const std::vector<std::string>& AFileNames, TImageImportMode AMode,
                                                  const TPalette& APalette)
{
    if (AFileNames.empty()) throw ESpriteError(Translate("Nessun file da importare"));
    std::vector<TRgbaImage> frames;
    frames.reserve(AFileNames.size());
    for (const std::string& name : AFileNames) {
        const size_t slash = name.find_last_of('/');
        // Only the file's own name goes into messages, not its folder.
        const std::string shown = slash == std::string::npos ? name : name.substr(slash + 1);
        // A failure names the file it came from, so the user knows which of many to look at.
        try {
            frames.push_back(LoadPngFile(name));
        } catch (const std::exception& e) {
            throw ESpriteError(TranslateFmt("Impossibile leggere %s: %s", shown, e.what()));
        }
        // The first frame is compared with itself; each later frame must match its width and
        // height exactly.
        if (frames.back().Width != frames.front().Width || frames.back().Height != frames.front().Height)
            throw ESpriteError(TranslateFmt("%s ha una dimensione diversa dal primo file", shown));
    }
    // The new palette takes its name from the first file.
    return DocumentFromFrames(frames, AMode, APalette, BaseFileName(AFileNames.front()));
}

std::unique_ptr<TSpriteDocument> DocumentFromFrames(const std::vector<TRgbaImage>& AFrames, TImageImportMode AMode,
                                                    const TPalette& APalette, const std::string& AName)
{
    if (AFrames.empty()) throw ESpriteError(Translate("Nessun frame da importare"));
    const int32_t width = AFrames.front().Width, height = AFrames.front().Height;
    // Only the first frame's size is checked here; the loop below maps each frame into a cel of
    // that size.
    if (width > kMaxSide || height > kMaxSide)
        throw ESpriteError(TranslateFmt("I frame sono più grandi di %d × %d pixel", kMaxSide, kMaxSide));
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, width, height);
    TRgbaImage stacked;
    if (AMode == TImageImportMode::NewPalette) {
        // All frames one under the other, so the quantiser sees every pixel of the animation.
        stacked.Create(width, height * static_cast<int32_t>(AFrames.size()));
        for (size_t i = 0; i < AFrames.size(); ++i)
            std::copy(AFrames[i].Pixels.begin(), AFrames[i].Pixels.end(),
                      stacked.Pixels.begin() + static_cast<std::ptrdiff_t>(i * AFrames[i].Pixels.size()));
    }
    FillPalette(*document, AMode, APalette, stacked, AName);
    for (size_t i = 0; i < AFrames.size(); ++i) {
        // Frame 0 already exists in the new document, since its cel is filled without adding a
        // frame; each later frame is added before its cel is written.
        if (i > 0) document->AddFrame(-1, 100);
        MapInto(document->Cel(0, static_cast<int32_t>(i)), AFrames[i], document->Palette());
    }
    return document;
}

} // namespace qm
