#include "algorithms/UPngReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <system_error>
#include <type_traits>

#include <zlib.h>

#include "algorithms/UPngFormat.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = 67108864;
// Deflate turns one input byte into at most 1032 output bytes (zlib's documented limit), so
// no more than this can come out of the compressed data present; the margin covers the
// zlib header and the last block.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateMargin = 1024;
// Output inflated past the picture's data while looking for the end of the zlib stream.
constexpr uint64_t kMaxExtraOutput = 65536;
// A key that no sample can equal: samples are at most 16 bits.
constexpr uint32_t kNoKey = 0x10000;

struct TPngHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t BitDepth = 0;
    TPngColorType ColorType = TPngColorType::Grey;
    uint8_t Interlace = 0;
};

// What the chunk walk collects; the IDAT parts point into the file's bytes.
struct TPngChunks {
    bool HeaderSeen = false;
    TPngHeader Header;
    std::vector<TAlphaColor> Palette;
    bool HasKey = false;
    uint16_t KeyGrey = 0;
    uint16_t KeyRed = 0;
    uint16_t KeyGreen = 0;
    uint16_t KeyBlue = 0;
    std::vector<std::span<const uint8_t>> ImageData;
    uint64_t ImageDataSize = 0;
};

struct TPass {
    int32_t ColumnStart = 0;
    int32_t RowStart = 0;
    int32_t ColumnStep = 1;
    int32_t RowStep = 1;
    int32_t Width = 0;
    int32_t Height = 0;
};


int32_t ChannelsOf(TPngColorType AType)
{
    switch (AType) {
    case TPngColorType::Rgb: return 3;
    case TPngColorType::GreyAlpha: return 2;
    case TPngColorType::Rgba: return 4;
    default: return 1;
    }
}

bool IsKnownColorType(uint8_t AType) { return AType == 0 || AType == 2 || AType == 3 || AType == 4 || AType == 6; }

bool DepthAllowed(TPngColorType AType, uint8_t ADepth)
{
    switch (AType) {
    case TPngColorType::Grey: return ADepth == 1 || ADepth == 2 || ADepth == 4 || ADepth == 8 || ADepth == 16;
    case TPngColorType::Indexed: return ADepth == 1 || ADepth == 2 || ADepth == 4 || ADepth == 8;
    default: return ADepth == 8 || ADepth == 16;
    }
}

bool IsChunk(const uint8_t* AType, const char* AName) { return std::memcmp(AType, AName, 4) == 0; }

void ReadHeader(std::span<const uint8_t> AData, TPngChunks& AChunks)
{
    if (AData.size() < 13) throw EPngFormat(Translate("Intestazione PNG non valida"));
    const uint32_t width = ReadBigEndian32(&AData[0]);
    const uint32_t height = ReadBigEndian32(&AData[4]);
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
    AChunks.Header = {static_cast<int32_t>(width), static_cast<int32_t>(height), depth,
                      static_cast<TPngColorType>(colorType), interlace};
    AChunks.HeaderSeen = true;
}

void ReadTransparency(std::span<const uint8_t> AData, TPngChunks& AChunks)
{
    if (!AChunks.HeaderSeen) throw EPngFormat(Translate("Blocco tRNS prima dell'intestazione"));
    switch (AChunks.Header.ColorType) {
    case TPngColorType::Grey:
        if (AData.size() >= 2) {
            AChunks.KeyGrey = ReadBigEndian16(&AData[0]);
            AChunks.HasKey = true;
        }
        break;
    case TPngColorType::Rgb:
        if (AData.size() >= 6) {
            AChunks.KeyRed = ReadBigEndian16(&AData[0]);
            AChunks.KeyGreen = ReadBigEndian16(&AData[2]);
            AChunks.KeyBlue = ReadBigEndian16(&AData[4]);
            AChunks.HasKey = true;
        }
        break;
    case TPngColorType::Indexed:
        for (size_t i = 0, n = std::min(AData.size(), AChunks.Palette.size()); i < n; ++i)
            AChunks.Palette[i] = (AChunks.Palette[i] & 0x00FFFFFFu) | (static_cast<TAlphaColor>(AData[i]) << 24);
        break;
    default: break;
    }
}

TPngChunks WalkChunks(std::span<const uint8_t> AFile)
{
    TPngChunks chunks;
    size_t position = kPngSignature.size();
    while (AFile.size() - position >= 8) {
        const uint32_t length = ReadBigEndian32(&AFile[position]);
        const uint8_t* type = &AFile[position + 4];
        const size_t dataStart = position + 8;
        if (static_cast<uint64_t>(length) + 4 > AFile.size() - dataStart) throw EPngFormat(Translate("Blocco PNG troncato"));
        const std::span<const uint8_t> data = AFile.subspan(dataStart, length);
        if (IsChunk(type, "IHDR")) {
            ReadHeader(data, chunks);
        } else if (IsChunk(type, "PLTE")) {
            chunks.Palette.clear();
            for (size_t i = 0; i + 3 <= data.size(); i += 3)
                chunks.Palette.push_back(MakeAlphaColor(data[i], data[i + 1], data[i + 2], 255));
        } else if (IsChunk(type, "tRNS")) {
            ReadTransparency(data, chunks);
        } else if (IsChunk(type, "IDAT")) {
            // Kept as views into the file and inflated one after the other: no joined copy.
            if (!data.empty()) chunks.ImageData.push_back(data);
            chunks.ImageDataSize += data.size();
        } else if (IsChunk(type, "IEND")) {
            break;
        }
        position = dataStart + length + 4;
    }
    return chunks;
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
    return (static_cast<uint64_t>(AWidth) * static_cast<uint64_t>(ABitsPerPixel) + 7) / 8;
}

uint64_t FilteredSizeOf(const TPass& APass, int32_t ABitsPerPixel)
{
    return static_cast<uint64_t>(APass.Height) * (RowBytesOf(APass.Width, ABitsPerPixel) + 1);
}

// Inflates the IDAT parts as one zlib stream into ADestination, at most ACapacity bytes, and
// returns how many came out. Output beyond the capacity is never kept: once the room is full
// the rest of the stream is inflated into a small scratch buffer (up to kMaxExtraOutput bytes,
// then ignored) only to reach its end marker. A stream that runs out of input before that
// marker and its checksum raises "Dati PNG non leggibili" when the output is complete; with
// fewer bytes the caller reports incomplete data.
uint64_t InflateImageData(const TPngChunks& AChunks, uint8_t* ADestination, uint64_t ACapacity)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
    struct TEnd {
        z_stream& Stream;
        ~TEnd() { inflateEnd(&Stream); }
    } end{stream};

    std::array<uint8_t, 4096> scratch;
    uint64_t extraGiven = 0;
    size_t part = 0;
    uint64_t outputGiven = 0;
    stream.next_out = ADestination;
    auto produced = [&] { return std::min<uint64_t>(stream.total_out, ACapacity); };
    for (;;) {
        if (stream.avail_in == 0 && part < AChunks.ImageData.size()) {
            const auto data = AChunks.ImageData[part++];
            stream.next_in = const_cast<Bytef*>(data.data());  // zlib never writes its input
            stream.avail_in = static_cast<uInt>(data.size());  // a chunk holds less than 2^32 bytes
        }
        if (stream.avail_out == 0) {
            if (outputGiven < ACapacity) {
                const uint64_t window = std::min<uint64_t>(ACapacity - outputGiven, UINT_MAX);
                stream.avail_out = static_cast<uInt>(window);
                outputGiven += window;
            } else {
                // Data past what the header needs is ignored, and so is its end beyond a limit.
                if (extraGiven >= kMaxExtraOutput) break;
                stream.next_out = scratch.data();
                stream.avail_out = static_cast<uInt>(scratch.size());
                extraGiven += scratch.size();
            }
        }
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) break;
        if (status == Z_OK) continue;
        if (status == Z_BUF_ERROR) {
            // No progress with every byte of input given: the stream stops short of its end.
            if (stream.avail_in == 0 && part == AChunks.ImageData.size()) {
                if (produced() < ACapacity) break;
                throw EPngFormat(Translate("Dati PNG non leggibili: ") + "unexpected end of stream");
            }
            // No progress although input and room remain cannot happen; stop rather than spin.
            if (stream.avail_in != 0 && stream.avail_out != 0) break;
            continue;
        }
        throw EPngFormat(Translate("Dati PNG non leggibili: ") + (stream.msg ? stream.msg : zError(status)));
    }
    return produced();
}

uint8_t Paeth(uint8_t A, uint8_t B, uint8_t C)
{
    const int p = A + B - C;
    const int pa = std::abs(p - A);
    const int pb = std::abs(p - B);
    const int pc = std::abs(p - C);
    if (pa <= pb && pa <= pc) return A;
    return pb <= pc ? B : C;
}

// Undoes the filters of AHeight rows laid out as filter byte + ARowBytes bytes, in place;
// each row's filter byte stays where it was.
void UnfilterInPlace(uint8_t* ARows, size_t ARowBytes, size_t AHeight, size_t ADistance)
{
    const uint8_t* previous = nullptr;
    for (size_t r = 0; r < AHeight; ++r) {
        uint8_t* row = ARows + r * (ARowBytes + 1);
        uint8_t* cur = row + 1;
        const size_t lead = std::min(ADistance, ARowBytes);
        switch (row[0]) {
        case 0: break;
        case 1:
            for (size_t i = ADistance; i < ARowBytes; ++i)
                cur[i] = static_cast<uint8_t>(cur[i] + cur[i - ADistance]);
            break;
        case 2:
            if (previous)
                for (size_t i = 0; i < ARowBytes; ++i)
                    cur[i] = static_cast<uint8_t>(cur[i] + previous[i]);
            break;
        case 3:
            if (previous) {
                for (size_t i = 0; i < lead; ++i)
                    cur[i] = static_cast<uint8_t>(cur[i] + (previous[i] >> 1));
                for (size_t i = ADistance; i < ARowBytes; ++i)
                    cur[i] = static_cast<uint8_t>(cur[i] + ((cur[i - ADistance] + previous[i]) >> 1));
            } else {
                for (size_t i = ADistance; i < ARowBytes; ++i)
                    cur[i] = static_cast<uint8_t>(cur[i] + (cur[i - ADistance] >> 1));
            }
            break;
        case 4:
            // Without a row above, Paeth picks the left byte; without a left byte, the one above.
            if (previous) {
                for (size_t i = 0; i < lead; ++i)
                    cur[i] = static_cast<uint8_t>(cur[i] + previous[i]);
                for (size_t i = ADistance; i < ARowBytes; ++i)
                    cur[i] = static_cast<uint8_t>(
                        cur[i] + Paeth(cur[i - ADistance], previous[i], previous[i - ADistance]));
            } else {
                for (size_t i = ADistance; i < ARowBytes; ++i)
                    cur[i] = static_cast<uint8_t>(cur[i] + cur[i - ADistance]);
            }
            break;
        default: throw EPngFormat(TranslateFmt("Filtro PNG non valido: %d", static_cast<int>(row[0])));
        }
        previous = cur;
    }
}

size_t FilterDistanceOf(int32_t ABitsPerPixel) { return static_cast<size_t>(std::max(ABitsPerPixel / 8, 1)); }

// Sample ADepth bits wide (1, 2, 4 or 8) of column AColumn, packed from the most significant bit.
template <int ADepth>
uint32_t PackedSample(const uint8_t* ARow, int32_t AColumn)
{
    if constexpr (ADepth == 8) {
        return ARow[AColumn];
    } else {
        const uint32_t bit = static_cast<uint32_t>(AColumn) * ADepth;
        return (ARow[bit >> 3] >> (8 - ADepth - (bit & 7))) & ((1u << ADepth) - 1);
    }
}

template <typename TFunction>
void WithPackedDepth(uint8_t ADepth, TFunction AFunction)
{
    switch (ADepth) {
    case 1: AFunction(std::integral_constant<int, 1>{}); break;
    case 2: AFunction(std::integral_constant<int, 2>{}); break;
    case 4: AFunction(std::integral_constant<int, 4>{}); break;
    default: AFunction(std::integral_constant<int, 8>{}); break;
    }
}

uint16_t Sample16(const uint8_t* ABytes) { return ReadBigEndian16(ABytes); }

// Rows of one unfiltered pass: row r's samples start at ARows + r * (ARowBytes + 1) + 1.
struct TPassRows {
    const uint8_t* Rows = nullptr;
    size_t RowBytes = 0;
    const uint8_t* Row(int32_t R) const { return Rows + static_cast<size_t>(R) * (RowBytes + 1) + 1; }
};

// True when any of the bytes is ALimit or more (ALimit 1..255). Eight bytes per step: adding
// 256 - ALimit to a byte carries out of it exactly when the byte is at least ALimit; the low
// seven bits are added apart so that no carry crosses into the next byte, and the carry out
// of bit 7 is the majority of the two top bits and the carry into it.
bool AnyByteAtLeast(const uint8_t* ABytes, size_t ACount, uint8_t ALimit)
{
    constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t addend = 0x0101010101010101ull * static_cast<uint8_t>(256 - ALimit);
    uint64_t carries = 0;
    size_t i = 0;
    for (; i + 8 <= ACount; i += 8) {
        uint64_t x;
        std::memcpy(&x, ABytes + i, 8);
        const uint64_t sum = (x & kLow) + (addend & kLow);
        carries |= ((x & addend) | ((x | addend) & sum)) & kHigh;
    }
    bool found = carries != 0;
    for (; i < ACount; ++i)
        found |= ABytes[i] >= ALimit;
    return found;
}

// Any index at or past the palette's end is refused before the picture exists.
void CheckPaletteIndices(const TPassRows& ARows, const TPass& APass, const TPngChunks& AChunks)
{
    const uint8_t depth = AChunks.Header.BitDepth;
    if (AChunks.Palette.size() >= (size_t{1} << depth)) return;
    const uint32_t count = static_cast<uint32_t>(AChunks.Palette.size());
    WithPackedDepth(depth, [&](auto ADepth) {
        constexpr int bits = decltype(ADepth)::value;
        const int32_t width = APass.Width;
        for (int32_t r = 0; r < APass.Height; ++r) {
            const uint8_t* row = ARows.Row(r);
            bool outside = false;
            if constexpr (bits == 8) {
                outside = AnyByteAtLeast(row, static_cast<size_t>(width), static_cast<uint8_t>(count));
            } else {
                for (int32_t c = 0; c < width; ++c)
                    outside |= PackedSample<bits>(row, c) >= count;
            }
            if (outside) throw EPngFormat(Translate("Indice fuori dalla palette del PNG"));
        }
    });
}

template <typename TPixelOf>
void ConvertRows(const TPassRows& ARows, const TPass& APass, TAlphaColor* APixels, int32_t AImageWidth,
                 TPixelOf APixelOf)
{
    // Locals, not the pass's fields: the stores into the picture could otherwise alias them.
    const int32_t width = APass.Width;
    const size_t step = static_cast<size_t>(APass.ColumnStep);
    for (int32_t r = 0; r < APass.Height; ++r) {
        const uint8_t* row = ARows.Row(r);
        TAlphaColor* out = APixels + static_cast<size_t>(APass.RowStart + r * APass.RowStep) * AImageWidth +
                           APass.ColumnStart;
        if (step == 1) {
            for (int32_t c = 0; c < width; ++c)
                out[c] = APixelOf(row, c);
        } else {
            for (int32_t c = 0; c < width; ++c)
                out[static_cast<size_t>(c) * step] = APixelOf(row, c);
        }
    }
}

TAlphaColor Grey(uint8_t AGrey, uint8_t AAlpha) { return MakeAlphaColor(AGrey, AGrey, AGrey, AAlpha); }

// 16-bit samples are reduced to their most significant byte; smaller ones are scaled by
// 255 / (2^depth - 1), which is a whole number for depths 1, 2 and 4.
void ConvertPass(const TPassRows& ARows, const TPass& APass, const TPngChunks& AChunks, TAlphaColor* APixels)
{
    const uint8_t depth = AChunks.Header.BitDepth;
    auto convert = [&](auto APixelOf) { ConvertRows(ARows, APass, APixels, AChunks.Header.Width, APixelOf); };
    switch (AChunks.Header.ColorType) {
    case TPngColorType::Grey: {
        const uint32_t key = AChunks.HasKey ? AChunks.KeyGrey : kNoKey;
        if (depth == 16) {
            convert([key](const uint8_t* ARow, int32_t C) {
                const uint8_t* s = ARow + 2 * static_cast<size_t>(C);
                return Grey(s[0], Sample16(s) == key ? 0 : 255);
            });
            break;
        }
        WithPackedDepth(depth, [&](auto ADepth) {
            constexpr int bits = decltype(ADepth)::value;
            constexpr uint32_t scale = 255 / ((1u << bits) - 1);
            convert([key](const uint8_t* ARow, int32_t C) {
                const uint32_t s = PackedSample<bits>(ARow, C);
                return Grey(static_cast<uint8_t>(s * scale), s == key ? 0 : 255);
            });
        });
        break;
    }
    case TPngColorType::Rgb: {
        const uint32_t keyRed = AChunks.HasKey ? AChunks.KeyRed : kNoKey;
        const uint32_t keyGreen = AChunks.KeyGreen;
        const uint32_t keyBlue = AChunks.KeyBlue;
        if (depth == 16) {
            convert([=](const uint8_t* ARow, int32_t C) {
                const uint8_t* s = ARow + 6 * static_cast<size_t>(C);
                const bool keyed = Sample16(s) == keyRed && Sample16(s + 2) == keyGreen && Sample16(s + 4) == keyBlue;
                return MakeAlphaColor(s[0], s[2], s[4], keyed ? 0 : 255);
            });
        } else {
            convert([=](const uint8_t* ARow, int32_t C) {
                const uint8_t* s = ARow + 3 * static_cast<size_t>(C);
                const bool keyed = s[0] == keyRed && s[1] == keyGreen && s[2] == keyBlue;
                return MakeAlphaColor(s[0], s[1], s[2], keyed ? 0 : 255);
            });
        }
        break;
    }
    case TPngColorType::Indexed: {
        // Indices were checked against the palette, so the table is only read inside it.
        std::array<TAlphaColor, 256> table{};
        std::copy_n(AChunks.Palette.begin(), std::min<size_t>(AChunks.Palette.size(), 256), table.begin());
        WithPackedDepth(depth, [&](auto ADepth) {
            constexpr int bits = decltype(ADepth)::value;
            convert([&table](const uint8_t* ARow, int32_t C) { return table[PackedSample<bits>(ARow, C)]; });
        });
        break;
    }
    case TPngColorType::GreyAlpha: {
        const size_t bytes = depth / 8;
        convert([bytes](const uint8_t* ARow, int32_t C) {
            const uint8_t* s = ARow + 2 * bytes * static_cast<size_t>(C);
            return Grey(s[0], s[bytes]);
        });
        break;
    }
    case TPngColorType::Rgba: {
        if (depth == 16) {
            convert([](const uint8_t* ARow, int32_t C) {
                const uint8_t* s = ARow + 8 * static_cast<size_t>(C);
                return MakeAlphaColor(s[0], s[2], s[4], s[6]);
            });
        } else if constexpr (std::endian::native == std::endian::little) {
            // R, G, B, A in memory load as the word ABGR: swapping red and blue gives ARGB.
            convert([](const uint8_t* ARow, int32_t C) {
                uint32_t word;
                std::memcpy(&word, ARow + 4 * static_cast<size_t>(C), 4);
                return (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
            });
        } else {
            convert([](const uint8_t* ARow, int32_t C) {
                const uint8_t* s = ARow + 4 * static_cast<size_t>(C);
                return MakeAlphaColor(s[0], s[1], s[2], s[3]);
            });
        }
        break;
    }
    }
}

TRgbaImage DecodePng(std::span<const uint8_t> AFile)
{
    if (AFile.size() < kPngSignature.size() || !std::equal(kPngSignature.begin(), kPngSignature.end(), AFile.begin()))
        throw EPngFormat(Translate("Il file non è un PNG"));
    const TPngChunks chunks = WalkChunks(AFile);
    if (!chunks.HeaderSeen) throw EPngFormat(Translate("Intestazione PNG mancante"));
    const TPngHeader& header = chunks.Header;
    if (header.ColorType == TPngColorType::Indexed && chunks.Palette.empty()) throw EPngFormat(Translate("PNG indicizzato senza palette"));

    const int32_t bitsPerPixel = ChannelsOf(header.ColorType) * header.BitDepth;
    const std::vector<TPass> passes = PassesOf(header);
    uint64_t expected = 0;
    for (const TPass& pass : passes)
        expected += FilteredSizeOf(pass, bitsPerPixel);

    // Never more room than the header needs, nor than the data present can inflate to.
    const uint64_t capacity = std::min(expected, chunks.ImageDataSize * kMaxInflateRatio + kInflateMargin);
    // Pixels of 32 bits or more, not interlaced, are converted in place from left to right:
    // each converted pixel lands at or before the bytes it came from, so the inflated data can
    // live in the picture's own memory instead of a second buffer as large as the picture.
    const bool convertInPlace = header.Interlace == 0 && bitsPerPixel >= 32;
    std::vector<TAlphaColor> shared;
    std::unique_ptr<uint8_t[]> separate;
    uint8_t* filtered;
    if (convertInPlace) {
        shared.resize(static_cast<size_t>((capacity + 3) / 4));
        filtered = reinterpret_cast<uint8_t*>(shared.data());
    } else {
        separate = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(capacity));
        filtered = separate.get();
    }
    if (InflateImageData(chunks, filtered, capacity) < expected)
        throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));

    // Every check of the data runs before the picture is allocated.
    std::vector<TPassRows> rows;
    size_t position = 0;
    for (const TPass& pass : passes) {
        const TPassRows passRows{filtered + position, static_cast<size_t>(RowBytesOf(pass.Width, bitsPerPixel))};
        UnfilterInPlace(filtered + position, passRows.RowBytes, static_cast<size_t>(pass.Height),
                        FilterDistanceOf(bitsPerPixel));
        if (header.ColorType == TPngColorType::Indexed) CheckPaletteIndices(passRows, pass, chunks);
        rows.push_back(passRows);
        position += static_cast<size_t>(FilteredSizeOf(pass, bitsPerPixel));
    }

    TRgbaImage image;
    if (convertInPlace) {
        ConvertPass(rows[0], passes[0], chunks, shared.data());
        shared.resize(static_cast<size_t>(header.Width) * static_cast<size_t>(header.Height));
        image.Width = header.Width;
        image.Height = header.Height;
        image.Pixels = std::move(shared);
    } else {
        image.Create(header.Width, header.Height);
        for (size_t i = 0; i < passes.size(); ++i)
            ConvertPass(rows[i], passes[i], chunks, image.Pixels.data());
    }
    return image;
}

// Turns off the exceptions a caller enabled on a stream while it is read to its end (reaching
// the end sets eofbit and failbit, which is no error here) and gives the stream its own mask
// back afterwards without raising from that.
class TQuietStream {
public:
    explicit TQuietStream(std::istream& AStream) : FStream(AStream), FMask(AStream.exceptions())
    {
        FStream.exceptions(std::ios::goodbit);
    }
    ~TQuietStream()
    {
        try {
            FStream.exceptions(FMask);
        } catch (const std::ios_base::failure&) {
            // The mask is back in place; only the report of the bits already set is dropped.
        }
    }
    TQuietStream(const TQuietStream&) = delete;
    TQuietStream& operator=(const TQuietStream&) = delete;

private:
    std::istream& FStream;
    std::ios::iostate FMask;
};

// The bytes of a file or stream, in memory that is written once by the reads themselves and
// never zero-filled first.
class TFileBytes {
public:
    std::span<const uint8_t> Span() const { return {FData.get(), FSize}; }

    // Room for at least ACount more bytes after the ones held; returns where they go.
    uint8_t* Reserve(size_t ACount)
    {
        if (FCapacity - FSize < ACount) {
            const size_t capacity = std::max(FSize + ACount, FCapacity + FCapacity / 2);
            auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            if (FSize > 0) std::memcpy(data.get(), FData.get(), FSize);
            FData = std::move(data);
            FCapacity = capacity;
        }
        return FData.get() + FSize;
    }
    void Grow(size_t ACount) { FSize += ACount; }
    void Append(const uint8_t* ABytes, size_t ACount)
    {
        std::memcpy(Reserve(ACount), ABytes, ACount);
        Grow(ACount);
    }

private:
    std::unique_ptr<uint8_t[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

constexpr size_t kReadPiece = size_t{1} << 16;

TFileBytes ReadRestOfStream(std::istream& AStream)
{
    const TQuietStream quiet(AStream);
    TFileBytes bytes;
    const std::streampos start = AStream.tellg();
    if (start != std::streampos(-1) && AStream.seekg(0, std::ios::end)) {
        const std::streampos end = AStream.tellg();
        AStream.seekg(start);
        if (end != std::streampos(-1) && end > start) {
            const size_t hint = static_cast<size_t>(end - start);
            AStream.read(reinterpret_cast<char*>(bytes.Reserve(hint)), static_cast<std::streamsize>(hint));
            bytes.Grow(static_cast<size_t>(AStream.gcount()));
        }
    }
    AStream.clear(AStream.rdstate() & std::ios::badbit);
    // Whatever the size hint missed (or all of a stream that cannot seek); read apart first,
    // so that a stream already at its end costs no growth of the bytes.
    char chunk[kReadPiece];
    while (AStream.read(chunk, sizeof chunk) || AStream.gcount() > 0)
        bytes.Append(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(AStream.gcount()));
    if (AStream.bad()) throw std::ios_base::failure(std::make_error_code(std::io_errc::stream).message());
    // Reaching the end is the purpose here, not a failure.
    AStream.clear(AStream.rdstate() & ~std::ios::failbit);
    return bytes;
}

TFileBytes ReadWholeFile(const std::string& AFileName)
{
    const int fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), AFileName);
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closeOnReturn{fd};

    auto readSome = [&](uint8_t* ABuffer, size_t ACount) -> size_t {
        for (;;) {
            const ssize_t got = ::read(fd, ABuffer, ACount);
            if (got >= 0) return static_cast<size_t>(got);
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), AFileName);
        }
    };
    // The size from fstat is only a hint: the file may change while it is read.
    TFileBytes bytes;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const size_t hint = static_cast<size_t>(info.st_size);
        uint8_t* target = bytes.Reserve(hint);
        size_t used = 0;
        while (used < hint) {
            const size_t got = readSome(target + used, hint - used);
            if (got == 0) break;
            used += got;
        }
        bytes.Grow(used);
    }
    uint8_t chunk[kReadPiece];
    while (const size_t got = readSome(chunk, sizeof chunk))
        bytes.Append(chunk, got);
    return bytes;
}

} // namespace

TRgbaImage ReadPng(std::istream& AStream) { return DecodePng(ReadRestOfStream(AStream).Span()); }

TRgbaImage LoadPngFile(const std::string& AFileName) { return DecodePng(ReadWholeFile(AFileName).Span()); }

std::vector<uint8_t> UnfilterPngRows(std::span<const uint8_t> AData, size_t& APosition, int32_t AWidth,
                                     int32_t AHeight, int32_t ABitsPerPixel)
{
    if (AWidth <= 0 || AHeight <= 0 || ABitsPerPixel <= 0) return {};
    const uint64_t rowBytes = RowBytesOf(AWidth, ABitsPerPixel);
    const uint64_t needed = static_cast<uint64_t>(AHeight) * (rowBytes + 1);
    const uint64_t available = APosition < AData.size() ? AData.size() - APosition : 0;
    if (needed > available) throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));

    std::vector<uint8_t> rows(AData.begin() + static_cast<ptrdiff_t>(APosition),
                              AData.begin() + static_cast<ptrdiff_t>(APosition + needed));
    UnfilterInPlace(rows.data(), static_cast<size_t>(rowBytes), static_cast<size_t>(AHeight),
                    FilterDistanceOf(ABitsPerPixel));
    // Drop the filter bytes: row r moves from r * (rowBytes + 1) + 1 to r * rowBytes.
    for (size_t r = 0; r < static_cast<size_t>(AHeight); ++r)
        std::memmove(rows.data() + r * rowBytes, rows.data() + r * (rowBytes + 1) + 1, static_cast<size_t>(rowBytes));
    rows.resize(static_cast<size_t>(AHeight * rowBytes));
    APosition += static_cast<size_t>(needed);
    return rows;
}

} // namespace qm
