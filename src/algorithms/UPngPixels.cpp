/*
 * Converts unfiltered PNG rows into TAlphaColor pixels and tests rows for palette indices out of
 * range. ConvertRow switches on the header's colour type. For packed depths, WithPackedDepth turns
 * the runtime depth into a compile-time constant, so that PackedSample and the per-pixel lambda
 * passed to ConvertWith are built for that depth. A transparency key from the state makes matching
 * pixels fully transparent, and indexed samples are looked up in the caller's table. On a
 * little-endian machine, 8-bit RGBA becomes a byte swap, done with AVX2 when the processor has it.
 */
#include "algorithms/UPngPixels.h"

#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "algorithms/UPngFormat.h"

namespace qm::png {

namespace {

// A key that no sample can equal: samples are at most 16 bits.
constexpr uint32_t kNoKey = 0x10000;

// Sample ADepth bits wide (1, 2, 4 or 8) of column AColumn, packed from the most significant bit.
template <int ADepth>
uint32_t PackedSample(const uint8_t* ARow, int32_t AColumn)
{
    if constexpr (ADepth == 8) {
        return ARow[AColumn];
    } else {
        const uint32_t bit = static_cast<uint32_t>(AColumn) * ADepth;
        // Bits are numbered from the top of the byte: at depth 2, column 5 starts at bit 10, so
        // byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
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
    // Any depth other than 1, 2 or 4 takes the byte path; ConvertRow deals with 16-bit grey before
    // it gets here.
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
    // A limit of 200 gives 56 per byte: 200 + 56 = 256 carries out of the byte, while 199 + 56 =
    // 255 does not.
    const uint64_t addend = 0x0101010101010101ull * static_cast<uint8_t>(256 - ALimit);
    uint64_t carries = 0;
    size_t i = 0;
    for (; i + 8 <= ACount; i += 8) {
        uint64_t x;
        std::memcpy(&x, ABytes + i, 8);
        const uint64_t sum = (x & kLow) + (addend & kLow);
        // A carry bit, once set, stays set, so one test after the loop is enough; the tail of
        // fewer than 8 bytes is compared byte by byte.
        carries |= ((x & addend) | ((x | addend) & sum)) & kHigh;
    }
    bool found = carries != 0;
    for (; i < ACount; ++i)
        found |= ABytes[i] >= ALimit;
    return found;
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
void SwapRedAndBlueWords(const uint8_t* ABytes, size_t ACount, TAlphaColor* AOut)
{
    using TWords = uint32_t __attribute__((vector_size(16)));
    size_t c = 0;
    for (; c + 4 <= ACount; c += 4) {
        TWords words;
        std::memcpy(&words, ABytes + 4 * c, sizeof words);
        // Keeps alpha and green, and exchanges the bytes at bits 0 to 7 and 16 to 23, so the
        // memory bytes R, G, B, A end up as the word with A, R, G, B from the top.
        words = (words & 0xFF00FF00u) | ((words >> 16) & 0xFFu) | ((words & 0xFFu) << 16);
        std::memcpy(AOut + c, &words, sizeof words);
    }
    for (; c < ACount; ++c) {
        uint32_t word;
        std::memcpy(&word, ABytes + 4 * c, 4);
        AOut[c] = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same swap as one byte shuffle of eight pixels, where the processor has AVX2.
__attribute__((target("avx2"))) void SwapRedAndBlueAvx2(const uint8_t* ABytes, size_t ACount, TAlphaColor* AOut)
{
    // The shuffle works within each 128-bit half, so the pattern for four pixels is given twice;
    // each 4-byte group takes its bytes in the order 2, 1, 0, 3, which swaps red and blue.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,
                                           2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    size_t c = 0;
    for (; c + 8 <= ACount; c += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ABytes + 4 * c));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(AOut + c), _mm256_shuffle_epi8(pixels, order));
    }
    // The last pixels, fewer than eight, go through the word version.
    SwapRedAndBlueWords(ABytes + 4 * c, ACount - c, AOut + c);
}
#endif

void SwapRedAndBlue(const uint8_t* ABytes, int32_t AWidth, TAlphaColor* AOut)
{
    const size_t count = static_cast<size_t>(AWidth);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // This is a function-local static, so the processor is queried once, on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        SwapRedAndBlueAvx2(ABytes, count, AOut);
        return;
    }
#endif
    SwapRedAndBlueWords(ABytes, count, AOut);
}

} // namespace

bool RowLeavesPalette(const uint8_t* ARow, int32_t AWidth, uint8_t ADepth, size_t APaletteSize)
{
    // When the palette has at least 2^depth entries, no index can leave it: depth 4 with 16
    // entries returns false at once. Otherwise the count is below 256, so the limit passed to
    // AnyByteAtLeast fits in a byte.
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

void ConvertRow(const TPngState& AState, const std::array<TAlphaColor, 256>& ATable, const uint8_t* ARow,
                int32_t AWidth, TAlphaColor* AOut)
{
    const uint8_t depth = AState.Header.BitDepth;
    auto convert = [&](auto APixelOf) { ConvertWith(ARow, AWidth, AOut, APixelOf); };
    switch (AState.Header.ColorType) {
    case TPngColorType::Grey: {
        // kNoKey is above any 16-bit sample, so without a key no pixel matches.
        const uint32_t key = AState.HasKey ? AState.KeyGrey : kNoKey;
        if (depth == 16) {
            convert([key](const uint8_t* ARowBytes, int32_t C) {
                const uint8_t* s = ARowBytes + 2 * static_cast<size_t>(C);
                // The grey value keeps only the high byte, but the key is matched against the
                // whole 16-bit sample.
                return Grey(s[0], Sample16(s) == key ? 0 : 255);
            });
            break;
        }
        WithPackedDepth(depth, [&](auto ADepth) {
            constexpr int bits = decltype(ADepth)::value;
            // Scales the largest sample to 255: depth 2 gives a factor of 85, so sample 2 becomes
            // 170, and depth 1 gives 255.
            constexpr uint32_t scale = 255 / ((1u << bits) - 1);
            convert([key](const uint8_t* ARowBytes, int32_t C) {
                const uint32_t s = PackedSample<bits>(ARowBytes, C);
                return Grey(static_cast<uint8_t>(s * scale), s == key ? 0 : 255);
            });
        });
        break;
    }
    case TPngColorType::Rgb: {
        // Only red falls back to kNoKey: a pixel counts as keyed only when all three channels
        // match, so one channel that never matches is enough.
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
            // Indices are not range-checked here; at most 8 bits wide, they stay within the 256
            // entries of ATable.
            convert([&ATable](const uint8_t* ARowBytes, int32_t C) { return ATable[PackedSample<bits>(ARowBytes, C)]; });
        });
        break;
    case TPngColorType::GreyAlpha: {
        // Samples are one or two bytes wide, and only the high byte of grey and of alpha is kept,
        // so at 16 bits alpha sits at offset 2 of a 4-byte pixel.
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
            // Writes the row straight to AOut without ConvertWith; because the test is done at
            // compile time, the branch below is discarded on little-endian machines.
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

} // namespace qm::png
