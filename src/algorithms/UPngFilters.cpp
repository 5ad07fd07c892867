#include "algorithms/UPngFilters.h"

#include <algorithm>
#include <cstdlib>

#include "model/ULocalization.h"

namespace qm::png {

namespace {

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

// UnfilterRow with the distance fixed, so that the common distances get loops of their own.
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

} // namespace

size_t FilterDistanceOf(int32_t ABitsPerPixel) { return static_cast<size_t>(std::max(ABitsPerPixel / 8, 1)); }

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

} // namespace qm::png
