#pragma once
// The row filters of PNG image data undone. Only the PNG reader's sources include this header.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm::png {

// The bytes between a byte and the one its filters predict it from: those of a whole pixel,
// at least one.
size_t FilterDistanceOf(int32_t ABitsPerPixel);
// Undoes filter AFilter on the ARowBytes bytes at ACurrent, with the unfiltered row above at
// APrevious (null for a pass's first row) and ADistance bytes per whole pixel. False for a
// filter type that does not exist.
bool UnfilterRow(uint8_t AFilter, uint8_t* ACurrent, const uint8_t* APrevious, size_t ARowBytes, size_t ADistance);
// The message for a filter type that does not exist.
std::string FilterError(uint8_t AFilter);

} // namespace qm::png
