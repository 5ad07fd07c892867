/*
 * Standard Base64: the encoder turns each 3 bytes into 4 alphabet symbols and pads a short last
 * group with "="; the decoder, driven by a reverse table built at compile time, streams 6-bit
 * symbols into bytes and checks padding and group length only at the end.
 */
#include "files/UBase64.h"

#include <array>

namespace qm {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable()
{
    std::array<int8_t, 256> table{};
    // Every byte outside the alphabet maps to -1, which the decoder rejects.
    for (auto& value : table) value = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

} // namespace

std::string Base64Encode(std::span<const uint8_t> ABytes)
{
    std::string out;
    out.reserve((ABytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= ABytes.size(); i += 3) {
        const uint32_t v = (uint32_t{ABytes[i]} << 16) | (uint32_t{ABytes[i + 1]} << 8) | ABytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // A remainder of 1 byte gives 2 symbols and "==", one of 2 bytes gives 3 symbols and "=".
    const size_t rest = ABytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t{ABytes[i]} << 16;
        if (rest == 2) v |= uint32_t{ABytes[i + 1]} << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<uint8_t> Base64Decode(std::string_view AText)
{
    std::vector<uint8_t> out;
    out.reserve(AText.size() / 4 * 3 + 3);
    uint32_t accumulator = 0;
    int32_t bits = 0;
    size_t symbols = 0;
    size_t padding = 0;
    for (const char c : AText) {
        if (c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int8_t value = kDecode[static_cast<uint8_t>(c)];
        // Any symbol after an "=" is rejected, so padding can only end the text.
        if (value < 0 || padding > 0) throw EBase64Error("invalid Base64 text");
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        bits += 6;
        ++symbols;
        // The accumulator never holds more than 13 bits: as soon as 8 are available one byte is
        // emitted and only the remaining bits are kept.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(accumulator >> bits));
            accumulator &= (1u << bits) - 1;
        }
    }
    // A lone symbol in the last group carries only 6 bits and cannot form a byte; the leftover
    // bits of 2 or 3 symbols are dropped. Padding, when present, must complete a group of four, so
    // 2 symbols followed by a single "=" throw.
    const size_t lastGroup = symbols % 4;
    if (lastGroup == 1 || padding > 2 || (padding > 0 && (symbols + padding) % 4 != 0))
        throw EBase64Error("invalid Base64 text");
    return out;
}

} // namespace qm
