#include "export/UGifWriter.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "algorithms/UCompositor.h"
#include "algorithms/UPaletteMapping.h"
#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/USpriteSheet.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

constexpr int32_t kClearCode = 256;
constexpr int32_t kEndCode = 257;
constexpr int32_t kFirstFreeCode = 258;
constexpr int32_t kMaxCode = 4095;
// Pixels of the frames rendered at once by ExportGifToStream (256 MiB of indices at most).
constexpr int64_t kGifBatchPixels = int64_t{1} << 28;

class TBitPacker {
public:
    explicit TBitPacker(std::vector<uint8_t>& AOut) : FOut(AOut) {}
    void Put(int32_t ACode, int32_t ABits)
    {
        FAccumulator |= static_cast<uint64_t>(ACode) << FCount;
        FCount += ABits;
        while (FCount >= 8) {
            FOut.push_back(static_cast<uint8_t>(FAccumulator & 0xFF));
            FAccumulator >>= 8;
            FCount -= 8;
        }
    }
    void Flush()
    {
        if (FCount > 0) FOut.push_back(static_cast<uint8_t>(FAccumulator & 0xFF));
        FAccumulator = 0;
        FCount = 0;
    }

private:
    std::vector<uint8_t>& FOut;
    uint64_t FAccumulator = 0;
    int32_t FCount = 0;
};

// The string table: key prefix * 256 + byte -> code, as a direct array of 4096 * 256 slots
// cleared only where it was written, so a reset costs no more than the entries it drops.
class TLzwTable {
public:
    TLzwTable() : FCodes(static_cast<size_t>(kMaxCode + 1) * 256, 0) {}
    int32_t Find(int32_t APrefix, uint8_t AByte) const { return FCodes[Key(APrefix, AByte)]; }
    void Add(int32_t APrefix, uint8_t AByte, int32_t ACode)
    {
        FCodes[Key(APrefix, AByte)] = static_cast<uint16_t>(ACode);
        FUsed.push_back(Key(APrefix, AByte));
    }
    void Clear()
    {
        for (const size_t key : FUsed) FCodes[key] = 0;
        FUsed.clear();
    }

private:
    static size_t Key(int32_t APrefix, uint8_t AByte) { return static_cast<size_t>(APrefix) * 256 + AByte; }
    std::vector<uint16_t> FCodes;  // 0 = absent (no entry ever gets a code below 258)
    std::vector<size_t> FUsed;
};

void PutWord(std::ostream& AStream, uint32_t AValue)
{
    AStream.put(static_cast<char>(AValue & 0xFF));
    AStream.put(static_cast<char>((AValue >> 8) & 0xFF));
}

void PutBytes(std::ostream& AStream, std::initializer_list<uint8_t> ABytes)
{
    for (const uint8_t b : ABytes) AStream.put(static_cast<char>(b));
}

void PutSubBlocks(std::ostream& AStream, const std::vector<uint8_t>& AData)
{
    for (size_t at = 0; at < AData.size(); at += 255) {
        const size_t n = std::min<size_t>(255, AData.size() - at);
        AStream.put(static_cast<char>(n));
        AStream.write(reinterpret_cast<const char*>(AData.data() + at), static_cast<std::streamsize>(n));
    }
    AStream.put(0);
}

// A palette whose base colours are the display colours of ASource (index view and active
// variant included), at full channel depth, so the nearest-colour mapping finds the index
// whose shown colour the pixel has.
std::unique_ptr<TPalette> DisplayPalette(const TPalette& ASource)
{
    auto palette = ASource.Clone();
    palette->SetLocked(false);
    palette->SetLinkPath("");
    palette->SetChannelBits(8);
    for (int32_t i = 1; i <= ASource.Count(); ++i)
        palette->SetColor(i, ASource.DisplayColor(static_cast<uint8_t>(i)));
    return palette;
}

// A pixel below this alpha is written as the transparent index 0; any other shows its colour
// fully opaque.
constexpr uint8_t kGifAlphaThreshold = 128;
// Colours the table can hold beside the transparent entry 0.
constexpr size_t kGifOwnColors = 255;

bool ShownInGif(TAlphaColor AColor) { return AlphaOf(AColor) >= kGifAlphaThreshold; }
TAlphaColor Opaque(TAlphaColor AColor) { return AColor | 0xFF000000u; }

// The distinct colours the frame shows, in order of first appearance, stopping one past the
// table's room (that many already means the animation cannot keep its colours).
std::vector<TAlphaColor> ShownColors(const TRgbaImage& AImage)
{
    std::vector<TAlphaColor> order;
    std::unordered_set<TAlphaColor> seen;
    TAlphaColor last = 0;
    for (const TAlphaColor pixel : AImage.Pixels) {
        if (!ShownInGif(pixel)) continue;
        const TAlphaColor color = Opaque(pixel);
        if (color == last) continue;
        last = color;
        if (!seen.insert(color).second) continue;
        order.push_back(color);
        if (order.size() > kGifOwnColors) break;
    }
    return order;
}

// How a rendered frame becomes table indices: either every shown colour has its own entry
// (Exact), or the colours are mapped to the nearest display colour of the document's palette.
struct TGifColorTable {
    std::vector<TAlphaColor> Colors;  // entry 0 transparent
    std::unordered_map<TAlphaColor, uint8_t> Exact;  // opaque colour -> index; empty when mapped
    std::unique_ptr<TPalette> Mapping;  // null when exact
};

// Pixels that are neither fully transparent nor fully opaque: the GIF keeps only one or the other.
int64_t HalfTransparentPixels(const TRgbaImage& AImage)
{
    return std::count_if(AImage.Pixels.begin(), AImage.Pixels.end(), [](TAlphaColor APixel) {
        const uint8_t alpha = AlphaOf(APixel);
        return alpha != 0 && alpha != 255;
    });
}

// Indices of the frame at document size; AChanged receives the pixels whose shown colour the
// table cannot hold.
std::vector<uint8_t> DocumentIndices(const TRgbaImage& AImage, const TGifColorTable& ATable, int64_t& AChanged)
{
    std::vector<uint8_t> indices(AImage.Pixels.size(), 0);
    AChanged = 0;
    if (!ATable.Mapping) {
        for (size_t i = 0; i < indices.size(); ++i)
            if (ShownInGif(AImage.Pixels[i])) indices[i] = ATable.Exact.at(Opaque(AImage.Pixels[i]));
        return indices;
    }
    const auto mapped = MapImageToPalette(AImage, *ATable.Mapping, kGifAlphaThreshold);
    for (int32_t y = 0; y < AImage.Height; ++y) {
        const uint8_t* row = mapped->RowData(y);
        const TAlphaColor* pixels = AImage.Row(y);
        uint8_t* target = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(AImage.Width);
        for (int32_t x = 0; x < AImage.Width; ++x) {
            target[x] = row[x];
            if (ShownInGif(pixels[x]) && Opaque(pixels[x]) != Opaque(ATable.Colors.at(row[x]))) ++AChanged;
        }
    }
    return indices;
}

// The document-size indices with each pixel repeated into an AScale block.
std::vector<uint8_t> ScaledIndices(std::vector<uint8_t> AIndices, int32_t AWidth, int32_t AHeight, int32_t AScale)
{
    if (AScale <= 1) return AIndices;
    const size_t width = static_cast<size_t>(AWidth) * AScale;
    std::vector<uint8_t> indices(width * static_cast<size_t>(AHeight) * AScale);
    for (int32_t y = 0; y < AHeight; ++y) {
        const uint8_t* source = AIndices.data() + static_cast<size_t>(y) * static_cast<size_t>(AWidth);
        uint8_t* first = indices.data() + static_cast<size_t>(y) * AScale * width;
        for (int32_t x = 0; x < AWidth; ++x) std::fill_n(first + static_cast<size_t>(x) * AScale, AScale, source[x]);
        for (int32_t k = 1; k < AScale; ++k) std::copy_n(first, width, first + k * width);
    }
    return indices;
}

} // namespace

uint16_t GifDelay(int32_t AMilliseconds)
{
    const int64_t d = RoundHalfEven64(AMilliseconds / 10.0);
    return static_cast<uint16_t>(std::clamp<int64_t>(d, 2, 65535));
}

std::vector<uint8_t> GifLzwEncode(std::span<const uint8_t> AIndices)
{
    std::vector<uint8_t> out;
    out.reserve(AIndices.size() / 2 + 16);
    TBitPacker bits(out);
    TLzwTable table;
    int32_t next = kFirstFreeCode;
    int32_t size = 9;
    auto emit = [&](int32_t ACode) {
        bits.Put(ACode, size);
        if (next > (1 << size) - 1 && size < 12) ++size;
    };
    auto reset = [&] {
        table.Clear();
        next = kFirstFreeCode;
        size = 9;
    };
    emit(kClearCode);
    if (!AIndices.empty()) {
        int32_t prefix = AIndices[0];
        for (size_t i = 1; i < AIndices.size(); ++i) {
            const uint8_t c = AIndices[i];
            const int32_t code = table.Find(prefix, c);
            if (code != 0) {
                prefix = code;
                continue;
            }
            emit(prefix);
            if (next > kMaxCode) {
                emit(kClearCode);
                reset();
            } else {
                table.Add(prefix, c, next++);
            }
            prefix = c;
        }
        emit(prefix);
    }
    emit(kEndCode);
    bits.Flush();
    return out;
}

namespace {

void CheckGifSide(int64_t AWidth, int64_t AHeight)
{
    if (AWidth < 0 || AHeight < 0 || AWidth > kMaxGifSide || AHeight > kMaxGifSide)
        throw ESpriteError(TranslateFmt("Una GIF misura al massimo %d pixel per lato", kMaxGifSide));
}

void WriteGifHeader(std::ostream& AStream, int32_t AWidth, int32_t AHeight, std::span<const TAlphaColor> AColors,
                    uint16_t ALoopCount)
{
    AStream.write("GIF89a", 6);
    PutWord(AStream, static_cast<uint32_t>(AWidth));
    PutWord(AStream, static_cast<uint32_t>(AHeight));
    PutBytes(AStream, {0xF7, 0x00, 0x00});
    for (size_t k = 0; k < 256; ++k) {
        const TAlphaColor color = k < AColors.size() ? AColors[k] : 0;
        PutBytes(AStream, {RedOf(color), GreenOf(color), BlueOf(color)});
    }
    PutBytes(AStream, {0x21, 0xFF, 0x0B});
    AStream.write("NETSCAPE2.0", 11);
    PutBytes(AStream, {0x03, 0x01});
    PutWord(AStream, ALoopCount);
    AStream.put(0);
}

void WriteGifFrame(std::ostream& AStream, int32_t AWidth, int32_t AHeight, int32_t ADelayMs,
                   const std::vector<uint8_t>& ACodes)
{
    PutBytes(AStream, {0x21, 0xF9, 0x04, 0x09});
    PutWord(AStream, GifDelay(ADelayMs));
    PutBytes(AStream, {0x00, 0x00, 0x2C});
    PutWord(AStream, 0);
    PutWord(AStream, 0);
    PutWord(AStream, static_cast<uint32_t>(AWidth));
    PutWord(AStream, static_cast<uint32_t>(AHeight));
    PutBytes(AStream, {0x00, 0x08});
    PutSubBlocks(AStream, ACodes);
}

} // namespace

void WriteGif(std::ostream& AStream, int32_t AWidth, int32_t AHeight, const std::vector<TGifFrame>& AFrames,
              std::span<const TAlphaColor> AColors, uint16_t ALoopCount)
{
    if (AColors.empty() || AColors.size() > 256)
        throw std::invalid_argument(Translate("La palette di una GIF ha da 1 a 256 colori"));
    CheckGifSide(AWidth, AHeight);
    const size_t pixels = static_cast<size_t>(AWidth) * static_cast<size_t>(AHeight);
    for (const TGifFrame& frame : AFrames)
        if (frame.Indices.size() != pixels)
            throw std::invalid_argument(Translate("Numero di pixel del frame diverso da larghezza x altezza"));
    std::vector<std::vector<uint8_t>> codes(AFrames.size());
    ForEachExportFrame(static_cast<int32_t>(AFrames.size()), static_cast<int64_t>(pixels),
                       [&](int32_t i) { codes[i] = GifLzwEncode(AFrames[i].Indices); });
    WriteGifHeader(AStream, AWidth, AHeight, AColors, ALoopCount);
    for (size_t i = 0; i < AFrames.size(); ++i) WriteGifFrame(AStream, AWidth, AHeight, AFrames[i].DelayMs, codes[i]);
    AStream.put(0x3B);
}

TGifExportResult ExportGifToStream(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast, int32_t AScale,
                                   std::ostream& AStream)
{
    CheckFrameRange(ADocument, AFirst, ALast);
    const int32_t s = EffectiveScale(AScale);
    const int64_t width = int64_t{ADocument.Width()} * s;
    const int64_t height = int64_t{ADocument.Height()} * s;
    CheckGifSide(width, height);
    CheckExportImageSize(width, height);
    const int32_t count = ALast - AFirst + 1;
    const int64_t framePixels = int64_t{ADocument.Width()} * ADocument.Height();
    // The table is written before the first frame, so every frame is looked at once for its
    // colours first; the rendered frames are kept for the second pass when they fit.
    const bool keep = framePixels * count <= kGifBatchPixels / 4;
    std::vector<TRgbaImage> rendered(keep ? static_cast<size_t>(count) : 0);
    std::vector<std::vector<TAlphaColor>> frameColors(static_cast<size_t>(count));
    ForEachExportFrame(count, framePixels, [&](int32_t k) {
        TRgbaImage image = RenderFrame(ADocument, AFirst + k);
        frameColors[k] = ShownColors(image);
        if (keep) rendered[k] = std::move(image);
    });
    TGifColorTable table;
    table.Colors.push_back(0);
    bool exact = true;
    for (size_t k = 0; k < frameColors.size() && exact; ++k)
        for (const TAlphaColor color : frameColors[k]) {
            if (table.Exact.contains(color)) continue;
            if (table.Colors.size() > kGifOwnColors) {
                exact = false;
                break;
            }
            table.Exact.emplace(color, static_cast<uint8_t>(table.Colors.size()));
            table.Colors.push_back(color);
        }
    frameColors.clear();
    if (!exact) {
        // Too many colours for one table: they are mapped to the palette's display colours.
        const TPalette& palette = ADocument.Palette();
        table.Exact.clear();
        table.Colors.assign(static_cast<size_t>(std::min(palette.Count(), 255)) + 1, 0);
        for (size_t k = 1; k < table.Colors.size(); ++k) table.Colors[k] = palette.DisplayColor(static_cast<uint8_t>(k));
        table.Mapping = DisplayPalette(palette);
    }
    WriteGifHeader(AStream, static_cast<int32_t>(width), static_cast<int32_t>(height), table.Colors, 0);
    // Frames are indexed and compressed a batch at a time, so only the compressed codes of
    // one batch and never the indices of the whole animation are held at once.
    TGifExportResult result;
    const int32_t batch = static_cast<int32_t>(std::clamp<int64_t>(kGifBatchPixels / (width * height), 1, 256));
    for (int32_t start = 0; start < count; start += batch) {
        const int32_t n = std::min(batch, count - start);
        std::vector<std::vector<uint8_t>> codes(static_cast<size_t>(n));
        std::vector<int64_t> changed(static_cast<size_t>(n), 0);
        std::vector<int64_t> flattened(static_cast<size_t>(n), 0);
        ForEachExportFrame(n, width * height, [&](int32_t k) {
            const int32_t frame = start + k;
            const TRgbaImage image = keep ? std::move(rendered[frame]) : RenderFrame(ADocument, AFirst + frame);
            flattened[k] = HalfTransparentPixels(image);
            codes[k] = GifLzwEncode(ScaledIndices(DocumentIndices(image, table, changed[k]), image.Width,
                                                  image.Height, s));
        });
        for (int32_t k = 0; k < n; ++k) {
            WriteGifFrame(AStream, static_cast<int32_t>(width), static_cast<int32_t>(height),
                          ADocument.GetFrame(AFirst + start + k).Duration(), codes[k]);
            result.ChangedPixels += changed[k] * s * s;
            result.FlattenedPixels += flattened[k] * s * s;
        }
    }
    AStream.put(0x3B);
    return result;
}

TGifExportResult ExportGif(const TSpriteDocument& ADocument, int32_t AFirst, int32_t ALast, int32_t AScale,
                           const std::string& AFileName)
{
    std::ostringstream stream;
    const TGifExportResult result = ExportGifToStream(ADocument, AFirst, ALast, AScale, stream);
    WriteFileAtomic(AFileName, stream.view());
    return result;
}

} // namespace qm
