#include "algorithms/UPngWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <ios>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "algorithms/UPngFormat.h"
#include "algorithms/URgbaImage.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

// The PNG CRC-32 is zlib's: crc32 chains across pieces and does its own conditioning.
uint32_t UpdateCrc(uint32_t ACrc, const uint8_t* ABytes, size_t ACount)
{
    while (ACount > 0) {
        const uInt piece = static_cast<uInt>(std::min<size_t>(ACount, UINT_MAX));
        ACrc = static_cast<uint32_t>(crc32(ACrc, ABytes, piece));
        ABytes += piece;
        ACount -= piece;
    }
    return ACrc;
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

// The image data as one zlib stream at level 9, fed a band of filtered rows at a time: only
// the compressed bytes are kept, in blocks, so the picture is never copied whole. The stream
// is the one zlib's compress2 makes of the same rows, byte for byte: deflate's output does
// not depend on how its input is divided.
class TImageDataWriter {
public:
    TImageDataWriter()
    {
        if (deflateInit(&FStream, 9) != Z_OK) throw std::bad_alloc();
    }
    ~TImageDataWriter() { deflateEnd(&FStream); }
    TImageDataWriter(const TImageDataWriter&) = delete;
    TImageDataWriter& operator=(const TImageDataWriter&) = delete;

    void Add(const uint8_t* ABytes, size_t ACount) { Deflate(ABytes, ACount, Z_NO_FLUSH); }

    // Ends the stream and writes it as IDAT chunks (one unless it is longer than a chunk may
    // be), then IEND.
    void WriteAndEnd(std::ostream& AStream)
    {
        Deflate(nullptr, 0, Z_FINISH);
        const uint64_t total = FStream.total_out;
        for (uint64_t offset = 0; offset < total; offset += kMaxChunkLength)
            WriteChunk(AStream, offset, std::min<uint64_t>(kMaxChunkLength, total - offset));
        WritePngChunk(AStream, "IEND", {});
        // Bytes still held in the stream's buffer can fail only when they go out.
        AStream.flush();
        CheckWritten(AStream);
    }

private:
    static constexpr size_t kBlockSize = size_t{1} << 18;

    void Deflate(const uint8_t* ABytes, size_t ACount, int AFlush)
    {
        for (;;) {
            const uInt piece = static_cast<uInt>(std::min<size_t>(ACount, UINT_MAX));
            FStream.next_in = const_cast<Bytef*>(ABytes);  // zlib never writes its input
            FStream.avail_in = piece;
            ABytes += piece;
            ACount -= piece;
            const int flush = ACount == 0 ? AFlush : Z_NO_FLUSH;
            for (;;) {
                if (FStream.avail_out == 0) {
                    FBlocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(kBlockSize));
                    FStream.next_out = FBlocks.back().get();
                    FStream.avail_out = static_cast<uInt>(kBlockSize);
                }
                const int result = deflate(&FStream, flush);
                if (result == Z_STREAM_END) return;
                if (result == Z_MEM_ERROR) throw std::bad_alloc();
                if (result != Z_OK && result != Z_BUF_ERROR) throw std::runtime_error(zError(result));
                // Input taken and room left over: zlib needs nothing more of this piece.
                if (FStream.avail_in == 0 && FStream.avail_out != 0 && flush == Z_NO_FLUSH) break;
            }
            if (ACount == 0) return;
        }
    }

    // One IDAT chunk of ALength compressed bytes from AOffset, read across the blocks.
    void WriteChunk(std::ostream& AStream, uint64_t AOffset, uint64_t ALength)
    {
        std::array<uint8_t, 8> head{};
        WriteBigEndian32(&head[0], static_cast<uint32_t>(ALength));
        std::copy_n("IDAT", 4, head.begin() + 4);
        uint32_t crc = UpdateCrc(0, &head[4], 4);
        WriteBytes(AStream, head.data(), head.size());
        for (uint64_t at = AOffset, end = AOffset + ALength; at < end;) {
            const size_t block = static_cast<size_t>(at / kBlockSize);
            const size_t within = static_cast<size_t>(at % kBlockSize);
            const size_t count = static_cast<size_t>(std::min<uint64_t>(kBlockSize - within, end - at));
            const uint8_t* bytes = FBlocks[block].get() + within;
            crc = UpdateCrc(crc, bytes, count);
            WriteBytes(AStream, bytes, count);
            at += count;
        }
        std::array<uint8_t, 4> tail{};
        WriteBigEndian32(tail.data(), crc);
        WriteBytes(AStream, tail.data(), tail.size());
    }

    z_stream FStream{};
    std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
};

// Filtered rows (filter 0 and ARowBytes bytes each, made by AFillRow(y, out)) go to the
// writer in bands of about 64 KiB, so zlib is called per band rather than per row.
template <class TFillRow>
void WriteRows(std::ostream& AStream, int32_t AHeight, size_t ARowBytes, TFillRow&& AFillRow)
{
    const size_t stride = ARowBytes + 1;
    const size_t bandRows = std::max<size_t>(1, (size_t{1} << 16) / stride);
    const size_t rows = static_cast<size_t>(AHeight);
    auto band = std::make_unique_for_overwrite<uint8_t[]>(stride * std::min(bandRows, rows));
    TImageDataWriter writer;
    for (size_t first = 0; first < rows; first += bandRows) {
        const size_t count = std::min(bandRows, rows - first);
        for (size_t r = 0; r < count; ++r) {
            uint8_t* out = band.get() + r * stride;
            out[0] = 0;
            AFillRow(first + r, out + 1);
        }
        writer.Add(band.get(), count * stride);
    }
    writer.WriteAndEnd(AStream);
}

} // namespace

void WritePngChunk(std::ostream& AStream, const char (&AType)[5], std::span<const uint8_t> AData)
{
    if (AData.size() > kMaxChunkLength) throw std::length_error("PNG chunk longer than 2^31 - 1 bytes");
    std::array<uint8_t, 8> head{};
    WriteBigEndian32(&head[0], static_cast<uint32_t>(AData.size()));
    std::copy(AType, AType + 4, head.begin() + 4);
    const uint32_t crc = UpdateCrc(UpdateCrc(0, &head[4], 4), AData.data(), AData.size());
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
    WriteRows(AStream, AHeight, 4 * width, [&](size_t y, uint8_t* out) {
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
    });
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
    WriteRows(AStream, AHeight, width,
              [&](size_t y, uint8_t* out) { std::copy_n(AIndices.data() + y * width, width, out); });
}

} // namespace qm
