#include "algorithms/UPngWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <ios>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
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

// The compressed image data, given as pieces in order, as IDAT chunks (one unless it is longer
// than a chunk may be), then IEND.
void WriteImageDataAndEnd(std::ostream& AStream, std::span<const std::span<const uint8_t>> APieces)
{
    uint64_t total = 0;
    for (const auto& piece : APieces) total += piece.size();
    size_t piece = 0;
    size_t within = 0;
    for (uint64_t offset = 0; offset < total; offset += kMaxChunkLength) {
        const uint64_t length = std::min<uint64_t>(kMaxChunkLength, total - offset);
        std::array<uint8_t, 8> head{};
        WriteBigEndian32(&head[0], static_cast<uint32_t>(length));
        std::copy_n("IDAT", 4, head.begin() + 4);
        uint32_t crc = UpdateCrc(0, &head[4], 4);
        WriteBytes(AStream, head.data(), head.size());
        for (uint64_t left = length; left > 0;) {
            const std::span<const uint8_t> bytes = APieces[piece];
            const size_t count = static_cast<size_t>(std::min<uint64_t>(bytes.size() - within, left));
            crc = UpdateCrc(crc, bytes.data() + within, count);
            WriteBytes(AStream, bytes.data() + within, count);
            left -= count;
            within += count;
            if (within == bytes.size()) {
                ++piece;
                within = 0;
            }
        }
        std::array<uint8_t, 4> tail{};
        WriteBigEndian32(tail.data(), crc);
        WriteBytes(AStream, tail.data(), tail.size());
    }
    WritePngChunk(AStream, "IEND", {});
    // Bytes still held in the stream's buffer can fail only when they go out.
    AStream.flush();
    CheckWritten(AStream);
}

// A level-9 deflate stream of one window kind; zlib's working memory goes with it.
struct TDeflateStream {
    z_stream Stream{};
    ~TDeflateStream() { deflateEnd(&Stream); }
};

// One stream per thread and window kind is kept from one picture to the next and reset for it:
// setting one up allocates and clears a few hundred kilobytes, more than packing a small picture
// costs, and a reset stream writes what a new one does. A writer takes the stream out while it
// compresses, so that one started meanwhile on the same thread sets up its own.
std::unique_ptr<TDeflateStream>& KeptDeflateStream(int AWindowBits)
{
    thread_local std::unique_ptr<TDeflateStream> kept[2];
    return kept[AWindowBits < 0 ? 1 : 0];
}

std::unique_ptr<TDeflateStream> TakeDeflateStream(int AWindowBits)
{
    std::unique_ptr<TDeflateStream> stream = std::move(KeptDeflateStream(AWindowBits));
    if (stream && deflateReset(&stream->Stream) == Z_OK) return stream;
    stream = std::make_unique<TDeflateStream>();
    if (deflateInit2(&stream->Stream, 9, Z_DEFLATED, AWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    return stream;
}

// Deflate at level 9 into blocks of memory: only the compressed bytes are kept, so the
// picture is never copied whole. The output does not depend on how the input is divided, nor
// on the room given for it: the blocks start small and double up to ABlockSize, so that a
// picture that compresses to a few kilobytes takes no more than that.
class TDeflateBlocks {
public:
    // AWindowBits as deflateInit2 takes it: negative for a raw stream without zlib's header
    // and checksum.
    TDeflateBlocks(int AWindowBits, size_t ABlockSize)
        : FBlockSize(ABlockSize),
          FNextSize(std::min(ABlockSize, kFirstBlockSize)),
          FWindowBits(AWindowBits),
          FKept(TakeDeflateStream(AWindowBits)),
          FStream(FKept->Stream)
    {
        // A kept stream still points at the room its last picture was given.
        FStream.next_out = nullptr;
        FStream.avail_out = 0;
    }
    TDeflateBlocks(const TDeflateBlocks&) = delete;
    TDeflateBlocks& operator=(const TDeflateBlocks&) = delete;

    // Bytes that matches may refer to, before the first Add; deflate keeps the last window of them.
    void SetDictionary(std::span<const uint8_t> ABytes)
    {
        const size_t window = std::min<size_t>(ABytes.size(), size_t{1} << MAX_WBITS);
        if (window > 0 && deflateSetDictionary(&FStream, ABytes.data() + ABytes.size() - window, static_cast<uInt>(window)) != Z_OK)
            throw std::runtime_error("deflateSetDictionary");
    }

    void Add(const uint8_t* ABytes, size_t ACount) { Deflate(ABytes, ACount, Z_NO_FLUSH); }
    // The same a piece at a time, with ACheck (when given) called before each piece: level 9 on
    // some pictures takes a second for a few hundred KiB.
    void Add(const uint8_t* ABytes, size_t ACount, const std::function<void()>& ACheck)
    {
        constexpr size_t kPiece = size_t{16} << 10;
        if (!ACheck) return Add(ABytes, ACount);
        for (size_t done = 0; done < ACount; done += kPiece) {
            ACheck();
            Add(ABytes + done, std::min(kPiece, ACount - done));
        }
    }

    // Z_FINISH ends the stream; Z_FULL_FLUSH ends the last block on a byte boundary without
    // ending the stream. The stream goes back to the thread at once (a stream given up halfway
    // is ended instead) and the last block of memory is cut to what it holds: only the
    // compressed bytes wait to be written. Nothing more is added afterwards.
    void Finish(int AFlush)
    {
        Deflate(nullptr, 0, AFlush);
        if (!FBlocks.empty()) FBlocks.back().Used = FBlocks.back().Size - FStream.avail_out;
        std::unique_ptr<TDeflateStream>& kept = KeptDeflateStream(FWindowBits);
        if (!kept) kept = std::move(FKept);
        FKept.reset();
        if (FBlocks.empty()) return;
        TBlock& block = FBlocks.back();
        if (block.Used == block.Size) return;
        auto last = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(1, block.Used));
        std::memcpy(last.get(), block.Bytes.get(), block.Used);
        block.Bytes = std::move(last);
        block.Size = block.Used;
    }

    // The compressed bytes in order, once finished.
    void AppendPieces(std::vector<std::span<const uint8_t>>& APieces) const
    {
        for (const TBlock& block : FBlocks)
            if (block.Used > 0) APieces.emplace_back(block.Bytes.get(), block.Used);
    }

private:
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
                    if (!FBlocks.empty()) FBlocks.back().Used = FBlocks.back().Size;
                    FBlocks.push_back({std::make_unique_for_overwrite<uint8_t[]>(FNextSize), FNextSize, 0});
                    FStream.next_out = FBlocks.back().Bytes.get();
                    FStream.avail_out = static_cast<uInt>(FNextSize);
                    FNextSize = std::min(FBlockSize, 2 * FNextSize);
                }
                const int result = deflate(&FStream, flush);
                if (result == Z_STREAM_END) return;
                if (result == Z_MEM_ERROR) throw std::bad_alloc();
                if (result != Z_OK && result != Z_BUF_ERROR) throw std::runtime_error(zError(result));
                // Input taken and room left over: zlib needs nothing more of this piece, and a
                // flush short of the end is complete.
                if (FStream.avail_in == 0 && FStream.avail_out != 0 && flush != Z_FINISH) break;
            }
            if (ACount == 0) return;
        }
    }

    struct TBlock {
        std::unique_ptr<uint8_t[]> Bytes;
        size_t Size = 0;
        size_t Used = 0;  // known once the block is full or the stream finished
    };

    static constexpr size_t kFirstBlockSize = size_t{1} << 14;

    size_t FBlockSize;
    size_t FNextSize;
    int FWindowBits;
    std::unique_ptr<TDeflateStream> FKept;
    z_stream& FStream;
    std::vector<TBlock> FBlocks;
};

// Pictures of at least this many pixels are compressed on every core, in at least
// kLeastSegments segments of kLeastSegmentBytes to kMostSegmentBytes filtered bytes (whole rows);
// smaller ones stay on one thread, where the stream is the one compress2 makes. The segments do
// not depend on the number of cores, so a picture is written the same on every machine.
constexpr uint64_t kParallelPixels = uint64_t{1} << 20;
constexpr size_t kLeastSegments = 8;
constexpr size_t kLeastSegmentBytes = size_t{1} << 16;
constexpr size_t kMostSegmentBytes = size_t{1} << 18;
constexpr size_t kBlockSize = size_t{1} << 18;

// Filtered rows (filter 0 and ARowBytes bytes each, made by AFillRow(y, out)) go to the
// writer in bands of about 64 KiB, so zlib is called per band rather than per row.
template <class TFillRow>
void WriteRowsOnOneThread(std::ostream& AStream, int32_t AHeight, size_t ARowBytes, TFillRow&& AFillRow,
                          const std::function<void()>& AOnProgress)
{
    const size_t stride = ARowBytes + 1;
    const size_t bandRows = std::max<size_t>(1, (size_t{1} << 16) / stride);
    const size_t rows = static_cast<size_t>(AHeight);
    auto band = std::make_unique_for_overwrite<uint8_t[]>(stride * std::min(bandRows, rows));
    // The one stream that compress2 makes of the same rows, byte for byte.
    TDeflateBlocks deflater(MAX_WBITS, kBlockSize);
    for (size_t first = 0; first < rows; first += bandRows) {
        const size_t count = std::min(bandRows, rows - first);
        for (size_t r = 0; r < count; ++r) {
            uint8_t* out = band.get() + r * stride;
            out[0] = 0;
            AFillRow(first + r, out + 1);
        }
        deflater.Add(band.get(), count * stride, AOnProgress);
    }
    deflater.Finish(Z_FINISH);
    std::vector<std::span<const uint8_t>> pieces;
    deflater.AppendPieces(pieces);
    WriteImageDataAndEnd(AStream, pieces);
}

struct TCompressCancelled {};

// Runs ACompress(i, check) for every segment i below ACount on oneTBB's workers and on this
// thread, which reports progress (AOnProgress) between the pieces it compresses and while it
// waits for the other threads. Each thread looks between its pieces whether the work was given
// up; a report that raises, or a failure of any thread, gives it up, and its exception comes out
// once every thread has left its piece.
template <class TCompress>
void CompressReporting(size_t ACount, const TCompress& ACompress, const std::function<void()>& AOnProgress)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false};
    size_t finished = 0;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable changed;
    const auto fail = [&](std::exception_ptr AFailure) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure) failure = std::move(AFailure);
        cancelled = true;
        changed.notify_all();
    };
    const std::function<void()> given = [&] {
        if (cancelled) throw TCompressCancelled();
    };
    const auto work = [&](const std::function<void()>& ACheck) {
        for (size_t index = next++; index < ACount && !cancelled; index = next++) {
            ACompress(index, ACheck);
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            changed.notify_all();
        }
    };
    tbb::task_group group;
    for (int i = 1; i < tbb::this_task_arena::max_concurrency(); ++i)
        group.run([&] {
            try {
                work(given);
            } catch (const TCompressCancelled&) {
            } catch (...) {
                fail(std::current_exception());
            }
        });
    try {
        work([&] {
            given();
            AOnProgress();
        });
        std::unique_lock<std::mutex> lock(mutex);
        while (finished < ACount && !cancelled) {
            changed.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            AOnProgress();
            lock.lock();
        }
    } catch (const TCompressCancelled&) {
    } catch (...) {
        fail(std::current_exception());
    }
    group.wait();
    if (failure) std::rethrow_exception(failure);
}

// The rows in segments compressed on oneTBB's workers, each filling its own rows, joined under
// the zlib header of level 9 and the checksum of the whole. A segment is deflated with the rows
// before it (up to deflate's window) as its dictionary, so it compresses about as well as in
// one stream; every segment but the last ends in a full flush (byte-aligned, its last block
// not final), so the segments in order are one valid deflate stream.
template <class TFillRow>
void WriteRowsOnAllCores(std::ostream& AStream, int32_t AHeight, size_t ARowBytes, TFillRow&& AFillRow,
                         const std::function<void()>& AOnProgress)
{
    const size_t stride = ARowBytes + 1;
    const size_t rows = static_cast<size_t>(AHeight);
    const size_t segmentBytes = std::clamp(rows * stride / kLeastSegments, kLeastSegmentBytes, kMostSegmentBytes);
    const size_t segmentRows = std::max<size_t>(1, segmentBytes / stride);
    const size_t count = (rows + segmentRows - 1) / segmentRows;
    // The rows before a segment that fill deflate's window, made again by its worker.
    const size_t windowRows = ((size_t{1} << MAX_WBITS) + stride - 1) / stride;
    std::vector<std::unique_ptr<TDeflateBlocks>> segments(count);
    std::vector<uLong> checksums(count);
    const auto compress = [&](size_t AIndex, const std::function<void()>& ACheck) {
        const size_t first = AIndex * segmentRows;
        const size_t height = std::min(segmentRows, rows - first);
        const size_t before = std::min(first, windowRows);
        auto raw = std::make_unique_for_overwrite<uint8_t[]>((before + height) * stride);
        for (size_t r = 0; r < before + height; ++r) {
            uint8_t* out = raw.get() + r * stride;
            out[0] = 0;
            AFillRow(first - before + r, out + 1);
        }
        const uint8_t* own = raw.get() + before * stride;
        checksums[AIndex] = adler32_z(adler32_z(0, nullptr, 0), own, height * stride);
        auto deflater = std::make_unique<TDeflateBlocks>(-MAX_WBITS, std::min(kBlockSize, height * stride + 64));
        deflater->SetDictionary({raw.get(), before * stride});
        deflater->Add(own, height * stride, ACheck);
        deflater->Finish(AIndex + 1 == count ? Z_FINISH : Z_FULL_FLUSH);
        segments[AIndex] = std::move(deflater);
    };
    if (AOnProgress) CompressReporting(count, compress, AOnProgress);
    else tbb::parallel_for(size_t{0}, count, [&](size_t AIndex) { compress(AIndex, {}); });
    // CMF: deflate with a 32 KiB window; FLG: the level-9 mark and the check bits, as zlib writes.
    static constexpr std::array<uint8_t, 2> kZlibHeader = {0x78, 0xDA};
    uLong adler = adler32(0, nullptr, 0);
    std::vector<std::span<const uint8_t>> pieces{kZlibHeader};
    for (size_t i = 0; i < count; ++i) {
        const size_t height = std::min(segmentRows, rows - i * segmentRows);
        adler = adler32_combine(adler, checksums[i], static_cast<z_off_t>(height * stride));
        segments[i]->AppendPieces(pieces);
    }
    std::array<uint8_t, 4> checksum{};
    WriteBigEndian32(checksum.data(), static_cast<uint32_t>(adler));
    pieces.emplace_back(checksum);
    WriteImageDataAndEnd(AStream, pieces);
}

template <class TFillRow>
void WriteRows(std::ostream& AStream, int32_t AWidth, int32_t AHeight, size_t ARowBytes, TFillRow&& AFillRow,
               const std::function<void()>& AOnProgress)
{
    if (static_cast<uint64_t>(AWidth) * static_cast<uint64_t>(AHeight) >= kParallelPixels)
        WriteRowsOnAllCores(AStream, AHeight, ARowBytes, AFillRow, AOnProgress);
    else
        WriteRowsOnOneThread(AStream, AHeight, ARowBytes, AFillRow, AOnProgress);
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

void WritePngRgba(std::ostream& AStream, int32_t AWidth, int32_t AHeight, std::span<const TAlphaColor> APixels,
                  const std::function<void()>& AOnProgress)
{
    CheckPixelCount(AWidth, AHeight, APixels.size());
    WriteSignatureAndHeader(AStream, AWidth, AHeight, TPngColorType::Rgba);

    const size_t width = static_cast<size_t>(AWidth);
    WriteRows(AStream, AWidth, AHeight, 4 * width, [&](size_t y, uint8_t* out) {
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
    }, AOnProgress);
}

void WritePngIndexed(std::ostream& AStream, int32_t AWidth, int32_t AHeight, std::span<const uint8_t> AIndices,
                     std::span<const TAlphaColor> APalette, const std::function<void()>& AOnProgress)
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
    WriteRows(
        AStream, AWidth, AHeight, width,
        [&](size_t y, uint8_t* out) { std::copy_n(AIndices.data() + y * width, width, out); }, AOnProgress);
}

} // namespace qm
