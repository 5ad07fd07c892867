#include "algorithms/UAdler32.h"

#include <algorithm>

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QM_ADLER32_AVX2 1
#endif

namespace qm {

namespace {

constexpr uint32_t kBase = 65521;
// Blocks of 32 bytes between two reductions: the largest count whose sums stay within 32 bits,
// zlib's NMAX (5552 bytes) rounded down to whole blocks.
constexpr size_t kBlocksPerReduction = 5552 / 32;

uint32_t ZlibAdler32(uint32_t AAdler, const uint8_t* ABytes, size_t ACount)
{
    return static_cast<uint32_t>(adler32_z(AAdler, ABytes, ACount));
}

#ifdef QM_ADLER32_AVX2
// The sum of the eight 32-bit lanes.
__attribute__((target("avx2"))) inline uint32_t Total(__m256i AValues)
{
    __m128i x = _mm_add_epi32(_mm256_castsi256_si128(AValues), _mm256_extracti128_si256(AValues, 1));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(x));
}

// Over blocks of 32 bytes d[0..31]: the first sum grows by the bytes, the second by 32 times
// the first sum before the block plus the bytes weighted 32 down to 1. The sums of the first
// before each block are gathered apart (APrevious) and weighted once at the end.
__attribute__((target("avx2"))) uint32_t Adler32Avx2(uint32_t AAdler, const uint8_t* ABytes, size_t ACount)
{
    uint32_t s1 = AAdler & 0xFFFF;
    uint32_t s2 = AAdler >> 16;
    size_t blocks = ACount / 32;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (blocks > 0) {
        size_t n = std::min(blocks, kBlocksPerReduction);
        blocks -= n;
        __m256i previous = _mm256_setr_epi32(static_cast<int>(s1 * n), 0, 0, 0, 0, 0, 0, 0);
        __m256i sum1 = zero;
        __m256i sum2 = _mm256_setr_epi32(static_cast<int>(s2), 0, 0, 0, 0, 0, 0, 0);
        do {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ABytes));
            previous = _mm256_add_epi32(previous, sum1);
            sum1 = _mm256_add_epi32(sum1, _mm256_sad_epu8(bytes, zero));
            sum2 = _mm256_add_epi32(sum2, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
            ABytes += 32;
        } while (--n > 0);
        sum2 = _mm256_add_epi32(sum2, _mm256_slli_epi32(previous, 5));
        s1 = (s1 + Total(sum1)) % kBase;
        s2 = Total(sum2) % kBase;
    }
    return ZlibAdler32(s2 << 16 | s1, ABytes, ACount % 32);
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

uint32_t Adler32(uint32_t AAdler, const uint8_t* ABytes, size_t ACount)
{
#ifdef QM_ADLER32_AVX2
    if (ACount >= 64 && HasAvx2()) return Adler32Avx2(AAdler, ABytes, ACount);
#endif
    return ZlibAdler32(AAdler, ABytes, ACount);
}

} // namespace qm
