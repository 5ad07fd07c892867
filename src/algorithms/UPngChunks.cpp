/*
 * Turns the payloads of the header, palette and transparency chunks into a TPngState, and derives
 * the byte layout of the image data from the header. ReadHeader sets HeaderSeen, which
 * ReadTransparency requires. Transparency alphas go into whatever palette is stored at that
 * moment, so a palette read later drops them. PassesOf, RowBytesOf and FilteredSizeOf together
 * give the filtered size of each pass.
 */
#include "algorithms/UPngChunks.h"

#include <algorithm>
#include <cstring>

#include "model/ULocalization.h"

namespace qm::png {

namespace {

// With the pixel limit below, a picture 32768 wide can be at most 2048 rows tall.
constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = 67108864;

// Types 1, 5 and 7 and up are refused here, before DepthAllowed, whose default case would
// otherwise treat them like the types with 8 or 16 bits.
bool IsKnownColorType(uint8_t AType) { return AType == 0 || AType == 2 || AType == 3 || AType == 4 || AType == 6; }

bool DepthAllowed(TPngColorType AType, uint8_t ADepth)
{
    switch (AType) {
    case TPngColorType::Grey: return ADepth == 1 || ADepth == 2 || ADepth == 4 || ADepth == 8 || ADepth == 16;
    case TPngColorType::Indexed: return ADepth == 1 || ADepth == 2 || ADepth == 4 || ADepth == 8;
    default: return ADepth == 8 || ADepth == 16;
    }
}

} // namespace

int32_t ChannelsOf(TPngColorType AType)
{
    switch (AType) {
    case TPngColorType::Rgb: return 3;
    case TPngColorType::GreyAlpha: return 2;
    case TPngColorType::Rgba: return 4;
    default: return 1;
    }
}

bool IsChunk(const uint8_t* AType, const char* AName) { return std::memcmp(AType, AName, 4) == 0; }

void ReadHeader(std::span<const uint8_t> AData, TPngState& AState)
{
    // Only the first 13 bytes are read: bytes 10 and 11 are not checked, and a longer payload is
    // accepted.
    if (AData.size() < 13) throw EPngFormat(Translate("Intestazione PNG non valida"));
    const uint32_t width = ReadBigEndian32(&AData[0]);
    const uint32_t height = ReadBigEndian32(&AData[4]);
    // The product is taken in 64 bits, and the int32_t casts below fit because each side is at
    // most 32768.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        static_cast<uint64_t>(width) * height > kMaxPixels)
        throw EPngFormat(Translate("Dimensioni del PNG non valide"));
    const uint8_t depth = AData[8];
    const uint8_t colorType = AData[9];
    const uint8_t interlace = AData[12];
    if (!IsKnownColorType(colorType))
        throw EPngFormat(TranslateFmt("Tipo di colore PNG non valido: %d", static_cast<int>(colorType)));
    if (!DepthAllowed(static_cast<TPngColorType>(colorType), depth)) throw EPngFormat(Translate("Profondità PNG non valida"));
    if (interlace > 1) throw EPngFormat(Translate("Interlacciamento PNG non valido"));
    AState.Header = {static_cast<int32_t>(width), static_cast<int32_t>(height), depth,
                     static_cast<TPngColorType>(colorType), interlace};
    AState.HeaderSeen = true;
}

void ReadPalette(std::span<const uint8_t> AData, TPngState& AState)
{
    AState.Palette.clear();
    // Only whole triples count, so 10 bytes give 3 entries and the last byte is dropped; each
    // entry starts opaque.
    for (size_t i = 0; i + 3 <= AData.size(); i += 3)
        AState.Palette.push_back(MakeAlphaColor(AData[i], AData[i + 1], AData[i + 2], 255));
}

void ReadTransparency(std::span<const uint8_t> AData, TPngState& AState)
{
    if (!AState.HeaderSeen) throw EPngFormat(Translate("Blocco tRNS prima dell'intestazione"));
    switch (AState.Header.ColorType) {
    case TPngColorType::Grey:
        if (AData.size() >= 2) {
            AState.KeyGrey = ReadBigEndian16(&AData[0]);
            AState.HasKey = true;
        }
        break;
    case TPngColorType::Rgb:
        if (AData.size() >= 6) {
            AState.KeyRed = ReadBigEndian16(&AData[0]);
            AState.KeyGreen = ReadBigEndian16(&AData[2]);
            AState.KeyBlue = ReadBigEndian16(&AData[4]);
            AState.HasKey = true;
        }
        break;
    case TPngColorType::Indexed:
        // Alpha byte i goes to palette entry i: entries past the payload stay opaque, and bytes
        // past the palette are dropped.
        for (size_t i = 0, n = std::min(AData.size(), AState.Palette.size()); i < n; ++i)
            AState.Palette[i] = (AState.Palette[i] & 0x00FFFFFFu) | (static_cast<TAlphaColor>(AData[i]) << 24);
        break;
    default: break;
    }
}

std::vector<TPass> PassesOf(const TPngHeader& AHeader)
{
    if (AHeader.Interlace == 0) return {TPass{0, 0, 1, 1, AHeader.Width, AHeader.Height}};
    static constexpr int32_t kColumnStart[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr int32_t kRowStart[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int32_t kColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int32_t kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<TPass> passes;
    for (int i = 0; i < 7; ++i) {
        // Counts the columns from the start that fall on the step, rounded up: width 5 in the pass
        // starting at column 4 with step 8 gives (5 + 8 - 4 - 1) / 8 = 1, while width 3 gives 0
        // and the pass is left out.
        const int32_t width = (AHeader.Width + kColumnStep[i] - kColumnStart[i] - 1) / kColumnStep[i];
        const int32_t height = (AHeader.Height + kRowStep[i] - kRowStart[i] - 1) / kRowStep[i];
        // An empty pass has no filter bytes either.
        if (width > 0 && height > 0)
            passes.push_back({kColumnStart[i], kRowStart[i], kColumnStep[i], kRowStep[i], width, height});
    }
    return passes;
}

uint64_t RowBytesOf(int64_t AWidth, int64_t ABitsPerPixel)
{
    // Bits are rounded up to whole bytes: 5 pixels of 1 bit give 1 byte, and 3 pixels of 24 bits
    // give 9.
    return (static_cast<uint64_t>(AWidth) * static_cast<uint64_t>(ABitsPerPixel) + 7) / 8;
}

uint64_t FilteredSizeOf(const TPass& APass, int32_t ABitsPerPixel)
{
    // Each row adds one filter byte, so 3 rows of 9 bytes take 30.
    return static_cast<uint64_t>(APass.Height) * (RowBytesOf(APass.Width, ABitsPerPixel) + 1);
}

} // namespace qm::png
