#include "algorithms/UPngWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <ios>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "algorithms/UPngFormat.h"
#include "algorithms/URgbaImage.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

// The PNG (and zlib) CRC-32: reflected polynomial 0xEDB88320, start all ones, final complement.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// Computed by the compiler: fixed before any writer runs and shared read-only by all threads.
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// AState runs uncomplemented between calls; start with 0xFFFFFFFF and complement at the end.
uint32_t UpdateCrc(uint32_t AState, const uint8_t* ABytes, size_t ACount)
{
    for (size_t i = 0; i < ACount; ++i)
        AState = kCrcTable[(AState ^ ABytes[i]) & 0xFF] ^ (AState >> 8);
    return AState;
}

constexpr size_t kMaxChunkLength = 0x7FFFFFFF;

// A stream that stopped taking bytes makes the writer raise: a file cut short must never pass
// for a written picture, whatever exceptions the caller enabled on the stream.
void CheckWritten(std::ostream& AStream)
{
    if (!AStream) throw std::ios_base::failure(Translate("Scrittura del PNG non riuscita"));
}

void WriteBytes(std::ostream& AStream, const uint8_t* ABytes, size_t ACount)
{
    AStream.write(reinterpret_cast<const char*>(ABytes), static_cast<std::streamsize>(ACount));
    CheckWritten(AStream);
}

void CheckPixelCount(int32_t AWidth, int32_t AHeight, size_t ACount)
{
    // PNG has no empty pictures: refusing them here keeps every file we write readable.
    if (AWidth < 1 || AHeight < 1) throw std::invalid_argument(Translate("Dimensioni del PNG non valide"));
    if (static_cast<uint64_t>(AWidth) * static_cast<uint64_t>(AHeight) != ACount)
        throw std::invalid_argument(Translate("Numero di pixel diverso da larghezza x altezza"));
}

void WriteSignatureAndHeader(std::ostream& AStream, int32_t AWidth, int32_t AHeight, TPngColorType AColorType)
{
    WriteBytes(AStream, kPngSignature.data(), kPngSignature.size());
    std::array<uint8_t, 13> header{};
    WriteBigEndian32(&header[0], static_cast<uint32_t>(AWidth));
    WriteBigEndian32(&header[4], static_cast<uint32_t>(AHeight));
    header[8] = 8;
    header[9] = static_cast<uint8_t>(AColorType);
    // Compression, filter and interlace methods stay 0.
    WritePngChunk(AStream, "IHDR", header);
}

// Compresses the filtered rows as one zlib stream at level 9 and ends the file. The stream
// goes out as a single IDAT unless it is longer than one chunk may be.
void WriteImageDataAndEnd(std::ostream& AStream, const std::vector<uint8_t>& ARaw)
{
    uLongf packedSize = compressBound(static_cast<uLong>(ARaw.size()));
    std::vector<uint8_t> packed(packedSize);
    const int result = compress2(packed.data(), &packedSize, ARaw.data(), static_cast<uLong>(ARaw.size()), 9);
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK) throw std::runtime_error(zError(result));
    const std::span<const uint8_t> all(packed.data(), packedSize);
    for (size_t offset = 0; offset < all.size(); offset += kMaxChunkLength)
        WritePngChunk(AStream, "IDAT", all.subspan(offset, std::min(kMaxChunkLength, all.size() - offset)));
    WritePngChunk(AStream, "IEND", {});
    // Bytes still held in the stream's buffer can fail only when they go out.
    AStream.flush();
    CheckWritten(AStream);
}

} // namespace

void WritePngChunk(std::ostream& AStream, const char (&AType)[5], std::span<const uint8_t> AData)
{
    if (AData.size() > kMaxChunkLength) throw std::length_error("PNG chunk longer than 2^31 - 1 bytes");
    std::array<uint8_t, 8> head{};
    WriteBigEndian32(&head[0], static_cast<uint32_t>(AData.size()));
    std::copy(AType, AType + 4, head.begin() + 4);
    uint32_t crc = UpdateCrc(0xFFFFFFFFu, &head[4], 4);
    crc = UpdateCrc(crc, AData.data(), AData.size()) ^ 0xFFFFFFFFu;
    std::array<uint8_t, 4> tail{};
    WriteBigEndian32(tail.data(), crc);
    WriteBytes(AStream, head.data(), head.size());
    WriteBytes(AStream, AData.data(), AData.size());
    WriteBytes(AStream, tail.data(), tail.size());
}

void WritePngRgba(std::ostream& AStream, int32_t AWidth, int32_t AHeight, std::span<const TAlphaColor> APixels)
{
    CheckPixelCount(AWidth, AHeight, APixels.size());
    WriteSignatureAndHeader(AStream, AWidth, AHeight, TPngColorType::Rgba);

    const size_t width = static_cast<size_t>(AWidth);
    const size_t stride = 1 + 4 * width;
    std::vector<uint8_t> raw(stride * static_cast<size_t>(AHeight));
    for (size_t y = 0; y < static_cast<size_t>(AHeight); ++y) {
        uint8_t* out = &raw[y * stride];
        *out++ = 0;
        const TAlphaColor* in = APixels.data() + y * width;
        for (size_t x = 0; x < width; ++x, out += 4) {
            const TAlphaColor c = in[x];
            if constexpr (std::endian::native == std::endian::little) {
                // ARGB with red and blue swapped is stored as the bytes R, G, B, A.
                const uint32_t word = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
                std::memcpy(out, &word, 4);
            } else {
                out[0] = RedOf(c);
                out[1] = GreenOf(c);
                out[2] = BlueOf(c);
                out[3] = AlphaOf(c);
            }
        }
    }
    WriteImageDataAndEnd(AStream, raw);
}

void WritePngIndexed(std::ostream& AStream, int32_t AWidth, int32_t AHeight, std::span<const uint8_t> AIndices,
                     std::span<const TAlphaColor> APalette)
{
    CheckPixelCount(AWidth, AHeight, AIndices.size());
    if (APalette.empty() || APalette.size() > 256)
        throw std::invalid_argument(Translate("La palette di un PNG indicizzato ha da 1 a 256 colori"));

    // A PNG reader must refuse an index beyond PLTE; entries added for such indices are fully
    // transparent, as an index with no colour is everywhere else in the program.
    const uint8_t highest = AIndices.empty() ? 0 : *std::max_element(AIndices.begin(), AIndices.end());
    std::vector<TAlphaColor> palette(APalette.begin(), APalette.end());
    if (highest >= palette.size()) palette.resize(static_cast<size_t>(highest) + 1, 0);

    WriteSignatureAndHeader(AStream, AWidth, AHeight, TPngColorType::Indexed);

    std::vector<uint8_t> entries;
    entries.reserve(3 * palette.size());
    for (TAlphaColor c : palette) {
        entries.push_back(RedOf(c));
        entries.push_back(GreenOf(c));
        entries.push_back(BlueOf(c));
    }
    WritePngChunk(AStream, "PLTE", entries);

    // Entries after the last translucent one are left out of tRNS and read back as opaque.
    const auto lastTranslucent = std::find_if(palette.rbegin(), palette.rend(),
                                              [](TAlphaColor c) { return AlphaOf(c) != 255; });
    if (lastTranslucent != palette.rend()) {
        std::vector<uint8_t> alphas;
        for (auto it = palette.begin(); it != lastTranslucent.base(); ++it)
            alphas.push_back(AlphaOf(*it));
        WritePngChunk(AStream, "tRNS", alphas);
    }

    const size_t width = static_cast<size_t>(AWidth);
    const size_t stride = 1 + width;
    std::vector<uint8_t> raw(stride * static_cast<size_t>(AHeight));
    for (size_t y = 0; y < static_cast<size_t>(AHeight); ++y) {
        raw[y * stride] = 0;
        std::copy_n(AIndices.data() + y * width, width, &raw[y * stride + 1]);
    }
    WriteImageDataAndEnd(AStream, raw);
}

} // namespace qm
