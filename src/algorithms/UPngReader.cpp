#include "algorithms/UPngReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include <zlib.h>

#include "algorithms/UAdler32.h"
#include "algorithms/ULargePages.h"
#include "algorithms/UPngByteSource.h"
#include "algorithms/UPngChunks.h"
#include "algorithms/UPngFilters.h"
#include "algorithms/UPngFormat.h"
#include "algorithms/UPngPixels.h"
#include "model/ULocalization.h"

namespace qm {
namespace {

using namespace png;

// Deflate turns one input byte into at most 1032 output bytes (zlib's documented limit), so
// no more than this can come out of the compressed data present; the margin covers the
// zlib header and the last block.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateMargin = 1024;
// Output inflated past the picture's data while looking for the end of the zlib stream.
constexpr uint64_t kMaxExtraOutput = 65536;
constexpr size_t kScratchSize = 4096;
// Filtered rows inflated at a time: room that stays in the cache between the inflating and
// the unfiltering.
constexpr size_t kRowBatchSize = size_t{1} << 16;

struct TZlibStream {
    z_stream Stream{};
    TZlibStream()
    {
        if (inflateInit(&Stream) != Z_OK) throw std::bad_alloc();
    }
    ~TZlibStream() { inflateEnd(&Stream); }
    TZlibStream(const TZlibStream&) = delete;
    TZlibStream& operator=(const TZlibStream&) = delete;
};

// Room for whole filtered rows of one pass, and what was inflated into it.
struct TRowBatch {
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Pass = 0;
    int32_t FirstRow = 0;
    int32_t Rows = 0;
    // The bytes of the rows, and the bytes inflated into them (fewer when the stream ended early).
    size_t Size = 0;
    size_t Inflated = 0;
};

// Walks the chunks once from the source and inflates, unfilters and converts the image data
// as it arrives, a batch of rows at a time, into the picture. The outcome is the one of
// walking every chunk first and decoding afterwards: errors of the walk come before errors
// of the data, and the data is read with the chunks that come last. A file whose header,
// palette or transparency comes only after image data (which no writer makes) is decoded a
// second time from its first image data, with what the walk found.
class TPngDecoder {
public:
    explicit TPngDecoder(TByteSource& ASource) : FReader(ASource) {}

    TRgbaImage Decode()
    {
        try {
            TRgbaImage image = DecodeUndrained();
            FReader.Drain();
            return image;
        } catch (const EPngFormat&) {
            // Every byte is read before the file is called malformed, as a whole-file reader would.
            FReader.Drain();
            throw;
        }
    }

private:
    TRgbaImage DecodeUndrained()
    {
        if (!FReader.Fill(kPngSignature.size()) ||
            !std::equal(kPngSignature.begin(), kPngSignature.end(), FReader.Data()))
            throw EPngFormat(Translate("Il file non è un PNG"));
        FReader.Consume(kPngSignature.size());
        WalkAndDecode();
        if (!FState.HeaderSeen) throw EPngFormat(Translate("Intestazione PNG mancante"));
        if (FState.Header.ColorType == TPngColorType::Indexed && FState.Palette.empty())
            throw EPngFormat(Translate("PNG indicizzato senza palette"));
        if (FImageDataSeen && (FStateAfterImageData || !FDecodeStarted)) {
            FSecondWalk = true;
            FStateAfterImageData = false;
            FDecodeStarted = false;
            FInflateError.clear();
            FRowBytesDone = 0;
            FWalkEnded = false;
            FImageDataLeft = 0;
            FCrcPending = false;
            FReader.SeekTo(FFirstImageData);
            WalkAndDecode();
        }
        if (!FDecodeStarted) throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));
        if (!FInflateError.empty()) throw EPngFormat(Translate("Dati PNG non leggibili: ") + FInflateError);
        if (FRowBytesDone < FExpected) throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));
        if (!FDataError.empty()) throw EPngFormat(FDataError);
        return std::move(FImage);
    }

    // ---- The chunk walk ----

    // Walks to the end; the first image data starts the decoding when what it needs is known.
    void WalkAndDecode()
    {
        while (NextImageDataChunk()) {
            if (!FDecodeStarted && !FStateAfterImageData && FReader.Offset() - 8 == FFirstImageData &&
                FState.HeaderSeen && (FState.Header.ColorType != TPngColorType::Indexed || !FState.Palette.empty()))
                Inflate();
            // Whatever the decoding left of the chunk is skipped.
            FReader.Skip(FImageDataLeft);
            FImageDataLeft = 0;
        }
    }

    // Walks to the next IDAT chunk and leaves its data to be read (FImageDataLeft bytes);
    // false at the end of the walk.
    bool NextImageDataChunk()
    {
        for (;;) {
            if (FCrcPending) {
                FReader.Skip(4);
                FCrcPending = false;
            }
            if (FWalkEnded || !FReader.Fill(8)) {
                FWalkEnded = true;
                return false;
            }
            const uint32_t length = ReadBigEndian32(FReader.Data());
            uint8_t type[4];
            std::memcpy(type, FReader.Data() + 4, 4);
            const uint64_t headerOffset = FReader.Offset();
            FReader.Consume(8);
            if (static_cast<uint64_t>(length) + 4 > FReader.Remaining()) throw EPngFormat(Translate("Blocco PNG troncato"));
            FCrcPending = true;
            if (IsChunk(type, "IDAT")) {
                if (!FImageDataSeen) {
                    FImageDataSeen = true;
                    FFirstImageData = headerOffset;
                }
                FImageDataLeft = length;
                ++FChunkSerial;
                return true;
            }
            const bool state = IsChunk(type, "IHDR") || IsChunk(type, "PLTE") || IsChunk(type, "tRNS");
            if (state && !FSecondWalk) {
                std::vector<uint8_t> data(length);
                if (!FReader.ReadInto(data.data(), data.size())) throw EPngFormat(Translate("Blocco PNG troncato"));
                if (IsChunk(type, "IHDR")) ReadHeader(data, FState);
                else if (IsChunk(type, "PLTE")) ReadPalette(data, FState);
                else ReadTransparency(data, FState);
                if (FImageDataSeen) FStateAfterImageData = true;
            } else if (IsChunk(type, "IEND")) {
                FCrcPending = false;
                FWalkEnded = true;
                return false;
            } else {
                FReader.Skip(length);
            }
        }
    }

    // The next piece of image data for the inflater; false when there is no more, or when
    // a late header, palette or transparency means the data must be decoded again.
    bool NextPiece(std::span<const uint8_t>& APiece)
    {
        for (;;) {
            if (FStateAfterImageData) return false;
            if (FImageDataLeft > 0) {
                APiece = FReader.Piece(FImageDataLeft);
                if (APiece.empty()) throw EPngFormat(Translate("Blocco PNG troncato"));
                FReader.Consume(APiece.size());
                FImageDataLeft -= APiece.size();
                return true;
            }
            if (!NextImageDataChunk()) return false;
        }
    }

    // ---- Inflating ----

    void Inflate()
    {
        FDecodeStarted = true;
        const TPngHeader& header = FState.Header;
        FBitsPerPixel = ChannelsOf(header.ColorType) * header.BitDepth;
        FPasses = PassesOf(header);
        FExpected = 0;
        for (const TPass& pass : FPasses)
            FExpected += FilteredSizeOf(pass, FBitsPerPixel);
        // No room for more than the data present can inflate to: such a file is refused as
        // incomplete after its data is inflated to look for errors, and no picture is made.
        const uint64_t present = FReader.Remaining() + 8;
        FKeepRows = FExpected <= present * kMaxInflateRatio + kInflateMargin;
        if (FKeepRows) PrepareRows();

        TZlibStream zlib;
        z_stream& stream = zlib.Stream;
        // The checksum of what is inflated is computed here, faster than zlib does; zlib still
        // reads it from the stream.
        FOwnChecksum = inflateValidate(&stream, 0) == Z_OK;
        FPieceStart = nullptr;
        FInputTail = 0;
        FRowsChecksum = 1;
        FExtraChecksum = 1;
        FExtraBytes = 0;
        bool streamEnded = false;
        bool intoScratch = false;
        std::array<uint8_t, kScratchSize> scratch;
        uint64_t extraGiven = 0;
        bool moreInput = true;
        uint64_t lastCallChunk = 0;
        for (;;) {
            bool reloaded = false;
            if (stream.avail_in == 0 && moreInput) {
                FoldConsumedInput(stream);
                std::span<const uint8_t> piece;
                if (NextPiece(piece)) {
                    stream.next_in = const_cast<Bytef*>(piece.data());  // zlib never writes its input
                    stream.avail_in = static_cast<uInt>(piece.size());
                    FPieceStart = piece.data();
                    reloaded = true;
                } else {
                    moreInput = false;
                }
            }
            if (FStateAfterImageData) return;
            if (stream.avail_out == 0) {
                if (FKeepRows && FBatchPending) FinishBatch(stream);
                if (FKeepRows && FRowBytesGiven < FExpected) {
                    StartBatch(stream);
                } else {
                    if (FKeepRows && extraGiven >= kMaxExtraOutput) {
                        // Data past what the header needs is ignored, and so is its end beyond
                        // a limit; the call that filled the room would have gone on through the
                        // rest of its chunk.
                        if (reloaded && FChunkSerial == lastCallChunk) streamEnded = InflateWithoutRoom(stream);
                        break;
                    }
                    stream.next_out = scratch.data();
                    stream.avail_out = static_cast<uInt>(scratch.size());
                    extraGiven += scratch.size();
                    intoScratch = true;
                }
            }
            lastCallChunk = FChunkSerial;
            uint8_t* const outBefore = stream.next_out;
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (FOwnChecksum && intoScratch) {
                const size_t produced = static_cast<size_t>(stream.next_out - outBefore);
                FExtraChecksum = Adler32(FExtraChecksum, outBefore, produced);
                FExtraBytes += produced;
            }
            if (status == Z_STREAM_END) {
                streamEnded = true;
                break;
            }
            if (status == Z_OK) continue;
            if (status == Z_BUF_ERROR) {
                // No progress with every byte of input given: the stream stops short of its end.
                if (stream.avail_in == 0 && !moreInput) {
                    if (Produced(stream) >= FExpected) FInflateError = "unexpected end of stream";
                    break;
                }
                // No progress although input and room remain cannot happen; stop rather than spin.
                if (stream.avail_in != 0 && stream.avail_out != 0) break;
                continue;
            }
            FInflateError = stream.msg ? stream.msg : zError(status);
            break;
        }
        FRowBytesDone = Produced(stream);
        // A last batch cut short is still checked against the checksum; its rows are not used.
        if (FKeepRows && FBatchPending) FinishBatch(stream);
        if (FOwnChecksum && streamEnded && FInflateError.empty()) {
            FoldConsumedInput(stream);
            const uLong whole = adler32_combine(FRowsChecksum, FExtraChecksum, static_cast<z_off_t>(FExtraBytes));
            if (static_cast<uint32_t>(whole) != FInputTail) FInflateError = "incorrect data check";
        }
    }

    // The last four bytes given to zlib, kept as pieces of input are used up: at the end of
    // the stream they are its checksum.
    void FoldConsumedInput(const z_stream& AStream)
    {
        if (!FPieceStart) return;
        const size_t consumed = static_cast<size_t>(AStream.next_in - FPieceStart);
        for (const uint8_t* byte = AStream.next_in - std::min<size_t>(consumed, 4); byte < AStream.next_in; ++byte)
            FInputTail = FInputTail << 8 | *byte;
        FPieceStart = AStream.next_in;
    }

    // Goes on through the rest of the current chunk with no room for output, as one call given
    // the whole chunk would: to the stream's end (true), an error, or the next byte of output.
    bool InflateWithoutRoom(z_stream& AStream)
    {
        for (;;) {
            const int status = inflate(&AStream, Z_NO_FLUSH);
            if (status == Z_STREAM_END) return true;
            if (status == Z_BUF_ERROR) return false;
            if (status != Z_OK) {
                FInflateError = AStream.msg ? AStream.msg : zError(status);
                return false;
            }
            if (AStream.avail_in != 0 || FImageDataLeft == 0) return false;
            FoldConsumedInput(AStream);
            std::span<const uint8_t> piece;
            if (!NextPiece(piece)) return false;
            AStream.next_in = const_cast<Bytef*>(piece.data());
            AStream.avail_in = static_cast<uInt>(piece.size());
            FPieceStart = piece.data();
        }
    }

    uint64_t Produced(const z_stream& AStream) const { return std::min<uint64_t>(AStream.total_out, FExpected); }

    // ---- Rows ----

    void PrepareRows()
    {
        const TPngHeader& header = FState.Header;
        FImage = TRgbaImage();
        if (header.Interlace == 0) {
            FImage.Width = header.Width;
            FImage.Height = header.Height;
            FImage.Pixels.reserve(static_cast<size_t>(header.Width) * static_cast<size_t>(header.Height));
            AdviseLargePages(FImage.Pixels.data(), FImage.Pixels.capacity() * sizeof(TAlphaColor));
        } else {
            // The passes land all over the picture, so it exists whole from the start.
            FImage.Create(header.Width, header.Height);
        }
        // A batch never holds more than the whole image data, so a small picture gets small rows.
        const size_t widest = static_cast<size_t>(RowBytesOf(header.Width, FBitsPerPixel)) + 1;
        FBatchBytes = std::max(static_cast<size_t>(std::min<uint64_t>(kRowBatchSize, FExpected)), widest);
        FBatch.Bytes = std::make_unique_for_overwrite<uint8_t[]>(FBatchBytes);
        FAbove = std::make_unique_for_overwrite<uint8_t[]>(widest);
        FRowPixels = std::make_unique_for_overwrite<TAlphaColor[]>(static_cast<size_t>(header.Width));
        FTable.fill(0);
        std::copy_n(FState.Palette.begin(), std::min<size_t>(FState.Palette.size(), 256), FTable.begin());
        FGivePass = 0;
        FGiveRow = 0;
        FRowBytesGiven = 0;
        FBatchPending = false;
        FPassFilterError.clear();
        FPassIndexError = false;
        FDataError.clear();
    }

    size_t StrideOf(const TPass& APass) const { return static_cast<size_t>(RowBytesOf(APass.Width, FBitsPerPixel)) + 1; }

    // Room for the next rows of the current pass.
    void StartBatch(z_stream& AStream)
    {
        TRowBatch& batch = FBatch;
        const TPass& pass = FPasses[FGivePass];
        const size_t stride = StrideOf(pass);
        batch.Pass = FGivePass;
        batch.FirstRow = FGiveRow;
        batch.Rows = static_cast<int32_t>(
            std::min<size_t>(static_cast<size_t>(pass.Height - FGiveRow), std::max<size_t>(1, FBatchBytes / stride)));
        batch.Size = static_cast<size_t>(batch.Rows) * stride;
        FGiveRow += batch.Rows;
        if (FGiveRow == pass.Height) {
            ++FGivePass;
            FGiveRow = 0;
        }
        AStream.next_out = batch.Bytes.get();
        AStream.avail_out = static_cast<uInt>(batch.Size);
        FRowBytesGiven += batch.Size;
        FBatchPending = true;
    }

    // Checks, unfilters and stores the rows inflated into the batch (of a batch cut short,
    // only checks them).
    void FinishBatch(const z_stream& AStream)
    {
        FBatchPending = false;
        TRowBatch& batch = FBatch;
        batch.Inflated = static_cast<size_t>(AStream.next_out - batch.Bytes.get());
        if (FOwnChecksum) FRowsChecksum = Adler32(FRowsChecksum, batch.Bytes.get(), batch.Inflated);
        if (batch.Inflated < batch.Size) return;
        const TPass& pass = FPasses[batch.Pass];
        const size_t stride = StrideOf(pass);
        const size_t rowBytes = stride - 1;
        const size_t distance = FilterDistanceOf(FBitsPerPixel);
        const bool indexed = FState.Header.ColorType == TPngColorType::Indexed;
        uint8_t* rows = batch.Bytes.get();
        if (FDataError.empty() && FPassFilterError.empty()) {
            for (int32_t r = 0; r < batch.Rows; ++r) {
                uint8_t* row = rows + static_cast<size_t>(r) * stride;
                const uint8_t* above = r > 0 ? row - stride + 1 : batch.FirstRow > 0 ? FAbove.get() : nullptr;
                if (!UnfilterRow(row[0], row + 1, above, rowBytes, distance)) {
                    FPassFilterError = FilterError(row[0]);
                    break;
                }
                if (indexed && !FPassIndexError &&
                    RowLeavesPalette(row + 1, pass.Width, FState.Header.BitDepth, FState.Palette.size()))
                    FPassIndexError = true;
                if (!FPassIndexError) StoreRow(pass, batch.FirstRow + r, row + 1);
            }
            // The last row is the one above the next batch.
            if (FPassFilterError.empty() && batch.FirstRow + batch.Rows < pass.Height)
                std::memcpy(FAbove.get(), rows + static_cast<size_t>(batch.Rows - 1) * stride + 1, rowBytes);
        }
        if (batch.FirstRow + batch.Rows < pass.Height) return;
        // A pass's bad filter counts before an index past the palette in it; either stops the
        // work on rows, though the data is still inflated to its end.
        if (FDataError.empty()) {
            if (!FPassFilterError.empty()) FDataError = FPassFilterError;
            else if (FPassIndexError) FDataError = Translate("Indice fuori dalla palette del PNG");
        }
        FPassFilterError.clear();
        FPassIndexError = false;
    }

    void StoreRow(const TPass& APass, int32_t ARow, const uint8_t* ASamples)
    {
        if (FState.Header.Interlace == 0) {
            TAlphaColor* pixels = FRowPixels.get();
            ConvertRow(FState, FTable, ASamples, APass.Width, pixels);
            // Appended to memory reserved for the picture: written once, never zero-filled first.
            FImage.Pixels.insert(FImage.Pixels.end(), pixels, pixels + APass.Width);
            return;
        }
        TAlphaColor* pixels = FRowPixels.get();
        ConvertRow(FState, FTable, ASamples, APass.Width, pixels);
        TAlphaColor* out = FImage.Row(APass.RowStart + ARow * APass.RowStep) + APass.ColumnStart;
        const size_t step = static_cast<size_t>(APass.ColumnStep);
        for (int32_t c = 0; c < APass.Width; ++c)
            out[static_cast<size_t>(c) * step] = pixels[c];
    }

    TByteReader FReader;
    TPngState FState;

    // The walk.
    bool FWalkEnded = false;
    bool FCrcPending = false;
    bool FSecondWalk = false;
    bool FImageDataSeen = false;
    bool FStateAfterImageData = false;
    uint64_t FFirstImageData = 0;
    uint64_t FImageDataLeft = 0;
    uint64_t FChunkSerial = 0;

    // The image data.
    bool FDecodeStarted = false;
    bool FKeepRows = false;
    int32_t FBitsPerPixel = 0;
    std::vector<TPass> FPasses;
    uint64_t FExpected = 0;
    uint64_t FRowBytesGiven = 0;
    uint64_t FRowBytesDone = 0;
    std::string FInflateError;

    // True when the checksum of the data is computed here rather than by zlib.
    bool FOwnChecksum = false;
    // The last bytes of input given to zlib, and where the piece being inflated starts.
    uint32_t FInputTail = 0;
    const uint8_t* FPieceStart = nullptr;
    // The checksum of output past the rows, inflated on the reading thread.
    uint32_t FExtraChecksum = 0;
    uint64_t FExtraBytes = 0;

    // The rows: the pass and row the next batch starts at, and the checksum of the batches
    // finished.
    TRowBatch FBatch;
    size_t FBatchBytes = 0;
    size_t FGivePass = 0;
    int32_t FGiveRow = 0;
    bool FBatchPending = false;
    uint32_t FRowsChecksum = 0;
    std::unique_ptr<uint8_t[]> FAbove;
    std::string FPassFilterError;
    bool FPassIndexError = false;
    std::string FDataError;
    std::unique_ptr<TAlphaColor[]> FRowPixels;
    std::array<TAlphaColor, 256> FTable{};
    TRgbaImage FImage;
};

} // namespace

TRgbaImage ReadPng(std::istream& AStream)
{
    const TQuietStream quiet(AStream);
    const std::streampos start = AStream.tellg();
    if (start != std::streampos(-1) && AStream.seekg(0, std::ios::end)) {
        const std::streampos end = AStream.tellg();
        AStream.seekg(start);
        if (end != std::streampos(-1) && end >= start && AStream) {
            TStreamSource source(AStream, start, static_cast<uint64_t>(end - start));
            return TPngDecoder(source).Decode();
        }
    }
    AStream.clear(AStream.rdstate() & std::ios::badbit);
    TMemorySource source(ReadRestOfStream(AStream));
    return TPngDecoder(source).Decode();
}

TRgbaImage ReadPngBytes(std::span<const uint8_t> ABytes)
{
    TSpanSource source(ABytes);
    return TPngDecoder(source).Decode();
}

bool ReadPngHeaderSize(std::span<const uint8_t> ABytes, uint32_t& AWidth, uint32_t& AHeight)
{
    if (ABytes.size() < 24 || !std::equal(kPngSignature.begin(), kPngSignature.end(), ABytes.begin()) ||
        std::memcmp(ABytes.data() + 12, "IHDR", 4) != 0)
        return false;
    AWidth = ReadBigEndian32(ABytes.data() + 16);
    AHeight = ReadBigEndian32(ABytes.data() + 20);
    return true;
}

bool ReadPngFileHeaderSize(const std::string& AFileName, uint32_t& AWidth, uint32_t& AHeight)
{
    const std::string head = ReadChosenFileHead(AFileName, 24);
    return ReadPngHeaderSize(std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()), AWidth, AHeight);
}

TRgbaImage LoadPngFile(const std::string& AFileName)
{
    TChosenFile chosen;
    if (!chosen.Open(AFileName, kChosenPngBytes)) throw std::system_error(errno, std::generic_category(), AFileName);
    TFileSource file(chosen);
    return TPngDecoder(file).Decode();
}

std::vector<uint8_t> UnfilterPngRows(std::span<const uint8_t> AData, size_t& APosition, int32_t AWidth,
                                     int32_t AHeight, int32_t ABitsPerPixel)
{
    if (AWidth <= 0 || AHeight <= 0 || ABitsPerPixel <= 0) return {};
    const uint64_t rowBytes = RowBytesOf(AWidth, ABitsPerPixel);
    const uint64_t needed = static_cast<uint64_t>(AHeight) * (rowBytes + 1);
    const uint64_t available = APosition < AData.size() ? AData.size() - APosition : 0;
    if (needed > available) throw EPngFormat(Translate("Dati dell'immagine PNG incompleti"));

    // Each row is copied without its filter byte and unfiltered against the one before it.
    std::vector<uint8_t> rows(static_cast<size_t>(AHeight * rowBytes));
    const size_t distance = FilterDistanceOf(ABitsPerPixel);
    for (size_t r = 0; r < static_cast<size_t>(AHeight); ++r) {
        const uint8_t* source = AData.data() + APosition + r * (rowBytes + 1);
        uint8_t* row = rows.data() + r * rowBytes;
        std::memcpy(row, source + 1, static_cast<size_t>(rowBytes));
        if (!UnfilterRow(source[0], row, r == 0 ? nullptr : row - rowBytes, static_cast<size_t>(rowBytes), distance))
            throw EPngFormat(FilterError(source[0]));
    }
    APosition += static_cast<size_t>(needed);
    return rows;
}

} // namespace qm
