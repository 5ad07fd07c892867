#pragma once
// The one PNG reader of the program: every colour type and bit depth, interlaced or not,
// decoded to 8-bit straight RGBA. Files are untrusted: sizes from the file are checked against
// the limits and the data present before anything is allocated for them.

#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "algorithms/UPngFormat.h"
#include "algorithms/URgbaImage.h"
#include "model/UCoreTypes.h"

namespace qm {

// Decodes the bytes from the stream's position to its end, as they are read (a stream that
// cannot seek is read whole first), and leaves the stream at its end. Throws EPngFormat for
// malformed data; a stream that fails to read throws std::ios_base::failure. Nothing partial
// is returned.
TRgbaImage ReadPng(std::istream& AStream);

// Decodes a PNG held whole in memory as ReadPng decodes a stream of the same bytes, without
// copying them into a stream first.
TRgbaImage ReadPngBytes(std::span<const uint8_t> ABytes);

// Decodes the file as ReadPng does, reading it as it goes, through TChosenFile: what is no regular
// file, a read that would wait and a file larger than any PNG this reads (kChosenPngBytes) raise
// EChosenFileError, and nothing waits. A file that cannot be opened or read throws
// std::system_error naming the file; the file is closed on every path.
TRgbaImage LoadPngFile(const std::string& AFileName);

// The picture size a PNG's header announces, read from its first 24 bytes before anything is
// decoded. False for bytes too short or not starting with the signature and IHDR: the decoder is
// the one to name what is wrong with them.
bool ReadPngHeaderSize(std::span<const uint8_t> ABytes, uint32_t& AWidth, uint32_t& AHeight);
// The same from the head of a chosen file, read as LoadPngFile reads it: a file that cannot be
// opened throws std::system_error, one the opener refuses EChosenFileError.
bool ReadPngFileHeaderSize(const std::string& AFileName, uint32_t& AWidth, uint32_t& AHeight);

// Undoes the row filters of one image or Adam7 pass that starts at APosition in AData and
// returns its AHeight rows of (AWidth * ABitsPerPixel + 7) / 8 bytes, filter bytes removed.
// APosition moves past the rows consumed. Empty result for an empty pass.
std::vector<uint8_t> UnfilterPngRows(std::span<const uint8_t> AData, size_t& APosition, int32_t AWidth,
                                     int32_t AHeight, int32_t ABitsPerPixel);

} // namespace qm
