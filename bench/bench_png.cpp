// Our PNG codec against libpng on 1024 x 1024 indexed and RGBA pictures, in one run: reading
// the same file from memory, and writing with the same settings (filter none, zlib level 9).
// The zlib-only timings show how much of each figure is compression rather than our own work.
// libpng is linked here only, as a yardstick.

#include <benchmark/benchmark.h>

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "CountingAllocator.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngWriter.h"

using namespace qm;

namespace {

// Side length of every picture in the fixed-size benchmarks, so each picture holds 1,048,576
// pixels.
constexpr int32_t kSide = 1024;

// Sprite-like content: flat 16 x 16 tiles of a few colours with an outline and a dither
// pattern, so zlib has the kind of runs a pixel-art picture gives it.
struct TPictures {
    // One palette index per pixel, row by row; the RGBA picture below is this array looked up
    // through the palette.
    std::vector<uint8_t> Indices;
    std::vector<TAlphaColor> Palette;
    // The same picture as ARGB words, so both formats show identical content.
    std::vector<TAlphaColor> Rgba;
    // Encoded files from our writer; the read benchmarks decode these bytes, so ours and libpng
    // read exactly the same input.
    std::string IndexedFile;
    std::string RgbaFile;

    // Builds the picture deterministically (fixed seed), then encodes both files once, so no
    // benchmark times the generation or the encoding it reads from.
    TPictures()
    {
        // 64 entries whose colour bits are i times a fixed multiplier masked to 24 bits; entry 0
        // gets alpha 0, every other entry alpha 0xFF.
        for (int i = 0; i < 64; ++i)
            Palette.push_back((i == 0 ? 0u : 0xFF000000u) | uint32_t(i * 0x03050709u & 0xFFFFFF));
        // Gives entry 5 partial alpha, so when libpng trims trailing opaque alphas the tRNS list
        // keeps entries 0 to 5 (length 6) instead of just entry 0.
        Palette[5] = 0x80FF0000;
        Indices.resize(size_t(kSide) * kSide);
        Rgba.resize(Indices.size());
        uint32_t state = 1;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                // Tile number in 0..60, so the plain index tile + 1 stays in 1..61 and the dither
                // index tile + 2 in 2..62, all inside the 64-entry palette; e.g. x = 40, y = 20
                // gives 2 + 7 = 9, index 10, and since 60 is even and 9 % 3 == 0, the dither makes
                // it 11.
                const int tile = (x / 16 + y / 16 * 7) % 61;
                uint8_t index = uint8_t(tile + 1);
                // Tile borders take index 0, the fully transparent entry, giving the outline.
                if (x % 16 == 0 || y % 16 == 0) index = 0;
                else if ((x + y) % 2 == 0 && tile % 3 == 0) index = uint8_t(tile + 2);
                // Linear congruential step; the state carries across all pixels in row order, so
                // the noise is the same on every run.
                state = state * 1664525u + 1013904223u;
                // The top byte is below 3 for about 3 in 256 pixels, which then take any index
                // 0..63.
                if ((state >> 24) < 3) index = uint8_t((state >> 8) % 64);  // a little noise
                Indices[size_t(y) * kSide + x] = index;
                Rgba[size_t(y) * kSide + x] = Palette[index];
            }
        // Encoding here, in the constructor, means every later caller sees finished files.
        std::ostringstream indexed, rgba;
        WritePngIndexed(indexed, kSide, kSide, Indices, Palette);
        WritePngRgba(rgba, kSide, kSide, Rgba);
        IndexedFile = indexed.str();
        RgbaFile = rgba.str();
    }
};

// The function-local static is built on the first call only and shared by every benchmark after
// it; the language makes that first construction thread-safe.
const TPictures& Pictures()
{
    static const TPictures pictures;
    return pictures;
}

// The filtered rows of a picture exactly as both writers hand them to zlib.
std::vector<uint8_t> RawRows(bool AIndexed)
{
    // Rebuilds the uncompressed scanlines, so the zlib-only timings compress the same bytes the
    // PNG writers would.
    const TPictures& p = Pictures();
    // One filter-type byte plus the pixel bytes: 1025 per row for indexed, 4097 for RGBA.
    const size_t stride = AIndexed ? kSide + 1 : 4 * kSide + 1;
    std::vector<uint8_t> raw(stride * kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        // Each row starts with filter byte 0 (none), matching the filter both writers are set to.
        uint8_t* out = &raw[y * stride];
        *out++ = 0;
        for (int32_t x = 0; x < kSide; ++x) {
            if (AIndexed) {
                *out++ = p.Indices[size_t(y) * kSide + x];
            } else {
                // ARGB word split into R, G, B, A bytes in that order, the byte order of a PNG
                // RGBA scanline.
                const TAlphaColor c = p.Rgba[size_t(y) * kSide + x];
                *out++ = uint8_t(c >> 16);
                *out++ = uint8_t(c >> 8);
                *out++ = uint8_t(c);
                *out++ = uint8_t(c >> 24);
            }
        }
    }
    return raw;
}

// ---- our codec ----

void BM_OurReadIndexed(benchmark::State& AState)
{
    // Fetching the picture before the loop keeps its one-off construction out of the timed
    // iterations.
    const std::string& file = Pictures().IndexedFile;
    for (auto _ : AState) {
        // Built inside the loop, so each iteration also pays for the istringstream copying the
        // file; the sized benchmarks below avoid that copy.
        std::istringstream in(file);
        benchmark::DoNotOptimize(ReadPng(in));
    }
    // Reports the compressed file size, for comparing with the size libpng writes.
    AState.counters["file_kb"] = double(file.size()) / 1024;
}

void BM_OurReadRgba(benchmark::State& AState)
{
    const std::string& file = Pictures().RgbaFile;
    for (auto _ : AState) {
        std::istringstream in(file);
        benchmark::DoNotOptimize(ReadPng(in));
    }
    AState.counters["file_kb"] = double(file.size()) / 1024;
}

void BM_OurWriteIndexed(benchmark::State& AState)
{
    const TPictures& p = Pictures();
    for (auto _ : AState) {
        std::ostringstream out;
        WritePngIndexed(out, kSide, kSide, p.Indices, p.Palette);
        // Passing the written length to DoNotOptimize keeps the whole write from being optimised
        // away.
        benchmark::DoNotOptimize(out.tellp());
    }
}

void BM_OurWriteRgba(benchmark::State& AState)
{
    const TPictures& p = Pictures();
    for (auto _ : AState) {
        std::ostringstream out;
        WritePngRgba(out, kSide, kSide, p.Rgba);
        benchmark::DoNotOptimize(out.tellp());
    }
}

// ---- zlib alone: the share of the figures above that is compression ----

void InflateOnly(benchmark::State& AState, bool AIndexed)
{
    // Compresses once before the loop at level 9, so only inflation is timed.
    const std::vector<uint8_t> raw = RawRows(AIndexed);
    uLongf packedSize = compressBound(raw.size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), raw.size(), 9);
    std::vector<uint8_t> out(raw.size());
    for (auto _ : AState) {
        // uncompress overwrites this length with the bytes produced, so it is reset to the full
        // buffer each turn.
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
}

// Times deflate alone on the raw rows, at the level both PNG writers use.
void DeflateOnly(benchmark::State& AState, bool AIndexed)
{
    const std::vector<uint8_t> raw = RawRows(AIndexed);
    // compressBound gives the largest output level 9 can produce, so compress2 always has room.
    std::vector<uint8_t> packed(compressBound(raw.size()));
    for (auto _ : AState) {
        // compress2 replaces this with the compressed length, so it is reset to the buffer's
        // capacity each iteration.
        uLongf size = packed.size();
        compress2(packed.data(), &size, raw.data(), raw.size(), 9);
        benchmark::DoNotOptimize(packed.data());
    }
}

void BM_ZlibInflateIndexed(benchmark::State& AState) { InflateOnly(AState, true); }
void BM_ZlibInflateRgba(benchmark::State& AState) { InflateOnly(AState, false); }
void BM_ZlibDeflateIndexed(benchmark::State& AState) { DeflateOnly(AState, true); }
void BM_ZlibDeflateRgba(benchmark::State& AState) { DeflateOnly(AState, false); }

// ---- libpng ----

struct TMemoryReader {
    // The file being read; the caller keeps it alive for the whole decode.
    const std::string* File;
    // Offset of the next unread byte, moved forward by each read callback.
    size_t Position;
};

// libpng read callback: copies the next ALength bytes of the in-memory file, or raises png_error,
// which leaves through the setjmp in LibpngRead instead of returning.
void ReadFromMemory(png_structp APng, png_bytep AData, png_size_t ALength)
{
    auto* reader = static_cast<TMemoryReader*>(png_get_io_ptr(APng));
    if (reader->Position + ALength > reader->File->size()) png_error(APng, "read past end");
    std::memcpy(AData, reader->File->data() + reader->Position, ALength);
    reader->Position += ALength;
}

void WriteToMemory(png_structp APng, png_bytep AData, png_size_t ALength)
{
    // libpng write callback: appends each block to the std::string passed as the io pointer.
    static_cast<std::string*>(png_get_io_ptr(APng))->append(reinterpret_cast<const char*>(AData), ALength);
}

// Flush callback; an in-memory string has nothing to flush.
void FlushNothing(png_structp) {}

// Decodes to the same result as ours: 8-bit straight BGRA in memory (our ARGB words).
std::vector<uint32_t> LibpngRead(const std::string& AFile)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint32_t> pixels;
    std::vector<png_bytep> rows;
    // Any libpng error jumps back here: the structs are released and the failure becomes a C++
    // exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("libpng failed");
    }
    TMemoryReader reader{&AFile, 0};
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    // Expands palette and low bit depths to 8-bit channels and turns tRNS into an alpha channel,
    // so both test files end up as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Adds an opaque alpha after the colour bytes only where the image still has none, so every
    // pixel is 4 bytes.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Swaps to B, G, R, A byte order, the in-memory layout the comparison with our reader needs.
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Must follow the transform calls so the row size and channel count it reports reflect them.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    pixels.resize(size_t(width) * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(&pixels[size_t(y) * width]);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

std::string LibpngWrite(bool AIndexed)
{
    const TPictures& p = Pictures();
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> rgbaRows;
    // A libpng error jumps back here, where the write struct is released and the failure thrown as
    // an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(png, &out, WriteToMemory, FlushNothing);
    // Same settings as our writer: filter none on every row and zlib level 9.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, kSide, kSide, 8, AIndexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (AIndexed) {
        for (TAlphaColor c : p.Palette) {
            // Splits each ARGB palette entry into its RGB bytes for PLTE and its alpha byte for
            // tRNS.
            palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
            alphas.push_back(png_byte(c >> 24));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        // Trailing fully opaque alphas can be left out of tRNS; with this palette entries 6..63
        // go, leaving 6 values.
        while (!alphas.empty() && alphas.back() == 255)
            alphas.pop_back();
        // tRNS is written only if some entry is not opaque.
        if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    // The header and palette are written before the rows; png_write_row expects them already out.
    png_write_info(png, info);
    if (AIndexed) {
        for (int32_t y = 0; y < kSide; ++y)
            png_write_row(png, &p.Indices[size_t(y) * kSide]);
    } else {
        // Same input as ours: ARGB words, which libpng turns into RGBA bytes itself.
        png_set_bgr(png);
        for (int32_t y = 0; y < kSide; ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(&p.Rgba[size_t(y) * kSide]));
    }
    // Finishes the image data and writes the end chunk; the returned string then holds the whole
    // file.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_LibpngReadIndexed(benchmark::State& AState)
{
    // Pictures() is inside the loop but returns the already built static, so the timed work is the
    // libpng decode.
    for (auto _ : AState)
        benchmark::DoNotOptimize(LibpngRead(Pictures().IndexedFile));
}

void BM_LibpngReadRgba(benchmark::State& AState)
{
    for (auto _ : AState)
        benchmark::DoNotOptimize(LibpngRead(Pictures().RgbaFile));
}

void BM_LibpngWriteIndexed(benchmark::State& AState)
{
    size_t size = 0;
    // Keeps only the last file's size, reported as file_kb next to ours.
    for (auto _ : AState)
        size = LibpngWrite(true).size();
    AState.counters["file_kb"] = double(size) / 1024;
}

void BM_LibpngWriteRgba(benchmark::State& AState)
{
    size_t size = 0;
    for (auto _ : AState)
        size = LibpngWrite(false).size();
    AState.counters["file_kb"] = double(size) / 1024;
}

// Both readers must agree before their timings mean anything.
void BM_ReadersAgree(benchmark::State& AState)
{
    // Decodes each of the two files with both readers and compares the pixel vectors word for
    // word; the first mismatch marks the run as an error and stops it.
    for (auto _ : AState) {
        for (const std::string* file : {&Pictures().IndexedFile, &Pictures().RgbaFile}) {
            std::istringstream in(*file);
            if (ReadPng(in).Pixels != LibpngRead(*file)) {
                AState.SkipWithError("our reader and libpng disagree");
                return;
            }
        }
    }
}

// ---- Sized pictures: art and noise, 1024 and 4096, RGBA and indexed, against libpng ----
// Arguments: side, noise (1) or art (0), indexed (1) or RGBA (0). Both readers read the file in
// place from memory; both writers write to a stream that drops the bytes, so only the encoding
// is timed.

struct TSizedPicture {
    // Side length of this square picture; its pixel count is Side * Side.
    int32_t Side = 0;
    std::vector<uint8_t> Indices;
    // Always 256 entries, so any byte value in Indices, including the noise, is a valid index.
    std::vector<TAlphaColor> Palette;
    std::vector<TAlphaColor> Rgba;
    std::string IndexedFile;
    std::string RgbaFile;
};

// Builds each (side, noise) picture on first request and keeps it for the rest of the run, so
// every benchmark with the same arguments reuses it.
const TSizedPicture& SizedPicture(int32_t ASide, bool ANoise)
{
    // unique_ptr keeps each picture at a fixed address while the map grows, so references handed
    // out earlier stay valid.
    static std::map<std::pair<int32_t, bool>, std::unique_ptr<TSizedPicture>> pictures;
    // operator[] inserts an empty pointer the first time a key is seen; a non-empty slot means the
    // picture is already built.
    auto& slot = pictures[{ASide, ANoise}];
    if (slot) return *slot;
    slot = std::make_unique<TSizedPicture>();
    TSizedPicture& p = *slot;
    p.Side = ASide;
    const size_t count = size_t(ASide) * size_t(ASide);
    // Same colour formula as the fixed pictures, extended to 256 entries: entry 0 transparent, the
    // rest opaque.
    for (int i = 0; i < 256; ++i) p.Palette.push_back((i == 0 ? 0u : 0xFF000000u) | uint32_t(i * 0x03050709u & 0xFFFFFF));
    p.Palette[5] = 0x80FF0000;
    p.Indices.resize(count);
    p.Rgba.resize(count);
    // A different seed from the fixed pictures, so the art here is not identical to theirs.
    uint32_t state = 7;
    for (int32_t y = 0; y < ASide; ++y)
        for (int32_t x = 0; x < ASide; ++x) {
            const size_t at = size_t(y) * size_t(ASide) + size_t(x);
            state = state * 1664525u + 1013904223u;
            if (ANoise) {
                // Noise takes the state's top byte as the index, spreading over all 256 entries.
                p.Indices[at] = uint8_t(state >> 24);
                // Noise RGBA words come straight from the generator state, alpha byte included, so
                // alpha varies too.
                p.Rgba[at] = state ^ (state << 7);
                continue;
            }
            // Art uses the same tile, outline and dither rules as TPictures, so only indices 0..63
            // appear even though the palette has 256.
            const int tile = (x / 16 + y / 16 * 7) % 61;
            uint8_t index = uint8_t(tile + 1);
            if (x % 16 == 0 || y % 16 == 0) index = 0;
            else if ((x + y) % 2 == 0 && tile % 3 == 0) index = uint8_t(tile + 2);
            if ((state >> 24) < 3) index = uint8_t((state >> 8) % 64);
            p.Indices[at] = index;
            p.Rgba[at] = p.Palette[index];
        }
    std::ostringstream indexed, rgba;
    // Both files are encoded once here, outside any timing.
    WritePngIndexed(indexed, ASide, ASide, p.Indices, p.Palette);
    WritePngRgba(rgba, ASide, ASide, p.Rgba);
    p.IndexedFile = indexed.str();
    p.RgbaFile = rgba.str();
    return p;
}

// Takes every byte and keeps none, counting them.
class TDropBuffer : public std::streambuf {
public:
    // Bytes seen so far; after a write it equals the encoded file's size.
    size_t Count = 0;

protected:
    // Bulk writes land here; the bytes are counted and reported as all taken.
    std::streamsize xsputn(const char*, std::streamsize ACount) override
    {
        Count += size_t(ACount);
        return ACount;
    }
    // With no put area ever set, every single-character write comes here; returning not_eof
    // reports success so the stream never sets badbit.
    int_type overflow(int_type ACharacter) override
    {
        ++Count;
        return traits_type::not_eof(ACharacter);
    }
};

// The bytes of the file written.
size_t OurWrite(const TSizedPicture& APicture, bool AIndexed)
{
    // The stream writes into a buffer that keeps nothing, so the timing covers encoding and not
    // copying into memory.
    TDropBuffer drop;
    std::ostream out(&drop);
    if (AIndexed)
        WritePngIndexed(out, APicture.Side, APicture.Side, APicture.Indices, APicture.Palette);
    else
        WritePngRgba(out, APicture.Side, APicture.Side, APicture.Rgba);
    return drop.Count;
}

// libpng write callback that only adds the block length to the size_t counter passed as the io
// pointer.
void DropBytes(png_structp APng, png_bytep, png_size_t ALength) { *static_cast<size_t*>(png_get_io_ptr(APng)) += ALength; }

// The bytes of the file written.
size_t LibpngWriteSized(const TSizedPicture& APicture, bool AIndexed)
{
    size_t count = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    // The io pointer is the local counter, so the return value is the total length libpng wrote.
    png_set_write_fn(png, &count, DropBytes, FlushNothing);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    const png_uint_32 side = png_uint_32(APicture.Side);
    png_set_IHDR(png, info, side, side, 8, AIndexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (AIndexed) {
        for (TAlphaColor c : APicture.Palette) {
            palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
            alphas.push_back(png_byte(c >> 24));
        }
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        while (!alphas.empty() && alphas.back() == 255) alphas.pop_back();
        if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    // Set after png_write_info and before the rows, so RGBA rows are read as B, G, R, A bytes from
    // our ARGB words.
    if (!AIndexed) png_set_bgr(png);
    for (int32_t y = 0; y < APicture.Side; ++y) {
        const size_t at = size_t(y) * size_t(APicture.Side);
        // Indexed rows are one byte per pixel; RGBA rows are the ARGB words read as bytes.
        png_write_row(png, AIndexed ? &APicture.Indices[at] : reinterpret_cast<png_const_bytep>(&APicture.Rgba[at]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return count;
}

const std::string& SizedFile(const benchmark::State& AState)
{
    // Argument 0 is the side, argument 1 noise (non-zero) or art, argument 2 indexed (non-zero) or
    // RGBA.
    const TSizedPicture& p = SizedPicture(int32_t(AState.range(0)), AState.range(1) != 0);
    return AState.range(2) ? p.IndexedFile : p.RgbaFile;
}

// A stream over bytes already in memory, without the copy an istringstream makes: libpng
// reads the same bytes in place through its callback.
class TMemoryStreamBuf : public std::streambuf {
public:
    explicit TMemoryStreamBuf(const std::string& ABytes)
    {
        // setg takes non-const pointers; the buffer only ever exposes a get area.
        char* begin = const_cast<char*>(ABytes.data());  // only ever read
        // The whole string is the get area from the start, so reading never needs underflow.
        setg(begin, begin, begin + ABytes.size());
    }

protected:
    pos_type seekoff(off_type AOffset, std::ios_base::seekdir AWay, std::ios_base::openmode) override
    {
        // Picks the reference point from the seek direction: the start, the current read position
        // or the end.
        char* base = AWay == std::ios_base::beg ? eback() : AWay == std::ios_base::cur ? gptr() : egptr();
        // Rejects targets outside the buffer; e.g. with 100 bytes and the read position at 40, a
        // seek of -50 from the current position is under the limit of -40 and fails.
        if (AOffset < eback() - base || AOffset > egptr() - base) return pos_type(off_type(-1));
        setg(eback(), base + AOffset, egptr());
        // Returns the new absolute position, counted from the buffer start.
        return pos_type(gptr() - eback());
    }
    pos_type seekpos(pos_type APosition, std::ios_base::openmode AMode) override
    {
        // An absolute seek is an offset from the start; the open mode plays no part.
        return seekoff(off_type(APosition), std::ios_base::beg, AMode);
    }
};

void BM_SizedOurRead(benchmark::State& AState)
{
    const std::string& file = SizedFile(AState);
    for (auto _ : AState) {
        // Wrapping the cached bytes is cheap, so only the decode is timed.
        TMemoryStreamBuf bytes(file);
        std::istream in(&bytes);
        benchmark::DoNotOptimize(ReadPng(in));
    }
}

void BM_SizedLibpngRead(benchmark::State& AState)
{
    const std::string& file = SizedFile(AState);
    for (auto _ : AState)
        benchmark::DoNotOptimize(LibpngRead(file));
}

// The counter peak_x is the most heap the writer held at once, over the RGBA picture's bytes;
// size_x the file's size over the one libpng writes at the same level.
void BM_SizedOurWrite(benchmark::State& AState)
{
    const TSizedPicture& p = SizedPicture(int32_t(AState.range(0)), AState.range(1) != 0);
    const bool indexed = AState.range(2) != 0;
    // The timed part: encode only, writing into the discarding stream.
    for (auto _ : AState)
        OurWrite(p, indexed);
    size_t size = 0;
    // Measured after the timing loop with one more write, so counting the heap does not slow the
    // timed iterations.
    const int64_t peak = bench::PeakHeapOf([&] { size = OurWrite(p, indexed); });
    // The denominator is always the RGBA picture's size, also for indexed; e.g. side 1024 gives 4
    // * 1024 * 1024 = 4,194,304 bytes.
    AState.counters["peak_x"] = double(peak) / (4.0 * double(p.Side) * double(p.Side));
    // The libpng write here runs after the loop, so it adds nothing to the timing.
    AState.counters["size_x"] = double(size) / double(LibpngWriteSized(p, indexed));
}

void BM_SizedLibpngWrite(benchmark::State& AState)
{
    const TSizedPicture& p = SizedPicture(int32_t(AState.range(0)), AState.range(1) != 0);
    const bool indexed = AState.range(2) != 0;
    for (auto _ : AState)
        LibpngWriteSized(p, indexed);
}

// ---- Small pictures: the cost of one read where the picture itself costs next to nothing ----
// Argument: side (4, 16 or 48), an RGBA picture of a few colours, read from memory and from a
// file, as the thumbnails and the fuzzer read them.

const std::string& SmallFile(int32_t ASide)
{
    // Files are cached per side; operator[] inserts an empty string, and emptiness marks a side
    // not yet encoded.
    static std::map<int32_t, std::string> files;
    std::string& file = files[ASide];
    if (file.empty()) {
        std::vector<TAlphaColor> pixels(size_t(ASide) * size_t(ASide));
        // Opaque pixels with five repeating colours (i % 5 times a fixed step), so the data
        // compresses to very little and fixed costs dominate.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i % 5) * 0x102030u;
        std::ostringstream out;
        WritePngRgba(out, ASide, ASide, pixels);
        file = out.str();
    }
    return file;
}

void BM_SmallOurRead(benchmark::State& AState)
{
    const std::string& file = SmallFile(int32_t(AState.range(0)));
    for (auto _ : AState) {
        TMemoryStreamBuf bytes(file);
        std::istream in(&bytes);
        benchmark::DoNotOptimize(ReadPng(in));
    }
    // Reports the file's bytes, showing how little data these reads handle.
    AState.counters["file_bytes"] = double(file.size());
}

void BM_SmallOurLoadFile(benchmark::State& AState)
{
    const std::string& file = SmallFile(int32_t(AState.range(0)));
    // The file is written once before the loop, so the timing covers loading from disk and
    // decoding.
    const std::string name = bench::BenchFolder() + "/small" + std::to_string(AState.range(0)) + ".png";
    // The temporary ofstream is closed at the end of this statement, so the bytes are on disk
    // before the first load.
    std::ofstream(name, std::ios::binary) << file;
    for (auto _ : AState)
        benchmark::DoNotOptimize(LoadPngFile(name));
}

} // namespace

// Registers a benchmark at side 1024 with all four noise and indexed combinations under automatic
// iteration counts, and at side 4096 with the same combinations but a fixed iteration count.
#define QM_SIZED_PNG(name, iterations)                                                                     \
    BENCHMARK(name)->ArgsProduct({{1024}, {0, 1}, {0, 1}})->ArgNames({"side", "noise", "indexed"})          \
        ->Unit(benchmark::kMillisecond);                                                                   \
    BENCHMARK(name)->ArgsProduct({{4096}, {0, 1}, {0, 1}})->ArgNames({"side", "noise", "indexed"})          \
        ->Iterations(iterations)->Unit(benchmark::kMillisecond)
// Three iterations at 4096 for reads.
QM_SIZED_PNG(BM_SizedOurRead, 3);
QM_SIZED_PNG(BM_SizedLibpngRead, 3);
// One iteration at 4096 for writes.
QM_SIZED_PNG(BM_SizedOurWrite, 1);
QM_SIZED_PNG(BM_SizedLibpngWrite, 1);

BENCHMARK(BM_SmallOurRead)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallOurLoadFile)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);
// One pass is enough as a check, and it is registered before the fixed-picture benchmarks that
// depend on the readers agreeing.
BENCHMARK(BM_ReadersAgree)->Iterations(1)->Unit(benchmark::kMillisecond);
// Grouped so each picture's figures for ours, libpng and zlib alone appear next to each other.
BENCHMARK(BM_OurReadIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngReadIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurReadRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngReadRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurWriteIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngWriteIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurWriteRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngWriteRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflateRgba)->Unit(benchmark::kMillisecond);
