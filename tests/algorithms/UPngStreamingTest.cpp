// The reader decodes as the chunks arrive: pictures larger than its buffers, every filter at
// every pixel width, data split over many chunks, and the same outcome from a stream that can
// seek, one that cannot, a file, and the bytes in memory.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <streambuf>

#include "algorithms/UAdler32.h"
#include "algorithms/UPngByteSource.h"
#include "algorithms/UPngReader.h"
#include "algorithms/UPngTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

struct TLcg {
    uint32_t State;
    uint32_t Next()
    {
        State = State * 1664525u + 1013904223u;
        return State >> 8;
    }
};

// A stream over a copy of the bytes that refuses to seek.
class TForwardOnly : public std::streambuf {
public:
    explicit TForwardOnly(std::string ABytes) : FBytes(std::move(ABytes)) { setg(FBytes.data(), FBytes.data(), FBytes.data() + FBytes.size()); }

private:
    std::string FBytes;
};

// What a reading makes of a file: the picture, or the error's message.
struct TOutcome {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TAlphaColor> Pixels;
    std::string Error;
    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& AStream, const TOutcome& AOutcome)
{
    return AStream << AOutcome.Width << "x" << AOutcome.Height << " " << AOutcome.Error;
}

// The outcomes of reading from a stream that can seek, one that cannot, a file, and memory.
std::vector<TOutcome> Outcomes(const std::vector<uint8_t>& AFile)
{
    auto outcome = [](const std::function<TRgbaImage()>& ARead) {
        try {
            TRgbaImage image = ARead();
            return TOutcome{image.Width, image.Height, std::move(image.Pixels), ""};
        } catch (const EPngFormat& e) {
            return TOutcome{0, 0, {}, e.what()};
        }
    };
    const std::string bytes(AFile.begin(), AFile.end());
    TTempDir dir;
    WriteBytes(dir / "a.png", AFile);
    return {outcome([&] {
                std::istringstream in(bytes);
                return ReadPng(in);
            }),
            outcome([&] {
                TForwardOnly buffer(bytes);
                std::istream in(&buffer);
                return ReadPng(in);
            }),
            outcome([&] { return LoadPngFile((dir / "a.png").string()); }),
            outcome([&] { return ReadPngBytes(AFile); })};
}

// Every way of reading the file comes to AExpected.
void ExpectEveryReading(const std::vector<uint8_t>& AFile, const TOutcome& AExpected)
{
    for (const TOutcome& outcome : Outcomes(AFile)) EXPECT_EQ(outcome, AExpected);
}

// Row AFilter applied to ARow with AAbove (empty for a first row), ADistance bytes per pixel.
std::vector<uint8_t> FilterRow(uint8_t AFilter, const std::vector<uint8_t>& ARow, const std::vector<uint8_t>& AAbove,
                               size_t ADistance)
{
    std::vector<uint8_t> out = {AFilter};
    for (size_t i = 0; i < ARow.size(); ++i) {
        const int a = i >= ADistance ? ARow[i - ADistance] : 0;
        const int b = AAbove.empty() ? 0 : AAbove[i];
        const int c = AAbove.empty() || i < ADistance ? 0 : AAbove[i - ADistance];
        int predicted = 0;
        switch (AFilter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
        }
        default: break;
        }
        out.push_back(uint8_t(ARow[i] - predicted));
    }
    return out;
}

// Fast compression: the reader's side is what is tested.
std::vector<uint8_t> DeflateFast(const std::vector<uint8_t>& ARaw)
{
    uLongf size = compressBound(ARaw.size());
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, ARaw.data(), ARaw.size(), 1);
    packed.resize(size);
    return packed;
}

// Splits the zlib stream into IDAT chunks of random sizes, some empty, with other chunks between.
void AddImageData(TPngBuilder& ABuilder, const std::vector<uint8_t>& AStream, TLcg& ARandom)
{
    size_t at = 0;
    while (at < AStream.size()) {
        const size_t size = std::min<size_t>(AStream.size() - at, ARandom.Next() % 300000);
        ABuilder.Chunk("IDAT", std::vector<uint8_t>(AStream.begin() + ptrdiff_t(at), AStream.begin() + ptrdiff_t(at + size)));
        if (ARandom.Next() % 3 == 0) ABuilder.Chunk("tEXt", ToBytes("Comment"));
        at += size;
    }
}

} // namespace

TEST(PngStreaming, LargeFilteredPicturesInManyChunksDecodeToTheirPixels)
{
    TLcg random{5};
    const struct {
        uint8_t colorType;
        uint8_t depth;
        size_t bytesPerPixel;
    } layouts[] = {{6, 8, 4}, {2, 8, 3}, {3, 8, 1}, {0, 16, 2}, {6, 16, 8}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(int(layout.colorType) * 100 + layout.depth);
        const uint32_t width = 700, height = 200;
        std::vector<uint8_t> palette;
        for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)});
        std::vector<uint8_t> filtered;
        std::vector<uint8_t> above;
        std::vector<TAlphaColor> expected;
        for (uint32_t y = 0; y < height; ++y) {
            std::vector<uint8_t> row(width * layout.bytesPerPixel);
            // Smooth areas with noise: every predictor has something to predict.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t((i / layout.bytesPerPixel + y) / 5 + (random.Next() % 4 == 0 ? random.Next() : 0));
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = &row[x * layout.bytesPerPixel];
                switch (layout.colorType) {
                case 6: expected.push_back(layout.depth == 8 ? MakeAlphaColor(p[0], p[1], p[2], p[3]) : MakeAlphaColor(p[0], p[2], p[4], p[6])); break;
                case 2: expected.push_back(MakeAlphaColor(p[0], p[1], p[2], 255)); break;
                case 3: expected.push_back(MakeAlphaColor(palette[3 * p[0]], palette[3 * p[0] + 1], palette[3 * p[0] + 2], 255)); break;
                default: expected.push_back(MakeAlphaColor(p[0], p[0], p[0], 255)); break;
                }
            }
            const std::vector<uint8_t> line = FilterRow(uint8_t(random.Next() % 5), row, above, layout.bytesPerPixel);
            filtered.insert(filtered.end(), line.begin(), line.end());
            above = row;
        }
        TPngBuilder builder;
        builder.Chunk("IHDR", Header(width, height, layout.depth, layout.colorType));
        if (layout.colorType == 3) builder.Chunk("PLTE", palette);
        AddImageData(builder, DeflateFast(filtered), random);
        builder.Chunk("IEND", {});
        const auto outcomes = Outcomes(builder.Bytes());
        const TOutcome wanted{int32_t(width), int32_t(height), expected, ""};
        EXPECT_EQ(outcomes[0], wanted);
        EXPECT_EQ(outcomes[1], wanted);
        EXPECT_EQ(outcomes[2], wanted);
    }
}

// Chunks that come after the image data still count, as they would if the whole file were
// read before decoding; and errors keep their order: the chunk walk's first, then the zlib
// stream's, then the rows'.
TEST(PngStreaming, LateChunksAndErrorsCountAsInAWholeFileRead)
{
    const std::vector<uint8_t> rows = {0, 0, 1, 0, 1, 0};
    const std::vector<uint8_t> red = {255, 0, 0, 0, 255, 0}, blue = {0, 0, 255, 9, 9, 9};
    std::vector<uint8_t> badChecksum = Deflate({4, 0, 0, 6, 0, 0});
    badChecksum.back() ^= 1;
    std::vector<uint8_t> cutAtTheEnd = TPngBuilder().Chunk("IHDR", Header(2, 2, 8, 3)).Chunk("PLTE", red)
                                           .Chunk("IDAT", Deflate({7, 0, 0, 0, 0, 0})).Chunk("tEXt", ToBytes("abc")).Bytes();
    cutAtTheEnd.pop_back();
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        TOutcome expected;
    } cases[] = {
        {"palette after the data", TPngBuilder().Chunk("IHDR", Header(2, 2, 8, 3)).Chunk("PLTE", red).Chunk("IDAT", Deflate(rows))
                                       .Chunk("PLTE", blue).Chunk("IEND", {}).Bytes(),
         {2, 2, {0xFF0000FF, 0xFF090909, 0xFF090909, 0xFF0000FF}, ""}},
        {"transparency after the data", TPngBuilder().Chunk("IHDR", Header(2, 2, 8, 3)).Chunk("PLTE", red).Chunk("IDAT", Deflate(rows))
                                            .Chunk("tRNS", {0x80}).Chunk("IEND", {}).Bytes(),
         {2, 2, {0x80FF0000, 0xFF00FF00, 0xFF00FF00, 0x80FF0000}, ""}},
        {"header after the data", TPngBuilder().Chunk("IDAT", Deflate({0, 9})).Chunk("IHDR", Header(1, 1, 8, 0)).Bytes(),
         {1, 1, {0xFF090909}, ""}},
        {"a bad filter, then a cut chunk", cutAtTheEnd, {0, 0, {}, "Blocco PNG troncato"}},
        {"a bad filter, then a bad checksum",
         TPngBuilder().Chunk("IHDR", Header(2, 2, 8, 3)).Chunk("PLTE", red).Chunk("IDAT", badChecksum).Bytes(),
         {0, 0, {}, "Dati PNG non leggibili: incorrect data check"}},
        {"an index past the palette, then a bad filter",
         TPngBuilder().Chunk("IHDR", Header(2, 2, 8, 3)).Chunk("PLTE", red).Chunk("IDAT", Deflate({0, 5, 0, 6, 0, 0}))
             .Bytes(),
         {0, 0, {}, "Filtro PNG non valido: 6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectEveryReading(c.file, c.expected);
    }
}

// A small file gets a buffer of its own size: a large one per read would be handed back to
// the system after every small picture.
TEST(PngStreaming, TheReadBufferIsSizedToTheSource)
{
    const struct {
        size_t size, capacity;
    } cases[] = {{0, png::kLeastReadBufferSize}, {69, 69}, {5000, 5000}, {size_t{1} << 24, png::kReadBufferSize}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        png::TFileBytes bytes;
        bytes.Reserve(c.size);
        bytes.Grow(c.size);
        png::TMemorySource source(std::move(bytes));
        EXPECT_EQ(png::TByteReader(source).Capacity(), c.capacity);
    }
}

// The reader checks the zlib stream's checksum itself: the same value as zlib's over any run of
// bytes, and the stream's last four bytes compared with it wherever the chunks cut them, over
// the rows and the data inflated past them alike.
TEST(PngStreaming, TheStreamChecksumIsCheckedWhereverItsBytesLie)
{
    TLcg random{11};
    const std::vector<uint8_t> bytes = [&] {
        std::vector<uint8_t> out(20000);
        for (uint8_t& b : out) b = uint8_t(random.Next());
        return out;
    }();
    const std::vector<uint8_t> allOnes(20000, 0xFF);
    for (const std::vector<uint8_t>* data : {&bytes, &allOnes})
        for (const size_t offset : {0, 1, 31})
            for (const size_t count : {0, 1, 31, 32, 64, 65, 5552, 5553, 11104, 19000}) {
                const uint32_t start = uint32_t(random.Next()) % 65521 | (uint32_t(random.Next()) % 65521) << 16;
                EXPECT_EQ(Adler32(start, data->data() + offset, count), uint32_t(adler32_z(start, data->data() + offset, count)))
                    << offset << " " << count;
            }

    // 300 x 300 RGBA: more rows than one batch.
    const uint32_t side = 300;
    std::vector<uint8_t> raw;
    std::vector<TAlphaColor> pixels;
    for (uint32_t y = 0; y < side; ++y) {
        raw.push_back(0);
        for (uint32_t x = 0; x < side; ++x) {
            const uint8_t p[4] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(x * 3 + y)};
            raw.insert(raw.end(), p, p + 4);
            pixels.push_back(MakeAlphaColor(p[0], p[1], p[2], p[3]));
        }
    }
    std::vector<uint8_t> withExtra = raw;
    withExtra.resize(raw.size() + 3000, 7);
    // The stream with its last AByteCount bytes in chunks of one byte each.
    const auto file = [&](const std::vector<uint8_t>& AStream, size_t AByteCount) {
        TPngBuilder builder;
        builder.Chunk("IHDR", Header(side, side, 8, 6));
        const size_t split = AStream.size() - AByteCount;
        builder.Chunk("IDAT", std::vector<uint8_t>(AStream.begin(), AStream.begin() + ptrdiff_t(split)));
        for (size_t i = split; i < AStream.size(); ++i) builder.Chunk("IDAT", {AStream[i]});
        return builder.Chunk("IEND", {}).Bytes();
    };
    const auto flipped = [](std::vector<uint8_t> AStream, size_t AFromEnd) {
        AStream[AStream.size() - 1 - AFromEnd] ^= 0x10;
        return AStream;
    };
    const TOutcome good{int32_t(side), int32_t(side), pixels, ""};
    const TOutcome bad{0, 0, {}, "Dati PNG non leggibili: incorrect data check"};
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        TOutcome expected;
    } cases[] = {
        {"in one chunk", file(Deflate(raw), 0), good},
        {"cut over six chunks", file(Deflate(raw), 6), good},
        {"cut over three chunks", file(Deflate(raw), 3), good},
        {"data past the rows", file(Deflate(withExtra), 5), good},
        {"last byte wrong", file(flipped(Deflate(raw), 0), 0), bad},
        {"first byte wrong, cut over five chunks", file(flipped(Deflate(raw), 3), 5), bad},
        {"third byte wrong, cut over two chunks", file(flipped(Deflate(raw), 1), 2), bad},
        {"wrong after data past the rows", file(flipped(Deflate(withExtra), 2), 1), bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectEveryReading(c.file, c.expected);
    }
}
