#pragma once
// Writing a document as an indexed (colour depth 8) Aseprite file: frames with durations,
// colour layers, the palette with names, tags with colours, the first grid, and box frame
// data as slices. What the file cannot keep is listed by AsepriteExportNotes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TSpriteDocument;

// A growing little-endian byte buffer.
class TAseOut {
public:
    void U8(uint8_t AValue) { FData.push_back(AValue); }
    void U16(uint16_t AValue);
    void I16(int16_t AValue) { U16(static_cast<uint16_t>(AValue)); }
    void U32(uint32_t AValue);
    void I32(int32_t AValue) { U32(static_cast<uint32_t>(AValue)); }
    void Zeros(size_t ACount) { FData.insert(FData.end(), ACount, 0); }
    // A U16 byte count and the text's UTF-8 bytes, cut at a character boundary to at most
    // 65,535 bytes (malformed bytes become U+FFFD), so every string written reads back.
    void Str(std::string_view AValue);
    void Raw(const std::vector<uint8_t>& ABytes) { FData.insert(FData.end(), ABytes.begin(), ABytes.end()); }
    void PatchU32(size_t AAt, uint32_t AValue);
    void PatchU16(size_t AAt, uint16_t AValue);
    size_t Size() const { return FData.size(); }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    std::vector<uint8_t> Take() { return std::move(FData); }

private:
    std::vector<uint8_t> FData;
};

// The whole file. The document is only read.
std::vector<uint8_t> EncodeAseprite(const TSpriteDocument& ADocument);

// Encodes the document and replaces AFileName with it: a temporary file beside it, flushed,
// given the old file's permission bits and renamed over it, so a failure leaves the old file
// whole. File errors pass through as std::system_error.
void SaveAsepriteFile(const TSpriteDocument& ADocument, const std::string& AFileName);

} // namespace qm
