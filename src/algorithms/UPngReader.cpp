#include "algorithms/UPngReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>

#include <zlib.h>

#include "algorithms/ULargePages.h"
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
constexpr size_t kScratchSize = 4096;
// A key that no sample can equal: samples are at most 16 bits.
constexpr uint32_t kNoKey = 0x10000;
// Bytes read from the source at a time, and filtered rows inflated at a time.
constexpr size_t kReadBufferSize = size_t{1} << 18;
constexpr size_t kRowBatchSize = size_t{1} << 18;

struct TPngHeader {
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t BitDepth = 0;
    TPngColorType ColorType = TPngColorType::Grey;
    uint8_t Interlace = 0;
};

// What the chunks before and around the image data say about the picture.
struct TPngState {
    bool HeaderSeen = false;
    TPngHeader Header;
    std::vector<TAlphaColor> Palette;
    bool HasKey = false;
    uint16_t KeyGrey = 0;
    uint16_t KeyRed = 0;
    uint16_t KeyGreen = 0;
    uint16_t KeyBlue = 0;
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

void ReadHeader(std::span<const uint8_t> AData, TPngState& AState)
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
    AState.Header = {static_cast<int32_t>(width), static_cast<int32_t>(height), depth,
                     static_cast<TPngColorType>(colorType), interlace};
    AState.HeaderSeen = true;
}

void ReadPalette(std::span<const uint8_t> AData, TPngState& AState)
{
    AState.Palette.clear();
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

size_t FilterDistanceOf(int32_t ABitsPerPixel) { return static_cast<size_t>(std::max(ABitsPerPixel / 8, 1)); }

// ---- Row filters ----

// The Paeth predictor without branches: the left byte when it is nearest, else the one above
// when it is at least as near as the one above-left, else the one above-left.
inline uint8_t Paeth(uint8_t A, uint8_t B, uint8_t C)
{
    const int pa = std::abs(static_cast<int>(B) - C);
    const int pb = std::abs(static_cast<int>(A) - C);
    const int pc = std::abs(static_cast<int>(A) + B - 2 * C);
    const uint8_t nearerOfBC = pb <= pc ? B : C;
    return pa <= pb && pa <= pc ? A : nearerOfBC;
}

// Undoes filter AFilter on the ARowBytes bytes at ACurrent, with the unfiltered row above at
// APrevious (null for a pass's first row) and ADistance bytes per whole pixel. False for a
// filter type that does not exist.
template <size_t ADistance>
bool UnfilterRowAt(uint8_t AFilter, uint8_t* ACurrent, const uint8_t* APrevious, size_t ARowBytes)
{
    uint8_t* cur = ACurrent;
    const uint8_t* previous = APrevious;
    const size_t lead = std::min(ADistance, ARowBytes);
    switch (AFilter) {
    case 0: return true;
    case 1:
        for (size_t i = ADistance; i < ARowBytes; ++i)
            cur[i] = static_cast<uint8_t>(cur[i] + cur[i - ADistance]);
        return true;
    case 2:
        if (previous)
            for (size_t i = 0; i < ARowBytes; ++i)
                cur[i] = static_cast<uint8_t>(cur[i] + previous[i]);
        return true;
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
        return true;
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
        return true;
    default: return false;
    }
}

// The same for any distance; the common ones get loops with the distance fixed.
bool UnfilterRow(uint8_t AFilter, uint8_t* ACurrent, const uint8_t* APrevious, size_t ARowBytes, size_t ADistance)
{
    switch (ADistance) {
    case 1: return UnfilterRowAt<1>(AFilter, ACurrent, APrevious, ARowBytes);
    case 2: return UnfilterRowAt<2>(AFilter, ACurrent, APrevious, ARowBytes);
    case 3: return UnfilterRowAt<3>(AFilter, ACurrent, APrevious, ARowBytes);
    case 4: return UnfilterRowAt<4>(AFilter, ACurrent, APrevious, ARowBytes);
    case 6: return UnfilterRowAt<6>(AFilter, ACurrent, APrevious, ARowBytes);
    default: return UnfilterRowAt<8>(AFilter, ACurrent, APrevious, ARowBytes);
    }
}

std::string FilterError(uint8_t AFilter)
{
    return TranslateFmt("Filtro PNG non valido: %d", static_cast<int>(AFilter));
}

// ---- Samples to pixels ----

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

// True when an index of the row (AWidth samples) lies at or past the palette's end.
bool RowLeavesPalette(const uint8_t* ARow, int32_t AWidth, uint8_t ADepth, size_t APaletteSize)
{
    if (APaletteSize >= (size_t{1} << ADepth)) return false;
    const uint32_t count = static_cast<uint32_t>(APaletteSize);
    bool outside = false;
    WithPackedDepth(ADepth, [&](auto ADepthConstant) {
        constexpr int bits = decltype(ADepthConstant)::value;
        if constexpr (bits == 8) {
            outside = AnyByteAtLeast(ARow, static_cast<size_t>(AWidth), static_cast<uint8_t>(count));
        } else {
            for (int32_t c = 0; c < AWidth; ++c)
                outside |= PackedSample<bits>(ARow, c) >= count;
        }
    });
    return outside;
}

TAlphaColor Grey(uint8_t AGrey, uint8_t AAlpha) { return MakeAlphaColor(AGrey, AGrey, AGrey, AAlpha); }

template <typename TPixelOf>
void ConvertWith(const uint8_t* ARow, int32_t AWidth, TAlphaColor* AOut, TPixelOf APixelOf)
{
    for (int32_t c = 0; c < AWidth; ++c)
        AOut[c] = APixelOf(ARow, c);
}

// R, G, B, A in memory load as the word ABGR on a little-endian machine: swapping red and
// blue gives ARGB. Four pixels at a time in a vector of the compiler's.
void SwapRedAndBlue(const uint8_t* ABytes, int32_t AWidth, TAlphaColor* AOut)
{
    using TWords = uint32_t __attribute__((vector_size(16)));
    const size_t count = static_cast<size_t>(AWidth);
    size_t c = 0;
    for (; c + 4 <= count; c += 4) {
        TWords words;
        std::memcpy(&words, ABytes + 4 * c, sizeof words);
        words = (words & 0xFF00FF00u) | ((words >> 16) & 0xFFu) | ((words & 0xFFu) << 16);
        std::memcpy(AOut + c, &words, sizeof words);
    }
    for (; c < count; ++c) {
        uint32_t word;
        std::memcpy(&word, ABytes + 4 * c, 4);
        AOut[c] = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
    }
}

// One unfiltered row of AWidth samples to AWidth pixels at AOut. 16-bit samples are reduced
// to their most significant byte; smaller ones are scaled by 255 / (2^depth - 1), which is a
// whole number for depths 1, 2 and 4. ATable holds the palette (indices were checked).
void ConvertRow(const TPngState& AState, const std::array<TAlphaColor, 256>& ATable, const uint8_t* ARow,
                int32_t AWidth, TAlphaColor* AOut)
{
    const uint8_t depth = AState.Header.BitDepth;
    auto convert = [&](auto APixelOf) { ConvertWith(ARow, AWidth, AOut, APixelOf); };
    switch (AState.Header.ColorType) {
    case TPngColorType::Grey: {
        const uint32_t key = AState.HasKey ? AState.KeyGrey : kNoKey;
        if (depth == 16) {
            convert([key](const uint8_t* ARowBytes, int32_t C) {
                const uint8_t* s = ARowBytes + 2 * static_cast<size_t>(C);
                return Grey(s[0], Sample16(s) == key ? 0 : 255);
            });
            break;
        }
        WithPackedDepth(depth, [&](auto ADepth) {
            constexpr int bits = decltype(ADepth)::value;
            constexpr uint32_t scale = 255 / ((1u << bits) - 1);
            convert([key](const uint8_t* ARowBytes, int32_t C) {
                const uint32_t s = PackedSample<bits>(ARowBytes, C);
                return Grey(static_cast<uint8_t>(s * scale), s == key ? 0 : 255);
            });
        });
        break;
    }
    case TPngColorType::Rgb: {
        const uint32_t keyRed = AState.HasKey ? AState.KeyRed : kNoKey;
        const uint32_t keyGreen = AState.KeyGreen;
        const uint32_t keyBlue = AState.KeyBlue;
        if (depth == 16) {
            convert([=](const uint8_t* ARowBytes, int32_t C) {
                const uint8_t* s = ARowBytes + 6 * static_cast<size_t>(C);
                const bool keyed = Sample16(s) == keyRed && Sample16(s + 2) == keyGreen && Sample16(s + 4) == keyBlue;
                return MakeAlphaColor(s[0], s[2], s[4], keyed ? 0 : 255);
            });
        } else {
            convert([=](const uint8_t* ARowBytes, int32_t C) {
                const uint8_t* s = ARowBytes + 3 * static_cast<size_t>(C);
                const bool keyed = s[0] == keyRed && s[1] == keyGreen && s[2] == keyBlue;
                return MakeAlphaColor(s[0], s[1], s[2], keyed ? 0 : 255);
            });
        }
        break;
    }
    case TPngColorType::Indexed:
        WithPackedDepth(depth, [&](auto ADepth) {
            constexpr int bits = decltype(ADepth)::value;
            convert([&ATable](const uint8_t* ARowBytes, int32_t C) { return ATable[PackedSample<bits>(ARowBytes, C)]; });
        });
        break;
    case TPngColorType::GreyAlpha: {
        const size_t bytes = depth / 8;
        convert([bytes](const uint8_t* ARowBytes, int32_t C) {
            const uint8_t* s = ARowBytes + 2 * bytes * static_cast<size_t>(C);
            return Grey(s[0], s[bytes]);
        });
        break;
    }
    case TPngColorType::Rgba:
        if (depth == 16) {
            convert([](const uint8_t* ARowBytes, int32_t C) {
                const uint8_t* s = ARowBytes + 8 * static_cast<size_t>(C);
                return MakeAlphaColor(s[0], s[2], s[4], s[6]);
            });
        } else if constexpr (std::endian::native == std::endian::little) {
            SwapRedAndBlue(ARow, AWidth, AOut);
        } else {
            convert([](const uint8_t* ARowBytes, int32_t C) {
                const uint8_t* s = ARowBytes + 4 * static_cast<size_t>(C);
                return MakeAlphaColor(s[0], s[1], s[2], s[3]);
            });
        }
        break;
    }
}

// ---- Where the bytes come from ----

// Bytes of a file or stream from where decoding began. Size() is how many there are meant to
// be; a source that turns out shorter simply reads fewer.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Up to ACount bytes at ABuffer; 0 at the end.
    virtual size_t ReadSome(uint8_t* ABuffer, size_t ACount) = 0;
    // Moves to AOffset bytes from the beginning.
    virtual void SeekTo(uint64_t AOffset) = 0;
    // Reads whatever is left, so that a failing source reports itself, and leaves it at its end.
    virtual void Drain() = 0;
};

// The bytes of a file or stream that cannot seek, in memory that is written once by the
// reads themselves and never zero-filled first.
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

class TMemorySource final : public TByteSource {
public:
    explicit TMemorySource(TFileBytes ABytes) : FBytes(std::move(ABytes)) {}
    uint64_t Size() const override { return FBytes.Span().size(); }
    size_t ReadSome(uint8_t* ABuffer, size_t ACount) override
    {
        const std::span<const uint8_t> bytes = FBytes.Span();
        const size_t count = std::min<size_t>(ACount, bytes.size() - FPosition);
        if (count > 0) std::memcpy(ABuffer, bytes.data() + FPosition, count);
        FPosition += count;
        return count;
    }
    void SeekTo(uint64_t AOffset) override { FPosition = static_cast<size_t>(std::min<uint64_t>(AOffset, Size())); }
    void Drain() override { FPosition = static_cast<size_t>(Size()); }

private:
    TFileBytes FBytes;
    size_t FPosition = 0;
};

constexpr size_t kReadPiece = size_t{1} << 16;

[[noreturn]] void ThrowStreamFailure()
{
    throw std::ios_base::failure(std::make_error_code(std::io_errc::stream).message());
}

// A stream that can seek, read from its position at the call to its end.
class TStreamSource final : public TByteSource {
public:
    TStreamSource(std::istream& AStream, std::streampos AStart, uint64_t ASize)
        : FStream(AStream), FStart(AStart), FSize(ASize)
    {
    }
    uint64_t Size() const override { return FSize; }
    size_t ReadSome(uint8_t* ABuffer, size_t ACount) override
    {
        FStream.read(reinterpret_cast<char*>(ABuffer), static_cast<std::streamsize>(ACount));
        if (FStream.bad()) ThrowStreamFailure();
        const size_t got = static_cast<size_t>(FStream.gcount());
        // Reaching the end is no failure here.
        FStream.clear(FStream.rdstate() & ~std::ios::failbit);
        return got;
    }
    void SeekTo(uint64_t AOffset) override
    {
        FStream.clear(FStream.rdstate() & std::ios::badbit);
        FStream.seekg(FStart + static_cast<std::streamoff>(AOffset));
    }
    void Drain() override
    {
        char chunk[kReadPiece];
        while (FStream.read(chunk, sizeof chunk) || FStream.gcount() > 0) {
        }
        if (FStream.bad()) ThrowStreamFailure();
        FStream.clear(FStream.rdstate() & ~std::ios::failbit);
    }

private:
    std::istream& FStream;
    std::streampos FStart;
    uint64_t FSize;
};

// A regular file by its descriptor; the size from fstat.
class TFileSource final : public TByteSource {
public:
    TFileSource(int AFd, uint64_t ASize, const std::string& AFileName) : FFd(AFd), FSize(ASize), FFileName(AFileName) {}
    uint64_t Size() const override { return FSize; }
    size_t ReadSome(uint8_t* ABuffer, size_t ACount) override
    {
        for (;;) {
            const ssize_t got = ::read(FFd, ABuffer, ACount);
            if (got >= 0) return static_cast<size_t>(got);
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), FFileName);
        }
    }
    void SeekTo(uint64_t AOffset) override
    {
        if (::lseek(FFd, static_cast<off_t>(AOffset), SEEK_SET) < 0)
            throw std::system_error(errno, std::generic_category(), FFileName);
    }
    void Drain() override
    {
        uint8_t chunk[kReadPiece];
        while (ReadSome(chunk, sizeof chunk) > 0) {
        }
    }

private:
    int FFd;
    uint64_t FSize;
    const std::string& FFileName;
};

// The source's bytes a buffer at a time, with the offset of the next one to be consumed.
class TByteReader {
public:
    explicit TByteReader(TByteSource& ASource)
        : FSource(ASource), FBuffer(std::make_unique_for_overwrite<uint8_t[]>(kReadBufferSize))
    {
    }

    uint64_t Offset() const { return FOffset; }
    // Bytes from the next one to the source's size.
    uint64_t Remaining() const { return FSource.Size() > FOffset ? FSource.Size() - FOffset : 0; }
    const uint8_t* Data() const { return FBuffer.get() + FBegin; }
    void Consume(size_t ACount)
    {
        FBegin += ACount;
        FOffset += ACount;
    }

    // At least ACount (at most the buffer's size) bytes at Data(); false when the source holds fewer.
    bool Fill(size_t ACount)
    {
        if (FEnd - FBegin >= ACount) return true;
        if (Remaining() < ACount) return false;
        std::memmove(FBuffer.get(), FBuffer.get() + FBegin, FEnd - FBegin);
        FEnd -= FBegin;
        FBegin = 0;
        while (FEnd < ACount)
            if (!ReadMore()) return false;
        return true;
    }

    // Some of the next bytes, at most AMost, not consumed; empty at the source's end.
    std::span<const uint8_t> Piece(uint64_t AMost)
    {
        if (FBegin == FEnd) {
            FBegin = FEnd = 0;
            if (!ReadMore()) return {};
        }
        return {Data(), static_cast<size_t>(std::min<uint64_t>(FEnd - FBegin, AMost))};
    }

    // ACount bytes copied to ATarget; false when the source ends first.
    bool ReadInto(uint8_t* ATarget, size_t ACount)
    {
        while (ACount > 0) {
            const std::span<const uint8_t> piece = Piece(ACount);
            if (piece.empty()) return false;
            std::memcpy(ATarget, piece.data(), piece.size());
            Consume(piece.size());
            ATarget += piece.size();
            ACount -= piece.size();
        }
        return true;
    }

    void Skip(uint64_t ACount)
    {
        if (ACount <= FEnd - FBegin) {
            Consume(static_cast<size_t>(ACount));
            return;
        }
        SeekTo(FOffset + ACount);
    }

    void SeekTo(uint64_t AOffset)
    {
        FBegin = FEnd = 0;
        FOffset = AOffset;
        FSource.SeekTo(AOffset);
    }

    void Drain() { FSource.Drain(); }

private:
    // Appends what the source gives, up to its size; false when it gives nothing.
    bool ReadMore()
    {
        const uint64_t unread = Remaining() - (FEnd - FBegin);
        const size_t room = static_cast<size_t>(std::min<uint64_t>(kReadBufferSize - FEnd, unread));
        if (room == 0) return false;
        const size_t got = FSource.ReadSome(FBuffer.get() + FEnd, room);
        FEnd += got;
        return got > 0;
    }

    TByteSource& FSource;
    std::unique_ptr<uint8_t[]> FBuffer;
    size_t FBegin = 0;
    size_t FEnd = 0;
    uint64_t FOffset = 0;
};

// ---- The decoder ----

struct TZlibStream {
    z_stream Stream{};
    TZlibStream()
    {
        if (inflateInit(&Stream) != Z_OK) throw std::bad_alloc();
    }
    ~TZlibStream() { inflateEnd(&Stream); }
    TZlibStream(const TZlibStream&) = delete;
    TZlibStream& operator=(const TZlibStream&) = delete;
};

// Walks the chunks once from the source and inflates, unfilters and converts the image data
// as it arrives, a batch of rows at a time, into the picture. The outcome is the one of
// walking every chunk first and decoding afterwards: errors of the walk come before errors
// of the data, and the data is read with the chunks that come last. A file whose header,
// palette or transparency comes only after image data (which no writer makes) is decoded a
// second time from its first image data, with what the walk found.
class TPngDecoder {
public:
    explicit TPngDecoder(TByteSource& ASource) : FReader(ASource) {}

    TRgbaImage Decode()
    {
        try {
            TRgbaImage image = DecodeUndrained();
            FReader.Drain();
            return image;
        } catch (const EPngFormat&) {
            // Every byte is read before the file is called malformed, as a whole-file reader would.
            FReader.Drain();
            throw;
        }
    }

private:
    TRgbaImage DecodeUndrained()
    {
        if (!FReader.Fill(kPngSignature.size()) ||
            !std::equal(kPngSignature.begin(), kPngSignature.end(), FReader.Data()))
            throw EPngFormat(Translate("Il file non è un PNG"));
        FReader.Consume(kPngSignature.size());
        WalkAndDecode();
        if (!FState.HeaderSeen) throw EPngFormat(Translate("Intestazione PNG mancante"));
        if (FState.Header.ColorType == TPngColorType::Indexed && FState.Palette.empty())
            throw EPngFormat(Translate("PNG indicizzato senza palette"));
        if (FImageDataSeen && (FStateAfterImageData || !FDecodeStarted)) {
            FSecondWalk = true;
            FStateAfterImageData = false;
            FDecodeStarted = false;
            FInflateError.clear();
            FRowBytesDone = 0;
            FWalkEnded = false;
            FImageDataLeft = 0;
            FCrcPending = false;
            FReader.SeekTo(FFirstImageData);
            WalkAndDecode();
        }
        if (!FDecodeStarted) throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));
        if (!FInflateError.empty()) throw EPngFormat(Translate("Dati PNG non leggibili: ") + FInflateError);
        if (FRowBytesDone < FExpected) throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));
        if (!FDataError.empty()) throw EPngFormat(FDataError);
        return std::move(FImage);
    }

    // ---- The chunk walk ----

    // Walks to the end; the first image data starts the decoding when what it needs is known.
    void WalkAndDecode()
    {
        while (NextImageDataChunk()) {
            if (!FDecodeStarted && !FStateAfterImageData && FReader.Offset() - 8 == FFirstImageData &&
                FState.HeaderSeen && (FState.Header.ColorType != TPngColorType::Indexed || !FState.Palette.empty()))
                Inflate();
            // Whatever the decoding left of the chunk is skipped.
            FReader.Skip(FImageDataLeft);
            FImageDataLeft = 0;
        }
    }

    // Walks to the next IDAT chunk and leaves its data to be read (FImageDataLeft bytes);
    // false at the end of the walk.
    bool NextImageDataChunk()
    {
        for (;;) {
            if (FCrcPending) {
                FReader.Skip(4);
                FCrcPending = false;
            }
            if (FWalkEnded || !FReader.Fill(8)) {
                FWalkEnded = true;
                return false;
            }
            const uint32_t length = ReadBigEndian32(FReader.Data());
            uint8_t type[4];
            std::memcpy(type, FReader.Data() + 4, 4);
            const uint64_t headerOffset = FReader.Offset();
            FReader.Consume(8);
            if (static_cast<uint64_t>(length) + 4 > FReader.Remaining()) throw EPngFormat(Translate("Blocco PNG troncato"));
            FCrcPending = true;
            if (IsChunk(type, "IDAT")) {
                if (!FImageDataSeen) {
                    FImageDataSeen = true;
                    FFirstImageData = headerOffset;
                }
                FImageDataLeft = length;
                ++FChunkSerial;
                return true;
            }
            const bool state = IsChunk(type, "IHDR") || IsChunk(type, "PLTE") || IsChunk(type, "tRNS");
            if (state && !FSecondWalk) {
                std::vector<uint8_t> data(length);
                if (!FReader.ReadInto(data.data(), data.size())) throw EPngFormat(Translate("Blocco PNG troncato"));
                if (IsChunk(type, "IHDR")) ReadHeader(data, FState);
                else if (IsChunk(type, "PLTE")) ReadPalette(data, FState);
                else ReadTransparency(data, FState);
                if (FImageDataSeen) FStateAfterImageData = true;
            } else if (IsChunk(type, "IEND")) {
                FCrcPending = false;
                FWalkEnded = true;
                return false;
            } else {
                FReader.Skip(length);
            }
        }
    }

    // The next piece of image data for the inflater; false when there is no more, or when
    // a late header, palette or transparency means the data must be decoded again.
    bool NextPiece(std::span<const uint8_t>& APiece)
    {
        for (;;) {
            if (FStateAfterImageData) return false;
            if (FImageDataLeft > 0) {
                APiece = FReader.Piece(FImageDataLeft);
                if (APiece.empty()) throw EPngFormat(Translate("Blocco PNG troncato"));
                FReader.Consume(APiece.size());
                FImageDataLeft -= APiece.size();
                return true;
            }
            if (!NextImageDataChunk()) return false;
        }
    }

    // ---- Inflating ----

    void Inflate()
    {
        FDecodeStarted = true;
        const TPngHeader& header = FState.Header;
        FBitsPerPixel = ChannelsOf(header.ColorType) * header.BitDepth;
        FPasses = PassesOf(header);
        FExpected = 0;
        for (const TPass& pass : FPasses)
            FExpected += FilteredSizeOf(pass, FBitsPerPixel);
        // No room for more than the data present can inflate to: such a file is refused as
        // incomplete after its data is inflated to look for errors, and no picture is made.
        const uint64_t present = FReader.Remaining() + 8;
        FKeepRows = FExpected <= present * kMaxInflateRatio + kInflateMargin;
        if (FKeepRows) PrepareRows();

        TZlibStream zlib;
        z_stream& stream = zlib.Stream;
        std::array<uint8_t, kScratchSize> scratch;
        uint64_t extraGiven = 0;
        bool moreInput = true;
        uint64_t lastCallChunk = 0;
        for (;;) {
            bool reloaded = false;
            if (stream.avail_in == 0 && moreInput) {
                std::span<const uint8_t> piece;
                if (NextPiece(piece)) {
                    stream.next_in = const_cast<Bytef*>(piece.data());  // zlib never writes its input
                    stream.avail_in = static_cast<uInt>(piece.size());
                    reloaded = true;
                } else {
                    moreInput = false;
                }
            }
            if (FStateAfterImageData) return;
            if (stream.avail_out == 0) {
                if (FKeepRows && FBatchPending) FinishBatch();
                if (FKeepRows && FRowBytesGiven < FExpected) {
                    StartBatch(stream);
                } else {
                    if (FKeepRows && extraGiven >= kMaxExtraOutput) {
                        // Data past what the header needs is ignored, and so is its end beyond
                        // a limit; the call that filled the room would have gone on through the
                        // rest of its chunk.
                        if (reloaded && FChunkSerial == lastCallChunk) InflateWithoutRoom(stream);
                        break;
                    }
                    stream.next_out = scratch.data();
                    stream.avail_out = static_cast<uInt>(scratch.size());
                    extraGiven += scratch.size();
                }
            }
            lastCallChunk = FChunkSerial;
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) break;
            if (status == Z_OK) continue;
            if (status == Z_BUF_ERROR) {
                // No progress with every byte of input given: the stream stops short of its end.
                if (stream.avail_in == 0 && !moreInput) {
                    if (Produced(stream) >= FExpected) FInflateError = "unexpected end of stream";
                    break;
                }
                // No progress although input and room remain cannot happen; stop rather than spin.
                if (stream.avail_in != 0 && stream.avail_out != 0) break;
                continue;
            }
            FInflateError = stream.msg ? stream.msg : zError(status);
            break;
        }
        FRowBytesDone = Produced(stream);
        if (FKeepRows && FBatchPending && FRowBytesDone >= FExpected) FinishBatch();
    }

    // Goes on through the rest of the current chunk with no room for output, as one call given
    // the whole chunk would: to the stream's end, an error, or the next byte of output.
    void InflateWithoutRoom(z_stream& AStream)
    {
        for (;;) {
            const int status = inflate(&AStream, Z_NO_FLUSH);
            if (status == Z_STREAM_END || status == Z_BUF_ERROR) return;
            if (status != Z_OK) {
                FInflateError = AStream.msg ? AStream.msg : zError(status);
                return;
            }
            if (AStream.avail_in != 0 || FImageDataLeft == 0) return;
            std::span<const uint8_t> piece;
            if (!NextPiece(piece)) return;
            AStream.next_in = const_cast<Bytef*>(piece.data());
            AStream.avail_in = static_cast<uInt>(piece.size());
        }
    }

    uint64_t Produced(const z_stream& AStream) const { return std::min<uint64_t>(AStream.total_out, FExpected); }

    // ---- Rows ----

    void PrepareRows()
    {
        const TPngHeader& header = FState.Header;
        FImage = TRgbaImage();
        if (header.Interlace == 0) {
            FImage.Width = header.Width;
            FImage.Height = header.Height;
            FImage.Pixels.reserve(static_cast<size_t>(header.Width) * static_cast<size_t>(header.Height));
            AdviseLargePages(FImage.Pixels.data(), FImage.Pixels.capacity() * sizeof(TAlphaColor));
        } else {
            // The passes land all over the picture, so it exists whole from the start.
            FImage.Create(header.Width, header.Height);
        }
        const size_t widest = static_cast<size_t>(RowBytesOf(header.Width, FBitsPerPixel)) + 1;
        FBatchBytes = std::max(kRowBatchSize, widest);
        FBatch = std::make_unique_for_overwrite<uint8_t[]>(widest + FBatchBytes);
        FRowPixels = std::make_unique_for_overwrite<TAlphaColor[]>(static_cast<size_t>(header.Width));
        FTable.fill(0);
        std::copy_n(FState.Palette.begin(), std::min<size_t>(FState.Palette.size(), 256), FTable.begin());
        FPass = 0;
        FPassRow = 0;
        FRowBytesGiven = 0;
        FBatchPending = false;
        FPassFilterError.clear();
        FPassIndexError = false;
        FDataError.clear();
    }

    size_t StrideOf(const TPass& APass) const { return static_cast<size_t>(RowBytesOf(APass.Width, FBitsPerPixel)) + 1; }

    // Room for the next rows of the current pass, after the slot that keeps the row above.
    void StartBatch(z_stream& AStream)
    {
        const TPass& pass = FPasses[FPass];
        const size_t stride = StrideOf(pass);
        FBatchRows = static_cast<int32_t>(
            std::min<size_t>(static_cast<size_t>(pass.Height - FPassRow), std::max<size_t>(1, FBatchBytes / stride)));
        const size_t bytes = static_cast<size_t>(FBatchRows) * stride;
        AStream.next_out = FBatch.get() + stride;
        AStream.avail_out = static_cast<uInt>(bytes);
        FRowBytesGiven += bytes;
        FBatchPending = true;
    }

    void FinishBatch()
    {
        FBatchPending = false;
        const TPass& pass = FPasses[FPass];
        const size_t stride = StrideOf(pass);
        const size_t rowBytes = stride - 1;
        const size_t distance = FilterDistanceOf(FBitsPerPixel);
        const bool indexed = FState.Header.ColorType == TPngColorType::Indexed;
        uint8_t* rows = FBatch.get() + stride;
        if (FDataError.empty() && FPassFilterError.empty()) {
            for (int32_t r = 0; r < FBatchRows; ++r) {
                uint8_t* row = rows + static_cast<size_t>(r) * stride;
                const uint8_t* above = FPassRow + r == 0 ? nullptr : row - stride + 1;
                if (!UnfilterRow(row[0], row + 1, above, rowBytes, distance)) {
                    FPassFilterError = FilterError(row[0]);
                    break;
                }
                if (indexed && !FPassIndexError &&
                    RowLeavesPalette(row + 1, pass.Width, FState.Header.BitDepth, FState.Palette.size()))
                    FPassIndexError = true;
                if (!FPassIndexError) StoreRow(pass, FPassRow + r, row + 1);
            }
            // The last row is the one above the next batch.
            if (FPassRow + FBatchRows < pass.Height) std::memcpy(FBatch.get(), rows + static_cast<size_t>(FBatchRows - 1) * stride, stride);
        }
        FPassRow += FBatchRows;
        if (FPassRow < pass.Height) return;
        // A pass's bad filter counts before an index past the palette in it; either stops the
        // work on rows, though the data is still inflated to its end.
        if (FDataError.empty()) {
            if (!FPassFilterError.empty()) FDataError = FPassFilterError;
            else if (FPassIndexError) FDataError = Translate("Indice fuori dalla palette del PNG");
        }
        FPassFilterError.clear();
        FPassIndexError = false;
        ++FPass;
        FPassRow = 0;
    }

    void StoreRow(const TPass& APass, int32_t ARow, const uint8_t* ASamples)
    {
        if (FState.Header.Interlace == 0) {
            TAlphaColor* pixels = FRowPixels.get();
            ConvertRow(FState, FTable, ASamples, APass.Width, pixels);
            // Appended to memory reserved for the picture: written once, never zero-filled first.
            FImage.Pixels.insert(FImage.Pixels.end(), pixels, pixels + APass.Width);
            return;
        }
        TAlphaColor* pixels = FRowPixels.get();
        ConvertRow(FState, FTable, ASamples, APass.Width, pixels);
        TAlphaColor* out = FImage.Row(APass.RowStart + ARow * APass.RowStep) + APass.ColumnStart;
        const size_t step = static_cast<size_t>(APass.ColumnStep);
        for (int32_t c = 0; c < APass.Width; ++c)
            out[static_cast<size_t>(c) * step] = pixels[c];
    }

    TByteReader FReader;
    TPngState FState;

    // The walk.
    bool FWalkEnded = false;
    bool FCrcPending = false;
    bool FSecondWalk = false;
    bool FImageDataSeen = false;
    bool FStateAfterImageData = false;
    uint64_t FFirstImageData = 0;
    uint64_t FImageDataLeft = 0;
    uint64_t FChunkSerial = 0;

    // The image data.
    bool FDecodeStarted = false;
    bool FKeepRows = false;
    int32_t FBitsPerPixel = 0;
    std::vector<TPass> FPasses;
    uint64_t FExpected = 0;
    uint64_t FRowBytesGiven = 0;
    uint64_t FRowBytesDone = 0;
    std::string FInflateError;

    // The rows.
    std::unique_ptr<uint8_t[]> FBatch;
    size_t FBatchBytes = 0;
    int32_t FBatchRows = 0;
    bool FBatchPending = false;
    size_t FPass = 0;
    int32_t FPassRow = 0;
    std::string FPassFilterError;
    bool FPassIndexError = false;
    std::string FDataError;
    std::unique_ptr<TAlphaColor[]> FRowPixels;
    std::array<TAlphaColor, 256> FTable{};
    TRgbaImage FImage;
};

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

// All of a stream that cannot seek.
TFileBytes ReadRestOfStream(std::istream& AStream)
{
    TFileBytes bytes;
    char chunk[kReadPiece];
    while (AStream.read(chunk, sizeof chunk) || AStream.gcount() > 0)
        bytes.Append(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(AStream.gcount()));
    if (AStream.bad()) ThrowStreamFailure();
    // Reaching the end is the purpose here, not a failure.
    AStream.clear(AStream.rdstate() & ~std::ios::failbit);
    return bytes;
}

// All of a file that is no regular file (a pipe, say).
TFileBytes ReadRestOfFile(TFileSource& ASource)
{
    TFileBytes bytes;
    uint8_t chunk[kReadPiece];
    while (const size_t got = ASource.ReadSome(chunk, sizeof chunk))
        bytes.Append(chunk, got);
    return bytes;
}

} // namespace

TRgbaImage ReadPng(std::istream& AStream)
{
    const TQuietStream quiet(AStream);
    const std::streampos start = AStream.tellg();
    if (start != std::streampos(-1) && AStream.seekg(0, std::ios::end)) {
        const std::streampos end = AStream.tellg();
        AStream.seekg(start);
        if (end != std::streampos(-1) && end >= start && AStream) {
            TStreamSource source(AStream, start, static_cast<uint64_t>(end - start));
            return TPngDecoder(source).Decode();
        }
    }
    AStream.clear(AStream.rdstate() & std::ios::badbit);
    TMemorySource source(ReadRestOfStream(AStream));
    return TPngDecoder(source).Decode();
}

bool ReadPngHeaderSize(std::istream& AStream, uint32_t& AWidth, uint32_t& AHeight)
{
    std::array<uint8_t, 24> header{};
    AStream.read(reinterpret_cast<char*>(header.data()), header.size());
    if (AStream.gcount() != static_cast<std::streamsize>(header.size())) return false;
    if (!std::equal(kPngSignature.begin(), kPngSignature.end(), header.begin()) ||
        std::memcmp(header.data() + 12, "IHDR", 4) != 0)
        return false;
    AWidth = ReadBigEndian32(header.data() + 16);
    AHeight = ReadBigEndian32(header.data() + 20);
    return true;
}

TRgbaImage LoadPngFile(const std::string& AFileName)
{
    const int fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), AFileName);
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } closeOnReturn{fd};
    struct stat info{};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    TFileSource file(fd, regular ? static_cast<uint64_t>(info.st_size) : 0, AFileName);
    if (regular) return TPngDecoder(file).Decode();
    TMemorySource source(ReadRestOfFile(file));
    return TPngDecoder(source).Decode();
}

std::vector<uint8_t> UnfilterPngRows(std::span<const uint8_t> AData, size_t& APosition, int32_t AWidth,
                                     int32_t AHeight, int32_t ABitsPerPixel)
{
    if (AWidth <= 0 || AHeight <= 0 || ABitsPerPixel <= 0) return {};
    const uint64_t rowBytes = RowBytesOf(AWidth, ABitsPerPixel);
    const uint64_t needed = static_cast<uint64_t>(AHeight) * (rowBytes + 1);
    const uint64_t available = APosition < AData.size() ? AData.size() - APosition : 0;
    if (needed > available) throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));

    // Each row is copied without its filter byte and unfiltered against the one before it.
    std::vector<uint8_t> rows(static_cast<size_t>(AHeight * rowBytes));
    const size_t distance = FilterDistanceOf(ABitsPerPixel);
    for (size_t r = 0; r < static_cast<size_t>(AHeight); ++r) {
        const uint8_t* source = AData.data() + APosition + r * (rowBytes + 1);
        uint8_t* row = rows.data() + r * rowBytes;
        std::memcpy(row, source + 1, static_cast<size_t>(rowBytes));
        if (!UnfilterRow(source[0], row, r == 0 ? nullptr : row - rowBytes, static_cast<size_t>(rowBytes), distance))
            throw EPngFormat(FilterError(source[0]));
    }
    APosition += static_cast<size_t>(needed);
    return rows;
}

} // namespace qm
