#pragma once
// Small pixel buffers written as text for the algorithm tests.

#include <memory>
#include <string>
#include <vector>

#include "model/UPixelBuffer.h"

namespace qm::test {

// One character per pixel: '0'..'9' are those indices, '.' is 0, letters from 'a' are 10 upward.
inline std::unique_ptr<TPixelBuffer> BufferFromRows(const std::vector<std::string>& ARows)
{
    auto buffer = TPixelBuffer::Create(static_cast<int32_t>(ARows[0].size()), static_cast<int32_t>(ARows.size()));
    for (size_t y = 0; y < ARows.size(); ++y)
        for (size_t x = 0; x < ARows[y].size(); ++x) {
            const char c = ARows[y][x];
            const int value = c == '.' ? 0 : c >= 'a' ? c - 'a' + 10 : c - '0';
            buffer->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint8_t>(value));
        }
    return buffer;
}

inline std::vector<std::string> RowsOf(const TPixelBuffer& ABuffer)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < ABuffer.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < ABuffer.Width(); ++x) {
            const int value = ABuffer.GetPixel(x, y);
            row += value == 0 ? '.' : value < 10 ? static_cast<char>('0' + value) : static_cast<char>('a' + value - 10);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace qm::test
