#pragma once
// Constants, byte-order helpers and the format error shared by the PNG reader and writer.

#include <array>
#include <cstdint>

#include "model/UCoreTypes.h"

namespace qm {

// Malformed PNG data; the message is translated.
class EPngFormat : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

inline constexpr std::array<uint8_t, 8> kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

enum class TPngColorType : uint8_t { Grey = 0, Rgb = 2, Indexed = 3, GreyAlpha = 4, Rgba = 6 };

inline uint32_t ReadBigEndian32(const uint8_t* ABytes)
{
    return (static_cast<uint32_t>(ABytes[0]) << 24) | (static_cast<uint32_t>(ABytes[1]) << 16) |
           (static_cast<uint32_t>(ABytes[2]) << 8) | static_cast<uint32_t>(ABytes[3]);
}

inline uint16_t ReadBigEndian16(const uint8_t* ABytes)
{
    return static_cast<uint16_t>((ABytes[0] << 8) | ABytes[1]);
}

inline void WriteBigEndian32(uint8_t* ABytes, uint32_t AValue)
{
    ABytes[0] = static_cast<uint8_t>(AValue >> 24);
    ABytes[1] = static_cast<uint8_t>(AValue >> 16);
    ABytes[2] = static_cast<uint8_t>(AValue >> 8);
    ABytes[3] = static_cast<uint8_t>(AValue);
}

} // namespace qm
